// Meshes whose vertices no FVF can say (tangents and binormals beside the normal): made with
// D3DXCreateMesh or CloneMesh, read back, drawn through their declaration, copied back to an
// FVF, optimised, given tangent frames, and reread by UpdateSemantics.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../d3d9/fixture.h"

namespace {

// Takes a small quad through layouts that carry tangents and binormals, and checks the bytes that
// come out. The structs describe vertices as C++ sees them, while kBump describes the wider one to
// Direct3D, so struct and declaration must change together. Tests either clone the quad mesh into
// kBump or create a kBump mesh directly, write or compute vertex data, then lock the buffer again
// and compare. Results are read by casting the locked pointer to the struct. Meshes are reference
// counted, and a last Release that returns 0 shows nothing still holds them.
struct BumpVertex {
    D3DXVECTOR3 p, n;
    float u, v;
    D3DXVECTOR3 tangent, binormal;
};

// Offsets match BumpVertex member by member: 12 bytes each for position and normal, 8 for the
// coordinates from 24, then the tangent at 32 and the binormal at 44, 56 bytes in all. The casts
// of locked vertex data in the tests rely on this.
const D3DVERTEXELEMENT9 kBump[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END(),
};

// The 32-byte layout of D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, so an array of these can be
// copied straight into a mesh of that FVF.
struct TexturedVertex {
    D3DXVECTOR3 p, n;
    float u, v;
};

// A unit quad facing -z, v growing downwards as textures run: (0, 0) at the top left.
const TexturedVertex kQuad[4] = {
    {{0, 1, 0}, {0, 0, -1}, 0, 0},
    {{1, 1, 0}, {0, 0, -1}, 1, 0},
    {{1, 0, 0}, {0, 0, -1}, 1, 1},
    {{0, 0, 0}, {0, 0, -1}, 0, 1},
};
// Two faces sharing the diagonal from 0 to 2. For the first, cross((1, 0, 0), (1, -1, 0)) is (0,
// 0, -1), which agrees with the stored normals.
const WORD kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// SetUp readies the base fixture and then its device, which the meshes below are created on.
class DeclarationMeshes : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }

    // Gives a new mesh holding kQuad; the caller has to release it. The copies fit because the
    // mesh has exactly the 4 vertices and 2 faces of the arrays.
    ID3DXMesh* quad() {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device, &mesh),
                  D3D_OK);
        void* p = nullptr;
        mesh->LockVertexBuffer(0, &p);
        std::memcpy(p, kQuad, sizeof kQuad);
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &p);
        std::memcpy(p, kQuadIndices, sizeof kQuadIndices);
        mesh->UnlockIndexBuffer();
        return mesh;
    }
};

// Starts from an FVF mesh, widens it to kBump, then narrows it again. Elements are matched by what
// they mean, not by where they lie, which the move from a 32-byte to a 56-byte and on to a 20-byte
// vertex shows.
TEST_F(DeclarationMeshes, CloneIntoADeclarationAndBack) {
    ID3DXMesh* source = quad();
    ID3DXMesh* bump = nullptr;
    ASSERT_EQ(source->CloneMesh(D3DXMESH_MANAGED, kBump, device, &bump), D3D_OK);
    // 0 is the answer for a layout that no FVF code describes.
    EXPECT_EQ(bump->GetFVF(), 0u);
    EXPECT_EQ(bump->GetNumBytesPerVertex(), sizeof(BumpVertex));
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(bump->GetDeclaration(decl), D3D_OK);
    // The comparison covers the end marker as well, since kBump includes it.
    EXPECT_EQ(std::memcmp(decl, kBump, sizeof kBump), 0);

    // What both layouts have is copied; the new elements start at zero.
    void* p = nullptr;
    ASSERT_EQ(bump->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    const BumpVertex* v = static_cast<const BumpVertex*>(p);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].p, kQuad[i].p);
        EXPECT_EQ(v[i].n, kQuad[i].n);
        EXPECT_EQ(v[i].u, kQuad[i].u);
        EXPECT_EQ(v[i].v, kQuad[i].v);
        EXPECT_EQ(v[i].tangent, D3DXVECTOR3(0, 0, 0));
    }
    bump->UnlockVertexBuffer();

    // Drawn through a vertex declaration of its elements.
    device->BeginScene();
    // Drawing leaves the mesh's declaration bound on the device, and that is what the lines below
    // read back.
    EXPECT_EQ(bump->DrawSubset(0), D3D_OK);
    device->EndScene();
    IDirect3DVertexDeclaration9* bound = nullptr;
    ASSERT_EQ(device->GetVertexDeclaration(&bound), D3D_OK);
    ASSERT_NE(bound, nullptr);
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
    // On the way in, the room in the array, with one place for the end marker; on the way out, the
    // elements written.
    UINT count = MAXD3DDECLLENGTH + 1;
    ASSERT_EQ(bound->GetDeclaration(elements, &count), D3D_OK);
    // Five elements and the end marker.
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(std::memcmp(elements, kBump, sizeof kBump), 0);
    // GetVertexDeclaration added a reference for the caller.
    bound->Release();

    // Back to an FVF: the texture coordinates survive; and an optimised copy keeps the layout.
    ID3DXMesh* back = nullptr;
    ASSERT_EQ(bump->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_TEX1, device, &back), D3D_OK);
    ASSERT_EQ(back->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    // This vertex is five floats, three of position and two of texture coordinates, so float 3 + 5
    // * 2 = 13 is the u of vertex 2.
    EXPECT_EQ(static_cast<const float*>(p)[3 + 5 * 2], kQuad[2].u);
    back->UnlockVertexBuffer();
    ID3DXMesh* optimized = nullptr;
    // The cast turns the bitwise or of two different enumerations into plain integer arithmetic.
    ASSERT_EQ(bump->Optimize(DWORD(D3DXMESHOPT_ATTRSORT) | D3DXMESH_MANAGED, nullptr, nullptr, nullptr, nullptr,
                             &optimized),
              D3D_OK);
    EXPECT_EQ(optimized->GetNumBytesPerVertex(), sizeof(BumpVertex));
    EXPECT_EQ(optimized->GetFVF(), 0u);
    EXPECT_EQ(optimized->Release(), 0u);
    EXPECT_EQ(back->Release(), 0u);
    // A count of 0 here also shows that neither the draw nor the two copies kept hold of the mesh.
    EXPECT_EQ(bump->Release(), 0u);
    EXPECT_EQ(source->Release(), 0u);
}

TEST_F(DeclarationMeshes, CreateMeshTakesAnyOneStreamDeclaration) {
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(3, 5, D3DXMESH_MANAGED, kBump, device, &mesh), D3D_OK);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), sizeof(BumpVertex));
    // Starts at a value other than the expected 0, so the call has to write it. A new mesh has no
    // attribute table yet.
    DWORD ranges = 7;
    mesh->GetAttributeTable(nullptr, &ranges);
    EXPECT_EQ(ranges, 0u);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(mesh->GetVertexBuffer(&vb), D3D_OK);
    D3DVERTEXBUFFER_DESC desc;
    vb->GetDesc(&desc);
    // Five vertices of 56 bytes, 280 in all, with no padding.
    EXPECT_EQ(desc.Size, 5 * sizeof(BumpVertex));
    EXPECT_EQ(desc.FVF, 0u);
    vb->Release();
    EXPECT_EQ(mesh->Release(), 0u);

    // The declarations differ in length, so a row holds its own in a vector, end marker included.
    struct Row {
        const char* what;
        std::vector<D3DVERTEXELEMENT9> decl;
    };
    // Each row breaks one rule: a second stream, a missing position, or a type number beyond those
    // Direct3D 9 defines.
    const Row refused[] = {
        {"two streams",
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
          D3DDECL_END()}},
        {"no position", {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0}, D3DDECL_END()}},
        {"an unknown type",
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, 40, 0, D3DDECLUSAGE_TANGENT, 0},
          D3DDECL_END()}},
    };
    for (const Row& r : refused) {
        SCOPED_TRACE(r.what);
        // A dummy that is not NULL, so the check after the call shows that a refusal clears the
        // output.
        ID3DXMesh* m = reinterpret_cast<ID3DXMesh*>(1);
        EXPECT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, r.decl.data(), device, &m), D3DERR_INVALIDCALL);
        EXPECT_EQ(m, nullptr);
    }
}

// The reference pages define D3DXComputeTangent as D3DXComputeTangentFrameEx with the u
// partial written to the binormal and the v partial, made from the normal and u, to the
// tangent; that is what is checked here, odd as the names make it look.
TEST_F(DeclarationMeshes, ComputeTangentWritesTheUPartialToTheBinormalAsDocumented) {
    ID3DXMesh* source = quad();
    ID3DXMesh* bump = nullptr;
    ASSERT_EQ(source->CloneMesh(D3DXMESH_MANAGED, kBump, device, &bump), D3D_OK);
    // The clone has its own buffers and does not need the source any longer.
    source->Release();
    struct Row {
        const char* what;
        // D3DX_DEFAULT for an index means that output is not wanted.
        DWORD tangent_index, binormal_index;
        D3DXVECTOR3 tangent, binormal;
    };
    const Row rows[] = {
        // u grows along +x; cross(normal, u) is -y, the way v grows.
        {"both", 0, 0, {0, -1, 0}, {1, 0, 0}},
        {"the tangent only", 0, D3DX_DEFAULT, {0, -1, 0}, {7, 7, 7}},
        {"the binormal only", D3DX_DEFAULT, 0, {7, 7, 7}, {1, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        void* p = nullptr;
        bump->LockVertexBuffer(0, &p);
        for (int i = 0; i < 4; ++i) {
            // Overwrites what the previous row computed. The value 7 is one no result here can
            // have, so an output that was not asked for must still read 7 afterwards.
            static_cast<BumpVertex*>(p)[i].tangent = D3DXVECTOR3(7, 7, 7);
            static_cast<BumpVertex*>(p)[i].binormal = D3DXVECTOR3(7, 7, 7);
        }
        bump->UnlockVertexBuffer();
        ASSERT_EQ(D3DXComputeTangent(bump, 0, r.tangent_index, r.binormal_index, 0, nullptr), D3D_OK);
        bump->LockVertexBuffer(D3DLOCK_READONLY, &p);
        for (int i = 0; i < 4; ++i) {
            const BumpVertex& v = static_cast<const BumpVertex*>(p)[i];
            for (int k = 0; k < 3; ++k) {
                // Steps through x, y and z as three consecutive floats, so a failure is reported
                // per component.
                EXPECT_NEAR((&v.tangent.x)[k], (&r.tangent.x)[k], 1e-6f) << i;
                EXPECT_NEAR((&v.binormal.x)[k], (&r.binormal.x)[k], 1e-6f) << i;
            }
        }
        bump->UnlockVertexBuffer();
    }
    // No coordinates of that stage, nothing to write, or no mesh: refused.
    EXPECT_EQ(D3DXComputeTangent(bump, 1, 0, 0, 0, nullptr), D3DERR_INVALIDCALL);
    // kBump has a tangent and a binormal with usage index 0 only, so index 1 names nothing to
    // write to.
    EXPECT_EQ(D3DXComputeTangent(bump, 0, 1, 1, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeTangent(bump, 0, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeTangent(bump, D3DX_DEFAULT, 0, 0, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeTangent(nullptr, 0, 0, 0, 0, nullptr), D3DERR_INVALIDCALL);
    // Normals come from the declaration too.
    ASSERT_EQ(D3DXComputeNormals(bump, nullptr), D3D_OK);
    EXPECT_EQ(bump->Release(), 0u);
}

// A quad whose texture is sheared: u = x + y and v = -y, so position grows with u along +x
// and with v along (1, -1, 0), and the two partials are not perpendicular.
TEST_F(DeclarationMeshes, TangentFramesOrthogonaliseAsTheOptionsSay) {
    // The length of each component in the unit vector along (1, -1, 0), about 0.7071.
    const float s = std::sqrt(0.5f);
    struct Row {
        const char* what;
        DWORD options;
        D3DXVECTOR3 u, v, n;
    };
    // The partials come out at unit length. With the normal (0, 0, -1), cross(normal, u) for u =
    // (1, 0, 0) gives v = (0, -1, 0), and cross(v, normal) for v = (s, -s, 0) gives u = (s, s, 0).
    // Clockwise winding flips the normal to (0, 0, 1), and v turns to (0, 1, 0) with it.
    const Row rows[] = {
        {"left as they are", D3DXTANGENT_DONT_ORTHOGONALIZE, {1, 0, 0}, {s, -s, 0}, {0, 0, -1}},
        {"v from the normal and u", D3DXTANGENT_ORTHOGONALIZE_FROM_U, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {"u from v and the normal", D3DXTANGENT_ORTHOGONALIZE_FROM_V, {s, s, 0}, {s, -s, 0}, {0, 0, -1}},
        // Neither flag: u keeps its direction and v is made perpendicular to it.
        {"from both", 0, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        // The stored normals are (0, 1, 0) here, which the faces' own replace.
        {"with normals from the faces", D3DXTANGENT_CALCULATE_NORMALS | D3DXTANGENT_ORTHOGONALIZE_FROM_U,
         {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {"wound clockwise", D3DXTANGENT_CALCULATE_NORMALS | D3DXTANGENT_WIND_CW | D3DXTANGENT_ORTHOGONALIZE_FROM_U,
         {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    const D3DXVECTOR3 stored_normal = D3DXVECTOR3(0, 0, -1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, kBump, device, &mesh), D3D_OK);
        void* p = nullptr;
        mesh->LockVertexBuffer(0, &p);
        BumpVertex* v = static_cast<BumpVertex*>(p);
        for (int i = 0; i < 4; ++i) {
            v[i].p = kQuad[i].p;
            // When normals are to be calculated, the stored one is wrong on purpose: (0, 1, 0)
            // lies in the quad's plane, so a right answer cannot have come from it.
            v[i].n = (r.options & D3DXTANGENT_CALCULATE_NORMALS) ? D3DXVECTOR3(0, 1, 0) : stored_normal;
            // Solving u = x + y and v = -y gives x = u + v and y = -v. One step of u therefore
            // moves the position by (1, 0, 0) and one step of v by (1, -1, 0).
            v[i].u = kQuad[i].p.x + kQuad[i].p.y;
            v[i].v = -kQuad[i].p.y;
        }
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &p);
        std::memcpy(p, kQuadIndices, sizeof kQuadIndices);
        mesh->UnlockIndexBuffer();
        // Into a copy, the source left alone.
        ID3DXMesh* out = nullptr;
        ID3DXBuffer* mapping = nullptr;
        // Here the u partial goes to the tangent and the v partial to the binormal. The three
        // floats are the thresholds for partial edges, singular points and normal edges, which
        // govern where vertices are split. Without the in-place option the result needs the output
        // mesh.
        ASSERT_EQ(D3DXComputeTangentFrameEx(mesh, D3DDECLUSAGE_TEXCOORD, 0, D3DDECLUSAGE_TANGENT, 0,
                                            D3DDECLUSAGE_BINORMAL, 0, D3DDECLUSAGE_NORMAL, 0, r.options, nullptr,
                                            0.01f, 0.25f, 0.01f, &out, &mapping),
                  D3D_OK);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(mapping->GetBufferSize(), 4 * sizeof(DWORD));
        const DWORD* m = static_cast<const DWORD*>(mapping->GetBufferPointer());
        // For each output vertex the mapping names the source vertex it came from. 0, 1, 2, 3
        // means that nothing was split or reordered, which the comparison by index below depends
        // on.
        EXPECT_EQ(std::vector<DWORD>(m, m + 4), (std::vector<DWORD>{0, 1, 2, 3}));
        mapping->Release();
        out->LockVertexBuffer(D3DLOCK_READONLY, &p);
        for (int i = 0; i < 4; ++i) {
            const BumpVertex& got = static_cast<const BumpVertex*>(p)[i];
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR((&got.tangent.x)[k], (&r.u.x)[k], 1e-5f) << i;
                EXPECT_NEAR((&got.binormal.x)[k], (&r.v.x)[k], 1e-5f) << i;
                EXPECT_NEAR((&got.n.x)[k], (&r.n.x)[k], 1e-5f) << i;
            }
        }
        out->UnlockVertexBuffer();
        mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
        // The source's tangents were never written after creation, so zero shows that the result
        // went into the copy alone.
        EXPECT_EQ(static_cast<const BumpVertex*>(p)[0].tangent, D3DXVECTOR3(0, 0, 0));
        mesh->UnlockVertexBuffer();
        EXPECT_EQ(out->Release(), 0u);
        EXPECT_EQ(mesh->Release(), 0u);
    }
}

TEST_F(DeclarationMeshes, TangentFrameRefusals) {
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, kBump, device, &mesh), D3D_OK);
    // The inputs that vary between refusals; the remaining arguments are fixed in the call in the
    // loop.
    struct Row {
        const char* what;
        DWORD texture, u_usage, options;
        bool out;
    };
    // The call passes no output mesh, so the rows aimed at another fault set
    // D3DXTANGENT_GENERATE_IN_PLACE; without it they would be refused for the missing output
    // instead. The row with options 0 tests just that.
    const Row rows[] = {
        {"FROM_U with FROM_V", D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TANGENT,
         D3DXTANGENT_GENERATE_IN_PLACE | D3DXTANGENT_ORTHOGONALIZE_FROM_U | D3DXTANGENT_ORTHOGONALIZE_FROM_V, false},
        {"DONT_ORTHOGONALIZE with FROM_U", D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TANGENT,
         D3DXTANGENT_GENERATE_IN_PLACE | D3DXTANGENT_DONT_ORTHOGONALIZE | D3DXTANGENT_ORTHOGONALIZE_FROM_U, false},
        {"both weightings", D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TANGENT,
         D3DXTANGENT_GENERATE_IN_PLACE | D3DXTANGENT_WEIGHT_BY_AREA | D3DXTANGENT_WEIGHT_EQUAL, false},
        {"a copy with nowhere to go", D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TANGENT, 0, false},
        {"partials with no coordinates", D3DX_DEFAULT, D3DDECLUSAGE_TANGENT, D3DXTANGENT_GENERATE_IN_PLACE, false},
        {"an output the vertices lack", D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_PSIZE, D3DXTANGENT_GENERATE_IN_PLACE, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(D3DXComputeTangentFrameEx(mesh, r.texture, 0, r.u_usage, 0, D3DX_DEFAULT, 0, D3DX_DEFAULT, 0,
                                            r.options, nullptr, 0, 0, 0, nullptr, nullptr),
                  D3DERR_INVALIDCALL);
    }
    // Normals alone need no coordinates.
    EXPECT_EQ(D3DXComputeTangentFrameEx(mesh, D3DX_DEFAULT, 0, D3DX_DEFAULT, 0, D3DX_DEFAULT, 0, D3DDECLUSAGE_NORMAL,
                                        0, D3DXTANGENT_GENERATE_IN_PLACE | D3DXTANGENT_CALCULATE_NORMALS, nullptr, 0,
                                        0, 0, nullptr, nullptr),
              D3D_OK);
    // This shorter form has no parameter for an output mesh, so it works on the mesh itself, and
    // takes options of 0.
    EXPECT_EQ(D3DXComputeTangentFrame(mesh, 0), D3D_OK);
    EXPECT_EQ(D3DXComputeTangentFrame(nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(DeclarationMeshes, UpdateSemanticsRereadsTheSameBytes) {
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, kBump, device, &mesh), D3D_OK);
    void* p = nullptr;
    mesh->LockVertexBuffer(0, &p);
    // A recognisable value at bytes 32 to 43 of vertex 1, to be found again after the layout is
    // renamed.
    static_cast<BumpVertex*>(p)[1].tangent = D3DXVECTOR3(1, 2, 3);
    mesh->UnlockVertexBuffer();
    // The tangent and binormal read as two more sets of three texture coordinates: a layout
    // an FVF can say, so the mesh has that FVF from now on.
    D3DVERTEXELEMENT9 as_coordinates[6];
    // Six entries, the five elements and the end marker, the same size as kBump.
    std::memcpy(as_coordinates, kBump, sizeof kBump);
    as_coordinates[3].Usage = as_coordinates[4].Usage = D3DDECLUSAGE_TEXCOORD;
    // Index 0 is taken by the existing coordinates, so the two renamed elements become sets 1 and
    // 2.
    as_coordinates[3].UsageIndex = 1;
    as_coordinates[4].UsageIndex = 2;
    ASSERT_EQ(mesh->UpdateSemantics(as_coordinates), D3D_OK);
    // Set 0 keeps the default of two floats and sets 1 and 2 have three. That is 12 + 12 + 8 + 12
    // + 12 = 56 bytes, the same vertex size as before.
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2);
    EXPECT_EQ(mesh->GetFVF(), fvf);
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(decl), D3D_OK);
    EXPECT_EQ(std::memcmp(decl, as_coordinates, sizeof as_coordinates), 0);
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
    // Read through the old struct: the bytes have not moved, only their meaning in the declaration
    // has.
    EXPECT_EQ(static_cast<const BumpVertex*>(p)[1].tangent, D3DXVECTOR3(1, 2, 3));
    mesh->UnlockVertexBuffer();

    // Another vertex size, or none at all, is refused and changes nothing.
    const D3DVERTEXELEMENT9 shorter[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    // 12 bytes against the mesh's 56. The cast is needed because UpdateSemantics takes a pointer
    // to non-const elements.
    EXPECT_EQ(mesh->UpdateSemantics(const_cast<D3DVERTEXELEMENT9*>(shorter)), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->UpdateSemantics(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->GetFVF(), fvf);
    // Going back to tangents and binormals leaves the FVFs again, so GetFVF returns to 0.
    ASSERT_EQ(mesh->UpdateSemantics(const_cast<D3DVERTEXELEMENT9*>(kBump)), D3D_OK);
    EXPECT_EQ(mesh->GetFVF(), 0u);
    EXPECT_EQ(mesh->Release(), 0u);
}

}  // namespace
