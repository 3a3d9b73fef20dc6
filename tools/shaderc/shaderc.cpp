// shaderc: the command-line face of the shader libraries.
//   shaderc -a file.asm -o file.bin    assemble
//   shaderc -d file.bin [-o file.txt]  disassemble (to standard output without -o)
//   shaderc -T vs_2_0 … file -o out.bin  compile HLSL (compile.cpp)
// Errors go to standard error as "file(line): error X…: …"; the exit code is then 1.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sm2.h"

// The usage text of every mode, printed on any wrong command line (compile.cpp's too).
int print_usage() {
  std::fputs("usage: shaderc -a file.asm -o file.bin\n"
             "       shaderc -d file.bin [-o file.txt]\n"
             "       shaderc -T vs_2_0|vs_2_a|ps_2_0|ps_2_a|ps_2_b [-E entry] [-D NAME[=VALUE]]... [-I folder]...\n"
             "               [-Od] [-Gec] [-Zpr|-Zpc] [-l] [--dump-ir] file [-o out.bin]\n"
             "  -T profile, -E entry function (main), -D macro, -I include folder, -Od no optimisation,\n"
             "  -Gec writable globals, -Zpr/-Zpc row/column-major matrices, -l listing on standard output,\n"
             "  --dump-ir the IR after lowering and each pass on standard error; one of -o, -l and --dump-ir\n"
             "  is needed\n",
             stderr);
  return 1;
}

namespace {

int usage() { return print_usage(); }

bool read_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool write_file(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  return bool(out);
}

}  // namespace

int compile_main(int argc, char** argv);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++)
    if (std::strcmp(argv[i], "-T") == 0) return compile_main(argc, argv);
  std::string mode, input, output;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if ((arg == "-a" || arg == "-d") && i + 1 < argc) {
      if (!mode.empty()) return usage();
      mode = arg;
      input = argv[++i];
    } else if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else {
      return usage();
    }
  }
  if (mode.empty() || (mode == "-a" && output.empty())) return usage();

  std::string data;
  if (!read_file(input, &data)) {
    std::fprintf(stderr, "%s: error: cannot read the file\n", input.c_str());
    return 1;
  }
  if (mode == "-a") {
    sm2::AsmResult r = sm2::assemble(data, input);
    std::fputs(r.messages.c_str(), stderr);
    if (!r.ok()) return 1;
    if (!write_file(output, r.tokens.data(), r.tokens.size() * 4)) {
      std::fprintf(stderr, "%s: error: cannot write the file\n", output.c_str());
      return 1;
    }
    return 0;
  }
  std::vector<uint32_t> tokens(data.size() / 4);
  std::memcpy(tokens.data(), data.data(), tokens.size() * 4);
  std::string listing, reason;
  if (!sm2::disassemble(tokens.data(), tokens.size() * 4, &listing, &reason)) {
    std::fprintf(stderr, "%s: error: %s\n", input.c_str(), reason.c_str());
    return 1;
  }
  if (output.empty()) {
    std::fputs(listing.c_str(), stdout);
  } else if (!write_file(output, listing.data(), listing.size())) {
    std::fprintf(stderr, "%s: error: cannot write the file\n", output.c_str());
    return 1;
  }
  return 0;
}
