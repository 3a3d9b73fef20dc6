// DXT1 to DXT5 textures the program makes and fills itself: what CheckDeviceFormat says of
// them, the pitch of their locks (rows of blocks), locks of whole blocks, and what draws
// sample from blocks written by hand. Each texture is drawn over the whole 64 × 48 back
// buffer with point sampling, so texel (x, y) of an 8 × 8 texture covers the pixels around
// (8x + 4, 6y + 3); its alpha is shown as grey by a second draw.
#include "fixture.h"

#include <cstring>

namespace {

constexpr WORD kRed = 0xf800, kGreen = 0x07e0, kBlue = 0x001f, kWhite = 0xffff;

// A colour block: two R5G6B5 end points, then each row's four 2-bit indices.
void color_block(BYTE* out, WORD c0, WORD c1, const BYTE (&rows)[4]) {
    out[0] = static_cast<BYTE>(c0), out[1] = static_cast<BYTE>(c0 >> 8);
    out[2] = static_cast<BYTE>(c1), out[3] = static_cast<BYTE>(c1 >> 8);
    for (int y = 0; y < 4; ++y) out[4 + y] = static_cast<BYTE>(rows[y] * 0x55);  // one index for the row
}

class Compressed : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }

    // Draws the texture over the back buffer, its colour or its alpha as grey.
    std::vector<D3DCOLOR> draw(IDirect3DBaseTexture9* texture, bool alpha) {
        struct Vertex {
            FLOAT x, y, z, rhw, u, v;
        } quad[] = {{-0.5f, -0.5f, 0, 1, 0, 0}, {63.5f, -0.5f, 0, 1, 1, 0}, {-0.5f, 47.5f, 0, 1, 0, 1},
                    {63.5f, 47.5f, 0, 1, 1, 1}};
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | (alpha ? D3DTA_ALPHAREPLICATE : 0));
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(1, 2, 3), 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        device->EndScene();
        device->SetTexture(0, nullptr);
        return read_back();
    }
    // Texel (x, y) of an 8 × 8 texture, or of a 4 × 4 one when `four`.
    D3DCOLOR texel(const std::vector<D3DCOLOR>& pixels, int x, int y, bool four = false) const {
        return four ? pixel(pixels, 16 * x + 8, 12 * y + 6) & 0xffffff : pixel(pixels, 8 * x + 4, 6 * y + 3) & 0xffffff;
    }
};

TEST_F(Compressed, TheDeviceReportsDxtFormatsForTexturesOnly) {
    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        HRESULT expected;
    } cases[] = {
        {0, D3DRTYPE_TEXTURE, D3D_OK},
        {D3DUSAGE_DYNAMIC, D3DRTYPE_TEXTURE, D3D_OK},
        {0, D3DRTYPE_CUBETEXTURE, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DOK_NOAUTOGEN},  // a hint the device does not take
        {0, D3DRTYPE_SURFACE, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DERR_NOTAVAILABLE},
    };
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << std::hex << format << " usage " << c.usage << " type "
                                            << c.type);
            EXPECT_EQ(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, format),
                      c.expected);
        }
        // What the answers refuse, creation refuses too.
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture, NULL),
                  D3DERR_INVALIDCALL);
        ASSERT_EQ(device->CreateTexture(8, 8, 0, D3DUSAGE_AUTOGENMIPMAP, format, D3DPOOL_MANAGED, &texture, NULL),
                  D3D_OK);
        EXPECT_EQ(texture->GetLevelCount(), 1u);
        texture->Release();
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(8, 8, format, D3DPOOL_SYSTEMMEM, &surface, NULL),
                  D3DERR_INVALIDCALL);
        IDirect3DCubeTexture9* cube = nullptr;
        ASSERT_EQ(device->CreateCubeTexture(8, 1, 0, format, D3DPOOL_MANAGED, &cube, NULL), D3D_OK);
        cube->Release();
    }
}

TEST_F(Compressed, ALockHandsOutRowsOfBlocks) {
    struct Case {
        D3DFORMAT format;
        UINT width, height;
        INT pitches[4];  // of levels 0 to 3
    } cases[] = {
        {D3DFMT_DXT1, 8, 8, {16, 8, 8, 8}},
        {D3DFMT_DXT5, 8, 8, {32, 16, 16, 16}},
        {D3DFMT_DXT3, 16, 4, {64, 32, 16, 16}},
        // A width that is no multiple of 4 ends in a partial block.
        {D3DFMT_DXT1, 10, 8, {24, 16, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << std::dec << " " << c.width << " × " << c.height);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(c.width, c.height, 4, 0, c.format, D3DPOOL_MANAGED, &texture, NULL), D3D_OK);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Width, c.width);
        for (UINT level = 0; level < 4; ++level) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->LockRect(level, &locked, NULL, 0), D3D_OK);
            EXPECT_EQ(locked.Pitch, c.pitches[level]) << "level " << level;
            texture->UnlockRect(level);
        }
        texture->Release();
    }
}

TEST_F(Compressed, Dxt1BlocksSampleTheirFourColoursAndTheTransparentOne) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, NULL), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, NULL, 0), D3D_OK);
    BYTE* blocks = static_cast<BYTE*>(locked.pBits);
    // Rows of indices 0 to 3: with c0 > c1 four colours, with c0 <= c1 three and transparent.
    color_block(blocks, kRed, kBlue, {0, 1, 2, 3});
    color_block(blocks + 8, kBlue, kRed, {0, 1, 2, 3});
    std::memset(blocks + locked.Pitch, 0, 16);
    texture->UnlockRect(0);

    std::vector<D3DCOLOR> color = draw(texture, false), alpha = draw(texture, true);
    const D3DCOLOR left[4] = {0xff0000, 0x0000ff, 0xaa0055, 0x5500aa};
    const D3DCOLOR right[4] = {0x0000ff, 0xff0000, 0x800080, 0x000000};
    for (int y = 0; y < 4; ++y) {
        SCOPED_TRACE(testing::Message() << "row " << y);
        EXPECT_TRUE(near_color(texel(color, 1, y), left[y], 1)) << std::hex << texel(color, 1, y);
        EXPECT_TRUE(near_color(texel(color, 6, y), right[y], 1)) << std::hex << texel(color, 6, y);
        EXPECT_EQ(texel(alpha, 1, y), 0xffffffu);
        EXPECT_EQ(texel(alpha, 6, y), y == 3 ? 0u : 0xffffffu);
    }
    // Blocks of zeros are opaque black.
    EXPECT_EQ(texel(color, 2, 6), 0u);
    EXPECT_EQ(texel(alpha, 2, 6), 0xffffffu);

    // A lock of one block reaches that block alone; a rectangle across blocks is refused.
    RECT block = {4, 4, 8, 8}, across = {2, 0, 6, 4};
    EXPECT_EQ(texture->LockRect(0, &locked, &across, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(0, &locked, &block, 0), D3D_OK);
    color_block(static_cast<BYTE*>(locked.pBits), kGreen, kGreen, {0, 0, 0, 0});
    texture->UnlockRect(0);
    color = draw(texture, false);
    EXPECT_EQ(texel(color, 5, 5), 0x00ff00u);
    EXPECT_EQ(texel(color, 2, 5), 0u);
    EXPECT_TRUE(near_color(texel(color, 1, 0), 0xff0000, 1));
    texture->Release();
}

TEST_F(Compressed, Dxt3AndDxt5BlocksCarryTheirAlpha) {
    struct Case {
        D3DFORMAT format;
        BYTE alpha[8];
        BYTE expected[4];  // the alpha of each row's first texel
    } cases[] = {
        // Four bits a texel, rows of 0, 5, 10 and 15 sixteenths of 255 (in 17ths).
        {D3DFMT_DXT3, {0x00, 0x00, 0x55, 0x55, 0xaa, 0xaa, 0xff, 0xff}, {0, 85, 170, 255}},
        {D3DFMT_DXT2, {0x00, 0x00, 0x55, 0x55, 0xaa, 0xaa, 0xff, 0xff}, {0, 85, 170, 255}},
        // End points 255 and 0 with eight steps; row y has index y for its first texel
        // (three bits a texel, 12 bits a row): 255, 0, 6/7 of 255, 5/7 of 255.
        {D3DFMT_DXT5, {255, 0, 0x00, 0x10, 0x00, 0x02, 0x30, 0x00}, {255, 0, 219, 182}},
        {D3DFMT_DXT4, {255, 0, 0x00, 0x10, 0x00, 0x02, 0x30, 0x00}, {255, 0, 219, 182}},
        // End points 0 and 200: the six-step mode, whose index 7 is 255 and 6 is 0.
        {D3DFMT_DXT5, {0, 200, 0x07, 0x60, 0x00, 0x02, 0x30, 0x00}, {255, 0, 40, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << " " << int(c.alpha[0]));
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &texture, NULL), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, NULL, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, 16);
        BYTE* block = static_cast<BYTE*>(locked.pBits);
        std::memcpy(block, c.alpha, 8);
        // The colour half has four colours even where c0 <= c1.
        color_block(block + 8, kBlue, kWhite, {1, 1, 1, 2});
        texture->UnlockRect(0);
        std::vector<D3DCOLOR> color = draw(texture, false), alpha = draw(texture, true);
        for (int y = 0; y < 4; ++y) {
            const D3DCOLOR a = c.expected[y];
            EXPECT_TRUE(near_color(texel(alpha, 0, y, true), a << 16 | a << 8 | a, 1))
                << "row " << y << ": " << std::hex << texel(alpha, 0, y, true);
        }
        EXPECT_EQ(texel(color, 0, 0, true), 0xffffffu);
        EXPECT_TRUE(near_color(texel(color, 0, 3, true), 0x5555ff, 1)) << std::hex << texel(color, 0, 3, true);
        texture->Release();
    }
}

TEST_F(Compressed, UpdateTextureCarriesBlocksToTheDefaultPool) {
    IDirect3DTexture9 *staging = nullptr, *texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &staging, NULL), D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT, &texture, NULL), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(staging->LockRect(0, &locked, NULL, 0), D3D_OK);
    for (int b = 0; b < 2; ++b) color_block(static_cast<BYTE*>(locked.pBits) + b * 8, kGreen, kGreen, {0, 0, 0, 0});
    std::memset(static_cast<BYTE*>(locked.pBits) + locked.Pitch, 0, 16);
    staging->UnlockRect(0);
    ASSERT_EQ(device->UpdateTexture(staging, texture), D3D_OK);
    std::vector<D3DCOLOR> color = draw(texture, false);
    EXPECT_EQ(texel(color, 6, 1), 0x00ff00u);
    EXPECT_EQ(texel(color, 6, 6), 0u);
    staging->Release();
    texture->Release();
}

}  // namespace
