// The lost-device sequence as programs write it: ID3DXSprite, ID3DXFont and
// ID3DXRenderToSurface let go of what they hold in the default pool at OnLostDevice, the
// device resets to a new size, and after OnResetDevice each draws again.
#include "device_fixture.h"

#include <d3dx9.h>
#include <windows.h>

#include <vector>

namespace {

class LostDevice : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
        ASSERT_EQ(D3DXCreateFontA(device, -12, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial", &font),
                  S_OK);
        ASSERT_EQ(D3DXCreateRenderToSurface(device, 8, 8, D3DFMT_A8R8G8B8, TRUE, D3DFMT_D16, &rts), D3D_OK);
        // A managed texture: the render-to-surface object draws it through a target of its own.
        ASSERT_EQ(D3DXCreateTexture(device, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    }
    void TearDown() override {
        if (texture) texture->Release();
        if (rts) {
            EXPECT_EQ(rts->Release(), 0u);
        }
        if (font) {
            EXPECT_EQ(font->Release(), 0u);
        }
        if (sprite) {
            EXPECT_EQ(sprite->Release(), 0u);
        }
        DeviceTest::TearDown();
    }

    // The scene drawn through each object: the texture filled with `fill` through the
    // render-to-surface object, then drawn by the sprite at (0, 0), then a line of text.
    void draw(D3DCOLOR fill) {
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        ASSERT_EQ(rts->BeginScene(level, nullptr), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, fill, 1.0f, 0);
        ASSERT_EQ(rts->EndScene(D3DX_FILTER_NONE), D3D_OK);
        level->Release();
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
        ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, nullptr, 0xffffffff), D3D_OK);
        ASSERT_EQ(sprite->End(), D3D_OK);
        RECT line = {20, 0, 60, 20};
        EXPECT_GT(font->DrawTextA(nullptr, "Lost", -1, &line, DT_LEFT | DT_NOCLIP, 0xffffffff), 0);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }
    // The back buffer's pixel, as 0x00RRGGBB.
    D3DCOLOR pixel(int x, int y) {
        const std::vector<D3DCOLOR> pixels = ReadBackBuffer(device);
        IDirect3DSurface9* back = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        back->Release();
        return pixels.at(y * desc.Width + x);
    }

    ID3DXSprite* sprite = nullptr;
    ID3DXFont* font = nullptr;
    ID3DXRenderToSurface* rts = nullptr;
    IDirect3DTexture9* texture = nullptr;
};

TEST_F(LostDevice, ResetSucceedsOnceEachObjectHasLetGoAndTheyDrawAfter) {
    ASSERT_NO_FATAL_FAILURE(draw(0xffff0000));
    EXPECT_EQ(pixel(4, 4), 0xff0000u);

    D3DPRESENT_PARAMETERS p = test_window.parameters();
    p.BackBufferWidth = 100;
    p.BackBufferHeight = 30;
    // The render-to-surface object's own target and depth buffer are in the default pool.
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    ASSERT_EQ(sprite->OnLostDevice(), D3D_OK);
    ASSERT_EQ(font->OnLostDevice(), D3D_OK);
    ASSERT_EQ(rts->OnLostDevice(), D3D_OK);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    ASSERT_EQ(sprite->OnResetDevice(), D3D_OK);
    ASSERT_EQ(font->OnResetDevice(), D3D_OK);
    ASSERT_EQ(rts->OnResetDevice(), D3D_OK);

    ASSERT_NO_FATAL_FAILURE(draw(0xff0000ff));
    EXPECT_EQ(pixel(4, 4), 0x0000ffu);
    EXPECT_EQ(pixel(90, 25), 0x000000u);
    // Some of the text's pixels are lit.
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer(device);
    ASSERT_EQ(pixels.size(), 100u * 30u);
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 60; ++x) lit += (pixels[y * 100 + x] & 0xff) > 0x80;
    EXPECT_GT(lit, 10);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace
