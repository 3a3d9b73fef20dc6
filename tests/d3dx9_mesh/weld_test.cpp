// D3DXWeldVertices on two faces over an edge whose two vertices are written twice: one copy
// equal to its original, the other with its own texture coordinate and a normal a hair off.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <vector>

#include "../d3d9/fixture.h"

namespace {

// The layout must match D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 12 + 12 + 8 = 32 bytes, because
// make() copies the array into the vertex buffer as it stands.
struct Vertex {
    D3DXVECTOR3 p, n;
    float u, v;
};

const Vertex kVertices[6] = {
    {{0, 0, 0}, {0, 0, -1}, 0, 0},       {{1, 0, 0}, {0, 0, -1}, 1, 0},
    {{0, 1, 0}, {0, 0, -1}, 0, 1},       {{1, 0, 0}, {0, 0, -1}, 1, 0},  // vertex 1 again
    {{0, 1, 0}, {1e-7f, 0, -1}, 0.25f, 1},                           // vertex 2, other u
    {{1, 1, 0}, {0, 0, -1}, 1, 1},
};
// The faces share one edge, written 2-1 in the first and 3-4 in the second, so they meet by
// position but have no index in common.
const WORD kIndices[6] = {0, 2, 1, 3, 4, 5};

class Welding : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        make();
    }
    // The mesh goes before the base class tears down, while the device it was made on is still
    // there.
    void TearDown() override {
        release();
        D3D9::TearDown();
    }
    void make() {
        ASSERT_EQ(D3DXCreateMeshFVF(2, 6, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device, &mesh),
                  D3D_OK);
        void* p = nullptr;
        mesh->LockVertexBuffer(0, &p);
        std::memcpy(p, kVertices, sizeof kVertices);
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &p);
        std::memcpy(p, kIndices, sizeof kIndices);
        mesh->UnlockIndexBuffer();
    }
    // Clearing the pointer lets this run again from TearDown, or before make(), without releasing
    // twice.
    void release() {
        if (mesh) {
            EXPECT_EQ(mesh->Release(), 0u);
        }
        mesh = nullptr;
    }
    std::vector<WORD> indices() {
        void* p = nullptr;
        mesh->LockIndexBuffer(D3DLOCK_READONLY, &p);
        // Six 16-bit entries are right for each test here: the mesh is made without
        // D3DXMESH_32BIT, and welding keeps both faces.
        std::vector<WORD> out(static_cast<WORD*>(p), static_cast<WORD*>(p) + 6);
        mesh->UnlockIndexBuffer();
        return out;
    }
    Vertex vertex(DWORD i) {
        void* p = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
        Vertex v = static_cast<Vertex*>(p)[i];
        mesh->UnlockVertexBuffer();
        return v;
    }
    ID3DXMesh* mesh = nullptr;
};

TEST_F(Welding, VerticesThatMatchBecomeTheEarliest) {
    D3DXWELDEPSILONS loose;
    // The structure holds nothing but floats, so it can be filled as one array starting at its
    // first member.
    float* all = &loose.Position;
    for (size_t i = 0; i < sizeof loose / sizeof(float); ++i) all[i] = 1e-6f;
    // Vertex 4 differs from vertex 2 by 0.25 in u and 1e-7 in the normal. Epsilons of 0.5 and 1e-6
    // cover both, so the two weld.
    loose.Texcoord[0] = 0.5f;
    struct Row {
        const char* what;
        DWORD flags;
        const D3DXWELDEPSILONS* eps;
        std::vector<DWORD> remap;
        std::vector<WORD> indices;
    };
    // Remaps go from new to old. In the first row old 3 becomes 1 while 4 and 5 move down to 3 and
    // 4, so face (3, 4, 5) reads (1, 3, 4).
    const Row rows[] = {
        {"the default epsilons weld the equal copy only", 0, nullptr, {0, 1, 2, 4, 5}, {0, 2, 1, 1, 3, 4}},
        {"WELDALL welds whatever is at one point", D3DXWELDEPSILONS_WELDALL, nullptr, {0, 1, 2, 5}, {0, 2, 1, 1, 2, 3}},
        {"a wide texture epsilon welds both", 0, &loose, {0, 1, 2, 5}, {0, 2, 1, 1, 2, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Welding changes the mesh, so each row starts again from the six vertices, the first one
        // replacing the mesh from SetUp.
        release();
        make();
        std::vector<DWORD> adjacency(6), out(6, 7), faces(2, 7);
        ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
        ID3DXBuffer* remap = nullptr;
        ASSERT_EQ(D3DXWeldVertices(mesh, r.flags, r.eps, adjacency.data(), out.data(), faces.data(), &remap), D3D_OK);
        ASSERT_EQ(remap->GetBufferSize(), r.remap.size() * sizeof(DWORD));
        const DWORD* got = static_cast<const DWORD*>(remap->GetBufferPointer());
        EXPECT_EQ(std::vector<DWORD>(got, got + r.remap.size()), r.remap);
        EXPECT_EQ(remap->Release(), 0u);
        EXPECT_EQ(mesh->GetNumVertices(), r.remap.size());
        EXPECT_EQ(indices(), r.indices);
        // Welding moves no face and the two already met by position, so the adjacency comes out as
        // it went in and the face remap is the identity.
        EXPECT_EQ(out, adjacency);
        EXPECT_EQ(faces, (std::vector<DWORD>{0, 1}));
        // The last vertex left is old 5 in each row, which shows that the vertex data moved down
        // along with the numbers.
        EXPECT_EQ(vertex(DWORD(r.remap.size()) - 1).p, D3DXVECTOR3(1, 1, 0));
    }
}

TEST_F(Welding, PartialMatchesAreMadeEqualInPlace) {
    // With no adjacency the points come from the positions.
    ASSERT_EQ(D3DXWeldVertices(mesh, D3DXWELDEPSILONS_WELDPARTIALMATCHES | D3DXWELDEPSILONS_DONOTREMOVEVERTICES,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              D3D_OK);
    EXPECT_EQ(mesh->GetNumVertices(), 6u);
    EXPECT_EQ(indices(), (std::vector<WORD>{0, 2, 1, 3, 4, 5}));
    // The normal within its epsilon now equals vertex 2's; the texture coordinate does not.
    EXPECT_EQ(vertex(4).n, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(vertex(4).u, 0.25f);
    EXPECT_EQ(D3DXWeldVertices(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
