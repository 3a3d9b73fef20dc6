// Bitmaps that anyone can put where the demo reads its six: each one is refused with
// D3DXERR_INVALIDDATA, in bounded time and memory, by the calls the demo and its tools make.
#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "test_window.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bounded.h"
#include "cases.h"

namespace {

// A bitmap file: the 14-byte file header, a 40-byte info header and `pixels`; the fields
// a case spoils are given.
struct Bitmap {
    int32_t width = 4;
    int32_t height = 4;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colors_used = 0;
    uint32_t info_size = 40;
    int64_t offset = -1;  // -1: just after the headers
    std::string pixels = std::string(4 * 12, '\x40');

    std::string bytes() const {
        std::string out(54, '\0');
        auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
        auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
        out[0] = 'B';
        out[1] = 'M';
        put32(2, static_cast<uint32_t>(54 + pixels.size()));
        put32(10, offset < 0 ? 54u : static_cast<uint32_t>(offset));
        put32(14, info_size);
        put32(18, static_cast<uint32_t>(width));
        put32(22, static_cast<uint32_t>(height));
        put16(26, 1);
        put16(28, bits);
        put32(30, compression);
        put32(34, static_cast<uint32_t>(pixels.size()));
        put32(46, colors_used);
        return out + pixels;
    }
};

// In the child: the file's info, and a texture from it on a device of its own, as the demo
// makes its textures.
std::string load(const std::string& path) {
    D3DXIMAGE_INFO info;
    std::string report = DXGetErrorString9A(D3DXGetImageInfoFromFileA(path.c_str(), &info));
    TestWindow window(16, 16);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = nullptr;
    if (!d3d || window.create_device(d3d, window.parameters(), &device) != D3D_OK)
        return report + " no device";
    IDirect3DTexture9* texture = nullptr;
    report += std::string(" ") + DXGetErrorString9A(D3DXCreateTextureFromFileA(device, path.c_str(), &texture));
    if (texture) texture->Release();
    device->Release();
    d3d->Release();
    return report;
}

}  // namespace

std::vector<HostileFile> HostileBitmapFiles() {
    std::vector<HostileFile> cases;
    cases.push_back({"empty", ""});
    cases.push_back({"one byte", "B"});
    cases.push_back({"the signature alone", "BM"});
    cases.push_back({"headers cut short", Bitmap{}.bytes().substr(0, 30)});
    Bitmap b;
    b.width = b.height = 100000;
    cases.push_back({"100,000 x 100,000 pixels claimed", b.bytes()});
    b = {};
    b.width = 65536;
    b.height = 65535;
    cases.push_back({"65,536 x 65,535 pixels claimed", b.bytes()});
    b = {};
    b.width = -4;
    cases.push_back({"a negative width", b.bytes()});
    b = {};
    b.height = INT32_MIN;
    cases.push_back({"the most negative height", b.bytes()});
    b = {};
    b.width = 0;
    cases.push_back({"no width", b.bytes()});
    b = {};
    b.offset = 1 << 30;
    cases.push_back({"pixels offset past the end", b.bytes()});
    b = {};
    b.offset = 0xFFFFFFFF;
    cases.push_back({"the largest pixel offset", b.bytes()});
    b = {};
    b.pixels.resize(7);
    cases.push_back({"pixels cut short", b.bytes()});
    b = {};
    b.bits = 8;
    b.colors_used = 0xFFFFFFFF;
    cases.push_back({"a palette of 2^32 colours", b.bytes()});
    b = {};
    b.bits = 7;
    cases.push_back({"7 bits a pixel", b.bytes()});
    b = {};
    b.info_size = 0xFFFFFFF0;
    cases.push_back({"an info header of 4 GB", b.bytes()});
    b = {};
    b.bits = 8;
    b.compression = 1;
    b.pixels = std::string("\x00\x02\xff\xff\x05\x01", 6);  // a delta far past the picture
    cases.push_back({"a run-length delta past the picture", b.bytes()});
    b = {};
    b.bits = 8;
    b.compression = 1;
    b.pixels = std::string("\xff\x01\xff\x01\xff\x01", 6);  // runs past the row, no end of bitmap
    cases.push_back({"run-length runs past the rows", b.bytes()});
    b = {};
    b.compression = 77;
    cases.push_back({"an unknown compression", b.bytes()});

    return cases;
}

namespace {

TEST(HostileBitmaps, EachIsRefusedAsInvalidDataInBoundedTimeAndMemory) {
    for (const HostileFile& c : HostileBitmapFiles()) {
        SCOPED_TRACE(c.name);
        const std::string path = ScratchFile("hostile.bmp", c.bytes);
        Outcome o = RunBounded([&] { return load(path); }, 20, 16384);
        EXPECT_TRUE(o.finished) << o.how;
        EXPECT_EQ(o.report, "D3DXERR_INVALIDDATA D3DXERR_INVALIDDATA");
    }
}

}  // namespace
