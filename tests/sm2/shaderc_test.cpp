// shaderc from the command line: assemble and disassemble both profiles, and report errors
// on standard error with exit code 1.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "sm2_test_util.h"

namespace {

const std::string kShaderc = std::string(ORV_BINARY_DIR) + "/bin/shaderc";

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test writes its own files: CTest may run the tests of this folder side by side.
int shaderc(const std::string& args, const std::string& err) {
  int status = std::system((kShaderc + " " + args + " 2>" + err).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Shaderc, AssemblesAndDisassemblesBothProfiles) {
  const char* programs[] = {
      "vs_2_0\ndcl_position v0\ndcl_texcoord v1\ndef c4, 0.5, 1, 0, 0\nm4x4 oPos, v0, c0\nmov oT0, v1\n",
      "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, c0\nmov oC0, r0\n",
  };
  for (const char* text : programs) {
    write("in.asm", text);
    ASSERT_EQ(shaderc("-a in.asm -o out.bin", "a.err"), 0) << read("a.err");
    std::string bin = read("out.bin");
    std::vector<uint32_t> want = must_assemble(text);
    ASSERT_EQ(bin.size(), want.size() * 4);
    EXPECT_EQ(std::memcmp(bin.data(), want.data(), bin.size()), 0);

    ASSERT_EQ(shaderc("-d out.bin -o out.txt", "a.err"), 0) << read("a.err");
    EXPECT_EQ(must_assemble(read("out.txt")), want);
    ASSERT_EQ(shaderc("-d out.bin > stdout.txt", "a.err"), 0);
    EXPECT_EQ(read("stdout.txt"), read("out.txt"));
  }
}

TEST(Shaderc, ReportsErrorsOnStandardError) {
  write("bad.asm", "ps_2_0\nmov r0, q0\nfoo\n");
  EXPECT_EQ(shaderc("-a bad.asm -o bad.bin", "b.err"), 1);
  EXPECT_EQ(read("b.err"),
            "bad.asm(2): error X2000: unknown register 'q0'\n"
            "bad.asm(3): error X2000: unknown instruction 'foo'\n");

  write("junk.bin", "not a shader");
  EXPECT_EQ(shaderc("-d junk.bin", "b.err"), 1);
  EXPECT_NE(read("b.err").find("junk.bin: error: "), std::string::npos);

  EXPECT_EQ(shaderc("-d missing.bin", "b.err"), 1);
  EXPECT_EQ(shaderc("-x", "b.err"), 1);
  EXPECT_EQ(shaderc("-a bad.asm", "b.err"), 1);  // no output file
}

}  // namespace
