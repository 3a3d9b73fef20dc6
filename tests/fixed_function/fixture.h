// A device on a hidden 64 × 64 window for the fixed-function programs, with what
// they share: a texture filled with one colour per quadrant, pixel read-back, and the
// tolerant colour compare.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <orv_d3d9.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "test_window.h"

class FixedFunction : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        window = std::make_unique<TestWindow>(kSize, kSize);
        ASSERT_NE(window->handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = window->parameters();
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        ASSERT_EQ(window->create_device(d3d, pp, &device), D3D_OK);
    }

    void TearDown() override {
        for (IUnknown* object : made) object->Release();
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        EXPECT_EQ(d3d9::live_objects(), 0u);
        window.reset();
    }

    // A managed texture of the given size whose four quadrants have the four colours
    // (top left, top right, bottom left, bottom right).
    IDirect3DTexture9* quadrant_texture(UINT size, D3DCOLOR tl, D3DCOLOR tr, D3DCOLOR bl, D3DCOLOR br) {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, NULL)))
            return nullptr;
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, NULL, 0);
        for (UINT y = 0; y < size; ++y) {
            DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < size; ++x) row[x] = y < size / 2 ? (x < size / 2 ? tl : tr) : (x < size / 2 ? bl : br);
        }
        texture->UnlockRect(0);
        made.push_back(texture);
        return texture;
    }
    IDirect3DTexture9* solid_texture(D3DCOLOR color) { return quadrant_texture(2, color, color, color, color); }

    std::vector<D3DCOLOR> frame() { return ReadBackBuffer(device); }
    D3DCOLOR at(const std::vector<D3DCOLOR>& pixels, int x, int y) const { return pixels[y * kSize + x]; }

    std::unique_ptr<TestWindow> window;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<IUnknown*> made;
};

// Colours match when every channel of the 0x00RRGGBB values is within `tolerance`.
inline ::testing::AssertionResult Near(D3DCOLOR actual, D3DCOLOR expected, int tolerance = 3) {
    for (int shift = 0; shift < 24; shift += 8) {
        int a = (actual >> shift) & 0xff, e = (expected >> shift) & 0xff;
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%06x where 0x%06x was expected", actual & 0xffffff, expected & 0xffffff);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// A colour from channels in [0, 1], rounded as the back buffer stores them.
inline D3DCOLOR Rgb(float r, float g, float b) {
    auto c = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return D3DCOLOR_XRGB(c(r), c(g), c(b));
}
