// The camera, the light's motion and the transforms, checked against hand-computed values:
// the fixed view and projection, the light's first and later positions, the point where the
// single-precision angle stops growing, and the torus's model matrix and its inverse.
#include <gtest/gtest.h>

#include <cmath>

#include "journal.h"
#include "scene/transforms.h"

namespace {

// The view of the fixed camera and the projection, to six places.
const double kView[4][4] = {
    {1, 0, 0, 0},
    {0, 0.986394, -0.164399, 0},
    {0, 0.164399, 0.986394, 0},
    {-0.5, -0.493197, 1.298752, 1},
};
const double kProjection[4][4] = {
    {2.414214, 0, 0, 0},
    {0, 2.414214, 0, 0},
    {0, 0, 1.010101, 1},
    {0, 0, -1.010101, 0},
};

// Every test starts from the values the process starts with.
class Transforms : public testing::Test {
protected:
    void SetUp() override {
        torusAngle = 0.0f;
        lightPosition = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
        worldMatrix = D3DXMATRIX(D3DMATRIX{});
    }
};

void expect_rows(const D3DXMATRIX& got, const double (&want)[4][4], double tolerance) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(got.m[i][j], want[i][j], tolerance) << "row " << i << ", column " << j;
}

// The 4-vector v, as a row, through the rows `rows` in double precision.
void row_times(const double (&v)[4], const double (&rows)[4][4], double (&out)[4]) {
    for (int j = 0; j < 4; ++j) out[j] = v[0] * rows[0][j] + v[1] * rows[1][j] + v[2] * rows[2][j] + v[3] * rows[3][j];
}

TEST_F(Transforms, FixedPointsHoldTheirFloats) {
    EXPECT_EQ(eyePosition, D3DXVECTOR3(0.5f, 0.699999988f, -1.20000005f));
    EXPECT_EQ(lightCentre, D3DXVECTOR3(0.5f, 0.899999976f, 0.5f));
    EXPECT_EQ(torusPosition, D3DXVECTOR3(0.5f, 0.349999994f, 0.5f));
    EXPECT_EQ(angleStep, 0.00400000019f);
}

// With the identity world, as in the room pass, the product is view × projection, and what
// leaves for the shader is its transpose.
TEST_F(Transforms, RoomPassGivesViewTimesProjection) {
    D3DXMatrixIdentity(&worldMatrix);
    UpdateTransforms();
    expect_rows(viewMatrix, kView, 5e-7);

    double viewProjection[4][4];
    for (int i = 0; i < 4; ++i) row_times(kView[i], kProjection, viewProjection[i]);
    expect_rows(modelViewProjMatrix, viewProjection, 4e-6);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(modelViewProjTransposed.m[i][j], modelViewProjMatrix.m[j][i]);
}

// The world matrix applies first: the torus's own origin lands where its centre does.
TEST_F(Transforms, TorusPassAppliesTheModelMatrixFirst) {
    torusAngle = 0.004f;
    lightPosition = D3DXVECTOR4(0.8f, 0.9f, 0.5f, 1.0f);
    PlaceTorus();
    UpdateTransforms();
    D3DXVECTOR4 origin(0.0f, 0.0f, 0.0f, 1.0f), clip;
    D3DXVec4Transform(&clip, &origin, &modelViewProjMatrix);

    double centre[4] = {0.5, 0.35, 0.5, 1}, view[4], want[4];
    row_times(centre, kView, view);
    row_times(view, kProjection, want);
    EXPECT_NEAR(clip.x, want[0], 1e-5);
    EXPECT_NEAR(clip.y, want[1], 1e-5);
    EXPECT_NEAR(clip.z, want[2], 1e-5);
    EXPECT_NEAR(clip.w, want[3], 1e-5);
}

TEST_F(Transforms, FirstLightStepUsesTheAdvancedAngle) {
    AnimateLight();
    EXPECT_EQ(torusAngle, 0.00400000019f);
    EXPECT_FLOAT_EQ(lightPosition.x, 0.799997628f);
    EXPECT_EQ(lightPosition.y, 0.899999976f);
    EXPECT_FLOAT_EQ(lightPosition.z, 0.50120002f);
    EXPECT_EQ(lightPosition.w, 1.0f);
}

// Over one whole circle and then some: the height and w never move, the light stays on its
// circle of radius 0.3, and a quarter of the way round it has gone from +x to +z.
TEST_F(Transforms, LightCirclesAtTheLightsHeight) {
    for (int frame = 1; frame <= 2000; ++frame) {
        AnimateLight();
        ASSERT_EQ(lightPosition.y, 0.899999976f) << "frame " << frame;
        ASSERT_EQ(lightPosition.w, 1.0f) << "frame " << frame;
        float dx = lightPosition.x - 0.5f, dz = lightPosition.z - 0.5f;
        ASSERT_NEAR(std::sqrt(dx * dx + dz * dz), 0.3f, 1e-6f) << "frame " << frame;
        if (frame == 393) {  // about pi/2
            EXPECT_NEAR(lightPosition.x, 0.5f, 1e-3f);
            EXPECT_NEAR(lightPosition.z, 0.8f, 1e-5f);
        }
    }
}

// Just below 2^17 one step still adds a unit in the last place; from 2^17 on the step is
// less than half of one, and the stored angle stays where it is.
TEST_F(Transforms, AngleStopsOncePast131072) {
    struct Case {
        float start, after;
    } cases[] = {
        {std::nextafter(131072.0f, 0.0f), 131072.0f},
        {131072.0f, 131072.0f},
        {200000.0f, 200000.0f},
    };
    for (const Case& c : cases) {
        torusAngle = c.start;
        AnimateLight();
        EXPECT_EQ(torusAngle, c.after) << "from " << c.start;
        D3DXVECTOR4 first = lightPosition;
        AnimateLight();
        EXPECT_EQ(torusAngle, c.after) << "from " << c.start;
        EXPECT_EQ(lightPosition, first) << "from " << c.start;
    }
}

// At each angle the model matrix is X by a, then Y by a/2, then the move to the torus's
// centre, and the light's object-space position goes back to its world position through it.
TEST_F(Transforms, TorusModelMatrixAndObjectSpaceLight) {
    const float angles[] = {0.004f, 0.0f, 1.0f, 2.5f, 131072.0f};
    for (float a : angles) {
        torusAngle = a;
        lightPosition = D3DXVECTOR4(0.799997628f, 0.9f, 0.50120002f, 1.0f);
        D3DXVECTOR4 object = PlaceTorus();

        // The x axis is untouched by the turn about x, so the first row is the turn about y.
        EXPECT_NEAR(worldMatrix._11, std::cos(a / 2), 1e-6) << "a = " << a;
        EXPECT_NEAR(worldMatrix._12, 0.0f, 1e-6) << "a = " << a;
        EXPECT_NEAR(worldMatrix._13, -std::sin(a / 2), 1e-6) << "a = " << a;
        EXPECT_EQ(worldMatrix._41, 0.5f);
        EXPECT_EQ(worldMatrix._42, 0.349999994f);
        EXPECT_EQ(worldMatrix._43, 0.5f);
        EXPECT_EQ(worldMatrix._44, 1.0f);
        EXPECT_EQ(worldMatrix._14 + worldMatrix._24 + worldMatrix._34, 0.0f);

        EXPECT_EQ(object.w, 1.0f) << "a = " << a;
        D3DXVECTOR4 back;
        D3DXVec4Transform(&back, &object, &worldMatrix);
        EXPECT_NEAR(back.x, lightPosition.x, 2e-7) << "a = " << a;
        EXPECT_NEAR(back.y, lightPosition.y, 2e-7) << "a = " << a;
        EXPECT_NEAR(back.z, lightPosition.z, 2e-7) << "a = " << a;
    }
}

// The composed inverse undoes the model matrix at the first frame's angle: model × inverse
// is the identity within float rounding.
TEST_F(Transforms, ModelMatrixTimesComposedInverseIsIdentity) {
    torusAngle = 0.004f;
    PlaceTorus();
    D3DXMATRIX t, ry, rx, inverse, product;
    D3DXMatrixTranslation(&t, -0.5f, -0.35f, -0.5f);
    D3DXMatrixRotationY(&ry, 0.004f * -0.5f);
    D3DXMatrixRotationX(&rx, -0.004f);
    D3DXMatrixMultiply(&inverse, &t, &ry);
    D3DXMatrixMultiply(&inverse, &inverse, &rx);
    D3DXMatrixMultiply(&product, &worldMatrix, &inverse);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-7) << i << ", " << j;
}

// What the kit is asked for, in order: the fixed camera, the fixed projection (π/4, aspect 1,
// near 1, far 100), the two products and the transpose; the torus placement's factors.
TEST_F(Transforms, CallsTheKitWithTheFixedCameraAndProjection) {
    D3DXMatrixIdentity(&worldMatrix);
    journal::record_to_memory();
    UpdateTransforms();
    torusAngle = 0.004f;
    PlaceTorus();
    journal::stop_recording();
    std::vector<std::string> names;
    for (const std::string& line : journal::lines()) names.push_back(line.substr(0, line.find('(')));
    std::vector<std::string> want = {
        "D3DXMatrixLookAtLH", "D3DXMatrixPerspectiveFovLH", "D3DXMatrixMultiply", "D3DXMatrixMultiply",
        "D3DXMatrixTranspose",
        "D3DXMatrixTranslation", "D3DXMatrixRotationX", "D3DXMatrixRotationY", "D3DXMatrixMultiply",
        "D3DXMatrixMultiply", "D3DXMatrixTranslation", "D3DXMatrixRotationY", "D3DXMatrixRotationX",
        "D3DXMatrixMultiply", "D3DXMatrixMultiply", "D3DXVec4Transform",
    };
    ASSERT_EQ(names, want);
    std::vector<std::string> lines = journal::lines();
    EXPECT_EQ(lines[0], "D3DXMatrixLookAtLH({0.5, 0.699999988, -1.20000005}, {0.5, 0.5, 0}, {0, 1, 0})");
    EXPECT_EQ(lines[1], "D3DXMatrixPerspectiveFovLH(0.785398185, 1, 1, 100)");
    EXPECT_EQ(lines[5], "D3DXMatrixTranslation(0.5, 0.349999994, 0.5)");
    EXPECT_EQ(lines[7], "D3DXMatrixRotationY(0.00200000009)");
    EXPECT_EQ(lines[10], "D3DXMatrixTranslation(-0.5, -0.349999994, -0.5)");
    EXPECT_EQ(lines[11], "D3DXMatrixRotationY(-0.00200000009)");
    EXPECT_EQ(lines[12], "D3DXMatrixRotationX(-0.00400000019)");
}

}  // namespace
