// The torus of "vs_torus.cg" written out in C++ for the tests: the same formulas in double
// precision, with its radii and texture repeats read from the shader's own source.
#pragma once

#include <cmath>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace torus_model {

// Gives the tests a reference torus to hold the shader against. The text of the shader is loaded,
// its constants are picked out by a plain string search, and the resulting torus is evaluated at
// any (s, t) with the small vector helpers. The search depends on the exact spelling and spacing
// of the declarations in the shader.
struct V3 {
    double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(V3 a) { return std::sqrt(dot(a, a)); }
// Needs a nonzero vector; a zero one divides by zero and yields NaNs.
inline V3 normalize(V3 a) { return a * (1.0 / length(a)); }

inline void expect_near(V3 a, V3 b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A file that cannot be opened gives an empty string, which shows up later as constants not found.
inline std::string shader_source(const char* name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/data/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of `const float name = value;` or, for a float2, its two values.
inline std::vector<double> shader_constant(const std::string& source, const std::string& name) {
    // The space after "float" keeps the first form from matching a float2 declaration.
    for (const char* form : {"const float ", "const float2 "}) {
        std::string lead = form + name + " = ";
        size_t at = source.find(lead);
        if (at == std::string::npos) continue;
        const char* p = source.c_str() + at + lead.size();
        if (std::string(form) == "const float ") return {std::strtod(p, nullptr)};
        if (std::strncmp(p, "float2(", 7) != 0) return {};
        char* next = nullptr;
        // For "float2(6, 2)" this reads 6 and leaves "next" on the comma, from where the second
        // value is read.
        double a = std::strtod(p + 7, &next);
        if (*next != ',') return {};
        return {a, std::strtod(next + 1, nullptr)};
    }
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
        // Maps 0..1 to -pi..pi, so both ends fall on the same place. At s = t = 0.5 both angles
        // are 0: N = (1, 0, 0), T = (0, 0, 1), B = (0, -1, 0), and the point is (ring + tube, 0,
        // 0).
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

inline Torus shader_torus() {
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

}  // namespace torus_model
