// Runs each tutorial-style program to its end in a scratch folder holding the files it
// reads, with the clocks stopped (ORV_CLOCK_MS) so that its animation stands still, and
// checks the picture it leaves (ORV_SCREENSHOT) at probe pixels whose values follow from
// what the program draws.
#include <gtest/gtest.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "scratch.h"

namespace {

void put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>* out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A 24-bit bitmap file, bottom row first as the format keeps it; texel(x, y) counts y from
// the top and gives 0xRRGGBB.
std::vector<uint8_t> bitmap(int width, int height, const std::function<uint32_t(int, int)>& texel) {
    const int row = (width * 3 + 3) & ~3;
    std::vector<uint8_t> file = {'B', 'M'};
    put32(&file, 14 + 40 + row * height);
    put32(&file, 0);
    put32(&file, 14 + 40);
    put32(&file, 40);
    put32(&file, width);
    put32(&file, height);
    put16(&file, 1);
    put16(&file, 24);
    for (int i = 0; i < 6; ++i) put32(&file, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = texel(x, y);
            file.push_back(static_cast<uint8_t>(c));
            file.push_back(static_cast<uint8_t>(c >> 8));
            file.push_back(static_cast<uint8_t>(c >> 16));
        }
        for (int pad = width * 3; pad < row; ++pad) file.push_back(0);
    }
    return file;
}

// An A8R8G8B8 DDS file of a square texture whose levels are each one colour.
std::vector<uint8_t> dds_levels(uint32_t size, const std::vector<uint32_t>& colours) {
    std::vector<uint8_t> file = {'D', 'D', 'S', ' '};
    put32(&file, 124);
    put32(&file, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | 0x20000);  // caps, height, width, pitch, format, levels
    put32(&file, size);
    put32(&file, size);
    put32(&file, size * 4);
    put32(&file, 0);
    put32(&file, static_cast<uint32_t>(colours.size()));
    for (int i = 0; i < 11; ++i) put32(&file, 0);
    put32(&file, 32);
    put32(&file, 0x41);  // RGB with alpha
    put32(&file, 0);
    put32(&file, 32);
    for (uint32_t mask : {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0xff000000u}) put32(&file, mask);
    put32(&file, 0x1000 | 0x8 | 0x400000);  // texture, complex, mipmap
    for (int i = 0; i < 4; ++i) put32(&file, 0);
    for (size_t level = 0; level < colours.size(); ++level) {
        const uint32_t side = size >> level;
        for (uint32_t i = 0; i < side * side; ++i) put32(&file, colours[level]);
    }
    return file;
}

// Where a point lands in the 128 by 128 window of a camera at eye looking at target (y up)
// with D3DXMatrixPerspectiveFovLH's vertical field of view fovy and aspect 1.
struct Pixel {
    int x, y;
};
Pixel Project(const double eye[3], const double target[3], double fovy, double px, double py, double pz) {
    auto sub = [](const double* a, const double* b, double* out) {
        for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
    };
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto cross = [](const double* a, const double* b, double* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto normalize = [&](double* v) {
        const double length = std::sqrt(dot(v, v));
        for (int i = 0; i < 3; ++i) v[i] /= length;
    };
    const double up[3] = {0, 1, 0}, point[3] = {px, py, pz};
    double forward[3], right[3], upward[3], d[3];
    sub(target, eye, forward);
    normalize(forward);
    cross(up, forward, right);
    normalize(right);
    cross(forward, right, upward);
    sub(point, eye, d);
    const double scale = std::tan(fovy / 2) * dot(d, forward);
    return {static_cast<int>((dot(d, right) / scale + 1) * 64), static_cast<int>((1 - dot(d, upward) / scale) * 64)};
}

// An A8R8G8B8 cube DDS file whose faces (+x, -x, +y, -y, +z, -z) are each one colour.
std::vector<uint8_t> dds_cube(uint32_t size, const uint32_t (&colours)[6]) {
    std::vector<uint8_t> file = {'D', 'D', 'S', ' '};
    put32(&file, 124);
    put32(&file, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, format
    put32(&file, size);
    put32(&file, size);
    put32(&file, size * 4);
    put32(&file, 0);
    put32(&file, 1);
    for (int i = 0; i < 11; ++i) put32(&file, 0);
    put32(&file, 32);
    put32(&file, 0x41);
    put32(&file, 0);
    put32(&file, 32);
    for (uint32_t mask : {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0xff000000u}) put32(&file, mask);
    put32(&file, 0x1000 | 0x8);  // texture, complex
    put32(&file, 0x200 | 0xfc00);  // a cube map with all six faces
    for (int i = 0; i < 3; ++i) put32(&file, 0);
    for (uint32_t colour : colours)
        for (uint32_t i = 0; i < size * size; ++i) put32(&file, colour);
    return file;
}

class Picture {
public:
    explicit Picture(const std::string& path) { pixels_ = stbi_load(path.c_str(), &width_, &height_, &channels_, 4); }
    ~Picture() { stbi_image_free(pixels_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool loaded() const { return pixels_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t at(int x, int y) const {
        const unsigned char* p = pixels_ + (y * width_ + x) * 4;
        return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    }

private:
    int width_ = 0, height_ = 0, channels_ = 0;
    unsigned char* pixels_ = nullptr;
};

// Each channel of the pixel within tolerance of the expected 0xRRGGBB.
testing::AssertionResult Near(const Picture& picture, int x, int y, uint32_t expected, int tolerance = 2) {
    const uint32_t actual = picture.at(x, y);
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xff), e = static_cast<int>((expected >> shift) & 0xff);
        if (std::abs(a - e) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof text, "(%d, %d) is %06x, not %06x", x, y, actual, expected);
            return testing::AssertionFailure() << text;
        }
    }
    return testing::AssertionSuccess();
}

// The bounding box of the pixels of a picture within a channel tolerance of a colour.
struct Box {
    int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box PixelsOf(const Picture& picture, uint32_t colour, int tolerance = 40) {
    Box box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const uint32_t c = picture.at(x, y);
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8)
                near = near && std::abs(static_cast<int>((c >> shift) & 0xff) -
                                        static_cast<int>((colour >> shift) & 0xff)) <= tolerance;
            if (!near) continue;
            ++box.count;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

class Programs : public testing::Test {
protected:
    // Runs build/bin/program_<name> in the scratch folder for three presents and loads the
    // picture it leaves; the exit code is checked too.
    void Run(const std::string& name, const std::string& arguments = "", const char* clock_ms = "0") {
        const std::string shot = scratch_.path(name + ".png");
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ORV_EXIT_AFTER_FRAMES", "3", 1);
        setenv("ORV_SCREENSHOT", shot.c_str(), 1);
        setenv("ORV_CLOCK_MS", clock_ms, 1);
        if (resize_every_) setenv("ORV_RESIZE_EVERY", resize_every_, 1);
        if (keys_) setenv("ORV_KEYS", keys_, 1);
        if (clicks_) setenv("ORV_CLICKS", clicks_, 1);
        if (faults_) setenv("ORV_FAULTS", faults_, 1);
        const std::string command =
            "cd '" + scratch_.root() + "' && " ORV_BINARY_DIR "/bin/program_" + name + " " + arguments;
        const int status = std::system(command.c_str());
        unsetenv("ORV_EXIT_AFTER_FRAMES");
        unsetenv("ORV_SCREENSHOT");
        unsetenv("ORV_CLOCK_MS");
        unsetenv("ORV_RESIZE_EVERY");
        unsetenv("ORV_KEYS");
        unsetenv("ORV_CLICKS");
        unsetenv("ORV_FAULTS");
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        picture_ = std::make_unique<Picture>(shot);
        ASSERT_TRUE(picture_->loaded()) << "no picture at " << shot;
        if (resize_every_ || any_size_) return;
        ASSERT_EQ(picture_->width(), 128);
        ASSERT_EQ(picture_->height(), 128);
    }
    const Picture& picture() const { return *picture_; }

    // ORV_RESIZE_EVERY for the run, or nullptr; the picture then has the size of the window
    // at the end.
    const char* resize_every_ = nullptr;
    // ORV_KEYS for the run, or nullptr.
    const char* keys_ = nullptr;
    // ORV_CLICKS for the run, or nullptr.
    const char* clicks_ = nullptr;
    // ORV_FAULTS for the run, or nullptr.
    const char* faults_ = nullptr;
    // Whether the picture may have another size than the 128 by 128 window's.
    bool any_size_ = false;
    Scratch scratch_;
    std::unique_ptr<Picture> picture_;
};

TEST_F(Programs, TexturedQuadShowsTheBitmapsFourTexelsInItsQuarters) {
    const uint32_t texels[2][2] = {{0xff0000, 0x00ff00}, {0x0000ff, 0xffffff}};
    scratch_.write("checker.bmp", bitmap(2, 2, [&](int x, int y) { return texels[y][x]; }));
    ASSERT_NO_FATAL_FAILURE(Run("quad"));
    // At time 0 the quad faces the camera and covers the middle half of the window.
    EXPECT_TRUE(Near(picture(), 48, 48, 0xff0000));
    EXPECT_TRUE(Near(picture(), 80, 48, 0x00ff00));
    EXPECT_TRUE(Near(picture(), 48, 80, 0x0000ff));
    EXPECT_TRUE(Near(picture(), 80, 80, 0xffffff));
    EXPECT_TRUE(Near(picture(), 33, 95, 0x0000ff));
    EXPECT_TRUE(Near(picture(), 10, 10, 0x000040));
    EXPECT_TRUE(Near(picture(), 64, 120, 0x000040));
}

TEST_F(Programs, TexturedQuadTurnsWithTheClockTheProgramReads) {
    scratch_.write("checker.bmp", bitmap(2, 2, [](int x, int y) { return x == y ? 0xff0000u : 0x00ff00u; }));
    // pi seconds: half a turn about y, so the quad is seen from behind, left and right swapped.
    ASSERT_NO_FATAL_FAILURE(Run("quad", "", "3142"));
    EXPECT_TRUE(Near(picture(), 48, 48, 0x00ff00));
    EXPECT_TRUE(Near(picture(), 80, 48, 0xff0000));
    EXPECT_TRUE(Near(picture(), 48, 80, 0xff0000));
}

TEST_F(Programs, AssemblyShadersTintTheQuadsTexels) {
    const uint32_t texels[2][2] = {{0xff0000, 0x00ff00}, {0x0000ff, 0xffffff}};
    scratch_.write("checker.bmp", bitmap(2, 2, [&](int x, int y) { return texels[y][x]; }));
    ASSERT_NO_FATAL_FAILURE(Run("asmshaders"));
    // The ps.1.1 program halves the green of each texel; the vs.1.1 one places the quad as
    // the fixed function would, over the middle half of the window.
    EXPECT_TRUE(Near(picture(), 48, 48, 0xff0000));
    EXPECT_TRUE(Near(picture(), 80, 48, 0x008000));
    EXPECT_TRUE(Near(picture(), 48, 80, 0x0000ff));
    EXPECT_TRUE(Near(picture(), 80, 80, 0xff80ff));
    EXPECT_TRUE(Near(picture(), 33, 95, 0x0000ff));
    EXPECT_TRUE(Near(picture(), 10, 10, 0x000040));
}

TEST_F(Programs, SphereIsRedOnTheSideOfThePointLightAndGreenInTheSpotlight) {
    ASSERT_NO_FATAL_FAILURE(Run("lights"));
    // Head-on under the spot: full green, and the point light at the left reaches no further
    // than the sphere's left half.
    EXPECT_TRUE(Near(picture(), 64, 64, 0x00ff00, 3));
    // Near the left limb the point light shines almost along the normal; the spot's cone is
    // far off.
    const uint32_t left = picture().at(28, 64);
    EXPECT_GT(left >> 16, 0x80u) << std::hex << left;
    EXPECT_EQ(left & 0xffff, 0u) << std::hex << left;
    // Near the right limb, facing away from the point light and outside the cone: unlit.
    EXPECT_TRUE(Near(picture(), 100, 64, 0x000000));
    EXPECT_TRUE(Near(picture(), 5, 5, 0x000000));
}

TEST_F(Programs, LightMapInTheSecondStageHalvesTheRightHalf) {
    ASSERT_NO_FATAL_FAILURE(Run("multitexture"));
    // MODULATE2X with 0x80 keeps a texel (times 256/255), with 0x40 halves it.
    auto lit = [](uint32_t c, int light) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int v = ((c >> shift) & 0xff) * 2 * light / 255;
            out |= static_cast<uint32_t>(v > 255 ? 255 : v) << shift;
        }
        return out;
    };
    EXPECT_TRUE(Near(picture(), 40, 40, lit(0xc08040, 0x80), 3));
    EXPECT_TRUE(Near(picture(), 88, 40, lit(0x4080c0, 0x40), 3));
    EXPECT_TRUE(Near(picture(), 40, 88, lit(0x4080c0, 0x80), 3));
    EXPECT_TRUE(Near(picture(), 88, 88, lit(0xc08040, 0x40), 3));
    EXPECT_TRUE(Near(picture(), 10, 64, 0x000000));
}

TEST_F(Programs, CrateFaceIsBlendedHalfAndHalfOverTheBackground) {
    // Dark planks round the edge, light wood inside.
    scratch_.write("crate.bmp", bitmap(8, 8, [](int x, int y) {
                       return x == 0 || y == 0 || x == 7 || y == 7 ? 0x603010u : 0xc08040u;
                   }));
    ASSERT_NO_FATAL_FAILURE(Run("crate"));
    // The front face covers the middle half; lit head-on it is the texture, at alpha one half.
    EXPECT_TRUE(Near(picture(), 64, 64, 0x6040a0, 3));
    EXPECT_TRUE(Near(picture(), 35, 64, 0x301888, 3));
    EXPECT_TRUE(Near(picture(), 64, 92, 0x301888, 3));
    EXPECT_TRUE(Near(picture(), 10, 10, 0x0000ff));
}

TEST_F(Programs, SpriteShowsItsKeyedBackgroundAsTheClearColour) {
    // Magenta round a yellow square of 8 by 8 texels.
    scratch_.write("sprite.bmp", bitmap(16, 16, [](int x, int y) {
                       return x >= 4 && x < 12 && y >= 4 && y < 12 ? 0xffff00u : 0xff00ffu;
                   }));
    ASSERT_NO_FATAL_FAILURE(Run("sprite"));
    // Scaled twice from (8, 8): the sprite covers 16..48, its square 24..40.
    EXPECT_TRUE(Near(picture(), 32, 32, 0xffff00));
    EXPECT_TRUE(Near(picture(), 19, 19, 0x202020));
    EXPECT_TRUE(Near(picture(), 45, 30, 0x202020));
    // The quarter from (8, 8) to (16, 16) centred on (96, 96), tinted red: yellow becomes red
    // above and left of the centre, the keyed rest is background.
    EXPECT_TRUE(Near(picture(), 93, 93, 0xff0000));
    EXPECT_TRUE(Near(picture(), 98, 98, 0x202020));
    EXPECT_TRUE(Near(picture(), 64, 64, 0x202020));
}

TEST_F(Programs, PostProcessingPassTurnsTheSceneTextureGrey) {
    ASSERT_NO_FATAL_FAILURE(Run("postprocess"));
    // Red's luminance on the left, green's on the right.
    EXPECT_TRUE(Near(picture(), 20, 64, 0x4c4c4c));
    EXPECT_TRUE(Near(picture(), 100, 64, 0x969696));
    EXPECT_TRUE(Near(picture(), 63, 10, 0x4c4c4c));
    EXPECT_TRUE(Near(picture(), 64, 10, 0x969696));
}

TEST_F(Programs, PostProcessingProgramResetsToItsResizedWindowAndDrawsAtTheNewSize) {
    // The window is resized after the second frame; the program resets its device to the
    // new client size on WM_SIZE, makes its scene texture again, and draws the third.
    resize_every_ = "2";
    ASSERT_NO_FATAL_FAILURE(Run("postprocess"));
    const int w = picture().width(), h = picture().height();
    EXPECT_GT(w, 128);
    EXPECT_GT(h, 128);
    EXPECT_TRUE(Near(picture(), 2, 2, 0x4c4c4c));
    EXPECT_TRUE(Near(picture(), w / 2 - 1, h / 2, 0x4c4c4c));
    EXPECT_TRUE(Near(picture(), w / 2, h / 2, 0x969696));
    EXPECT_TRUE(Near(picture(), w - 3, h - 3, 0x969696));
}

TEST_F(Programs, PostProcessingProgramSavesItsSceneTextureAndAScreenshot) {
    ASSERT_NO_FATAL_FAILURE(Run("postprocess", "/shots"));
    // The render target's texels as a bitmap.
    Picture scene(scratch_.path("scene.bmp"));
    ASSERT_TRUE(scene.loaded());
    ASSERT_EQ(scene.width(), 128);
    EXPECT_TRUE(Near(scene, 10, 100, 0xff0000, 0));
    EXPECT_TRUE(Near(scene, 64, 100, 0x00ff00, 0));
    // The back buffer's rectangle from x = 16 to 112 and y = 0 to 64.
    Picture shot(scratch_.path("screenshot.png"));
    ASSERT_TRUE(shot.loaded());
    EXPECT_EQ(shot.width(), 96);
    EXPECT_EQ(shot.height(), 64);
    EXPECT_TRUE(Near(shot, 0, 0, 0x4c4c4c));
    EXPECT_TRUE(Near(shot, 47, 63, 0x4c4c4c));
    EXPECT_TRUE(Near(shot, 48, 0, 0x969696));
}

TEST_F(Programs, EachQuadOfTheDdsTextureShowsTheLevelOfItsSize) {
    scratch_.write("levels.dds", dds_levels(64, {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff}));
    ASSERT_NO_FATAL_FAILURE(Run("mipmaps"));
    EXPECT_TRUE(Near(picture(), 32, 32, 0xff0000));
    EXPECT_TRUE(Near(picture(), 80, 16, 0x00ff00));
    EXPECT_TRUE(Near(picture(), 72, 40, 0x0000ff));
    // The checker's third level, averaged from black and white texels.
    EXPECT_TRUE(Near(picture(), 100, 4, 0x808080));
    EXPECT_TRUE(Near(picture(), 108, 12, 0x808080));
    EXPECT_TRUE(Near(picture(), 100, 100, 0x000000));
}

TEST_F(Programs, UnicodeTeapotProgramDrawsItsTeapotAndCaption) {
    // The caption comes from the command line through wWinMain and a wide format, and the
    // program ends with 1 unless the window's title reads back as the same wide text.
    ASSERT_NO_FATAL_FAILURE(Run("teapot",
                                "Gr\xc3\xbc\xc3\x9f"
                                "e"));
    // The lit body in the middle: orange-yellow, no blue.
    const uint32_t body = picture().at(64, 70);
    EXPECT_GT(body >> 16, 0x60u) << std::hex << body;
    EXPECT_GT((body >> 8) & 0xff, 0x40u) << std::hex << body;
    EXPECT_LT(body & 0xff, 0x10u) << std::hex << body;
    // The caption is white text in the top-left corner.
    int white = 0;
    for (int y = 4; y < 24; ++y)
        for (int x = 4; x < 64; ++x) white += picture().at(x, y) == 0xffffff;
    EXPECT_GT(white, 20);
    EXPECT_TRUE(Near(picture(), 120, 120, 0x000000));
}

TEST_F(Programs, MirrorShowsTheCubesUndersideInTheFloorAndNothingBeyondTheFloor) {
    ASSERT_NO_FATAL_FAILURE(Run("mirror"));
    const double eye[3] = {0, 2, -5}, target[3] = {0, 0, 0}, fovy = M_PI / 4;
    // The cube's red front face, drawn as it is.
    Pixel front = Project(eye, target, fovy, 0, 1, -0.5);
    EXPECT_TRUE(Near(picture(), front.x, front.y, 0xff0000));
    // Its yellow underside, reflected below the floor, under a quarter of white.
    Pixel under = Project(eye, target, fovy, 0, -0.5, 0);
    EXPECT_TRUE(Near(picture(), under.x, under.y, 0xffff40, 3));
    // The reflection of the front face is seen in front of the floor's near edge, where the
    // stencil keeps it out.
    Pixel beyond = Project(eye, target, fovy, 0, -1, -0.5);
    EXPECT_TRUE(Near(picture(), beyond.x, beyond.y, 0x000000));
    Pixel floor = Project(eye, target, fovy, 2, 0, 2);
    EXPECT_TRUE(Near(picture(), floor.x, floor.y, 0x404040, 3));
    EXPECT_TRUE(Near(picture(), 5, 5, 0x000000));
}

TEST_F(Programs, PointSpritesAreSizedByDistanceAndTheirOwnSizes) {
    // A white square of 12 texels inside a black border of 2.
    scratch_.write("particle.bmp", bitmap(16, 16, [](int x, int y) {
                       return x >= 2 && x < 14 && y >= 2 && y < 14 ? 0xffffffu : 0x000000u;
                   }));
    ASSERT_NO_FATAL_FAILURE(Run("particles"));
    // Sixteen units to the pixel in the plane of the rings. The outer ring alternates red and
    // green from angle 0; the inner one is blue, from 22.5 degrees.
    const uint32_t grey = 0x101010;
    EXPECT_TRUE(Near(picture(), 96, 64, 0xff1010));
    EXPECT_TRUE(Near(picture(), 87, 41, 0x10ff10));
    EXPECT_TRUE(Near(picture(), 64, 32, 0xff1010));
    EXPECT_TRUE(Near(picture(), 32, 64, 0xff1010));
    EXPECT_TRUE(Near(picture(), 41, 87, 0x10ff10));
    EXPECT_TRUE(Near(picture(), 79, 58, 0x1010ff));
    EXPECT_TRUE(Near(picture(), 49, 70, 0x1010ff));
    // A sprite 128 * 0.5 / 4.47 pixels wide: between two of the outer ring is background.
    EXPECT_TRUE(Near(picture(), 93, 51, grey));
    // The spark in the middle is given twice that size, so it reaches 7 pixels out, which
    // the rings' size would not; the small one far off is as small as its distance makes it.
    EXPECT_TRUE(Near(picture(), 64, 64, 0xffffff));
    EXPECT_TRUE(Near(picture(), 71, 71, 0xffffff));
    EXPECT_TRUE(Near(picture(), 57, 57, 0xffffff));
    EXPECT_TRUE(Near(picture(), 112, 16, 0xffff10));
    EXPECT_TRUE(Near(picture(), 112, 24, grey));
    EXPECT_TRUE(Near(picture(), 5, 5, grey));
}

TEST_F(Programs, ChaseCameraKeepsTheBoxInPlaceOverTheHeightMapsFarRows) {
    // Flat ground, but for the last two rows, which stand two units high: the cells they make
    // are drawn with indices past 65535.
    std::string heights(257 * 257, '\0');
    for (int z = 255; z < 257; ++z)
        for (int x = 0; x < 257; ++x) heights[z * 257 + x] = 64;
    scratch_.write("heightmap.raw", heights);
    const uint32_t ground = 0x008000, raised = 0x40a040, sky = 0x6496ff;
    // After 2.4 s the box is at z = 252, the camera behind it at z = 242 and 12 units up.
    ASSERT_NO_FATAL_FAILURE(Run("terrain", "", "2400"));
    const double eye[3] = {128, 12.5, 242}, target[3] = {128, 0.5, 262}, fovy = M_PI / 3;
    const Pixel box = Project(eye, target, fovy, 128, 1, 252);
    EXPECT_TRUE(Near(picture(), box.x, box.y, 0xff0000));
    const Pixel top = Project(eye, target, fovy, 128, 2, 255.5);
    EXPECT_TRUE(Near(picture(), top.x, top.y, raised));
    const Pixel left = Project(eye, target, fovy, 110, 2, 255.5);
    EXPECT_TRUE(Near(picture(), left.x, left.y, raised));
    const Pixel near_ground = Project(eye, target, fovy, 124, 0, 253.5);
    EXPECT_TRUE(Near(picture(), near_ground.x, near_ground.y, ground));
    const Pixel beyond = Project(eye, target, fovy, 128, 2, 300);
    EXPECT_TRUE(Near(picture(), beyond.x, beyond.y, sky));
    EXPECT_TRUE(Near(picture(), 64, 2, sky));

    // At time 0 the box is twelve units back, and so is the camera: the box is where it was
    // and the ground has moved under it.
    ASSERT_NO_FATAL_FAILURE(Run("terrain", "", "0"));
    EXPECT_TRUE(Near(picture(), box.x, box.y, 0xff0000));
    EXPECT_TRUE(Near(picture(), top.x, top.y, ground));
}

TEST_F(Programs, ShadersTakeEachDrawsMatrixTintAndBrightnessFromTheirConstantTables) {
    ASSERT_NO_FATAL_FAILURE(Run("shaders"));
    // Thirty-two pixels to the unit. The red unit quad centred at (-1, 0.5).
    EXPECT_TRUE(Near(picture(), 20, 36, 0xff0000));
    EXPECT_TRUE(Near(picture(), 44, 60, 0xff0000));
    EXPECT_TRUE(Near(picture(), 52, 48, 0x000040));
    // The cyan quad twice as wide centred at (0.75, -1): the pixel shader halves its right half.
    EXPECT_TRUE(Near(picture(), 60, 84, 0x00ffff));
    EXPECT_TRUE(Near(picture(), 84, 108, 0x00ffff));
    EXPECT_TRUE(Near(picture(), 92, 84, 0x008080));
    EXPECT_TRUE(Near(picture(), 116, 108, 0x008080));
    EXPECT_TRUE(Near(picture(), 124, 96, 0x000040));
    EXPECT_TRUE(Near(picture(), 64, 116, 0x000040));
}

TEST_F(Programs, TextFormatsPlaceEachLineAndTheBoxFitsItsMeasuredCaption) {
    ASSERT_NO_FATAL_FAILURE(Run("textui"));
    // DT_LEFT | DT_TOP from (4, 4).
    const Box score = PixelsOf(picture(), 0x00ff00);
    ASSERT_GT(score.count, 20);
    EXPECT_GE(score.left, 4);
    EXPECT_LE(score.left, 6);
    EXPECT_GE(score.top, 4);
    EXPECT_LE(score.bottom, 20);
    // DT_CENTER | DT_VCENTER in the top 96 rows.
    const Box mid = PixelsOf(picture(), 0xffff00);
    ASSERT_GT(mid.count, 20);
    EXPECT_NEAR((mid.left + mid.right) / 2.0, 63.5, 3);
    EXPECT_NEAR((mid.top + mid.bottom) / 2.0, 47.5, 4);
    // DT_RIGHT | DT_BOTTOM in the panel, which halves the red beneath it.
    const Box end = PixelsOf(picture(), 0xffffff);
    ASSERT_GT(end.count, 20);
    EXPECT_LE(end.right, 123);
    EXPECT_GE(end.right, 118);
    EXPECT_GE(end.top, 100);
    EXPECT_LE(end.bottom, 123);
    EXPECT_GE(end.bottom, 116);
    EXPECT_TRUE(Near(picture(), 10, 110, 0x800000));
    EXPECT_TRUE(Near(picture(), 10, 95, 0xff0000));
    // The box DT_CALCRECT measured, from (4, 60), holds its magenta caption.
    const Box box = PixelsOf(picture(), 0x0000ff, 8);
    const Box caption = PixelsOf(picture(), 0xff00ff);
    ASSERT_GT(caption.count, 20);
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.top, 60);
    EXPECT_LE(box.left, caption.left);
    EXPECT_GE(box.right, caption.right);
    EXPECT_LE(box.top, caption.top);
    EXPECT_GE(box.bottom, caption.bottom);
    EXPECT_LT(box.right, 64);
    EXPECT_LT(box.bottom, 90);
}

TEST_F(Programs, SkyboxShowsTheCubeFaceAheadAndTheSphereReflectsTheOneBehind) {
    // +x red, -x cyan, +y green, -y magenta, +z blue, -z yellow.
    const uint32_t faces[6] = {0xffff0000, 0xff00ffff, 0xff00ff00, 0xffff00ff, 0xff0000ff, 0xffffff00};
    scratch_.write("sky.dds", dds_cube(8, faces));
    struct Case {
        const char* clock_ms;
        uint32_t ahead, behind;
    };
    // At 0 the camera looks along +z; at pi seconds it has turned a quarter, to +x.
    for (const Case& c : {Case{"0", 0x0000ff, 0xffff00}, Case{"3142", 0xff0000, 0x00ffff}}) {
        SCOPED_TRACE(c.clock_ms);
        ASSERT_NO_FATAL_FAILURE(Run("skybox", "", c.clock_ms));
        EXPECT_TRUE(Near(picture(), 10, 10, c.ahead, 3));
        EXPECT_TRUE(Near(picture(), 117, 64, c.ahead, 3));
        // The middle of the sphere faces the camera and reflects what is behind it, its upper
        // part the sky above and its lower part the ground.
        EXPECT_TRUE(Near(picture(), 64, 64, c.behind, 3));
        EXPECT_TRUE(Near(picture(), 64, 52, 0x00ff00, 3));
        EXPECT_TRUE(Near(picture(), 64, 76, 0xff00ff, 3));
    }
}

TEST_F(Programs, MeshFromAnXFileDrawsEachSubsetWithItsMaterialAndNamedTexture) {
    scratch_.write("stripes.bmp", bitmap(2, 1, [](int x, int) { return x == 0 ? 0xffff00u : 0xff00ffu; }));
    std::ifstream source(ORV_SOURCE_DIR "/tests/programs/twotone.x", std::ios::binary);
    scratch_.write("twotone.x", std::string(std::istreambuf_iterator<char>(source), {}));
    ASSERT_NO_FATAL_FAILURE(Run("xmesh"));
    // Sixteen pixels to the unit: the textured square from x = 32 to 64, the green one from
    // 64 to 96, both from y = 48 to 80, lit head-on.
    EXPECT_TRUE(Near(picture(), 36, 52, 0xffff00, 3));
    EXPECT_TRUE(Near(picture(), 60, 76, 0xff00ff, 3));
    EXPECT_TRUE(Near(picture(), 68, 52, 0x00cc00, 3));
    EXPECT_TRUE(Near(picture(), 92, 76, 0x00cc00, 3));
    EXPECT_TRUE(Near(picture(), 64, 40, 0x0000ff));
    EXPECT_TRUE(Near(picture(), 100, 64, 0x0000ff));
}

TEST_F(Programs, EffectPassesDrawTheTextureThenAddTheGlowAndEndPutsTheStatesBack) {
    const uint32_t texels[2][2] = {{0xff0000, 0x00ff00}, {0x000000, 0x808080}};
    scratch_.write("tiles.bmp", bitmap(2, 2, [&](int x, int y) { return texels[y][x]; }));
    std::ifstream source(ORV_SOURCE_DIR "/tests/programs/glow.fx", std::ios::binary);
    scratch_.write("glow.fx", std::string(std::istreambuf_iterator<char>(source), {}));
    ASSERT_NO_FATAL_FAILURE(Run("glow"));
    // The quad covers the middle half; the second pass adds half of blue to every texel.
    EXPECT_TRUE(Near(picture(), 40, 40, 0xff0080));
    EXPECT_TRUE(Near(picture(), 88, 40, 0x00ff80));
    EXPECT_TRUE(Near(picture(), 40, 88, 0x000080));
    EXPECT_TRUE(Near(picture(), 88, 88, 0x8080ff, 3));
    EXPECT_TRUE(Near(picture(), 20, 64, 0x102030));
    // The panel after End replaces the background: no blending left on.
    EXPECT_TRUE(Near(picture(), 8, 8, 0x404040));
}

TEST_F(Programs, ResizingProgramResetsInsideWmSizeAndFillsTheNewBackBuffer) {
    ASSERT_NO_FATAL_FAILURE(Run("resize"));
    EXPECT_TRUE(Near(picture(), 2, 64, 0x00c000));
    EXPECT_TRUE(Near(picture(), 63, 64, 0x00c000));
    EXPECT_TRUE(Near(picture(), 64, 64, 0x000080));
    // The window grows after the second frame; the third is drawn at its new size, the band
    // made again over the new left half and the caption in the new bottom-right corner.
    resize_every_ = "2";
    ASSERT_NO_FATAL_FAILURE(Run("resize"));
    const int w = picture().width(), h = picture().height();
    ASSERT_GT(w, 256);
    EXPECT_TRUE(Near(picture(), w / 2 - 1, h - 1, 0x00c000));
    EXPECT_TRUE(Near(picture(), w / 2, 0, 0x000080));
    EXPECT_TRUE(Near(picture(), w / 2 + 8, h / 2, 0x000080));
    int white = 0;
    for (int y = h - 24; y < h; ++y)
        for (int x = w - 100; x < w; ++x) white += picture().at(x, y) == 0xffffff;
    EXPECT_GT(white, 20);
}

TEST_F(Programs, ArrowKeyHeldForAFrameMovesTheSquareAndAKeyDownChangesItsColour) {
    ASSERT_NO_FATAL_FAILURE(Run("keyboard"));
    EXPECT_TRUE(Near(picture(), 64, 64, 0xff0000));
    EXPECT_TRUE(Near(picture(), 96, 64, 0x000000));
    // Right and C go down after the first frame and up after the second: the second frame
    // polls Right down once, and C's one WM_KEYDOWN turns the square from red to green.
    keys_ = "1:0x27,1:0x43";
    ASSERT_NO_FATAL_FAILURE(Run("keyboard"));
    EXPECT_TRUE(Near(picture(), 64, 64, 0x000000));
    EXPECT_TRUE(Near(picture(), 96, 64, 0x00ff00));
    EXPECT_TRUE(Near(picture(), 128 - 28, 64, 0x00ff00));
    EXPECT_TRUE(Near(picture(), 128 - 20, 64, 0x000000));
    // Down held for the second frame only.
    keys_ = "1:0x28";
    ASSERT_NO_FATAL_FAILURE(Run("keyboard"));
    EXPECT_TRUE(Near(picture(), 64, 96, 0xff0000));
    EXPECT_TRUE(Near(picture(), 64, 64, 0x000000));
}

TEST_F(Programs, PlanarShadowDarkensTheFloorOnceBeneathTheCube) {
    ASSERT_NO_FATAL_FAILURE(Run("shadow"));
    const double eye[3] = {0, 2, -5}, target[3] = {0, 0, 0}, fovy = M_PI / 4;
    // Under the cube every flattened face covers the floor, darkened to half all the same.
    const Pixel under = Project(eye, target, fovy, 0, 0, -0.4);
    EXPECT_TRUE(Near(picture(), under.x, under.y, 0x404040));
    const Pixel side = Project(eye, target, fovy, 0.4, 0, -0.45);
    EXPECT_TRUE(Near(picture(), side.x, side.y, 0x404040));
    const Pixel floor = Project(eye, target, fovy, 0, 0, -0.8);
    EXPECT_TRUE(Near(picture(), floor.x, floor.y, 0x808080));
    const Pixel beside = Project(eye, target, fovy, 0.8, 0, 0);
    EXPECT_TRUE(Near(picture(), beside.x, beside.y, 0x808080));
    const Pixel cube = Project(eye, target, fovy, 0, 1, -0.5);
    EXPECT_TRUE(Near(picture(), cube.x, cube.y, 0xff8000));
    EXPECT_TRUE(Near(picture(), 4, 4, 0x000060));
}

TEST_F(Programs, ClickPicksTheNearestMeshUnderTheCursorAndItsFace) {
    const uint32_t blue = 0x0000ff, yellow = 0xffff00, red = 0xff0000;
    // The box's front face spans x 17 to 37 and y 54 to 74 about (27, 64); the sphere is in
    // the middle and the teapot about (99, 64).
    ASSERT_NO_FATAL_FAILURE(Run("picking"));
    EXPECT_TRUE(Near(picture(), 27, 64, blue));
    EXPECT_TRUE(Near(picture(), 68, 64, blue));
    EXPECT_TRUE(Near(picture(), 99, 64, blue));

    // A click left of the face's middle and a little low: whichever diagonal splits the
    // face, the point mirrored through the middle is on the other triangle.
    clicks_ = "1:21:66";
    ASSERT_NO_FATAL_FAILURE(Run("picking"));
    EXPECT_TRUE(Near(picture(), 21, 66, red));
    EXPECT_TRUE(Near(picture(), 33, 62, yellow));
    EXPECT_TRUE(Near(picture(), 68, 64, blue));
    EXPECT_TRUE(Near(picture(), 99, 64, blue));

    // On the sphere: it turns yellow, with a small red face about the click.
    clicks_ = "1:66:60";
    ASSERT_NO_FATAL_FAILURE(Run("picking"));
    EXPECT_TRUE(Near(picture(), 27, 64, blue));
    EXPECT_TRUE(Near(picture(), 57, 70, yellow));
    EXPECT_TRUE(Near(picture(), 99, 64, blue));
    const Box face = PixelsOf(picture(), red);
    ASSERT_GT(face.count, 0);
    EXPECT_LE(face.left, 66);
    EXPECT_GE(face.right, 66);
    EXPECT_LE(face.top, 60);
    EXPECT_GE(face.bottom, 60);
    EXPECT_LT(face.right - face.left, 16);

    // Between the meshes the ray meets nothing, and the teapot is picked through its own
    // scale.
    clicks_ = "1:64:20,2:99:64";
    ASSERT_NO_FATAL_FAILURE(Run("picking"));
    EXPECT_TRUE(Near(picture(), 27, 64, blue));
    EXPECT_TRUE(Near(picture(), 68, 64, blue));
    EXPECT_TRUE(Near(picture(), 95, 66, yellow));
    clicks_ = "1:99:64,2:64:20";
    ASSERT_NO_FATAL_FAILURE(Run("picking"));
    EXPECT_EQ(PixelsOf(picture(), yellow).count, 0);
    EXPECT_EQ(PixelsOf(picture(), red).count, 0);
}

TEST_F(Programs, SplitScreenClearsAndDrawsEachViewportThroughItsOwnCameraAndSavesTheBackBuffer) {
    // P goes down after the second frame: the third is saved before it is presented.
    keys_ = "2:0x50";
    ASSERT_NO_FATAL_FAILURE(Run("splitscreen"));
    Picture shot(scratch_.path("screenshot.bmp"));
    ASSERT_TRUE(shot.loaded());
    ASSERT_EQ(shot.width(), 128);
    ASSERT_EQ(shot.height(), 128);
    // The left view, 64 by 128, sees the red front face from 3.5 units: 22 pixels each way
    // about its middle; the right one the green top from above.
    for (const Picture* p : {static_cast<const Picture*>(&picture()), static_cast<const Picture*>(&shot)}) {
        EXPECT_TRUE(Near(*p, 32, 64, 0xff0000));
        EXPECT_TRUE(Near(*p, 12, 45, 0xff0000));
        EXPECT_TRUE(Near(*p, 8, 64, 0x000060));
        EXPECT_TRUE(Near(*p, 32, 40, 0x000060));
        EXPECT_TRUE(Near(*p, 96, 64, 0x00ff00));
        EXPECT_TRUE(Near(*p, 116, 83, 0x00ff00));
        EXPECT_TRUE(Near(*p, 96, 88, 0x006000));
        EXPECT_TRUE(Near(*p, 124, 4, 0x006000));
        EXPECT_TRUE(Near(*p, 62, 64, 0x000060));
        EXPECT_TRUE(Near(*p, 63, 10, 0xffffff));
        EXPECT_TRUE(Near(*p, 64, 120, 0xffffff));
        EXPECT_TRUE(Near(*p, 65, 64, 0x006000));
    }
    // Without the key nothing is saved.
    keys_ = nullptr;
    std::remove(scratch_.path("screenshot.bmp").c_str());
    ASSERT_NO_FATAL_FAILURE(Run("splitscreen"));
    EXPECT_FALSE(std::ifstream(scratch_.path("screenshot.bmp")).good());
}

TEST_F(Programs, FrameworkProgramGetsOverALostDeviceByResettingAndMakingItsResourcesAgain) {
    const uint32_t blue = 0x000080, green = 0x008000, yellow = 0xffff00, magenta = 0xff00ff;
    auto white_in_corner = [this] {
        int white = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x) white += picture().at(x, y) == 0xffffff;
        return white;
    };
    // The quad covers the middle half, the render target's yellow top over its magenta
    // bottom; the caption is at the top left.
    ASSERT_NO_FATAL_FAILURE(Run("framework"));
    EXPECT_TRUE(Near(picture(), 64, 40, yellow));
    EXPECT_TRUE(Near(picture(), 34, 62, yellow));
    EXPECT_TRUE(Near(picture(), 64, 88, magenta));
    EXPECT_TRUE(Near(picture(), 94, 94, magenta));
    EXPECT_TRUE(Near(picture(), 64, 100, blue));
    EXPECT_TRUE(Near(picture(), 120, 64, blue));
    EXPECT_GT(white_in_corner(), 20);

    // The second Present finds the device lost; the program waits while the device says so,
    // resets it when it may (an exit code of 3 says a Reset failed), and draws again with
    // everything made anew.
    faults_ = "IDirect3DDevice9::Present#2=D3DERR_DEVICELOST,"
              "IDirect3DDevice9::TestCooperativeLevel#1=D3DERR_DEVICELOST,"
              "IDirect3DDevice9::TestCooperativeLevel#2=D3DERR_DEVICENOTRESET";
    ASSERT_NO_FATAL_FAILURE(Run("framework"));
    EXPECT_TRUE(Near(picture(), 64, 40, yellow));
    EXPECT_TRUE(Near(picture(), 64, 88, magenta));
    EXPECT_TRUE(Near(picture(), 64, 100, green));
    EXPECT_TRUE(Near(picture(), 120, 64, green));
    EXPECT_GT(white_in_corner(), 20);
}

TEST_F(Programs, FrameworkProgramStartsFullScreenInTheAdaptersDisplayMode) {
    any_size_ = true;
    ASSERT_NO_FATAL_FAILURE(Run("framework", "-fullscreen"));
    const int w = picture().width(), h = picture().height();
    EXPECT_GT(w, 128);
    EXPECT_GT(h, 128);
    EXPECT_TRUE(Near(picture(), w / 2, h * 3 / 8, 0xffff00));
    EXPECT_TRUE(Near(picture(), w / 2, h * 5 / 8, 0xff00ff));
    EXPECT_TRUE(Near(picture(), w / 8, h / 2, 0x000080));
    EXPECT_TRUE(Near(picture(), w - 4, h - 4, 0x000080));
}

TEST_F(Programs, EmbeddedShaderTokensDrawWithConstantsSetByRegisterNumber) {
    ASSERT_NO_FATAL_FAILURE(Run("tokens"));
    // Thirty-two pixels to the unit: the first quad from x = 8 to 56, the second from 72 to
    // 120, both from y = 40 to 88, the checker's white texels at the top left and bottom
    // right. White vertex colour tinted red, then half grey tinted cyan.
    EXPECT_TRUE(Near(picture(), 20, 52, 0xff0000));
    EXPECT_TRUE(Near(picture(), 44, 52, 0x800000));
    EXPECT_TRUE(Near(picture(), 20, 76, 0x800000));
    EXPECT_TRUE(Near(picture(), 44, 76, 0xff0000));
    EXPECT_TRUE(Near(picture(), 84, 52, 0x008080));
    EXPECT_TRUE(Near(picture(), 108, 52, 0x004040));
    EXPECT_TRUE(Near(picture(), 108, 76, 0x008080));
    EXPECT_TRUE(Near(picture(), 64, 64, 0x000040));
    EXPECT_TRUE(Near(picture(), 20, 30, 0x000040));
    EXPECT_TRUE(Near(picture(), 100, 96, 0x000040));
}

TEST_F(Programs, SpriteGameCutsFramesTurnsTheEnemyFollowsTheMouseAndScoresClicks) {
    // Four frames of 24 by 24 side by side: a magenta border of two texels, the left half of
    // the inside in the frame's colour and the right half white.
    const uint32_t colours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
    scratch_.write("ships.bmp", bitmap(96, 24, [&](int x, int y) {
                       const int fx = x % 24;
                       if (fx < 2 || fx >= 22 || y < 2 || y >= 22) return 0xff00ffu;
                       return fx < 12 ? colours[x / 24] : 0xffffffu;
                   }));
    const uint32_t background = 0x101020;
    struct Case {
        const char* clock_ms;
        const char* clicks;
        uint32_t enemy_top;  // the frame's colour tinted by (128, 255, 255)
        int ship_x, bar_end;
    } cases[] = {
        {"0", nullptr, 0x800000, 64, 0},
        {"500", nullptr, 0x0000ff, 64, 0},
        {"750", "1:30:100", 0x80ff00, 30, 20},
        {"0", "1:90:104,2:90:104", 0x800000, 90, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock_ms);
        clicks_ = c.clicks;
        ASSERT_NO_FATAL_FAILURE(Run("spritegame", "", c.clock_ms));
        // The enemy's inside spans 44 to 84 each way about (64, 40); the quarter turn puts
        // the frame's left half on top.
        EXPECT_TRUE(Near(picture(), 64, 30, c.enemy_top));
        EXPECT_TRUE(Near(picture(), 50, 24, c.enemy_top));
        EXPECT_TRUE(Near(picture(), 64, 50, 0x80ffff));
        EXPECT_TRUE(Near(picture(), 78, 56, 0x80ffff));
        EXPECT_TRUE(Near(picture(), 42, 40, background));
        EXPECT_TRUE(Near(picture(), 64, 62, background));
        // The ship's inside is 20 pixels about the mouse, yellow on the left.
        const int y = c.clicks && c.ship_x == 90 ? 104 : 100;
        EXPECT_TRUE(Near(picture(), c.ship_x - 6, y, 0xffff00));
        EXPECT_TRUE(Near(picture(), c.ship_x + 6, y, 0xffffff));
        EXPECT_TRUE(Near(picture(), c.ship_x - 11, y, background));
        // The bar along y = 4, four pixels thick, sixteen pixels a click.
        if (c.bar_end) {
            EXPECT_TRUE(Near(picture(), 6, 4, 0x00ff00));
            EXPECT_TRUE(Near(picture(), c.bar_end - 2, 3, 0x00ff00));
            EXPECT_TRUE(Near(picture(), c.bar_end + 3, 4, background));
            EXPECT_TRUE(Near(picture(), 10, 8, background));
        } else {
            EXPECT_TRUE(Near(picture(), 6, 4, background));
        }
    }
}

TEST_F(Programs, TextureStagesAddSignedDotBumpTileTheSecondSetAndReflectACubeMap) {
    ASSERT_NO_FATAL_FAILURE(Run("combiners"));
    // Thirty-two pixels to the unit: the quads span 8 to 56 and 72 to 120 each way.
    // Base 806040 plus the light map's c0 or 40, less one half.
    EXPECT_TRUE(Near(picture(), 20, 32, 0xc0a080, 3));
    EXPECT_TRUE(Near(picture(), 44, 32, 0x402000, 3));
    // The normal along the light is lit fully, the one across it not at all; then orange.
    EXPECT_TRUE(Near(picture(), 84, 32, 0x000000, 3));
    EXPECT_TRUE(Near(picture(), 108, 32, 0xff8000, 3));
    // The light map twice across: lit, dark, lit, dark bands of 12 pixels, doubled.
    const uint32_t lit = 0xc09060, dark = 0x403020;
    const struct {
        int x;
        uint32_t colour;
    } bands[] = {{14, lit}, {26, dark}, {38, lit}, {50, dark}};
    for (const auto& band : bands) {
        SCOPED_TRACE(band.x);
        EXPECT_TRUE(Near(picture(), band.x, 90, band.colour, 3));
        EXPECT_TRUE(Near(picture(), band.x, 110, band.colour, 3));
    }
    // A mirror facing the camera reflects what is behind the camera: the -z face.
    EXPECT_TRUE(Near(picture(), 96, 96, 0xffff00));
    EXPECT_TRUE(Near(picture(), 76, 76, 0xffff00));
    EXPECT_TRUE(Near(picture(), 64, 64, 0x000000));
}

TEST_F(Programs, TimerDrivenProgramPresentsOnceForEachPaintItsTicksAskFor) {
    // The first frame is UpdateWindow's paint, before any tick; each tick then invalidates
    // the window once, so the third frame shows two ticks.
    ASSERT_NO_FATAL_FAILURE(Run("timerpaint"));
    EXPECT_TRUE(Near(picture(), 2, 8, 0xffffff));
    EXPECT_TRUE(Near(picture(), 30, 8, 0xffffff));
    EXPECT_TRUE(Near(picture(), 34, 8, 0x000060));
    EXPECT_TRUE(Near(picture(), 10, 20, 0x000060));
    EXPECT_TRUE(Near(picture(), 120, 120, 0x000060));
}

TEST_F(Programs, OneDeviceDrawsTwoWindowsThroughAnAdditionalSwapChain) {
    // P goes down after the second frame; the third saves what the view window shows.
    keys_ = "2:0x50";
    ASSERT_NO_FATAL_FAILURE(Run("twowindows"));
    // The main window: a yellow triangle, one unit tall in a view two units tall.
    EXPECT_TRUE(Near(picture(), 64, 80, 0xffff00));
    EXPECT_TRUE(Near(picture(), 64, 24, 0x000040));
    EXPECT_TRUE(Near(picture(), 20, 90, 0x000040));
    EXPECT_EQ(PixelsOf(picture(), 0x00ffff).count, 0);
    // The view window, 96 by 64: its own chain's cyan triangle, scaled to its height.
    Picture view(scratch_.path("view.bmp"));
    ASSERT_TRUE(view.loaded());
    ASSERT_EQ(view.width(), 96);
    ASSERT_EQ(view.height(), 64);
    EXPECT_TRUE(Near(view, 48, 40, 0x00ffff));
    EXPECT_TRUE(Near(view, 48, 12, 0x400000));
    EXPECT_TRUE(Near(view, 10, 40, 0x400000));
    EXPECT_TRUE(Near(view, 86, 40, 0x400000));
    const Box triangle = PixelsOf(view, 0x00ffff);
    EXPECT_NEAR(triangle.top, 16, 1);
    EXPECT_NEAR(triangle.bottom, 47, 1);
    EXPECT_NEAR(triangle.left, 32, 1);
    EXPECT_NEAR(triangle.right, 63, 1);
}

}  // namespace
