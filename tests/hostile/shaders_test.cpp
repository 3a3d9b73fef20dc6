// Shader sources that anyone can put where the demo reads its four: each one compiles to a
// clear error, in bounded time and memory, through the call the demo makes.
#include <d3dx9.h>
#include <dxerr9.h>

#include <gtest/gtest.h>

#include <string>

#include "bounded.h"
#include "cases.h"

namespace {

// Reserves the final length first, so building strings of several megabytes does not reallocate as
// the copies are appended.
std::string repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A function around `body`, as the demo's pixel shaders are written.
std::string ps(const std::string& body) { return "float4 main(float2 uv : TEXCOORD0) : COLOR\n{\n" + body + "\n}\n"; }

}  // namespace

// Each entry aims at one limit of a compiler: input size, recursion depth, macro growth, token
// length, number range or a construct left open. The inputs are built from short pieces at run
// time. They must stay erroneous under any file name, since the demo's test writes the same bytes
// over a vertex shader.
std::vector<HostileFile> HostileShaderSources() {
    std::vector<HostileFile> c;
    c.push_back({"empty", ""});
    c.push_back({"one byte", "{"});
    // 10,485,760 / 36 gives 291,271 statements of 35 bytes, about 10.2 million bytes of valid code
    // before the return.
    c.push_back({"a 10 MB shader", ps("float4 c = 0;\n" + repeat("c = c * 0.5 + float4(uv, 0.25, 1);\n", (10 << 20) / 36) +
                                      "return c;")});
    // 1,747,626 copies of six bytes without one newline, so a reader that works line by line has
    // to take in the whole file at once.
    c.push_back({"10 MB of one line", repeat("float ", (10 << 20) / 6)});
    c.push_back({"deeply nested expression", ps("return " + repeat("(", 100000) + "1" + repeat(")", 100000) + ";")});
    c.push_back({"deeply nested unary minus", ps("return " + repeat("-", 100000) + "1;")});
    c.push_back({"deeply nested blocks", ps(repeat("{", 100000) + repeat("}", 100000) + " return 0;")});
    // Each `if` is the body of the one before it, which nests 100,000 statements without a single
    // brace.
    c.push_back({"deeply nested ifs", ps(repeat("if (uv.x > 0) ", 100000) + "return 1; return 0;")});
    c.push_back({"deeply nested #if", repeat("#if 1\n", 100000) + repeat("#endif\n", 100000)});
    // X1 is X0 + X0, X2 holds four uses of uv.x, and X40 would hold 2^40, about 1.1 trillion. Some
    // forty short lines thus ask for more text than any memory holds, so expansion has to stop at
    // a limit.
    std::string doubling = "#define X0 uv.x\n";
    for (int i = 1; i <= 40; ++i)
        doubling += "#define X" + std::to_string(i) + " X" + std::to_string(i - 1) + " + X" + std::to_string(i - 1) + "\n";
    c.push_back({"a macro that doubles forty times", doubling + ps("return X40;")});
    c.push_back({"a macro that calls itself", "#define F(x) F(F(x))\n" + ps("return F(1);")});
    // The parentheses belong to the argument text, so "R" or "S" followed by it reads as a macro
    // call. The argument is 140,001 characters long, and 2,000 copies of it would come to about
    // 280 MB.
    const std::string long_argument = "(" + repeat("uv.x + ", 20000) + "1)";
    c.push_back({"a parameter that copies a long argument many times",
                 "#define R(x) " + repeat("x ", 2000) + "\n" + ps("return R" + long_argument + ";")});
    c.push_back({"a parameter made a string many times",
                 "#define S(x) " + repeat("#x ", 2000) + "\n" + ps("return S" + long_argument + ";")});
    c.push_back({"a deeply nested #if expression", "#if " + repeat("(", 100000) + "1" + repeat(")", 100000) + "\n#endif\n"});
    // `?:` groups to the right, so a parser that recurses on the last operand goes 100,000 levels
    // deep here without any parentheses.
    c.push_back({"a chain of 100,000 ?: in #if", "#if " + repeat("1 ? 1 : ", 100000) + "1\n#endif\n"});
    c.push_back({"100,000 #line directives", repeat("#line 1\nx\n", 100000)});
    c.push_back({"a 100,000-character identifier", ps("return " + repeat("a", 100000) + ";")});
    c.push_back({"an integer literal out of range", ps("int i = 99999999999999999999999999; return i;")});
    c.push_back({"a float literal out of range", ps("return 1e99999;")});
    // The length is given because the bytes contain NULs: built from the pointer alone, the string
    // would end after the first eight.
    c.push_back({"a binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18)});
    // The open comment also swallows the closing brace that `ps` appends.
    c.push_back({"an unterminated comment", ps("return 1; /* and then nothing")});
    c.push_back({"an unterminated string", ps("return \"1;")});
    return c;
}

namespace {

TEST(HostileShaders, EachGivesACompileErrorInBoundedTimeAndMemory) {
    std::vector<HostileFile> cases = HostileShaderSources();
    // Added here and not in the shared list, because it only includes itself when it is saved
    // under the name it includes.
    cases.push_back({"a file that includes itself", "#include \"self.cg\"\n" + ps("return 1;")});
    for (const HostileFile& c : cases) {
        SCOPED_TRACE(c.name);
        // The file the last case includes is the one it is written to.
        std::string path = ScratchFile(c.name == std::string("a file that includes itself") ? "self.cg" : "shader.cg",
                                       c.bytes);
        // The compile runs in the child and its result comes back as text: the error's name on the
        // first line, the compiler's messages after it.
        Outcome o = RunBounded([&] {
            ID3DXBuffer* code = nullptr;
            ID3DXBuffer* errors = nullptr;
            HRESULT hr = D3DXCompileShaderFromFileA(path.c_str(), nullptr, nullptr, "main", "ps_2_0", 0, &code,
                                                    &errors, nullptr);
            std::string report = DXGetErrorString9A(hr);
            if (errors) report += std::string("\n") + static_cast<const char*>(errors->GetBufferPointer());
            if (code) code->Release();
            if (errors) errors->Release();
            return report;
        });
        EXPECT_TRUE(o.finished) << o.how;
        // A case that was stopped has no report to check, and the failure above already says how
        // it ended.
        if (!o.finished) continue;
        // Without messages there is no newline, and `substr` up to `npos` then takes the whole
        // report. The output on failure is cut to 400 characters, as a hostile source can cause
        // very long messages.
        EXPECT_EQ(o.report.substr(0, o.report.find('\n')), "E_FAIL") << o.report.substr(0, 400);
        EXPECT_NE(o.report.find("error X"), std::string::npos) << o.report.substr(0, 400);
    }
}

}  // namespace
