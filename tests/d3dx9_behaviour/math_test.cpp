// D3DX math where programs written for Windows lean on its exact behaviour: an output that
// is also an input, the logarithm of a whole or no turn, and projection to the viewport.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Checks D3DX math by running it on small fixed inputs and comparing the results as lists of
// floats. floats_of copies a vector, quaternion, plane, colour or matrix byte for byte into a
// std::vector, so one comparison serves them all; it suits only plain types made wholly of floats.
// The first test compares aliased with unaliased runs for exact equality, the second checks
// logarithms against a table, and the third sends points to the viewport and back, singly and as
// arrays, then tries calls that must return null.
template <class T>
std::vector<float> floats_of(const T& v) {
    std::vector<float> f(sizeof(T) / sizeof(float));
    std::memcpy(f.data(), &v, sizeof(T));
    return f;
}

// Both matrices are shared by the rows below and must stay invertible, since MatrixInverse inverts
// kM and Vec3Unproject inverts kN: their determinants are 13 and 2. Their fourth columns are 0, 0,
// 0, 1, so transformed points keep w = 1.
const D3DXMATRIX kM(1, 2, 0, 0, 0, 1, 3, 0, 2, 0, 1, 0, 4, 5, 6, 1);
const D3DXMATRIX kN(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1);

TEST(D3DXMathBehaviour, AnOutputMayBeOneOfTheInputs) {
    // Each row computes once into a fresh output and once into the input it aliases.
    struct Row {
        const char* what;
        // With alias true the result is written over an input and read back from there; with false
        // it goes to a separate object. Each call builds its inputs anew, so the first run cannot
        // spoil the second.
        std::function<std::vector<float>(bool alias)> run;
    };
    const Row rows[] = {
        {"PlaneFromPointNormal over the point",
         [](bool alias) {
             D3DXVECTOR3 point(1, 2, 3), normal(0, 0, 1);
             // The plane's first three floats double as the point; the 7 is only filler that the
             // result replaces. The right answer is (0, 0, 1, -3). Writing the normal first and
             // then reading the point back would give d = -1, because the point would by then be
             // (0, 0, 1).
             D3DXPLANE plane(point.x, point.y, point.z, 7), out;
             D3DXPlaneFromPointNormal(alias ? &plane : &out, reinterpret_cast<D3DXVECTOR3*>(&plane), &normal);
             return floats_of(alias ? plane : out);
         }},
        {"PlaneFromPointNormal over the normal",
         [](bool alias) {
             D3DXVECTOR3 point(1, 2, 3);
             D3DXPLANE plane(0, 1, 0, 7), out;
             D3DXPlaneFromPointNormal(alias ? &plane : &out, &point, reinterpret_cast<D3DXVECTOR3*>(&plane));
             return floats_of(alias ? plane : out);
         }},
        {"PlaneFromPoints over the first point",
         [](bool alias) {
             D3DXVECTOR3 b(1, 0, 0), c(0, 1, 0);
             // Here the first point is (0, 0, 2) and the 9 is filler. The unit plane through the
             // three points is (2/3, 2/3, 1/3, -2/3), and its d needs a point that is still intact
             // after the normal is known.
             D3DXPLANE plane(0, 0, 2, 9), out;
             D3DXPlaneFromPoints(alias ? &plane : &out, reinterpret_cast<D3DXVECTOR3*>(&plane), &b, &c);
             return floats_of(alias ? plane : out);
         }},
        {"MatrixMultiply over the left matrix",
         [](bool alias) {
             D3DXMATRIX a = kM, out;
             // The first product row is (-2, 1, 0, 0). If _11 were stored at once, _12 would be
             // worked out from -2 instead of 1 and come to -2 instead of 1, so the whole product
             // has to be formed before the input is overwritten.
             D3DXMatrixMultiply(alias ? &a : &out, &a, &kN);
             return floats_of(alias ? a : out);
         }},
        {"MatrixMultiply over the right matrix",
         [](bool alias) {
             D3DXMATRIX b = kN, out;
             D3DXMatrixMultiply(alias ? &b : &out, &kM, &b);
             return floats_of(alias ? b : out);
         }},
        {"MatrixMultiply of a matrix by itself",
         [](bool alias) {
             D3DXMATRIX a = kM, out;
             // Both operands and the output share storage here, so saving a copy of just one
             // operand would not be enough.
             D3DXMatrixMultiply(alias ? &a : &out, &a, &a);
             return floats_of(alias ? a : out);
         }},
        {"MatrixMultiplyTranspose",
         [](bool alias) {
             D3DXMATRIX a = kM, out;
             D3DXMatrixMultiplyTranspose(alias ? &a : &out, &a, &kN);
             return floats_of(alias ? a : out);
         }},
        {"MatrixTranspose",
         [](bool alias) {
             D3DXMATRIX a = kM, out;
             D3DXMatrixTranspose(alias ? &a : &out, &a);
             return floats_of(alias ? a : out);
         }},
        {"MatrixInverse",
         [](bool alias) {
             D3DXMATRIX a = kM, out;
             D3DXMatrixInverse(alias ? &a : &out, nullptr, &a);
             return floats_of(alias ? a : out);
         }},
        {"Vec3TransformCoord",
         [](bool alias) {
             D3DXVECTOR3 v(1, 2, 3), out;
             D3DXVec3TransformCoord(alias ? &v : &out, &v, &kM);
             return floats_of(alias ? v : out);
         }},
        {"Vec3TransformNormal",
         [](bool alias) {
             D3DXVECTOR3 v(1, 2, 3), out;
             D3DXVec3TransformNormal(alias ? &v : &out, &v, &kM);
             return floats_of(alias ? v : out);
         }},
        {"Vec4Transform",
         [](bool alias) {
             D3DXVECTOR4 v(1, 2, 3, 1), out;
             D3DXVec4Transform(alias ? &v : &out, &v, &kM);
             return floats_of(alias ? v : out);
         }},
        {"Vec3Cross",
         [](bool alias) {
             D3DXVECTOR3 a(1, 2, 3), b(4, 5, 7), out;
             // The cross product is (-1, 5, -3). Storing x first would make y = 3 * 4 - (-1) * 7 =
             // 19.
             D3DXVec3Cross(alias ? &a : &out, &a, &b);
             return floats_of(alias ? a : out);
         }},
        {"Vec4Cross",
         [](bool alias) {
             D3DXVECTOR4 a(1, 2, 3, 4), b(0, 1, 0, 2), c(3, 0, 1, 1), out;
             D3DXVec4Cross(alias ? &b : &out, &a, &b, &c);
             return floats_of(alias ? b : out);
         }},
        {"Vec3Project",
         [](bool alias) {
             D3DVIEWPORT9 vp = {0, 0, 640, 480, 0, 1};
             D3DXVECTOR3 v(0.5f, -0.25f, 0.5f), out;
             // kN stands in the projection slot, and the null view and world are left out of the
             // product.
             D3DXVec3Project(alias ? &v : &out, &v, &vp, &kN, nullptr, nullptr);
             return floats_of(alias ? v : out);
         }},
        {"Vec3Unproject",
         [](bool alias) {
             D3DVIEWPORT9 vp = {0, 0, 640, 480, 0, 1};
             D3DXVECTOR3 v(100, 200, 0.5f), out;
             D3DXVec3Unproject(alias ? &v : &out, &v, &vp, &kN, nullptr, nullptr);
             return floats_of(alias ? v : out);
         }},
        {"QuaternionMultiply",
         [](bool alias) {
             D3DXQUATERNION a(0.1f, 0.2f, 0.3f, 0.9f), b(0.5f, -0.5f, 0.5f, 0.5f), out;
             D3DXQuaternionMultiply(alias ? &b : &out, &a, &b);
             return floats_of(alias ? b : out);
         }},
        {"QuaternionSlerp",
         [](bool alias) {
             D3DXQUATERNION a(0, 0, 0, 1), b(0, 0.7071068f, 0, 0.7071068f), out;
             D3DXQuaternionSlerp(alias ? &a : &out, &a, &b, 0.25f);
             return floats_of(alias ? a : out);
         }},
        {"QuaternionNormalize",
         [](bool alias) {
             D3DXQUATERNION q(1, 2, 3, 4), out;
             D3DXQuaternionNormalize(alias ? &q : &out, &q);
             return floats_of(alias ? q : out);
         }},
        {"QuaternionInverse",
         [](bool alias) {
             D3DXQUATERNION q(1, 2, 3, 4), out;
             D3DXQuaternionInverse(alias ? &q : &out, &q);
             return floats_of(alias ? q : out);
         }},
        {"QuaternionLn",
         [](bool alias) {
             D3DXQUATERNION q(0.5f, 0.5f, 0.5f, 0.5f), out;
             D3DXQuaternionLn(alias ? &q : &out, &q);
             return floats_of(alias ? q : out);
         }},
        {"PlaneNormalize",
         [](bool alias) {
             D3DXPLANE p(3, 0, 4, 10), out;
             D3DXPlaneNormalize(alias ? &p : &out, &p);
             return floats_of(alias ? p : out);
         }},
        {"PlaneTransform",
         [](bool alias) {
             D3DXPLANE p(0, 1, 0, -2), out;
             D3DXPlaneTransform(alias ? &p : &out, &p, &kN);
             return floats_of(alias ? p : out);
         }},
        {"ColorAdjustSaturation",
         [](bool alias) {
             D3DXCOLOR c(0.2f, 0.4f, 0.8f, 1), out;
             D3DXColorAdjustSaturation(alias ? &c : &out, &c, 0.5f);
             return floats_of(alias ? c : out);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Exact equality, with no tolerance: aliasing must not change even the last bit. A NaN in
        // either result would fail the row, as NaN never equals itself.
        EXPECT_EQ(r.run(true), r.run(false));
    }
}

TEST(D3DXMathBehaviour, LnOfAWholeOrNoTurnKeepsTheVectorPart) {
    struct Row {
        D3DXQUATERNION q;
        // The expected w is 0 in every row, since the logarithm of a unit quaternion has no scalar
        // part.
        std::vector<float> ln;
    };
    const Row rows[] = {
        {{0, 0, 0, 1}, {0, 0, 0, 0}},
        {{0, 0, 0, -1}, {0, 0, 0, 0}},
        // w = ±1 with a vector part: taken as it is, with no division by sin(0) or sin(pi).
        {{1, 2, 3, 1}, {1, 2, 3, 0}},
        {{1, 2, 3, -1}, {1, 2, 3, 0}},
        // Half a right angle about z: the vector part scaled to the half-angle.
        {{0, 0, 0.7071068f, 0.7071068f}, {0, 0, D3DX_PI / 4, 0}},
    };
    for (const Row& r : rows) {
        D3DXQUATERNION out;
        ASSERT_EQ(D3DXQuaternionLn(&out, &r.q), &out);
        std::vector<float> got = floats_of(out);
        // In the last row the half-angle is pi/4, so the vector part is multiplied by (pi/4) /
        // sin(pi/4), about 1.1107, taking 0.7071 to 0.7854.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], r.ln[i], 1e-5f) << "w " << r.q.w << ", component " << i;
    }
}

TEST(D3DXMathBehaviour, ProjectToTheViewportAndBack) {
    // Screen x is 10 + (x + 1) * 100, y is 20 + (1 - y) * 50 and z is 0.25 + z * 0.5. The
    // clip-space point (1, -1, 0.5) therefore lands on (210, 120, 0.5).
    D3DVIEWPORT9 vp = {10, 20, 200, 100, 0.25f, 0.75f};
    D3DXMATRIX world, view, projection;
    // World adds 1 to z and the eye at -5 adds 5 more, so object z = -5 has view depth 1, the near
    // plane, and object z = 5 has depth 11, the far plane.
    D3DXMatrixTranslation(&world, 0, 0, 1);
    D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 2.0f, 1.0f, 11.0f);
    struct Row {
        const char* what;
        D3DXVECTOR3 object;
        // Null leaves that matrix out. The others point at the locals above, which must be filled
        // in before the loop uses them.
        const D3DXMATRIX *p, *v, *w;
        D3DXVECTOR3 screen;
    };
    const Row rows[] = {
        // Clip space straight to the viewport: x right, y down, z into [MinZ, MaxZ].
        {"no matrices, the centre", {0, 0, 0}, nullptr, nullptr, nullptr, {110, 70, 0.25f}},
        {"no matrices, the top-left far corner", {-1, 1, 1}, nullptr, nullptr, nullptr, {10, 20, 0.75f}},
        {"no matrices, the bottom-right", {1, -1, 0.5f}, nullptr, nullptr, nullptr, {210, 120, 0.5f}},
        // On the axis at the near plane: the centre, MinZ.
        {"all three, on the near plane", {0, 0, -5}, &projection, &view, &world, {110, 70, 0.25f}},
        // At the far plane's right edge: x = far * tan(45°) * aspect.
        {"all three, at the far right", {22, 0, 5}, &projection, &view, &world, {210, 70, 0.75f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        D3DXVECTOR3 s, back;
        ASSERT_EQ(D3DXVec3Project(&s, &r.object, &vp, r.p, r.v, r.w), &s);
        EXPECT_NEAR(s.x, r.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, r.screen.y, 1e-3f);
        EXPECT_NEAR(s.z, r.screen.z, 1e-5f);
        // Takes the computed screen point, not the expected one, so this checks the round trip.
        // Perspective squeezes depth near the far plane, where one unit of object z is only about
        // 0.0045 of screen z, so a small depth error grows on the way back; hence the looser z
        // tolerance.
        ASSERT_EQ(D3DXVec3Unproject(&back, &s, &vp, r.p, r.v, r.w), &back);
        EXPECT_NEAR(back.x, r.object.x, 1e-3f);
        EXPECT_NEAR(back.y, r.object.y, 1e-3f);
        EXPECT_NEAR(back.z, r.object.z, 1e-3f);
    }

    // The array forms step by their strides and agree with the single calls.
    struct Vertex {
        // The extra DWORD makes the stride 16 bytes while a bare point takes 12, so stepping by
        // the wrong size would read a colour as a coordinate.
        D3DXVECTOR3 p;
        DWORD colour;
    } in[3] = {{{0, 0, -5}, 1}, {{22, 0, 5}, 2}, {{1, 2, 0}, 3}};
    D3DXVECTOR3 out[3], back[3];
    ASSERT_EQ(D3DXVec3ProjectArray(out, sizeof(D3DXVECTOR3), &in[0].p, sizeof(Vertex), &vp, &projection, &view, &world, 3),
              out);
    // Reads what the call above wrote, so the order matters. The third point, (1, 2, 0), has view
    // depth 6 and passes through about (118.33, 53.33, 0.7083).
    ASSERT_EQ(D3DXVec3UnprojectArray(back, sizeof(D3DXVECTOR3), out, sizeof(D3DXVECTOR3), &vp, &projection, &view,
                                     &world, 3),
              back);
    for (int i = 0; i < 3; ++i) {
        D3DXVECTOR3 one;
        D3DXVec3Project(&one, &in[i].p, &vp, &projection, &view, &world);
        // Array and single results must match bit for bit; only the trip back is allowed rounding.
        EXPECT_EQ(floats_of(out[i]), floats_of(one)) << i;
        EXPECT_NEAR(back[i].x, in[i].p.x, 1e-3f) << i;
        EXPECT_NEAR(back[i].y, in[i].p.y, 1e-3f) << i;
        EXPECT_NEAR(back[i].z, in[i].p.z, 1e-3f) << i;
    }

    // No inverse, no point; missing arguments are refused.
    D3DXMATRIX flat;
    // Scaling y by 0 makes the determinant 0, so the matrix cannot be inverted.
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXVECTOR3 v(1, 1, 1);
    EXPECT_EQ(D3DXVec3Unproject(&v, &v, &vp, &flat, nullptr, nullptr), nullptr);
    EXPECT_EQ(D3DXVec3Project(nullptr, &v, &vp, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(D3DXVec3Project(&v, nullptr, &vp, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
