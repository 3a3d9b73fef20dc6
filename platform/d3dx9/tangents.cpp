// D3DXComputeTangent: the directions in which a face's texture coordinates grow, u for the
// tangent and v for the binormal, summed over the faces at each vertex and then made
// perpendicular to the vertex's normal and of unit length. The mesh is read and written
// through its public calls, so any mesh with the elements will do.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <d3dx9.h>

#include "journal.h"

namespace {

const D3DVERTEXELEMENT9* element(const D3DVERTEXELEMENT9* decl, BYTE usage, DWORD index) {
    for (UINT i = 0; decl[i].Stream != 0xFF; ++i)
        if (decl[i].Usage == usage && decl[i].UsageIndex == index) return &decl[i];
    return nullptr;
}

D3DXVECTOR3 along_surface(D3DXVECTOR3 v, const D3DXVECTOR3& normal) {
    v -= normal * D3DXVec3Dot(&normal, &v);
    if (D3DXVec3Length(&v) > 0.0f) D3DXVec3Normalize(&v, &v);
    return v;
}

}  // namespace

extern "C" HRESULT WINAPI D3DXComputeTangent(LPD3DXMESH Mesh, DWORD TexStageIndex, DWORD TangentIndex,
                                             DWORD BinormIndex, DWORD Wrap, CONST DWORD* pAdjacency) {
    journal::Call call("D3DXComputeTangent");
    call.obj(Mesh).arg(static_cast<unsigned long>(TexStageIndex)).arg(static_cast<unsigned long>(TangentIndex));
    call.arg(static_cast<unsigned long>(BinormIndex)).arg(static_cast<unsigned long>(Wrap));
    HRESULT hr;
    if (journal::inject("D3DXComputeTangent", &hr)) return call.ret(hr);
    (void)pAdjacency;  // the sums run over the faces that name each vertex
    if (!Mesh || TexStageIndex == D3DX_DEFAULT) return call.ret(D3DERR_INVALIDCALL);
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(hr = Mesh->GetDeclaration(decl))) return call.ret(hr);
    const D3DVERTEXELEMENT9* uv = element(decl, D3DDECLUSAGE_TEXCOORD, TexStageIndex);
    const D3DVERTEXELEMENT9* normal = element(decl, D3DDECLUSAGE_NORMAL, 0);
    const D3DVERTEXELEMENT9* tangent =
        TangentIndex == D3DX_DEFAULT ? nullptr : element(decl, D3DDECLUSAGE_TANGENT, TangentIndex);
    const D3DVERTEXELEMENT9* binormal =
        BinormIndex == D3DX_DEFAULT ? nullptr : element(decl, D3DDECLUSAGE_BINORMAL, BinormIndex);
    auto three_floats = [](const D3DVERTEXELEMENT9* e) { return !e || e->Type == D3DDECLTYPE_FLOAT3; };
    if (!uv || (uv->Type != D3DDECLTYPE_FLOAT2 && uv->Type != D3DDECLTYPE_FLOAT3 && uv->Type != D3DDECLTYPE_FLOAT4) ||
        (!tangent && !binormal) || !three_floats(tangent) || !three_floats(binormal) || !three_floats(normal))
        return call.ret(D3DERR_INVALIDCALL);

    const DWORD faces = Mesh->GetNumFaces(), vertices = Mesh->GetNumVertices();
    const UINT stride = Mesh->GetNumBytesPerVertex();
    const bool wide = Mesh->GetOptions() & D3DXMESH_32BIT;
    void* p = nullptr;
    if (FAILED(hr = Mesh->LockIndexBuffer(D3DLOCK_READONLY, &p))) return call.ret(hr);
    std::vector<uint32_t> indices(size_t(faces) * 3);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = wide ? static_cast<const uint32_t*>(p)[i] : static_cast<const uint16_t*>(p)[i];
    Mesh->UnlockIndexBuffer();
    for (uint32_t i : indices)
        if (i >= vertices) return call.ret(D3DXERR_INVALIDDATA);
    if (FAILED(hr = Mesh->LockVertexBuffer(0, &p))) return call.ret(hr);
    unsigned char* base = static_cast<unsigned char*>(p);
    auto read3 = [&](uint32_t v, UINT offset) {
        D3DXVECTOR3 x;
        std::memcpy(&x, base + size_t(v) * stride + offset, 12);
        return x;
    };
    auto read_uv = [&](uint32_t v) {
        D3DXVECTOR2 x;
        std::memcpy(&x, base + size_t(v) * stride + uv->Offset, 8);
        return x;
    };

    std::vector<D3DXVECTOR3> u_sum(vertices, D3DXVECTOR3(0, 0, 0)), v_sum = u_sum, n_sum = u_sum;
    for (DWORD f = 0; f < faces; ++f) {
        const uint32_t* c = &indices[f * 3];
        D3DXVECTOR3 p0 = read3(c[0], 0), e1 = read3(c[1], 0) - p0, e2 = read3(c[2], 0) - p0;
        D3DXVECTOR2 t0 = read_uv(c[0]), d1 = read_uv(c[1]) - t0, d2 = read_uv(c[2]) - t0;
        if (Wrap) {
            // Coordinates that wrap take the short way round, by less than half a repeat.
            for (float* d : {&d1.x, &d1.y, &d2.x, &d2.y}) *d -= std::round(*d);
        }
        D3DXVECTOR3 face_normal;
        D3DXVec3Cross(&face_normal, &e1, &e2);
        float r = d1.x * d2.y - d2.x * d1.y;
        for (int k = 0; k < 3; ++k) n_sum[c[k]] += face_normal;
        if (r == 0.0f) continue;
        D3DXVECTOR3 du = (e1 * d2.y - e2 * d1.y) / r, dv = (e2 * d1.x - e1 * d2.x) / r;
        for (int k = 0; k < 3; ++k) {
            u_sum[c[k]] += du;
            v_sum[c[k]] += dv;
        }
    }
    for (DWORD v = 0; v < vertices; ++v) {
        // Without normals in the vertices, the faces' own stand in.
        D3DXVECTOR3 n = normal ? read3(v, normal->Offset) : n_sum[v];
        if (D3DXVec3Length(&n) > 0.0f) D3DXVec3Normalize(&n, &n);
        unsigned char* vertex = base + size_t(v) * stride;
        if (tangent) {
            D3DXVECTOR3 t = along_surface(u_sum[v], n);
            std::memcpy(vertex + tangent->Offset, &t, 12);
        }
        if (binormal) {
            D3DXVECTOR3 b = along_surface(v_sum[v], n);
            std::memcpy(vertex + binormal->Offset, &b, 12);
        }
    }
    Mesh->UnlockVertexBuffer();
    return call.ret(D3D_OK);
}
