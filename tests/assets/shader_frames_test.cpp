// The geometry behind the scene's shaders, evaluated in C++: the torus that "vs_torus.cg"
// builds (its radii and texture repeats are read from the shader's source) closes at its
// seams, fits the room and carries an orthonormal frame with T along growing s, B =
// cross(N, T) along growing t and N outward; and on the room's faces B = cross(N, T) points
// the way the texture's v grows, the convention both vertex shaders share.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 normalize(V3 a) { return a * (1.0 / length(a)); }

void expect_near(V3 a, V3 b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

std::string shader_source(const char* name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/data/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of `const float name = value;` or, for a float2, its two values.
std::vector<double> shader_constant(const std::string& source, const std::string& name) {
    std::smatch m;
    std::regex scalar("const float " + name + " = ([0-9.]+);");
    std::regex pair("const float2 " + name + " = float2\\(([0-9.]+), ([0-9.]+)\\);");
    if (std::regex_search(source, m, scalar)) return {std::stod(m[1])};
    if (std::regex_search(source, m, pair)) return {std::stod(m[1]), std::stod(m[2])};
    return {};
}

struct TorusPoint {
    V3 position, tangent, binormal, normal;
    double u, v;
};

// The formulas of "vs_torus.cg", line for line.
struct Torus {
    double ring, tube, repeat_u, repeat_v;

    TorusPoint at(double s, double t) const {
        const double pi = 3.14159265358979;
        double ring_angle = s * 2 * pi - pi, tube_angle = t * 2 * pi - pi;
        double cr = std::cos(ring_angle), sr = std::sin(ring_angle);
        double ct = std::cos(tube_angle), st = std::sin(tube_angle);
        TorusPoint p;
        p.normal = {ct * cr, -st, ct * sr};
        p.tangent = {-sr, 0, cr};
        p.binormal = cross(p.normal, p.tangent);
        p.position = V3{cr, 0, sr} * ring + p.normal * tube;
        p.u = s * repeat_u;
        p.v = t * repeat_v;
        return p;
    }
};

Torus shader_torus() {
    std::string source = shader_source("vs_torus.cg");
    std::vector<double> ring = shader_constant(source, "ringRadius");
    std::vector<double> tube = shader_constant(source, "tubeRadius");
    std::vector<double> repeats = shader_constant(source, "repeats");
    EXPECT_EQ(ring.size(), 1u);
    EXPECT_EQ(tube.size(), 1u);
    EXPECT_EQ(repeats.size(), 2u);
    if (ring.size() != 1 || tube.size() != 1 || repeats.size() != 2) return {0.2, 0.08, 1, 1};
    return {ring[0], tube[0], repeats[0], repeats[1]};
}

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
