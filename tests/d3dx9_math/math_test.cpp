// D3DX9's math against hand-computed values: one table of matrix builders, one of vector
// operations, and the quaternion, plane, colour and half-float cases, with the C++
// operators checked against the functions they stand for.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include "journal.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// A quarter turn in radians. The float is not exactly half of pi, so its cosine comes out near
// -4e-8 instead of 0, and the rotated matrices below are compared with a tolerance, not for
// equality.
const float kHalfPi = D3DX_PI / 2;

// Takes the sixteen elements row by row. The vector gives the pointer constructor of D3DXMATRIX
// one contiguous block to copy from; that constructor reads sixteen floats whatever the list
// holds, so a shorter list would make it read past the end.
D3DXMATRIX rows(std::initializer_list<float> values) {
    std::vector<float> v(values);
    return D3DXMATRIX(v.data());
}

// EXPECT_NEAR does not stop the test, so one bad matrix reports all its wrong elements. The
// tolerance is absolute: from 16 upwards neighbouring floats lie further apart than the default
// 1e-6, so there the match must be exact.
void expect_matrix(const D3DXMATRIX& got, const D3DXMATRIX& want, const std::string& what, float tolerance = 1e-6f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(got.m[i][j], want.m[i][j], tolerance) << what << ": row " << i << ", column " << j;
}

// The plain pointer lets D3DX vectors, quaternions, planes and colours be passed through their
// conversion to FLOAT pointers. The length of want decides how many components are read, so it
// must not exceed what got points to; a shorter want leaves the remaining components unchecked.
void expect_vector(const float* got, const std::vector<float>& want, const std::string& what,
                   float tolerance = 1e-6f) {
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << ": component " << i;
}

// D3DX multiplies row vectors from the left, so the move sits in the fourth row (elements 12 to
// 14), not in the fourth column.
D3DXMATRIX translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

D3DXMATRIX scaling(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, x, y, z);
    return m;
}

TEST(D3DXMath, MatrixBuildersGiveTheirDocumentedRows) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything. Each
        // one returns a copy of its local matrix, made by dereferencing the output pointer that
        // the D3DX call hands back, so nothing refers to the local after it is gone.
        D3DXMATRIX (*build)();
        D3DXMATRIX want;
    } cases[] = {
        {"Identity", [] { D3DXMATRIX m; return *D3DXMatrixIdentity(&m); },
         rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"Translation", [] { return translation(1, 2, 3); },
         rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})},
        {"Scaling", [] { return scaling(2, 3, 4); },
         rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
        {"RotationX", [] { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, kHalfPi); },
         rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
        {"RotationY", [] { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, kHalfPi); },
         rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
        {"RotationZ", [] { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, kHalfPi); },
         rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"RotationAxis, an axis of length 2",
         [] { D3DXMATRIX m; D3DXVECTOR3 axis(0, 0, 2); return *D3DXMatrixRotationAxis(&m, &axis, kHalfPi); },
         rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        // Pitch about x applies before yaw about y.
        {"RotationYawPitchRoll", [] { D3DXMATRIX m; return *D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, 0); },
         rows({0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
        {"RotationYawPitchRoll, roll first",
         [] { D3DXMATRIX m; return *D3DXMatrixRotationYawPitchRoll(&m, 0, kHalfPi, kHalfPi); },
         rows({0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
        {"LookAtLH",
         [] {
             // The eye stands 5 behind the origin and looks along +z, so the axes stay as they are
             // and the last row is minus the eye's position along them: the origin ends up at z =
             // 5, in front of a left-handed viewer.
             D3DXMATRIX m;
             D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
             return *D3DXMatrixLookAtLH(&m, &eye, &at, &up);
         },
         rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1})},
        {"LookAtRH",
         [] {
             // In the right-handed form the z axis points from the target back to the eye, here
             // (0,0,-1), and x = up × z = (-1,0,0). The origin lands at z = -5, since a
             // right-handed viewer looks down negative z.
             D3DXMATRIX m;
             D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
             return *D3DXMatrixLookAtRH(&m, &eye, &at, &up);
         },
         rows({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -5, 1})},
        {"PerspectiveFovLH", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveFovLH(&m, D3DX_PI / 4, 1, 1, 100); },
         rows({2.414214f, 0, 0, 0, 0, 2.414214f, 0, 0, 0, 0, 1.010101f, 1, 0, 0, -1.010101f, 0})},
        {"PerspectiveFovRH", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveFovRH(&m, kHalfPi, 2, 1, 3); },
         rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.5f, -1, 0, 0, -1.5f, 0})},
        {"PerspectiveLH", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveLH(&m, 2, 4, 1, 3); },
         rows({1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0})},
        {"PerspectiveRH", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveRH(&m, 2, 4, 1, 3); },
         rows({1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -1.5f, -1, 0, 0, -1.5f, 0})},
        {"PerspectiveOffCenterLH", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveOffCenterLH(&m, 0, 2, 0, 4, 1, 3); },
         rows({1, 0, 0, 0, 0, 0.5f, 0, 0, -1, -1, 1.5f, 1, 0, 0, -1.5f, 0})},
        {"PerspectiveOffCenterRH", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveOffCenterRH(&m, 0, 2, 0, 4, 1, 3); },
         rows({1, 0, 0, 0, 0, 0.5f, 0, 0, 1, 1, -1.5f, -1, 0, 0, -1.5f, 0})},
        {"OrthoLH", [] { D3DXMATRIX m; return *D3DXMatrixOrthoLH(&m, 4, 2, 1, 3); },
         rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1})},
        {"OrthoRH", [] { D3DXMATRIX m; return *D3DXMatrixOrthoRH(&m, 4, 2, 1, 3); },
         rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, 0, 0, -0.5f, 1})},
        {"OrthoOffCenterLH", [] { D3DXMATRIX m; return *D3DXMatrixOrthoOffCenterLH(&m, 0, 4, 0, 2, 1, 3); },
         rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, -1, -1, -0.5f, 1})},
        {"OrthoOffCenterRH", [] { D3DXMATRIX m; return *D3DXMatrixOrthoOffCenterRH(&m, 0, 4, 0, 2, 1, 3); },
         rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, -1, -1, -0.5f, 1})},
        {"Transpose",
         [] {
             // Output and input are the same matrix. Writing elements straight across would put 5
             // over the 2 at row 0, column 1 before that 2 had been moved to row 1, column 0.
             D3DXMATRIX m = rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
             return *D3DXMatrixTranspose(&m, &m);
         },
         rows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16})},
        // The left factor applies first: the move is scaled too.
        {"Multiply",
         [] {
             // The origin goes to (1,2,3) and is then doubled to (2,4,6), which is the last row
             // expected. With the factors swapped that row would stay (1,2,3).
             D3DXMATRIX m, t = translation(1, 2, 3), s = scaling(2, 2, 2);
             return *D3DXMatrixMultiply(&m, &t, &s);
         },
         rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1})},
        {"Multiply into its first input",
         [] {
             // The result has to come out the same as with a separate output, although t is both
             // read and replaced.
             D3DXMATRIX t = translation(1, 2, 3), s = scaling(2, 2, 2);
             return *D3DXMatrixMultiply(&t, &t, &s);
         },
         rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1})},
        {"Multiply into its second input",
         [] {
             D3DXMATRIX t = translation(1, 2, 3), s = scaling(2, 2, 2);
             return *D3DXMatrixMultiply(&s, &t, &s);
         },
         rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1})},
        {"Multiply, both inputs the output",
         [] {
             // Squares the upper block: 1·1 + 2·3 = 7, 1·2 + 2·4 = 10, 3·1 + 4·3 = 15, 3·2 + 4·4 =
             // 22. Storing the 7 too early would spoil the next element, giving 7·2 + 2·4 = 22
             // where 10 belongs.
             D3DXMATRIX m = rows({1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
             return *D3DXMatrixMultiply(&m, &m, &m);
         },
         rows({7, 10, 0, 0, 15, 22, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"MultiplyTranspose",
         [] {
             // Same product as in the Multiply case, then transposed: the move (2,4,6) appears in
             // the fourth column instead of the fourth row.
             D3DXMATRIX m, t = translation(1, 2, 3), s = scaling(2, 2, 2);
             return *D3DXMatrixMultiplyTranspose(&m, &t, &s);
         },
         rows({2, 0, 0, 2, 0, 2, 0, 4, 0, 0, 2, 6, 0, 0, 0, 1})},
        {"Inverse",
         [] {
             // Passes NULL for the determinant, which is optional, and inverts in place. The
             // undone move is divided by the scale as well: -1/2, -2/4 and -3/8 give the last row
             // -0.5, -0.5, -0.375.
             D3DXMATRIX m = scaling(2, 4, 8) * translation(1, 2, 3);
             return *D3DXMatrixInverse(&m, NULL, &m);
         },
         rows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1})},
        {"RotationQuaternion",
         [] {
             D3DXMATRIX m;
             // A quaternion holds the sine and cosine of half the angle, so a quarter turn needs
             // the angle halved once more. With z = w = 0.7071, the element in row 0, column 1 is
             // 2·z·w = 1.
             D3DXQUATERNION q(0, 0, std::sin(kHalfPi / 2), std::cos(kHalfPi / 2));
             return *D3DXMatrixRotationQuaternion(&m, &q);
         },
         rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
    };
    for (const Case& c : cases) expect_matrix(c.build(), c.want, c.what);
}

TEST(D3DXMath, DeterminantAndSingularInverse) {
    // For an affine matrix the move does not enter the determinant, so it is the product of the
    // scales, 2·3·4 = 24.
    D3DXMATRIX m = rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
    EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&m), 24.0f);
    // Swapping two axes is a mirroring, so the sign has to come out negative while the size stays
    // 1.
    D3DXMATRIX swap = rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&swap), -1.0f);

    // Starts at a value that is not the answer, so a determinant that was never stored would show.
    FLOAT det = -1.0f;
    D3DXMATRIX out;
    // On success the call returns its own output pointer, which is what lets the other tests
    // dereference the result directly.
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &m), &out);
    EXPECT_FLOAT_EQ(det, 24.0f);
    D3DXMATRIX product = m * out, unit;
    expect_matrix(product, *D3DXMatrixIdentity(&unit), "m × inverse");

    // A singular matrix has no inverse: NULL, and the output is left as it was.
    D3DXMATRIX flat = scaling(1, 0, 1);
    // Filled with nines, which neither an identity nor an attempted inverse of flat would leave
    // behind, so a partial write is noticed.
    D3DXMATRIX untouched = rows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}), before = untouched;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &flat), nullptr);
    // The determinant is stored even though the inversion fails: it held 24 from the call above
    // and must now be 0.
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(untouched, before);
}

TEST(D3DXMath, VectorOperationsGiveHandComputedValues) {
    D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
    // 1·4 + 2·5 + 3·6 = 32.
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 32.0f);
    // 9 + 16 + 144 = 169, whose root is exactly 13, so the length and its square can both be
    // checked with whole numbers.
    D3DXVECTOR3 v345(3, 4, 12);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&v345), 13.0f);
    EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&v345), 169.0f);
    D3DXVECTOR2 p(1, 0), q(0, 1);
    // The z part of a cross product, p.x·q.y - p.y·q.x = 1. It is positive because q lies
    // counter-clockwise from p; swapping the two would give -1.
    EXPECT_FLOAT_EQ(D3DXVec2CCW(&p, &q), 1.0f);
    D3DXVECTOR4 c(1, 2, 3, 4), d(5, 6, 7, 8);
    EXPECT_FLOAT_EQ(D3DXVec4Dot(&c, &d), 70.0f);

    struct Case {
        const char* what;
        // Returns a std::vector so that results of two, three, four or six floats can share one
        // table. The lambdas build it from the address of the first component, relying on the
        // components lying next to each other.
        std::vector<float> (*compute)();
        std::vector<float> want;
    } cases[] = {
        {"Vec3Normalize", [] { D3DXVECTOR3 v(3, 0, 4); D3DXVec3Normalize(&v, &v); return std::vector<float>(&v.x, &v.x + 3); },
         {0.6f, 0, 0.8f}},
        {"Vec3Normalize of zero", [] { D3DXVECTOR3 v(0, 0, 0); D3DXVec3Normalize(&v, &v); return std::vector<float>(&v.x, &v.x + 3); },
         {0, 0, 0}},
        {"Vec3Cross into an input",
         [] {
             // The z result needs the original x.x of 1, but that component has already been
             // replaced by 0 if results are stored as they are found. The expected 1 in z holds
             // only when the inputs are read first.
             D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
             D3DXVec3Cross(&x, &x, &y);
             return std::vector<float>(&x.x, &x.x + 3);
         },
         {0, 0, 1}},
        {"Vec3Cross, general",
         [] {
             // By components: 2·6 - 3·5 = -3, 3·4 - 1·6 = 6, 1·5 - 2·4 = -3.
             D3DXVECTOR3 u(1, 2, 3), v(4, 5, 6), w;
             D3DXVec3Cross(&w, &u, &v);
             return std::vector<float>(&w.x, &w.x + 3);
         },
         {-3, 6, -3}},
        {"Vec3Transform",
         [] {
             // The three-component input is taken with w = 1, so the move applies, and the output
             // has a fourth component carrying the resulting w.
             D3DXVECTOR3 v(1, 2, 3);
             D3DXVECTOR4 out;
             D3DXMATRIX m = translation(1, 1, 1);
             D3DXVec3Transform(&out, &v, &m);
             return std::vector<float>(&out.x, &out.x + 4);
         },
         {2, 3, 4, 1}},
        {"Vec3TransformCoord, affine",
         [] {
             // Moved first and scaled after: (1 + 1)·2 = 4, (2 + 1)·2 = 6, (3 + 1)·2 = 8.
             D3DXVECTOR3 v(1, 2, 3);
             D3DXMATRIX m = translation(1, 1, 1) * scaling(2, 2, 2);
             D3DXVec3TransformCoord(&v, &v, &m);
             return std::vector<float>(&v.x, &v.x + 3);
         },
         {4, 6, 8}},
        {"Vec3TransformCoord, divided by w",
         [] {
             // The projection leaves x and y at 1 and 2, makes z = 2·1.5 - 1.5 = 1.5 and puts the
             // old z, 2, in w. Dividing by that w gives (0.5, 1, 0.75).
             D3DXVECTOR3 v(1, 2, 2);
             D3DXMATRIX m;
             D3DXMatrixPerspectiveLH(&m, 2, 2, 1, 3);
             D3DXVec3TransformCoord(&v, &v, &m);
             return std::vector<float>(&v.x, &v.x + 3);
         },
         {0.5f, 1, 0.75f}},
        {"Vec3TransformNormal ignores the move",
         [] {
             // A normal is a direction and goes through with w = 0, so the fourth row drops out
             // and only the doubling remains.
             D3DXVECTOR3 v(1, 2, 3);
             D3DXMATRIX m = translation(5, 5, 5) * scaling(2, 2, 2);
             D3DXVec3TransformNormal(&v, &v, &m);
             return std::vector<float>(&v.x, &v.x + 3);
         },
         {2, 4, 6}},
        {"Vec4Transform keeps w = 0 unmoved",
         [] {
             D3DXVECTOR4 v(1, 2, 3, 0);
             D3DXMATRIX m = translation(5, 5, 5);
             D3DXVec4Transform(&v, &v, &m);
             return std::vector<float>(&v.x, &v.x + 4);
         },
         {1, 2, 3, 0}},
        {"Vec4Transform, a full row",
         [] {
             // The vector is a row on the left: x = 1·1 + 2·5 + 3·9 + 4·13 = 90. Treated as a
             // column on the right it would give 30, 70, 110, 150, so this case pins down the
             // convention.
             D3DXVECTOR4 v(1, 2, 3, 4);
             D3DXMATRIX m = rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
             D3DXVec4Transform(&v, &v, &m);
             return std::vector<float>(&v.x, &v.x + 4);
         },
         {90, 100, 110, 120}},
        {"Vec4Normalize", [] { D3DXVECTOR4 v(1, 1, 1, 1); D3DXVec4Normalize(&v, &v); return std::vector<float>(&v.x, &v.x + 4); },
         {0.5f, 0.5f, 0.5f, 0.5f}},
        {"Vec2Normalize", [] { D3DXVECTOR2 v(3, 4); D3DXVec2Normalize(&v, &v); return std::vector<float>(&v.x, &v.x + 2); },
         {0.6f, 0.8f}},
        {"Vec2Transform",
         [] {
             // A two-component input is extended with z = 0 and w = 1, which is why the output z
             // is just the move, 1.
             D3DXVECTOR2 v(1, 2);
             D3DXVECTOR4 out;
             D3DXMATRIX m = translation(1, 1, 1);
             D3DXVec2Transform(&out, &v, &m);
             return std::vector<float>(&out.x, &out.x + 4);
         },
         {2, 3, 1, 1}},
        {"Vec2TransformNormal",
         [] {
             D3DXVECTOR2 v(1, 2);
             D3DXMATRIX m = translation(1, 1, 1) * scaling(3, 3, 3);
             D3DXVec2TransformNormal(&v, &v, &m);
             return std::vector<float>(&v.x, &v.x + 2);
         },
         {3, 6}},
        {"Vec3Lerp",
         [] {
             D3DXVECTOR3 u(0, 0, 0), v(4, 8, -4), out;
             D3DXVec3Lerp(&out, &u, &v, 0.25f);
             return std::vector<float>(&out.x, &out.x + 3);
         },
         {1, 2, -1}},
        {"Vec3Hermite at the middle",
         [] {
             // Halfway along, the two points weigh 0.5 each and the tangents 0.125 and -0.125.
             // Equal tangents therefore cancel, and x = 0.5·1 = 0.5.
             D3DXVECTOR3 v1(0, 0, 0), t1(1, 0, 0), v2(1, 0, 0), t2(1, 0, 0), out;
             D3DXVec3Hermite(&out, &v1, &t1, &v2, &t2, 0.5f);
             return std::vector<float>(&out.x, &out.x + 3);
         },
         {0.5f, 0, 0}},
        {"Vec3Hermite, curved by its tangents",
         [] {
             // Both end points are zero, so the result is from the tangents alone: 0.125·4 +
             // (-0.125)·(-4) = 1.
             D3DXVECTOR3 v1(0, 0, 0), t1(0, 4, 0), v2(0, 0, 0), t2(0, -4, 0), out;
             D3DXVec3Hermite(&out, &v1, &t1, &v2, &t2, 0.5f);
             return std::vector<float>(&out.x, &out.x + 3);
         },
         {0, 1, 0}},
        {"Vec3CatmullRom through evenly spaced points",
         [] {
             // At the middle the weights are -1/16, 9/16, 9/16, -1/16, so x = (9 + 18 - 3)/16 =
             // 1.5. The curve runs from v1 to v2; v0 and v3 only shape it.
             D3DXVECTOR3 v0(0, 0, 0), v1(1, 0, 0), v2(2, 0, 0), v3(3, 0, 0), out;
             D3DXVec3CatmullRom(&out, &v0, &v1, &v2, &v3, 0.5f);
             return std::vector<float>(&out.x, &out.x + 3);
         },
         {1.5f, 0, 0}},
        {"Vec3CatmullRom, a bent path",
         [] {
             // With the same weights x = 9/16 + 9/16 = 1.125, so the curve bulges beyond both of
             // the points it joins, and y = 9/16 - 1/16 = 0.5.
             D3DXVECTOR3 v0(0, 0, 0), v1(1, 0, 0), v2(1, 1, 0), v3(0, 1, 0), out;
             D3DXVec3CatmullRom(&out, &v0, &v1, &v2, &v3, 0.5f);
             return std::vector<float>(&out.x, &out.x + 3);
         },
         {1.125f, 0.5f, 0}},
        {"Vec3BaryCentric",
         [] {
             // The weights f and g belong to the second and third corners: v1 + 0.5·(v2 - v1) +
             // 0.25·(v3 - v1) = (2, 1, 0).
             D3DXVECTOR3 v1(0, 0, 0), v2(4, 0, 0), v3(0, 4, 0), out;
             D3DXVec3BaryCentric(&out, &v1, &v2, &v3, 0.5f, 0.25f);
             return std::vector<float>(&out.x, &out.x + 3);
         },
         {2, 1, 0}},
        {"Vec3Minimize, Maximize",
         [] {
             // Both work component by component, so lo and hi each mix values from u and v. The
             // two results are joined into one list of six.
             D3DXVECTOR3 u(1, 5, 3), v(4, 2, 6), lo, hi;
             D3DXVec3Minimize(&lo, &u, &v);
             D3DXVec3Maximize(&hi, &u, &v);
             return std::vector<float>{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
         },
         {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<float> got = c.compute();
        // Must come before expect_vector, which indexes got by the length of want. ASSERT leaves
        // the test on a mismatch, so no read past the end can follow.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        expect_vector(got.data(), c.want, c.what);
    }
}

// The 4-D cross product is orthogonal to each of its three inputs.
TEST(D3DXMath, Vec4CrossIsOrthogonalToItsInputs) {
    D3DXVECTOR4 u(1, 2, 4, 5), v(4, 3, 2, 1), w(2, -3, 5, 0.5f), out;
    EXPECT_EQ(D3DXVec4Cross(&out, &u, &v, &w), &out);
    // A zero vector would pass the three dot products below, so the length rules it out first.
    EXPECT_GT(D3DXVec4Length(&out), 1.0f);
    // The components are large, x being 79 in size, and the dot product is a sum of such terms
    // that cancel, hence a wider tolerance than elsewhere.
    EXPECT_NEAR(D3DXVec4Dot(&out, &u), 0.0f, 1e-4f);
    EXPECT_NEAR(D3DXVec4Dot(&out, &v), 0.0f, 1e-4f);
    EXPECT_NEAR(D3DXVec4Dot(&out, &w), 0.0f, 1e-4f);
}

TEST(D3DXMath, VectorOperators) {
    D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
    // The operator checks compare for exact equality, which works because these inputs and results
    // are small values that a float holds exactly.
    EXPECT_EQ(a + b, D3DXVECTOR3(5, 7, 9));
    EXPECT_EQ(b - a, D3DXVECTOR3(3, 3, 3));
    EXPECT_EQ(a * 2.0f, D3DXVECTOR3(2, 4, 6));
    EXPECT_EQ(2.0f * a, D3DXVECTOR3(2, 4, 6));
    EXPECT_EQ(b / 2.0f, D3DXVECTOR3(2, 2.5f, 3));
    EXPECT_EQ(-a, D3DXVECTOR3(-1, -2, -3));
    EXPECT_TRUE(a != b);
    D3DXVECTOR3 c = a;
    // The four compound operators run one after another on c: (5,7,9), back to (4,5,6), then
    // (12,15,18), then (4,5,6) again, which is b.
    c += b;
    c -= a;
    c *= 3.0f;
    c /= 3.0f;
    EXPECT_EQ(c, b);
    // Uses the implicit conversion to a FLOAT pointer, through which index 2 is z.
    const FLOAT* f = a;
    EXPECT_EQ(f[2], 3.0f);
    D3DVECTOR plain = {7, 8, 9};
    EXPECT_EQ(D3DXVECTOR3(plain), D3DXVECTOR3(7, 8, 9));

    D3DXVECTOR4 v(plain, 1);
    EXPECT_EQ(v, D3DXVECTOR4(7, 8, 9, 1));
    // The subtraction leaves zero, so the result is the scaled vector alone; this chains three
    // operators through temporaries.
    EXPECT_EQ(v - D3DXVECTOR4(7, 8, 9, 1) + D3DXVECTOR4(1, 1, 1, 1) * 0.5f, D3DXVECTOR4(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(D3DXVECTOR2(1, 2) + D3DXVECTOR2(3, 4), D3DXVECTOR2(4, 6));
}

TEST(D3DXMath, MatrixOperatorsAndAccess) {
    D3DXMATRIX t = translation(1, 2, 3), s = scaling(2, 2, 2), product;
    D3DXMatrixMultiply(&product, &t, &s);
    EXPECT_EQ(t * s, product);
    // Works on a copy, because t is still needed unchanged for the access checks below.
    D3DXMATRIX m = t;
    m *= s;
    EXPECT_EQ(m, product);

    // The same last row is read four ways: by call operator and by array, both counted from 0, by
    // the named member _43, counted from 1, and through a flat pointer, where row 3, column 2 is
    // 3·4 + 2 = 14.
    EXPECT_EQ(t(3, 0), 1.0f);
    EXPECT_EQ(t.m[3][1], 2.0f);
    EXPECT_EQ(t._43, 3.0f);
    const FLOAT* flat = t;
    EXPECT_EQ(flat[14], 3.0f);
    // The call operator on a non-const matrix gives a reference, so it can be assigned through;
    // row 0, column 1 is the member _12.
    m(0, 1) = 5.0f;
    EXPECT_EQ(m._12, 5.0f);

    D3DXMATRIX i;
    D3DXMatrixIdentity(&i);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&i));
    EXPECT_FALSE(D3DXMatrixIsIdentity(&t));
    EXPECT_EQ(i + i, i * 2.0f);
    EXPECT_EQ(2.0f * i - i, i);
    EXPECT_EQ((i * 4.0f) / 2.0f, i + i);
    // Negating 0 and multiplying it by -1 both give -0, so the two sides agree in the signs of
    // their zeros too.
    EXPECT_EQ(-i, i * -1.0f);

    // D3DXMATRIXA16 adds 16-byte alignment to the matrix, also for a local variable, and still
    // takes its values from an ordinary D3DXMATRIX.
    D3DXMATRIXA16 aligned = t;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&aligned) % 16, 0u);
    EXPECT_EQ(aligned, t);
}

// The axis need not have unit length, as the call with (1,2,3) below shows: RotationAxis
// normalizes it. The angle is in radians.
D3DXQUATERNION about(float x, float y, float z, float angle) {
    D3DXQUATERNION q;
    D3DXVECTOR3 axis(x, y, z);
    return *D3DXQuaternionRotationAxis(&q, &axis, angle);
}

D3DXMATRIX matrix_of(const D3DXQUATERNION& q) {
    D3DXMATRIX m;
    return *D3DXMatrixRotationQuaternion(&m, &q);
}

// A quaternion product turns as the matrix product of the same turns does, in the same order.
TEST(D3DXMath, QuaternionsTurnAsTheirMatrices) {
    D3DXQUATERNION qx = about(1, 0, 0, kHalfPi), qy = about(0, 1, 0, kHalfPi), q;
    D3DXMATRIX mx, my;
    D3DXMatrixRotationX(&mx, kHalfPi);
    D3DXMatrixRotationY(&my, kHalfPi);
    D3DXQuaternionMultiply(&q, &qx, &qy);
    // D3DX multiplies quaternions so that the first argument turns first, the reverse of the usual
    // mathematical notation. That makes qx * qy match mx * my without swapping the factors.
    expect_matrix(matrix_of(q), mx * my, "q1 then q2");
    expect_matrix(matrix_of(qx * qy), mx * my, "operator *");

    D3DXQUATERNION ypr;
    D3DXMATRIX mypr;
    // Three different angles, one of them negative, so mixing up the arguments or losing a sign
    // changes the result.
    D3DXQuaternionRotationYawPitchRoll(&ypr, 0.3f, -1.1f, 2.0f);
    D3DXMatrixRotationYawPitchRoll(&mypr, 0.3f, -1.1f, 2.0f);
    expect_matrix(matrix_of(ypr), mypr, "yaw, pitch, roll");

    // From a matrix and back, on each of the four branches of the extraction.
    struct Case {
        const char* what;
        D3DXQUATERNION q;
    } cases[] = {
        {"small turn", about(1, 2, 3, 0.5f)},
        {"half turn about x", about(1, 0, 0, D3DX_PI)},
        {"half turn about y", about(0, 1, 0, D3DX_PI)},
        {"half turn about z", about(0, 0, 1, D3DX_PI)},
        {"mixed", ypr},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m = matrix_of(c.q);
        D3DXQUATERNION back;
        D3DXQuaternionRotationMatrix(&back, &m);
        EXPECT_NEAR(D3DXQuaternionLength(&back), 1.0f, 1e-6f) << c.what;
        // Compares matrices, not quaternions, because q and -q describe the same turn and the
        // extraction may return either.
        expect_matrix(matrix_of(back), m, c.what);
    }
}

TEST(D3DXMath, QuaternionOperations) {
    D3DXQUATERNION q = about(0, 0, 1, kHalfPi), half = about(0, 0, 1, kHalfPi / 2), out, unit;
    D3DXQuaternionIdentity(&unit);
    EXPECT_TRUE(D3DXQuaternionIsIdentity(&unit));

    // Halfway from no turn to a quarter turn is an eighth turn about the same axis, which is what
    // half holds.
    D3DXQuaternionSlerp(&out, &unit, &q, 0.5f);
    expect_vector(out, {half.x, half.y, half.z, half.w}, "Slerp");
    D3DXQUATERNION far = -q;  // the same turn, the long way round
    // The dot product of unit and far is negative, so Slerp has to flip one end. The expected
    // value is half and not -half, so it must be the second end that is flipped.
    D3DXQuaternionSlerp(&out, &unit, &far, 0.5f);
    expect_vector(out, {half.x, half.y, half.z, half.w}, "Slerp along the shorter arc");
    // The angle between equal ends is zero or nearly so, and weights made from ratios of sines
    // would divide by almost nothing. The result must still be q.
    D3DXQuaternionSlerp(&out, &q, &q, 0.25f);
    expect_vector(out, {q.x, q.y, q.z, q.w}, "Slerp of equal ends");

    D3DXQUATERNION scaled = q * 3.0f;
    // The length is 3, so the inverse is the conjugate divided by 9. The conjugate alone would
    // make the product (0,0,0,9).
    D3DXQuaternionInverse(&out, &scaled);
    expect_vector(scaled * out, {0, 0, 0, 1}, "q × inverse");
    D3DXQuaternionNormalize(&out, &scaled);
    expect_vector(out, {q.x, q.y, q.z, q.w}, "Normalize");
    D3DXQuaternionConjugate(&out, &q);
    expect_vector(out, {-q.x, -q.y, -q.z, q.w}, "Conjugate");

    D3DXVECTOR3 axis;
    FLOAT angle;
    D3DXQuaternionToAxisAngle(&q, &axis, &angle);
    // The axis is the quaternion's vector part as it stands, of length sin(45°) = 0.7071, not a
    // unit vector. The angle is twice the arc cosine of w.
    expect_vector(axis, {0, 0, std::sin(kHalfPi / 2)}, "axis");
    EXPECT_NEAR(angle, kHalfPi, 1e-6f);
}

// Sends a point through m with w = 1 and divides by the resulting w. The point-light shadow below
// depends on that division.
D3DXVECTOR3 through(const D3DXMATRIX& m, float x, float y, float z) {
    D3DXVECTOR3 v(x, y, z);
    return *D3DXVec3TransformCoord(&v, &v, &m);
}

D3DXVECTOR2 through2(const D3DXMATRIX& m, float x, float y) {
    D3DXVECTOR2 v(x, y);
    return *D3DXVec2TransformCoord(&v, &v, &m);
}

// Each composed matrix, checked by where it takes a point worked out by hand.
TEST(D3DXMath, ComposedMatricesMovePointsAsDescribed) {
    D3DXQUATERNION quarter_z = about(0, 0, 1, kHalfPi);
    D3DXVECTOR3 x_centre(1, 0, 0), y_centre(0, 1, 0), lift(0, 0, 5), stretch_x(2, 1, 1);
    D3DXMATRIX m;

    // Scaled by 2 along x about (1,0,0): (2,0,0) -> (3,0,0); turned a quarter about z around
    // (0,1,0): -> (1,4,0); moved by (0,0,5).
    D3DXMatrixTransformation(&m, &x_centre, NULL, &stretch_x, &y_centre, &quarter_z, &lift);
    // The arguments are scaling centre, scaling rotation, scaling, rotation centre, rotation and
    // translation, each of which may be NULL to leave that step out.
    expect_vector(through(m, 2, 0, 0), {1, 4, 5}, "Transformation");
    // The scaling axes turned a quarter about z: what was x now stretches y.
    D3DXMatrixTransformation(&m, NULL, &quarter_z, &stretch_x, NULL, NULL, NULL);
    // The scaling axes are turned back, stretched and turned again: (0,1,0) becomes (1,0,0), then
    // (2,0,0), then (0,2,0). The point on x passes through (0,-1,0), which the stretch does not
    // touch.
    expect_vector(through(m, 0, 1, 0), {0, 2, 0}, "Transformation, turned scaling axes");
    expect_vector(through(m, 1, 0, 0), {1, 0, 0}, "Transformation, turned scaling axes");
    D3DXMATRIX unit;
    D3DXMatrixIdentity(&unit);
    expect_matrix(*D3DXMatrixTransformation(&m, NULL, NULL, NULL, NULL, NULL, NULL), unit, "Transformation of nothing");

    D3DXVECTOR3 up(0, 0, 1);
    // Scaling here is uniform and about the origin; only the rotation uses the centre: (1,0,0)
    // doubles to (2,0,0), turns around (1,0,0) to (1,1,0) and is lifted to (1,1,1).
    D3DXMatrixAffineTransformation(&m, 2, &x_centre, &quarter_z, &up);
    expect_vector(through(m, 1, 0, 0), {1, 1, 1}, "AffineTransformation");

    D3DXVECTOR2 scale2(2, 3), move2(1, 1), centre2(1, 0), up2(0, 1);
    // (1,1) scales to (2,3), a quarter turn makes it (-3,2), and the move of (1,1) gives (-2,3).
    D3DXMatrixTransformation2D(&m, NULL, 0, &scale2, NULL, kHalfPi, &move2);
    expect_vector(through2(m, 1, 1), {-2, 3}, "Transformation2D");
    // (1,0) doubles to (2,0), turns around (1,0) to (1,1) and moves up to (1,2).
    D3DXMatrixAffineTransformation2D(&m, 2, &centre2, kHalfPi, &up2);
    expect_vector(through2(m, 1, 0), {1, 2}, "AffineTransformation2D");

    // The plane need not be normalized.
    D3DXPLANE x_is_1(2, 0, 0, -2), ground(0, 1, 0, 0);
    // The plane 2x - 2 = 0 is x = 1. The point at x = 3 lies 2 in front of it and so lands 2
    // behind, at -1; y and z stay.
    D3DXMatrixReflect(&m, &x_is_1);
    expect_vector(through(m, 3, 2, 1), {-1, 2, 1}, "Reflect");

    // The light's w tells its kind: 1 makes it a position, 0 a direction towards the light.
    D3DXVECTOR4 lamp(0, 10, 0, 1), sun(0, 1, 0, 0);
    D3DXMatrixShadow(&m, &lamp, &ground);
    // The lamp hangs at height 10 and the point at 5, so the ray reaches the ground twice as far
    // out: x goes from 1 to 2.
    expect_vector(through(m, 1, 5, 0), {2, 0, 0}, "Shadow of a point light");
    D3DXMatrixShadow(&m, &sun, &ground);
    expect_vector(through(m, 1, 5, 2), {1, 0, 2}, "Shadow of a directional light");
}

TEST(D3DXMath, DecomposeUndoesScaleRotationTranslation) {
    D3DXMATRIX turn, m = scaling(2, 3, 4);
    D3DXMatrixRotationZ(&turn, kHalfPi);
    // Scale, then rotation, then translation is the order Decompose takes apart. A matrix composed
    // otherwise need not split back into the same parts.
    m = m * turn * translation(1, 2, 3);
    D3DXVECTOR3 scale, move;
    D3DXQUATERNION rotation;
    EXPECT_EQ(D3DXMatrixDecompose(&scale, &rotation, &move, &m), S_OK);
    expect_vector(scale, {2, 3, 4}, "scale", 1e-5f);
    expect_vector(move, {1, 2, 3}, "translation");
    expect_matrix(matrix_of(rotation), turn, "rotation");

    // With a scale of 0 on y that row has no direction left, so no rotation can be recovered, and
    // the call reports failure.
    D3DXMATRIX flat = scaling(1, 0, 1);
    EXPECT_EQ(D3DXMatrixDecompose(&scale, &rotation, &move, &flat), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXMatrixDecompose(NULL, &rotation, &move, &m), D3DERR_INVALIDCALL);
}

TEST(D3DXMath, QuaternionCurves) {
    D3DXQUATERNION q = about(0, 0, 1, kHalfPi), r = about(1, 0, 0, 1.0f), s = about(0, 1, 0, -0.5f), out;
    // The logarithm of a unit quaternion is its axis times half the angle, with w = 0; a quarter
    // turn thus gives π/4 in z.
    D3DXQuaternionLn(&out, &q);
    expect_vector(out, {0, 0, D3DX_PI / 4, 0}, "Ln");
    D3DXQuaternionExp(&out, &out);
    expect_vector(out, {q.x, q.y, q.z, q.w}, "Exp of Ln");
    // A zero vector part has no direction, and sin(θ)/θ would be 0/0. The result must be the
    // identity.
    D3DXQUATERNION zero(0, 0, 0, 0);
    D3DXQuaternionExp(&out, &zero);
    expect_vector(out, {0, 0, 0, 1}, "Exp of zero");

    // Squad blends two inner Slerps with weight 2t(1 - t), which is 0 at both ends. At t = 0 only
    // the first quaternion is left and at t = 1 only the last, whatever the two in between are.
    D3DXQuaternionSquad(&out, &q, &r, &s, &r, 0.0f);
    expect_vector(out, {q.x, q.y, q.z, q.w}, "Squad at 0");
    D3DXQuaternionSquad(&out, &q, &s, &s, &r, 1.0f);
    expect_vector(out, {r.x, r.y, r.z, r.w}, "Squad at 1");
    D3DXQuaternionSquad(&out, &q, &q, &q, &q, 0.3f);
    expect_vector(out, {q.x, q.y, q.z, q.w}, "Squad of one quaternion");

    // The corners of the triangle. With f = g = 0 the inner ratio g/(f + g) would be 0/0, so that
    // corner needs its own treatment and must return q.
    struct Case {
        float f, g;
        D3DXQUATERNION want;
    } cases[] = {{0, 0, q}, {1, 0, r}, {0, 1, s}};
    for (const Case& c : cases) {
        D3DXQuaternionBaryCentric(&out, &q, &r, &s, c.f, c.g);
        expect_vector(out, {c.want.x, c.want.y, c.want.z, c.want.w}, "BaryCentric", 1e-5f);
    }
}

// The array forms step by their strides, so vectors inside larger records are transformed
// in place and the rest of each record is left alone.
TEST(D3DXMath, ArrayTransformsStepByTheirStrides) {
    struct Vertex {
        D3DXVECTOR3 position;
        float u, v;
    } vertices[3] = {{D3DXVECTOR3(0, 0, 0), 7, 8}, {D3DXVECTOR3(1, 2, 3), 7, 8}, {D3DXVECTOR3(-1, 0, 1), 7, 8}};
    D3DXMATRIX move = translation(10, 20, 30);
    // Input and output are the same records with the same stride, sizeof(Vertex), so each position
    // is replaced where it stands.
    EXPECT_EQ(D3DXVec3TransformCoordArray(&vertices[0].position, sizeof(Vertex), &vertices[0].position,
                                          sizeof(Vertex), &move, 3),
              &vertices[0].position);
    expect_vector(vertices[1].position, {11, 22, 33}, "TransformCoordArray");
    expect_vector(vertices[2].position, {9, 20, 31}, "TransformCoordArray");
    EXPECT_EQ(vertices[2].u, 7.0f);
    EXPECT_EQ(vertices[2].v, 8.0f);

    // Runs on the positions moved above; as directions they ignore the pure translation, so the
    // expected values are unchanged.
    D3DXVec3TransformNormalArray(&vertices[0].position, sizeof(Vertex), &vertices[0].position, sizeof(Vertex),
                                 &move, 3);
    expect_vector(vertices[1].position, {11, 22, 33}, "TransformNormalArray ignores the move");

    D3DXVECTOR4 out[2];
    D3DXVECTOR3 points[2] = {D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(2, 2, 2)};
    D3DXVec3TransformArray(out, sizeof(D3DXVECTOR4), points, sizeof(D3DXVECTOR3), &move, 2);
    expect_vector(out[1], {12, 22, 32, 1}, "Vec3TransformArray");
    D3DXVECTOR2 flat[2] = {D3DXVECTOR2(1, 1), D3DXVECTOR2(2, 2)};
    // The two-component input has z = 0, so its output z is the move alone, 30 where the previous
    // call gave 32.
    D3DXVec2TransformArray(out, sizeof(D3DXVECTOR4), flat, sizeof(D3DXVECTOR2), &move, 2);
    expect_vector(out[1], {12, 22, 30, 1}, "Vec2TransformArray");
    // Takes the results of the call above, whose w is 1, and moves them once more: 12 + 10, 22 +
    // 20, 30 + 30.
    D3DXVec4TransformArray(out, sizeof(D3DXVECTOR4), out, sizeof(D3DXVECTOR4), &move, 2);
    expect_vector(out[1], {22, 42, 60, 1}, "Vec4TransformArray in place");

    D3DXMATRIX up = translation(0, 3, 0), inverse;
    D3DXMatrixInverse(&inverse, NULL, &up);
    D3DXMatrixTranspose(&inverse, &inverse);
    D3DXPLANE planes[2] = {D3DXPLANE(0, 1, 0, 0), D3DXPLANE(0, 1, 0, -1)};
    // The caller supplies the inverse transpose, as for the single form. The second plane, y = 1,
    // moves up by 3 to y = 4, so its d becomes -4.
    D3DXPlaneTransformArray(planes, sizeof(D3DXPLANE), planes, sizeof(D3DXPLANE), &inverse, 2);
    expect_vector(planes[1], {0, 1, 0, -4}, "PlaneTransformArray");
}

TEST(D3DXMath, FresnelTerm) {
    EXPECT_NEAR(D3DXFresnelTerm(1.0f, 1.5f), 0.04f, 1e-6f);  // ((n - 1) / (n + 1))^2 head on
    EXPECT_NEAR(D3DXFresnelTerm(0.0f, 1.5f), 1.0f, 1e-6f);   // everything at grazing incidence
    float previous = 1.0f;
    // Goes from a grazing angle towards head on, where less and less is reflected. The first
    // comparison is against 1, the value at grazing incidence.
    for (float c = 0.1f; c <= 1.0f; c += 0.1f) {
        float r = D3DXFresnelTerm(c, 1.33f);
        EXPECT_LT(r, previous) << c;
        previous = r;
    }
}

// Each exported call is one journal line with its inputs, also when it is built from others;
// the inline helpers and operators record nothing of their own.
TEST(D3DXMath, EachCallIsOneJournalLine) {
    D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX m, n;
    journal::record_to_memory();
    D3DXMatrixLookAtRH(&m, &eye, &at, &up);
    D3DXMatrixRotationYawPitchRoll(&n, 1, 0.5f, 0.25f);
    // Overwrites n through an inline helper, which must leave no line between the two exported
    // calls around it.
    D3DXMatrixIdentity(&n);
    D3DXVECTOR3 sum = eye + up;
    // Normalizes in place, yet the expected line shows {0, 1, -5}, the value before the call: the
    // inputs must be written down before the output replaces them.
    D3DXVec3Normalize(&sum, &sum);
    journal::stop_recording();
    std::vector<std::string> want = {
        "D3DXMatrixLookAtRH({0, 0, -5}, {0, 0, 0}, {0, 1, 0})",
        "D3DXMatrixRotationYawPitchRoll(1, 0.5, 0.25)",
        "D3DXVec3Normalize({0, 1, -5})",
    };
    // Comparing the whole list checks the order as well, and that neither composed builder added
    // lines for inner steps.
    EXPECT_EQ(journal::lines(), want);
}

TEST(D3DXMath, Planes) {
    D3DXPLANE p;
    D3DXVECTOR3 o(0, 2, 0), z(0, 2, 1), x(1, 2, 0);
    // The normal is (z - o) × (x - o) = (0,0,1) × (1,0,0) = (0,1,0), and d = -2 because the points
    // lie at y = 2. Swapping the last two points would flip all signs.
    D3DXPlaneFromPoints(&p, &o, &z, &x);
    expect_vector(p, {0, 1, 0, -2}, "FromPoints");

    D3DXVECTOR3 point(1, 2, 3), normal(0, 0, 1);
    // d is minus the dot product of normal and point, here -3.
    D3DXPlaneFromPointNormal(&p, &point, &normal);
    expect_vector(p, {0, 0, 1, -3}, "FromPointNormal");

    D3DXPLANE raw(0, 3, 4, 10);
    // The normal (0,3,4) has length 5, and d is divided along with it: 10/5 = 2.
    D3DXPlaneNormalize(&p, &raw);
    expect_vector(p, {0, 0.6f, 0.8f, 2}, "Normalize");

    D3DXPLANE level(0, 1, 0, -2);
    D3DXVECTOR3 at(5, 7, 1);
    // DotCoord adds d, so 7 - 2 = 5 is the height above the plane. DotNormal leaves d out, and Dot
    // weighs it by v.w, which is 0 here, so both give 7.
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&level, &at), 5.0f);
    EXPECT_FLOAT_EQ(D3DXPlaneDotNormal(&level, &at), 7.0f);
    D3DXVECTOR4 v(5, 7, 1, 0);
    EXPECT_FLOAT_EQ(D3DXPlaneDot(&level, &v), 7.0f);

    D3DXVECTOR3 hit, from(0, 0, 0), to(0, 4, 0), across(4, 0, 0);
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &level, &from, &to), &hit);
    expect_vector(hit, {0, 2, 0}, "IntersectLine");
    // This line runs parallel to the plane and never meets it, which is reported by a null return.
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &level, &from, &across), nullptr);

    // Moving the points up by 3 moves y = 0 to y = 3; the plane takes the inverse transpose.
    D3DXMATRIX move = translation(0, 3, 0), inverse;
    D3DXMatrixInverse(&inverse, NULL, &move);
    D3DXMatrixTranspose(&inverse, &inverse);
    D3DXPLANE ground(0, 1, 0, 0);
    // The transposed inverse holds -3 in its second row, fourth column, so the plane's y of 1
    // brings d to -3, that is y = 3.
    D3DXPlaneTransform(&p, &ground, &inverse);
    expect_vector(p, {0, 1, 0, -3}, "Transform");
}

TEST(D3DXMath, Colours) {
    // The packed value runs alpha, red, green, blue from the top byte down, while the members are
    // stored r, g, b, a; alpha therefore comes last in the expected list.
    D3DXCOLOR c(0x80ff4000u);
    expect_vector(c, {1.0f, 64 / 255.0f, 0.0f, 128 / 255.0f}, "from A8R8G8B8");
    EXPECT_EQ((DWORD)c, 0x80ff4000u);
    // Clamped to [0, 1] and rounded: 0.5 is 127.5, which rounds to 0x80.
    EXPECT_EQ((DWORD)D3DXCOLOR(1.2f, 0.5f, -0.1f, 1.0f), 0xffff8000u);

    D3DCOLORVALUE value = D3DXCOLOR(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(value.b, 0.75f);
    EXPECT_EQ(D3DXCOLOR(value), D3DXCOLOR(0.25f, 0.5f, 0.75f, 1.0f));

    D3DXCOLOR red(1, 0, 0, 0.5f), out;
    // Zero saturation leaves only the weighted brightness, to which full red contributes 0.2125.
    // Alpha is passed through.
    D3DXColorAdjustSaturation(&out, &red, 0.0f);
    expect_vector(out, {0.2125f, 0.2125f, 0.2125f, 0.5f}, "AdjustSaturation to grey");
    // Contrast scales the distance from 0.5, so a factor of 0 puts the three colour channels at
    // 0.5; the alpha of 0.5 is the input's own.
    D3DXColorAdjustContrast(&out, &red, 0.0f);
    expect_vector(out, {0.5f, 0.5f, 0.5f, 0.5f}, "AdjustContrast to nothing");
    D3DXColorNegative(&out, &red);
    expect_vector(out, {0, 1, 1, 0.5f}, "Negative keeps alpha");
    D3DXCOLOR grey(0.5f, 0.5f, 0.5f, 0.5f);
    // Modulate multiplies alpha too, 0.5·0.5 = 0.25.
    D3DXColorModulate(&out, &red, &grey);
    expect_vector(out, {0.5f, 0, 0, 0.25f}, "Modulate");
    D3DXColorLerp(&out, &red, &grey, 0.5f);
    expect_vector(out, {0.75f, 0.25f, 0.25f, 0.5f}, "Lerp");
    // The operators do not clamp: red reaches 2 and alpha 1.5. Clamping happens only in the
    // conversion to a packed DWORD.
    expect_vector(red + grey * 2.0f, {2, 1, 1, 1.5f}, "operators");
}

// The reference pages say nothing of the range; D3DX's halves have no infinity or NaN and
// use exponent 31 for numbers, as the Xbox 360 form of binary16 does.
TEST(D3DXMath, HalfFloatsReachTo131008AndHaveNoInfinityOrNaN) {
    // The stored bits are checked beside the value because -0 and 0 compare equal as floats; only
    // 0x8000 shows that the sign survived. The top value is 0x7fff: (1 + 1023/1024)·2^16 = 131008.
    struct Case {
        float in;
        WORD bits;
        float out;
    } cases[] = {
        {1.0f, 0x3c00, 1.0f},
        {-2.0f, 0xc000, -2.0f},
        {65504.0f, 0x7bff, 65504.0f},
        {1.0f / 3.0f, 0x3555, 0.333251953f},
        {5.9604645e-8f, 0x0001, 5.9604645e-8f},  // the smallest subnormal
        {1.0e-9f, 0x0000, 0.0f},
        {-0.0f, 0x8000, -0.0f},
        {65520.0f, 0x7c00, 65536.0f},  // halfway between 0x7bff and 0x7c00: to even
        {65536.0f, 0x7c00, 65536.0f},
        {131008.0f, 0x7fff, 131008.0f},
        {131071.0f, 0x7fff, 131008.0f},  // rounds past the top, which saturates
        {1.0e6f, 0x7fff, 131008.0f},
        {-1.0e6f, 0xffff, -131008.0f},
        {INFINITY, 0x7fff, 131008.0f},
        {-INFINITY, 0xffff, -131008.0f},
        {NAN, 0x7fff, 131008.0f},
        {-NAN, 0xffff, -131008.0f},
        {6.1035156e-5f, 0x0400, 6.1035156e-5f},  // the smallest normal
        {8.940697e-8f, 0x0002, 1.1920929e-7f},   // 1.5 of the smallest subnormal: to even
    };
    for (const Case& c : cases) {
        D3DXFLOAT16 h;
        D3DXFloat32To16Array(&h, &c.in, 1);
        WORD bits;
        // Copies the raw bits out, since converting the half to a number would go through the
        // decoder that is checked separately on the next lines.
        memcpy(&bits, static_cast<const void*>(&h), sizeof bits);
        EXPECT_EQ(bits, c.bits) << c.in;
        EXPECT_EQ((FLOAT)h, c.out) << c.in;
        // The converting constructor has to give the same result as the array function above.
        EXPECT_EQ((FLOAT)D3DXFLOAT16(c.in), c.out) << c.in;
    }
    D3DXFLOAT16 halves[3] = {1.0f, 2.0f, 0.5f};
    EXPECT_EQ(D3DXVECTOR3(halves), D3DXVECTOR3(1, 2, 0.5f));
    // The two zeros have different bits, 0x0000 and 0x8000, so equality of halves cannot be a
    // plain comparison of bits.
    EXPECT_TRUE(D3DXFLOAT16(0.0f) == D3DXFLOAT16(-0.0f));
}

}  // namespace
