// The committed bitmaps: the generator reproduces them byte for byte, and the normal maps
// follow the convention the pixel shader decodes (unit normals facing out of the surface,
// x along u to the right, y along v down the picture).
#include <gtest/gtest.h>

#include "scratch.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kBitmaps[] = {"metal.bmp", "normal_map.bmp", "floor.bmp",
                                "normal_floor.bmp", "cross.bmp", "cross_normal.bmp"};

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Rgb {
    int r, g, b;
};

// The generator's own form only: 24 bits, bottom-up, BI_RGB. Row 0 of the result is the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> px;
    Rgb at(int x, int y) const { return px[y * width + x]; }
};

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

Picture read_generated_bmp(const fs::path& path) {
    std::vector<uint8_t> d = read_bytes(path);
    Picture p;
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return p;
    uint32_t offset = le32(d, 10);
    p.width = static_cast<int>(le32(d, 18));
    p.height = static_cast<int>(le32(d, 22));
    EXPECT_EQ(d[28], 24);
    EXPECT_EQ(le32(d, 30), 0u);
    size_t row = (p.width * 3 + 3) & ~3;
    EXPECT_EQ(d.size(), offset + row * p.height);
    if (d.size() != offset + row * p.height) return Picture{};
    p.px.resize(p.width * p.height);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* src = &d[offset + (p.height - 1 - y) * row];
        for (int x = 0; x < p.width; ++x) p.px[y * p.width + x] = {src[3 * x + 2], src[3 * x + 1], src[3 * x]};
    }
    return p;
}

fs::path data_dir() { return fs::path(ORV_SOURCE_DIR) / "data"; }

TEST(Bitmaps, GeneratorReproducesTheCommittedFiles) {
    Scratch scratch;
    fs::path out = scratch.root();
    std::string command = std::string("\"") + BITMAPGEN_PATH + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : kBitmaps) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> committed = read_bytes(data_dir() / name);
        ASSERT_FALSE(committed.empty());
        EXPECT_TRUE(read_bytes(out / name) == committed);
    }
}

TEST(Bitmaps, NormalMapsHoldUnitNormalsFacingOut) {
    for (const char* name : {"normal_map.bmp", "normal_floor.bmp", "cross_normal.bmp"}) {
        SCOPED_TRACE(name);
        Picture p = read_generated_bmp(data_dir() / name);
        ASSERT_EQ(p.width, 256);
        ASSERT_EQ(p.height, 256);
        int tilted = 0;
        for (const Rgb& c : p.px) {
            double x = c.r / 255.0 * 2 - 1, y = c.g / 255.0 * 2 - 1, z = c.b / 255.0 * 2 - 1;
            ASSERT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 0.02);
            ASSERT_GT(z, 0.0);
            if (z < 0.95) ++tilted;
        }
        // Enough relief to show under a moving light: a few percent of the texels at least
        // lean by more than about 18 degrees.
        EXPECT_GT(tilted, 256 * 256 / 50);
    }
}

// The cross is raised in the middle of its picture, so on its left edge the height grows
// with u (the normal leans to -x, red below half), on its top edge it grows with v (the
// normal leans to -y, green below half), and the other way on the right and bottom edges.
TEST(Bitmaps, CrossNormalsLeanAwayFromTheRaisedCross) {
    Picture n = read_generated_bmp(data_dir() / "cross_normal.bmp");
    ASSERT_EQ(n.width, 256);
    struct Case {
        int x, y;
        int r_sign, g_sign;
    };
    // The arms reach 88 pixels from the centre (127.5) and rise over 12 pixels.
    const Case cases[] = {
        {45, 128, -1, 0},   // left end of the horizontal arm
        {210, 128, +1, 0},  // right end
        {128, 45, 0, -1},   // top end of the vertical arm
        {128, 210, 0, +1},  // bottom end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Rgb px = n.at(c.x, c.y);
        auto check = [](int value, int sign) {
            if (sign < 0) {
                EXPECT_LT(value, 100);
            } else if (sign > 0) {
                EXPECT_GT(value, 155);
            } else {
                EXPECT_NEAR(value, 128, 8);
            }
        };
        check(px.r, c.r_sign);
        check(px.g, c.g_sign);
    }
    // The decal shows the same cross: gold where the normal map has its plateau.
    Picture d = read_generated_bmp(data_dir() / "cross.bmp");
    EXPECT_GT(d.at(128, 128).r, 200);
    EXPECT_LT(d.at(10, 10).r, 80);
}

}  // namespace
