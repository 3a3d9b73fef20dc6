// The demo with a hostile file in place of one of its own: it shows one message box, keeps its
// window hidden and exits with 0, as a failed start-up does; it never crashes or hangs.
// Every hostile source stands in for the torus's vertex shader and every hostile bitmap for
// the cross; the shortest cases stand in for each of the ten files in turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cases.h"
#include "demo_run.h"

namespace {

void expect_refused_at_start_up(const std::string& file, const std::string& bytes) {
    DemoRun run = RunDemo(3, {}, [&](const std::filesystem::path& dir) {
        std::ofstream(dir / file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> boxes = CallsStartingWith(run.calls, "MessageBoxA(");
    EXPECT_EQ(boxes.size(), 1u) << run.errors;
    EXPECT_EQ(IndexOf(run.calls, "ShowWindow("), -1);
    EXPECT_EQ(IndexOf(run.calls, "IDirect3DDevice9::Present("), -1);
}

const char* const kShaders[] = {"vs_pass.cg", "ps_pass.cg", "vs_torus.cg", "ps_torus.cg"};
const char* const kBitmaps[] = {"cross.bmp", "cross_normal.bmp", "floor.bmp",
                                "metal.bmp", "normal_floor.bmp", "normal_map.bmp"};

TEST(HostileDemo, EachHostileShaderEndsTheStartUpWithItsMessageBox) {
    for (const HostileFile& c : HostileShaderSources()) {
        SCOPED_TRACE(c.name);
        expect_refused_at_start_up("vs_torus.cg", c.bytes);
    }
}

TEST(HostileDemo, EachHostileBitmapEndsTheStartUpWithItsMessageBox) {
    for (const HostileFile& c : HostileBitmapFiles()) {
        SCOPED_TRACE(c.name);
        expect_refused_at_start_up("cross.bmp", c.bytes);
    }
}

TEST(HostileDemo, AnEmptyOrOneByteFileInPlaceOfAnyOfTheTenDoesTheSame) {
    for (const char* file : kShaders) {
        for (const std::string bytes : {"", "{"}) {
            SCOPED_TRACE(std::string(file) + " of " + std::to_string(bytes.size()) + " bytes");
            expect_refused_at_start_up(file, bytes);
        }
    }
    for (const char* file : kBitmaps) {
        for (const std::string bytes : {"", "B"}) {
            SCOPED_TRACE(std::string(file) + " of " + std::to_string(bytes.size()) + " bytes");
            expect_refused_at_start_up(file, bytes);
        }
    }
}

}  // namespace
