// ID3DXMesh: a vertex buffer and an index buffer made on the device, one attribute (subset
// id) a face kept here, and the attribute table that says which faces and vertices each
// subset spans. A mesh's vertices are those of an FVF or, when no FVF says them, of a
// one-stream declaration the mesh keeps (and draws through a vertex declaration). Optimize
// applies the order mesh_optimize.cpp chooses. Also the FVF helpers, D3DXCreateMesh(FVF) and
// D3DXComputeNormals.
//
// A writable lock of the attribute buffer drops the attribute table, as D3DX does, since
// the table may no longer describe the faces; DrawSubset then draws the runs of faces that
// carry the id, straight from the attribute buffer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "journal.h"
#include "mesh_internal.h"
#include "shader_internal.h"
#include "unknown.h"

namespace d3dx9 {

// Turns vertex formats into byte layouts and, on top of them, keeps indexed triangle meshes on a
// Direct3D 9 device. Creation and cloning meet in make_mesh: callers gather CPU arrays in a
// MeshData, new_mesh validates and constructs the Mesh, build makes the device buffers and fill
// copies the arrays in. Where D3DXFVFFromDeclarator finds no exact FVF, fvf_ is 0 and the stored
// declaration rules. Optimisation reads the indices, asks optimized_order for a new order and
// writes it back through replace, keeping attributes_ and table_ in step. When fvf_layout returns
// false, its output must not be used.
bool fvf_layout(DWORD fvf, FvfLayout* l) {
    *l = FvfLayout{};
    const DWORD last_beta = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
    // Any bit outside the known fields makes the format invalid. The upper sixteen bits pass as a
    // whole, since they hold the texture coordinate sizes; those of sets beyond the texture count
    // are not read below.
    if (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xFFFF0000u))
        return false;
    // The last beta holds blend indices, in one form, and only where there are betas.
    if (last_beta == (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) return false;
    // Three floats take 12 bytes and a beta adds 4, so D3DFVF_XYZB2 gives 12 + 2 * 4 = 20. The
    // formats with a fourth position float take 16, the same as one beta.
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: l->position_bytes = 12; break;
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZW:
    case D3DFVF_XYZB1: l->position_bytes = 16; break;
    case D3DFVF_XYZB2: l->position_bytes = 20; break;
    case D3DFVF_XYZB3: l->position_bytes = 24; break;
    case D3DFVF_XYZB4: l->position_bytes = 28; break;
    case D3DFVF_XYZB5: l->position_bytes = 32; break;
    default: return false;
    }
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    // The beta formats are consecutive even values, so a range test finds them. D3DFVF_XYZ and
    // D3DFVF_XYZRHW lie below the range and D3DFVF_XYZW above it.
    if (last_beta && (position < D3DFVF_XYZB1 || position > D3DFVF_XYZB5)) return false;
    // Five betas with no flag still mean an index in the last one, because a blend weight element
    // holds at most four floats. It is then read as a single float.
    l->blend_indices = last_beta ? (last_beta == D3DFVF_LASTBETA_UBYTE4 ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR)
                                 : (position == D3DFVF_XYZB5 ? D3DDECLTYPE_FLOAT1 : D3DDECLTYPE_UNUSED);
    // The parts follow one another in the fixed FVF order, so these lines cannot be rearranged. An
    // absent part keeps its default offset, which later code takes to be negative.
    UINT at = l->position_bytes;
    if (fvf & D3DFVF_NORMAL) l->normal = at, at += 12;
    if (fvf & D3DFVF_PSIZE) l->psize = at, at += 4;
    if (fvf & D3DFVF_DIFFUSE) l->diffuse = at, at += 4;
    if (fvf & D3DFVF_SPECULAR) l->specular = at, at += 4;
    l->textures = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, but there are size bits for eight sets. The test must
    // precede the loop, where a ninth set would shift a 32-bit value by 32.
    if (l->textures > 8) return false;
    for (UINT i = 0; i < l->textures; ++i) {
        // Two bits a set from bit 16: 0 is two floats, 1 three, 2 four, 3 one.
        static const UINT kFloats[4] = {2, 3, 4, 1};
        l->texture[i] = at;
        l->texture_floats[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
        at += 4 * l->texture_floats[i];
    }
    // For example, D3DFVF_XYZ with a normal and one two-float texture set puts the normal at 12
    // and the texture at 24, for a size of 32.
    l->size = at;
    return true;
}

// Positions are read as three floats at the start of a vertex, and the indices must be below
// vertex_count because they later subscript rep. The result has three entries a face, one for each
// edge.
std::vector<DWORD> adjacency_of(const unsigned char* vertices, UINT stride, DWORD vertex_count,
                                const std::vector<uint32_t>& indices, float epsilon) {
    auto position = [&](uint32_t v) {
        const float* p = reinterpret_cast<const float*>(vertices + size_t(v) * stride);
        return D3DXVECTOR3(p[0], p[1], p[2]);
    };
    // Each vertex stands for the first vertex of its position (within epsilon), found by
    // walking the vertices sorted by x.
    std::vector<uint32_t> order(vertex_count), rep(vertex_count);
    for (uint32_t i = 0; i < vertex_count; ++i) order[i] = rep[i] = i;
    // Equal x values fall back to the vertex number, which makes the order the same on every run
    // and puts the lower vertex first.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        float xa = position(a).x, xb = position(b).x;
        return xa < xb || (xa == xb && a < b);
    });
    for (size_t i = 0; i < order.size(); ++i) {
        D3DXVECTOR3 p = position(order[i]);
        for (size_t j = i + 1; j < order.size(); ++j) {
            D3DXVECTOR3 q = position(order[j]);
            // Since x only grows from here, the first vertex too far away ends the search. With
            // epsilon 0.1 and x values 0, 0.05 and 0.3, the first vertex is compared with the
            // second and stops at the third.
            if (q.x - p.x > epsilon) break;
            // Closeness is tested an axis at a time, not by distance, and it chains. With epsilon
            // 0.1 and points at x 0, 0.08 and 0.16, the second takes representative 0 and passes
            // it to the third, though the outer two are 0.16 apart.
            if (std::fabs(q.y - p.y) <= epsilon && std::fabs(q.z - p.z) <= epsilon)
                rep[order[j]] = std::min(rep[order[j]], rep[order[i]]);
        }
    }
    return adjacency_of_reps(rep, indices);
}

// Entry f * 3 + k is the face across the edge from corner k to the next corner, or 0xFFFFFFFF
// where there is none. The rep vector must cover every vertex the indices name.
std::vector<DWORD> adjacency_of_reps(const std::vector<uint32_t>& rep, const std::vector<uint32_t>& indices) {
    const size_t faces = indices.size() / 3;
    std::vector<DWORD> adjacency(faces * 3, 0xFFFFFFFFu);
    // An edge meets the first unpaired edge of another face that runs between the same points.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> open;
    for (size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k) {
            // For faces (0,1,2) and (2,1,3), edge 1 of face 0 is stored under the key {1,2}. Edge
            // 0 of face 1 finds it, and entries 1 and 3 become faces 1 and 0.
            uint32_t a = rep[indices[f * 3 + k]], b = rep[indices[f * 3 + (k + 1) % 3]];
            // An edge whose ends are one point has no length to share, so its entry stays
            // 0xFFFFFFFF.
            if (a == b) continue;
            // The smaller point goes first in the key, so an edge matches whichever way the two
            // faces run along it.
            auto& list = open[{std::min(a, b), std::max(a, b)}];
            bool paired = false;
            for (size_t i = 0; i < list.size(); ++i) {
                // A stored edge number carries its face and corner together: 7 is edge 1 of face
                // 2.
                uint32_t other = list[i];
                // Two edges of one folded face can join the same points, and a face must not
                // become its own neighbour.
                if (other / 3 == f) continue;
                adjacency[f * 3 + k] = other / 3;
                adjacency[other] = static_cast<DWORD>(f);
                // A paired edge leaves the list, so an edge has at most one neighbour. When three
                // faces share an edge, the first two pair and the third waits for a fourth.
                list.erase(list.begin() + i);
                paired = true;
                break;
            }
            if (!paired) list.push_back(static_cast<uint32_t>(f * 3 + k));
        }
    return adjacency;
}

// The buffer takes three DWORDs a face, so the adjacency of two faces fills 24 bytes. The caller
// owns the result.
ID3DXBuffer* adjacency_buffer(const std::vector<DWORD>& adjacency) {
    return new_buffer(adjacency.data(), adjacency.size() * sizeof(DWORD));
}

namespace {

// The index flag chooses between the index buffer and vertex buffer forms of the first three
// options. The remaining four have one bit for both buffers and so apply to either.
DWORD vertex_usage(DWORD options, bool index) {
    DWORD usage = 0;
    if (options & (index ? D3DXMESH_IB_WRITEONLY : D3DXMESH_VB_WRITEONLY)) usage |= D3DUSAGE_WRITEONLY;
    if (options & (index ? D3DXMESH_IB_DYNAMIC : D3DXMESH_VB_DYNAMIC)) usage |= D3DUSAGE_DYNAMIC;
    if (options & (index ? D3DXMESH_IB_SOFTWAREPROCESSING : D3DXMESH_VB_SOFTWAREPROCESSING))
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    if (options & D3DXMESH_DONOTCLIP) usage |= D3DUSAGE_DONOTCLIP;
    if (options & D3DXMESH_POINTS) usage |= D3DUSAGE_POINTS;
    if (options & D3DXMESH_RTPATCHES) usage |= D3DUSAGE_RTPATCHES;
    if (options & D3DXMESH_NPATCHES) usage |= D3DUSAGE_NPATCHES;
    return usage;
}

// System memory wins when both pool bits are set, and neither bit means the default pool.
D3DPOOL buffer_pool(DWORD options, bool index) {
    if (options & (index ? D3DXMESH_IB_SYSTEMMEM : D3DXMESH_VB_SYSTEMMEM)) return D3DPOOL_SYSTEMMEM;
    if (options & (index ? D3DXMESH_IB_MANAGED : D3DXMESH_VB_MANAGED)) return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

// A declaration a mesh can hold when no FVF says it: one stream, every element of a known
// type, and the position as three or four floats at the start of the vertex, where the
// mesh's own readers (adjacency, normals, optimisation) find it.
bool mesh_declaration(const D3DVERTEXELEMENT9* decl, std::vector<D3DVERTEXELEMENT9>* out, UINT* size) {
    // Both outputs are reset first and filled as the walk goes, so after a false return they may
    // hold part of a declaration.
    out->clear();
    *size = 0;
    bool position = false;
    // The size is the furthest end of any element, so gaps count and the element order does not
    // matter: three floats at 0 and a colour at 16 give 20.
    for (UINT i = 0; decl[i].Stream != 0xFF; ++i) {
        const D3DVERTEXELEMENT9& e = decl[i];
        // One slot is held back for the end marker, so the result fits the MAX_FVF_DECL_SIZE array
        // that GetDeclaration fills. The same test stops the walk when a declaration has no end
        // marker.
        if (i + 1 >= MAX_FVF_DECL_SIZE || e.Stream != 0 || decl_type_size(e.Type) == 0) return false;
        // Without a position element of usage index 0 the flag stays false and the declaration is
        // refused, as it is when that element sits at another offset.
        if ((e.Usage == D3DDECLUSAGE_POSITION || e.Usage == D3DDECLUSAGE_POSITIONT) && e.UsageIndex == 0)
            position = e.Offset == 0 && (e.Type == D3DDECLTYPE_FLOAT3 || e.Type == D3DDECLTYPE_FLOAT4);
        *size = std::max<UINT>(*size, e.Offset + decl_type_size(e.Type));
        out->push_back(e);
    }
    out->push_back(D3DDECL_END());
    return position;
}

// The element of a declaration with this usage, or NULL.
const D3DVERTEXELEMENT9* find_element(const std::vector<D3DVERTEXELEMENT9>& decl, BYTE usage, BYTE index) {
    // The end marker must be skipped because its zero usage and index would match a search for the
    // first position. The pointer returned leads into decl and lasts as long as that vector is
    // unchanged.
    for (const D3DVERTEXELEMENT9& e : decl)
        if (e.Stream != 0xFF && e.Usage == usage && e.UsageIndex == index) return &e;
    return nullptr;
}

// The four float types are the lowest type values, FLOAT1 to FLOAT4, so one comparison covers
// them.
bool float_type(BYTE type) { return type <= D3DDECLTYPE_FLOAT4; }

// Owns one reference to its vertex buffer, its index buffer and, when fvf_ is 0, a vertex
// declaration. The constructor touches no device object; build must succeed before any method that
// uses the buffers. Throughout, attributes_ holds one entry a face, layout_.size is the vertex
// stride, and the D3DXMESH_32BIT bit of options_ tells how wide the stored indices are.
class Mesh final : public DeviceChild<ID3DXMesh> {
public:
    Mesh(IDirect3DDevice9* device, DWORD options, DWORD fvf, const std::vector<D3DVERTEXELEMENT9>& decl,
         const FvfLayout& layout, DWORD faces, DWORD vertices)
        : DeviceChild("ID3DXMesh", device, IID_ID3DXMesh, &IID_ID3DXBaseMesh),
          options_(options), fvf_(fvf), decl_(decl), layout_(layout), faces_(faces), vertices_(vertices),
          attributes_(faces, 0) {}
    // The pointers are tested because a mesh whose build failed part way is destroyed with some of
    // them still null.
    ~Mesh() override {
        journal::Quiet quiet;
        if (vb_) vb_->Release();
        if (ib_) ib_->Release();
        if (vertex_decl_) vertex_decl_->Release();
    }

    // Returns at the first failure and leaves what was already made to the destructor, so the
    // caller need only Release the mesh.
    HRESULT build() {
        HRESULT hr;
        // With an FVF vertex_decl_ stays null, and DrawSubset uses that to choose between
        // SetVertexDeclaration and SetFVF.
        if (!fvf_ && FAILED(hr = device_->CreateVertexDeclaration(decl_.data(), &vertex_decl_))) return hr;
        hr = device_->CreateVertexBuffer(layout_.size * vertices_, vertex_usage(options_, false), fvf_,
                                         buffer_pool(options_, false), &vb_, nullptr);
        if (FAILED(hr)) return hr;
        // Three indices a face: ten faces take 60 bytes with two-byte indices and 120 with
        // four-byte ones. The choice of width must match read_indices and write_indices.
        UINT index_size = (options_ & D3DXMESH_32BIT) ? 4 : 2;
        return device_->CreateIndexBuffer(index_size * 3 * faces_, vertex_usage(options_, true),
                                          index_size == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                          buffer_pool(options_, true), &ib_, nullptr);
    }

    // Sets the vertex format, stream 0 and the indices on the device and leaves them set
    // afterwards. An id that no face carries draws nothing and still returns D3D_OK.
    HRESULT DrawSubset(DWORD AttribId) override {
        journal::Call call("ID3DXMesh::DrawSubset");
        call.obj(this).arg(static_cast<unsigned long>(AttribId));
        HRESULT hr;
        if (journal::inject("ID3DXMesh::DrawSubset", &hr)) return call.ret(hr);
        journal::Quiet quiet;
        hr = vertex_decl_ ? device_->SetVertexDeclaration(vertex_decl_) : device_->SetFVF(fvf_);
        if (FAILED(hr)) return call.ret(hr);
        if (FAILED(hr = device_->SetStreamSource(0, vb_, 0, layout_.size))) return call.ret(hr);
        if (FAILED(hr = device_->SetIndices(ib_))) return call.ret(hr);
        if (!table_.empty()) {
            for (const D3DXATTRIBUTERANGE& r : table_) {
                // The search goes on after a match, since an id whose faces are not all together
                // has several ranges. Empty ranges issue no draw.
                if (r.AttribId != AttribId || r.FaceCount == 0) continue;
                hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount,
                                                   r.FaceStart * 3, r.FaceCount);
                if (FAILED(hr)) return call.ret(hr);
            }
            return call.ret(D3D_OK);
        }
        // Without a table the runs are found here. With attributes 0, 0, 1, 0 and id 0 there are
        // two draws: two faces from index 0, then one face from index 9. The vertex span of a run
        // is unknown, so the whole buffer is named.
        for (DWORD f = 0; f < faces_;) {
            if (attributes_[f] != AttribId) {
                ++f;
                continue;
            }
            DWORD end = f;
            while (end < faces_ && attributes_[end] == AttribId) ++end;
            hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices_, f * 3, end - f);
            if (FAILED(hr)) return call.ret(hr);
            f = end;
        }
        return call.ret(D3D_OK);
    }

    DWORD GetNumFaces() override {
        journal::Call call("ID3DXMesh::GetNumFaces");
        call.obj(this);
        return static_cast<DWORD>(call.ret_value(faces_));
    }
    DWORD GetNumVertices() override {
        journal::Call call("ID3DXMesh::GetNumVertices");
        call.obj(this);
        return static_cast<DWORD>(call.ret_value(vertices_));
    }
    // Returns 0 for a mesh that is described by its declaration alone.
    DWORD GetFVF() override {
        journal::Call call("ID3DXMesh::GetFVF");
        call.obj(this);
        return static_cast<DWORD>(call.ret_value(fvf_));
    }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) override {
        journal::Call call("ID3DXMesh::GetDeclaration");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMesh::GetDeclaration", &fault)) return call.ret(fault);
        if (!Declaration) return call.ret(D3DERR_INVALIDCALL);
        // The end marker is part of decl_ and is copied too. The caller's array should have
        // MAX_FVF_DECL_SIZE entries, which the stored declaration cannot exceed.
        std::copy(decl_.begin(), decl_.end(), Declaration);
        return call.ret(D3D_OK);
    }
    DWORD GetNumBytesPerVertex() override {
        journal::Call call("ID3DXMesh::GetNumBytesPerVertex");
        call.obj(this);
        return static_cast<DWORD>(call.ret_value(layout_.size));
    }
    DWORD GetOptions() override {
        journal::Call call("ID3DXMesh::GetOptions");
        call.obj(this);
        return static_cast<DWORD>(call.ret_value(options_));
    }

    HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppCloneMesh) override {
        journal::Call call("ID3DXMesh::CloneMeshFVF");
        call.obj(this).arg(static_cast<unsigned long>(Options)).arg(static_cast<unsigned long>(FVF)).obj(pD3DDevice);
        HRESULT hr;
        if (journal::inject("ID3DXMesh::CloneMeshFVF", &hr)) return call.ret(hr);
        journal::Quiet quiet;
        hr = clone(Options, FVF, pD3DDevice, ppCloneMesh);
        // Success implies that ppCloneMesh is not null, because clone refuses a null output before
        // doing anything else.
        if (SUCCEEDED(hr)) call.obj(*ppCloneMesh);
        return call.ret(hr);
    }
    HRESULT CloneMesh(DWORD Options, CONST D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                      LPD3DXMESH* ppCloneMesh) override {
        journal::Call call("ID3DXMesh::CloneMesh");
        call.obj(this).arg(static_cast<unsigned long>(Options)).obj(pD3DDevice);
        if (HRESULT fault; journal::inject("ID3DXMesh::CloneMesh", &fault)) return call.ret(fault);
        DWORD fvf = 0;
        // The output is cleared before the declaration is checked, so a refused call does not
        // leave an old pointer behind.
        if (ppCloneMesh) *ppCloneMesh = nullptr;
        if (!pDeclaration) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        // A declaration that equals some FVF's gives a mesh with that FVF; any other keeps the
        // declaration itself. Both paths copy this mesh's data.
        HRESULT hr = SUCCEEDED(D3DXFVFFromDeclarator(pDeclaration, &fvf))
                         ? clone(Options, fvf, pD3DDevice, ppCloneMesh)
                         : clone_declaration(Options, pDeclaration, pD3DDevice, ppCloneMesh);
        if (SUCCEEDED(hr)) call.obj(*ppCloneMesh);
        return call.ret(hr);
    }

    HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) override {
        journal::Call call("ID3DXMesh::GetVertexBuffer");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMesh::GetVertexBuffer", &fault)) return call.ret(fault);
        if (!ppVB) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        // The reference added here belongs to the caller. The mesh may later move to another
        // vertex buffer, when optimisation changes the vertex count, and the caller then still
        // holds the earlier one.
        vb_->AddRef();
        *ppVB = vb_;
        return call.ret(D3D_OK);
    }
    HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) override {
        journal::Call call("ID3DXMesh::GetIndexBuffer");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMesh::GetIndexBuffer", &fault)) return call.ret(fault);
        if (!ppIB) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        ib_->AddRef();
        *ppIB = ib_;
        return call.ret(D3D_OK);
    }
    HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) override {
        journal::Call call("ID3DXMesh::LockVertexBuffer");
        call.obj(this).arg(static_cast<unsigned long>(Flags));
        if (HRESULT fault; journal::inject("ID3DXMesh::LockVertexBuffer", &fault)) return call.ret(fault);
        if (!ppData) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        // Offset and size 0 lock the whole buffer. Flags go to the device unchanged, so read-only
        // and discard behaviour are the buffer's own.
        return call.ret(vb_->Lock(0, 0, ppData, Flags));
    }
    HRESULT UnlockVertexBuffer() override {
        journal::Call call("ID3DXMesh::UnlockVertexBuffer");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMesh::UnlockVertexBuffer", &fault)) return call.ret(fault);
        journal::Quiet quiet;
        return call.ret(vb_->Unlock());
    }
    HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) override {
        journal::Call call("ID3DXMesh::LockIndexBuffer");
        call.obj(this).arg(static_cast<unsigned long>(Flags));
        if (HRESULT fault; journal::inject("ID3DXMesh::LockIndexBuffer", &fault)) return call.ret(fault);
        if (!ppData) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        return call.ret(ib_->Lock(0, 0, ppData, Flags));
    }
    HRESULT UnlockIndexBuffer() override {
        journal::Call call("ID3DXMesh::UnlockIndexBuffer");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMesh::UnlockIndexBuffer", &fault)) return call.ret(fault);
        journal::Quiet quiet;
        return call.ret(ib_->Unlock());
    }

    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) override {
        journal::Call call("ID3DXMesh::GetAttributeTable");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMesh::GetAttributeTable", &fault)) return call.ret(fault);
        if (!pAttribTable && !pAttribTableSize) return call.ret(D3DERR_INVALIDCALL);
        // The table is copied whole and the size argument is written, never read as a capacity.
        // Callers ask for the size with a null table first, then pass an array that large.
        if (pAttribTable && !table_.empty())
            std::memcpy(pAttribTable, table_.data(), table_.size() * sizeof(D3DXATTRIBUTERANGE));
        if (pAttribTableSize) *pAttribTableSize = static_cast<DWORD>(table_.size());
        return call.ret(D3D_OK);
    }
    HRESULT SetAttributeTable(CONST D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) override {
        journal::Call call("ID3DXMesh::SetAttributeTable");
        call.obj(this).arg(static_cast<unsigned long>(cAttribTableSize));
        if (HRESULT fault; journal::inject("ID3DXMesh::SetAttributeTable", &fault)) return call.ret(fault);
        if (!pAttribTable && cAttribTableSize) return call.ret(D3DERR_INVALIDCALL);
        // The ranges are kept as given, and DrawSubset passes them to the device. A null table
        // with a count of 0 empties it, which sends DrawSubset back to the attribute buffer.
        table_.assign(pAttribTable, pAttribTable + cAttribTableSize);
        return call.ret(D3D_OK);
    }

    // With no point representatives each vertex stands for itself.
    HRESULT ConvertPointRepsToAdjacency(CONST DWORD* pPRep, DWORD* pAdjacency) override {
        journal::Call call("ID3DXMesh::ConvertPointRepsToAdjacency");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMesh::ConvertPointRepsToAdjacency", &fault)) return call.ret(fault);
        if (!pAdjacency) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        std::vector<uint32_t> indices, rep(vertices_);
        HRESULT hr = read_indices(&indices);
        if (FAILED(hr)) return call.ret(hr);
        // Representatives become map keys that stand for points, so one outside the mesh is
        // refused.
        for (DWORD v = 0; v < vertices_; ++v) {
            rep[v] = pPRep ? pPRep[v] : v;
            if (rep[v] >= vertices_) return call.ret(D3DERR_INVALIDCALL);
        }
        // Each index subscripts rep in adjacency_of_reps and so has to be below vertices_.
        for (uint32_t i : indices)
            if (i >= vertices_) return call.ret(D3DXERR_INVALIDMESH);
        std::vector<DWORD> adjacency = adjacency_of_reps(rep, indices);
        std::copy(adjacency.begin(), adjacency.end(), pAdjacency);
        return call.ret(D3D_OK);
    }
    // Vertices the adjacency joins across a shared edge are one point, represented by the
    // lowest of them; a vertex no face joins represents itself.
    HRESULT ConvertAdjacencyToPointReps(CONST DWORD* pAdjacency, DWORD* pPRep) override {
        journal::Call call("ID3DXMesh::ConvertAdjacencyToPointReps");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMesh::ConvertAdjacencyToPointReps", &fault)) return call.ret(fault);
        if (!pAdjacency || !pPRep) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        std::vector<uint32_t> indices;
        HRESULT hr = read_indices(&indices);
        if (FAILED(hr)) return call.ret(hr);
        for (uint32_t i : indices)
            if (i >= vertices_) return call.ret(D3DXERR_INVALIDMESH);
        // A disjoint-set forest: root leads from a vertex towards the representative of its group,
        // and at the start each vertex is its own group.
        std::vector<uint32_t> root(vertices_);
        for (DWORD v = 0; v < vertices_; ++v) root[v] = v;
        // The walk shortens the path as it climbs, by pointing a vertex at its grandparent, so
        // that later searches take fewer steps.
        auto find = [&](uint32_t v) {
            while (root[v] != v) v = root[v] = root[root[v]];
            return v;
        };
        // The larger root goes under the smaller, which is what makes the representative the
        // lowest vertex of its group.
        auto join = [&](uint32_t a, uint32_t b) {
            a = find(a), b = find(b);
            if (a != b) root[std::max(a, b)] = std::min(a, b);
        };
        for (DWORD f = 0; f < faces_; ++f)
            for (int k = 0; k < 3; ++k) {
                DWORD n = pAdjacency[f * 3 + k];
                // The comparison with faces_ also skips 0xFFFFFFFF, the mark for no neighbour. A
                // face naming itself joins nothing.
                if (n >= faces_ || n == f) continue;
                // The neighbour's edge that names this face runs the other way.
                for (int j = 0; j < 3; ++j) {
                    if (pAdjacency[n * 3 + j] != f) continue;
                    // Opposite ends meet because the edges run opposite ways. Take faces (0,1,2)
                    // and (3,4,5), with edge 1 of the first against edge 0 of the second: vertex 1
                    // joins 4 and 2 joins 3, so the representatives are 0, 1, 2, 2, 1, 5.
                    join(indices[f * 3 + k], indices[n * 3 + (j + 1) % 3]);
                    join(indices[f * 3 + (k + 1) % 3], indices[n * 3 + j]);
                    break;
                }
            }
        for (DWORD v = 0; v < vertices_; ++v) pPRep[v] = find(v);
        return call.ret(D3D_OK);
    }
    HRESULT GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) override {
        journal::Call call("ID3DXMesh::GenerateAdjacency");
        call.obj(this).arg(Epsilon);
        if (HRESULT fault; journal::inject("ID3DXMesh::GenerateAdjacency", &fault)) return call.ret(fault);
        // An Epsilon of 0 is valid and joins vertices whose coordinates are equal.
        if (!pAdjacency || Epsilon < 0.0f) return call.ret(D3DERR_INVALIDCALL);
        std::vector<uint32_t> indices;
        const unsigned char* vertices = nullptr;
        journal::Quiet quiet;
        HRESULT hr = read_indices(&indices);
        if (FAILED(hr)) return call.ret(hr);
        void* data = nullptr;
        if (FAILED(hr = vb_->Lock(0, 0, &data, D3DLOCK_READONLY))) return call.ret(hr);
        vertices = static_cast<const unsigned char*>(data);
        // The vertices are read straight from the locked buffer, so the lock has to last until
        // adjacency_of returns.
        std::vector<DWORD> adjacency = adjacency_of(vertices, layout_.size, vertices_, indices, Epsilon);
        vb_->Unlock();
        std::copy(adjacency.begin(), adjacency.end(), pAdjacency);
        return call.ret(D3D_OK);
    }
    // A new reading of the same bytes: the declaration may change but not the vertex size.
    HRESULT UpdateSemantics(D3DVERTEXELEMENT9* Declaration) override {
        journal::Call call("ID3DXMesh::UpdateSemantics");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMesh::UpdateSemantics", &fault)) return call.ret(fault);
        journal::Quiet quiet;
        std::vector<D3DVERTEXELEMENT9> decl;
        UINT size = 0;
        // The stride must stay equal because the vertex buffer is kept as it is: a mesh of 32-byte
        // vertices takes another 32-byte declaration and refuses one of 36.
        if (!Declaration || !mesh_declaration(Declaration, &decl, &size) || size != layout_.size)
            return call.ret(D3DERR_INVALIDCALL);
        DWORD fvf = 0;
        FvfLayout layout;
        // As in creation, an FVF is used when one matches exactly. Otherwise the layout carries
        // the size alone, and cloning finds the elements through decl_.
        if (FAILED(D3DXFVFFromDeclarator(Declaration, &fvf)) || !fvf_layout(fvf, &layout)) {
            fvf = 0;
            layout = FvfLayout{};
            layout.size = size;
        }
        IDirect3DVertexDeclaration9* vertex_decl = nullptr;
        HRESULT hr;
        // The new declaration is made before the old one is released, so a failure here leaves the
        // mesh with its former meaning. From this point on nothing can return an error.
        if (!fvf && FAILED(hr = device_->CreateVertexDeclaration(decl.data(), &vertex_decl))) return call.ret(hr);
        if (vertex_decl_) vertex_decl_->Release();
        vertex_decl_ = vertex_decl;
        decl_ = decl;
        fvf_ = fvf;
        layout_ = layout;
        return call.ret(D3D_OK);
    }

    HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) override {
        journal::Call call("ID3DXMesh::LockAttributeBuffer");
        call.obj(this).arg(static_cast<unsigned long>(Flags));
        if (HRESULT fault; journal::inject("ID3DXMesh::LockAttributeBuffer", &fault)) return call.ret(fault);
        if (!ppData) return call.ret(D3DERR_INVALIDCALL);
        // The caller receives a pointer to attributes_ itself, so writes take effect at once and
        // UnlockAttributeBuffer has nothing to copy back.
        if (!(Flags & D3DLOCK_READONLY)) table_.clear();
        *ppData = attributes_.data();
        return call.ret(D3D_OK);
    }
    HRESULT UnlockAttributeBuffer() override {
        journal::Call call("ID3DXMesh::UnlockAttributeBuffer");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMesh::UnlockAttributeBuffer", &fault)) return call.ret(fault);
        return call.ret(D3D_OK);
    }
    HRESULT Optimize(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                     LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) override {
        journal::Call call("ID3DXMesh::Optimize");
        call.obj(this).arg(static_cast<unsigned long>(Flags));
        if (HRESULT fault; journal::inject("ID3DXMesh::Optimize", &fault)) return call.ret(fault);
        if (ppVertexRemap) *ppVertexRemap = nullptr;
        if (!ppOptMesh) return call.ret(D3DERR_INVALIDCALL);
        *ppOptMesh = nullptr;
        // Flags mixes two sets: the optimisation bits steer the reordering, and the rest become
        // the creation options of the copy.
        const DWORD optimize = Flags & kOptimizeFlags;
        HRESULT hr = check_optimize(optimize, pAdjacencyIn);
        if (FAILED(hr)) return call.ret(hr);
        // The copy keeps the source's index size whatever Flags say.
        journal::Quiet quiet;
        ID3DXMesh* copy = nullptr;
        DWORD options = (Flags & ~kOptimizeFlags & ~D3DXMESH_32BIT) | (options_ & D3DXMESH_32BIT);
        hr = fvf_ ? clone(options, fvf_, device_, &copy) : clone_declaration(options, decl_.data(), device_, &copy);
        if (FAILED(hr)) return call.ret(hr);
        // The cast is valid because both clone paths end in make_mesh, which builds a Mesh. The
        // copy is reordered and the source is not changed.
        hr = static_cast<Mesh*>(copy)->optimize_inplace(optimize, pAdjacencyIn, pAdjacencyOut, pFaceRemap,
                                                        ppVertexRemap);
        if (FAILED(hr)) {
            // A copy that could not be optimised is released here, so the caller's pointer stays
            // null.
            copy->Release();
            return call.ret(hr);
        }
        *ppOptMesh = copy;
        call.obj(copy);
        return call.ret(D3D_OK);
    }
    HRESULT OptimizeInplace(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                            LPD3DXBUFFER* ppVertexRemap) override {
        journal::Call call("ID3DXMesh::OptimizeInplace");
        call.obj(this).arg(static_cast<unsigned long>(Flags));
        if (HRESULT fault; journal::inject("ID3DXMesh::OptimizeInplace", &fault)) return call.ret(fault);
        if (ppVertexRemap) *ppVertexRemap = nullptr;
        // Only optimisation flags: the mesh's own options cannot change in place.
        if (Flags & ~kOptimizeFlags) return call.ret(D3DERR_INVALIDCALL);
        HRESULT hr = check_optimize(Flags, pAdjacencyIn);
        if (FAILED(hr)) return call.ret(hr);
        journal::Quiet quiet;
        return call.ret(optimize_inplace(Flags, pAdjacencyIn, pAdjacencyOut, pFaceRemap, ppVertexRemap));
    }

    // For make_mesh: fills the buffers and the table from CPU data.
    HRESULT fill(const MeshData& data) {
        // The vertex buffer was sized from data.vertices by make_mesh, so the whole array is
        // copied. The attributes must be stored before table_of reads them.
        void* p = nullptr;
        HRESULT hr = vb_->Lock(0, 0, &p, 0);
        if (FAILED(hr)) return hr;
        std::memcpy(p, data.vertices.data(), data.vertices.size());
        vb_->Unlock();
        if (FAILED(hr = write_indices(data.indices))) return hr;
        attributes_ = data.attributes;
        table_ = table_of(data.indices, attributes_);
        return D3D_OK;
    }

    // For replace_vertices: new vertices (`count` of them, perhaps fewer than before) and the
    // indices into them; the faces and their attributes stay.
    HRESULT replace(const std::vector<unsigned char>& vertices, DWORD count, const std::vector<uint32_t>& indices) {
        HRESULT hr;
        // A new count needs a buffer of a new size. It is created before the old one is released,
        // so if creation fails the mesh still has its former vertices.
        if (count != vertices_) {
            IDirect3DVertexBuffer9* vb = nullptr;
            hr = device_->CreateVertexBuffer(layout_.size * count, vertex_usage(options_, false), fvf_,
                                             buffer_pool(options_, false), &vb, nullptr);
            if (FAILED(hr)) return hr;
            vb_->Release();
            vb_ = vb;
            vertices_ = count;
        }
        void* p = nullptr;
        if (FAILED(hr = vb_->Lock(0, 0, &p, 0))) return hr;
        std::memcpy(p, vertices.data(), size_t(count) * layout_.size);
        vb_->Unlock();
        if (FAILED(hr = write_indices(indices))) return hr;
        // Ranges name vertices, so new indices make an existing table out of date. An empty table
        // stays empty: rebuilding one here would undo a writable lock of the attribute buffer.
        if (!table_.empty()) table_ = table_of(indices, attributes_);
        return D3D_OK;
    }

private:
    // 0x40000000 is taken as DEVICEINDEPENDENT too, the value the reference pages give it.
    static constexpr DWORD kOptimizeFlags = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                                            D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS |
                                            D3DXMESHOPT_DONOTSPLIT | D3DXMESHOPT_DEVICEINDEPENDENT | 0x40000000u;

    static HRESULT check_optimize(DWORD flags, const DWORD* adjacency) {
        // Device independence only qualifies an optimisation. Flags of 0, or with nothing besides
        // that bit, ask for no work and are refused.
        if (!(flags & ~(D3DXMESHOPT_DEVICEINDEPENDENT | 0x40000000u))) return D3DERR_INVALIDCALL;
        // Vertex cache order and strip order are two different face orders, so a call may ask for
        // one of them at most.
        const DWORD reorders = D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER;
        if ((flags & reorders) == reorders) return D3DERR_INVALIDCALL;
        // The reorders walk the faces' neighbours, which the caller must give.
        if ((flags & reorders) && !adjacency) return D3DERR_INVALIDCALL;
        return D3D_OK;
    }

    HRESULT optimize_inplace(DWORD flags, const DWORD* adjacency_in, DWORD* adjacency_out, DWORD* face_remap,
                             ID3DXBuffer** vertex_remap) {
        std::vector<uint32_t> indices;
        HRESULT hr = read_indices(&indices);
        if (FAILED(hr)) return hr;
        // The indices are used below as subscripts into arrays of vertices_ entries, so a bad one
        // ends the call before anything changes.
        for (uint32_t i : indices)
            if (i >= vertices_) return D3DXERR_INVALIDMESH;
        // The adjacency may be read from and written to the same array.
        std::vector<DWORD> adjacency;
        if (adjacency_in) adjacency.assign(adjacency_in, adjacency_in + size_t(faces_) * 3);
        // Both remaps in the result go from new to old: entry n names the old face or vertex that
        // now stands at place n.
        MeshOrder order = optimized_order(flags, indices, attributes_, vertices_, adjacency_in ? adjacency.data() : nullptr);

        // These are the inverse tables, from old to new. With three vertices and a vertex_remap of
        // 2, 0, old vertex 2 becomes 0 and old vertex 0 becomes 1; old vertex 1 keeps 0xFFFFFFFF,
        // as it has no place in the result.
        std::vector<DWORD> new_vertex(vertices_, 0xFFFFFFFFu), new_face(faces_, 0xFFFFFFFFu);
        for (DWORD v = 0; v < order.vertex_remap.size(); ++v) new_vertex[order.vertex_remap[v]] = v;
        for (DWORD f = 0; f < faces_; ++f) new_face[order.face_remap[f]] = f;
        ID3DXBuffer* remap_buffer = nullptr;
        // The remap buffer is allocated while the mesh is still untouched, so running out of
        // memory here leaves it as it was. Until it is handed over, each failure path has to
        // release it.
        if (vertex_remap) {
            remap_buffer = new_buffer(order.vertex_remap.data(), order.vertex_remap.size() * sizeof(DWORD));
            if (!remap_buffer) return E_OUTOFMEMORY;
        }

        // Vertices: copied in their new order, into a buffer of the new count.
        const DWORD vertex_count = static_cast<DWORD>(order.vertex_remap.size());
        void* p = nullptr;
        if (FAILED(hr = vb_->Lock(0, 0, &p, D3DLOCK_READONLY))) {
            if (remap_buffer) remap_buffer->Release();
            return hr;
        }
        const unsigned char* old_vertices = static_cast<const unsigned char*>(p);
        // The reordered vertices are gathered in memory first, because replace writes into this
        // same buffer when the count does not change.
        std::vector<unsigned char> new_vertices(size_t(vertex_count) * layout_.size);
        for (DWORD v = 0; v < vertex_count; ++v)
            std::memcpy(new_vertices.data() + size_t(v) * layout_.size,
                        old_vertices + size_t(order.vertex_remap[v]) * layout_.size, layout_.size);
        vb_->Unlock();

        std::vector<uint32_t> new_indices(indices.size());
        std::vector<DWORD> new_attributes(faces_);
        // A face moves as a whole: its three corners keep their order and are renumbered through
        // new_vertex, and its attribute goes with it.
        for (DWORD f = 0; f < faces_; ++f) {
            DWORD old = order.face_remap[f];
            for (int k = 0; k < 3; ++k) new_indices[f * 3 + k] = new_vertex[indices[old * 3 + k]];
            new_attributes[f] = attributes_[old];
        }
        // The attributes must be in the new order before replace runs, since replace rebuilds an
        // existing table from attributes_ and the new indices.
        attributes_ = new_attributes;
        if (FAILED(hr = replace(new_vertices, vertex_count, new_indices))) {
            if (remap_buffer) remap_buffer->Release();
            return hr;
        }
        // Sorted faces make the table of their runs; otherwise the old table no longer holds.
        if (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER))
            table_ = table_of(new_indices, attributes_);
        else
            table_.clear();

        if (adjacency_out) {
            std::vector<DWORD> out(size_t(faces_) * 3);
            // Given adjacency is carried over, not computed again: a face takes its old
            // neighbours, renumbered by new_face. If face_remap is 1, 0 and old face 1 had
            // neighbour 0, new face 0 gets neighbour 1. Corner order is unchanged, so edge k stays
            // edge k.
            if (adjacency_in) {
                for (DWORD f = 0; f < faces_; ++f)
                    for (int k = 0; k < 3; ++k) {
                        DWORD n = adjacency[order.face_remap[f] * 3 + k];
                        out[f * 3 + k] = n < faces_ ? new_face[n] : 0xFFFFFFFFu;
                    }
            } else {
                // With no adjacency given, it is worked out from the new vertices, joining those
                // whose positions are exactly equal.
                out = adjacency_of(new_vertices.data(), layout_.size, vertex_count, new_indices, 0.0f);
            }
            std::copy(out.begin(), out.end(), adjacency_out);
        }
        if (face_remap) std::copy(order.face_remap.begin(), order.face_remap.end(), face_remap);
        // Handed over last, when nothing more can fail; the caller then owns the buffer.
        if (vertex_remap) *vertex_remap = remap_buffer;
        return D3D_OK;
    }

    // An fvf_ of 0 marks a mesh described by decl_ alone. UpdateSemantics may change fvf_, while
    // options_ stays as it was at construction.
    DWORD options_, fvf_;
    // Ends with the end marker, which lets it be passed to functions that take a plain element
    // array.
    std::vector<D3DVERTEXELEMENT9> decl_;
    IDirect3DVertexDeclaration9* vertex_decl_ = nullptr;  // for a mesh with no FVF
    // For a mesh with no FVF just the size is filled in, so the part offsets must not be used
    // there.
    FvfLayout layout_;
    // The face count is fixed for the life of the mesh, but replace may change the vertex count.
    DWORD faces_, vertices_;
    IDirect3DVertexBuffer9* vb_ = nullptr;
    IDirect3DIndexBuffer9* ib_ = nullptr;
    std::vector<DWORD> attributes_;
    // Empty means that no table is known, not that there are no subsets.
    std::vector<D3DXATTRIBUTERANGE> table_;

    // One range is made for a run of neighbouring faces with the same id, so attributes 0, 0, 1, 0
    // give three ranges, two of them with id 0. The indices must hold three entries for each
    // attribute.
    static std::vector<D3DXATTRIBUTERANGE> table_of(const std::vector<uint32_t>& indices,
                                                    const std::vector<DWORD>& attributes) {
        std::vector<D3DXATTRIBUTERANGE> table;
        for (DWORD f = 0; f < attributes.size(); ++f) {
            if (table.empty() || table.back().AttribId != attributes[f]) {
                // The start begins at the largest DWORD so that the first vertex seen replaces it.
                table.push_back({attributes[f], f, 0, 0xFFFFFFFFu, 0});
            }
            D3DXATTRIBUTERANGE& r = table.back();
            ++r.FaceCount;
            for (int k = 0; k < 3; ++k) {
                DWORD v = indices[f * 3 + k];
                // A fresh range has no end yet and must count as 0, or its start value would win
                // the maximum below. For vertices 4, 7, 5 the range grows from start 4, count 1 to
                // start 4, count 4, and the 5 changes nothing. Vertex 6 is inside the range though
                // no corner names it.
                DWORD end = r.VertexCount ? r.VertexStart + r.VertexCount : 0;
                DWORD start = std::min(r.VertexStart, v);
                end = std::max(end, v + 1);
                r.VertexStart = start;
                r.VertexCount = end - start;
            }
        }
        return table;
    }

    // Widens both index formats to 32 bits so that the callers need one form. Values come back as
    // stored, with no comparison with vertices_.
    HRESULT read_indices(std::vector<uint32_t>* out) {
        void* p = nullptr;
        HRESULT hr = ib_->Lock(0, 0, &p, D3DLOCK_READONLY);
        if (FAILED(hr)) return hr;
        out->resize(size_t(faces_) * 3);
        for (size_t i = 0; i < out->size(); ++i)
            (*out)[i] = (options_ & D3DXMESH_32BIT) ? static_cast<const uint32_t*>(p)[i] : static_cast<const uint16_t*>(p)[i];
        ib_->Unlock();
        return D3D_OK;
    }

    HRESULT write_indices(const std::vector<uint32_t>& indices) {
        void* p = nullptr;
        HRESULT hr = ib_->Lock(0, 0, &p, 0);
        if (FAILED(hr)) return hr;
        // At most faces_ * 3 indices are written, the length of the buffer. The narrowing loses
        // nothing for indices inside the mesh, since new_mesh refuses more than 0xFFFF vertices
        // without the 32-bit option.
        for (size_t i = 0; i < indices.size() && i < size_t(faces_) * 3; ++i) {
            if (options_ & D3DXMESH_32BIT) static_cast<uint32_t*>(p)[i] = indices[i];
            else static_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(indices[i]);
        }
        ib_->Unlock();
        return D3D_OK;
    }

    // Copies the mesh into an FVF by way of a CPU-side MeshData, so the target device may differ
    // from this mesh's own. The source lock is released before the new mesh is made.
    HRESULT clone(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** out) {
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        FvfLayout to;
        if (!device || !fvf_layout(fvf, &to)) return D3DERR_INVALIDCALL;
        // A source without an FVF has no part offsets in layout_, so the target format is written
        // as a declaration and the elements are matched by usage instead.
        if (!fvf_) {
            D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
            D3DXDeclaratorFromFVF(fvf, decl);
            return clone_declaration(options, decl, device, out);
        }
        MeshData data;
        data.fvf = fvf;
        HRESULT hr = read_indices(&data.indices);
        if (FAILED(hr)) return hr;
        data.attributes = attributes_;
        void* p = nullptr;
        if (FAILED(hr = vb_->Lock(0, 0, &p, D3DLOCK_READONLY))) return hr;
        const unsigned char* from = static_cast<const unsigned char*>(p);
        // Zero filling gives a defined value to whatever the source lacks, such as a normal the
        // new format adds.
        data.vertices.assign(size_t(to.size) * vertices_, 0);
        const FvfLayout& fl = layout_;
        for (DWORD v = 0; v < vertices_; ++v) {
            const unsigned char* s = from + size_t(v) * fl.size;
            unsigned char* d = data.vertices.data() + size_t(v) * to.size;
            // x, y, z always; what follows them only between formats of one kind.
            bool same_position = (fvf & D3DFVF_POSITION_MASK) == (fvf_ & D3DFVF_POSITION_MASK);
            // Four-component positions and betas have different meanings in the same bytes, so
            // between kinds just the 12 bytes of x, y and z are taken.
            std::memcpy(d, s, same_position ? to.position_bytes : 12);
            // Takes a source offset and a target offset; a negative one means that format lacks
            // the part, and nothing is copied.
            auto part = [&](int a, int b, UINT bytes) {
                if (a >= 0 && b >= 0) std::memcpy(d + b, s + a, bytes);
            };
            part(fl.normal, to.normal, 12);
            part(fl.psize, to.psize, 4);
            part(fl.diffuse, to.diffuse, 4);
            part(fl.specular, to.specular, 4);
            // Sets beyond the shorter list are left zero, and a set takes as many floats as both
            // sides have. From two floats into three, 8 bytes are copied and the third float stays
            // 0.
            for (UINT t = 0; t < to.textures && t < fl.textures; ++t)
                part(fl.texture[t], to.texture[t], 4 * std::min(fl.texture_floats[t], to.texture_floats[t]));
        }
        vb_->Unlock();
        ID3DXMesh* mesh = nullptr;
        if (FAILED(hr = make_mesh(device, options, data, &mesh))) return hr;
        // The copy keeps the table as it was, even when set by hand.
        mesh->SetAttributeTable(table_.data(), static_cast<DWORD>(table_.size()));
        *out = mesh;
        return D3D_OK;
    }

    // A copy into a declaration: each element takes the source's element of the same usage
    // and usage index (a position either kind of position), whole when the types agree, as
    // many floats as both have when both are floats, and zero otherwise.
    HRESULT clone_declaration(DWORD options, const D3DVERTEXELEMENT9* decl, IDirect3DDevice9* device,
                              ID3DXMesh** out) {
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        MeshData data;
        UINT size = 0;
        // Filling data.declaration here is what lets make_mesh build a mesh that has no FVF.
        if (!device || !decl || !mesh_declaration(decl, &data.declaration, &size)) return D3DERR_INVALIDCALL;
        // A matching FVF is used when there is one; 0 tells make_mesh to go by the declaration.
        if (FAILED(D3DXFVFFromDeclarator(decl, &data.fvf))) data.fvf = 0;
        HRESULT hr = read_indices(&data.indices);
        if (FAILED(hr)) return hr;
        data.attributes = attributes_;
        void* p = nullptr;
        if (FAILED(hr = vb_->Lock(0, 0, &p, D3DLOCK_READONLY))) return hr;
        const unsigned char* from = static_cast<const unsigned char*>(p);
        data.vertices.assign(size_t(size) * vertices_, 0);
        for (const D3DVERTEXELEMENT9& e : data.declaration) {
            if (e.Stream == 0xFF) break;
            const D3DVERTEXELEMENT9* s = find_element(decl_, e.Usage, e.UsageIndex);
            // Transformed and untransformed positions stand in for one another, so a change
            // between the two kinds still carries the coordinates over.
            if (!s && e.Usage == D3DDECLUSAGE_POSITION) s = find_element(decl_, D3DDECLUSAGE_POSITIONT, e.UsageIndex);
            if (!s && e.Usage == D3DDECLUSAGE_POSITIONT) s = find_element(decl_, D3DDECLUSAGE_POSITION, e.UsageIndex);
            if (!s) continue;
            // Four floats into three copies min(16, 12) = 12 bytes. Two floats into a packed
            // colour copies none, because the bytes would mean something else, and the element
            // stays zero.
            UINT bytes = s->Type == e.Type ? decl_type_size(e.Type)
                         : float_type(s->Type) && float_type(e.Type)
                             ? std::min(decl_type_size(s->Type), decl_type_size(e.Type))
                             : 0;
            for (DWORD v = 0; v < vertices_ && bytes; ++v)
                std::memcpy(data.vertices.data() + size_t(v) * size + e.Offset,
                            from + size_t(v) * layout_.size + s->Offset, bytes);
        }
        vb_->Unlock();
        ID3DXMesh* mesh = nullptr;
        if (FAILED(hr = make_mesh(device, options, data, &mesh))) return hr;
        mesh->SetAttributeTable(table_.data(), static_cast<DWORD>(table_.size()));
        *out = mesh;
        return D3D_OK;
    }
};

// `fvf` 0 for a mesh of `decl` alone.
HRESULT new_mesh(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, const std::vector<D3DVERTEXELEMENT9>& decl,
                 IDirect3DDevice9* device, Mesh** out) {
    *out = nullptr;
    FvfLayout layout;
    // Sized for the longest declaration because D3DXDeclaratorFromFVF writes into it without
    // knowing its length; the unused tail is cut off below.
    std::vector<D3DVERTEXELEMENT9> elements(MAX_FVF_DECL_SIZE);
    // Empty meshes are refused here, before the device is asked for buffers of no size.
    if (!device || faces == 0 || vertices == 0) return D3DERR_INVALIDCALL;
    if (fvf) {
        if (!fvf_layout(fvf, &layout)) return D3DERR_INVALIDCALL;
        {
            // The mesh's own bookkeeping, not a call the program made.
            journal::Quiet quiet;
            D3DXDeclaratorFromFVF(fvf, elements.data());
        }
        UINT n = 0;
        while (elements[n].Stream != 0xFF) ++n;
        // Keeps the end marker as the last element, as the readers of decl_ expect.
        elements.resize(n + 1);
    } else if (decl.empty() || !mesh_declaration(decl.data(), &elements, &layout.size)) {
        return D3DERR_INVALIDCALL;
    }
    // Sixteen-bit indices cannot reach further.
    if (!(options & D3DXMESH_32BIT) && vertices > 0xFFFFu) return D3DERR_INVALIDCALL;
    Mesh* mesh = new (std::nothrow) Mesh(device, options, fvf, elements, layout, faces, vertices);
    if (!mesh) return E_OUTOFMEMORY;
    // A failed build is cleaned up by Release, and the mesh is entered in the journal after
    // success, so a half-made one is not reported.
    HRESULT hr = mesh->build();
    if (FAILED(hr)) {
        mesh->Release();
        return hr;
    }
    journal::new_object(static_cast<ID3DXMesh*>(mesh));
    *out = mesh;
    return D3D_OK;
}

}  // namespace

// The mesh must be one made here, since the cast to Mesh is not checked. The vertices need at
// least count times the mesh's stride in bytes.
HRESULT replace_vertices(ID3DXMesh* mesh, const std::vector<unsigned char>& vertices, DWORD count,
                         const std::vector<uint32_t>& indices) {
    return static_cast<Mesh*>(mesh)->replace(vertices, count, indices);
}

HRESULT make_mesh(IDirect3DDevice9* device, DWORD options, const MeshData& data, ID3DXMesh** out) {
    *out = nullptr;
    FvfLayout layout;
    std::vector<D3DVERTEXELEMENT9> elements;
    // The FVF decides when there is one, and the declaration is looked at otherwise. This call is
    // after the size alone; new_mesh works out the elements it stores.
    if (data.fvf ? !fvf_layout(data.fvf, &layout)
                 : data.declaration.empty() || !mesh_declaration(data.declaration.data(), &elements, &layout.size))
        return D3DERR_INVALIDCALL;
    if (layout.size == 0) return D3DERR_INVALIDCALL;
    // The counts follow from the data: 96 bytes of 32-byte vertices are three vertices, and six
    // indices are two faces. The division needs the zero test above.
    DWORD vertices = static_cast<DWORD>(data.vertices.size() / layout.size);
    DWORD faces = static_cast<DWORD>(data.indices.size() / 3);
    // Too many vertices for 16-bit indices turn on 32-bit ones, where D3DXCreateMesh and
    // D3DXCreateMeshFVF refuse instead. A mesh of 70000 vertices therefore comes out with the
    // option set even if it was not asked for.
    if (vertices > 0xFFFFu) options |= D3DXMESH_32BIT;
    Mesh* mesh = nullptr;
    HRESULT hr = new_mesh(faces, vertices, options, data.fvf, data.declaration, device, &mesh);
    if (FAILED(hr)) return hr;
    // The mesh is released if its data cannot be written, and the caller's pointer stays null.
    if (FAILED(hr = mesh->fill(data))) {
        mesh->Release();
        return hr;
    }
    *out = mesh;
    return D3D_OK;
}

}  // namespace d3dx9

// A format that fvf_layout refuses gives 0, which no valid format can have.
extern "C" UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF) {
    journal::Call call("D3DXGetFVFVertexSize");
    call.arg(static_cast<unsigned long>(FVF));
    d3dx9::FvfLayout layout;
    return static_cast<UINT>(call.ret_value(d3dx9::fvf_layout(FVF, &layout) ? layout.size : 0));
}

// The caller's array should have MAX_FVF_DECL_SIZE entries. Elements are written in order of
// offset, and D3DXFVFFromDeclarator depends on that order when it compares.
extern "C" HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD FVF, D3DVERTEXELEMENT9 pDeclarator[MAX_FVF_DECL_SIZE]) {
    journal::Call call("D3DXDeclaratorFromFVF");
    call.arg(static_cast<unsigned long>(FVF));
    if (HRESULT fault; journal::inject("D3DXDeclaratorFromFVF", &fault)) return call.ret(fault);
    d3dx9::FvfLayout l;
    if (!pDeclarator || !d3dx9::fvf_layout(FVF, &l)) return call.ret(D3DERR_INVALIDCALL);
    int n = 0;
    auto add = [&](int offset, BYTE type, BYTE usage, BYTE index) {
        pDeclarator[n++] = {0, static_cast<WORD>(offset), type, D3DDECLMETHOD_DEFAULT, usage, index};
    };
    DWORD position = FVF & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW) {
        add(0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
    } else if (position == D3DFVF_XYZW) {
        add(0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
    } else {
        add(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        // The betas are weights, but for a last one of blend indices.
        const bool indices = l.blend_indices != D3DDECLTYPE_UNUSED;
        // What follows the 12 bytes of x, y and z is betas. Three of them with the UBYTE4 flag
        // give (24 - 12) / 4 - 1 = 2 weights, so two floats at offset 12 and the indices at 20.
        // Plain D3DFVF_XYZ gives 0 and adds neither element.
        const UINT weights = (l.position_bytes - 12) / 4 - (indices ? 1 : 0);
        if (weights) add(12, static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (indices) add(12 + 4 * weights, static_cast<BYTE>(l.blend_indices), D3DDECLUSAGE_BLENDINDICES, 0);
    }
    if (l.normal >= 0) add(l.normal, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (l.psize >= 0) add(l.psize, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (l.diffuse >= 0) add(l.diffuse, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    // The specular colour is told from the diffuse one by usage index 1.
    if (l.specular >= 0) add(l.specular, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    for (UINT t = 0; t < l.textures; ++t)
        add(l.texture[t], static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + l.texture_floats[t] - 1), D3DDECLUSAGE_TEXCOORD,
            static_cast<BYTE>(t));
    pDeclarator[n] = D3DDECL_END();
    return call.ret(D3D_OK);
}

// Collects a candidate FVF from the usages alone, then expands it again and compares the two
// declarations. The loop can therefore ignore offsets, streams and order: whatever it overlooks
// shows up as a difference at the end.
extern "C" HRESULT WINAPI D3DXFVFFromDeclarator(CONST D3DVERTEXELEMENT9* pDeclarator, DWORD* pFVF) {
    journal::Call call("D3DXFVFFromDeclarator");
    if (HRESULT fault; journal::inject("D3DXFVFFromDeclarator", &fault)) return call.ret(fault);
    if (!pDeclarator || !pFVF) return call.ret(D3DERR_INVALIDCALL);
    *pFVF = 0;
    DWORD fvf = 0, textures = 0, weights = 0, betas_flag = 0;
    bool indices = false;
    int n = 0;
    for (; n < MAXD3DDECLLENGTH && pDeclarator[n].Stream != 0xFF; ++n) {
        const D3DVERTEXELEMENT9& e = pDeclarator[n];
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION: fvf |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ; break;
        case D3DDECLUSAGE_POSITIONT: fvf |= D3DFVF_XYZRHW; break;
        case D3DDECLUSAGE_BLENDWEIGHT:
            if (e.Type > D3DDECLTYPE_FLOAT4) return call.ret(D3DERR_INVALIDCALL);
            // FLOAT1 is type 0, so the type plus one is the number of weights.
            weights = e.Type + 1u;
            break;
        // A FLOAT1 index sets no flag, since the FVF form for it is five betas. With two weights
        // it would become plain D3DFVF_XYZB3, which expands to three weights, and the comparison
        // then refuses it.
        case D3DDECLUSAGE_BLENDINDICES:
            indices = true;
            if (e.Type == D3DDECLTYPE_UBYTE4) betas_flag = D3DFVF_LASTBETA_UBYTE4;
            else if (e.Type == D3DDECLTYPE_D3DCOLOR) betas_flag = D3DFVF_LASTBETA_D3DCOLOR;
            else if (e.Type != D3DDECLTYPE_FLOAT1) return call.ret(D3DERR_INVALIDCALL);
            break;
        case D3DDECLUSAGE_NORMAL: fvf |= D3DFVF_NORMAL; break;
        case D3DDECLUSAGE_PSIZE: fvf |= D3DFVF_PSIZE; break;
        case D3DDECLUSAGE_COLOR: fvf |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR; break;
        case D3DDECLUSAGE_TEXCOORD: {
            if (e.Type > D3DDECLTYPE_FLOAT4 || e.UsageIndex > 7) return call.ret(D3DERR_INVALIDCALL);
            // The inverse of the size table in fvf_layout, indexed by element type: FLOAT1 gives 3
            // and FLOAT2 gives 0.
            static const DWORD kBits[4] = {3, 0, 1, 2};  // one, two, three, four floats
            fvf |= kBits[e.Type] << (16 + 2 * e.UsageIndex);
            // Sets are counted, not checked for gaps. A lone set with index 1 gives a count of 1,
            // which expands to index 0 and fails the comparison.
            ++textures;
            break;
        }
        default: return call.ret(D3DERR_INVALIDCALL);
        }
    }
    fvf |= textures << D3DFVF_TEXCOUNT_SHIFT;
    if (weights || indices) {
        const DWORD betas = weights + (indices ? 1u : 0u);
        // Beta formats go up in steps of 2, so three betas give D3DFVF_XYZB1 + 4, which is
        // D3DFVF_XYZB3. The position bits set in the loop are cleared first, as they share the
        // field.
        fvf = (fvf & ~D3DFVF_POSITION_MASK) | (D3DFVF_XYZB1 + 2 * (betas - 1)) | betas_flag;
    }
    // The declaration must be exactly the one this format stands for.
    D3DVERTEXELEMENT9 expected[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, expected))) return call.ret(D3DERR_INVALIDCALL);
    // The end marker is compared as well, so an expansion that is longer or shorter fails at the
    // first difference. The element structure has no padding, which makes a byte comparison exact.
    for (int i = 0; i <= n; ++i)
        if (std::memcmp(&expected[i], &pDeclarator[i], sizeof(D3DVERTEXELEMENT9)) != 0)
            return call.ret(D3DERR_INVALIDCALL);
    *pFVF = fvf;
    return call.ret(D3D_OK);
}

extern "C" HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                                            LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh) {
    journal::Call call("D3DXCreateMeshFVF");
    call.arg(static_cast<unsigned long>(NumFaces)).arg(static_cast<unsigned long>(NumVertices));
    call.arg(static_cast<unsigned long>(Options)).arg(static_cast<unsigned long>(FVF)).obj(pD3DDevice);
    HRESULT hr;
    if (journal::inject("D3DXCreateMeshFVF", &hr)) return call.ret(hr);
    if (!ppMesh) return call.ret(D3DERR_INVALIDCALL);
    d3dx9::MeshData data;
    d3dx9::FvfLayout layout;
    *ppMesh = nullptr;
    if (!pD3DDevice || NumFaces == 0 || NumVertices == 0 || !d3dx9::fvf_layout(FVF, &layout))
        return call.ret(D3DERR_INVALIDCALL);
    // Refused here because make_mesh would quietly switch to 32-bit indices, which the caller did
    // not ask for.
    if (!(Options & D3DXMESH_32BIT) && NumVertices > 0xFFFFu) return call.ret(D3DERR_INVALIDCALL);
    data.fvf = FVF;
    // Everything starts as zero: each face names vertex 0 three times and has attribute 0 until
    // the program fills the buffers.
    data.vertices.assign(size_t(NumVertices) * layout.size, 0);
    data.indices.assign(size_t(NumFaces) * 3, 0);
    data.attributes.assign(NumFaces, 0);
    hr = d3dx9::make_mesh(pD3DDevice, Options, data, ppMesh);
    if (FAILED(hr)) return call.ret(hr);
    // A new mesh has no attribute table until one is set.
    (*ppMesh)->SetAttributeTable(nullptr, 0);
    call.obj(*ppMesh);
    return call.ret(hr);
}

extern "C" HRESULT WINAPI D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options,
                                         CONST D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                                         LPD3DXMESH* ppMesh) {
    journal::Call call("D3DXCreateMesh");
    call.arg(static_cast<unsigned long>(NumFaces)).arg(static_cast<unsigned long>(NumVertices));
    call.arg(static_cast<unsigned long>(Options)).obj(pD3DDevice);
    if (HRESULT fault; journal::inject("D3DXCreateMesh", &fault)) return call.ret(fault);
    DWORD fvf = 0;
    if (!ppMesh || !pDeclaration) return call.ret(D3DERR_INVALIDCALL);
    *ppMesh = nullptr;
    HRESULT hr;
    // A declaration that matches an FVF goes through D3DXCreateMeshFVF, so the mesh reports that
    // FVF from GetFVF.
    if (SUCCEEDED(D3DXFVFFromDeclarator(pDeclaration, &fvf))) {
        hr = D3DXCreateMeshFVF(NumFaces, NumVertices, Options, fvf, pD3DDevice, ppMesh);
    } else {
        // Vertices no FVF can say (tangents, packed types): the mesh keeps the declaration.
        d3dx9::MeshData data;
        UINT size = 0;
        // Repeats the checks of D3DXCreateMeshFVF, which this path does not go through, with
        // mesh_declaration taking the place of fvf_layout.
        if (!pD3DDevice || NumFaces == 0 || NumVertices == 0 ||
            !d3dx9::mesh_declaration(pDeclaration, &data.declaration, &size))
            return call.ret(D3DERR_INVALIDCALL);
        if (!(Options & D3DXMESH_32BIT) && NumVertices > 0xFFFFu) return call.ret(D3DERR_INVALIDCALL);
        data.vertices.assign(size_t(NumVertices) * size, 0);
        data.indices.assign(size_t(NumFaces) * 3, 0);
        data.attributes.assign(NumFaces, 0);
        hr = d3dx9::make_mesh(pD3DDevice, Options, data, ppMesh);
        if (SUCCEEDED(hr)) (*ppMesh)->SetAttributeTable(nullptr, 0);
    }
    if (SUCCEEDED(hr)) call.obj(*ppMesh);
    return call.ret(hr);
}

// Writes a normal for every vertex: the unit normals of the faces around it, weighted by the angle
// of each face at that corner, summed and normalised. It works through the mesh interface and
// needs a three-float normal of usage index 0 in the declaration.
extern "C" HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH pMesh, CONST DWORD* pAdjacency) {
    journal::Call call("D3DXComputeNormals");
    call.obj(pMesh);
    HRESULT hr;
    if (journal::inject("D3DXComputeNormals", &hr)) return call.ret(hr);
    if (!pMesh) return call.ret(D3DERR_INVALIDCALL);
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(pMesh->GetDeclaration(decl))) return call.ret(D3DERR_INVALIDCALL);
    const D3DVERTEXELEMENT9* normal = nullptr;
    for (UINT i = 0; decl[i].Stream != 0xFF; ++i)
        if (decl[i].Usage == D3DDECLUSAGE_NORMAL && decl[i].UsageIndex == 0 && decl[i].Type == D3DDECLTYPE_FLOAT3)
            normal = &decl[i];
    if (!normal) return call.ret(D3DERR_INVALIDCALL);
    // Holds the vertex stride and the byte offset of the normal, taken from the declaration so
    // that meshes without an FVF work too.
    struct {
        UINT size;
        int normal;
    } l = {pMesh->GetNumBytesPerVertex(), normal->Offset};
    const DWORD faces = pMesh->GetNumFaces(), vertices = pMesh->GetNumVertices();
    const bool wide = pMesh->GetOptions() & D3DXMESH_32BIT;
    void* ip = nullptr;
    if (FAILED(hr = pMesh->LockIndexBuffer(D3DLOCK_READONLY, &ip))) return call.ret(hr);
    std::vector<uint32_t> indices(size_t(faces) * 3);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = wide ? static_cast<const uint32_t*>(ip)[i] : static_cast<const uint16_t*>(ip)[i];
    pMesh->UnlockIndexBuffer();
    void* vp = nullptr;
    // Locked without the read-only flag because this one lock serves both for reading positions
    // and for writing normals.
    if (FAILED(hr = pMesh->LockVertexBuffer(0, &vp))) return call.ret(hr);
    unsigned char* base = static_cast<unsigned char*>(vp);
    auto position = [&](uint32_t v) {
        const float* p = reinterpret_cast<const float*>(base + size_t(v) * l.size);
        return D3DXVECTOR3(p[0], p[1], p[2]);
    };
    // With adjacency, copies of a vertex at one position are smoothed as one; without it,
    // each vertex sums only the faces that name it.
    std::vector<uint32_t> rep(vertices);
    for (uint32_t v = 0; v < vertices; ++v) rep[v] = v;
    // Whether pAdjacency is given decides the mode; its entries are not read.
    if (pAdjacency) {
        std::map<std::tuple<float, float, float>, uint32_t> first;
        for (uint32_t v = 0; v < vertices; ++v) {
            D3DXVECTOR3 p = position(v);
            // emplace keeps an existing entry, so every copy gets the lowest vertex with exactly
            // the same coordinates.
            rep[v] = first.emplace(std::make_tuple(p.x, p.y, p.z), v).first->second;
        }
    }
    std::vector<D3DXVECTOR3> sum(vertices, D3DXVECTOR3(0, 0, 0));
    for (DWORD f = 0; f < faces; ++f) {
        uint32_t v[3] = {indices[f * 3], indices[f * 3 + 1], indices[f * 3 + 2]};
        // A face with a corner outside the mesh is skipped and adds nothing to the sums.
        if (v[0] >= vertices || v[1] >= vertices || v[2] >= vertices) continue;
        D3DXVECTOR3 p[3] = {position(v[0]), position(v[1]), position(v[2])};
        D3DXVECTOR3 e1 = p[1] - p[0], e2 = p[2] - p[0], n;
        D3DXVec3Cross(&n, &e1, &e2);
        // A face with no area has no direction, and dividing by its zero length must be avoided.
        if (D3DXVec3Length(&n) == 0.0f) continue;
        D3DXVec3Normalize(&n, &n);
        for (int k = 0; k < 3; ++k) {
            D3DXVECTOR3 a = p[(k + 1) % 3] - p[k], b = p[(k + 2) % 3] - p[k];
            float la = D3DXVec3Length(&a), lb = D3DXVec3Length(&b);
            if (la == 0.0f || lb == 0.0f) continue;
            // Rounding can push the cosine just past 1 or -1, where acos returns NaN, so it is
            // clamped first.
            float c = std::max(-1.0f, std::min(1.0f, D3DXVec3Dot(&a, &b) / (la * lb)));
            // The angle weight keeps a normal independent of how flat parts are cut: a square's
            // corner adds 90 degrees as one triangle corner or as two of 45.
            sum[rep[v[k]]] += n * std::acos(c);
        }
    }
    // The sums are complete before the first normal is written. Copies of a vertex read the same
    // sum through rep, and a vertex with a sum of zero gets a zero normal.
    for (uint32_t v = 0; v < vertices; ++v) {
        D3DXVECTOR3 n = sum[rep[v]];
        if (D3DXVec3Length(&n) > 0.0f) D3DXVec3Normalize(&n, &n);
        std::memcpy(base + size_t(v) * l.size + l.normal, &n, 12);
    }
    pMesh->UnlockVertexBuffer();
    return call.ret(D3D_OK);
}
