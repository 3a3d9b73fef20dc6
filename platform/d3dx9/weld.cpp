// D3DXWeldVertices: vertices at one point (the point representatives the adjacency gives)
// become one when every element of theirs is within its epsilon of the other's, or always
// with WELDALL. A later vertex is welded into the earliest one it matches, faces then name
// that one, and the welded vertices leave the buffer unless DONOTREMOVEVERTICES. With
// WELDPARTIALMATCHES, the elements that match are also made equal in the later vertex.
// Faces keep their order and their neighbours, since welding only joins what the point
// representatives already join.
#include <cmath>
#include <cstring>
#include <vector>

#include <d3dx9.h>

#include "journal.h"
#include "mesh_internal.h"
#include "shader_internal.h"

namespace {

// The epsilon of an element, or a negative value for one compared byte for byte.
float epsilon_of(const D3DVERTEXELEMENT9& e, const D3DXWELDEPSILONS& eps) {
    switch (e.Usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT: return eps.Position;
    case D3DDECLUSAGE_BLENDWEIGHT: return eps.BlendWeights;
    case D3DDECLUSAGE_NORMAL: return eps.Normal;
    case D3DDECLUSAGE_PSIZE: return eps.PSize;
    case D3DDECLUSAGE_COLOR: return e.UsageIndex == 0 ? eps.Diffuse : eps.Specular;
    case D3DDECLUSAGE_TEXCOORD: return e.UsageIndex < 8 ? eps.Texcoord[e.UsageIndex] : -1.0f;
    case D3DDECLUSAGE_TANGENT: return eps.Tangent;
    case D3DDECLUSAGE_BINORMAL: return eps.Binormal;
    case D3DDECLUSAGE_TESSFACTOR: return eps.TessFactor;
    default: return -1.0f;
    }
}

// Floats component by component, colours channel by channel on [0, 1], anything else exactly.
bool element_matches(const D3DVERTEXELEMENT9& e, float eps, const unsigned char* a, const unsigned char* b) {
    const UINT bytes = d3dx9::decl_type_size(e.Type);
    if (eps >= 0.0f && e.Type <= D3DDECLTYPE_FLOAT4) {
        for (UINT i = 0; i < bytes / 4; ++i) {
            float x, y;
            std::memcpy(&x, a + 4 * i, 4);
            std::memcpy(&y, b + 4 * i, 4);
            if (!(std::fabs(x - y) <= eps)) return false;
        }
        return true;
    }
    if (eps >= 0.0f && e.Type == D3DDECLTYPE_D3DCOLOR) {
        for (int i = 0; i < 4; ++i)
            if (!(std::fabs(float(a[i]) - float(b[i])) / 255.0f <= eps)) return false;
        return true;
    }
    return std::memcmp(a, b, bytes) == 0;
}

}  // namespace

extern "C" HRESULT WINAPI D3DXWeldVertices(LPD3DXMESH pMesh, DWORD Flags, CONST D3DXWELDEPSILONS* pEpsilons,
                                           CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                                           LPD3DXBUFFER* ppVertexRemap) {
    journal::Call call("D3DXWeldVertices");
    call.obj(pMesh).arg(static_cast<unsigned long>(Flags));
    HRESULT hr;
    if (journal::inject("D3DXWeldVertices", &hr)) return call.ret(hr);
    if (ppVertexRemap) *ppVertexRemap = nullptr;
    if (!pMesh) return call.ret(D3DERR_INVALIDCALL);
    D3DXWELDEPSILONS eps;
    if (pEpsilons) {
        eps = *pEpsilons;
    } else {
        float* all = &eps.Position;
        for (size_t i = 0; i < sizeof eps / sizeof(float); ++i) all[i] = 1.0e-6f;
    }
    const DWORD faces = pMesh->GetNumFaces(), vertices = pMesh->GetNumVertices();
    const UINT stride = pMesh->GetNumBytesPerVertex();
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(hr = pMesh->GetDeclaration(decl))) return call.ret(hr);

    std::vector<DWORD> adjacency(size_t(faces) * 3);
    if (pAdjacencyIn) adjacency.assign(pAdjacencyIn, pAdjacencyIn + adjacency.size());
    else if (FAILED(hr = pMesh->GenerateAdjacency(eps.Position, adjacency.data()))) return call.ret(hr);
    std::vector<DWORD> reps(vertices);
    if (FAILED(hr = pMesh->ConvertAdjacencyToPointReps(adjacency.data(), reps.data()))) return call.ret(hr);

    void* p = nullptr;
    if (FAILED(hr = pMesh->LockIndexBuffer(D3DLOCK_READONLY, &p))) return call.ret(hr);
    const bool wide = pMesh->GetOptions() & D3DXMESH_32BIT;
    std::vector<uint32_t> indices(size_t(faces) * 3);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = wide ? static_cast<const uint32_t*>(p)[i] : static_cast<const uint16_t*>(p)[i];
    pMesh->UnlockIndexBuffer();
    if (FAILED(hr = pMesh->LockVertexBuffer(D3DLOCK_READONLY, &p))) return call.ret(hr);
    std::vector<unsigned char> data(static_cast<unsigned char*>(p), static_cast<unsigned char*>(p) + size_t(vertices) * stride);
    pMesh->UnlockVertexBuffer();

    const bool weld_all = Flags & D3DXWELDEPSILONS_WELDALL;
    const bool partial = Flags & D3DXWELDEPSILONS_WELDPARTIALMATCHES;
    const bool keep = partial && (Flags & D3DXWELDEPSILONS_DONOTREMOVEVERTICES);
    std::vector<DWORD> into(vertices);
    std::vector<std::vector<DWORD>> at_point(vertices);  // the vertices kept at each point so far
    for (DWORD v = 0; v < vertices; ++v) {
        into[v] = v;
        unsigned char* mine = data.data() + size_t(v) * stride;
        for (DWORD u : at_point[reps[v]]) {
            const unsigned char* theirs = data.data() + size_t(u) * stride;
            bool all = true;
            for (UINT i = 0; decl[i].Stream != 0xFF; ++i) {
                const D3DVERTEXELEMENT9& e = decl[i];
                if (weld_all || element_matches(e, epsilon_of(e, eps), mine + e.Offset, theirs + e.Offset)) {
                    if (partial) std::memcpy(mine + e.Offset, theirs + e.Offset, d3dx9::decl_type_size(e.Type));
                } else {
                    all = false;
                }
            }
            if (all && !keep) {
                into[v] = u;
                break;
            }
        }
        if (into[v] == v) at_point[reps[v]].push_back(v);
    }

    // The vertices that stay, in their order, and the faces pointed at them.
    std::vector<DWORD> remap, new_index(vertices);
    std::vector<unsigned char> kept;
    for (DWORD v = 0; v < vertices; ++v) {
        if (into[v] != v) continue;
        new_index[v] = static_cast<DWORD>(remap.size());
        remap.push_back(v);
        kept.insert(kept.end(), data.begin() + size_t(v) * stride, data.begin() + size_t(v + 1) * stride);
    }
    for (uint32_t& i : indices)
        if (i < vertices) i = new_index[into[i]];
    ID3DXBuffer* remap_buffer = nullptr;
    if (ppVertexRemap && !(remap_buffer = d3dx9::new_buffer(remap.data(), remap.size() * sizeof(DWORD))))
        return call.ret(E_OUTOFMEMORY);
    if (FAILED(hr = d3dx9::replace_vertices(pMesh, kept, static_cast<DWORD>(remap.size()), indices))) {
        if (remap_buffer) remap_buffer->Release();
        return call.ret(hr);
    }
    if (pAdjacencyOut) std::copy(adjacency.begin(), adjacency.end(), pAdjacencyOut);
    if (pFaceRemap)
        for (DWORD f = 0; f < faces; ++f) pFaceRemap[f] = f;
    if (ppVertexRemap) *ppVertexRemap = remap_buffer;
    return call.ret(D3D_OK);
}
