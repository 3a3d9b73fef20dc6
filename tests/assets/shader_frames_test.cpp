// The geometry behind the scene's shaders, evaluated in C++: the torus that "vs_torus.cg"
// builds (its radii and texture repeats are read from the shader's source) closes at its
// seams, fits the room and carries an orthonormal frame with T along growing s, B =
// cross(N, T) along growing t and N outward; and on the room's faces B = cross(N, T) points
// the way the texture's v grows, the convention both vertex shaders share.
#include <gtest/gtest.h>

#include "torus_model.h"

namespace {

using namespace torus_model;

TEST(TorusShader, SeamsMeetInPositionFrameAndTexture) {
    Torus torus = shader_torus();
    // Whole repeats: the texture's wrap makes u = 0 and u = repeat the same texel column.
    EXPECT_EQ(torus.repeat_u, std::floor(torus.repeat_u));
    EXPECT_EQ(torus.repeat_v, std::floor(torus.repeat_v));
    for (double k : {0.0, 0.05, 0.3, 0.5, 0.95}) {
        SCOPED_TRACE(k);
        TorusPoint a = torus.at(0, k), b = torus.at(1, k);
        expect_near(a.position, b.position, 1e-9);
        expect_near(a.normal, b.normal, 1e-9);
        expect_near(a.tangent, b.tangent, 1e-9);
        TorusPoint c = torus.at(k, 0), d = torus.at(k, 1);
        expect_near(c.position, d.position, 1e-9);
        expect_near(c.binormal, d.binormal, 1e-9);
    }
}

TEST(TorusShader, FrameIsOrthonormalAndFollowsTheTexture) {
    Torus torus = shader_torus();
    const double h = 1e-6;
    for (double s : {0.0, 0.1, 0.37, 0.5, 0.81}) {
        for (double t : {0.0, 0.2, 0.45, 0.7, 0.99}) {
            SCOPED_TRACE(testing::Message() << "s=" << s << " t=" << t);
            TorusPoint p = torus.at(s, t);
            EXPECT_NEAR(length(p.tangent), 1, 1e-12);
            EXPECT_NEAR(length(p.binormal), 1, 1e-12);
            EXPECT_NEAR(length(p.normal), 1, 1e-12);
            EXPECT_NEAR(dot(p.tangent, p.normal), 0, 1e-12);
            EXPECT_NEAR(dot(p.binormal, p.normal), 0, 1e-12);
            EXPECT_NEAR(dot(p.tangent, p.binormal), 0, 1e-12);
            // T and B are where the surface goes as u and v grow (s and t grow with them).
            V3 along_s = torus.at(s + h, t).position - torus.at(s - h, t).position;
            V3 along_t = torus.at(s, t + h).position - torus.at(s, t - h).position;
            expect_near(normalize(along_s), p.tangent, 1e-6);
            expect_near(normalize(along_t), p.binormal, 1e-6);
            // N points away from the tube's centre line.
            V3 centre = V3{p.tangent.z, 0, -p.tangent.x} * torus.ring;
            EXPECT_GT(dot(p.position - centre, p.normal), 0);
            EXPECT_NEAR(length(p.position - centre), torus.tube, 1e-12);
        }
    }
}

// The program puts the torus at (0.5, 0.35, 0.5) and turns it every way: its outer radius
// must stay inside the unit room, above the floor.
TEST(TorusShader, FitsTheRoomInAnyTurn) {
    Torus torus = shader_torus();
    double outer = torus.ring + torus.tube;
    EXPECT_LT(outer, 0.35);
    EXPECT_GT(torus.tube, 0.0);
    EXPECT_LT(torus.tube, torus.ring);
}

// The room's faces, as the geometry lays them out: normal, tangent (u grows along it) and the
// direction in which v grows.
TEST(RoomShader, BinormalPointsAlongGrowingV) {
    struct Face {
        const char* name;
        V3 normal, tangent, v_grows;
    };
    const Face faces[] = {
        {"left wall", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"back wall", {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
        {"right wall", {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {"floor", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Face& f : faces) {
        SCOPED_TRACE(f.name);
        expect_near(cross(f.normal, f.tangent), f.v_grows, 0);
    }
    EXPECT_NE(shader_source("vs_pass.cg").find("cross(input.normal, input.tangent)"), std::string::npos);
}

}  // namespace
