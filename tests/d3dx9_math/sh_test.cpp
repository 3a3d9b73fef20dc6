// Spherical harmonics: the basis at known directions against its closed forms for the first
// three bands, the addition theorem for every band up to the highest order, the vector
// operations, turns about z, and the scale of a directional light.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

TEST(SphericalHarmonics, EvalDirectionMatchesTheClosedFormsOfTheFirstThreeBands) {
    const float r = 1.0f / std::sqrt(3.0f);
    struct Row {
        D3DXVECTOR3 dir;
        float expected[9];
    };
    const Row rows[] = {
        {{1, 0, 0}, {0.2820948f, 0, 0, -0.4886025f, 0, 0, -0.3153916f, 0, 0.5462742f}},
        {{0, 1, 0}, {0.2820948f, -0.4886025f, 0, 0, 0, 0, -0.3153916f, 0, -0.5462742f}},
        {{0, 0, 1}, {0.2820948f, 0, 0.4886025f, 0, 0, 0, 0.6307831f, 0, 0}},
        {{0, 0, -1}, {0.2820948f, 0, -0.4886025f, 0, 0, 0, 0.6307831f, 0, 0}},
        {{r, r, r},
         {0.2820948f, -0.2820948f, 0.2820948f, -0.2820948f, 0.3641828f, -0.3641828f, 0, -0.3641828f, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dir.x << "," << row.dir.y << "," << row.dir.z);
        float out[9] = {};
        ASSERT_EQ(D3DXSHEvalDirection(out, 3, &row.dir), out);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(out[i], row.expected[i], 1e-6f) << i;
    }
    // Order 2 writes its four coefficients and no more.
    float four[5] = {9, 9, 9, 9, 9};
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXSHEvalDirection(four, 2, &z);
    EXPECT_FLOAT_EQ(four[2], 0.4886025f);
    EXPECT_EQ(four[4], 9.0f);
    // Band 3 along z: Y(3, 0) = 0.3731763 (5z³ - 3z).
    float sixteen[16];
    D3DXSHEvalDirection(sixteen, 4, &z);
    EXPECT_NEAR(sixteen[12], 0.7463527f, 1e-6f);
    EXPECT_EQ(D3DXSHEvalDirection(nullptr, 3, &z), nullptr);
}

TEST(SphericalHarmonics, EveryBandSumsToItsAdditionTheoremValue) {
    // The squares of band l's functions at any direction add up to (2l + 1) / 4π.
    D3DXVECTOR3 dir(0.3f, -0.5f, 0.7f);
    D3DXVec3Normalize(&dir, &dir);
    float out[D3DXSH_MAXORDER * D3DXSH_MAXORDER];
    D3DXSHEvalDirection(out, D3DXSH_MAXORDER, &dir);
    for (int l = 0; l < D3DXSH_MAXORDER; ++l) {
        float sum = 0;
        for (int m = -l; m <= l; ++m) sum += out[l * l + l + m] * out[l * l + l + m];
        EXPECT_NEAR(sum, (2 * l + 1) / (4 * kPi), 1e-5f) << "band " << l;
    }
}

TEST(SphericalHarmonics, AddScaleAndDotWorkOnOrderSquaredCoefficients) {
    const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, b[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    float out[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
    EXPECT_EQ(D3DXSHAdd(out, 3, a, b), out);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], 10.0f);
    EXPECT_EQ(out[9], -1.0f);
    EXPECT_EQ(D3DXSHScale(out, 2, a, 0.5f), out);
    EXPECT_EQ(out[3], 2.0f);
    EXPECT_EQ(out[4], 10.0f);  // past order 2's four
    EXPECT_EQ(D3DXSHDot(2, a, b), 1 * 9 + 2 * 8 + 3 * 7 + 4 * 6);
    EXPECT_EQ(D3DXSHDot(3, a, b), 165.0f);
}

// Chosen: the turn is the one D3DXMatrixRotationZ gives a direction.
TEST(SphericalHarmonics, RotateZTurnsTheFunctionAsRotationZTurnsADirection) {
    D3DXVECTOR3 dir(0.6f, 0.0f, 0.8f);
    for (float angle : {0.5f, kPi / 2, -2.0f, 2 * kPi}) {
        SCOPED_TRACE(angle);
        float before[36], turned[36], expected[36];
        D3DXSHEvalDirection(before, 6, &dir);
        EXPECT_EQ(D3DXSHRotateZ(turned, 6, angle, before), turned);
        D3DXMATRIX rz;
        D3DXMatrixRotationZ(&rz, angle);
        D3DXVECTOR3 moved;
        D3DXVec3TransformNormal(&moved, &dir, &rz);
        D3DXSHEvalDirection(expected, 6, &moved);
        for (int i = 0; i < 36; ++i) EXPECT_NEAR(turned[i], expected[i], 2e-5f) << i;
        // In place.
        D3DXSHRotateZ(before, 6, angle, before);
        for (int i = 0; i < 36; ++i) EXPECT_EQ(before[i], turned[i]) << i;
    }
}


TEST(SphericalHarmonics, ADirectionalLightLeavesAFacingWhiteSurfaceAtItsColour) {
    // The clamped cosine's weight of each band: what irradiance makes of a light's coefficients.
    const float lobe[6] = {kPi, 2 * kPi / 3, kPi / 4, 0, -kPi / 24, 0};
    D3DXVECTOR3 dir(0.2f, 0.9f, -0.4f);
    D3DXVec3Normalize(&dir, &dir);
    for (UINT order = D3DXSH_MINORDER; order <= D3DXSH_MAXORDER; ++order) {
        SCOPED_TRACE(order);
        float red[36], green[36], basis[36];
        ASSERT_EQ(D3DXSHEvalDirectionalLight(order, &dir, 0.5f, 2.0f, 9.0f, red, green, nullptr), D3D_OK);
        D3DXSHEvalDirection(basis, order, &dir);
        float radiance_red = 0, radiance_green = 0;
        for (UINT l = 0; l < order; ++l)
            for (UINT i = l * l; i < (l + 1) * (l + 1); ++i) {
                radiance_red += lobe[l] * red[i] * basis[i] / kPi;
                radiance_green += lobe[l] * green[i] * basis[i] / kPi;
            }
        EXPECT_NEAR(radiance_red, 0.5f, 1e-5f);
        EXPECT_NEAR(radiance_green, 2.0f, 1e-5f);
    }
    float out[4];
    const D3DXVECTOR3 z(0, 0, 1);
    ASSERT_EQ(D3DXSHEvalDirectionalLight(2, &z, 1, 1, 1, out, nullptr, nullptr), D3D_OK);
    EXPECT_NEAR(out[0], 4 * kPi / 3 * 0.2820948f, 1e-5f);
    EXPECT_EQ(D3DXSHEvalDirectionalLight(2, &z, 1, 1, 1, nullptr, out, out), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSHEvalDirectionalLight(2, nullptr, 1, 1, 1, out, nullptr, nullptr), D3DERR_INVALIDCALL);
}
}  // namespace
