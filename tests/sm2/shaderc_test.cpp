// shaderc from the command line: assemble and disassemble both profiles, and report errors
// on standard error with exit code 1.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "scratch.h"
#include "sm2_test_util.h"

namespace {

// Each test makes its own Scratch folder, writes its input there and runs the built binary through
// the shell with that folder as the working directory, so file names stay relative and messages
// quote them as given. Results come back as an exit code and as files, which are read whole as
// bytes. Expected tokens come from the assembler called inside the test process.
const std::string kShaderc = std::string(ORV_BINARY_DIR) + "/bin/shaderc";

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs shaderc with the working directory `dir`, its errors kept there in err.txt.
int shaderc(const Scratch& dir, const std::string& args) {
    // The shell empties err.txt anew for each run, so it holds the messages of the latest run
    // only.
    int status = std::system(("cd '" + dir.root() + "' && " + kShaderc + " " + args + " 2>err.txt").c_str());
    // system() gives a wait status, not an exit code; -1 matches no expected result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Shaderc, AssemblesAndDisassemblesBothProfiles) {
    const char* programs[] = {
        "vs_2_0\ndcl_position v0\ndcl_texcoord v1\ndef c4, 0.5, 1, 0, 0\nm4x4 oPos, v0, c0\nmov oT0, v1\n",
        "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, c0\nmov oC0, r0\n",
    };
    for (const char* text : programs) {
        Scratch dir;
        const std::string err = dir.path("err.txt");
        dir.write("in.asm", text);
        ASSERT_EQ(shaderc(dir, "-a in.asm -o out.bin"), 0) << read(err);
        std::string bin = read(dir.path("out.bin"));
        std::vector<uint32_t> want = must_assemble(text);
        // Equal sizes keep memcmp inside both buffers.
        ASSERT_EQ(bin.size(), want.size() * 4);
        EXPECT_EQ(std::memcmp(bin.data(), want.data(), bin.size()), 0);

        ASSERT_EQ(shaderc(dir, "-d out.bin -o out.txt"), 0) << read(err);
        // The listing need not repeat the source text; it must only assemble to the same tokens.
        EXPECT_EQ(must_assemble(read(dir.path("out.txt"))), want);
        ASSERT_EQ(shaderc(dir, "-d out.bin > stdout.txt"), 0);
        EXPECT_EQ(read(dir.path("stdout.txt")), read(dir.path("out.txt")));
    }
}

TEST(Shaderc, ReportsErrorsOnStandardError) {
    Scratch dir;
    const std::string err = dir.path("err.txt");
    dir.write("bad.asm", "ps_2_0\nmov r0, q0\nfoo\n");
    EXPECT_EQ(shaderc(dir, "-a bad.asm -o bad.bin"), 1);
    // The second message shows that assembly goes on after the first bad line.
    EXPECT_EQ(read(err),
              "bad.asm(2): error X2000: unknown register 'q0'\n"
              "bad.asm(3): error X2000: unknown instruction 'foo'\n");

    dir.write("junk.bin", "not a shader");
    EXPECT_EQ(shaderc(dir, "-d junk.bin"), 1);
    EXPECT_NE(read(err).find("junk.bin: error: "), std::string::npos);

    EXPECT_EQ(shaderc(dir, "-d missing.bin"), 1);
    EXPECT_EQ(shaderc(dir, "-x"), 1);
    EXPECT_EQ(shaderc(dir, "-a bad.asm"), 1);  // no output file
}

}  // namespace
