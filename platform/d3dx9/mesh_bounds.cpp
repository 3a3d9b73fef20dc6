// The D3DX helpers that read positions and declarations without a mesh: the length and
// vertex size of a declaration, bounding boxes and spheres of a run of positions, and the
// ray tests against a triangle, a sphere and a box. The ray tests take the ray as a
// half-line from its position along its direction, which need not be normalised.
#include <algorithm>
#include <cmath>

#include <d3dx9.h>

#include "journal.h"
#include "mesh_internal.h"

namespace d3dx9 {

// A type with no case here counts as 0 bytes, so for D3DXGetDeclVertexSize such an element reaches
// no further than its own offset.
UINT decl_type_size(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2: return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    default: return 0;
    }
}

// Solves pos + t dir = p0 + u e1 + v e2 by Cramer's rule, so the plane of the triangle is never
// worked out. The three outputs are written on a hit and left alone on a miss. As t counts lengths
// of dir, doubling dir halves it.
bool ray_meets_triangle(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& pos,
                        const D3DXVECTOR3& dir, float* u_out, float* v_out, float* dist_out) {
    D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0, h, q;
    D3DXVec3Cross(&h, &dir, &e2);
    float det = D3DXVec3Dot(&e1, &h);
    // Zero means the ray runs parallel to the triangle's plane, or the triangle or direction has
    // collapsed. The divisions below need this test. The sign of det is not looked at, which is
    // why both sides can be hit.
    if (det == 0.0f) return false;
    D3DXVECTOR3 s = pos - p0;
    float u = D3DXVec3Dot(&s, &h) / det;
    D3DXVec3Cross(&q, &s, &e1);
    float v = D3DXVec3Dot(&dir, &q) / det;
    float t = D3DXVec3Dot(&e2, &q) / det;
    // Edges, corners and a hit at the ray's very start all count. For the triangle (0,0,0),
    // (1,0,0), (0,1,0), a ray from (0.25, 0.25, -1) along (0,0,2) has det -2, giving u 0.25, v
    // 0.25 and t 0.5.
    if (u < 0.0f || v < 0.0f || u + v > 1.0f || t < 0.0f) return false;
    *u_out = u;
    *v_out = v;
    *dist_out = t;
    return true;
}

}  // namespace d3dx9

namespace {

// The stride is in bytes, not positions, so the pointer is stepped as bytes and a position may sit
// inside a larger vertex.
const D3DXVECTOR3& position(const D3DXVECTOR3* first, DWORD i, DWORD stride) {
    return *reinterpret_cast<const D3DXVECTOR3*>(reinterpret_cast<const unsigned char*>(first) + size_t(i) * stride);
}

}  // namespace

extern "C" UINT WINAPI D3DXGetDeclLength(CONST D3DVERTEXELEMENT9* pDecl) {
    journal::Call call("D3DXGetDeclLength");
    if (!pDecl) return static_cast<UINT>(call.ret_value(0));
    // The bound is tested before the element is read, so at most MAXD3DDECLLENGTH elements are
    // looked at when no end marker turns up. The marker itself is not counted.
    UINT n = 0;
    while (n < MAXD3DDECLLENGTH && pDecl[n].Stream != 0xFF) ++n;
    return static_cast<UINT>(call.ret_value(n));
}

// The end of the element that reaches furthest in the stream.
extern "C" UINT WINAPI D3DXGetDeclVertexSize(CONST D3DVERTEXELEMENT9* pDecl, DWORD Stream) {
    journal::Call call("D3DXGetDeclVertexSize");
    call.arg(static_cast<unsigned long>(Stream));
    // Stays 0 for a NULL declaration or a stream that no element names.
    UINT size = 0;
    // Taking the maximum instead of a sum keeps gaps and makes the order of elements irrelevant: a
    // FLOAT3 at 0 and a D3DCOLOR at 16 give max(12, 20), so 20.
    for (UINT i = 0; pDecl && i < MAXD3DDECLLENGTH && pDecl[i].Stream != 0xFF; ++i)
        if (pDecl[i].Stream == Stream) size = std::max<UINT>(size, pDecl[i].Offset + d3dx9::decl_type_size(pDecl[i].Type));
    return static_cast<UINT>(call.ret_value(size));
}

extern "C" HRESULT WINAPI D3DXComputeBoundingBox(CONST D3DXVECTOR3* pFirstPosition, DWORD NumVertices,
                                                 DWORD dwStride, D3DXVECTOR3* pMin, D3DXVECTOR3* pMax) {
    journal::Call call("D3DXComputeBoundingBox");
    call.arg(static_cast<unsigned long>(NumVertices)).arg(static_cast<unsigned long>(dwStride));
    if (HRESULT fault; journal::inject("D3DXComputeBoundingBox", &fault)) return call.ret(fault);
    // An empty run is refused because the first position is read unconditionally to start the box.
    if (!pFirstPosition || !pMin || !pMax || NumVertices == 0) return call.ret(D3DERR_INVALIDCALL);
    // Both corners start at a real position, so one vertex gives a box of no size. They are kept
    // in locals until the last read, so pMin and pMax may point into the vertices.
    D3DXVECTOR3 low = *pFirstPosition, high = low;
    for (DWORD i = 1; i < NumVertices; ++i) {
        D3DXVec3Minimize(&low, &low, &position(pFirstPosition, i, dwStride));
        D3DXVec3Maximize(&high, &high, &position(pFirstPosition, i, dwStride));
    }
    *pMin = low;
    *pMax = high;
    return call.ret(D3D_OK);
}

// The centre is the mean of the positions; the radius reaches the furthest of them.
extern "C" HRESULT WINAPI D3DXComputeBoundingSphere(CONST D3DXVECTOR3* pFirstPosition, DWORD NumVertices,
                                                    DWORD dwStride, D3DXVECTOR3* pCenter, FLOAT* pRadius) {
    journal::Call call("D3DXComputeBoundingSphere");
    call.arg(static_cast<unsigned long>(NumVertices)).arg(static_cast<unsigned long>(dwStride));
    if (HRESULT fault; journal::inject("D3DXComputeBoundingSphere", &fault)) return call.ret(fault);
    // With no vertices the mean below would divide by zero.
    if (!pFirstPosition || !pCenter || !pRadius || NumVertices == 0) return call.ret(D3DERR_INVALIDCALL);
    D3DXVECTOR3 sum(0, 0, 0);
    for (DWORD i = 0; i < NumVertices; ++i) sum += position(pFirstPosition, i, dwStride);
    D3DXVECTOR3 centre = sum / float(NumVertices);
    float radius = 0.0f;
    // A second pass, since distances need the finished centre. Points at x = 0, 0 and 3 have their
    // mean at 1 and the furthest is 2 away, so the radius is 2, although a radius of 1.5 about 1.5
    // would hold them too.
    for (DWORD i = 0; i < NumVertices; ++i) {
        D3DXVECTOR3 d = position(pFirstPosition, i, dwStride) - centre;
        radius = std::max(radius, D3DXVec3Length(&d));
    }
    *pCenter = centre;
    *pRadius = radius;
    return call.ret(D3D_OK);
}

// Either side of the triangle counts. The hit is p0 + U (p1 - p0) + V (p2 - p0), at Dist
// lengths of pRayDir from the ray's start.
extern "C" BOOL WINAPI D3DXIntersectTri(CONST D3DXVECTOR3* p0, CONST D3DXVECTOR3* p1, CONST D3DXVECTOR3* p2,
                                        CONST D3DXVECTOR3* pRayPos, CONST D3DXVECTOR3* pRayDir, FLOAT* pU, FLOAT* pV,
                                        FLOAT* pDist) {
    journal::Call call("D3DXIntersectTri");
    // The corners and the ray are required; the three outputs are optional and keep their old
    // values on a miss.
    if (!p0 || !p1 || !p2 || !pRayPos || !pRayDir) return static_cast<BOOL>(call.ret_value(FALSE));
    float u, v, t;
    if (!d3dx9::ray_meets_triangle(*p0, *p1, *p2, *pRayPos, *pRayDir, &u, &v, &t))
        return static_cast<BOOL>(call.ret_value(FALSE));
    if (pU) *pU = u;
    if (pV) *pV = v;
    if (pDist) *pDist = t;
    return static_cast<BOOL>(call.ret_value(TRUE));
}

extern "C" BOOL WINAPI D3DXSphereBoundProbe(CONST D3DXVECTOR3* pCenter, FLOAT Radius,
                                            CONST D3DXVECTOR3* pRayPosition, CONST D3DXVECTOR3* pRayDirection) {
    journal::Call call("D3DXSphereBoundProbe");
    call.arg(Radius);
    if (!pCenter || !pRayPosition || !pRayDirection) return static_cast<BOOL>(call.ret_value(FALSE));
    // |o + t d - c|^2 = r^2 for some t >= 0.
    D3DXVECTOR3 oc = *pRayPosition - *pCenter;
    // The coefficients of a t^2 + b t + c = 0; c is negative when the ray starts inside the
    // sphere.
    float a = D3DXVec3Dot(pRayDirection, pRayDirection);
    float b = 2.0f * D3DXVec3Dot(&oc, pRayDirection);
    float c = D3DXVec3Dot(&oc, &oc) - Radius * Radius;
    // A direction of no length leaves just the start point to test, and avoids dividing by zero
    // below.
    if (a == 0.0f) return static_cast<BOOL>(call.ret_value(c <= 0.0f));
    float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return static_cast<BOOL>(call.ret_value(FALSE));
    // The larger root decides: it is negative when the whole sphere lies behind the start, and
    // positive when the start is inside. With radius 1 at the origin and direction (0,0,1), a
    // start at z = -3 gives 4, a hit, and one at z = 3 gives -2, a miss.
    float far_root = (-b + std::sqrt(disc)) / (2.0f * a);
    return static_cast<BOOL>(call.ret_value(far_root >= 0.0f));
}

extern "C" BOOL WINAPI D3DXBoxBoundProbe(CONST D3DXVECTOR3* pMin, CONST D3DXVECTOR3* pMax,
                                         CONST D3DXVECTOR3* pRayPosition, CONST D3DXVECTOR3* pRayDirection) {
    journal::Call call("D3DXBoxBoundProbe");
    if (!pMin || !pMax || !pRayPosition || !pRayDirection) return static_cast<BOOL>(call.ret_value(FALSE));
    // The stretch of the ray still inside every slab tested so far. Starting at 0 rules out boxes
    // behind the ray.
    float near_t = 0.0f, far_t = INFINITY;
    for (int axis = 0; axis < 3; ++axis) {
        float o = (&pRayPosition->x)[axis], d = (&pRayDirection->x)[axis];
        float low = (&pMin->x)[axis], high = (&pMax->x)[axis];
        // A ray parallel to this pair of faces never crosses them, so it must already lie between
        // them or on one. Dividing would give infinities, or NaN for a start on a face.
        if (d == 0.0f) {
            if (o < low || o > high) return static_cast<BOOL>(call.ret_value(FALSE));
            continue;
        }
        float t0 = (low - o) / d, t1 = (high - o) / d;
        // A negative direction meets the high face first.
        if (t0 > t1) std::swap(t0, t1);
        near_t = std::max(near_t, t0);
        far_t = std::min(far_t, t1);
        // Touching an edge leaves the two equal and counts as a hit. For a box from 0 to 1 on each
        // axis, a ray from (-1, 0.5, 0.5) along (1,1,0) has 1 to 2 on x and -0.5 to 0.5 on y, so
        // near_t 1 passes far_t 0.5 and it misses.
        if (near_t > far_t) return static_cast<BOOL>(call.ret_value(FALSE));
    }
    return static_cast<BOOL>(call.ret_value(TRUE));
}
