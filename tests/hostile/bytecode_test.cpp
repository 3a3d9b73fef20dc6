// Shader bytecode from any program: the calls that take it refuse every broken stream with
// their error code, in bounded time and memory. These calls take no size: a stream lies in a
// buffer as large as the longest one each reads (16 MB for D3DX, 1 MB for the device), the
// rest filled as a case says, so that a reader that overran the stream would still be caught
// by its own limits and not by the end of the buffer.
#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "test_window.h"

#include <sm2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bounded.h"

namespace {

constexpr size_t kWindowWords = (16u << 20) / 4 + 1;

std::vector<uint32_t> assembled(const char* text) {
    sm2::AsmResult r = sm2::assemble(text, "hostile.asm");
    EXPECT_TRUE(r.ok()) << r.messages;
    return r.tokens;
}

// In the child: every call that reads the stream, with its result.
std::string read_all(const DWORD* function) {
    std::string report;
    ID3DXConstantTable* table = nullptr;
    report += DXGetErrorString9A(D3DXGetShaderConstantTable(function, &table));
    if (table) table->Release();
    ID3DXBuffer* listing = nullptr;
    report += std::string(" ") + DXGetErrorString9A(D3DXDisassembleShader(function, FALSE, nullptr, &listing));
    if (listing) listing->Release();
    report += " size " + std::to_string(D3DXGetShaderSize(function));

    TestWindow window(16, 16);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = nullptr;
    if (!d3d || window.create_device(d3d, window.parameters(), &device) != D3D_OK)
        return report + " no device";
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    report += std::string(" ") + DXGetErrorString9A(device->CreateVertexShader(function, &vs));
    report += std::string(" ") + DXGetErrorString9A(device->CreatePixelShader(function, &ps));
    if (vs) vs->Release();
    if (ps) ps->Release();
    device->Release();
    d3d->Release();
    return report;
}

TEST(HostileBytecode, EachIsRefusedInBoundedTimeAndMemory) {
    const std::vector<uint32_t> vs = assembled("vs_2_0\ndcl_position v0\ndef c4, 1, 2, 3, 4\nm4x4 oPos, v0, c0\n");
    const std::vector<uint32_t> no_end(vs.begin(), vs.end() - 1);
    struct Case {
        const char* name;
        std::vector<uint32_t> stream;
        uint32_t fill;         // of the rest of the buffer
        std::string expected;  // the calls' results; empty: every call refuses the stream
    };
    std::vector<Case> cases;
    cases.push_back({"no stream at all", {}, 0, ""});
    cases.push_back({"an end token alone", {0x0000FFFF}, 0, ""});
    cases.push_back({"a version token alone", {0xFFFE0200}, 0, ""});
    cases.push_back({"cut short, zeros after", no_end, 0, ""});
    cases.push_back({"cut short, garbage after", no_end, 0xDEADBEEF, ""});
    // The def token's length takes in five words of the fill, end tokens: the size steps over
    // them to the next one, and every reader then finds operands that are not operands.
    cases.push_back({"cut inside an instruction", std::vector<uint32_t>(vs.begin(), vs.begin() + 5), 0x0000FFFF,
                     "D3DXERR_INVALIDDATA D3DXERR_INVALIDDATA size 44 D3DERR_INVALIDCALL D3DERR_INVALIDCALL"});
    // A comment block that claims the most words it can, past the end of the stream.
    std::vector<uint32_t> comment = {0xFFFE0200, 0xFFFE | 0x7FFFu << 16, 0x42415443, 28, 0, 0xFFFE0200, 0x0000FFFF};
    cases.push_back({"a comment block longer than the stream", comment, 0, ""});
    // A constant table whose records point far outside its comment block.
    std::vector<uint32_t> table = {0xFFFE0200, 0xFFFE | 8u << 16, 0x42415443, 28, 0x7FFFFFF0, 0xFFFE0200,
                                   0x10000,    28,                0,          0x7FFFFFF0};
    table.insert(table.end(), vs.begin() + 1, vs.end());
    cases.push_back({"a constant table pointing outside its block", table, 0,
                     "D3DXERR_INVALIDDATA S_OK size " + std::to_string(table.size() * 4) + " S_OK D3DERR_INVALIDCALL"});
    std::vector<uint32_t> huge(vs.begin(), vs.end() - 1);
    for (int i = 0; i < 100000; ++i) huge.insert(huge.end(), {0x03000002, 0x800F0000, 0x80E40000, 0x80E40000});
    huge.push_back(0x0000FFFF);
    // Whole and well formed, but far beyond vs_2_0's slots: D3DX reads it, the device refuses it.
    cases.push_back({"100,000 instructions", huge, 0,
                     "D3DXERR_INVALIDDATA S_OK size " + std::to_string(huge.size() * 4) +
                         " D3DERR_INVALIDCALL D3DERR_INVALIDCALL"});

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> buffer(kWindowWords, c.fill);
        std::copy(c.stream.begin(), c.stream.end(), buffer.begin());
        const std::string refused = "D3DXERR_INVALIDDATA D3DXERR_INVALIDDATA size 0 D3DERR_INVALIDCALL D3DERR_INVALIDCALL";
        Outcome o = RunBounded([&] { return read_all(reinterpret_cast<const DWORD*>(buffer.data())); }, 20, 16384);
        EXPECT_TRUE(o.finished) << o.how;
        EXPECT_EQ(o.report, c.expected.empty() ? refused : c.expected);
    }
}

}  // namespace
