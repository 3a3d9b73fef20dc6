// ID3DXSprite on a real device, pixels read back: a colour-keyed texture drawn with alpha
// blending and a tint, source rectangles with centres and positions, the sprite's
// transform, and the device state put back after End unless D3DXSPRITE_DONOTSAVESTATE.
#include <gtest/gtest.h>

#include "test_window.h"

#include <d3d9.h>
#include <d3dx9.h>
#include <orv_d3d9.h>
#include <windows.h>

#include <vector>

#include "bmp_fixtures.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using fixtures::Bmp;
using fixtures::pack_rows;

// Draws one small texture through ID3DXSprite and compares pixels of the back buffer, or the
// device state, with values worked out beforehand. SetUp leaves a green target and a 4 x 4 texture
// whose left half is made transparent by the colour key, so a drawn quad shows both where it lies
// and how it blends. Drawing runs in a fixed order: BeginScene, Begin, Draw, End, EndScene, then
// the read-back. The tests share the sprite's transform and the device's state only within
// themselves, as each test gets a new device.
class Sprites : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(test_window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(test_window.create_device(d3d, test_window.parameters(), &device), D3D_OK);
        ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
        // 4 × 4: the left two columns magenta (the colour key), the right two white.
        Bmp b{.width = 4, .height = 4, .bits = 24};
        // The callback gets the column first and ignores the row, so all four rows are alike.
        b.pixels = pack_rows(24, 4, 4, false, [](int x, int) { return x < 2 ? 0xff00ffu : 0xffffffu; });
        const std::vector<uint8_t> file = fixtures::encode(b);
        // The key is given with its alpha byte, 0xffff00ff, as the 24-bit texels count as opaque.
        // One level and D3DX_FILTER_NONE keep the magenta and white from mixing before drawing.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                      D3DX_FILTER_NONE, D3DX_DEFAULT, 0xffff00ff, nullptr, nullptr,
                                                      &texture),
                  D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
    }
    // The sprite and texture go before the device, and the device before d3d, because each holds
    // on to the next. The expected counts of zero turn a leaked reference into a failure of the
    // test that leaked it.
    void TearDown() override {
        if (texture) texture->Release();
        if (sprite) {
            EXPECT_EQ(sprite->Release(), 0u);
        }
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        EXPECT_EQ(d3d9::live_objects(), 0u);
    }
    // The factor 64 is the window's width and has to change with test_window.
    D3DCOLOR at(const std::vector<D3DCOLOR>& pixels, int x, int y) const { return pixels[y * 64 + x]; }

    TestWindow test_window{64, 48};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXSprite* sprite = nullptr;
    IDirect3DTexture9* texture = nullptr;
};

// Compares the three colour channels and ignores the top byte. The tolerance allows for rounding
// in the blend, which may differ by a step between drivers.
bool near(D3DCOLOR a, D3DCOLOR b, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        if (ca - cb > tolerance || cb - ca > tolerance) return false;
    }
    return true;
}

TEST_F(Sprites, AlphaBlendingShowsThroughTheColourKeyAndBlendsTheTint) {
    device->BeginScene();
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    const D3DXVECTOR3 position(10, 10, 0);
    // Half-transparent red over green.
    ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, &position, 0x80ff0000), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    device->EndScene();
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer(device);
    // Drawn at (10, 10), the texture covers columns and rows 10 to 13. Columns 10 and 11 are the
    // keyed half, where the green of the clear shows through.
    EXPECT_EQ(at(pixels, 10, 10), 0x00ff00u) << "the key's texels are transparent";
    EXPECT_EQ(at(pixels, 11, 13), 0x00ff00u);
    // White times the tint is red with an alpha of 0x80, or 128/255. Over green that gives red 128
    // and green 255 * 127/255 = 127, hence 0x807f00.
    EXPECT_TRUE(near(at(pixels, 12, 10), 0x807f00)) << std::hex << at(pixels, 12, 10);
    EXPECT_TRUE(near(at(pixels, 13, 13), 0x807f00)) << std::hex << at(pixels, 13, 13);
    EXPECT_EQ(at(pixels, 14, 10), 0x00ff00u) << "the sprite ends with its texture";
    EXPECT_EQ(at(pixels, 12, 14), 0x00ff00u);
    EXPECT_EQ(at(pixels, 9, 10), 0x00ff00u);
}

TEST_F(Sprites, RectanglesCentresPositionsAndTransformsPlaceTheQuad) {
    struct Case {
        const char* what;
        RECT source;
        D3DXVECTOR3 center, position;
        float scale;
        int x0, y0, x1, y1;  // the pixels covered wholly by the blue texels, inclusive
        int margin;          // columns beside them that a stretched sprite blends with its neighbours
    } cases[] = {
        {"the white half at a position", {2, 0, 4, 4}, {0, 0, 0}, {20, 5, 0}, 1, 20, 5, 21, 8, 1},
        {"the centre lands on the position", {2, 0, 4, 4}, {1, 2, 0}, {30, 10, 0}, 1, 29, 8, 30, 11, 1},
        // Twice the size covers columns 8 to 11; linear filtering blends the first with the
        // transparent texel beside the rectangle, as it does on Windows.
        {"a transform of twice the size", {2, 0, 4, 4}, {0, 0, 0}, {4, 10, 0}, 2, 9, 20, 10, 27, 2},
    };
    // The centre is subtracted from the position: (30, 10) less (1, 2) puts the 2 x 4 source at
    // (29, 8), ending at (30, 11). The transform scales the position too, so in the last case (4,
    // 10) becomes (8, 20) and the quad covers columns 8 to 11 and rows 20 to 27.
    for (const Case& c : cases) {
        // Black replaces the green of SetUp and wipes the previous case's quad, so a pixel outside
        // the sprite reads as zero.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        D3DXMATRIX scale;
        D3DXMatrixScaling(&scale, c.scale, c.scale, 1.0f);
        ASSERT_EQ(sprite->SetTransform(&scale), D3D_OK);
        device->BeginScene();
        ASSERT_EQ(sprite->Begin(0), D3D_OK);
        ASSERT_EQ(sprite->Draw(texture, &c.source, &c.center, &c.position, 0xff0000ff), D3D_OK);
        ASSERT_EQ(sprite->End(), D3D_OK);
        device->EndScene();
        const std::vector<D3DCOLOR> pixels = ReadBackBuffer(device);
        EXPECT_EQ(at(pixels, c.x0, c.y0), 0x0000ffu) << c.what;
        EXPECT_EQ(at(pixels, c.x1, c.y1), 0x0000ffu) << c.what;
        // The margin steps over columns that may be blended. In the scaled case x0 is 9 and x1 is
        // 10, so a margin of 2 looks at 7 and 12, the first columns outside the quad.
        EXPECT_EQ(at(pixels, c.x0 - c.margin, c.y0), 0u) << c.what;
        EXPECT_EQ(at(pixels, c.x1 + c.margin, c.y1), 0u) << c.what;
        EXPECT_EQ(at(pixels, c.x0, c.y0 - 1), 0u) << c.what;
        EXPECT_EQ(at(pixels, c.x1, c.y1 + 1), 0u) << c.what;
    }
    D3DXMATRIX got;
    ASSERT_EQ(sprite->GetTransform(&got), D3D_OK);
    // The matrix of the last case is still set, as neither Begin nor End resets the transform.
    EXPECT_EQ(got._11, 2.0f);
}

TEST_F(Sprites, EndPutsTheDeviceStateBackUnlessToldNotTo) {
    // These values differ from what the sprite sets for alpha blending (TRUE, SRCALPHA and
    // LINEAR), so restored state can be told from state left behind.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    struct Case {
        DWORD flags;
        DWORD blend, src_blend, mag_filter;
    } cases[] = {
        {D3DXSPRITE_ALPHABLEND, FALSE, D3DBLEND_ONE, D3DTEXF_POINT},
        {D3DXSPRITE_ALPHABLEND | D3DXSPRITE_DONOTSAVESTATE, TRUE, D3DBLEND_SRCALPHA, D3DTEXF_LINEAR},
    };
    // The saving case has to run first: the second one leaves the sprite's state on the device,
    // and the first expects the values set above.
    for (const Case& c : cases) {
        device->BeginScene();
        ASSERT_EQ(sprite->Begin(c.flags), D3D_OK);
        const D3DXVECTOR3 position(0, 0, 0);
        sprite->Draw(texture, nullptr, nullptr, &position, 0xffffffff);
        ASSERT_EQ(sprite->End(), D3D_OK);
        device->EndScene();
        DWORD value = 0;
        device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
        EXPECT_EQ(value, c.blend) << c.flags;
        device->GetRenderState(D3DRS_SRCBLEND, &value);
        EXPECT_EQ(value, c.src_blend) << c.flags;
        device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
        EXPECT_EQ(value, c.mag_filter) << c.flags;
        // GetVertexShader adds a reference to what it returns, so a shader found here is released
        // after the check.
        IDirect3DVertexShader9* shader = nullptr;
        device->GetVertexShader(&shader);
        if (!(c.flags & D3DXSPRITE_DONOTSAVESTATE)) {
            EXPECT_EQ(shader, nullptr);
        }
        if (shader) shader->Release();
    }
    // The last case may leave the sprite's objects bound. Unbinding them lets go of the device's
    // references before TearDown expects the counts to reach zero.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
}

TEST_F(Sprites, CallsOutOfOrderAreRefused) {
    const D3DXVECTOR3 position(0, 0, 0);
    // Without a Begin there is no batch open, so Draw, End and Flush are all refused.
    EXPECT_EQ(sprite->Draw(texture, nullptr, nullptr, &position, 0xffffffff), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->Flush(), D3DERR_INVALIDCALL);
    ASSERT_EQ(sprite->Begin(0), D3D_OK);
    // Batches do not nest; the refused second Begin leaves the first one open, as the accepted
    // Draw below shows.
    EXPECT_EQ(sprite->Begin(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->Draw(nullptr, nullptr, nullptr, &position, 0xffffffff), D3DERR_INVALIDCALL);
    // A sprite drawn and lost with the device is dropped, its texture let go.
    EXPECT_EQ(sprite->Draw(texture, nullptr, nullptr, &position, 0xffffffff), D3D_OK);
    // Losing the device closes the batch as well. After the reset the sprite is waiting for a new
    // Begin, which is why End is refused.
    EXPECT_EQ(sprite->OnLostDevice(), D3D_OK);
    EXPECT_EQ(sprite->OnResetDevice(), D3D_OK);
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    // Starting from a pointer that is not null shows that the failed call clears it. This is a
    // plain copy without a reference, so the fixture's sprite is unaffected.
    ID3DXSprite* other = sprite;
    EXPECT_EQ(D3DXCreateSprite(nullptr, &other), D3DERR_INVALIDCALL);
    EXPECT_EQ(other, nullptr);
}

}  // namespace
