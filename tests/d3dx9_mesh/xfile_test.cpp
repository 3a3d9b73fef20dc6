// D3DXLoadMeshFromX over text .x files: the fixture beside this file (a quad and a triangle
// under a frame, with split normals, texture coordinates and two materials, one by
// reference), and the files it refuses.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <string>
#include <vector>

#include "../d3d9/fixture.h"

namespace {

class XFiles : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }
};

struct Loaded {
    HRESULT hr = E_FAIL;
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    ID3DXBuffer* effects = reinterpret_cast<ID3DXBuffer*>(1);  // to see that it is written
    DWORD count = 99;
    ~Loaded() {
        if (mesh) mesh->Release();
        if (adjacency) adjacency->Release();
        if (materials) materials->Release();
        if (effects && effects != reinterpret_cast<ID3DXBuffer*>(1)) effects->Release();
    }
};

struct TexturedVertex {
    D3DXVECTOR3 p, n;
    float u, v;
};

TEST_F(XFiles, TheFixtureLoadsAsD3DXBuildsIt) {
    Loaded x;
    const std::string path = std::string(ORV_SOURCE_DIR) + "/tests/d3dx9_mesh/crate.x";
    x.hr = D3DXLoadMeshFromX(path.c_str(), D3DXMESH_MANAGED, device, &x.adjacency, &x.materials, &x.effects, &x.count,
                             &x.mesh);
    ASSERT_EQ(x.hr, D3D_OK);
    // One effect instance a material, naming no effect since the materials name none.
    ASSERT_NE(x.effects, nullptr);
    ASSERT_EQ(x.effects->GetBufferSize(), 2 * sizeof(D3DXEFFECTINSTANCE));
    for (int i = 0; i < 2; ++i) {
        const D3DXEFFECTINSTANCE& e = static_cast<const D3DXEFFECTINSTANCE*>(x.effects->GetBufferPointer())[i];
        EXPECT_EQ(e.pEffectFilename, nullptr);
        EXPECT_EQ(e.NumDefaults, 0u);
        EXPECT_EQ(e.pDefaults, nullptr);
    }
    EXPECT_EQ(x.mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    // Five positions; vertices 1 and 2 meet the triangle with another normal and are copied.
    ASSERT_EQ(x.mesh->GetNumVertices(), 7u);
    ASSERT_EQ(x.mesh->GetNumFaces(), 3u);

    // Faces sorted by material: the triangle (material 0), then the quad's fan.
    void* p = nullptr;
    ASSERT_EQ(x.mesh->LockIndexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    const WORD* index = static_cast<const WORD*>(p);
    EXPECT_EQ(std::vector<WORD>(index, index + 9), (std::vector<WORD>{5, 4, 6, 0, 1, 2, 0, 2, 3}));
    x.mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    ASSERT_EQ(x.mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
    EXPECT_EQ(std::vector<DWORD>(attributes, attributes + 3), (std::vector<DWORD>{0, 1, 1}));
    x.mesh->UnlockAttributeBuffer();
    D3DXATTRIBUTERANGE table[2];
    DWORD ranges = 0;
    ASSERT_EQ(x.mesh->GetAttributeTable(nullptr, &ranges), D3D_OK);
    ASSERT_EQ(ranges, 2u);
    x.mesh->GetAttributeTable(table, &ranges);
    const D3DXATTRIBUTERANGE want[2] = {{0, 0, 1, 4, 3}, {1, 1, 2, 0, 4}};
    EXPECT_EQ(std::memcmp(table, want, sizeof want), 0);

    // Positions under the frame's translation; the triangle's own normal on its copies.
    ASSERT_EQ(x.mesh->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    const TexturedVertex* v = static_cast<const TexturedVertex*>(p);
    struct Want {
        D3DXVECTOR3 p, n;
        float u, v;
    };
    const Want vertices[7] = {
        {{-1, 1, 0}, {0, 0, -1}, 0, 1},  {{-1, 3, 0}, {0, 0, -1}, 0, 0},   {{1, 3, 0}, {0, 0, -1}, 1, 0},
        {{1, 1, 0}, {0, 0, -1}, 1, 1},   {{2, 4, 1}, {0, 0.6f, -0.8f}, 0.5f, 0.5f},
        {{-1, 3, 0}, {0, 0.6f, -0.8f}, 0, 0}, {{1, 3, 0}, {0, 0.6f, -0.8f}, 1, 0},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR((&v[i].p.x)[k], (&vertices[i].p.x)[k], 1e-6f);
            EXPECT_NEAR((&v[i].n.x)[k], (&vertices[i].n.x)[k], 1e-6f);
        }
        EXPECT_EQ(v[i].u, vertices[i].u);
        EXPECT_EQ(v[i].v, vertices[i].v);
    }
    x.mesh->UnlockVertexBuffer();

    // The materials in the list's order: the referenced one first, then the inline one.
    ASSERT_EQ(x.count, 2u);
    ASSERT_GE(x.materials->GetBufferSize(), 2 * sizeof(D3DXMATERIAL));
    const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(x.materials->GetBufferPointer());
    EXPECT_EQ(std::vector<float>({m[0].MatD3D.Diffuse.r, m[0].MatD3D.Diffuse.g, m[0].MatD3D.Diffuse.b, m[0].MatD3D.Diffuse.a}),
              (std::vector<float>{0.8f, 0.6f, 0.4f, 1.0f}));
    EXPECT_EQ(m[0].MatD3D.Power, 12.5f);
    EXPECT_EQ(m[0].MatD3D.Specular.r, 0.25f);
    EXPECT_EQ(m[0].MatD3D.Emissive.g, 0.1f);
    ASSERT_NE(m[0].pTextureFilename, nullptr);
    EXPECT_STREQ(m[0].pTextureFilename, "crate.bmp");
    // The name lives in the same buffer.
    const char* begin = static_cast<const char*>(x.materials->GetBufferPointer());
    EXPECT_TRUE(m[0].pTextureFilename > begin && m[0].pTextureFilename < begin + x.materials->GetBufferSize());
    EXPECT_EQ(m[1].MatD3D.Diffuse.r, 1.0f);
    EXPECT_EQ(m[1].MatD3D.Diffuse.a, 0.5f);
    EXPECT_EQ(m[1].pTextureFilename, nullptr);

    // The triangle's edge from (1, 3) to (-1, 3) meets the quad's first triangle, whose other
    // diagonal edge meets the second.
    ASSERT_EQ(x.adjacency->GetBufferSize(), 9 * sizeof(DWORD));
    const DWORD* a = static_cast<const DWORD*>(x.adjacency->GetBufferPointer());
    const DWORD none = 0xFFFFFFFFu;
    EXPECT_EQ(std::vector<DWORD>(a, a + 9), (std::vector<DWORD>{none, none, 1, none, 0, 2, 1, none, none}));
}

TEST_F(XFiles, FilesItCannotReadAreRefused) {
    const std::string header = "xof 0303txt 0032\n";
    struct Row {
        const char* what;
        std::string text;
        HRESULT hr;
    };
    const Row rows[] = {
        {"a binary file of no tokens", "xof 0303bin 0032" + std::string(16, '\0'), D3DXERR_INVALIDDATA},
        {"no header", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }", D3DXERR_INVALIDDATA},
        {"a face past the vertices", header + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,3;; }", D3DXERR_INVALIDDATA},
        {"an unclosed object", header + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;", D3DXERR_INVALIDDATA},
        {"a material list that counts wrong",
         header + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 2; 1; 0;; } }",
         D3DXERR_INVALIDDATA},
        {"no mesh at all", header + "Frame Empty { }", D3DXERR_LOADEDMESHASNODATA},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Loaded x;
        x.hr = D3DXLoadMeshFromXInMemory(r.text.data(), static_cast<DWORD>(r.text.size()), D3DXMESH_MANAGED, device,
                                         &x.adjacency, &x.materials, nullptr, &x.count, &x.mesh);
        EXPECT_EQ(x.hr, r.hr);
        EXPECT_EQ(x.mesh, nullptr);
        EXPECT_EQ(x.materials, nullptr);
    }
    // A bare mesh loads, with one grey material and no normals.
    const std::string bare = header + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }";
    Loaded x;
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(bare.data(), static_cast<DWORD>(bare.size()), D3DXMESH_MANAGED, device, nullptr,
                                        &x.materials, nullptr, &x.count, &x.mesh),
              D3D_OK);
    EXPECT_EQ(x.mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ));
    EXPECT_EQ(x.count, 1u);
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXLoadMeshFromX("no such file.x", 0, device, nullptr, nullptr, nullptr, nullptr, &mesh),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXLoadMeshFromX(nullptr, 0, device, nullptr, nullptr, nullptr, nullptr, &mesh), D3DERR_INVALIDCALL);
}

}  // namespace
