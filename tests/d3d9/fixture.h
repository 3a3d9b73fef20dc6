// A hidden window with a Direct3D object, a device on it made on demand, and pixel
// read-back of the back buffer. Every object a test makes must be released by its end:
// the runtime's live-object count is checked to be back at 0.
#pragma once

#include <d3d9.h>
#include <orv_d3d9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test_window.h"

class D3D9 : public ::testing::Test {
protected:
    void SetUp() override {
        test_window = std::make_unique<TestWindow>(kWidth, kHeight);
        window = test_window->handle;
        ASSERT_NE(window, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }

    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        EXPECT_EQ(d3d9::live_objects(), 0u);
        test_window.reset();
    }

    D3DPRESENT_PARAMETERS parameters() const { return test_window->parameters(); }
    HRESULT create_device(D3DPRESENT_PARAMETERS p) { return test_window->create_device(d3d, p, &device); }
    void make_device() {
        ASSERT_EQ(create_device(parameters()), D3D_OK);
        ASSERT_NE(device, nullptr);
    }

    // The back buffer's pixels, top row first, as D3DFMT_X8R8G8B8 values.
    std::vector<D3DCOLOR> read_back() { return ReadBackBuffer(device); }
    D3DCOLOR pixel(const std::vector<D3DCOLOR>& pixels, int x, int y) const { return pixels[y * kWidth + x]; }

    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    std::unique_ptr<TestWindow> test_window;
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// Colours match when every channel is within `tolerance`.
inline bool near_color(D3DCOLOR a, D3DCOLOR b, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        if (ca - cb > tolerance || cb - ca > tolerance) return false;
    }
    return true;
}
