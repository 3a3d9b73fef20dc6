// What D3DXGetImageInfoFromFileInMemory says a PNG or TGA file stores, for the kinds of file
// whose header says more than their channel count (palettes, 16-bit channels, 15- and 16-bit
// pixels), and the texture D3DXCreateTextureFromFileInMemoryEx makes from each when the
// format is left to the file. Every file is built here, byte by byte.
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds small PNG, TGA and Radiance files in memory and checks both how D3DX describes them and
// what texture it makes of them. png() assembles its file from chunk(), which relies on put32()
// for big-endian numbers and on crc32() for the checksum, while tga() lays out its header
// directly. The results go into a table whose rows hold a file and the expected answers, and one
// loop takes each row through the info query and then the texture loader. The Radiance file is
// only described, not loaded.
void put32(Bytes* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// The bitwise CRC-32 that PNG uses, lowest bit first, starting from all ones and inverted at the
// end.
uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the body alone, whereas the checksum covers the type and the body. The type
// must have four characters, as exactly four are copied from it.
void chunk(Bytes* png, const char* type, const Bytes& body) {
    put32(png, static_cast<uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png->insert(png->end(), typed.begin(), typed.end());
    put32(png, crc32(typed.data(), typed.size()));
}

// A PNG of `rows` (each with its filter byte) in one stored zlib block.
Bytes png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, const Bytes& rows,
          const Bytes& palette = {}, const Bytes& transparency = {}) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32(&header, width);
    put32(&header, height);
    // The three zeros are the compression and filter methods and no interlacing.
    header.insert(header.end(), {depth, colour, 0, 0, 0});
    chunk(&out, "IHDR", header);
    // The order matters: a palette has to come before its transparency, and both before the image
    // data.
    if (!palette.empty()) chunk(&out, "PLTE", palette);
    if (!transparency.empty()) chunk(&out, "tRNS", transparency);
    // A stored block gives its length in 16 bits, so rows may hold at most 65535 bytes.
    const uint16_t n = static_cast<uint16_t>(rows.size());
    // Two bytes of zlib header, then a byte marking the last block as stored, then the length and
    // its complement, each with the low byte first.
    Bytes z = {0x78, 0x01, 0x01, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
               static_cast<uint8_t>(~n >> 8)};
    z.insert(z.end(), rows.begin(), rows.end());
    // The Adler-32 checksum that ends a zlib stream, taken over the uncompressed rows. The sum b
    // uses the a just updated: for the rows 0, 1, 0 a goes 1, 2, 2 and b goes 1, 3, 5, which gives
    // 0x00050002.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : rows) a = (a + byte) % 65521, b = (b + a) % 65521;
    put32(&z, b << 16 | a);
    chunk(&out, "IDAT", z);
    chunk(&out, "IEND", {});
    return out;
}

// A TGA of one row of `pixels`, bottom-up, with a colour map of `map_bits` entries when given.
Bytes tga(uint8_t type, uint8_t bits, uint8_t descriptor, uint16_t width, const Bytes& pixels, const Bytes& map = {},
          uint8_t map_bits = 0) {
    // A map of 6 bytes at 24 bits an entry has 6 / 3 = 2 entries. Without a map the count is 0,
    // which also avoids dividing by zero.
    const uint16_t entries = map_bits ? static_cast<uint16_t>(map.size() / (map_bits / 8)) : 0;
    Bytes out = {0,
                 static_cast<uint8_t>(map.empty() ? 0 : 1),
                 type,
                 0,
                 0,
                 static_cast<uint8_t>(entries),
                 static_cast<uint8_t>(entries >> 8),
                 map_bits,
                 0,
                 0,
                 0,
                 0,
                 static_cast<uint8_t>(width),
                 static_cast<uint8_t>(width >> 8),
                 1,
                 0,
                 bits,
                 descriptor};
    // The colour map stands between the header and the pixels, and the pixels index into it.
    out.insert(out.end(), map.begin(), map.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

class StoredFormat : public DeviceTest {};

TEST_F(StoredFormat, InfoNamesTheFormatTheFileStoresAndTexturesTakeTheNearestTheyCanBe) {
    // Two formats are expected for each file: what the file stores and what the texture becomes.
    // They differ where the texture takes another format, such as P8 giving X8R8G8B8.
    struct Row {
        const char* what;
        Bytes file;
        UINT width;
        D3DFORMAT info;
        D3DXIMAGE_FILEFORMAT kind;
        D3DFORMAT texture;
        D3DCOLOR first;  // the first texel of the texture (as stored, for 16-bit ones)
    };
    // PNG rows begin with a filter byte of 0. In the 4-bit palette 0x10 holds the indices 1 and 0;
    // the single transparency byte belongs to entry 0, so the first texel is entry 1, opaque
    // green. The 16-bit channels come high byte first and keep that byte: 0x8000 becomes 0x80. TGA
    // stores blue, green, red, so 3, 2, 1 reads as 0x010203, and its 16-bit pixels low byte first,
    // so 0x1f, 0x80 is 0x801f. The run-length packet 0x82 repeats one pixel three times.
    const Row rows[] = {
        {"PNG, 8-bit palette", png(2, 1, 8, 3, {0, 1, 0}, {255, 0, 0, 0, 0, 255}), 2, D3DFMT_P8, D3DXIFF_PNG,
         D3DFMT_X8R8G8B8, 0xff0000ffu},
        {"PNG, 4-bit palette with transparency", png(2, 1, 4, 3, {0, 0x10}, {255, 0, 0, 0, 255, 0}, {0}), 2,
         D3DFMT_P8, D3DXIFF_PNG, D3DFMT_A8R8G8B8, 0xff00ff00u},
        {"PNG, 8-bit grey", png(1, 1, 8, 0, {0, 0x40}), 1, D3DFMT_L8, D3DXIFF_PNG, D3DFMT_L8, 0xff404040u},
        {"PNG, 8-bit grey with alpha", png(1, 1, 8, 4, {0, 0x40, 0x80}), 1, D3DFMT_A8L8, D3DXIFF_PNG, D3DFMT_A8L8,
         0x80404040u},
        {"PNG, 16-bit grey", png(1, 1, 16, 0, {0, 0x40, 0x00}), 1, D3DFMT_L16, D3DXIFF_PNG, D3DFMT_X8R8G8B8,
         0xff404040u},
        {"PNG, 16-bit RGB", png(1, 1, 16, 2, {0, 0xff, 0xff, 0x80, 0x00, 0x00, 0x00}), 1, D3DFMT_A16B16G16R16,
         D3DXIFF_PNG, D3DFMT_X8R8G8B8, 0xffff8000u},
        {"PNG, 16-bit RGBA", png(1, 1, 16, 6, {0, 0xff, 0xff, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00}), 1,
         D3DFMT_A16B16G16R16, D3DXIFF_PNG, D3DFMT_A8R8G8B8, 0x80ff8000u},
        {"PNG, 8-bit RGB", png(1, 1, 8, 2, {0, 1, 2, 3}), 1, D3DFMT_R8G8B8, D3DXIFF_PNG, D3DFMT_X8R8G8B8,
         0xff010203u},
        {"PNG, 8-bit RGBA", png(1, 1, 8, 6, {0, 1, 2, 3, 4}), 1, D3DFMT_A8R8G8B8, D3DXIFF_PNG, D3DFMT_A8R8G8B8,
         0x04010203u},
        {"TGA, 24 bits", tga(2, 24, 0, 1, {3, 2, 1}), 1, D3DFMT_R8G8B8, D3DXIFF_TGA, D3DFMT_X8R8G8B8, 0xff010203u},
        {"TGA, 32 bits", tga(2, 32, 8, 1, {3, 2, 1, 4}), 1, D3DFMT_A8R8G8B8, D3DXIFF_TGA, D3DFMT_A8R8G8B8,
         0x04010203u},
        {"TGA, 16 bits with an alpha bit", tga(2, 16, 1, 1, {0x1f, 0x80}), 1, D3DFMT_A1R5G5B5, D3DXIFF_TGA,
         D3DFMT_A1R5G5B5, 0x801fu},
        {"TGA, 16 bits without", tga(2, 16, 0, 1, {0x00, 0x7c}), 1, D3DFMT_X1R5G5B5, D3DXIFF_TGA, D3DFMT_X1R5G5B5,
         0x7c00u},
        {"TGA, 15 bits", tga(2, 15, 0, 1, {0xe0, 0x03}), 1, D3DFMT_X1R5G5B5, D3DXIFF_TGA, D3DFMT_X1R5G5B5,
         0x03e0u},
        {"TGA, 8-bit grey", tga(3, 8, 0, 1, {0x40}), 1, D3DFMT_L8, D3DXIFF_TGA, D3DFMT_L8, 0xff404040u},
        {"TGA, palette", tga(1, 8, 0, 2, {1, 0}, {0, 0, 255, 255, 0, 0}, 24), 2, D3DFMT_P8, D3DXIFF_TGA,
         D3DFMT_X8R8G8B8, 0xff0000ffu},
        {"TGA, run-length 24 bits", tga(10, 24, 0, 3, {0x82, 3, 2, 1}), 3, D3DFMT_R8G8B8, D3DXIFF_TGA,
         D3DFMT_X8R8G8B8, 0xff010203u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        D3DXIMAGE_INFO info = {};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(row.file.data(), static_cast<UINT>(row.file.size()), &info),
                  D3D_OK);
        EXPECT_EQ(info.Width, row.width);
        EXPECT_EQ(info.Height, 1u);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.Format, row.info);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
        EXPECT_EQ(info.ImageFileFormat, row.kind);

        IDirect3DTexture9* texture = nullptr;
        // D3DFMT_UNKNOWN leaves the choice of format to the file, and D3DX_DEFAULT_NONPOW2 keeps
        // the run-length image at its width of 3 instead of rounding it to 4.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, row.file.data(), static_cast<UINT>(row.file.size()),
                                                      D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
                  D3D_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, row.texture);
        EXPECT_EQ(desc.Width, row.width);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const BYTE* p = static_cast<const BYTE*>(locked.pBits);
        D3DCOLOR first = 0;
        // Texels are brought to one comparable form. Bits without meaning are fixed, so X1 loses
        // its top bit and X8 gets an alpha of 0xff, and grey is spread over the three channels:
        // 0x40 * 0x010101 = 0x404040. The 16-bit formats are compared as stored.
        if (desc.Format == D3DFMT_A1R5G5B5) first = *reinterpret_cast<const WORD*>(p);
        else if (desc.Format == D3DFMT_X1R5G5B5) first = *reinterpret_cast<const WORD*>(p) & 0x7fffu;
        else if (desc.Format == D3DFMT_L8) first = 0xff000000u | p[0] * 0x010101u;
        else if (desc.Format == D3DFMT_A8L8) first = static_cast<D3DCOLOR>(p[1]) << 24 | p[0] * 0x010101u;
        else if (desc.Format == D3DFMT_X8R8G8B8) first = *reinterpret_cast<const DWORD*>(p) | 0xff000000u;
        else first = *reinterpret_cast<const DWORD*>(p);
        EXPECT_EQ(first, row.first) << std::hex << first;
        texture->UnlockRect(0);
        EXPECT_EQ(texture->Release(), 0u);
    }
}


TEST_F(StoredFormat, ARadianceFileIsDescribedAsFloatingPointColour) {
    // A blank line ends the header, and the size line after it gives the height before the width.
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n";
    Bytes file(header.begin(), header.end());
    // Each pixel is three mantissas and a shared exponent with a bias of 128, plus 8 for the
    // mantissa's bits. An exponent of 129 scales by 2^-7, so 128, 64 and 32 give 1, 0.5 and 0.25;
    // with 128 the scale is 2^-8 and 128 gives 0.5.
    file.insert(file.end(), {128, 64, 32, 129, 128, 128, 128, 128});  // (1, 0.5, 0.25) and (0.5, 0.5, 0.5)
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.Width, 2u);
    EXPECT_EQ(info.Height, 1u);
    // The shared-exponent pixels are reported as four 32-bit floats, although the file itself
    // holds four bytes a pixel.
    EXPECT_EQ(info.Format, D3DFMT_A32B32G32R32F);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_HDR);
}
}  // namespace
