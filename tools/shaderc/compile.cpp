// shaderc's HLSL mode:
//   shaderc -T vs_2_0 -E main [-D NAME[=VALUE]]... [-I folder]... [-Od] [-Gec] [-Zpr|-Zpc] [-l] file -o out.bin
// -Od compiles without optimisation (D3DXSHADER_SKIPOPTIMIZATION); --dump-ir prints the IR
// after each stage of the back end on standard error. -Gec lets the shader write to its
// globals, as older compilers did; -Zpr and -Zpc pack matrices by rows or by columns where
// the source does not say.
// #include names are looked up beside the including file, then in each -I folder in turn.
// The code is checked with the runtime's own validator; the exit code is 0 only when it is
// valid. -l prints the listing on standard output.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hlsl.h"
#include "sm2.h"

int print_usage();  // shaderc.cpp

namespace {

// 0 when the whole file was read, 1 when it cannot be opened, 2 when it opens but does not
// read (a folder).
int slurp(const std::string& path, std::string* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 1;
    out->clear();
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out->append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? 2 : 0;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

class Folders final : public hlsl::IncludeHandler {
public:
    Folders(std::string top, std::vector<std::string> extra) : extra_(std::move(extra)) { paths_[top] = top; }

    bool open(bool, const std::string& name, const std::string& from, std::string* text) override {
        std::string file = name;
        for (char& c : file)
            if (c == '\\') c = '/';  // "..\common.h", as written on Windows
        std::vector<std::string> tries;
        auto it = paths_.find(from);
        tries.push_back(file[0] == '/' ? file : folder_of(it != paths_.end() ? it->second : from) + file);
        for (const std::string& f : extra_) tries.push_back(f + (f.empty() || f.back() == '/' ? "" : "/") + file);
        for (const std::string& path : tries)
            if (slurp(path, text) == 0) {
                paths_[name] = path;
                return true;
            }
        return false;
    }

private:
    std::vector<std::string> extra_;
    std::map<std::string, std::string> paths_;  // include name -> where it was found
};

int usage() { return print_usage(); }

}  // namespace

int compile_main(int argc, char** argv) {
    hlsl::Options o;
    std::vector<std::string> folders;
    std::string input, output;
    bool listing = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "-T" && i + 1 < argc) {
            o.profile = argv[++i];
        } else if (arg == "-E" && i + 1 < argc) {
            o.entry = argv[++i];
        } else if (arg == "-D" && i + 1 < argc) {
            std::string d = argv[++i];
            size_t eq = d.find('=');
            o.macros.push_back({d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1)});
        } else if (arg == "-I" && i + 1 < argc) {
            folders.push_back(argv[++i]);
        } else if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--dump-ir") {
            o.dump_ir = true;
        } else if (arg == "-Od") {
            o.flags |= hlsl::kFlagSkipOptimization;
        } else if (arg == "-l") {
            listing = true;
        } else if (arg == "-Gec") {
            o.flags |= hlsl::kFlagBackwardsCompatibility;
        } else if (arg == "-Zpr") {
            o.flags |= hlsl::kFlagRowMajorMatrices;
        } else if (arg == "-Zpc") {
            o.flags &= ~hlsl::kFlagRowMajorMatrices;
        } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
            input = arg;
        } else {
            return usage();
        }
    }
    if (o.profile.empty() || input.empty() || (output.empty() && !listing && !o.dump_ir)) return usage();
    std::string source;
    if (const int failed = slurp(input, &source)) {
        std::fprintf(stderr, "%s: error X1505: could not %s source file\n", input.c_str(), failed == 1 ? "open" : "read");
        return 1;
    }
    Folders includes(input, folders);
    o.include = &includes;
    hlsl::Result r = hlsl::compile(source, input, o);
    std::fputs(r.ir.c_str(), stderr);
    std::fputs(r.messages.c_str(), stderr);
    if (!r.ok) return 1;
    std::string why;
    if (sm2::validate(r.code.data(), r.code.size() * 4, &why) != S_OK) {
        std::fprintf(stderr, "%s: error: the code is not valid %s: %s\n", input.c_str(), o.profile.c_str(), why.c_str());
        return 1;
    }
    if (listing) {
        std::string text;
        sm2::disassemble(r.code.data(), r.code.size() * 4, &text, &why);
        std::fputs(text.c_str(), stdout);
    }
    if (!output.empty()) {
        std::ofstream out(output, std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.code.data()), static_cast<std::streamsize>(r.code.size() * 4));
        if (!out) {
            std::fprintf(stderr, "%s: error: cannot write the file\n", output.c_str());
            return 1;
        }
    }
    return 0;
}
