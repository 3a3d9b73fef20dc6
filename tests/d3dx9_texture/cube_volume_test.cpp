// The cube and volume sides of the texture kit: the requirements D3DX corrects for them, the
// fills (what the function is given for each texel, and what lands in the texture), and
// normal maps made from a height ramp.
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "device_fixture.h"

namespace {

// Checks requirement correction, procedural fills, normal maps and box filtering on textures made
// on the fixture's device. The requirement tests pass sizes and levels in by pointer and read the
// corrected values back from the same variables. The fill tests share a callback that logs its
// arguments and returns the coordinate as a colour, so one fill shows both what the function was
// given and what was stored. Texture tests lock a level to read it and end by expecting the last
// Release to return 0.
class CubeVolume : public DeviceTest {};

TEST_F(CubeVolume, CubeRequirementsCorrectTheSizeAndLevelsAsASquareTexture) {
    struct Row {
        UINT size, levels;
        UINT want_size, want_levels;
    };
    // Zero levels asks for a full chain, halving and rounding down to 1: 100, 50, 25, 12, 6, 3, 1
    // makes 7. A smaller request such as 3 is kept, while 20 levels for size 64 is cut to the 7
    // that exist. A size of 0 becomes 1, and the default size 256 gives 9 levels.
    const Row rows[] = {
        {0, 0, 1, 1},      {D3DX_DEFAULT, D3DX_DEFAULT, 256, 9}, {100, 0, 100, 7},
        {100, 3, 100, 3},  {64, 20, 64, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.size << " " << row.levels);
        UINT size = row.size, levels = row.levels;
        D3DFORMAT format = D3DFMT_A8R8G8B8;
        ASSERT_EQ(D3DXCheckCubeTextureRequirements(device, &size, &levels, 0, &format, D3DPOOL_MANAGED), D3D_OK);
        EXPECT_EQ(size, row.want_size);
        EXPECT_EQ(levels, row.want_levels);
        EXPECT_EQ(format, D3DFMT_A8R8G8B8);
    }
    // Each in-out pointer is optional, so passing none of them still succeeds; the device is not
    // optional, as the next call shows.
    EXPECT_EQ(D3DXCheckCubeTextureRequirements(device, nullptr, nullptr, 0, nullptr, D3DPOOL_MANAGED), D3D_OK);
    UINT size = 16;
    EXPECT_EQ(D3DXCheckCubeTextureRequirements(nullptr, &size, nullptr, 0, nullptr, D3DPOOL_MANAGED),
              D3DERR_INVALIDCALL);
    // A render target cannot live in the managed pool, so this pairing is refused rather than
    // corrected.
    EXPECT_EQ(D3DXCheckCubeTextureRequirements(device, &size, nullptr, D3DUSAGE_RENDERTARGET, nullptr,
                                               D3DPOOL_MANAGED),
              D3DERR_INVALIDCALL);
}

TEST_F(CubeVolume, VolumeRequirementsCorrectTheDepthAndHalveTheLargestSide) {
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    struct Row {
        UINT width, height, depth, levels;
        UINT want_width, want_height, want_depth, want_levels;
    };
    // The largest side sets the chain, depth included: 16x8x32 has 6 levels because of the 32. A
    // default height beside a width of 16 becomes 16, and a default depth becomes 1. The last row
    // asks for more depth than the device allows and expects its limit, so its level count depends
    // on the caps and is given as 0.
    const Row rows[] = {
        {D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 256, 256, 1, 9},
        {0, 0, 0, 0, 1, 1, 1, 1},
        {16, 8, 32, 0, 16, 8, 32, 6},
        {16, D3DX_DEFAULT, 4, 2, 16, 16, 4, 2},
        {4, 4, 100000, 0, 4, 4, caps.MaxVolumeExtent, 0},  // levels: checked below
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << "x" << row.depth);
        UINT width = row.width, height = row.height, depth = row.depth, levels = row.levels;
        ASSERT_EQ(D3DXCheckVolumeTextureRequirements(device, &width, &height, &depth, &levels, 0, nullptr,
                                                     D3DPOOL_MANAGED),
                  D3D_OK);
        EXPECT_EQ(width, row.want_width);
        EXPECT_EQ(height, row.want_height);
        EXPECT_EQ(depth, row.want_depth);
        // Counts levels from the corrected sizes: full grows until every side shifted right by it
        // is 0. A largest side of 256 stops at 9, since 256 >> 8 is still 1.
        UINT full = 1;
        while ((std::max(width, depth) >> full) || (std::max(height, depth) >> full)) ++full;
        EXPECT_EQ(levels, row.want_levels ? row.want_levels : full);
    }
    UINT width = 8;
    // The default pool is used here, so the refusal comes from asking for a volume render target,
    // not from the pool.
    EXPECT_EQ(D3DXCheckVolumeTextureRequirements(device, &width, nullptr, nullptr, nullptr, D3DUSAGE_RENDERTARGET,
                                                 nullptr, D3DPOOL_DEFAULT),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCheckVolumeTextureRequirements(nullptr, &width, nullptr, nullptr, nullptr, 0, nullptr,
                                                 D3DPOOL_MANAGED),
              D3DERR_INVALIDCALL);
}

struct Texel {
    D3DXVECTOR3 coord, size;
};

// Records what it is given and answers with the coordinate as a colour.
VOID WINAPI record(D3DXVECTOR4* out, CONST D3DXVECTOR3* coord, CONST D3DXVECTOR3* size, LPVOID data) {
    // Appending keeps the order of the calls, which lets the tests find a texel by its index in
    // the vector.
    static_cast<std::vector<Texel>*>(data)->push_back({*coord, *size});
    *out = D3DXVECTOR4(coord->x, coord->y, coord->z, 1.0f);
}

TEST_F(CubeVolume, FillCubeGivesEachFaceItsDirectionsInTheCubeMapsAxes) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    std::vector<Texel> seen;
    ASSERT_EQ(D3DXFillCubeTexture(cube, record, &seen), D3D_OK);
    // One call for each of the 4x4 texels on six faces, stored face by face and row by row, so
    // texel (x, y) of a face is at face * 16 + y * 4 + x.
    ASSERT_EQ(seen.size(), 6u * 16u);
    // Texel (1, 1) of each face: a quarter of the way from the face's centre to its top-left.
    const D3DXVECTOR3 expected[6] = {{1, 0.25f, 0.25f},  {-1, 0.25f, -0.25f}, {-0.25f, 1, -0.25f},
                                     {-0.25f, -1, 0.25f}, {-0.25f, 0.25f, 1},  {0.25f, 0.25f, -1}};
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // The centre of texel 1 of 4 is at 1.5 / 4 = 0.375, which is -0.25 on a face running from
        // -1 to 1. The sign and axis then depend on the face.
        const Texel& t = seen[face * 16 + 1 * 4 + 1];
        EXPECT_FLOAT_EQ(t.coord.x, expected[face].x);
        EXPECT_FLOAT_EQ(t.coord.y, expected[face].y);
        EXPECT_FLOAT_EQ(t.coord.z, expected[face].z);
        EXPECT_FLOAT_EQ(t.size.x + t.size.y + t.size.z, 1.0f);  // a half along each of the face's two axes
    }
    // What the function answered is what the face holds: +Y's texel (1, 1) is
    // (-0.25, 1, -0.25), clamped to (0, 1, 0).
    D3DLOCKED_RECT locked;
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + locked.Pitch)[1], 0xff00ff00u);
    cube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_Y, 0);
    EXPECT_EQ(D3DXFillCubeTexture(cube, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFillCubeTexture(nullptr, record, &seen), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(CubeVolume, FillVolumeGivesTexelCentresOnEveryLevel) {
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(4, 2, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    ASSERT_EQ(volume->GetLevelCount(), 3u);
    std::vector<Texel> seen;
    ASSERT_EQ(D3DXFillVolumeTexture(volume, record, &seen), D3D_OK);
    // Each side halves but stays at least 1, so the levels are 4x2x2, 2x1x1 and 1x1x1. Index 16
    // therefore starts level 1, and index 18 is the single texel of level 2.
    ASSERT_EQ(seen.size(), 16u + 2u + 1u);
    EXPECT_EQ(seen[0].coord, D3DXVECTOR3(0.125f, 0.25f, 0.25f));
    EXPECT_EQ(seen[0].size, D3DXVECTOR3(0.25f, 0.5f, 0.5f));
    EXPECT_EQ(seen[16 + 1].coord, D3DXVECTOR3(0.75f, 0.5f, 0.5f));
    EXPECT_EQ(seen[18].size, D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    // Texel (3, 1, 1) of level 0 answered (0.875, 0.75, 0.75, 1).
    D3DLOCKED_BOX box;
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
    // One slice and one row in, to reach z = 1 and y = 1. In eight bits 0.875 becomes 0xdf and
    // 0.75 becomes 0xbf.
    const BYTE* slice = static_cast<const BYTE*>(box.pBits) + box.SlicePitch + box.RowPitch;
    EXPECT_EQ(reinterpret_cast<const DWORD*>(slice)[3], 0xffdfbfbfu);
    volume->UnlockBox(0);
    EXPECT_EQ(D3DXFillVolumeTexture(volume, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume->Release(), 0u);
}

// Compares the four bytes separately and allows each to differ by 1, which leaves room for
// rounding. The casts to int keep a negative difference from wrapping.
bool near(DWORD a, DWORD b) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 1) return false;
    return true;
}

TEST_F(CubeVolume, NormalMapsLeanAwayFromRisingHeight) {
    // Red rises 0, 0.2, 0.4, 0.6 to the right; every row the same, so the normals have no y.
    IDirect3DTexture9 *heights = nullptr, *normals = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &heights, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &normals, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(heights->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xff000000u | (51u * x) << 16;
    heights->UnlockRect(0);
    struct Row {
        const char* what;
        DWORD flags, channel;
        float amplitude;
        DWORD at0, at1;  // the texels at x = 0 and x = 1
    };
    // A component c is stored as (c + 1) / 2 * 255, so -0.371 gives 0x50, 0 gives 0x80 and 0.928
    // gives 0xf6. Wrapping puts 0.6 to the left of x = 0 and 0.2 to its right, which turns the
    // slope round and gives 0xaf. Inverting negates z as well as x, hence 0x09 in place of 0xf6.
    const Row rows[] = {
        // At x = 1 the neighbours differ by -0.4: n = (-0.371, 0, 0.928).
        {"mirrored: x = 0 sees itself on its left", D3DX_NORMALMAP_MIRROR, D3DX_CHANNEL_RED, 1.0f, 0xff6680fdu,
         0xff5080f6u},
        {"wrapped: x = 0 sees the top of the ramp on its left", 0, D3DX_CHANNEL_RED, 1.0f, 0xffaf80f6u, 0xff5080f6u},
        {"inverted", D3DX_NORMALMAP_MIRROR | D3DX_NORMALMAP_INVERTSIGN, D3DX_CHANNEL_RED, 1.0f, 0xff998002u,
         0xffaf8009u},
        {"occlusion in alpha", D3DX_NORMALMAP_MIRROR | D3DX_NORMALMAP_COMPUTE_OCCLUSION, D3DX_CHANNEL_RED, 1.0f,
         0xfa6680fdu, 0xed5080f6u},
        {"a flat channel", D3DX_NORMALMAP_MIRROR, D3DX_CHANNEL_GREEN, 1.0f, 0xff8080ffu, 0xff8080ffu},
        {"no amplitude", D3DX_NORMALMAP_MIRROR, D3DX_CHANNEL_RED, 0.0f, 0xff8080ffu, 0xff8080ffu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(D3DXComputeNormalMap(normals, heights, nullptr, row.flags, row.channel, row.amplitude), D3D_OK);
        ASSERT_EQ(normals->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Row 1 has real neighbours above and below, so the choice of mirror or wrap matters only
        // along x.
        const DWORD* second_row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + locked.Pitch);
        EXPECT_PRED2(near, second_row[0], row.at0) << std::hex << second_row[0];
        EXPECT_PRED2(near, second_row[1], row.at1) << std::hex << second_row[1];
        normals->UnlockRect(0);
    }
    // The height must come from exactly one channel, so a mask of two is refused.
    EXPECT_EQ(D3DXComputeNormalMap(normals, heights, nullptr, 0, D3DX_CHANNEL_RED | D3DX_CHANNEL_GREEN, 1.0f),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeNormalMap(normals, heights, nullptr, 0x1, D3DX_CHANNEL_RED, 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeNormalMap(normals, nullptr, nullptr, 0, D3DX_CHANNEL_RED, 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(heights->Release(), 0u);
    EXPECT_EQ(normals->Release(), 0u);
}


TEST_F(CubeVolume, FilterTextureAveragesEightTexelsIntoEachOfAVolumesNextLevel) {
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    D3DLOCKED_BOX box;
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
    // Red is 16 times the texel's index, from 0 to 112, so the eight values differ and leaving any
    // but the first out of the mean would change it. Blue is the same everywhere and must come
    // through unchanged.
    for (UINT z = 0; z < 2; ++z)
        for (UINT y = 0; y < 2; ++y)
            for (UINT x = 0; x < 2; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch)[x] =
                    0xff000000u | (16u * (4 * z + 2 * y + x)) << 16 | 0x20;
    volume->UnlockBox(0);
    ASSERT_EQ(D3DXFilterTexture(volume, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
    ASSERT_EQ(volume->LockBox(1, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The sum is 16 * 28 = 448, and 448 / 8 = 56, which is 0x38.
    EXPECT_EQ(*static_cast<const DWORD*>(box.pBits), 0xff380020u);  // red: the mean of 0, 16, … 112
    volume->UnlockBox(1);
    // The volume has levels 0 and 1 only, so a source level of 2 is out of range.
    EXPECT_EQ(D3DXFilterTexture(volume, nullptr, 2, D3DX_FILTER_BOX), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume->Release(), 0u);
}
}  // namespace
