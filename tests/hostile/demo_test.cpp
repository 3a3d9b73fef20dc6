// The demo with a hostile file in place of one of its own: it shows one message box, keeps its
// window hidden and exits with 0, as a failed start-up does; it never crashes or hangs.
// Every hostile source stands in for the torus's vertex shader and every hostile bitmap for
// the cross; the shortest cases stand in for each of the ten files in turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cases.h"
#include "demo_run.h"

namespace {

// The one box's call line, after the start-up that `prepare` spoils has failed as it must.
std::string expect_refused(const Preparation& prepare) {
    DemoRun run = RunDemo(3, {}, prepare);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> boxes = CallsStartingWith(run.calls, "MessageBoxA(");
    EXPECT_EQ(boxes.size(), 1u) << run.errors;
    EXPECT_EQ(IndexOf(run.calls, "ShowWindow("), -1);
    EXPECT_EQ(IndexOf(run.calls, "IDirect3DDevice9::Present("), -1);
    return boxes.empty() ? std::string() : boxes[0];
}

std::string expect_refused_at_start_up(const std::string& file, const std::string& bytes) {
    return expect_refused([&](const std::filesystem::path& dir) {
        std::ofstream(dir / file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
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

// A folder in place of a shader, a NUL inside one and bytes that are no text: each box says
// what went wrong, in text that prints.
TEST(HostileDemo, AFolderANulOrRandomBytesInPlaceOfAShaderSayWhatIsWrong) {
    for (const char* file : kShaders) {
        SCOPED_TRACE(file);
        const std::string folder = expect_refused([&](const std::filesystem::path& dir) {
            std::filesystem::remove(dir / file);
            std::filesystem::create_directory(dir / file);
        });
        EXPECT_NE(folder.find("could not read source file"), std::string::npos) << folder;

        std::ifstream in(std::filesystem::path(ORV_SOURCE_DIR) / "data" / file, std::ios::binary);
        std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        source.insert(source.rfind('}'), 1, '\0');  // in code, not in a comment
        const std::string nul = expect_refused_at_start_up(file, source);
        EXPECT_NE(nul.find("unexpected NUL character"), std::string::npos) << nul;

        std::string noise;
        uint32_t seed = 12345;
        for (int i = 0; i < 300; ++i) noise += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24 | 0x80);
        const std::string random = expect_refused_at_start_up(file, noise);
        EXPECT_NE(random.find("error X"), std::string::npos) << random;
        // The trace shows a raw byte as \x9b and the compiler's own escape as \\x9b.
        for (size_t i = 0; i + 1 < random.size(); ++i)
            EXPECT_FALSE(random[i] == '\\' && random[i + 1] == 'x' && (i == 0 || random[i - 1] != '\\')) << random;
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
