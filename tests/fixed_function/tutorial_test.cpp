// Runs the tutorial program to its end under ORV_EXIT_AFTER_FRAMES and checks the picture
// it leaves through ORV_SCREENSHOT although it never releases its device.
#include <gtest/gtest.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "scratch.h"

namespace {

TEST(Tutorial, ALitQuadAndAnOverlayProgramRunsToItsEndAndLeavesItsPicture) {
    Scratch scratch;
    const std::string shot = scratch.path("lights.png");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ORV_EXIT_AFTER_FRAMES", "3", 1);
    setenv("ORV_SCREENSHOT", shot.c_str(), 1);
    const int status = std::system(ORV_BINARY_DIR "/bin/fixed_function_tutorial");
    unsetenv("ORV_EXIT_AFTER_FRAMES");
    unsetenv("ORV_SCREENSHOT");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    int width = 0, height = 0, channels = 0;
    unsigned char* image = stbi_load(shot.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(image, nullptr) << "no picture at " << shot;
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
    auto at = [&](int x, int y) {
        const unsigned char* p = image + (y * width + x) * 4;
        return static_cast<unsigned>(p[0] << 16 | p[1] << 8 | p[2]);
    };
    auto near = [](unsigned a, unsigned b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > 2) return false;
        return true;
    };
    // The quad covers the middle half; lit head-on it has the material's diffuse colour.
    EXPECT_TRUE(near(at(64, 64), 0xff8040)) << std::hex << at(64, 64);
    EXPECT_TRUE(near(at(90, 40), 0xff8040)) << std::hex << at(90, 40);
    EXPECT_EQ(at(20, 20), 0xffffffu);  // the overlay
    EXPECT_EQ(at(5, 120), 0u);         // the cleared background
    stbi_image_free(image);
}

}  // namespace
