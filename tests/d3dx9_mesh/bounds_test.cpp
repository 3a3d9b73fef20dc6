// The D3DX helpers that work on positions and declarations without a mesh: declaration
// lengths and vertex sizes, bounding boxes and spheres, and the ray tests.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>
#include <vector>

namespace {

// Checks free D3DX functions against results worked out by hand, with no device or mesh needed.
// Declarations are measured first, both ones generated from FVF codes and handwritten ones; then
// bounds are taken over raw floats with a stride; last, rays are shot from tables of cases at a
// triangle, a sphere and a box. The tests share no state, so their order does not matter.
TEST(DeclarationSizes, CountElementsAndReachTheFurthestEnd) {
    const DWORD fvfs[] = {D3DFVF_XYZ, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
                          D3DFVF_XYZB2 | D3DFVF_SPECULAR | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1)};
    for (DWORD fvf : fvfs) {
        SCOPED_TRACE(fvf);
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3DXDeclaratorFromFVF(fvf, decl), D3D_OK);
        // Two independent routes to one size: the expanded elements and the FVF code itself.
        EXPECT_EQ(D3DXGetDeclVertexSize(decl, 0), D3DXGetFVFVertexSize(fvf));
        // Counts up to the end marker, whose stream is 0xFF; D3DXGetDeclLength leaves that marker
        // out as well.
        UINT n = 0;
        while (decl[n].Stream != 0xFF) ++n;
        EXPECT_EQ(D3DXGetDeclLength(decl), n);
    }
    // Two streams, elements out of order and a gap: each stream's size ends at its furthest
    // element.
    const D3DVERTEXELEMENT9 split[] = {
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 4, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    EXPECT_EQ(D3DXGetDeclLength(split), 3u);
    // Stream 0 ends with the 4-byte colour at offset 12, so 16; stream 1 ends with four 2-byte
    // halves at offset 4, so 12. Stream 2 has no elements and gives 0.
    EXPECT_EQ(D3DXGetDeclVertexSize(split, 0), 16u);
    EXPECT_EQ(D3DXGetDeclVertexSize(split, 1), 12u);
    EXPECT_EQ(D3DXGetDeclVertexSize(split, 2), 0u);
    const D3DVERTEXELEMENT9 empty[] = {D3DDECL_END()};
    EXPECT_EQ(D3DXGetDeclLength(empty), 0u);
    EXPECT_EQ(D3DXGetDeclVertexSize(empty, 0), 0u);
}

TEST(Bounds, BoxAndSphereOfStridedPositions) {
    // Positions 16 bytes apart, the fourth float of each a value no bound may read.
    const float vertices[] = {0, 0, 0, 99, 2, 0, -1, 99, 0, 4, 0, 99, 2, 4, 1, 99};
    // The stride of 16 passed below, not sizeof(D3DXVECTOR3), is what steps over the fourth float.
    const D3DXVECTOR3* first = reinterpret_cast<const D3DXVECTOR3*>(vertices);
    D3DXVECTOR3 low, high, centre;
    FLOAT radius = 0;
    ASSERT_EQ(D3DXComputeBoundingBox(first, 4, 16, &low, &high), D3D_OK);
    EXPECT_EQ(low, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(high, D3DXVECTOR3(2, 4, 1));
    ASSERT_EQ(D3DXComputeBoundingSphere(first, 4, 16, &centre, &radius), D3D_OK);
    // The mean of the four positions is (1, 2, 0). The furthest of them, such as (2, 0, -1), is
    // off by (1, -2, -1), giving a radius of sqrt(1 + 4 + 1).
    EXPECT_EQ(centre, D3DXVECTOR3(1, 2, 0));
    EXPECT_FLOAT_EQ(radius, std::sqrt(6.0f));
    ASSERT_EQ(D3DXComputeBoundingSphere(first, 1, 16, &centre, &radius), D3D_OK);
    EXPECT_EQ(radius, 0.0f);

    EXPECT_EQ(D3DXComputeBoundingBox(nullptr, 4, 16, &low, &high), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeBoundingBox(first, 4, 16, nullptr, &high), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeBoundingSphere(first, 4, 16, &centre, nullptr), D3DERR_INVALIDCALL);
}

// The reference pages leave a run of no positions open; it is refused, as it has no bound.
TEST(Bounds, NoPositionsAreRefused) {
    const D3DXVECTOR3 p(1, 2, 3);
    D3DXVECTOR3 low, high, centre;
    FLOAT radius;
    EXPECT_EQ(D3DXComputeBoundingBox(&p, 0, 12, &low, &high), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeBoundingSphere(&p, 0, 12, &centre, &radius), D3DERR_INVALIDCALL);
}

TEST(Rays, MeetTrianglesSpheresAndBoxesAheadOfThem) {
    // A hit is p0 + u(p1 - p0) + v(p2 - p0): the point (1, 2, 0) has u = 1/4 and v = 2/4. At (3,
    // 3, 0) u + v would be 1.5, beyond the edge where the sum is 1.
    const D3DXVECTOR3 p0(0, 0, 0), p1(4, 0, 0), p2(0, 4, 0);
    struct Tri {
        const char* what;
        D3DXVECTOR3 from, along;
        BOOL hit;
        float u, v, dist;
    };
    // Distance counts lengths of the direction vector: from z = 5 along (0, 0, -2) the plane is
    // 2.5 away.
    const Tri tris[] = {
        {"from the front", {1, 2, -5}, {0, 0, 1}, TRUE, 0.25f, 0.5f, 5.0f},
        {"from behind", {1, 2, 5}, {0, 0, -2}, TRUE, 0.25f, 0.5f, 2.5f},
        {"slanting", {0, 0, -1}, {1, 1, 1}, TRUE, 0.25f, 0.25f, 1.0f},
        {"at a corner", {4, 0, -1}, {0, 0, 1}, TRUE, 1.0f, 0.0f, 1.0f},
        {"going away", {1, 2, -5}, {0, 0, -1}, FALSE, 0, 0, 0},
        {"past the long edge", {3, 3, -5}, {0, 0, 1}, FALSE, 0, 0, 0},
        {"in the plane", {-1, 1, 0}, {1, 0, 0}, FALSE, 0, 0, 0},
    };
    for (const Tri& t : tris) {
        SCOPED_TRACE(t.what);
        FLOAT u = -7, v = -7, dist = -7;
        ASSERT_EQ(D3DXIntersectTri(&p0, &p1, &p2, &t.from, &t.along, &u, &v, &dist), t.hit);
        // On a miss u, v and dist have no expected value, so they are not compared.
        if (!t.hit) continue;
        EXPECT_FLOAT_EQ(u, t.u);
        EXPECT_FLOAT_EQ(v, t.v);
        EXPECT_FLOAT_EQ(dist, t.dist);
    }
    const D3DXVECTOR3 from(1, 2, -5), along(0, 0, 1);
    EXPECT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &from, &along, nullptr, nullptr, nullptr));

    // The box encloses the unit sphere used below. A ray at x = y = 0.9 passes sqrt(1.62), about
    // 1.27, from the centre: outside the sphere but inside the box.
    const D3DXVECTOR3 centre(0, 0, 10), low(-1, -1, 9), high(1, 1, 11);
    struct Probe {
        const char* what;
        D3DXVECTOR3 from, along;
        BOOL sphere, box;
    };
    const Probe probes[] = {
        {"straight at them", {0, 0, 0}, {0, 0, 1}, TRUE, TRUE},
        {"away from them", {0, 0, 0}, {0, 0, -1}, FALSE, FALSE},
        {"from inside", {0, 0, 10}, {1, 0, 0}, TRUE, TRUE},
        {"beside them", {3, 0, 0}, {0, 0, 1}, FALSE, FALSE},
        // The box's corner reaches further out than the sphere of radius 1.
        {"through the box's corner only", {0.9f, 0.9f, 0}, {0, 0, 1}, FALSE, TRUE},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(D3DXSphereBoundProbe(&centre, 1.0f, &p.from, &p.along), p.sphere);
        EXPECT_EQ(D3DXBoxBoundProbe(&low, &high, &p.from, &p.along), p.box);
    }
}

}  // namespace
