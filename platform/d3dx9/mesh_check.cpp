// A mesh's faces as a whole: rays against them (D3DXIntersect, D3DXIntersectSubset), their
// check (D3DXValidMesh) and their repair (D3DXCleanMesh).
//
// Every mesh made here has its position as floats at offset 0 of a vertex, so the faces are
// read as three indices and the first twelve bytes of each vertex. A bowtie is a vertex whose
// faces, joined where two of them are neighbours across an edge through it, fall into more
// than one fan; the adjacency decides which faces are neighbours.
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "journal.h"
#include "mesh_internal.h"
#include "shader_internal.h"

namespace {

// The adjacency entry for an edge with no neighbour. It is larger than any face number, so it has
// to be tested for before a range check.
constexpr DWORD kNone = 0xFFFFFFFFu;

// Widens the indices to 32 bits whichever width the mesh stores, so the rest of the code handles
// one form. The values are not checked against the vertex count here; callers do that. A failed
// unlock is returned as a failure even though `out` is filled.
HRESULT read_indices(ID3DXBaseMesh* mesh, std::vector<uint32_t>* out) {
    void* p = nullptr;
    HRESULT hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &p);
    if (FAILED(hr)) return hr;
    const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
    out->resize(size_t(mesh->GetNumFaces()) * 3);
    for (size_t i = 0; i < out->size(); ++i)
        (*out)[i] = wide ? static_cast<const uint32_t*>(p)[i] : static_cast<const uint16_t*>(p)[i];
    return mesh->UnlockIndexBuffer();
}

// Copies whole vertices, not just positions, because D3DXCleanMesh duplicates them with all their
// other data.
HRESULT read_vertices(ID3DXBaseMesh* mesh, std::vector<unsigned char>* out) {
    void* p = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
    if (FAILED(hr)) return hr;
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    out->assign(bytes, bytes + size_t(mesh->GetNumVertices()) * mesh->GetNumBytesPerVertex());
    return mesh->UnlockVertexBuffer();
}

// The attribute buffer is locked through ID3DXMesh, not the base interface, so a mesh that does
// not offer ID3DXMesh fails here with QueryInterface's error.
HRESULT read_attributes(ID3DXBaseMesh* mesh, std::vector<DWORD>* out) {
    ID3DXMesh* full = nullptr;
    HRESULT hr = mesh->QueryInterface(IID_ID3DXMesh, reinterpret_cast<void**>(&full));
    if (FAILED(hr)) return hr;
    DWORD* p = nullptr;
    // The lock's result goes into hr instead of returning at once, so that the reference taken by
    // QueryInterface is released on both paths.
    if (SUCCEEDED(hr = full->LockAttributeBuffer(D3DLOCK_READONLY, &p))) {
        out->assign(p, p + full->GetNumFaces());
        full->UnlockAttributeBuffer();
    }
    full->Release();
    return hr;
}

// Copies the bytes out, so the vertex needs no particular alignment in the vector. The index must
// already be known to be in range.
D3DXVECTOR3 position_of(const std::vector<unsigned char>& vertices, UINT stride, uint32_t i) {
    D3DXVECTOR3 p;
    std::memcpy(&p, vertices.data() + size_t(i) * stride, sizeof p);
    return p;
}

// The faces of `subset` (every face when NULL) that the ray meets, and the nearest of them.
HRESULT intersect(journal::Call& call, ID3DXBaseMesh* mesh, const DWORD* subset, const D3DXVECTOR3* pos,
                  const D3DXVECTOR3* dir, BOOL* hit, DWORD* face_index, FLOAT* u, FLOAT* v, FLOAT* dist,
                  ID3DXBuffer** all_hits, DWORD* count) {
    // Cleared before the arguments are checked, so a failed call or a ray that hits nothing leaves
    // NULL here.
    if (all_hits) *all_hits = nullptr;
    if (!mesh || !pos || !dir) return call.ret(D3DERR_INVALIDCALL);
    std::vector<uint32_t> indices;
    std::vector<unsigned char> vertices;
    std::vector<DWORD> attributes;
    HRESULT hr;
    // Attributes are read just when a subset is asked for, so D3DXIntersect also works on a mesh
    // without the ID3DXMesh interface.
    if (FAILED(hr = read_indices(mesh, &indices)) || FAILED(hr = read_vertices(mesh, &vertices)) ||
        (subset && FAILED(hr = read_attributes(mesh, &attributes))))
        return call.ret(hr);
    const UINT stride = mesh->GetNumBytesPerVertex();
    const DWORD vertex_count = mesh->GetNumVertices();
    std::vector<D3DXINTERSECTINFO> hits;
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        // `attributes` is empty when there is no subset, so the pointer has to be tested first.
        if (subset && attributes[f] != *subset) continue;
        const uint32_t* corner = &indices[size_t(f) * 3];
        // A face naming a vertex past the end is passed over instead of failing the call, as
        // position_of does no range check.
        if (corner[0] >= vertex_count || corner[1] >= vertex_count || corner[2] >= vertex_count) continue;
        D3DXINTERSECTINFO info = {f, 0.0f, 0.0f, 0.0f};
        if (d3dx9::ray_meets_triangle(position_of(vertices, stride, corner[0]), position_of(vertices, stride, corner[1]),
                                      position_of(vertices, stride, corner[2]), *pos, *dir, &info.U, &info.V,
                                      &info.Dist))
            hits.push_back(info);
    }
    // The buffer holds the hits in face order, not by distance. It is made before the other
    // outputs are written, so running out of memory leaves those untouched.
    if (all_hits && !hits.empty() &&
        !(*all_hits = d3dx9::new_buffer(hits.data(), hits.size() * sizeof(D3DXINTERSECTINFO))))
        return call.ret(E_OUTOFMEMORY);
    // The count and the hit flag are written on a miss too, while the face, U, V and distance
    // below keep their old values.
    if (count) *count = static_cast<DWORD>(hits.size());
    if (hit) *hit = hits.empty() ? FALSE : TRUE;
    if (!hits.empty()) {
        const D3DXINTERSECTINFO* nearest = &hits[0];
        // The comparison is strict, so a tie goes to the lower face number: distances 4, 2 and 2
        // pick the second hit.
        for (const D3DXINTERSECTINFO& h : hits)
            if (h.Dist < nearest->Dist) nearest = &h;
        if (face_index) *face_index = nearest->FaceIndex;
        if (u) *u = nearest->U;
        if (v) *v = nearest->V;
        if (dist) *dist = nearest->Dist;
    }
    return call.ret(D3D_OK);
}

// The lines of a report on a mesh, for ppErrorsAndWarnings.
struct Report {
    std::string text;
    // Set by each call to error() and never cleared. It lets D3DXValidMesh reach its verdict even
    // when the caller wants no text.
    bool errors = false;
    template <typename... Args>
    void error(const char* format, Args... args) {
        // A longer message is cut to 159 characters, as snprintf keeps room for the NUL.
        char line[160];
        std::snprintf(line, sizeof line, format, args...);
        text += line;
        text += '\n';
        errors = true;
    }
    // The report as a buffer of its text and a NUL, or NULL when it says nothing.
    HRESULT give(ID3DXBuffer** out) const {
        // A caller that passes no pointer has declined the report, which is not a failure.
        if (!out) return D3D_OK;
        *out = nullptr;
        if (text.empty()) return D3D_OK;
        return (*out = d3dx9::new_buffer(text.c_str(), text.size() + 1)) ? D3D_OK : E_OUTOFMEMORY;
    }
};

// Whether two faces use the same vertices in the same cyclic order, or in the opposite one when
// `reversed`. The starting corner does not matter, as each of the three rotations of b is tried.
bool same_face(const uint32_t* a, const uint32_t* b, bool reversed) {
    for (int start = 0; start < 3; ++start) {
        bool all = true;
        // Adding 3 keeps the backward index from going negative. For a = 4 5 6 and b = 6 5 4
        // reversed, start 2 reads b at 2, 1, 0, which gives 4 5 6 and a match.
        for (int k = 0; k < 3 && all; ++k) all = a[k] == b[reversed ? (start + 3 - k) % 3 : (start + k) % 3];
        if (all) return true;
    }
    return false;
}

// Checks the indices and the neighbours; true when both can be walked.
bool check_faces(const std::vector<uint32_t>& indices, DWORD vertex_count, const DWORD* adjacency, Report* report) {
    const DWORD faces = static_cast<DWORD>(indices.size() / 3);
    // Cleared just for numbers out of range, which later code would use to index past an array. A
    // repeated vertex or a one-way neighbour is reported but can still be walked.
    bool walkable = true;
    for (DWORD f = 0; f < faces; ++f) {
        const uint32_t* corner = &indices[size_t(f) * 3];
        for (int k = 0; k < 3; ++k) {
            if (corner[k] >= vertex_count) {
                report->error("Face %u names vertex %u, past the mesh's %u vertices.", f, corner[k], vertex_count);
                walkable = false;
            } else if (corner[k] == corner[(k + 1) % 3]) {
                // Each corner is compared with the next one round, so a face of one vertex three
                // times is reported three times.
                report->error("Face %u names vertex %u twice.", f, corner[k]);
            }
        }
        for (int k = 0; k < 3; ++k) {
            // Entry k belongs to the edge from corner k to corner k + 1, wrapping round.
            const DWORD g = adjacency[size_t(f) * 3 + k];
            if (g == kNone) continue;
            // This has to come before the neighbour's own entries are read.
            if (g >= faces) {
                report->error("Face %u has neighbour %u, past the mesh's %u faces.", f, g, faces);
                walkable = false;
            } else if (adjacency[size_t(g) * 3] != f && adjacency[size_t(g) * 3 + 1] != f &&
                       adjacency[size_t(g) * 3 + 2] != f) {
                report->error("Face %u names face %u as a neighbour, which does not name it back.", f, g);
            }
        }
    }
    return walkable;
}

// The fans at each vertex: for every face corner, the number of the fan it is in at its vertex
// (0 for the first fan there, 1 for the next …). Indices and neighbours must be in range.
std::vector<DWORD> fans_of(const std::vector<uint32_t>& indices, DWORD vertex_count, const DWORD* adjacency,
                           std::vector<DWORD>* fan_count) {
    const DWORD faces = static_cast<DWORD>(indices.size() / 3);
    // Filled in rising corner order, which later decides how the fans are numbered.
    std::vector<std::vector<DWORD>> corners_at(vertex_count);  // corner = 3 * face + k
    for (DWORD c = 0; c < faces * 3; ++c) corners_at[indices[c]].push_back(c);
    // A union-find over the face corners: each corner starts as a set of its own, and corners in
    // one fan end up with the same root.
    std::vector<DWORD> fan(indices.size(), 0), parent(indices.size());
    std::iota(parent.begin(), parent.end(), 0u);
    // Finds the set's root, pointing the corners it passes nearer to the root so that later
    // lookups are short.
    auto root = [&](DWORD c) {
        while (parent[c] != c) c = parent[c] = parent[parent[c]];
        return c;
    };
    fan_count->assign(vertex_count, 0);
    for (DWORD vertex = 0; vertex < vertex_count; ++vertex) {
        const std::vector<DWORD>& mine = corners_at[vertex];
        for (DWORD c : mine) {
            const DWORD f = c / 3, k = c % 3;
            // The two edges through the corner: k to k + 1, and k + 2 to k.
            for (DWORD edge : {k, (k + 2) % 3}) {
                const DWORD g = adjacency[size_t(f) * 3 + edge];
                if (g == kNone) continue;
                // Joins this corner to the neighbour's corner at the same vertex. Just corners of
                // one vertex are ever joined, so sets do not spread from vertex to vertex. A
                // neighbour that does not use this vertex by number joins nothing, and a neighbour
                // named from one side alone still joins.
                for (DWORD kg = 0; kg < 3; ++kg)
                    if (indices[size_t(g) * 3 + kg] == vertex) parent[root(c)] = root(g * 3 + kg);
            }
        }
        // Numbering waits until all joins at the vertex are done, as a join can change a root.
        // Fans are numbered as their first corner comes up: with corners 0, 4 and 8, where 0 and 8
        // are joined, the fans are 0, 1, 0 and the count is 2. A vertex no face uses has a count
        // of 0.
        std::vector<DWORD> roots;
        for (DWORD c : mine) {
            const DWORD r = root(c);
            size_t n = 0;
            while (n < roots.size() && roots[n] != r) ++n;
            if (n == roots.size()) roots.push_back(r);
            fan[c] = static_cast<DWORD>(n);
        }
        (*fan_count)[vertex] = static_cast<DWORD>(roots.size());
    }
    return fan;
}

}  // namespace

extern "C" HRESULT WINAPI D3DXIntersect(LPD3DXBASEMESH pMesh, CONST D3DXVECTOR3* pRayPos, CONST D3DXVECTOR3* pRayDir,
                                        BOOL* pHit, DWORD* pFaceIndex, FLOAT* pU, FLOAT* pV, FLOAT* pDist,
                                        LPD3DXBUFFER* ppAllHits, DWORD* pCountOfHits) {
    journal::Call call("D3DXIntersect");
    call.obj(pMesh);
    if (HRESULT fault; journal::inject("D3DXIntersect", &fault)) return call.ret(fault);
    // No subset pointer, so all faces are tested. The shared routine records the result on this
    // function's own `call`.
    return intersect(call, pMesh, nullptr, pRayPos, pRayDir, pHit, pFaceIndex, pU, pV, pDist, ppAllHits,
                     pCountOfHits);
}

extern "C" HRESULT WINAPI D3DXIntersectSubset(LPD3DXBASEMESH pMesh, DWORD AttribId, CONST D3DXVECTOR3* pRayPos,
                                              CONST D3DXVECTOR3* pRayDir, BOOL* pHit, DWORD* pFaceIndex, FLOAT* pU,
                                              FLOAT* pV, FLOAT* pDist, LPD3DXBUFFER* ppAllHits,
                                              DWORD* pCountOfHits) {
    journal::Call call("D3DXIntersectSubset");
    call.obj(pMesh).arg(static_cast<unsigned long>(AttribId));
    if (HRESULT fault; journal::inject("D3DXIntersectSubset", &fault)) return call.ret(fault);
    // The address of the parameter tells `intersect` to filter, so an attribute of 0 is a real
    // subset and not the same as none.
    return intersect(call, pMesh, &AttribId, pRayPos, pRayDir, pHit, pFaceIndex, pU, pV, pDist, ppAllHits,
                     pCountOfHits);
}

extern "C" HRESULT WINAPI D3DXValidMesh(LPD3DXMESH pMeshIn, CONST DWORD* pAdjacency,
                                        LPD3DXBUFFER* ppErrorsAndWarnings) {
    journal::Call call("D3DXValidMesh");
    call.obj(pMeshIn);
    // Cleared ahead of the early returns, so the caller never finds a stale pointer after a
    // failure.
    if (ppErrorsAndWarnings) *ppErrorsAndWarnings = nullptr;
    if (HRESULT fault; journal::inject("D3DXValidMesh", &fault)) return call.ret(fault);
    if (!pMeshIn || !pAdjacency) return call.ret(D3DERR_INVALIDCALL);
    std::vector<uint32_t> indices;
    HRESULT hr = read_indices(pMeshIn, &indices);
    if (FAILED(hr)) return call.ret(hr);
    const DWORD vertex_count = pMeshIn->GetNumVertices();
    Report report;
    // fans_of indexes by vertex and face number without checking, so bowties are looked for once
    // those numbers are known to be in range. When they are not, the report already holds an
    // error.
    if (check_faces(indices, vertex_count, pAdjacency, &report)) {
        std::vector<DWORD> fan_count;
        fans_of(indices, vertex_count, pAdjacency, &fan_count);
        for (DWORD v = 0; v < vertex_count; ++v)
            if (fan_count[v] > 1) report.error("Vertex %u is the apex of %u fans of faces (a bowtie).", v, fan_count[v]);
    }
    // Failing to build the report takes precedence over the verdict on the mesh.
    if (FAILED(hr = report.give(ppErrorsAndWarnings))) return call.ret(hr);
    // Anything reported makes the mesh invalid, including a repeated vertex or a one-way
    // neighbour.
    return call.ret(report.errors ? D3DXERR_INVALIDMESH : D3D_OK);
}

extern "C" HRESULT WINAPI D3DXCleanMesh(D3DXCLEANTYPE CleanType, LPD3DXMESH pMeshIn, CONST DWORD* pAdjacencyIn,
                                        LPD3DXMESH* ppMeshOut, DWORD* pAdjacencyOut,
                                        LPD3DXBUFFER* ppErrorsAndWarnings) {
    journal::Call call("D3DXCleanMesh");
    call.arg(static_cast<unsigned long>(CleanType)).obj(pMeshIn);
    if (ppErrorsAndWarnings) *ppErrorsAndWarnings = nullptr;
    if (ppMeshOut) *ppMeshOut = nullptr;
    if (HRESULT fault; journal::inject("D3DXCleanMesh", &fault)) return call.ret(fault);
    // The adjacency output is optional, but the mesh output is required.
    if (!pMeshIn || !pAdjacencyIn || !ppMeshOut) return call.ret(D3DERR_INVALIDCALL);
    std::vector<uint32_t> indices;
    std::vector<unsigned char> vertices;
    HRESULT hr;
    if (FAILED(hr = read_indices(pMeshIn, &indices)) || FAILED(hr = read_vertices(pMeshIn, &vertices)))
        return call.ret(hr);
    const DWORD faces = pMeshIn->GetNumFaces();
    DWORD vertex_count = pMeshIn->GetNumVertices();
    const UINT stride = pMeshIn->GetNumBytesPerVertex();
    Report report;
    // Numbers out of range cannot be repaired here, so the report is handed over and the call
    // fails. Other complaints stay in the report and do not stop the cleaning.
    if (!check_faces(indices, vertex_count, pAdjacencyIn, &report)) {
        report.give(ppErrorsAndWarnings);
        return call.ret(D3DERR_INVALIDCALL);
    }
    // Edits go to a copy, so the caller's input array is left alone and may also be passed as
    // pAdjacencyOut.
    std::vector<DWORD> adjacency(pAdjacencyIn, pAdjacencyIn + size_t(faces) * 3);
    bool changed = false;
    auto copy_vertex = [&](uint32_t v) {
        vertices.insert(vertices.end(), vertices.begin() + size_t(v) * stride, vertices.begin() + size_t(v + 1) * stride);
        // Gives the new vertex's number, which is the count before it was added. New vertices go
        // at the end, so existing indices keep their meaning.
        return vertex_count++;
    };

    if (CleanType & D3DXCLEAN_BACKFACING) {
        // The later of two faces over the same vertices, wound the other way, gets copies of
        // them, and the two stop being neighbours. The earlier one is among the faces at the
        // later one's first vertex.
        std::vector<std::vector<DWORD>> faces_at(vertex_count);
        // Lists faces by their original vertices and is not rebuilt as faces get copies. It stays
        // usable because face g keeps its original indices until its own turn.
        for (DWORD f = 0; f < faces; ++f)
            for (int k = 0; k < 3; ++k) faces_at[indices[size_t(f) * 3 + k]].push_back(f);
        for (DWORD g = 0; g < faces; ++g) {
            for (DWORD f : faces_at[indices[size_t(g) * 3]]) {
                // Taking just earlier faces means the first of a pair keeps its vertices. A face
                // that already got copies no longer matches, so of (0,1,2), (0,2,1), (0,2,1) both
                // later faces are compared with, and split from, the first.
                if (f >= g || !same_face(&indices[size_t(f) * 3], &indices[size_t(g) * 3], true)) continue;
                for (int k = 0; k < 3; ++k) indices[size_t(g) * 3 + k] = copy_vertex(indices[size_t(g) * 3 + k]);
                // The two may be neighbours across more than one edge, so all three entries are
                // cleared on both sides.
                for (int k = 0; k < 3; ++k) {
                    if (adjacency[size_t(f) * 3 + k] == g) adjacency[size_t(f) * 3 + k] = kNone;
                    if (adjacency[size_t(g) * 3 + k] == f) adjacency[size_t(g) * 3 + k] = kNone;
                }
                changed = true;
                // Face g now has vertices of its own, so no other face can match it.
                break;
            }
        }
    }
    if (CleanType & D3DXCLEAN_BOWTIES) {
        // Every fan at a vertex but the first gets a copy of the vertex of its own.
        std::vector<DWORD> fan_count;
        // Computed after the back-facing step, on its new indices and adjacency, so faces just
        // split apart do not count as one fan.
        const std::vector<DWORD> fan = fans_of(indices, vertex_count, adjacency.data(), &fan_count);
        // copy_vertex raises vertex_count during the loop. Each corner is read before it is
        // rewritten, so the vertex it names is below this count and `copies` needs no more
        // entries.
        const DWORD original_count = vertex_count;
        std::vector<std::vector<uint32_t>> copies(original_count);
        for (DWORD c = 0; c < faces * 3; ++c) {
            const uint32_t v = indices[c];
            if (fan[c] == 0) continue;
            // Copies are shared by all corners of a fan, fan n using entry n - 1. In a mesh of 10
            // vertices whose first bowtie has three fans, fan 0 keeps the old vertex, fan 1 gets
            // vertex 10 and fan 2 vertex 11. The adjacency needs no edit, as faces joined at the
            // vertex are in one fan and move together.
            std::vector<uint32_t>& mine = copies[v];
            while (mine.size() < fan[c]) mine.push_back(copy_vertex(v));
            indices[c] = mine[fan[c] - 1];
            changed = true;
        }
    }

    // Faces keep their order throughout, so the entries fit the output mesh whether it is the
    // input or a clone.
    if (pAdjacencyOut) std::copy(adjacency.begin(), adjacency.end(), pAdjacencyOut);
    if (FAILED(hr = report.give(ppErrorsAndWarnings))) return call.ret(hr);
    if (!changed) {
        // The caller gets the same mesh with a reference of its own, so it releases the output the
        // same way in both cases.
        pMeshIn->AddRef();
        *ppMeshOut = pMeshIn;
        return call.ret(D3D_OK);
    }
    // Copies can push a 16-bit mesh past what its indices can name. A count of 65535 passes, with
    // 65534 as its highest index; 65536 is refused, since the options are kept and not widened.
    if (!(pMeshIn->GetOptions() & D3DXMESH_32BIT) && vertex_count > 0xFFFFu) return call.ret(D3DERR_INVALIDCALL);
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    IDirect3DDevice9* device = nullptr;
    // The device is asked for last, so a failure in either call leaves no reference to give back.
    if (FAILED(hr = pMeshIn->GetDeclaration(declaration)) || FAILED(hr = pMeshIn->GetDevice(&device)))
        return call.ret(hr);
    ID3DXMesh* clean = nullptr;
    // The clone supplies the options, layout, face order and attributes; its vertices and indices
    // are replaced just below.
    hr = pMeshIn->CloneMesh(pMeshIn->GetOptions(), declaration, device, &clean);
    // GetDevice added a reference, which is dropped before the clone's result is looked at so that
    // both paths give it back.
    device->Release();
    if (FAILED(hr)) return call.ret(hr);
    // On failure the half-built clone is released here, and *ppMeshOut is still the NULL set at
    // the start.
    if (FAILED(hr = d3dx9::replace_vertices(clean, vertices, vertex_count, indices))) {
        clean->Release();
        return call.ret(hr);
    }
    *ppMeshOut = clean;
    return call.ret(D3D_OK);
}
