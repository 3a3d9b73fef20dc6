// ID3DXMesh::Optimize and OptimizeInplace: the orders each flag gives on small meshes worked
// by hand, the remaps and adjacency that come out with them, and the calls they refuse; and
// the conversions between adjacency and point representatives.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "../d3d9/fixture.h"
#include "journal.h"

namespace {

// The adjacency entry for an edge with no face across it. Entry f * 3 + k belongs to the edge of
// face f from corner k to the next corner, corner 2 wrapping to corner 0.
const DWORD X = 0xFFFFFFFFu;

// A mesh as plain arrays: three indices and one attribute a face. make() takes the face count from
// attributes, so indices must hold exactly three times as many entries.
struct Shape {
    std::vector<D3DXVECTOR3> positions;
    std::vector<uint32_t> indices;
    std::vector<DWORD> attributes;
};

// Two rows of three vertices, four faces with attributes 1, 0, 1, 0:
//   3---4---5
//   | \ | \ |
//   0---1---2
Shape strip() {
    // The attributes alternate so that sorting by attribute has to move faces: the order 0, 1, 2,
    // 3 becomes 1, 3, 0, 2.
    return {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
            {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5},
            {1, 0, 1, 0}};
}

// A grid of n x n quads, its faces in a scrambled but fixed order, all of attribute 0.
Shape scrambled_grid(int n) {
    Shape s;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) s.positions.push_back(D3DXVECTOR3(float(x), float(y), 0));
    std::vector<std::array<uint32_t, 3>> faces;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // a and b are the quad's corners on row y, c and d the ones above them on row y + 1.
            // With n = 12, x = 2 and y = 1 they are 15, 16, 28 and 29.
            uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            faces.push_back({a, c, b});
            faces.push_back({b, c, d});
        }
    // Swaps only permute, so no face is lost or doubled, and the arithmetic gives the same order
    // on each run. With the 288 faces of n = 12, face 0 trades places with face 13, then face 1
    // with face 156.
    for (size_t i = 0; i < faces.size(); ++i) std::swap(faces[i], faces[(i * 7919 + 13) % faces.size()]);
    for (const auto& f : faces) s.indices.insert(s.indices.end(), f.begin(), f.end());
    s.attributes.assign(faces.size(), 0);
    return s;
}

struct Read {
    std::vector<D3DXVECTOR3> positions;
    std::vector<uint32_t> indices;
    std::vector<DWORD> attributes;
};

// Copies the mesh's buffers out while each is locked, so the result stays usable after the mesh
// changes or is released. The vertex stride is taken to be that of a bare D3DXVECTOR3, which holds
// for the D3DFVF_XYZ meshes of make().
Read read(ID3DXMesh* mesh) {
    Read r;
    void* p = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    const D3DXVECTOR3* v = static_cast<const D3DXVECTOR3*>(p);
    r.positions.assign(v, v + mesh->GetNumVertices());
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    // The index width follows the mesh's own options; 16-bit indices are widened so that callers
    // compare a single type.
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i)
        r.indices.push_back((mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<const uint32_t*>(p)[i]
                                                                  : static_cast<const uint16_t*>(p)[i]);
    mesh->UnlockIndexBuffer();
    DWORD* a = nullptr;
    EXPECT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &a), D3D_OK);
    r.attributes.assign(a, a + mesh->GetNumFaces());
    mesh->UnlockAttributeBuffer();
    return r;
}

// Each face as its three positions, rotated to start at the least so that winding counts
// but the starting corner does not.
std::multiset<std::array<float, 9>> triangles(const std::vector<D3DXVECTOR3>& p, const std::vector<uint32_t>& idx) {
    // A multiset, so that a face written twice does not compare equal to the same face written
    // once.
    std::multiset<std::array<float, 9>> out;
    for (size_t f = 0; f + 2 < idx.size(); f += 3) {
        std::array<std::array<float, 3>, 3> c;
        for (int k = 0; k < 3; ++k) c[k] = {p[idx[f + k]].x, p[idx[f + k]].y, p[idx[f + k]].z};
        // The corners compare by x, then y, then z. Starting at the least one makes (a, b, c) and
        // (b, c, a) the same key, while (a, c, b), wound the other way, stays different.
        int first = int(std::min_element(c.begin(), c.end()) - c.begin());
        std::array<float, 9> t;
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) t[k * 3 + j] = c[(first + k) % 3][j];
        out.insert(t);
    }
    return out;
}

// Misses of a 16-entry FIFO cache a face, as a post-transform cache would count them.
double misses_per_face(const std::vector<uint32_t>& indices) {
    // The oldest entry is at the front. A hit does not move its entry, which is what makes this
    // first in, first out rather than least recently used.
    std::deque<uint32_t> cache;
    size_t misses = 0;
    for (uint32_t i : indices) {
        if (std::find(cache.begin(), cache.end(), i) != cache.end()) continue;
        ++misses;
        cache.push_back(i);
        // The push comes first, so the size reaches 17 for a moment before the oldest entry goes.
        if (cache.size() > 16) cache.pop_front();
    }
    // The division by 3 counts whole faces, so at least one face is needed for a meaningful
    // result. The indices of strip() miss 6 times over 4 faces, which gives 1.5.
    return double(misses) / double(indices.size() / 3);
}

// Builds meshes from a Shape on the device that make_device() sets up. The caller owns what make()
// returns; the tests expect the last Release to give 0, which also shows that no call under test
// kept a reference.
class Optimizing : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }

    ID3DXMesh* make(const Shape& s, DWORD options = D3DXMESH_MANAGED) {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(DWORD(s.attributes.size()), DWORD(s.positions.size()), options, D3DFVF_XYZ, device,
                                    &mesh),
                  D3D_OK);
        void* p = nullptr;
        mesh->LockVertexBuffer(0, &p);
        std::memcpy(p, s.positions.data(), s.positions.size() * sizeof(D3DXVECTOR3));
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &p);
        for (size_t i = 0; i < s.indices.size(); ++i) {
            // The index buffer's element size was fixed by the same options at creation, so the
            // writes must follow them. Without D3DXMESH_32BIT an index above 65535 would be cut to
            // its low 16 bits.
            if (options & D3DXMESH_32BIT) static_cast<uint32_t*>(p)[i] = s.indices[i];
            else static_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(s.indices[i]);
        }
        mesh->UnlockIndexBuffer();
        DWORD* a = nullptr;
        mesh->LockAttributeBuffer(0, &a);
        std::copy(s.attributes.begin(), s.attributes.end(), a);
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    // An epsilon of 0 still joins vertices at exactly equal positions, which the test with doubled
    // vertices relies on.
    std::vector<DWORD> adjacency(ID3DXMesh* mesh) {
        std::vector<DWORD> a(mesh->GetNumFaces() * 3);
        EXPECT_EQ(mesh->GenerateAdjacency(0.0f, a.data()), D3D_OK);
        return a;
    }
};

TEST_F(Optimizing, AttributeSortGroupsFacesAndNumbersVerticesByFirstUse) {
    ID3DXMesh* mesh = make(strip());
    std::vector<DWORD> in = adjacency(mesh);
    // Face 1 is (1, 3, 4): edge 1-3 borders face 0, edge 3-4 nothing, edge 4-1 face 2, hence its
    // entries 0, X, 2.
    ASSERT_EQ(in, (std::vector<DWORD>{X, 1, X, 0, X, 2, 1, 3, X, 2, X, X}));
    // The outputs start at 7, which is no valid face here, so an entry the call leaves unwritten
    // fails the comparison.
    std::vector<DWORD> out(12, 7), faces(4, 7);
    ID3DXBuffer* vertex_remap = nullptr;
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, in.data(), out.data(), faces.data(), &vertex_remap), D3D_OK);

    Read r = read(mesh);
    // Entry i names the old face now at place i. Faces of one attribute keep their old order: 1
    // before 3, then 0 before 2.
    EXPECT_EQ(faces, (std::vector<DWORD>{1, 3, 0, 2}));
    EXPECT_EQ(r.attributes, (std::vector<DWORD>{0, 0, 1, 1}));
    ASSERT_NE(vertex_remap, nullptr);
    ASSERT_EQ(vertex_remap->GetBufferSize(), 6 * sizeof(DWORD));
    const DWORD* remap = static_cast<const DWORD*>(vertex_remap->GetBufferPointer());
    // The vertex remap also goes from new to old. The sorted faces are (1, 3, 4), (2, 4, 5), (0,
    // 3, 1), (1, 4, 2), and reading them left to right meets the vertices in the order 1, 3, 4, 2,
    // 5, 0.
    EXPECT_EQ(std::vector<DWORD>(remap, remap + 6), (std::vector<DWORD>{1, 3, 4, 2, 5, 0}));
    EXPECT_EQ(vertex_remap->Release(), 0u);
    // The same faces in the new numbers: old face 3, (2, 4, 5), becomes (3, 2, 4), because those
    // vertices now stand at places 3, 2 and 4.
    EXPECT_EQ(r.indices, (std::vector<uint32_t>{0, 1, 2, 3, 2, 4, 5, 1, 0, 0, 2, 3}));
    EXPECT_EQ(r.positions[0], D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(r.positions[5], D3DXVECTOR3(0, 0, 0));
    // The neighbours follow their faces, and agree with what the new mesh's own give.
    EXPECT_EQ(out, (std::vector<DWORD>{2, X, 3, 3, X, X, X, 0, X, 0, 1, X}));
    EXPECT_EQ(out, adjacency(mesh));

    // One range an attribute. Vertex 1 and 2 of the original serve both groups and stay one
    // vertex each, so the ranges overlap rather than the vertices being split.
    D3DXATTRIBUTERANGE table[2];
    DWORD ranges = 0;
    // A null table asks only for the number of ranges, so the array can be checked for size before
    // it is filled.
    ASSERT_EQ(mesh->GetAttributeTable(nullptr, &ranges), D3D_OK);
    ASSERT_EQ(ranges, 2u);
    ASSERT_EQ(mesh->GetAttributeTable(table, &ranges), D3D_OK);
    // The fields are attribute, first face, face count, first vertex, vertex count. The vertex
    // count is a span and not a tally: attribute 1 uses vertices 0, 1, 2, 3 and 5, so its range
    // starts at 0 and counts 6.
    const D3DXATTRIBUTERANGE want[2] = {{0, 0, 2, 0, 5}, {1, 2, 2, 0, 6}};
    // The structure is five DWORDs with no padding, so comparing the bytes compares the fields.
    EXPECT_EQ(std::memcmp(table, want, sizeof want), 0);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(Optimizing, CompactDropsUnusedVerticesAndIgnoreVertsKeepsThemAll) {
    // Vertex 2 of five is used by no face; the faces already stand in attribute order.
    const Shape s{{{0, 0, 0}, {1, 0, 0}, {9, 9, 9}, {0, 1, 0}, {1, 1, 0}}, {3, 0, 1, 3, 1, 4}, {0, 0}};
    // The size of vertex_remap is also the vertex count expected after the call.
    struct Row {
        const char* what;
        DWORD flags;
        std::vector<DWORD> vertex_remap;
        std::vector<uint32_t> indices;
    };
    // First use in the faces (3, 0, 1) and (3, 1, 4) gives the order 3, 0, 1, 4. Vertex 2 is then
    // either appended or dropped, and the indices come out the same in both cases.
    const Row rows[] = {
        {"ATTRSORT alone keeps an unused vertex, last", D3DXMESHOPT_ATTRSORT, {3, 0, 1, 4, 2}, {0, 1, 2, 0, 2, 3}},
        {"COMPACT drops it", D3DXMESHOPT_COMPACT, {3, 0, 1, 4}, {0, 1, 2, 0, 2, 3}},
        {"COMPACT | ATTRSORT drops it", D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, {3, 0, 1, 4}, {0, 1, 2, 0, 2, 3}},
        {"IGNOREVERTS leaves the vertices", D3DXMESHOPT_COMPACT | D3DXMESHOPT_IGNOREVERTS, {0, 1, 2, 3, 4},
         {3, 0, 1, 3, 1, 4}},
        {"DONOTSPLIT changes nothing here", D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_DONOTSPLIT, {3, 0, 1, 4, 2},
         {0, 1, 2, 0, 2, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs a fresh mesh, because the call rewrites the one it is given.
        ID3DXMesh* mesh = make(s);
        ID3DXBuffer* remap = nullptr;
        // Neither ATTRSORT nor COMPACT needs adjacency, so null is accepted here, as it is for the
        // outputs not wanted.
        ASSERT_EQ(mesh->OptimizeInplace(r.flags, nullptr, nullptr, nullptr, &remap), D3D_OK);
        ASSERT_EQ(remap->GetBufferSize(), r.vertex_remap.size() * sizeof(DWORD));
        const DWORD* got = static_cast<const DWORD*>(remap->GetBufferPointer());
        EXPECT_EQ(std::vector<DWORD>(got, got + r.vertex_remap.size()), r.vertex_remap);
        remap->Release();
        Read after = read(mesh);
        EXPECT_EQ(mesh->GetNumVertices(), r.vertex_remap.size());
        EXPECT_EQ(after.indices, r.indices);
        // Checks the direction of the remap against the data: new vertex v must hold the position
        // of old vertex remap[v].
        for (size_t v = 0; v < r.vertex_remap.size(); ++v) EXPECT_EQ(after.positions[v], s.positions[r.vertex_remap[v]]);
        // The vertex buffer the mesh hands out is the one of its new size.
        IDirect3DVertexBuffer9* vb = nullptr;
        ASSERT_EQ(mesh->GetVertexBuffer(&vb), D3D_OK);
        D3DVERTEXBUFFER_DESC desc;
        vb->GetDesc(&desc);
        // With vertex 2 dropped this is 4 * 12 = 48 bytes instead of 60. A buffer left at its old
        // size would pass the vertex count check above and fail here.
        EXPECT_EQ(desc.Size, r.vertex_remap.size() * sizeof(D3DXVECTOR3));
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        vb->Release();
        EXPECT_EQ(mesh->Release(), 0u);
    }
}

TEST_F(Optimizing, ReordersKeepEveryFaceAndTheirNeighbours) {
    const Shape s = scrambled_grid(12);
    struct Row {
        const char* what;
        DWORD flags;
        bool fewer_misses;
    };
    const Row rows[] = {
        {"VERTEXCACHE", D3DXMESHOPT_VERTEXCACHE, true},
        {"VERTEXCACHE | DEVICEINDEPENDENT", D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_DEVICEINDEPENDENT, true},
        {"STRIPREORDER", D3DXMESHOPT_STRIPREORDER, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ID3DXMesh* mesh = make(s);
        std::vector<DWORD> in = adjacency(mesh), faces(s.attributes.size());
        // The same array goes in as the old adjacency and comes out as the new one, so the call
        // must not read entries it has already overwritten.
        ASSERT_EQ(mesh->OptimizeInplace(r.flags, in.data(), in.data(), faces.data(), nullptr), D3D_OK);
        Read after = read(mesh);
        EXPECT_EQ(triangles(after.positions, after.indices), triangles(s.positions, s.indices));
        std::vector<DWORD> sorted = faces;
        std::sort(sorted.begin(), sorted.end());
        // Sorted, the face remap must read 0, 1, 2 and so on: each old face appears once.
        for (DWORD f = 0; f < sorted.size(); ++f) ASSERT_EQ(sorted[f], f);
        // Stricter than comparing triangles(): corner k of a moved face must still be corner k of
        // its source, so a rotated face fails here.
        for (DWORD f = 0; f < faces.size(); ++f)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(after.positions[after.indices[f * 3 + k]], s.positions[s.indices[faces[f] * 3 + k]]);
        // The adjacency written over its own input is the new mesh's.
        EXPECT_EQ(in, adjacency(mesh));
        if (r.fewer_misses) {
            // The order must save more than a fifth of the misses, so a reorder that barely
            // changes the scrambled faces does not pass.
            EXPECT_LT(misses_per_face(after.indices), 0.8 * misses_per_face(s.indices));
        }
        EXPECT_EQ(mesh->Release(), 0u);
    }
}

TEST_F(Optimizing, OptimizeMakesAnOptimizedCopyWithTheOptionsItIsGiven) {
    ID3DXMesh* mesh = make(strip(), D3DXMESH_MANAGED | D3DXMESH_32BIT);
    std::vector<DWORD> faces(4);
    ID3DXMesh* copy = nullptr;
    // The cast makes the OR an integer one instead of mixing two enumeration types. Optimize takes
    // mesh options beside the optimisation flags, and they decide the pool of the copy.
    ASSERT_EQ(mesh->Optimize(DWORD(D3DXMESHOPT_ATTRSORT) | D3DXMESH_SYSTEMMEM, nullptr, nullptr, faces.data(), nullptr, &copy),
              D3D_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mesh);
    // The index size is the source's.
    EXPECT_EQ(copy->GetOptions(), static_cast<DWORD>(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT));
    EXPECT_EQ(faces, (std::vector<DWORD>{1, 3, 0, 2}));
    EXPECT_EQ(read(copy).attributes, (std::vector<DWORD>{0, 0, 1, 1}));
    // The source keeps its face order and, as the range counts below show, gains no attribute
    // table; only the copy has one.
    EXPECT_EQ(read(mesh).attributes, (std::vector<DWORD>{1, 0, 1, 0}));
    DWORD ranges = 9;
    mesh->GetAttributeTable(nullptr, &ranges);
    EXPECT_EQ(ranges, 0u);
    copy->GetAttributeTable(nullptr, &ranges);
    EXPECT_EQ(ranges, 2u);
    EXPECT_EQ(copy->Release(), 0u);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(Optimizing, RefusedCallsLeaveTheMeshAsItWas) {
    ID3DXMesh* mesh = make(strip());
    std::vector<DWORD> in = adjacency(mesh);
    struct Row {
        const char* what;
        DWORD flags;
        const DWORD* adjacency;
    };
    const Row rows[] = {
        {"no optimisation asked", 0, in.data()},
        {"only DEVICEINDEPENDENT", D3DXMESHOPT_DEVICEINDEPENDENT, in.data()},
        {"VERTEXCACHE with STRIPREORDER", D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER, in.data()},
        {"VERTEXCACHE with no adjacency", D3DXMESHOPT_VERTEXCACHE, nullptr},
        {"STRIPREORDER with no adjacency", D3DXMESHOPT_STRIPREORDER, nullptr},
        {"mesh options in place", DWORD(D3DXMESHOPT_ATTRSORT) | D3DXMESH_MANAGED, in.data()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Starting from a non-null pointer shows that a refused call clears its output rather than
        // leaving it alone.
        ID3DXBuffer* remap = reinterpret_cast<ID3DXBuffer*>(1);
        EXPECT_EQ(mesh->OptimizeInplace(r.flags, r.adjacency, nullptr, nullptr, &remap), D3DERR_INVALIDCALL);
        EXPECT_EQ(remap, nullptr);
        EXPECT_EQ(read(mesh).attributes, (std::vector<DWORD>{1, 0, 1, 0}));
        // Mesh options are refused only in place; Optimize accepts them, so this row has no
        // failing counterpart there. The optimisation flags use other bits, so the test picks out
        // that row alone.
        if (r.flags & D3DXMESH_MANAGED) continue;
        ID3DXMesh* copy = reinterpret_cast<ID3DXMesh*>(1);
        EXPECT_EQ(mesh->Optimize(r.flags, r.adjacency, nullptr, nullptr, nullptr, &copy), D3DERR_INVALIDCALL);
        EXPECT_EQ(copy, nullptr);
    }
    EXPECT_EQ(mesh->Optimize(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);

    // An index past the vertices is a broken mesh.
    DWORD* attributes = nullptr;
    void* p = nullptr;
    mesh->LockIndexBuffer(0, &p);
    // Entry 4 is the second corner of face 1. The mesh has vertices 0 to 5, so 6 is the first
    // index out of range.
    static_cast<uint16_t*>(p)[4] = 6;
    mesh->UnlockIndexBuffer();
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3DXERR_INVALIDMESH);
    mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    // A completed sort would have put a face of attribute 0 first, so the 1 shows that the faces
    // were not moved before the failure.
    EXPECT_EQ(attributes[0], 1u);
    mesh->UnlockAttributeBuffer();
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(Optimizing, AdjacencyAndPointRepresentativesConvertBothWays) {
    // Two faces over a shared edge whose vertices are written twice: 3 copies 1, 4 copies 2.
    const Shape s{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 2, 1, 3, 4, 5}, {0, 0}};
    ID3DXMesh* mesh = make(s);
    const std::vector<DWORD> joined{X, 1, X, 0, X, X};
    ASSERT_EQ(adjacency(mesh), joined);
    std::vector<DWORD> reps(6, 77), out(6, 77);
    ASSERT_EQ(mesh->ConvertAdjacencyToPointReps(joined.data(), reps.data()), D3D_OK);
    // Each vertex names the lowest vertex at its point: the joined edge ties 3 to 1 and 4 to 2.
    // Converted back, edge 3-4 of face 1 reads as 1-2 and finds face 0 again.
    EXPECT_EQ(reps, (std::vector<DWORD>{0, 1, 2, 1, 2, 5}));
    ASSERT_EQ(mesh->ConvertPointRepsToAdjacency(reps.data(), out.data()), D3D_OK);
    EXPECT_EQ(out, joined);
    // With no representatives every vertex is its own point, and the faces meet nowhere.
    ASSERT_EQ(mesh->ConvertPointRepsToAdjacency(nullptr, out.data()), D3D_OK);
    EXPECT_EQ(out, (std::vector<DWORD>(6, X)));
    const std::vector<DWORD> apart(6, X);
    // The representatives follow the adjacency and not the positions: 3 still lies on 1, but with
    // no edge joined each vertex stands for itself.
    ASSERT_EQ(mesh->ConvertAdjacencyToPointReps(apart.data(), reps.data()), D3D_OK);
    EXPECT_EQ(reps, (std::vector<DWORD>{0, 1, 2, 3, 4, 5}));

    EXPECT_EQ(mesh->ConvertAdjacencyToPointReps(nullptr, reps.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->ConvertAdjacencyToPointReps(joined.data(), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->ConvertPointRepsToAdjacency(reps.data(), nullptr), D3DERR_INVALIDCALL);
    // Representative 9 is outside the mesh's six vertices, so the array is refused.
    const std::vector<DWORD> past_the_end{0, 1, 2, 9, 4, 5};
    EXPECT_EQ(mesh->ConvertPointRepsToAdjacency(past_the_end.data(), out.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->Release(), 0u);
}

// The mesh's methods do their own work on its buffers: the journal shows the methods alone.
TEST_F(Optimizing, TheMethodsRecordOnlyThemselves) {
    ID3DXMesh* mesh = make(strip());
    // The local vector hides the fixture's method of the same name, hence the explicit this. Both
    // this call and make() come before recording starts, so their own calls are not in the
    // journal.
    std::vector<DWORD> adjacency = this->adjacency(mesh), reps(6);
    journal::record_to_memory();
    ID3DXMesh* copy = nullptr;
    EXPECT_EQ(mesh->Optimize(DWORD(D3DXMESHOPT_VERTEXCACHE) | D3DXMESH_MANAGED, adjacency.data(), nullptr, nullptr,
                             nullptr, &copy),
              D3D_OK);
    // The adjacency is updated over its input, so that the conversions below get one that fits the
    // reordered faces.
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_COMPACT, adjacency.data(), adjacency.data(),
                                    nullptr, nullptr),
              D3D_OK);
    EXPECT_EQ(mesh->ConvertAdjacencyToPointReps(adjacency.data(), reps.data()), D3D_OK);
    EXPECT_EQ(mesh->ConvertPointRepsToAdjacency(reps.data(), adjacency.data()), D3D_OK);
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    mesh->GetDeclaration(decl);
    EXPECT_EQ(mesh->UpdateSemantics(decl), D3D_OK);
    // The lines are taken before the releases at the end, so those are not among the lines
    // checked.
    std::vector<std::string> lines = journal::lines();
    journal::stop_recording();
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines)
        if (line.rfind("ID3DX", 0) != 0 && line.rfind("D3DX", 0) != 0) ADD_FAILURE() << "recorded: " << line;
    // The expectations above do not stop the test, so copy may still be null here.
    if (copy) copy->Release();
    EXPECT_EQ(mesh->Release(), 0u);
}

}  // namespace
