// What D3DXGetImageInfoFromFileInMemory says of DDS files beyond the plain 2-D ones: volumes
// (their depth and a chain that halves the largest side), the formats a file names by their
// number (floating-point and 16-bit channels), and that the 2-D loader refuses such files
// rather than turn them into something else.
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "device_fixture.h"

namespace {

void put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr uint32_t kRgb = 0x40, kAlphaPixels = 0x1, kFourCC = 0x4;
constexpr uint32_t kCubemap = 0x200, kAllFaces = 0xfc00, kVolume = 0x200000;

// A DDS header of these sizes, pixel format (flags, code, bits, masks) and second caps, then
// `data_bytes` zero bytes.
std::vector<uint8_t> dds(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t flags,
                         uint32_t code, uint32_t bits, uint32_t caps2, size_t data_bytes) {
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    put32(&out, 124);
    put32(&out, 0x1007 | (levels > 1 ? 0x20000 : 0) | (depth > 1 ? 0x800000 : 0));
    put32(&out, height);
    put32(&out, width);
    put32(&out, 0);
    put32(&out, depth);
    put32(&out, levels);
    for (int i = 0; i < 11; ++i) put32(&out, 0);
    put32(&out, 32);
    const bool masks = !(flags & kFourCC);
    for (uint32_t v : {flags, code, bits, masks ? 0xff0000u : 0u, masks ? 0xff00u : 0u, masks ? 0xffu : 0u,
                       masks ? 0xff000000u : 0u})
        put32(&out, v);
    put32(&out, 0x1000 | (levels > 1 ? 0x400008 : 0) | (caps2 ? 0x8 : 0));
    put32(&out, caps2);
    for (int i = 0; i < 3; ++i) put32(&out, 0);
    out.insert(out.end(), data_bytes, 0);
    return out;
}

class DdsInfo : public DeviceTest {};

TEST_F(DdsInfo, VolumesAndNumberedFormatsAreDescribed) {
    const uint32_t argb = kRgb | kAlphaPixels;
    struct Row {
        const char* what;
        std::vector<uint8_t> file;
        UINT width, height, depth, levels;
        D3DFORMAT format;
        D3DRESOURCETYPE type;
    };
    const Row rows[] = {
        {"a volume of three levels", dds(4, 4, 4, 3, argb, 0, 32, kVolume, 4 * (64 + 8 + 1)), 4, 4, 4, 3,
         D3DFMT_A8R8G8B8, D3DRTYPE_VOLUMETEXTURE},
        {"a deep volume with no level count: one level", dds(2, 2, 8, 0, argb, 0, 32, kVolume, 4 * 32), 2,
         2, 8, 1, D3DFMT_A8R8G8B8, D3DRTYPE_VOLUMETEXTURE},
        {"a full chain of a deep volume", dds(2, 2, 8, 4, argb, 0, 32, kVolume, 4 * (32 + 4 + 2 + 1)), 2, 2, 8, 4,
         D3DFMT_A8R8G8B8, D3DRTYPE_VOLUMETEXTURE},
        {"a volume of DXT1 blocks", dds(4, 4, 2, 1, kFourCC, 0x31545844, 0, kVolume, 2 * 8), 4, 4, 2, 1,
         D3DFMT_DXT1, D3DRTYPE_VOLUMETEXTURE},
        {"a cube", dds(2, 2, 0, 1, argb, 0, 32, kCubemap | kAllFaces, 6 * 16), 2, 2, 1, 1, D3DFMT_A8R8G8B8,
         D3DRTYPE_CUBETEXTURE},
        {"R16F", dds(2, 2, 0, 1, kFourCC, D3DFMT_R16F, 0, 0, 8), 2, 2, 1, 1, D3DFMT_R16F, D3DRTYPE_TEXTURE},
        {"G16R16F", dds(2, 2, 0, 1, kFourCC, D3DFMT_G16R16F, 0, 0, 16), 2, 2, 1, 1, D3DFMT_G16R16F,
         D3DRTYPE_TEXTURE},
        {"A16B16G16R16F with levels", dds(2, 2, 0, 2, kFourCC, D3DFMT_A16B16G16R16F, 0, 0, 40), 2, 2, 1, 2,
         D3DFMT_A16B16G16R16F, D3DRTYPE_TEXTURE},
        {"R32F", dds(2, 2, 0, 1, kFourCC, D3DFMT_R32F, 0, 0, 16), 2, 2, 1, 1, D3DFMT_R32F, D3DRTYPE_TEXTURE},
        {"G32R32F", dds(2, 2, 0, 1, kFourCC, D3DFMT_G32R32F, 0, 0, 32), 2, 2, 1, 1, D3DFMT_G32R32F,
         D3DRTYPE_TEXTURE},
        {"A32B32G32R32F", dds(2, 2, 0, 1, kFourCC, D3DFMT_A32B32G32R32F, 0, 0, 64), 2, 2, 1, 1,
         D3DFMT_A32B32G32R32F, D3DRTYPE_TEXTURE},
        {"A16B16G16R16", dds(2, 2, 0, 1, kFourCC, D3DFMT_A16B16G16R16, 0, 0, 32), 2, 2, 1, 1, D3DFMT_A16B16G16R16,
         D3DRTYPE_TEXTURE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        D3DXIMAGE_INFO info = {};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(row.file.data(), static_cast<UINT>(row.file.size()), &info),
                  D3D_OK);
        EXPECT_EQ(info.Width, row.width);
        EXPECT_EQ(info.Height, row.height);
        EXPECT_EQ(info.Depth, row.depth);
        EXPECT_EQ(info.MipLevels, row.levels);
        EXPECT_EQ(info.Format, row.format);
        EXPECT_EQ(info.ResourceType, row.type);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
        // One byte short of what the header claims is refused.
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(row.file.data(), static_cast<UINT>(row.file.size() - 1), &info),
                  D3DXERR_INVALIDDATA);
        if (row.type == D3DRTYPE_CUBETEXTURE) continue;
        IDirect3DTexture9* texture = nullptr;
        const HRESULT hr =
            D3DXCreateTextureFromFileInMemory(device, row.file.data(), static_cast<UINT>(row.file.size()), &texture);
        if (row.type == D3DRTYPE_VOLUMETEXTURE) {
            // A volume makes no one 2D picture.
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        // A numbered format is loaded into a texture of that format, with a full chain of levels.
        ASSERT_EQ(hr, D3D_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, row.format);
        EXPECT_EQ(texture->GetLevelCount(), 2u);
        EXPECT_EQ(texture->Release(), 0u);
    }
}

}  // namespace
