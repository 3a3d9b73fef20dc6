// The shapes D3DX builds: box, sphere, cylinder, torus, polygon and the Utah teapot, each as
// positions and normals (D3DFVF_XYZ | D3DFVF_NORMAL) in a managed mesh with one subset.
//
// Every shape is made of vertices with outward normals, and each triangle is wound by those
// normals: clockwise as seen from the side they face, which is the front under the default
// D3DCULL_CCW.
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "journal.h"
#include "mesh_internal.h"

namespace d3dx9 {

namespace {

// Builds vertices, normals and triangles for each D3DX shape on the CPU, then turns them into a
// mesh. Each entry point opens a ShapeCall, whose start must succeed before any geometry is made,
// fills a Builder, and passes the result of finish to end. The Builder settles winding from the
// vertex normals, so the shape code may list corners in either direction but must add vertices,
// with correct normals, before the triangles that use them. The teapot takes an extra step: its
// profiles and cross-sections become Bezier patches, which are sampled on a grid and merged where
// they meet.
constexpr DWORD kShapeFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

struct Builder {
    // The two arrays run in parallel: one index names a position and its normal, so they must grow
    // together.
    std::vector<D3DXVECTOR3> positions, normals;
    std::vector<uint32_t> indices;

    // Adds without looking for an equal vertex, so indices come out in call order from 0;
    // D3DXCreatePolygon counts on that, and the teapot does its own merging before it calls here.
    uint32_t vertex(const D3DXVECTOR3& p, const D3DXVECTOR3& n) {
        positions.push_back(p);
        normals.push_back(n);
        return static_cast<uint32_t>(positions.size() - 1);
    }

    // Wound clockwise as seen from where the vertex normals point; a triangle of no area is
    // left out when `drop_flat`.
    void triangle(uint32_t a, uint32_t b, uint32_t c, bool drop_flat = false) {
        // The cross product of the two edges points to the side from which a, b, c runs clockwise
        // in Direct3D's left-handed space, and its length is twice the area.
        D3DXVECTOR3 e1 = positions[b] - positions[a], e2 = positions[c] - positions[a], n;
        D3DXVec3Cross(&n, &e1, &e2);
        // The limit is on the squared length, so it drops areas below about 5e-8. A small limit
        // rather than zero also catches triangles whose coinciding corners differ by rounding.
        if (drop_flat && D3DXVec3LengthSq(&n) < 1e-14f) return;
        // The sum of the three normals stands for their average, as only its sign against the
        // cross product matters. Corners (0,0,0), (1,0,0), (0,1,0) give a cross product of +z:
        // with normals of +z the order stays, with -z b and c are swapped. A flat triangle that is
        // kept gives a dot product of 0 and keeps its order.
        D3DXVECTOR3 facing = normals[a] + normals[b] + normals[c];
        if (D3DXVec3Dot(&n, &facing) < 0.0f) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }

    // a, b, c, d in order around the quad.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool drop_flat = false) {
        // The quad is cut along a-c and each half is wound and tested for area by itself, so a
        // quad with two corners at one point still leaves one triangle when drop_flat is set.
        triangle(a, b, c, drop_flat);
        triangle(a, c, d, drop_flat);
    }

    // Packs the arrays into the interleaved layout of kShapeFvf and creates the mesh, plus the
    // adjacency if the caller asked for it. The caller gets everything it asked for or nothing.
    HRESULT finish(IDirect3DDevice9* device, ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
        MeshData data;
        data.fvf = kShapeFvf;
        // 24 bytes a vertex: three floats of position at offset 0 and three of normal at offset
        // 12, the order kShapeFvf calls for.
        data.vertices.resize(positions.size() * 24);
        for (size_t i = 0; i < positions.size(); ++i) {
            std::memcpy(&data.vertices[i * 24], &positions[i], 12);
            std::memcpy(&data.vertices[i * 24 + 12], &normals[i], 12);
        }
        data.indices = indices;
        // One attribute for each triangle, all 0, which is what makes the mesh a single subset.
        data.attributes.assign(indices.size() / 3, 0);
        HRESULT hr = make_mesh(device, D3DXMESH_MANAGED, data, mesh);
        if (FAILED(hr)) return hr;
        if (adjacency) {
            *adjacency = adjacency_buffer(
                adjacency_of(data.vertices.data(), 24, static_cast<DWORD>(positions.size()), indices, 0.0f));
            // The mesh exists by now, so it is released and the caller's pointer cleared;
            // otherwise a failed call would hand back a live mesh.
            if (!*adjacency) {
                (*mesh)->Release();
                *mesh = nullptr;
                return E_OUTOFMEMORY;
            }
        }
        return D3D_OK;
    }
};

// Works on a copy, so the argument may be a temporary.
D3DXVECTOR3 unit(const D3DXVECTOR3& v) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    return n;
}

// The shared front of the shape functions: the journal line, the fault point, the argument
// checks and the outputs cleared.
struct ShapeCall {
    journal::Call call;
    explicit ShapeCall(const char* name) : call(name) {}
    // Clears the outputs before anything can fail, so they read NULL on each failure path from
    // here. An injected fault is returned ahead of the argument checks. The callers fold their own
    // range checks into valid; written as comparisons such as Radius >= 0, these also turn away
    // NaN.
    HRESULT start(const char* name, IDirect3DDevice9* device, ID3DXMesh** mesh, ID3DXBuffer** adjacency, bool valid) {
        call.obj(device);
        if (mesh) *mesh = nullptr;
        if (adjacency) *adjacency = nullptr;
        HRESULT hr;
        if (journal::inject(name, &hr)) return hr;
        if (!device || !mesh || !valid) return D3DERR_INVALIDCALL;
        return D3D_OK;
    }
    // The new mesh is recorded only on success, as *mesh is NULL after a failure in finish.
    HRESULT end(HRESULT hr, ID3DXMesh** mesh) {
        if (SUCCEEDED(hr)) call.obj(*mesh);
        return call.ret(hr);
    }
};

// ---- The teapot ------------------------------------------------------------------------------
// Newell's teapot: Bezier patches of 4 x 4 control points, z up, 3.15 high. The turned parts
// are given by their profiles (radius, height), four control points a patch with each end
// shared, swept round in four quarters; the handle and spout by cross-sections, each row
// running from the outer edge round to the inner one across the -y half, mirrored for +y.

const float kRim[] = {1.4f, 2.4f, 1.3375f, 2.53125f, 1.4375f, 2.53125f, 1.5f, 2.4f};
const float kBody[] = {1.5f, 2.4f, 1.75f, 1.875f, 2.0f, 1.35f, 2.0f, 0.9f, 2.0f, 0.45f, 1.5f, 0.225f, 1.5f, 0.15f};
const float kLid[] = {0.0f, 3.15f, 0.8f, 3.15f, 0.0f, 2.85f, 0.2f, 2.7f, 0.4f, 2.55f, 1.3f, 2.55f, 1.3f, 2.4f};
const float kBottom[] = {1.5f, 0.15f, 1.5f, 0.075f, 1.425f, 0.0f, 0.0f, 0.0f};
// The circle's quarter as a cubic: its inner control points this far along the tangents.
constexpr float kQuarter = 0.56f;

// x and z of each end of a cross-section, and its half-width in y.
struct Section {
    // The two ends lie in the plane y = 0, and half_width is how far the section reaches to either
    // side of it.
    float x1, z1, x2, z2, half_width;
};
const Section kHandle[] = {
    {-1.6f, 2.025f, -1.5f, 2.25f, 0.3f},  {-2.3f, 2.025f, -2.5f, 2.25f, 0.3f},    {-2.7f, 2.025f, -3.0f, 2.25f, 0.3f},
    {-2.7f, 1.8f, -3.0f, 1.8f, 0.3f},     {-2.7f, 1.575f, -3.0f, 1.35f, 0.3f},    {-2.5f, 1.125f, -2.65f, 0.9375f, 0.3f},
    {-2.0f, 0.9f, -1.9f, 0.6f, 0.3f},
};
const Section kSpout[] = {
    {1.7f, 1.425f, 1.7f, 0.6f, 0.66f},      {2.6f, 1.425f, 3.1f, 0.825f, 0.66f}, {2.3f, 2.1f, 2.4f, 2.025f, 0.25f},
    {2.7f, 2.4f, 3.3f, 2.4f, 0.25f},        {2.8f, 2.475f, 3.525f, 2.49375f, 0.25f},
    {2.9f, 2.475f, 3.45f, 2.5125f, 0.15f}, {2.8f, 2.4f, 3.2f, 2.4f, 0.15f},
};

struct Patch {
    // In the turned parts u follows the profile and v goes round the axis; in the handle and spout
    // u follows the length and v goes round the section.
    D3DXVECTOR3 c[4][4];  // [along u][along v]
};

// The four cubic Bernstein weights in b and their derivatives by t in d. The weights sum to 1 and
// the derivatives to 0: t = 0.5 gives 0.125, 0.375, 0.375, 0.125 and -0.75, -0.75, 0.75, 0.75. At
// t = 0 and t = 1 one weight is 1 and the rest are 0, so a patch's edge depends only on its
// outermost control points.
void bernstein(float t, float b[4], float d[4]) {
    float s = 1.0f - t;
    b[0] = s * s * s;
    b[1] = 3 * t * s * s;
    b[2] = 3 * t * t * s;
    b[3] = t * t * t;
    d[0] = -3 * s * s;
    d[1] = 3 * s * s - 6 * t * s;
    d[2] = 6 * t * s - 3 * t * t;
    d[3] = 3 * t * t;
}

// Sums the sixteen control points by the product of their u and v weights; each tangent swaps in
// the derivative weights for its own direction alone.
void evaluate(const Patch& p, float u, float v, D3DXVECTOR3* at, D3DXVECTOR3* du, D3DXVECTOR3* dv) {
    float bu[4], du_[4], bv[4], dv_[4];
    bernstein(u, bu, du_);
    bernstein(v, bv, dv_);
    *at = *du = *dv = D3DXVECTOR3(0, 0, 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            *at += p.c[i][j] * (bu[i] * bv[j]);
            *du += p.c[i][j] * (du_[i] * bv[j]);
            *dv += p.c[i][j] * (bu[i] * dv_[j]);
        }
}

// The surface normal, of either orientation; at a pole, where one derivative vanishes, the
// normal of a point just beside it.
D3DXVECTOR3 patch_normal(const Patch& p, float u, float v) {
    D3DXVECTOR3 at, du, dv, n;
    // The first pass is the point itself, the others move 0.001 and then 0.01 along u. Only u is
    // moved because the poles of the turned parts, where the radius is 0, are edges of constant u.
    for (float nudge : {0.0f, 1e-3f, 1e-2f}) {
        // Moves towards the middle of the patch, so u stays within 0 to 1: the lid's pole at u = 0
        // is tried at 0.001, the bottom's at u = 1 at 0.999.
        float uu = u < 0.5f ? u + nudge : u - nudge;
        evaluate(p, uu, v, &at, &du, &dv);
        D3DXVec3Cross(&n, &du, &dv);
        if (D3DXVec3LengthSq(&n) > 1e-12f) return unit(n);
    }
    return D3DXVECTOR3(0, 0, 1);
}

void add_turned(std::vector<Patch>* out, const float* profile, size_t floats) {
    const size_t points = floats / 2;
    // Steps by three because neighbouring patches share an end point. The 14 floats of kBody are 7
    // points, so s takes 0 and 3, and both patches use point 3, (2.0, 0.9).
    for (size_t s = 0; s + 3 < points; s += 3)
        for (int q = 0; q < 4; ++q) {
            Patch p;
            for (int i = 0; i < 4; ++i) {
                float r = profile[2 * (s + i)], z = profile[2 * (s + i) + 1];
                // A quarter circle from +x to -y. For r = 2 it is (2, 0), (2, -1.12), (1.12, -2),
                // (0, -2).
                const float ring[4][2] = {{r, 0}, {r, -kQuarter * r}, {kQuarter * r, -r}, {0, -r}};
                for (int j = 0; j < 4; ++j) {
                    // A quarter turn takes (x, y) to (y, -x), so (2, 0) becomes (0, -2), just
                    // where the quarter before ended. Swapping and negating adds no rounding,
                    // which keeps the seams exact for the merging in build_teapot.
                    float x = ring[j][0], y = ring[j][1];
                    // Each quarter a further quarter turn on, the same way round.
                    for (int k = 0; k < q; ++k) {
                        float t = x;
                        x = y;
                        y = -t;
                    }
                    p.c[i][j] = D3DXVECTOR3(x, y, z);
                }
            }
            out->push_back(p);
        }
}

// Each run of four sections gives two patches, the -y half first. build_teapot relies on that
// order when it tests patch 0 against -y.
void add_swept(std::vector<Patch>* out, const Section* rows, size_t count) {
    for (size_t s = 0; s + 3 < count; s += 3)
        for (int side = 0; side < 2; ++side) {
            Patch p;
            for (int i = 0; i < 4; ++i) {
                const Section& r = rows[s + i];
                float w = side ? r.half_width : -r.half_width;
                // The row goes from the first end out to the side, across, and back to the second
                // end. Mirroring in y alone would turn the cross product of the tangents inside
                // out; reversing the row for the second side turns it back, so one sign fits both
                // halves.
                D3DXVECTOR3 row[4] = {{r.x1, 0, r.z1}, {r.x1, w, r.z1}, {r.x2, w, r.z2}, {r.x2, 0, r.z2}};
                // The mirrored half runs the other way round, so that both face the same way.
                for (int j = 0; j < 4; ++j) p.c[i][j] = row[side ? 3 - j : j];
            }
            out->push_back(p);
        }
}

HRESULT build_teapot(Builder* b) {
    std::vector<Patch> turned, handle, spout;
    add_turned(&turned, kRim, std::size(kRim));
    add_turned(&turned, kBody, std::size(kBody));
    add_turned(&turned, kLid, std::size(kLid));
    add_turned(&turned, kBottom, std::size(kBottom));
    add_swept(&handle, kHandle, std::size(kHandle));
    add_swept(&spout, kSpout, std::size(kSpout));

    // Which way is out: away from the axis on the body; towards -y on the first half of the
    // handle and of the spout.
    auto out_sign = [](const Patch& p, const D3DXVECTOR3& outward) {
        // Compares the raw normal at the middle of the patch with a direction known to point
        // outwards, and returns the factor that makes the two agree.
        D3DXVECTOR3 at, du, dv;
        evaluate(p, 0.5f, 0.5f, &at, &du, &dv);
        D3DXVECTOR3 n = patch_normal(p, 0.5f, 0.5f);
        // A zero outward is the mark for a turned part: the direction is then taken from the z
        // axis to the patch's own midpoint, with height left out.
        D3DXVECTOR3 radial = outward.x == 0 && outward.y == 0 && outward.z == 0 ? D3DXVECTOR3(at.x, at.y, 0) : outward;
        return D3DXVec3Dot(&n, &radial) < 0.0f ? -1.0f : 1.0f;
    };
    // Patches 0 to 3 are the rim, so 4 is the first of the body. Its sign holds for all four
    // profiles because they run the same way: outwards over the top, down the side, inwards
    // underneath. A profile listed in reverse would get inward normals.
    const float turned_sign = out_sign(turned[4], D3DXVECTOR3(0, 0, 0));
    const float handle_sign = out_sign(handle[0], D3DXVECTOR3(0, -1, 0));
    const float spout_sign = out_sign(spout[0], D3DXVECTOR3(0, -1, 0));

    // Vertices where patches meet are shared when their normals agree.
    std::map<std::tuple<float, float, float>, std::vector<uint32_t>> at_position;
    // Swapping y and z mirrors the patch, which would reverse any winding taken from patch order.
    // It does no harm here because Builder::triangle goes by the normals, and those are swapped in
    // the same way.
    auto vertex = [&](const D3DXVECTOR3& p, const D3DXVECTOR3& n) {
        // Newell's z up becomes +y; half size, centred on the origin in height.
        D3DXVECTOR3 pos(0.5f * p.x, 0.5f * (p.z - 1.575f), 0.5f * p.y), nor(n.x, n.z, n.y);
        // The key is the exact coordinates, with no tolerance. That works because patches that
        // meet share their edge control points and are sampled at the same steps.
        auto& list = at_position[std::make_tuple(pos.x, pos.y, pos.z)];
        // Both normals have unit length, so the limit lets them differ by about 1.8 degrees.
        // Across a sharper crease the position gets a second vertex, which keeps the edge hard in
        // lighting.
        for (uint32_t v : list)
            if (D3DXVec3Dot(&b->normals[v], &nor) > 0.9995f) return v;
        uint32_t v = b->vertex(pos, nor);
        list.push_back(v);
        return v;
    };
    // Six steps a side give 49 samples and 36 quads, or up to 72 triangles, for each patch.
    constexpr int kSteps = 6;
    auto tessellate = [&](const std::vector<Patch>& patches, float sign) {
        for (const Patch& patch : patches) {
            // Holds indices rather than a running base, since a sample may resolve to a vertex
            // that an earlier patch added.
            uint32_t grid[kSteps + 1][kSteps + 1];
            for (int i = 0; i <= kSteps; ++i)
                for (int j = 0; j <= kSteps; ++j) {
                    float u = float(i) / kSteps, v = float(j) / kSteps;
                    D3DXVECTOR3 at, du, dv;
                    evaluate(patch, u, v, &at, &du, &dv);
                    grid[i][j] = vertex(at, patch_normal(patch, u, v) * sign);
                }
            // drop_flat is set for the poles, where a whole edge of the grid falls on one point
            // and one triangle of each quad there has no area.
            for (int i = 0; i < kSteps; ++i)
                for (int j = 0; j < kSteps; ++j)
                    b->quad(grid[i][j], grid[i][j + 1], grid[i + 1][j + 1], grid[i + 1][j], true);
        }
    };
    tessellate(turned, turned_sign);
    tessellate(handle, handle_sign);
    tessellate(spout, spout_sign);
    return D3D_OK;
}

}  // namespace

}  // namespace d3dx9

using d3dx9::Builder;
using d3dx9::ShapeCall;
using d3dx9::unit;

extern "C" HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth,
                                        LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
    ShapeCall s("D3DXCreateBox");
    s.call.arg(Width).arg(Height).arg(Depth);
    HRESULT hr = s.start("D3DXCreateBox", pDevice, ppMesh, ppAdjacency, Width >= 0 && Height >= 0 && Depth >= 0);
    if (FAILED(hr)) return s.call.ret(hr);
    Builder b;
    const D3DXVECTOR3 half(Width / 2, Height / 2, Depth / 2);
    // Four corners a face, so that each face has its own normal.
    const D3DXVECTOR3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // For each axis the other two follow in cyclic order and span the face. Both sides list their
    // corners alike, and triangle reverses the ones that need it. The result is 24 vertices and 12
    // triangles, even when a dimension is 0, since flat triangles are kept.
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            D3DXVECTOR3 n = axes[axis] * side, u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            auto corner = [&](float su, float sv) {
                // The corner is first found on a cube from -1 to 1, then scaled. On the -x face,
                // corner(1, -1) is (-1, 1, -1), which becomes (-Width/2, Height/2, -Depth/2).
                D3DXVECTOR3 p = n + u * su + v * sv;
                return b.vertex(D3DXVECTOR3(p.x * half.x, p.y * half.y, p.z * half.z), n);
            };
            uint32_t a = corner(-1, -1), c1 = corner(1, -1), c2 = corner(1, 1), c3 = corner(-1, 1);
            b.quad(a, c1, c2, c3);
        }
    return s.end(b.finish(pDevice, ppMesh, ppAdjacency), ppMesh);
}

extern "C" HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius, UINT Slices, UINT Stacks,
                                           LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
    ShapeCall s("D3DXCreateSphere");
    s.call.arg(Radius).arg(Slices).arg(Stacks);
    HRESULT hr = s.start("D3DXCreateSphere", pDevice, ppMesh, ppAdjacency, Radius >= 0 && Slices >= 2 && Stacks >= 2);
    if (FAILED(hr)) return s.call.ret(hr);
    Builder b;
    // The poles lie on the z axis and are one vertex each, with Stacks - 1 rings between them: 8
    // slices and 4 stacks give 2 + 3 * 8 = 26 vertices and 48 triangles.
    uint32_t top = b.vertex(D3DXVECTOR3(0, 0, Radius), D3DXVECTOR3(0, 0, 1));
    std::vector<std::vector<uint32_t>> rings;
    for (UINT i = 1; i < Stacks; ++i) {
        // D3DX_PI is a float and comes first, so the division is not an integer one.
        float theta = D3DX_PI * i / Stacks;
        std::vector<uint32_t> ring;
        for (UINT j = 0; j < Slices; ++j) {
            float phi = 2 * D3DX_PI * j / Slices;
            D3DXVECTOR3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            ring.push_back(b.vertex(n * Radius, n));
        }
        rings.push_back(ring);
    }
    uint32_t bottom = b.vertex(D3DXVECTOR3(0, 0, -Radius), D3DXVECTOR3(0, 0, -1));
    // Stacks >= 2 guarantees at least one ring for front and back. The modulo joins the last slice
    // to the first without a second column of vertices.
    for (UINT j = 0; j < Slices; ++j) b.triangle(top, rings.front()[j], rings.front()[(j + 1) % Slices]);
    // With 2 stacks there is a single ring and this loop does nothing; the two fans then share
    // that ring.
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        for (UINT j = 0; j < Slices; ++j)
            b.quad(rings[i][j], rings[i][(j + 1) % Slices], rings[i + 1][(j + 1) % Slices], rings[i + 1][j]);
    for (UINT j = 0; j < Slices; ++j) b.triangle(bottom, rings.back()[(j + 1) % Slices], rings.back()[j]);
    return s.end(b.finish(pDevice, ppMesh, ppAdjacency), ppMesh);
}

extern "C" HRESULT WINAPI D3DXCreateCylinder(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius1, FLOAT Radius2, FLOAT Length,
                                             UINT Slices, UINT Stacks, LPD3DXMESH* ppMesh,
                                             LPD3DXBUFFER* ppAdjacency) {
    ShapeCall s("D3DXCreateCylinder");
    s.call.arg(Radius1).arg(Radius2).arg(Length).arg(Slices).arg(Stacks);
    HRESULT hr = s.start("D3DXCreateCylinder", pDevice, ppMesh, ppAdjacency,
                         Radius1 >= 0 && Radius2 >= 0 && Length >= 0 && Slices >= 2 && Stacks >= 1);
    if (FAILED(hr)) return s.call.ret(hr);
    Builder b;
    const float z0 = -Length / 2;
    // A fan round its own centre. The caps have their own rim vertices because their normals lie
    // along z, unlike those of the side at the same positions. Both caps list the rim in the same
    // direction, and triangle turns the one that faces -z.
    auto cap = [&](float z, float radius, float facing) {
        uint32_t centre = b.vertex(D3DXVECTOR3(0, 0, z), D3DXVECTOR3(0, 0, facing));
        std::vector<uint32_t> ring;
        for (UINT j = 0; j < Slices; ++j) {
            float phi = 2 * D3DX_PI * j / Slices;
            ring.push_back(b.vertex(D3DXVECTOR3(radius * std::cos(phi), radius * std::sin(phi), z),
                                    D3DXVECTOR3(0, 0, facing)));
        }
        for (UINT j = 0; j < Slices; ++j) b.triangle(centre, ring[j], ring[(j + 1) % Slices]);
    };
    cap(z0, Radius1, -1.0f);
    // The side leans out as the radius narrows: its normal tilts towards the narrow end.
    const float slope = Length > 0 ? (Radius1 - Radius2) / Length : 0.0f;
    std::vector<std::vector<uint32_t>> rings;
    for (UINT i = 0; i <= Stacks; ++i) {
        // t runs from 0 at z0, where the radius is Radius1, to 1 at the other end; Stacks >= 1
        // keeps the division valid.
        float t = float(i) / Stacks, z = z0 + Length * t, radius = Radius1 + (Radius2 - Radius1) * t;
        std::vector<uint32_t> ring;
        for (UINT j = 0; j < Slices; ++j) {
            float phi = 2 * D3DX_PI * j / Slices;
            // The slope is constant along the side, so each column has one normal. Radius1 = 2,
            // Radius2 = 1 and Length = 1 give a slope of 1 and, at phi = 0, the normal (0.707, 0,
            // 0.707), at right angles to the side.
            ring.push_back(b.vertex(D3DXVECTOR3(radius * std::cos(phi), radius * std::sin(phi), z),
                                    unit(D3DXVECTOR3(std::cos(phi), std::sin(phi), slope))));
        }
        rings.push_back(ring);
    }
    for (UINT i = 0; i < Stacks; ++i)
        for (UINT j = 0; j < Slices; ++j)
            b.quad(rings[i][j], rings[i][(j + 1) % Slices], rings[i + 1][(j + 1) % Slices], rings[i + 1][j]);
    cap(-z0, Radius2, 1.0f);
    return s.end(b.finish(pDevice, ppMesh, ppAdjacency), ppMesh);
}

extern "C" HRESULT WINAPI D3DXCreateTorus(LPDIRECT3DDEVICE9 pDevice, FLOAT InnerRadius, FLOAT OuterRadius,
                                          UINT Sides, UINT Rings, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
    ShapeCall s("D3DXCreateTorus");
    s.call.arg(InnerRadius).arg(OuterRadius).arg(Sides).arg(Rings);
    HRESULT hr = s.start("D3DXCreateTorus", pDevice, ppMesh, ppAdjacency,
                         InnerRadius >= 0 && OuterRadius >= 0 && Sides >= 3 && Rings >= 3);
    if (FAILED(hr)) return s.call.ret(hr);
    Builder b;
    std::vector<std::vector<uint32_t>> rings;
    for (UINT i = 0; i < Rings; ++i) {
        float phi = 2 * D3DX_PI * i / Rings;
        std::vector<uint32_t> ring;
        for (UINT j = 0; j < Sides; ++j) {
            float theta = 2 * D3DX_PI * j / Sides;
            D3DXVECTOR3 n(std::cos(theta) * std::cos(phi), std::cos(theta) * std::sin(phi), std::sin(theta));
            // OuterRadius reaches to the middle of the tube and InnerRadius is the tube's own
            // radius: with 1 and 3 the torus spans 2 to 4 from the z axis.
            D3DXVECTOR3 centre(OuterRadius * std::cos(phi), OuterRadius * std::sin(phi), 0);
            ring.push_back(b.vertex(centre + n * InnerRadius, n));
        }
        rings.push_back(ring);
    }
    for (UINT i = 0; i < Rings; ++i)
        for (UINT j = 0; j < Sides; ++j) {
            // Both directions wrap round, so the surface closes on Rings * Sides vertices with no
            // seam.
            const auto &r0 = rings[i], &r1 = rings[(i + 1) % Rings];
            b.quad(r0[j], r0[(j + 1) % Sides], r1[(j + 1) % Sides], r1[j]);
        }
    return s.end(b.finish(pDevice, ppMesh, ppAdjacency), ppMesh);
}

extern "C" HRESULT WINAPI D3DXCreatePolygon(LPDIRECT3DDEVICE9 pDevice, FLOAT Length, UINT Sides, LPD3DXMESH* ppMesh,
                                            LPD3DXBUFFER* ppAdjacency) {
    ShapeCall s("D3DXCreatePolygon");
    s.call.arg(Length).arg(Sides);
    HRESULT hr = s.start("D3DXCreatePolygon", pDevice, ppMesh, ppAdjacency, Length >= 0 && Sides >= 3);
    if (FAILED(hr)) return s.call.ret(hr);
    Builder b;
    const D3DXVECTOR3 facing(0, 0, 1);
    // Length is one side, not the radius: half a side is radius * sin(pi / Sides). Six sides of
    // length 1 give 1 / (2 * 0.5) = 1.
    const float radius = Length / (2 * std::sin(D3DX_PI / Sides));
    uint32_t centre = b.vertex(D3DXVECTOR3(0, 0, 0), facing);
    for (UINT i = 0; i < Sides; ++i) {
        float angle = 2 * D3DX_PI * i / Sides;
        b.vertex(D3DXVECTOR3(radius * std::cos(angle), radius * std::sin(angle), 0), facing);
    }
    // The centre is vertex 0 and the rim starts at 1, hence the offset outside the modulo: with 4
    // sides the last triangle is 0, 4, 1.
    for (UINT i = 0; i < Sides; ++i) b.triangle(centre, 1 + i, 1 + (i + 1) % Sides);
    return s.end(b.finish(pDevice, ppMesh, ppAdjacency), ppMesh);
}

extern "C" HRESULT WINAPI D3DXCreateTeapot(LPDIRECT3DDEVICE9 pDevice, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
    ShapeCall s("D3DXCreateTeapot");
    HRESULT hr = s.start("D3DXCreateTeapot", pDevice, ppMesh, ppAdjacency, true);
    if (FAILED(hr)) return s.call.ret(hr);
    Builder b;
    // The result can be ignored, as build_teapot only returns D3D_OK; failures come from finish.
    d3dx9::build_teapot(&b);
    return s.end(b.finish(pDevice, ppMesh, ppAdjacency), ppMesh);
}
