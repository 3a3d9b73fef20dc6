// shaderc's HLSL mode from the command line: macros, include folders, the listing, and an
// exit code that is 0 only for valid code.
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "hlsl_test_util.h"
#include "scratch.h"

namespace {

using namespace hlsl_test;

const std::string kShaderc = std::string(ORV_BINARY_DIR) + "/bin/shaderc";

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs shaderc with the working directory `dir`, its output and errors kept there.
int shaderc(const Scratch& dir, const std::string& args) {
    int status = std::system(("cd '" + dir.root() + "' && " + kShaderc + " " + args + " >out.txt 2>err.txt").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Shaderc, CompilesWithMacrosAndIncludeFolders) {
    Scratch dir;
    dir.write("hlsl_inc/light.h", "#include \"detail.h\"\nfloat4 light() { return detail() * SCALE; }\n");
    dir.write("hlsl_inc/detail.h", "float4 detail() { return float4(0.25, 0.5, 1, 1); }\n");
    dir.write("hlsl_src/main.fx", "#include \"light.h\"\nfloat4 main() : COLOR { return light(); }\n");
    const std::string err = dir.path("err.txt");
    ASSERT_EQ(shaderc(dir, "-T ps_2_0 -E main -D SCALE=2 -I hlsl_inc hlsl_src/main.fx -o hlsl.bin -l"), 0) << read(err);
    std::string bin = read(dir.path("hlsl.bin"));
    ASSERT_EQ(bin.size() % 4, 0u);
    std::vector<uint32_t> code(bin.size() / 4);
    std::memcpy(code.data(), bin.data(), bin.size());
    sm2::Program p;
    std::string why;
    ASSERT_EQ(sm2::validate(code.data(), bin.size(), &why, &p), S_OK) << why;
    sm2::Outputs out;
    ASSERT_TRUE(sm2::execute(p, sm2::Inputs{}, &out, &why)) << why;
    EXPECT_TRUE(near4(f4(out.color[0]), {0.5f, 1, 2, 2}));
    EXPECT_NE(read(dir.path("out.txt")).find("ps_2_0"), std::string::npos);

    // Without the folder the include is not found, and the message names it.
    EXPECT_EQ(shaderc(dir, "-T ps_2_0 -D SCALE=2 hlsl_src/main.fx -o hlsl.bin"), 1);
    EXPECT_EQ(read(err), "hlsl_src/main.fx(1,1): error X1507: failed to open source file: 'light.h'\n");
    EXPECT_EQ(shaderc(dir, "-T ps_2_0 hlsl_missing.fx -o hlsl.bin"), 1);
    EXPECT_EQ(shaderc(dir, "-T vs_2_0"), 1);
}

// An effect file whose includes sit beside it, named with Windows separators, and in a -I
// folder, compiled for each of its entry points.
TEST(Shaderc, CompilesEachEntryOfAnEffectFile) {
    Scratch dir;
    dir.write("lib/common.fxh", "#include \"tone.fxh\"\nfloat4 g_Tint < string UIName = \"Tint\"; >;\n");
    dir.write("lib/tone.fxh", "float4 tone(float4 c) { return c * 0.5; }\n");
    dir.write("inc/shared.fxh", "float4x4 g_WorldViewProj : WORLDVIEWPROJECTION;\n");
    dir.write("fx/tinted.fx",
              "\xEF\xBB\xBF#include \"..\\lib\\common.fxh\"\n#include <shared.fxh>\n"
              "float4 VS(float4 p : POSITION) : POSITION { return mul(p, g_WorldViewProj); }\n"
              "float4 PS() : COLOR { return tone(g_Tint); }\n"
              "technique Tinted { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n");
    const std::string common = " -I inc fx/tinted.fx -o out.bin";
    const std::string err = dir.path("err.txt");
    EXPECT_EQ(shaderc(dir, "-T vs_2_0 -E VS" + common), 0) << read(err);
    EXPECT_EQ(shaderc(dir, "-T ps_2_0 -E PS" + common), 0) << read(err);
    EXPECT_EQ(read(err), "");
}

}  // namespace
