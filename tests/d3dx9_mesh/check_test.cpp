// Rays against whole meshes and their subsets, and the check and repair of a mesh's faces:
// two unit squares of two faces each, one at z = 0 (subset 0) and one at z = 2 (subset 1),
// and small meshes whose faces are wrong in one way each.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <string>
#include <vector>

#include "../d3d9/fixture.h"

namespace {

// Builds small meshes from literal positions and indices, then checks what D3DX reports about
// their faces or makes of them. mesh_of fills the vertex, index and attribute buffers in turn;
// adjacency, indices and position read results back as copies. The tests hand those to the
// intersect, validate and clean functions and compare with tables. Whoever gets a mesh or a buffer
// must release it, and the final Release of a mesh is expected to return 0, which shows that no
// call kept a reference. The constant below marks an edge without a neighbour in adjacency lists,
// and the whole mesh in the intersect table.
constexpr DWORD kNone = 0xFFFFFFFFu;

// Mesh creation needs a device, so SetUp runs the base fixture's SetUp and then make_device before
// a test body starts.
class MeshFaces : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }

    // A D3DFVF_XYZ mesh of these positions, faces and attributes (0 for every face when empty).
    ID3DXMesh* mesh_of(const std::vector<D3DXVECTOR3>& positions, const std::vector<WORD>& indices,
                       const std::vector<DWORD>& attributes = {}) {
        ID3DXMesh* mesh = nullptr;
        const DWORD faces = static_cast<DWORD>(indices.size() / 3);
        // EXPECT, not ASSERT, because a GoogleTest ASSERT cannot be used in a function that
        // returns a value; the NULL return below lets callers stop instead.
        EXPECT_EQ(D3DXCreateMeshFVF(faces, static_cast<DWORD>(positions.size()), D3DXMESH_MANAGED, D3DFVF_XYZ, device,
                                    &mesh),
                  D3D_OK);
        if (!mesh) return nullptr;
        void* p = nullptr;
        mesh->LockVertexBuffer(0, &p);
        // A D3DFVF_XYZ vertex is just three floats, the same 12 bytes as a D3DXVECTOR3, so the
        // positions go in with one copy.
        std::memcpy(p, positions.data(), positions.size() * sizeof(D3DXVECTOR3));
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &p);
        // The mesh is made without D3DXMESH_32BIT, so its indices are 16 bits wide, like WORD.
        std::memcpy(p, indices.data(), indices.size() * sizeof(WORD));
        mesh->UnlockIndexBuffer();
        DWORD* a = nullptr;
        mesh->LockAttributeBuffer(0, &a);
        // A list that is not empty must have an entry for each face, as it is read by face number.
        for (DWORD f = 0; f < faces; ++f) a[f] = attributes.empty() ? 0 : attributes[f];
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    // Faces 0 and 1 make the lower square and faces 2 and 3 the upper, with no vertex shared
    // between the squares. The caller owns the mesh.
    ID3DXMesh* two_squares() {
        return mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}},
                       {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}, {0, 0, 1, 1});
    }

    // Gives three entries per face, one for each edge: the number of the face across it, or kNone.
    std::vector<DWORD> adjacency(ID3DXMesh* mesh) {
        std::vector<DWORD> out(mesh->GetNumFaces() * 3);
        EXPECT_EQ(mesh->GenerateAdjacency(0.0f, out.data()), D3D_OK);
        return out;
    }

    std::vector<WORD> indices(ID3DXMesh* mesh) {
        void* p = nullptr;
        mesh->LockIndexBuffer(D3DLOCK_READONLY, &p);
        // Copied out before the unlock, since the locked pointer must not be used afterwards.
        std::vector<WORD> out(static_cast<WORD*>(p), static_cast<WORD*>(p) + mesh->GetNumFaces() * 3);
        mesh->UnlockIndexBuffer();
        return out;
    }

    D3DXVECTOR3 position(ID3DXMesh* mesh, DWORD i) {
        void* p = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
        D3DXVECTOR3 out = static_cast<D3DXVECTOR3*>(p)[i];
        mesh->UnlockVertexBuffer();
        return out;
    }
};

// The single hit and the list answer different questions. Looking down from z = 5, face 2 at z = 2
// is nearest at distance 3, yet the list still runs {0, 2}.
TEST_F(MeshFaces, IntersectFindsTheNearestFaceAndListsEveryHitInFaceOrder) {
    ID3DXMesh* mesh = two_squares();
    ASSERT_NE(mesh, nullptr);
    struct Row {
        const char* what;
        DWORD subset;  // kNone: the whole mesh
        D3DXVECTOR3 pos, dir;
        BOOL hit;
        DWORD face;
        float u, v, dist;
        std::vector<DWORD> all;
    };
    // u and v follow the face's own vertex order. Face 1 is (0, 1), (1, 0), (1, 1) in x and y, so
    // (0.75, 0.75) is its first corner plus 0.25 of (1, -1) plus 0.5 of (1, 0).
    const Row rows[] = {
        {"up through both squares", kNone, {0.25f, 0.25f, -1}, {0, 0, 1}, TRUE, 0, 0.25f, 0.25f, 1, {0, 2}},
        {"down through both squares", kNone, {0.25f, 0.25f, 5}, {0, 0, -1}, TRUE, 2, 0.25f, 0.25f, 3, {0, 2}},
        {"the distance is in lengths of the direction", kNone, {0.25f, 0.25f, -1}, {0, 0, 2}, TRUE, 0, 0.25f,
         0.25f, 0.5f, {0, 2}},
        {"the second face of a square", kNone, {0.75f, 0.75f, -1}, {0, 0, 1}, TRUE, 1, 0.25f, 0.5f, 1, {1, 3}},
        {"between the squares, looking up", kNone, {0.25f, 0.25f, 1}, {0, 0, 1}, TRUE, 2, 0.25f, 0.25f, 1, {2}},
        {"beside the squares", kNone, {5, 5, -1}, {0, 0, 1}, FALSE, 0, 0, 0, 0, {}},
        {"away from the squares", kNone, {0.25f, 0.25f, -1}, {0, 0, -1}, FALSE, 0, 0, 0, 0, {}},
        {"subset 1 alone", 1, {0.25f, 0.25f, -1}, {0, 0, 1}, TRUE, 2, 0.25f, 0.25f, 3, {2}},
        {"a subset no face has", 7, {0.25f, 0.25f, -1}, {0, 0, 1}, FALSE, 0, 0, 0, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starting values that no row expects: 2 is neither TRUE nor FALSE, so an output left
        // unwritten fails the comparison.
        BOOL hit = 2;
        DWORD face = 99, count = 99;
        float u = -1, v = -1, dist = -1;
        // A non-NULL dummy, never dereferenced: when nothing is hit the call has to replace it
        // with NULL.
        ID3DXBuffer* all = reinterpret_cast<ID3DXBuffer*>(1);
        const HRESULT hr = row.subset == kNone
                               ? D3DXIntersect(mesh, &row.pos, &row.dir, &hit, &face, &u, &v, &dist, &all, &count)
                               : D3DXIntersectSubset(mesh, row.subset, &row.pos, &row.dir, &hit, &face, &u, &v, &dist,
                                                     &all, &count);
        ASSERT_EQ(hr, D3D_OK);
        EXPECT_EQ(hit, row.hit);
        EXPECT_EQ(count, row.all.size());
        // A miss has no face, so these four are compared on a hit alone.
        if (row.hit) {
            EXPECT_EQ(face, row.face);
            EXPECT_FLOAT_EQ(u, row.u);
            EXPECT_FLOAT_EQ(v, row.v);
            EXPECT_FLOAT_EQ(dist, row.dist);
        }
        if (row.all.empty()) {
            EXPECT_EQ(all, nullptr);
            continue;
        }
        ASSERT_NE(all, nullptr);
        // The buffer holds exactly one D3DXINTERSECTINFO per hit, with no spare room.
        ASSERT_EQ(all->GetBufferSize(), row.all.size() * sizeof(D3DXINTERSECTINFO));
        const D3DXINTERSECTINFO* info = static_cast<const D3DXINTERSECTINFO*>(all->GetBufferPointer());
        for (size_t i = 0; i < row.all.size(); ++i) EXPECT_EQ(info[i].FaceIndex, row.all[i]);
        all->Release();
    }
    // Every output may be left out; the mesh and the ray may not.
    const D3DXVECTOR3 pos(0.25f, 0.25f, -1), dir(0, 0, 1);
    EXPECT_EQ(D3DXIntersect(mesh, &pos, &dir, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), D3D_OK);
    BOOL hit;
    EXPECT_EQ(D3DXIntersect(nullptr, &pos, &dir, &hit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXIntersect(mesh, nullptr, &dir, &hit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(MeshFaces, ValidMeshNamesWhatIsWrongWithTheFaces) {
    // A centre at index 0 with four points around it, so that two faces can meet at the centre
    // alone.
    const std::vector<D3DXVECTOR3> five = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    struct Row {
        const char* what;
        std::vector<WORD> indices;
        std::vector<DWORD> adjacency;  // empty: as GenerateAdjacency gives it
        HRESULT expected;
        const char* message;  // a part of the report, or NULL for none
    };
    // Apart from the deliberate fault, a row's data is kept plain. In the "back" row face 0 names
    // face 1 across its second edge while face 1 lists no neighbours. The bowtie's two faces share
    // vertex 0 but no edge.
    const Row rows[] = {
        {"a square", {0, 1, 2, 2, 1, 3}, {}, D3D_OK, nullptr},
        {"an index past the vertices", {0, 1, 2, 2, 1, 9}, {kNone, kNone, kNone, kNone, kNone, kNone},
         D3DXERR_INVALIDMESH, "vertex 9"},
        {"a face naming a vertex twice", {0, 1, 1}, {kNone, kNone, kNone}, D3DXERR_INVALIDMESH, "twice"},
        {"a neighbour past the faces", {0, 1, 2}, {5, kNone, kNone}, D3DXERR_INVALIDMESH, "neighbour 5"},
        {"a neighbour that does not name the face back", {0, 1, 2, 2, 1, 3}, {kNone, 1, kNone, kNone, kNone, kNone},
         D3DXERR_INVALIDMESH, "back"},
        // Chosen: a bowtie is refused, since D3DXCleanMesh has a repair for it.
        {"two fans at one vertex (a bowtie)", {0, 1, 2, 0, 3, 4}, {}, D3DXERR_INVALIDMESH, "bowtie"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ID3DXMesh* mesh = mesh_of(five, row.indices);
        ASSERT_NE(mesh, nullptr);
        // The rows with a broken index or neighbour bring their own adjacency; only the square and
        // the bowtie have it generated.
        const std::vector<DWORD> adj = row.adjacency.empty() ? adjacency(mesh) : row.adjacency;
        ID3DXBuffer* report = reinterpret_cast<ID3DXBuffer*>(1);
        EXPECT_EQ(D3DXValidMesh(mesh, adj.data(), &report), row.expected);
        if (!row.message) {
            EXPECT_EQ(report, nullptr);
        } else {
            ASSERT_NE(report, nullptr);
            // Read as a C string, so the report has to end in a zero byte.
            const std::string text(static_cast<const char*>(report->GetBufferPointer()));
            // Only a fragment is looked for, which leaves the rest of the wording free to change.
            EXPECT_NE(text.find(row.message), std::string::npos) << text;
            report->Release();
        }
        // The report is optional, and leaving it out must not change the verdict.
        EXPECT_EQ(D3DXValidMesh(mesh, adj.data(), nullptr), row.expected);
        EXPECT_EQ(D3DXValidMesh(mesh, nullptr, nullptr), D3DERR_INVALIDCALL);
        EXPECT_EQ(mesh->Release(), 0u);
    }
    EXPECT_EQ(D3DXValidMesh(nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(MeshFaces, CleanMeshSplitsBowtiesAndUnwindsBackFacingPairs) {
    const std::vector<D3DXVECTOR3> five = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    // The faces (0, 1, 2) and (0, 3, 4) touch at vertex 0 and nowhere else.
    ID3DXMesh* bowtie = mesh_of(five, {0, 1, 2, 0, 3, 4});
    ASSERT_NE(bowtie, nullptr);
    std::vector<DWORD> adj = adjacency(bowtie), adj_out(6, 0);

    // Nothing to do: the mesh itself comes back.
    ID3DXMesh* out = nullptr;
    ASSERT_EQ(D3DXCleanMesh(D3DXCLEAN_BACKFACING, bowtie, adj.data(), &out, adj_out.data(), nullptr), D3D_OK);
    EXPECT_EQ(out, bowtie);
    EXPECT_EQ(adj_out, adj);
    // The returned pointer carries a reference of its own even when it is the input mesh, so it is
    // released here; otherwise the last Release of bowtie below would not return 0.
    out->Release();

    // The second fan at vertex 0 gets a vertex of its own at the same place.
    ASSERT_EQ(D3DXCleanMesh(D3DXCLEAN_SIMPLIFICATION, bowtie, adj.data(), &out, adj_out.data(), nullptr), D3D_OK);
    ASSERT_NE(out, bowtie);
    EXPECT_EQ(out->GetNumVertices(), 6u);
    // The sixth vertex, index 5, replaces 0 in the second face; the first face keeps its indices.
    EXPECT_EQ(indices(out), (std::vector<WORD>{0, 1, 2, 5, 3, 4}));
    EXPECT_EQ(position(out, 5), five[0]);
    // Adjacency is generated afresh from the repaired mesh, which must now pass the check that
    // refuses an unsplit bowtie.
    std::vector<DWORD> clean_adj = adjacency(out);
    EXPECT_EQ(D3DXValidMesh(out, clean_adj.data(), nullptr), D3D_OK);
    EXPECT_EQ(out->Release(), 0u);
    EXPECT_EQ(bowtie->Release(), 0u);

    // A face and its reverse: the later one gets copies of its vertices and the two are no
    // longer neighbours.
    ID3DXMesh* pair = mesh_of(five, {0, 1, 2, 0, 2, 1});
    ASSERT_NE(pair, nullptr);
    adj = adjacency(pair);
    // Both faces use the same three edges, so each is the other's neighbour on all of them.
    ASSERT_EQ(adj, (std::vector<DWORD>{1, 1, 1, 0, 0, 0}));
    ASSERT_EQ(D3DXCleanMesh(D3DXCLEAN_BACKFACING, pair, adj.data(), &out, adj_out.data(), nullptr), D3D_OK);
    ASSERT_NE(out, pair);
    EXPECT_EQ(out->GetNumVertices(), 8u);
    // The second face was 0, 2, 1 and becomes 5, 6, 7 in that order, which makes vertex 6 the copy
    // of vertex 2.
    EXPECT_EQ(indices(out), (std::vector<WORD>{0, 1, 2, 5, 6, 7}));
    EXPECT_EQ(position(out, 6), five[2]);
    EXPECT_EQ(adj_out, std::vector<DWORD>(6, kNone));
    EXPECT_EQ(out->Release(), 0u);

    // Faces that cannot be read are refused, with the reason.
    ID3DXMesh* broken = mesh_of(five, {0, 1, 9});
    ASSERT_NE(broken, nullptr);
    const std::vector<DWORD> none(3, kNone);
    ID3DXBuffer* report = nullptr;
    EXPECT_EQ(D3DXCleanMesh(D3DXCLEAN_BOWTIES, broken, none.data(), &out, nullptr, &report), D3DERR_INVALIDCALL);
    // out still held the address of the mesh released above, so NULL here can come only from the
    // failed call.
    EXPECT_EQ(out, nullptr);
    ASSERT_NE(report, nullptr);
    report->Release();
    EXPECT_EQ(D3DXCleanMesh(D3DXCLEAN_BOWTIES, pair, nullptr, &out, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(broken->Release(), 0u);
    EXPECT_EQ(pair->Release(), 0u);
}

}  // namespace
