// The tangent frame of a mesh: D3DXComputeTangentFrameEx and the two calls the reference
// pages define through it, D3DXComputeTangentFrame and D3DXComputeTangent.
//
// For each face, the directions in which its texture coordinates grow (the partial
// derivatives of position by u and by v) are found from its edges, made unit length unless
// DONT_NORMALIZE_PARTIALS, weighted (by the face's angle at the vertex unless WEIGHT_BY_AREA
// or WEIGHT_EQUAL) and summed at each vertex; the sums are then made perpendicular to the
// vertex normal and, as the options say, to each other. The mesh is read and written through
// its public calls. No vertex is split: the edge and singular-point thresholds are not used,
// and the vertex mapping is the identity.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <d3dx9.h>

#include "journal.h"
#include "shader_internal.h"

namespace {

// Walks the declaration to its terminator, whose Stream is 0xFF, and gives null when nothing
// matches. A usage of D3DX_DEFAULT means the caller does not want the element and gives null too,
// so tangent_frame keeps the usage beside the pointer to tell an unwanted output from a missing
// one.
const D3DVERTEXELEMENT9* element(const D3DVERTEXELEMENT9* decl, DWORD usage, DWORD index) {
    if (usage == D3DX_DEFAULT) return nullptr;
    for (UINT i = 0; decl[i].Stream != 0xFF; ++i)
        if (decl[i].Usage == usage && decl[i].UsageIndex == index) return &decl[i];
    return nullptr;
}

// A zero vector comes back as it is, so a degenerate face, or a vertex that no face uses, stays at
// zero through the sums and products that follow.
D3DXVECTOR3 unit(D3DXVECTOR3 v) {
    if (D3DXVec3Length(&v) > 0.0f) D3DXVec3Normalize(&v, &v);
    return v;
}

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 c;
    return *D3DXVec3Cross(&c, &a, &b);
}

// Takes from v its component along `along`, which must be of unit length, or zero to leave v
// alone. With `along` (0, 0, 1), (3, 0, 4) becomes (3, 0, 0).
D3DXVECTOR3 without(const D3DXVECTOR3& v, const D3DXVECTOR3& along) { return v - along * D3DXVec3Dot(&along, &v); }

// The angle of the face at corner k.
float corner_angle(const D3DXVECTOR3* p, int k) {
    D3DXVECTOR3 a = p[(k + 1) % 3] - p[k], b = p[(k + 2) % 3] - p[k];
    float la = D3DXVec3Length(&a), lb = D3DXVec3Length(&b);
    // A zero-length edge has no direction. Weight 0 keeps such a corner out of the vertex sums and
    // avoids the division by zero below.
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    // Rounding can carry the cosine of nearly parallel edges just past 1, where acos gives NaN and
    // would spoil the whole sum at the vertex, hence the clamp.
    return std::acos(std::max(-1.0f, std::min(1.0f, D3DXVec3Dot(&a, &b) / (la * lb))));
}

// Checks the declaration, copies the indices out, then makes two passes under one vertex lock:
// faces into per-vertex sums, then sums into finished vectors. The checks all come before the
// vertex lock, so a failure leaves the vertices unchanged and nothing locked.
HRESULT tangent_frame(ID3DXMesh* mesh, DWORD texture_usage, DWORD texture_index, DWORD u_usage, DWORD u_index,
                      DWORD v_usage, DWORD v_index, DWORD normal_usage, DWORD normal_index, DWORD options) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    HRESULT hr = mesh->GetDeclaration(decl);
    if (FAILED(hr)) return hr;
    const D3DVERTEXELEMENT9* uv = element(decl, texture_usage, texture_index);
    const D3DVERTEXELEMENT9* u_out = element(decl, u_usage, u_index);
    const D3DVERTEXELEMENT9* v_out = element(decl, v_usage, v_index);
    const D3DVERTEXELEMENT9* n_out = element(decl, normal_usage, normal_index);
    // A requested output must be in the vertices, as three floats.
    auto missing = [](DWORD usage, const D3DVERTEXELEMENT9* e) {
        return usage != D3DX_DEFAULT && (!e || e->Type != D3DDECLTYPE_FLOAT3);
    };
    if (missing(u_usage, u_out) || missing(v_usage, v_out) || missing(normal_usage, n_out))
        return D3DERR_INVALIDCALL;
    if (!u_out && !v_out && !n_out) return D3DERR_INVALIDCALL;
    // Only the partials need texture coordinates, so a call for normals alone passes without them.
    // The longer float types are accepted because just the first two floats (8 bytes) are read.
    if ((u_out || v_out) &&
        (!uv || (uv->Type != D3DDECLTYPE_FLOAT2 && uv->Type != D3DDECLTYPE_FLOAT3 && uv->Type != D3DDECLTYPE_FLOAT4)))
        return D3DERR_INVALIDCALL;
    // The normals the vertices bring: the output's element, else NORMAL 0.
    const D3DVERTEXELEMENT9* n_in = n_out ? n_out : element(decl, D3DDECLUSAGE_NORMAL, 0);
    // A NORMAL 0 of another type is ignored, not refused: the normals summed from the faces take
    // its place, as they do under CALCULATE_NORMALS.
    if (n_in && n_in->Type != D3DDECLTYPE_FLOAT3) n_in = nullptr;
    if (options & D3DXTANGENT_CALCULATE_NORMALS) n_in = nullptr;

    const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices();
    const UINT stride = mesh->GetNumBytesPerVertex();
    const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
    void* p = nullptr;
    if (FAILED(hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &p))) return hr;
    // Both index widths are widened into one copy, so the index buffer is unlocked again before
    // the vertex buffer is locked.
    std::vector<uint32_t> indices(size_t(faces) * 3);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = wide ? static_cast<const uint32_t*>(p)[i] : static_cast<const uint16_t*>(p)[i];
    mesh->UnlockIndexBuffer();
    // The passes below use these indices unchecked, both into the sums and into the locked
    // vertices, so one index out of range must end the call here.
    for (uint32_t i : indices)
        if (i >= vertices) return D3DXERR_INVALIDDATA;
    if (FAILED(hr = mesh->LockVertexBuffer(0, &p))) return hr;
    unsigned char* base = static_cast<unsigned char*>(p);
    auto read3 = [&](uint32_t v, UINT offset) {
        D3DXVECTOR3 x;
        std::memcpy(&x, base + size_t(v) * stride + offset, 12);
        return x;
    };

    std::vector<D3DXVECTOR3> u_sum(vertices, D3DXVECTOR3(0, 0, 0)), v_sum = u_sum, n_sum = u_sum;
    for (DWORD f = 0; f < faces; ++f) {
        const uint32_t* c = &indices[f * 3];
        // Positions are read from the first 12 bytes of each vertex, so the layout must begin with
        // a three-float position.
        const D3DXVECTOR3 pos[3] = {read3(c[0], 0), read3(c[1], 0), read3(c[2], 0)};
        const D3DXVECTOR3 e1 = pos[1] - pos[0], e2 = pos[2] - pos[0];
        D3DXVECTOR3 face_normal = cross(e1, e2);
        if (options & D3DXTANGENT_WIND_CW) face_normal = -face_normal;
        // The cross product is twice as long as the triangle's area. The area must be taken here,
        // before face_normal is made unit length further down.
        const float area = D3DXVec3Length(&face_normal) / 2;
        D3DXVECTOR3 du(0, 0, 0), dv(0, 0, 0);
        if (uv) {
            D3DXVECTOR2 t[3];
            for (int k = 0; k < 3; ++k) std::memcpy(&t[k], base + size_t(c[k]) * stride + uv->Offset, 8);
            D3DXVECTOR2 d1 = t[1] - t[0], d2 = t[2] - t[0];
            // Coordinates that wrap take the short way round, less than half a repeat.
            if (options & D3DXTANGENT_WRAP_U) d1.x -= std::round(d1.x), d2.x -= std::round(d2.x);
            // A step from 0.9 to 0.1 is -0.8, which rounds to -1 and leaves +0.2, the way across
            // the seam.
            if (options & D3DXTANGENT_WRAP_V) d1.y -= std::round(d1.y), d2.y -= std::round(d2.y);
            // The edges satisfy e1 = d1.x * du + d1.y * dv and e2 = d2.x * du + d2.y * dv, and r
            // is the determinant of that pair. When it is zero the coordinates fix no direction:
            // the face adds nothing to the u and v sums, though its normal still counts.
            float r = d1.x * d2.y - d2.x * d1.y;
            if (r != 0.0f) {
                // With e1 = (2, 0, 0), e2 = (0, 3, 0), d1 = (1, 0) and d2 = (0, 1), r is 1, du is
                // (2, 0, 0) and dv is (0, 3, 0): the distance moved for one whole unit of each
                // coordinate.
                du = (e1 * d2.y - e2 * d1.y) / r;
                dv = (e2 * d1.x - e1 * d2.x) / r;
                if (!(options & D3DXTANGENT_DONT_NORMALIZE_PARTIALS)) du = unit(du), dv = unit(dv);
            }
        }
        face_normal = unit(face_normal);
        for (int k = 0; k < 3; ++k) {
            // The angle weight makes the result independent of how a flat region is cut: a
            // square's corner counts 90 degrees whether it lies in one triangle or is shared by
            // two of 45.
            float weight = (options & D3DXTANGENT_WEIGHT_EQUAL)     ? 1.0f
                           : (options & D3DXTANGENT_WEIGHT_BY_AREA) ? area
                                                                    : corner_angle(pos, k);
            n_sum[c[k]] += face_normal * weight;
            u_sum[c[k]] += du * weight;
            v_sum[c[k]] += dv * weight;
        }
    }

    // The option acts a second time here: besides the partials of each face, the finished vectors
    // keep their length too.
    const bool keep_length = options & D3DXTANGENT_DONT_NORMALIZE_PARTIALS;
    auto finish = [&](const D3DXVECTOR3& v) { return keep_length ? v : unit(v); };
    for (DWORD v = 0; v < vertices; ++v) {
        // `without` and the cross products below need a unit normal. When the normal is also an
        // output it is read here first, and its unit form is written back at the end of the loop.
        const D3DXVECTOR3 n = unit(n_in ? read3(v, n_in->Offset) : n_sum[v]);
        D3DXVECTOR3 u = without(u_sum[v], n), w = without(v_sum[v], n);
        // D3DXComputeTangentFrameEx lets at most one of the three orthogonalisation options
        // through, so `how` is zero or a single flag, and zero whenever DONT_ORTHOGONALIZE is set.
        DWORD how = options & (D3DXTANGENT_ORTHOGONALIZE_FROM_U | D3DXTANGENT_ORTHOGONALIZE_FROM_V);
        if (options & D3DXTANGENT_DONT_ORTHOGONALIZE) {
            u = u_sum[v], w = v_sum[v];
        } else if (!how) {
            // From both: u kept along its own direction, v made perpendicular to it; with one
            // of them zero, the other alone decides.
            if (D3DXVec3Length(&u) == 0.0f) how = D3DXTANGENT_ORTHOGONALIZE_FROM_V;
            else if (D3DXVec3Length(&w) == 0.0f) how = D3DXTANGENT_ORTHOGONALIZE_FROM_U;
            else w = without(w, unit(u));
        }
        // The summed v partial is dropped and replaced. For n = (0, 0, 1) and u = (1, 0, 0) this
        // gives w = (0, 1, 0), and the next line's cross(w, n) would give that u back, so both
        // choices build a frame of the same handedness.
        if (how == D3DXTANGENT_ORTHOGONALIZE_FROM_U) w = cross(n, u);
        if (how == D3DXTANGENT_ORTHOGONALIZE_FROM_V) u = cross(w, n);
        unsigned char* vertex = base + size_t(v) * stride;
        if (u_out) {
            D3DXVECTOR3 x = finish(u);
            std::memcpy(vertex + u_out->Offset, &x, 12);
        }
        if (v_out) {
            D3DXVECTOR3 x = finish(w);
            std::memcpy(vertex + v_out->Offset, &x, 12);
        }
        if (n_out) std::memcpy(vertex + n_out->Offset, &n, 12);
    }
    mesh->UnlockVertexBuffer();
    return D3D_OK;
}

}  // namespace

// Works on pMesh itself with GENERATE_IN_PLACE, else on a clone with the same options and
// declaration, which passes to the caller through ppMeshOut. On failure the clone is released and
// the outputs that were cleared stay null. In place, ppMeshOut is not touched.
extern "C" HRESULT WINAPI D3DXComputeTangentFrameEx(ID3DXMesh* pMesh, DWORD dwTextureInSemantic,
                                                    DWORD dwTextureInIndex, DWORD dwUPartialOutSemantic,
                                                    DWORD dwUPartialOutIndex, DWORD dwVPartialOutSemantic,
                                                    DWORD dwVPartialOutIndex, DWORD dwNormalOutSemantic,
                                                    DWORD dwNormalOutIndex, DWORD dwOptions,
                                                    CONST DWORD* pdwAdjacency, FLOAT fPartialEdgeThreshold,
                                                    FLOAT fSingularPointThreshold, FLOAT fNormalEdgeThreshold,
                                                    ID3DXMesh** ppMeshOut, ID3DXBuffer** ppVertexMapping) {
    journal::Call call("D3DXComputeTangentFrameEx");
    call.obj(pMesh).arg(static_cast<unsigned long>(dwOptions));
    HRESULT hr;
    if (journal::inject("D3DXComputeTangentFrameEx", &hr)) return call.ret(hr);
    (void)pdwAdjacency, (void)fPartialEdgeThreshold, (void)fSingularPointThreshold, (void)fNormalEdgeThreshold;
    const bool in_place = dwOptions & D3DXTANGENT_GENERATE_IN_PLACE;
    if (ppMeshOut && !in_place) *ppMeshOut = nullptr;
    if (ppVertexMapping) *ppVertexMapping = nullptr;
    const DWORD orthogonalize =
        dwOptions & (D3DXTANGENT_DONT_ORTHOGONALIZE | D3DXTANGENT_ORTHOGONALIZE_FROM_U | D3DXTANGENT_ORTHOGONALIZE_FROM_V);
    const DWORD weights = D3DXTANGENT_WEIGHT_BY_AREA | D3DXTANGENT_WEIGHT_EQUAL;
    // x & (x - 1) clears the lowest set bit, so a non-zero result means that more than one of the
    // exclusive orthogonalisation options was given.
    if (!pMesh || (!in_place && !ppMeshOut) || (orthogonalize & (orthogonalize - 1)) ||
        (dwOptions & weights) == weights)
        return call.ret(D3DERR_INVALIDCALL);
    ID3DXMesh* target = pMesh;
    if (!in_place) {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        IDirect3DDevice9* device = nullptr;
        if (FAILED(hr = pMesh->GetDeclaration(decl)) || FAILED(hr = pMesh->GetDevice(&device))) return call.ret(hr);
        hr = pMesh->CloneMesh(pMesh->GetOptions(), decl, device, &target);
        // GetDevice added a reference, needed only for the clone, so it is dropped whether or not
        // cloning worked.
        device->Release();
        if (FAILED(hr)) return call.ret(hr);
    }
    hr = tangent_frame(target, dwTextureInSemantic, dwTextureInIndex, dwUPartialOutSemantic, dwUPartialOutIndex,
                       dwVPartialOutSemantic, dwVPartialOutIndex, dwNormalOutSemantic, dwNormalOutIndex, dwOptions);
    ID3DXBuffer* mapping = nullptr;
    // The mapping is built before either output is assigned, so running out of memory can still
    // release the clone and hand nothing back.
    if (SUCCEEDED(hr) && ppVertexMapping) {
        std::vector<DWORD> identity(target->GetNumVertices());
        for (DWORD v = 0; v < identity.size(); ++v) identity[v] = v;
        if (!(mapping = d3dx9::new_buffer(identity.data(), identity.size() * sizeof(DWORD)))) hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        if (target != pMesh) target->Release();
        return call.ret(hr);
    }
    if (!in_place) *ppMeshOut = target;
    if (ppVertexMapping) *ppVertexMapping = mapping;
    return call.ret(D3D_OK);
}

// As the reference pages define it: the u partial to the binormal, the v partial to the
// tangent, in place and orthogonalised from u.
extern "C" HRESULT WINAPI D3DXComputeTangent(LPD3DXMESH Mesh, DWORD TexStageIndex, DWORD TangentIndex,
                                             DWORD BinormIndex, DWORD Wrap, CONST DWORD* pAdjacency) {
    journal::Call call("D3DXComputeTangent");
    call.obj(Mesh).arg(static_cast<unsigned long>(TexStageIndex)).arg(static_cast<unsigned long>(TangentIndex));
    call.arg(static_cast<unsigned long>(BinormIndex)).arg(static_cast<unsigned long>(Wrap));
    HRESULT hr;
    if (journal::inject("D3DXComputeTangent", &hr)) return call.ret(hr);
    // This is an index, not a usage, so element() would not read it as "not wanted"; the call
    // needs a real texture coordinate set.
    if (TexStageIndex == D3DX_DEFAULT) return call.ret(D3DERR_INVALIDCALL);
    // An index of D3DX_DEFAULT turns that output off by passing D3DX_DEFAULT as its usage; with
    // both off, tangent_frame refuses the call. A non-zero Wrap wraps u and v together.
    return call.ret(D3DXComputeTangentFrameEx(
        Mesh, D3DDECLUSAGE_TEXCOORD, TexStageIndex, BinormIndex == D3DX_DEFAULT ? D3DX_DEFAULT : DWORD(D3DDECLUSAGE_BINORMAL),
        BinormIndex, TangentIndex == D3DX_DEFAULT ? D3DX_DEFAULT : DWORD(D3DDECLUSAGE_TANGENT), TangentIndex, D3DX_DEFAULT, 0,
        (Wrap ? DWORD(D3DXTANGENT_WRAP_UV) : 0u) | D3DXTANGENT_GENERATE_IN_PLACE | D3DXTANGENT_ORTHOGONALIZE_FROM_U,
        pAdjacency, -1.01f, -0.01f, -1.01f, nullptr, nullptr));
}

// All three outputs are requested, so the vertices must hold BINORMAL 0, TANGENT 0 and NORMAL 0 as
// three floats each, besides TEXCOORD 0; otherwise tangent_frame refuses the mesh.
extern "C" HRESULT WINAPI D3DXComputeTangentFrame(ID3DXMesh* pMesh, DWORD dwOptions) {
    journal::Call call("D3DXComputeTangentFrame");
    call.obj(pMesh).arg(static_cast<unsigned long>(dwOptions));
    HRESULT hr;
    if (journal::inject("D3DXComputeTangentFrame", &hr)) return call.ret(hr);
    return call.ret(D3DXComputeTangentFrameEx(pMesh, D3DDECLUSAGE_TEXCOORD, 0, D3DDECLUSAGE_BINORMAL, 0,
                                              D3DDECLUSAGE_TANGENT, 0, D3DDECLUSAGE_NORMAL, 0,
                                              dwOptions | D3DXTANGENT_GENERATE_IN_PLACE, nullptr, 0.01f, 0.25f,
                                              0.01f, nullptr, nullptr));
}
