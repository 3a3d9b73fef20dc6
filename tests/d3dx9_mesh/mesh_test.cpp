// The D3DX shapes and the mesh object: counts, bounds, normals and winding read back through
// the mesh's buffers; the mesh's own calls; and subsets drawn on a device with a shader pair
// of our compiler.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../d3d9/fixture.h"

namespace {

// Laid over locked vertex buffers by a cast, so it must stay 24 bytes with the position at 0 and
// the normal at 12. A new or moved member would break each test that reads or writes through it.
struct Vertex {
    D3DXVECTOR3 p, n;
};

// The vertices and faces of a D3DFVF_XYZ | D3DFVF_NORMAL mesh.
struct Contents {
    std::vector<Vertex> vertices;
    // Three a face, widened to 32 bits whatever the mesh stores, so that meshes of either index
    // size compare directly.
    std::vector<uint32_t> indices;
};

// Copies both buffers out, so the result stays good after the mesh is changed or released. It fits
// only meshes with the 24-byte vertex above. The locks are checked with EXPECT because a gtest
// ASSERT returns without a value, which a function returning Contents cannot do.
Contents read(ID3DXMesh* mesh) {
    Contents c;
    void* p = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    const Vertex* v = static_cast<const Vertex*>(p);
    c.vertices.assign(v, v + mesh->GetNumVertices());
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i)
        c.indices.push_back((mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<const uint32_t*>(p)[i]
                                                                  : static_cast<const uint16_t*>(p)[i]);
    mesh->UnlockIndexBuffer();
    return c;
}

// Gives each test a fresh device, since gtest runs SetUp before every test.
class Meshes : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }
};

using Make = std::function<HRESULT(IDirect3DDevice9*, ID3DXMesh**, ID3DXBuffer**)>;

TEST_F(Meshes, ShapesHaveTheirCountsBoundsNormalsAndWinding) {
    struct Row {
        const char* what;
        // Wraps a creation call whose size arguments are already fixed, so that shapes with
        // different parameters share one loop.
        Make make;
        // Only the vertex count may be left at 0. The face count is compared for every row and
        // also sizes the adjacency checks.
        DWORD vertices, faces;  // 0: not checked
        // The corners of the bounding box the actual vertices reach, not those of the ideal shape.
        // Six sides round the torus's tube put its highest vertices at 0.5 * sin 60 = 0.433, not
        // at 0.5.
        D3DXVECTOR3 low, high;
        // Where a vertex's normal must point away from, or NULL when the shape is not convex.
        std::function<D3DXVECTOR3(const D3DXVECTOR3&)> inside;
        DWORD open_edges;  // adjacency entries with no face across; ~0u: not checked
    };
    // Enough for a convex shape centred on the origin: there, away from the centre is outwards.
    auto origin = [](const D3DXVECTOR3&) { return D3DXVECTOR3(0, 0, 0); };
    // The counts are written as sums that follow the tessellation. The cylinder has 6 slices and 2
    // stacks: two cap centres, three rings for the side and two more for the cap rims make 2 + 6 *
    // 5 = 32 vertices. Each cap takes 6 triangles and each stack 12, so 36 faces.
    const Row rows[] = {
        {"box 1 x 2 x 3", [](auto d, auto m, auto a) { return D3DXCreateBox(d, 1, 2, 3, m, a); }, 24, 12,
         {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}, origin, 0},
        {"sphere of radius 2, 8 slices, 4 stacks", [](auto d, auto m, auto a) { return D3DXCreateSphere(d, 2, 8, 4, m, a); },
         2 + 8 * 3, 2 * 8 * 3, {-2, -2, -2}, {2, 2, 2}, origin, 0},
        {"cylinder narrowing from 1 to 0.5 over 3", [](auto d, auto m, auto a) { return D3DXCreateCylinder(d, 1, 0.5f, 3, 6, 2, m, a); },
         2 + 6 * (3 + 2), 2 * 6 + 2 * 6 * 2, {-1, -0.8660254f, -1.5f}, {1, 0.8660254f, 1.5f}, origin, 0},
        {"torus of tube 0.5 on a ring of 2", [](auto d, auto m, auto a) { return D3DXCreateTorus(d, 0.5f, 2, 6, 8, m, a); },
         6 * 8, 2 * 6 * 8, {-2.5f, -2.5f, -0.4330127f}, {2.5f, 2.5f, 0.4330127f},
         [](const D3DXVECTOR3& p) {
             // The nearest point on the circle in the middle of the tube: drop z, then stretch to
             // the ring's radius of 2. For a vertex at (2.5, 0, 0) that is (2, 0, 0), and the
             // normal must point along (0.5, 0, 0). The origin would not do, since the inner side
             // of the tube faces it.
             D3DXVECTOR3 ring(p.x, p.y, 0);
             D3DXVec3Normalize(&ring, &ring);
             return ring * 2.0f;
         },
         0},
        {"hexagon of side 1", [](auto d, auto m, auto a) { return D3DXCreatePolygon(d, 1, 6, m, a); }, 7, 6,
         {-1, -0.8660254f, 0}, {1, 0.8660254f, 0}, [](const D3DXVECTOR3& p) { return p - D3DXVECTOR3(0, 0, 1); }, 6},
        {"teapot", [](auto d, auto m, auto a) { return D3DXCreateTeapot(d, m, a); }, 0, 2256,
         {-1.5f, -0.7875f, -1}, {1.7f, 0.7875f, 1}, nullptr, ~0u},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ASSERT_EQ(r.make(device, &mesh, &adjacency), D3D_OK);
        EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
        EXPECT_EQ(mesh->GetNumBytesPerVertex(), 24u);
        if (r.vertices) { EXPECT_EQ(mesh->GetNumVertices(), r.vertices); }
        EXPECT_EQ(mesh->GetNumFaces(), r.faces);
        Contents c = read(mesh);

        // Starts inside out, so that the first vertex replaces both corners.
        D3DXVECTOR3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
        for (const Vertex& v : c.vertices) {
            D3DXVec3Minimize(&low, &low, &v.p);
            D3DXVec3Maximize(&high, &high, &v.p);
            EXPECT_NEAR(D3DXVec3Length(&v.n), 1.0f, 1e-4f);
            if (r.inside) {
                // For the hexagon this comes to (0, 0, 1) at every vertex, so its normals must not
                // point towards -z.
                D3DXVECTOR3 away = v.p - r.inside(v.p);
                // The small negative bound lets a normal at right angles to this direction pass in
                // spite of rounding.
                EXPECT_GE(D3DXVec3Dot(&v.n, &away), -1e-5f);
            }
        }
        for (int k = 0; k < 3; ++k) {
            // Steps through x, y and z as an array, which works because a D3DXVECTOR3 is three
            // floats in a row.
            EXPECT_NEAR((&low.x)[k], (&r.low.x)[k], 0.07f) << "low " << k;
            EXPECT_NEAR((&high.x)[k], (&r.high.x)[k], 0.07f) << "high " << k;
        }
        // Clockwise as seen from where the normals point: the front under D3DCULL_CCW.
        int backwards = 0;
        for (size_t f = 0; f < c.indices.size() / 3; ++f) {
            const Vertex &a = c.vertices[c.indices[f * 3]], &b = c.vertices[c.indices[f * 3 + 1]],
                         &d = c.vertices[c.indices[f * 3 + 2]];
            // The sum of the three vertex normals stands for the side the face should show, since
            // the mesh stores no face normals.
            D3DXVECTOR3 e1 = b.p - a.p, e2 = d.p - a.p, n, facing = a.n + b.n + d.n;
            // With clockwise corners this product points at the viewer. Seen from -z, (-1, -1, 0),
            // (-1, 1, 0), (1, 1, 0) run clockwise; the edges are (0, 2, 0) and (2, 2, 0), and
            // their product is (0, 0, -4), towards -z.
            D3DXVec3Cross(&n, &e1, &e2);
            // A face of no area would give a zero product, and its winding could not be judged.
            EXPECT_GT(D3DXVec3Length(&n), 0.0f) << "face " << f << " has no area";
            // Counted rather than checked face by face, so that a shape wound the wrong way gives
            // one failure and not thousands.
            backwards += D3DXVec3Dot(&n, &facing) <= 0.0f;
        }
        EXPECT_EQ(backwards, 0);

        // Adjacency: three entries a face, each pair of neighbours naming each other.
        ASSERT_NE(adjacency, nullptr);
        // An ASSERT, because the loop below reads this many entries straight from the buffer.
        ASSERT_EQ(adjacency->GetBufferSize(), r.faces * 3 * sizeof(DWORD));
        const DWORD* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
        DWORD open = 0;
        // Entry i belongs to face i / 3. If adj[7] is 5, face 2 borders face 5, so one of adj[15],
        // adj[16] and adj[17] must be 2.
        for (DWORD i = 0; i < r.faces * 3; ++i) {
            if (adj[i] == 0xFFFFFFFFu) {
                ++open;
                continue;
            }
            // Has to stop the test before the value is used to index the buffer.
            ASSERT_LT(adj[i], r.faces);
            const DWORD* back = adj + adj[i] * 3;
            EXPECT_TRUE(back[0] == i / 3 || back[1] == i / 3 || back[2] == i / 3) << "face " << i / 3;
        }
        // A closed shape has no open edge. The hexagon is a fan of six triangles, each with one
        // edge on the rim, hence its 6.
        if (r.open_edges != ~0u) { EXPECT_EQ(open, r.open_edges); }

        DWORD ranges = 0;
        // Asked twice: with no array for the number of ranges, then with room for them.
        ASSERT_EQ(mesh->GetAttributeTable(nullptr, &ranges), D3D_OK);
        // Must hold before the next call, which writes its ranges into a single struct.
        ASSERT_EQ(ranges, 1u);
        D3DXATTRIBUTERANGE range;
        ASSERT_EQ(mesh->GetAttributeTable(&range, &ranges), D3D_OK);
        EXPECT_EQ(range.AttribId, 0u);
        EXPECT_EQ(range.FaceCount, r.faces);
        // The one range has to reach the last vertex of the mesh.
        EXPECT_EQ(range.VertexStart + range.VertexCount, mesh->GetNumVertices());
        adjacency->Release();
        EXPECT_EQ(mesh->Release(), 0u);
    }
}

// Every row spoils one argument and keeps the others usable, so a refusal can be put down to that
// argument. In the last row, 16-bit indices reach 65536 vertices at most and 70000 are asked for.
TEST_F(Meshes, ShapesRefuseWhatTheyCannotBuild) {
    // A pointer that is not null and is never followed: it shows whether a failing call writes
    // NULL to its output. The lambdas capture this variable by reference, so all of them write
    // here.
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
    const std::pair<const char*, std::function<HRESULT()>> rows[] = {
        {"box of negative width", [&] { return D3DXCreateBox(device, -1, 1, 1, &mesh, nullptr); }},
        {"sphere of one slice", [&] { return D3DXCreateSphere(device, 1, 1, 4, &mesh, nullptr); }},
        {"sphere of one stack", [&] { return D3DXCreateSphere(device, 1, 4, 1, &mesh, nullptr); }},
        {"sphere of negative radius", [&] { return D3DXCreateSphere(device, -1, 4, 4, &mesh, nullptr); }},
        {"cylinder of no stacks", [&] { return D3DXCreateCylinder(device, 1, 1, 1, 4, 0, &mesh, nullptr); }},
        {"torus of two sides", [&] { return D3DXCreateTorus(device, 0.5f, 1, 2, 4, &mesh, nullptr); }},
        {"polygon of two sides", [&] { return D3DXCreatePolygon(device, 1, 2, &mesh, nullptr); }},
        {"teapot without a device", [&] { return D3DXCreateTeapot(nullptr, &mesh, nullptr); }},
        {"mesh of no faces", [&] { return D3DXCreateMeshFVF(0, 3, 0, D3DFVF_XYZ, device, &mesh); }},
        {"mesh without a position", [&] { return D3DXCreateMeshFVF(1, 3, 0, D3DFVF_NORMAL, device, &mesh); }},
        {"16-bit indices for 70000 vertices",
         [&] { return D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh); }},
    };
    for (const auto& r : rows) {
        // Set again for each row, as the call before should have left NULL, and a call that wrote
        // nothing would then pass.
        mesh = reinterpret_cast<ID3DXMesh*>(1);
        EXPECT_EQ(r.second(), D3DERR_INVALIDCALL) << r.first;
        EXPECT_EQ(mesh, nullptr) << r.first;
    }
    // Kept out of the table because there is no output to look at afterwards.
    EXPECT_EQ(D3DXCreateBox(device, 1, 1, 1, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Meshes, VertexFormatsAndTheirDeclarations) {
    // The size bits of texture sets: two a set from bit 16, 1 for three floats, 3 for one.
    constexpr DWORD kThreeFloatsInSet1 = 1u << 18, kOneFloatInSet0 = 3u << 16;
    struct Row {
        DWORD fvf;
        UINT size;
        std::vector<std::pair<BYTE, BYTE>> elements;  // usage and type, in order
    };
    // Sizes are sums over the elements. The third row is 12 for the position, 4 for each of two
    // colours, 8 for the first texture set and 12 for the second: 40. The last is 12 + 8 + 12 + 4
    // = 36.
    const Row rows[] = {
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24, {{D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3}, {D3DDECLUSAGE_NORMAL, D3DDECLTYPE_FLOAT3}}},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20, {{D3DDECLUSAGE_POSITIONT, D3DDECLTYPE_FLOAT4}, {D3DDECLUSAGE_COLOR, D3DDECLTYPE_D3DCOLOR}}},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 | kThreeFloatsInSet1, 40,
         {{D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3},
          {D3DDECLUSAGE_COLOR, D3DDECLTYPE_D3DCOLOR},
          {D3DDECLUSAGE_COLOR, D3DDECLTYPE_D3DCOLOR},
          {D3DDECLUSAGE_TEXCOORD, D3DDECLTYPE_FLOAT2},
          {D3DDECLUSAGE_TEXCOORD, D3DDECLTYPE_FLOAT3}}},
        {D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1 | kOneFloatInSet0, 36,
         {{D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3},
          {D3DDECLUSAGE_BLENDWEIGHT, D3DDECLTYPE_FLOAT2},
          {D3DDECLUSAGE_NORMAL, D3DDECLTYPE_FLOAT3},
          {D3DDECLUSAGE_TEXCOORD, D3DDECLTYPE_FLOAT1}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fvf);
        EXPECT_EQ(D3DXGetFVFVertexSize(r.fvf), r.size);
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3DXDeclaratorFromFVF(r.fvf, decl), D3D_OK);
        // Where the next element must start. Elements are packed with no gaps, so the sum of the
        // sizes so far is the expected offset.
        WORD offset = 0;
        size_t i = 0;
        for (; i < r.elements.size(); ++i) {
            EXPECT_EQ(decl[i].Stream, 0);
            EXPECT_EQ(decl[i].Offset, offset);
            EXPECT_EQ(decl[i].Usage, r.elements[i].first);
            EXPECT_EQ(decl[i].Type, r.elements[i].second);
            // Bytes of each type, indexed by the D3DDECLTYPE value: FLOAT1 to FLOAT4 are 0 to 3
            // and D3DCOLOR is 4. A row with any type beyond these needs more entries here.
            static const WORD kBytes[] = {4, 8, 12, 16, 4};
            offset += kBytes[decl[i].Type];
        }
        EXPECT_EQ(decl[i].Stream, 0xFF);
        // Once the loop has passed the last element, the running offset is the size of the whole
        // vertex.
        EXPECT_EQ(offset, r.size);
        DWORD back = 0;
        ASSERT_EQ(D3DXFVFFromDeclarator(decl, &back), D3D_OK);
        EXPECT_EQ(back, r.fvf);
    }
    // A declaration out of the FVF's order has no FVF.
    D3DVERTEXELEMENT9 swapped[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                   {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    DWORD fvf = 1;
    EXPECT_EQ(D3DXFVFFromDeclarator(swapped, &fvf), D3DERR_INVALIDCALL);
    // A format without a position has no size.
    EXPECT_EQ(D3DXGetFVFVertexSize(D3DFVF_NORMAL), 0u);
}

// Follows one small mesh through its life: its buffers, its device, its base interface, and then
// its attribute buffer and table, where the order of the locks matters.
TEST_F(Meshes, AMeshOwnsItsBuffersAndAttributes) {
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_DIFFUSE, device, &mesh), D3D_OK);
    EXPECT_EQ(mesh->GetNumFaces(), 2u);
    EXPECT_EQ(mesh->GetNumVertices(), 4u);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 16u);
    EXPECT_EQ(mesh->GetOptions(), static_cast<DWORD>(D3DXMESH_MANAGED | D3DXMESH_32BIT));

    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    // Each Get call hands out a reference of its own. Both buffers and the device below are
    // released again, or the count at the end would not come down as expected.
    ASSERT_EQ(mesh->GetVertexBuffer(&vb), D3D_OK);
    ASSERT_EQ(mesh->GetIndexBuffer(&ib), D3D_OK);
    D3DVERTEXBUFFER_DESC vd;
    D3DINDEXBUFFER_DESC id;
    vb->GetDesc(&vd);
    ib->GetDesc(&id);
    // Four vertices of 16 bytes, 12 of position and 4 of colour. The index buffer is two faces of
    // three 4-byte indices, 24 bytes.
    EXPECT_EQ(vd.Size, 64u);
    EXPECT_EQ(vd.FVF, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    EXPECT_EQ(vd.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(id.Format, D3DFMT_INDEX32);
    EXPECT_EQ(id.Size, 24u);
    vb->Release();
    ib->Release();
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(mesh->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    owner->Release();

    // The base interface is the same object.
    ID3DXBaseMesh* base = nullptr;
    ASSERT_EQ(mesh->QueryInterface(IID_ID3DXBaseMesh, reinterpret_cast<void**>(&base)), S_OK);
    EXPECT_EQ(base, static_cast<ID3DXBaseMesh*>(mesh));
    base->Release();

    // A new mesh has no attribute table; the attribute buffer is one DWORD a face.
    DWORD ranges = 5;
    ASSERT_EQ(mesh->GetAttributeTable(nullptr, &ranges), D3D_OK);
    EXPECT_EQ(ranges, 0u);
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
    // Two ids that are not in sequence from 0, and differ, so a face number cannot pass for an
    // attribute.
    attributes[0] = 3;
    attributes[1] = 7;
    ASSERT_EQ(mesh->UnlockAttributeBuffer(), D3D_OK);
    // The fields are the id, first face, face count, first vertex and vertex count. Attribute 3
    // has face 0 on vertices 0 to 2, and attribute 7 has face 1 on vertices 1 to 3.
    const D3DXATTRIBUTERANGE table[2] = {{3, 0, 1, 0, 3}, {7, 1, 1, 1, 3}};
    ASSERT_EQ(mesh->SetAttributeTable(table, 2), D3D_OK);
    D3DXATTRIBUTERANGE got[2];
    ASSERT_EQ(mesh->GetAttributeTable(got, &ranges), D3D_OK);
    EXPECT_EQ(ranges, 2u);
    // Comparing bytes is enough because a range is five DWORDs with no padding between them.
    EXPECT_EQ(std::memcmp(got, table, sizeof table), 0);
    // Reading the attributes keeps the table; writing them drops it.
    ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
    EXPECT_EQ(attributes[1], 7u);
    mesh->UnlockAttributeBuffer();
    mesh->GetAttributeTable(nullptr, &ranges);
    EXPECT_EQ(ranges, 2u);
    // Nothing is written here. Taking the lock without D3DLOCK_READONLY is already enough to drop
    // the table.
    mesh->LockAttributeBuffer(0, &attributes);
    mesh->UnlockAttributeBuffer();
    mesh->GetAttributeTable(nullptr, &ranges);
    EXPECT_EQ(ranges, 0u);

    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(decl), D3D_OK);
    EXPECT_EQ(decl[1].Usage, D3DDECLUSAGE_COLOR);
    EXPECT_EQ(decl[2].Stream, 0xFF);
    // The array may be NULL, as above, but the count may not.
    EXPECT_EQ(mesh->GetAttributeTable(nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->LockVertexBuffer(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->Release(), 0u);
}

// Clones one sphere into formats that add an element, put one after the normal, or leave the
// normal out. Whatever both formats hold must come over bit for bit, and what the sphere lacks
// must be zero.
TEST_F(Meshes, ClonesKeepWhatBothFormatsHave) {
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3DXCreateSphere(device, 1.5f, 6, 4, &sphere, nullptr), D3D_OK);
    // Taken once, before any cloning, as the reference for all rows.
    Contents original = read(sphere);
    struct Row {
        DWORD options, fvf;
    };
    const Row rows[] = {
        {D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1},
        {D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_NORMAL},
        {D3DXMESH_MANAGED, D3DFVF_XYZ},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fvf);
        ID3DXMesh* clone = nullptr;
        ASSERT_EQ(sphere->CloneMeshFVF(r.options, r.fvf, device, &clone), D3D_OK);
        EXPECT_EQ(clone->GetFVF(), r.fvf);
        EXPECT_EQ(clone->GetOptions(), r.options);
        EXPECT_EQ(clone->GetNumVertices(), sphere->GetNumVertices());
        ASSERT_EQ(clone->GetNumFaces(), sphere->GetNumFaces());
        // Vertex does not fit these formats, so the loop below steps through raw bytes by the
        // clone's own stride.
        const UINT stride = clone->GetNumBytesPerVertex();
        EXPECT_EQ(stride, D3DXGetFVFVertexSize(r.fvf));
        void* p = nullptr;
        ASSERT_EQ(clone->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
        const BYTE* bytes = static_cast<const BYTE*>(p);
        // Position, then the normal, then the colour or the texture coordinates.
        for (DWORD v = 0; v < clone->GetNumVertices(); ++v) {
            // As floats, 0 to 2 are the position and 3 to 5 the normal. Element 6, at byte 24,
            // starts the colour or the texture coordinates, as no row has both.
            const float* f = reinterpret_cast<const float*>(bytes + v * stride);
            // Compared as bytes, 12 for three floats: a copy has no reason to round.
            EXPECT_EQ(std::memcmp(f, &original.vertices[v].p, 12), 0) << v;
            if (r.fvf & D3DFVF_NORMAL) { EXPECT_EQ(std::memcmp(f + 3, &original.vertices[v].n, 12), 0) << v; }
            if (r.fvf & D3DFVF_TEX1) { EXPECT_TRUE(f[6] == 0.0f && f[7] == 0.0f) << v; }
            // The colour is four packed bytes, so the same place is read as a DWORD.
            if (r.fvf & D3DFVF_DIFFUSE) { EXPECT_EQ(reinterpret_cast<const DWORD*>(f)[6], 0u) << v; }
        }
        clone->UnlockVertexBuffer();
        void* ip = nullptr;
        ASSERT_EQ(clone->LockIndexBuffer(D3DLOCK_READONLY, &ip), D3D_OK);
        for (size_t i = 0; i < original.indices.size(); ++i) {
            // The width follows the options asked of the clone. The reference is already 32 bits
            // wide, so a change of index size on the way does not matter.
            uint32_t got = (r.options & D3DXMESH_32BIT) ? static_cast<const uint32_t*>(ip)[i]
                                                        : static_cast<const uint16_t*>(ip)[i];
            EXPECT_EQ(got, original.indices[i]) << i;
        }
        clone->UnlockIndexBuffer();
        DWORD ranges = 0;
        clone->GetAttributeTable(nullptr, &ranges);
        // The sphere's single range goes with it into each clone, in contrast to a mesh made
        // empty, which starts with none.
        EXPECT_EQ(ranges, 1u);
        EXPECT_EQ(clone->Release(), 0u);
    }
    ID3DXMesh* clone = nullptr;
    // Refused for having no position. The next call has a good format but no device.
    EXPECT_EQ(sphere->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_NORMAL, device, &clone), D3DERR_INVALIDCALL);
    EXPECT_EQ(sphere->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, nullptr, &clone), D3DERR_INVALIDCALL);
    EXPECT_EQ(sphere->Release(), 0u);
}

// Uses each shape's own normals as the answer: they are saved, wiped, computed again from the
// faces and compared.
TEST_F(Meshes, ComputeNormalsFromTheFaces) {
    struct Row {
        const char* what;
        Make make;
        // Whether the shape's adjacency is handed to D3DXComputeNormals or NULL in its place.
        bool adjacency;
        // The length of the difference between two unit normals, so 0.02 is an angle of a little
        // over one degree.
        float tolerance;  // of the computed normals against the shape's own
    };
    const Row rows[] = {
        // A box has four vertices a face: each gets its face's normal, exactly.
        {"box, no adjacency", [](auto d, auto m, auto a) { return D3DXCreateBox(d, 2, 1, 3, m, a); }, false, 1e-5f},
        // A sphere's faces lean round each vertex evenly: the average is close to the radius.
        {"sphere, with adjacency", [](auto d, auto m, auto a) { return D3DXCreateSphere(d, 1, 24, 12, m, a); }, true, 0.02f},
        {"torus, no adjacency", [](auto d, auto m, auto a) { return D3DXCreateTorus(d, 0.3f, 1, 16, 24, m, a); }, false, 0.02f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ASSERT_EQ(r.make(device, &mesh, &adjacency), D3D_OK);
        Contents before = read(mesh);
        void* p = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, &p), D3D_OK);
        // Wiped first, so that a call which did nothing would fail instead of leaving the right
        // normals in place.
        for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) static_cast<Vertex*>(p)[v].n = D3DXVECTOR3(0, 0, 0);
        mesh->UnlockVertexBuffer();
        ASSERT_EQ(D3DXComputeNormals(mesh, r.adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr),
                  D3D_OK);
        Contents after = read(mesh);
        for (size_t v = 0; v < after.vertices.size(); ++v) {
            D3DXVECTOR3 d = after.vertices[v].n - before.vertices[v].n;
            // The saved normals are a copy, so wiping the buffer did not touch them.
            EXPECT_LT(D3DXVec3Length(&d), r.tolerance) << "vertex " << v;
        }
        adjacency->Release();
        mesh->Release();
    }
    ID3DXMesh* plain = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &plain), D3D_OK);
    // There is no normal in this format to write the result to.
    EXPECT_EQ(D3DXComputeNormals(plain, nullptr), D3DERR_INVALIDCALL);
    plain->Release();
    EXPECT_EQ(D3DXComputeNormals(nullptr, nullptr), D3DERR_INVALIDCALL);
}

// The normal as a colour, through the transform in c0..c3.
const char* const kVertexShader = R"(
    float4x4 worldViewProj;
    void main(float4 p : POSITION, float3 n : NORMAL, out float4 o : POSITION, out float4 c : COLOR0) {
        o = mul(p, worldViewProj);
        c = float4(n * 0.5 + 0.5, 1);
    })";
// Passes the colour through unchanged, so a pixel read back tells the normal there: each channel
// is n * 0.5 + 0.5.
const char* const kPixelShader = "float4 main(float4 c : COLOR0) : COLOR { return c; }";

// Compiles and binds the shader pair and sets a fixed camera, so a test only builds a mesh, calls
// draw() and looks at pixels.
class DrawnMeshes : public Meshes {
protected:
    void SetUp() override {
        Meshes::SetUp();
        ID3DXBuffer* code = nullptr;
        // Only this compile asks for a constant table, as the matrix belongs to the vertex shader.
        ASSERT_EQ(D3DXCompileShader(kVertexShader, static_cast<UINT>(std::strlen(kVertexShader)), nullptr, nullptr,
                                    "main", "vs_2_0", 0, &code, nullptr, &table),
                  D3D_OK);
        ASSERT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &vs), D3D_OK);
        // Released before the second compile writes its own buffer to the same pointer.
        code->Release();
        ASSERT_EQ(D3DXCompileShader(kPixelShader, static_cast<UINT>(std::strlen(kPixelShader)), nullptr, nullptr,
                                    "main", "ps_2_0", 0, &code, nullptr, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &ps), D3D_OK);
        code->Release();
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        // Looking down +z at the origin from z = -5.
        D3DXMATRIX view, projection, wvp;
        D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // Orthographic, 4 units high and as wide as the target's shape asks, so one unit is
        // kHeight / 4 pixels in both directions and depth does not change where a point lands.
        D3DXMatrixOrthoLH(&projection, 4.0f * kWidth / kHeight, 4.0f, 0.1f, 20.0f);
        D3DXMatrixMultiply(&wvp, &view, &projection);
        // Set by name through the table, so the test need not know the layout the compiler gave
        // the matrix.
        table->SetMatrix(device, "worldViewProj", &wvp);
    }
    // Unbinds the shaders and gives up its references before the base class takes down the rest.
    // The checks for NULL matter because gtest calls TearDown even when an ASSERT ended SetUp
    // early.
    void TearDown() override {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        if (table) table->Release();
        if (vs) vs->Release();
        if (ps) ps->Release();
        Meshes::TearDown();
    }
    // Draws one subset on a cleared target and returns the pixels. The clear is to 0, and no unit
    // normal gives a black colour, so a pixel of 0 means that nothing was drawn there. The call
    // must return D3D_OK even for a subset the mesh does not have.
    std::vector<D3DCOLOR> draw(ID3DXMesh* mesh, DWORD subset) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(mesh->DrawSubset(subset), D3D_OK);
        device->EndScene();
        return read_back();
    }

    ID3DXConstantTable* table = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
};

TEST_F(DrawnMeshes, ABoxShowsTheFaceTowardsTheCamera) {
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(device, 2, 2, 2, &box, nullptr), D3D_OK);
    // Subset 0 is the whole box, as the shapes come with a single range for attribute 0.
    std::vector<D3DCOLOR> pixels = draw(box, 0);
    // The -z face, normal (0, 0, -1): its colour is (0.5, 0.5, 0). Faces wound the wrong way
    // would be culled and show the inside of the far face, (0.5, 0.5, 1).
    EXPECT_TRUE(near_color(pixel(pixels, kWidth / 2, kHeight / 2), 0x808000)) << std::hex << pixel(pixels, kWidth / 2, kHeight / 2);
    // The box covers 2 of the 4 units of height, so the corner of the target stays clear.
    EXPECT_EQ(pixel(pixels, 1, 1), 0u);
    // Nothing drawn for a subset the mesh does not have.
    pixels = draw(box, 1);
    EXPECT_EQ(pixel(pixels, kWidth / 2, kHeight / 2), 0u);
    box->Release();
}

TEST_F(DrawnMeshes, DrawSubsetDrawsOnlyTheFacesOfItsAttribute) {
    // Two quads facing the camera, left with attribute 0 and right with attribute 1.
    ID3DXMesh* mesh = nullptr;
    // Made without D3DXMESH_32BIT, so the indices written below are WORDs. Two triangles to a quad
    // make the 4 faces.
    ASSERT_EQ(D3DXCreateMeshFVF(4, 8, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh), D3D_OK);
    Vertex* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)), D3D_OK);
    for (int q = 0; q < 2; ++q) {
        float x0 = q ? 0.25f : -2.5f, x1 = q ? 2.5f : -0.25f;
        // The normals only carry colour and do not agree with the faces. (1, 0, 0) comes out as
        // 0xff8080 and (0, 1, 0) as 0x80ff80.
        D3DXVECTOR3 n = q ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);  // colours them apart
        v[q * 4 + 0] = {{x0, -1, 0}, n};
        v[q * 4 + 1] = {{x0, 1, 0}, n};
        v[q * 4 + 2] = {{x1, 1, 0}, n};
        v[q * 4 + 3] = {{x1, -1, 0}, n};
    }
    mesh->UnlockVertexBuffer();
    WORD* i = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&i)), D3D_OK);
    // Both triangles of each quad run clockwise from the camera's side: bottom left, top left, top
    // right, then bottom left, top right, bottom right. The other way round they would be culled.
    const WORD quads[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    std::memcpy(i, quads, sizeof quads);
    mesh->UnlockIndexBuffer();
    DWORD* a = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &a), D3D_OK);
    // Faces 0 and 1 are the left quad, 2 and 3 the right, in the order of the indices above.
    a[0] = a[1] = 0;
    a[2] = a[3] = 1;
    mesh->UnlockAttributeBuffer();

    // A quarter of the width in from either side is kWidth / kHeight units from the middle, which
    // has to fall between 0.25 and 2.5 to hit a quad.
    const int left = kWidth / 4, right = 3 * kWidth / 4, y = kHeight / 2;
    // Without a table the faces are found from the attribute buffer, with one from the table.
    for (bool with_table : {false, true}) {
        SCOPED_TRACE(with_table ? "with a table" : "without a table");
        if (with_table) {
            // Attribute 0 is faces 0 and 1 on vertices 0 to 3, attribute 1 faces 2 and 3 on
            // vertices 4 to 7. It describes the same split as the attribute buffer, so both passes
            // expect the same picture.
            const D3DXATTRIBUTERANGE table[2] = {{0, 0, 2, 0, 4}, {1, 2, 2, 4, 4}};
            mesh->SetAttributeTable(table, 2);
        }
        std::vector<D3DCOLOR> pixels = draw(mesh, 1);
        EXPECT_EQ(pixel(pixels, left, y), 0u);
        EXPECT_TRUE(near_color(pixel(pixels, right, y), 0xff8080)) << std::hex << pixel(pixels, right, y);
        pixels = draw(mesh, 0);
        EXPECT_TRUE(near_color(pixel(pixels, left, y), 0x80ff80)) << std::hex << pixel(pixels, left, y);
        EXPECT_EQ(pixel(pixels, right, y), 0u);
    }
    mesh->Release();
}

TEST_F(DrawnMeshes, TheTeapotStandsLidUpWithItsSpoutToPlusX) {
    ID3DXMesh* teapot = nullptr;
    ASSERT_EQ(D3DXCreateTeapot(device, &teapot, nullptr), D3D_OK);
    std::vector<D3DCOLOR> pixels = draw(teapot, 0);
    // Seen from -z with y up, 1 unit 12 pixels: body round the middle, the spout's end to the
    // right of it, the handle to the left, nothing above the knob.
    auto at = [&](float x, float yy) {
        return pixel(pixels, static_cast<int>(kWidth / 2 + x * kHeight / 4), static_cast<int>(kHeight / 2 - yy * kHeight / 4));
    };
    // The handle is thin: somewhere in the strip it crosses.
    auto any_in = [&](float x0, float x1, float y0, float y1) {
        // A step of 1/24 unit is half a pixel at 12 pixels a unit, so no pixel inside the strip is
        // passed over.
        for (float x = x0; x <= x1; x += 1.0f / 24)
            for (float yy = y0; yy <= y1; yy += 1.0f / 24)
                if (at(x, yy)) return true;
        return false;
    };
    // The body's front faces the camera and, widening downwards, tilts up: its normal shows
    // with little blue and more green than red. Normals turned inwards would show blue.
    const D3DCOLOR front = at(0, 0);
    // Blue below 0x20 is less than about 0.125, which needs a normal with z under about -0.75,
    // well turned to the camera.
    EXPECT_LT(front & 0xff, 0x20u) << std::hex << front;
    // More green than red means that the normal's y is greater than its x.
    EXPECT_GT((front >> 8) & 0xff, (front >> 16) & 0xff) << std::hex << front;
    EXPECT_NE(at(1.5f, 0.4f), 0u);                    // the spout
    EXPECT_TRUE(any_in(-1.5f, -1.35f, 0.0f, 0.2f));   // the handle
    EXPECT_EQ(at(-1.15f, 0.1f), 0u);                  // between the handle and the body
    EXPECT_EQ(at(0, 0.95f), 0u);                      // above the knob
    EXPECT_EQ(at(1.5f, -0.5f), 0u);                   // under the spout
    teapot->Release();
}

}  // namespace
