// A frame as the demo presents it, against a committed reference picture. The frame-rate
// text changes from run to run, so its corner is left out of the comparison.
#include <gtest/gtest.h>

#include <filesystem>

#include "demo_run.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace fs = std::filesystem;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

Picture Load(const fs::path& path) {
    Picture picture;
    int channels;
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (data) {
        picture.rgb.assign(data, data + picture.width * picture.height * 3);
        stbi_image_free(data);
    }
    return picture;
}

}  // namespace

TEST(Picture, TheFrameAfter200StepsMatchesTheReference) {
    fs::path shot = fs::path(ORV_BINARY_DIR) / "tests" / "demo" / "frame200.png";
    fs::remove(shot);
    DemoRun run = RunDemo(200, {{"ORV_SCREENSHOT", shot.string()}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    Picture actual = Load(shot);
    Picture reference = Load(fs::path(ORV_SOURCE_DIR) / "tests" / "demo" / "frame200.png");
    ASSERT_EQ(actual.width, 784);
    ASSERT_EQ(actual.height, 561);
    ASSERT_EQ(reference.width, actual.width) << "no reference picture";
    ASSERT_EQ(reference.height, actual.height);

    const int tolerance = 12;  // per channel, out of 255: rasterisers differ in rounding
    int off = 0, compared = 0;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            if (y < 18 && x < 140) continue;  // the frame-rate text
            ++compared;
            for (int c = 0; c < 3; ++c) {
                size_t i = (static_cast<size_t>(y) * actual.width + x) * 3 + c;
                if (std::abs(actual.rgb[i] - reference.rgb[i]) > tolerance) {
                    ++off;
                    break;
                }
            }
        }
    }
    // A few pixels along edges may fall either way on another rasteriser.
    EXPECT_LE(off, compared / 500) << off << " of " << compared << " pixels differ; the frame is in " << shot;
}
