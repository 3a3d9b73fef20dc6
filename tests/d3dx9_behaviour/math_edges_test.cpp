// D3DX math on degenerate inputs, where a program written for Windows may lean on what comes
// out: zero-length vectors, planes and quaternions, singular matrices, a point transformed
// to w = 0, opposite quaternions, and colour adjustments pushed past [0, 1].
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

template <class T>
std::vector<float> floats_of(const T& v) {
    std::vector<float> f(sizeof(T) / sizeof(float));
    std::memcpy(f.data(), &v, sizeof(T));
    return f;
}

TEST(D3DXMathEdges, ZeroLengthInputsNormaliseToZero) {
    struct Row {
        const char* what;
        std::function<std::vector<float>()> run;
        std::vector<float> want;
    };
    const Row rows[] = {
        {"Vec2Normalize", [] { D3DXVECTOR2 v(0, 0), o; return floats_of(*D3DXVec2Normalize(&o, &v)); }, {0, 0}},
        {"Vec4Normalize", [] { D3DXVECTOR4 v(0, 0, 0, 0), o; return floats_of(*D3DXVec4Normalize(&o, &v)); },
         {0, 0, 0, 0}},
        {"QuaternionNormalize",
         [] { D3DXQUATERNION q(0, 0, 0, 0), o; return floats_of(*D3DXQuaternionNormalize(&o, &q)); }, {0, 0, 0, 0}},
        {"PlaneNormalize", [] { D3DXPLANE p(0, 0, 0, 5), o; return floats_of(*D3DXPlaneNormalize(&o, &p)); },
         {0, 0, 0, 0}},
    };
    for (const Row& r : rows) EXPECT_EQ(r.run(), r.want) << r.what;
}

TEST(D3DXMathEdges, SingularMatricesHaveNoInverse) {
    const D3DXMATRIX zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Rows 1 and 3 equal.
    const D3DXMATRIX repeated(1, 2, 3, 4, 0, 1, 0, 0, 1, 2, 3, 4, 0, 0, 0, 1);
    for (const D3DXMATRIX* m : {&zero, &repeated}) {
        D3DXMATRIX out = zero;
        out._11 = 42;
        FLOAT det = 7;
        EXPECT_EQ(D3DXMatrixInverse(&out, &det, m), nullptr);
        EXPECT_EQ(det, 0.0f);
        EXPECT_EQ(out._11, 42.0f);
        EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, m), nullptr);
        EXPECT_EQ(D3DXMatrixDeterminant(m), 0.0f);
    }
}

// The reference pages do not say what a point that lands on w = 0 becomes; it is divided
// as IEEE arithmetic divides, to infinities (and NaN for 0 / 0), with no test for zero.
TEST(D3DXMathEdges, TransformCoordToWZeroDividesToInfinity) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._44 = 0;  // w = x * _14 + y * _24 + z * _34 + _44 = 0 for every point
    const D3DXVECTOR3 v(1, -2, 0);
    D3DXVECTOR3 out;
    ASSERT_EQ(D3DXVec3TransformCoord(&out, &v, &m), &out);
    EXPECT_EQ(out.x, INFINITY);
    EXPECT_EQ(out.y, -INFINITY);
    EXPECT_TRUE(std::isnan(out.z));
    D3DXVECTOR2 v2(3, 0), out2;
    ASSERT_EQ(D3DXVec2TransformCoord(&out2, &v2, &m), &out2);
    EXPECT_EQ(out2.x, INFINITY);
}

TEST(D3DXMathEdges, QuaternionsAtTheEnds) {
    const D3DXQUATERNION identity(0, 0, 0, 1);
    D3DXVECTOR3 axis(9, 9, 9);
    FLOAT angle = 9;
    D3DXQuaternionToAxisAngle(&identity, &axis, &angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, D3DXVECTOR3(0, 0, 0));

    // A quarter turn about y, and the same rotation written with every sign flipped: slerp
    // between them takes the short way, so every step is that one rotation.
    const float s = std::sqrt(0.5f);
    const D3DXQUATERNION q(0, s, 0, s), flipped(0, -s, 0, -s);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        D3DXQUATERNION out;
        D3DXQuaternionSlerp(&out, &q, &flipped, t);
        EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&out, &q)), 1.0f, 1e-6f) << t;
    }
    D3DXQUATERNION out;
    D3DXQuaternionSlerp(&out, &identity, &q, 0.0f);
    EXPECT_EQ(floats_of(out), floats_of(identity));
    D3DXQuaternionSlerp(&out, &identity, &q, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(floats_of(out)[i], floats_of(q)[i], 1e-6f);

    // The inverse of a unit quaternion is its conjugate; of a longer one, scaled down by the
    // square of its length.
    D3DXQUATERNION twice(0, 0, 2, 0);
    D3DXQuaternionInverse(&out, &twice);
    EXPECT_EQ(floats_of(out), (std::vector<float>{0, 0, -0.5f, 0}));
}

TEST(D3DXMathEdges, ColourAdjustmentsAreNotClamped) {
    struct Row {
        const char* what;
        std::function<D3DXCOLOR(const D3DXCOLOR&)> run;
        D3DXCOLOR in;
        std::vector<float> want;
    };
    const Row rows[] = {
        {"contrast 1 keeps the colour",
         [](const D3DXCOLOR& c) { D3DXCOLOR o; return *D3DXColorAdjustContrast(&o, &c, 1.0f); },
         {0.2f, 0.6f, 1.0f, 0.3f}, {0.2f, 0.6f, 1.0f, 0.3f}},
        {"contrast 2 reaches past 1 and below 0",
         [](const D3DXCOLOR& c) { D3DXCOLOR o; return *D3DXColorAdjustContrast(&o, &c, 2.0f); },
         {1.0f, 0.0f, 0.75f, 0.3f}, {1.5f, -0.5f, 1.0f, 0.3f}},
        {"saturation 1 keeps the colour",
         [](const D3DXCOLOR& c) { D3DXCOLOR o; return *D3DXColorAdjustSaturation(&o, &c, 1.0f); },
         {0.2f, 0.6f, 1.0f, 0.3f}, {0.2f, 0.6f, 1.0f, 0.3f}},
        // Grey is 0.2125 r + 0.7154 g + 0.0721 b; s = 2 doubles the distance from it.
        {"saturation 2 reaches below 0",
         [](const D3DXCOLOR& c) { D3DXCOLOR o; return *D3DXColorAdjustSaturation(&o, &c, 2.0f); },
         {1.0f, 0.0f, 0.0f, 1.0f}, {1.7875f, -0.2125f, -0.2125f, 1.0f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<float> got = floats_of(r.run(r.in));
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], r.want[i], 1e-6f) << i;
    }
}

// The reference pages' example: keys a quarter turn apart about z, halfway between the
// middle two is an eighth turn.
TEST(D3DXMathEdges, SquadSetupFollowsTheReferenceExample) {
    const D3DXQUATERNION q0(0, 0, 0.707f, -0.707f), q1(0, 0, 0, 1), q2(0, 0, 0.707f, 0.707f), q3(0, 0, 1, 0);
    D3DXQUATERNION a, b, c, out;
    D3DXQuaternionSquadSetup(&a, &b, &c, &q0, &q1, &q2, &q3);
    D3DXQuaternionSquad(&out, &q1, &a, &b, &c, 0.5f);
    const std::vector<float> want{0, 0, 0.3827f, 0.9239f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(floats_of(out)[i], want[i], 1e-3f) << i;
    D3DXQuaternionSquad(&out, &q1, &a, &b, &c, 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(floats_of(out)[i], floats_of(q1)[i], 1e-6f) << i;
    D3DXQuaternionSquad(&out, &q1, &a, &b, &c, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(floats_of(out)[i], floats_of(q2)[i], 1e-6f) << i;
}

// Each key's sign is taken against the key before it as already chosen, so a key written
// with every sign flipped gives the same curve; and the curve through a key turns smoothly
// into the next segment's, whatever the axes.
TEST(D3DXMathEdges, SquadSetupTakesTheShortWayAndJoinsSegmentsSmoothly) {
    D3DXQUATERNION k[5];
    const D3DXVECTOR3 axes[5] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 5; ++i) D3DXQuaternionRotationAxis(&k[i], &axes[i], 0.3f * float(i + 1));
    D3DXQUATERNION a, b, c, a2, b2, c2;
    D3DXQuaternionSquadSetup(&a, &b, &c, &k[0], &k[1], &k[2], &k[3]);
    const D3DXQUATERNION flipped2 = -k[2], flipped3 = -k[3];
    D3DXQuaternionSquadSetup(&a2, &b2, &c2, &k[0], &k[1], &flipped2, &flipped3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(floats_of(a2)[i], floats_of(a)[i], 1e-6f) << i;
        EXPECT_NEAR(floats_of(b2)[i], floats_of(b)[i], 1e-6f) << i;
        EXPECT_NEAR(floats_of(c2)[i], floats_of(c)[i], 1e-6f) << i;
    }

    D3DXQUATERNION next_a, next_b, next_c;
    D3DXQuaternionSquadSetup(&next_a, &next_b, &next_c, &k[1], &k[2], &k[3], &k[4]);
    const float h = 1e-3f;
    D3DXQUATERNION before, after;
    D3DXQuaternionSquad(&before, &k[1], &a, &b, &c, 1.0f - h);
    D3DXQuaternionSquad(&after, &k[2], &next_a, &next_b, &next_c, h);
    for (int i = 0; i < 4; ++i) {
        const float in = floats_of(k[2])[i] - floats_of(before)[i], out = floats_of(after)[i] - floats_of(k[2])[i];
        EXPECT_NEAR(in, out, 1e-5f) << i;
    }
}

}  // namespace
