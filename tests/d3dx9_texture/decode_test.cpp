// Image decoding for the texture loaders: every bitmap form decodes to the expected pixels,
// top row first; other formats come through stb_image; hostile files fail cleanly; and the
// resampling behind mip chains averages as a box filter does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bmp_fixtures.h"
#include "image.h"

// The fixtures name only the fields that differ from a plain header.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using d3dx9::DecodeError;
using d3dx9::Image;
using d3dx9::SourceLayout;
using fixtures::Bmp;
using fixtures::pack_rows;

// Colours are written as 0xAARRGGBB, the form of the decoded pixels, and all of these are opaque.
constexpr uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff;
constexpr uint32_t kWhite = 0xffffffff, kBlack = 0xff000000;

// The 3 x 2 picture most cases store; the last pixel is a colour with mid values that every
// 16-bit form can hold exactly, so that channel scaling shows.
const std::vector<uint32_t> kSixColours = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff, 0x000000, 0x52a529};
// kSixColours has no alpha because it also serves as palette and as stored pixels. This sets alpha
// to 255, which is what a form without an alpha channel has to decode to.
std::vector<uint32_t> opaque(const std::vector<uint32_t>& colours) {
    std::vector<uint32_t> out;
    for (uint32_t c : colours) out.push_back(0xff000000 | c);
    return out;
}

// The layout names how the file stores its pixels, while the expected pixels are 32-bit ARGB for
// every layout. One picture can therefore be the expected result of many forms.
struct DecodeCase {
    std::string name;
    std::vector<uint8_t> file;
    uint32_t width, height;
    std::vector<uint32_t> expected;  // top row first
    SourceLayout layout;
    bool has_alpha;
};

// Most cases store the same picture, so one list of expected pixels serves many forms. The lambda
// numbers the pixels of a 3 x 2 picture from the top left, and that number is also the pixel's
// palette index; the picture at (2, 1) is entry 5, the mid colour.
std::vector<DecodeCase> decode_cases() {
    std::vector<DecodeCase> cases;
    auto index = [](int x, int y) { return static_cast<uint32_t>(y * 3 + x); };
    const std::vector<uint32_t> six = opaque(kSixColours);

    {
        Bmp b{.width = 3, .height = 2, .bits = 1, .palette = {0x000000, 0xffffff}};
        // Rows are listed from the top although this file stores the bottom one first. The
        // callbacks given to pack_rows count y from the top in either order.
        const int bits[2][3] = {{1, 0, 1}, {0, 1, 1}};
        b.pixels = pack_rows(1, 3, 2, false, [&](int x, int y) { return static_cast<uint32_t>(bits[y][x]); });
        cases.push_back({"1 bit", encode(b), 3, 2, {kWhite, kBlack, kWhite, kBlack, kWhite, kWhite},
                         SourceLayout::palette, false});
    }
    {
        // A negative height marks a bitmap stored from the top, and the flag given to pack_rows
        // has to agree with that sign or the picture comes out upside down. The count of 6 is
        // needed because the palette is shorter than the 16 entries that four bits can address.
        Bmp b{.width = 3, .height = -2, .bits = 4, .colours_used = 6, .palette = kSixColours};
        b.pixels = pack_rows(4, 3, 2, true, index);
        cases.push_back({"4 bits top-down", encode(b), 3, 2, six, SourceLayout::palette, false});
    }
    {
        // Without the count of 6 a bitmap of 8 bits stands for a full palette of 256 entries, and
        // the pixels would be looked for too far on.
        Bmp b{.width = 3, .height = 2, .bits = 8, .colours_used = 6, .palette = kSixColours};
        b.pixels = pack_rows(8, 3, 2, false, index);
        cases.push_back({"8 bits", encode(b), 3, 2, six, SourceLayout::palette, false});
    }
    {
        // The old core header: 16-bit sizes and a palette of three-byte entries, all 256 of them.
        std::vector<uint32_t> palette = kSixColours;
        // The core header has no field for the number of colours, so the palette must be complete.
        // The filler colour would show in the result only if an index were read wrongly.
        palette.resize(256, 0x123456);
        Bmp b{.header_size = 12, .width = 3, .height = 2, .bits = 8, .palette = palette};
        b.pixels = pack_rows(8, 3, 2, false, index);
        cases.push_back({"8 bits, core header", encode(b), 3, 2, six, SourceLayout::palette, false});
    }
    {
        // x1r5g5b5: the mid colour is (10, 20, 5) of 31.
        const uint32_t v[6] = {0x7c00, 0x03e0, 0x001f, 0x7fff, 0x0000, 10 << 10 | 20 << 5 | 5};
        // With no compression and no masks, 16 bits mean 5-5-5. A channel is scaled by 255/31 and
        // rounded: 10 gives 82.26, so 0x52, and 20 gives 164.5, so 0xa5.
        Bmp b{.width = 3, .height = 2, .bits = 16};
        b.pixels = pack_rows(16, 3, 2, false, [&](int x, int y) { return v[y * 3 + x]; });
        cases.push_back({"16 bits 5-5-5", encode(b), 3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, 0xff52a529},
                         SourceLayout::x1r5g5b5, false});
    }
    {
        // r5g6b5 through BI_BITFIELDS: the mid colour is (10 of 31, 41 of 63, 5 of 31), 41 of 63
        // rounding to 166.
        const uint32_t v[6] = {0xf800, 0x07e0, 0x001f, 0xffff, 0x0000, 10u << 11 | 41u << 5 | 5};
        // Compression 3 announces explicit masks. Six bits of green cannot give 165, so the last
        // expected pixel has 0xa6 where the shared picture has 0xa5, and the list is written out
        // rather than taken from there.
        Bmp b{.width = 3, .height = 2, .bits = 16, .compression = 3, .masks = {0xf800, 0x07e0, 0x001f}};
        b.pixels = pack_rows(16, 3, 2, false, [&](int x, int y) { return v[y * 3 + x]; });
        cases.push_back({"16 bits 5-6-5 bitfields", encode(b), 3, 2,
                         {kRed, kGreen, kBlue, kWhite, kBlack, 0xff52a629}, SourceLayout::r5g6b5, false});
    }
    {
        // a4r4g4b4, masks inside a V4 header; alpha 8 of 15 is 136.
        const uint32_t v[6] = {0xff00, 0xf0f0, 0xf00f, 0x0fff, 0xf000, 0x8f04};
        // The fourth mask is alpha, which this longer header has room for. The stored 0x0fff
        // decodes to 0x00ffffff, so a transparent pixel keeps its colour.
        Bmp b{.header_size = 108, .width = 3, .height = -2, .bits = 16, .compression = 3,
              .masks = {0x0f00, 0x00f0, 0x000f, 0xf000}};
        b.pixels = pack_rows(16, 3, 2, true, [&](int x, int y) { return v[y * 3 + x]; });
        cases.push_back({"16 bits 4-4-4-4 in a V4 header", encode(b), 3, 2,
                         {kRed, kGreen, kBlue, 0x00ffffff, kBlack, 0x88ff0044}, SourceLayout::a4r4g4b4, true});
    }
    // Three pixels take 9 bytes, and a bitmap row is padded to 12, so this also covers the
    // skipping of pad bytes. Both directions must give the same picture.
    for (bool top_down : {false, true}) {
        Bmp b{.width = 3, .height = top_down ? -2 : 2, .bits = 24};
        b.pixels = pack_rows(24, 3, 2, top_down, [&](int x, int y) { return kSixColours[y * 3 + x]; });
        cases.push_back({top_down ? "24 bits top-down" : "24 bits", encode(b), 3, 2, six, SourceLayout::r8g8b8,
                         false});
    }
    {
        // Plain 32 bits: the fourth byte is unused, whatever it holds.
        Bmp b{.width = 3, .height = 2, .bits = 32};
        // The value 0x17 in the unused byte would show as alpha if the decoder took it over; the
        // expected pixels are opaque.
        b.pixels = pack_rows(32, 3, 2, false, [&](int x, int y) { return 0x17000000 | kSixColours[y * 3 + x]; });
        cases.push_back({"32 bits", encode(b), 3, 2, six, SourceLayout::x8r8g8b8, false});
    }
    {
        // A V5 header with an alpha mask, in a byte order of its own (A B G R from the top).
        Bmp b{.header_size = 124, .width = 3, .height = 2, .bits = 32, .compression = 3,
              .masks = {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000}};
        // The values include 0 and two between the extremes, so alpha that is dropped, forced to
        // 255 or used to clear the colour would each change a pixel.
        const uint32_t alpha[6] = {0xff, 0x80, 0x00, 0xff, 0x40, 0xff};
        b.pixels = pack_rows(32, 3, 2, false, [&](int x, int y) {
            uint32_t c = kSixColours[y * 3 + x];
            // Red and blue change places to suit the masks: the first colour, 0xff0000, is stored
            // as 0xff0000ff. The layout is still reported as a8r8g8b8, since the decoder brings
            // the channels into that order.
            return alpha[y * 3 + x] << 24 | (c & 0xff) << 16 | (c & 0xff00) | (c >> 16 & 0xff);
        });
        cases.push_back({"32 bits with alpha in a V5 header", encode(b), 3, 2,
                         {0xffff0000, 0x8000ff00, 0x000000ff, 0xffffffff, 0x40000000, 0xff52a529},
                         SourceLayout::a8r8g8b8, true});
    }
    {
        // Runs, an absolute run with its pad byte, end of line, a delta over two pixels that
        // leaves them at index 0, end of bitmap. The bottom row comes first.
        Bmp b{.width = 4, .height = 3, .bits = 8, .compression = 1, .colours_used = 6, .palette = kSixColours};
        b.pixels = {4, 1, 0, 0,                       // bottom row: 4 x index 1
                    0, 3, 2, 3, 4, 0, 1, 5, 0, 0,     // middle: 2 3 4, then 1 x index 5
                    0, 2, 2, 0, 2, 3, 0, 1};          // top: skip 2, 2 x index 3, end
        const std::vector<uint32_t>& p = six;
        // The rows stand in the reverse of the stream's order. The two skipped pixels are p[0],
        // the first palette entry, which is an opaque red and not transparent.
        cases.push_back({"RLE8", encode(b), 4, 3, {p[0], p[0], p[3], p[3], p[2], p[3], p[4], p[5], p[1], p[1], p[1], p[1]},
                         SourceLayout::palette, false});
    }
    {
        Bmp b{.width = 5, .height = 2, .bits = 4, .compression = 2, .colours_used = 6, .palette = kSixColours};
        // A run alternates between the two halves of its byte, high half first, so 5, 0x12 gives 1
        // 2 1 2 1. The absolute run of three takes two bytes, whose last half is unused; two is
        // already even, so no pad byte follows.
        b.pixels = {5, 0x12, 0, 0,               // bottom row: 1 2 1 2 1
                    0, 3, 0x34, 0x50, 2, 0x01,   // top: 3 4 5 absolute, then 0 1
                    0, 1};
        const std::vector<uint32_t>& p = six;
        cases.push_back({"RLE4", encode(b), 5, 2, {p[3], p[4], p[5], p[0], p[1], p[1], p[2], p[1], p[2], p[1]},
                         SourceLayout::palette, false});
    }
    return cases;
}

TEST(DecodeBmp, EveryFormDecodesTopRowFirst) {
    for (const DecodeCase& c : decode_cases()) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_EQ(d3dx9::decode_image(c.file.data(), c.file.size(), &image), DecodeError::none);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.file_format, d3dx9::FileFormat::bmp);
        EXPECT_EQ(image.layout, c.layout);
        EXPECT_EQ(image.has_alpha, c.has_alpha);
        // Comparing the whole vectors also checks the number of pixels, so extra or missing ones
        // fail as well.
        EXPECT_EQ(image.pixels, c.expected);

        // The header alone gives the same description and no pixels.
        Image info;
        // The last argument asks for the description alone. It is given a fresh Image, so nothing
        // can be left over from the full decode above.
        ASSERT_EQ(d3dx9::decode_image(c.file.data(), c.file.size(), &info, true), DecodeError::none);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.layout, c.layout);
        EXPECT_TRUE(info.pixels.empty());
    }
}

TEST(DecodeBmp, CommittedBitmapsDecode) {
    std::filesystem::path path = std::filesystem::path(ORV_SOURCE_DIR) / "data" / "metal.bmp";
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves this vector empty, and the decode below then fails the
    // test.
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Image image;
    ASSERT_EQ(d3dx9::decode_image(file.data(), file.size(), &image), DecodeError::none);
    // The address computed below rests on these sizes: a row of 256 pixels of 3 bytes is 768
    // bytes, a multiple of four, and so has no padding. They are fatal checks for that reason.
    ASSERT_EQ(image.width, 256u);
    ASSERT_EQ(image.height, 256u);
    // Bottom-up: the picture's top-left pixel is the first of the file's last row.
    const uint8_t* top_left = file.data() + file.size() - 256 * 3;
    // The file stores blue, green, red, hence the third byte goes to the red position; alpha is
    // filled in as 255.
    EXPECT_EQ(image.pixels[0], 0xff000000u | top_left[2] << 16 | top_left[1] << 8 | top_left[0]);
}

// The expected error is exact, so the tests also pin down which of several possible complaints the
// decoder makes.
struct Hostile {
    std::string name;
    std::vector<uint8_t> file;
    DecodeError error;
};

// One-letter names keep each row of the table below on one line.
constexpr DecodeError T = DecodeError::truncated, M = DecodeError::malformed, U = DecodeError::unsupported,
                      L = DecodeError::too_large;

// Starts from a valid 2 x 2 bitmap and spoils one thing at a time, so that each refusal has a
// single cause.
std::vector<Hostile> hostile_files() {
    Bmp base{.width = 2, .height = 2, .bits = 24};
    base.pixels = pack_rows(24, 2, 2, false, [](int, int) { return 0x808080u; });
    const std::vector<uint8_t> good = encode(base);
    std::vector<Hostile> files;
    // The change is made to a copy of the base before it is encoded, so cases do not affect each
    // other. Pixels stay those of the base unless the change replaces them.
    auto with = [&](std::string name, DecodeError error, auto change) {
        Bmp b = base;
        change(b);
        files.push_back({std::move(name), encode(b), error});
    };
    // Three short inputs give different answers: no bytes at all is truncated, a lone B is not yet
    // a signature and is malformed, and a complete signature with nothing after it is truncated
    // again.
    files.push_back({"empty", {}, T});
    files.push_back({"one byte", {'B'}, M});
    files.push_back({"signature only", {'B', 'M'}, T});
    // Thirty bytes end inside the info header, which follows the 14 bytes of the file header.
    files.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30), T});
    // The two rows take 8 bytes each with their padding, so removing 7 leaves one full row and a
    // single byte of the other.
    files.push_back({"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 7), T});
    const std::string text = "hello, world of text.\n";
    files.push_back({"not an image", std::vector<uint8_t>(text.begin(), text.end()), M});
    with("100000 x 100000 claimed", L, [](Bmp& b) { b.width = b.height = 100000; });
    // 16384 squared is 268,435,456 pixels, or 1 GiB at four bytes each. The file is also far too
    // short for that, so expecting too_large requires the size limit to be tested before the
    // length of the file.
    with("16384 x 16384 claimed", L, [](Bmp& b) { b.width = b.height = 16384; });
    with("negative width", M, [](Bmp& b) { b.width = -2; });
    with("zero height", M, [](Bmp& b) { b.height = 0; });
    // The magnitude of INT32_MIN does not fit in an int32_t, so a reader that simply negates the
    // height would overflow. The expected answer is the one for an oversized picture.
    with("lowest height", L, [](Bmp& b) { b.height = INT32_MIN; });
    with("offset past the end", M, [](Bmp& b) { b.offset = 4000; });
    // An offset of 20 lies within the headers, so pixels read from there would be header fields.
    with("offset inside the header", M, [](Bmp& b) { b.offset = 20; });
    with("header of unknown size", U, [](Bmp& b) { b.header_size = 20; });
    with("7 bits", M, [](Bmp& b) { b.bits = 7; });
    with("unknown compression", M, [](Bmp& b) { b.compression = 9; });
    // Compression 4 is a form the bitmap format defines, so it is unsupported, whereas the 9 above
    // has no meaning and is malformed.
    with("embedded JPEG", U, [](Bmp& b) { b.compression = 4; });
    // Masks belong to 16 and 32 bits per pixel only; the masks themselves are valid ones here.
    with("24-bit bitfields", M, [](Bmp& b) { b.compression = 3, b.masks = {0xff0000, 0xff00, 0xff}; });
    // The bits of 0xf00f form two separate groups, and a channel has to be one unbroken run to be
    // shifted and scaled.
    with("scattered mask", M, [](Bmp& b) { b.bits = 16, b.compression = 3, b.masks = {0xf00f, 0x07e0, 0x0010}; });
    with("mask wider than the pixel", M, [](Bmp& b) { b.bits = 16, b.compression = 3, b.masks = {0x1f0000, 0x07e0, 0x1f}; });
    with("bitfield masks cut off", T, [](Bmp& b) {
        // Only one of the three masks is given and the pixels are removed, so the file ends where
        // the second mask should be.
        b.bits = 16, b.compression = 3, b.pixels.clear();
        b.masks = {0xf800};
    });
    // All 300 entries are present, so the file is not too short; the count itself exceeds the 256
    // that eight bits can address.
    with("300 colours in 8 bits", M, [](Bmp& b) { b.bits = 8, b.colours_used = 300, b.palette.assign(300, 0); });
    // Ten entries follow where 256 are announced. The pixels are cleared so that their bytes
    // cannot pass for further entries.
    with("palette cut off", T, [](Bmp& b) { b.bits = 8, b.colours_used = 256, b.palette.assign(10, 0), b.pixels.clear(); });
    // Builds on the helper above: 8 bits, compression 1 and a palette of four colours, with the
    // stream taken as it is. A top-down file is made by negating the height.
    auto rle = [&](std::string name, DecodeError error, int width, int height, std::vector<uint8_t> stream,
                   bool top_down = false) {
        with(std::move(name), error, [&](Bmp& b) {
            b.width = width, b.height = top_down ? -height : height, b.bits = 8, b.compression = 1;
            b.palette.assign(4, 0xffffff), b.colours_used = 4;
            b.pixels = stream;
        });
    };
    // The run of 5 is one longer than the row of 4, and a run may not continue in the next row.
    rle("RLE run past the end of its row", M, 4, 1, {5, 1, 0, 1});
    rle("RLE absolute run past the end of its row", M, 4, 1, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1});
    // After 0, 2 come the steps to the right and up: 5 to the right leaves a row of 4, and in the
    // next case 3 up leaves a picture of 2 rows.
    rle("RLE delta out of the picture", M, 4, 2, {0, 2, 5, 0, 0, 1});
    rle("RLE delta above the top", M, 4, 2, {0, 2, 0, 3, 0, 1});
    // The count promises four indices and only two follow, so the input ends inside the run.
    rle("RLE absolute run cut off", T, 4, 1, {0, 4, 1, 2});
    // The stream stops after two pixels without an end-of-bitmap code, which counts as truncated;
    // the missing pixels are not filled in.
    rle("RLE stream ending early", T, 4, 2, {2, 1});
    // The first run fills the only row, the two end-of-line codes move on to rows that do not
    // exist, and the second run then tries to write there.
    rle("RLE lines past the top", M, 4, 1, {4, 1, 0, 0, 0, 0, 4, 1, 0, 1});
    // This stream would be valid in a bottom-up file; run-length coding is not allowed with a
    // negative height.
    rle("RLE top-down", M, 4, 1, {4, 1, 0, 1}, true);
    return files;
}

TEST(DecodeBmp, HostileFilesFailWithoutReadingOutside) {
    for (const Hostile& h : hostile_files()) {
        SCOPED_TRACE(h.name);
        // A copy of exactly the file's size, so that the sanitizers see any read past it.
        std::vector<uint8_t> exact(h.file);
        // Spare capacity would let a read just past the end land in memory the vector owns, where
        // it could go unnoticed.
        exact.shrink_to_fit();
        Image image;
        EXPECT_EQ(d3dx9::decode_image(exact.data(), exact.size(), &image), h.error);
        // A failure must not hand out a partly decoded picture, even when it is found in the
        // middle of the pixels.
        EXPECT_TRUE(image.pixels.empty());
    }
}

// stb_image_write writes through a callback; this one collects the file in memory.
void append(void* context, void* data, int size) {
    // The writer may deliver a file in several pieces, so each is added at the end. The context is
    // the vector whose address was passed to the writer, and it has to be cleared before the next
    // file.
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

TEST(DecodeImage, OtherFormatsComeThroughStb) {
    // 2 x 2 RGBA, top row first.
    const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
    const uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        d3dx9::FileFormat format;
        bool has_alpha;
        std::vector<uint32_t> expected;
        // The greatest difference allowed in a channel: 0 for the lossless formats, more for JPEG.
        int tolerance;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> file;
    // The last argument is the length of a row in bytes: 8 for two pixels of four channels, and 6
    // for the three-channel picture further down.
    stbi_write_png_to_func(append, &file, 2, 2, 4, rgba, 8);
    cases.push_back({"PNG with alpha", file, d3dx9::FileFormat::png, true,
                     {0xffff0000, 0x8000ff00, 0x000000ff, 0xffffffff}, 0});
    file.clear();
    stbi_write_png_to_func(append, &file, 2, 2, 3, rgb, 6);
    cases.push_back({"PNG", file, d3dx9::FileFormat::png, false, {kRed, kGreen, kBlue, kWhite}, 0});
    file.clear();
    stbi_write_tga_to_func(append, &file, 2, 2, 3, rgb);
    cases.push_back({"TGA", file, d3dx9::FileFormat::tga, false, {kRed, kGreen, kBlue, kWhite}, 0});
    file.clear();
    // A single flat grey has no edges or colour differences for the lossy coding to disturb, so a
    // tolerance of 3 is enough; 200 is 0xc8.
    const uint8_t grey[12] = {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200};
    stbi_write_jpg_to_func(append, &file, 2, 2, 3, grey, 100);
    cases.push_back({"JPEG", file, d3dx9::FileFormat::jpg, false, {0xffc8c8c8, 0xffc8c8c8, 0xffc8c8c8, 0xffc8c8c8}, 3});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_EQ(d3dx9::decode_image(c.file.data(), c.file.size(), &image), DecodeError::none);
        EXPECT_EQ(image.file_format, c.format);
        EXPECT_EQ(image.has_alpha, c.has_alpha);
        ASSERT_EQ(image.width, 2u);
        ASSERT_EQ(image.height, 2u);
        for (int i = 0; i < 4; ++i) {
            for (int shift = 0; shift < 32; shift += 8) {
                int got = image.pixels[i] >> shift & 0xff, want = c.expected[i] >> shift & 0xff;
                EXPECT_NEAR(got, want, c.tolerance) << "pixel " << i << " bits " << shift;
            }
        }
        // Cut short, the same file is refused.
        std::vector<uint8_t> cut(c.file.begin(), c.file.begin() + c.file.size() / 2);
        // Only failure is required, not a particular error, because where the cut falls differs
        // from format to format.
        EXPECT_NE(d3dx9::decode_image(cut.data(), cut.size(), &image), DecodeError::none);
    }
}

TEST(MipChain, LevelCountsReachOneByOne) {
    struct Case {
        uint32_t w, h, levels;
    };
    for (Case c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{256, 256, 9}, Case{256, 1, 9}, Case{1, 512, 10},
                   Case{5, 3, 3}, Case{640, 480, 10}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // The longer side decides the count, halving and rounding down until it is 1: 5 x 3 goes
        // 5, 2, 1 for three levels, and 640 takes ten.
        EXPECT_EQ(d3dx9::full_mip_count(c.w, c.h), c.levels);
        // Combined with |, the two sizes give 1 only if neither is above 1, so the last level has
        // to be the end of the chain for both sides.
        EXPECT_EQ(d3dx9::mip_size(c.w, c.levels - 1) | d3dx9::mip_size(c.h, c.levels - 1), 1u);
    }
}

TEST(MipChain, BoxFilterAveragesEachTwoByTwoBlock) {
    // 4 x 2 down to 2 x 1: each channel of each block is averaged and rounded to nearest.
    const uint32_t src[8] = {0x00000000, 0x04080c10, 0xff0000ff, 0xff0000ff,
                             0x00010101, 0x01010101, 0xff0000ff, 0x000000fe};
    // The first block is made of elements 0, 1, 4 and 5, as the source is four pixels wide.
    std::vector<uint32_t> level = d3dx9::resample(src, 4, 2, 2, 1, d3dx9::Filter::box);
    // Alpha (0+4+0+1)/4 = 1.25, red (0+8+1+1)/4 = 2.5 -> 3, green (0+12+1+1)/4 = 3.5 -> 4,
    // blue (0+16+1+1)/4 = 4.5 -> 5; second block: alpha 765/4 = 191.25, blue 1019/4 = 254.75.
    EXPECT_EQ(level, (std::vector<uint32_t>{0x01030405, 0xbf0000ff}));

    // An odd size: the 3 x 3 block's mean, each pixel weighted alike.
    std::vector<uint32_t> nine(9, 0xff000000);
    // 0x90 is 144, and a ninth of it is 16, or 0x10. A filter that looked at only two rows and
    // columns would give 144 / 4 = 36.
    nine[4] = 0xff000090;
    EXPECT_EQ(d3dx9::resample(nine.data(), 3, 3, 1, 1, d3dx9::Filter::box), (std::vector<uint32_t>{0xff000010}));
}

TEST(MipChain, PointAndNoneFilters) {
    std::vector<uint32_t> src(16);
    // Each pixel holds its own index, y * 4 + x, so a result tells where it was taken from: 7 is
    // the source pixel (3, 1).
    for (uint32_t i = 0; i < 16; ++i) src[i] = i;
    // The nearest pixel to each destination centre: source (1, 1), (3, 1), (1, 3), (3, 3).
    EXPECT_EQ(d3dx9::resample(src.data(), 4, 4, 2, 2, d3dx9::Filter::point), (std::vector<uint32_t>{5, 7, 13, 15}));
    // No filter: the top-left corner, transparent black outside the source.
    EXPECT_EQ(d3dx9::resample(src.data(), 4, 4, 2, 2, d3dx9::Filter::none), (std::vector<uint32_t>{0, 1, 4, 5}));
    // The destination is one column wider than the source. Element 4 is that extra column, and
    // element 5 starts the second row with source pixel 4, which shows that the rows are not
    // shifted by the difference in width.
    std::vector<uint32_t> grown = d3dx9::resample(src.data(), 4, 4, 5, 4, d3dx9::Filter::none);
    EXPECT_EQ(grown[4], 0u);
    EXPECT_EQ(grown[5], 4u);
}

}  // namespace
