// A hidden window with a Direct3D object, a device on it made on demand, and pixel
// read-back of the back buffer. Every object a test makes must be released by its end:
// the runtime's live-object count is checked to be back at 0.
#pragma once

#include <d3d9.h>
#include <orv_d3d9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

class D3D9 : public ::testing::Test {
protected:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(window, message, wParam, lParam);
    }

    static void SetUpTestSuite() {
        // Pixel tests read back what the rasteriser made; with no display they run on
        // SDL's offscreen driver.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }

    void SetUp() override {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "D3D9Test";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        window = CreateWindowExA(0, "D3D9Test", "d3d9", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                 wc.hInstance, nullptr);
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
        DestroyWindow(window);
        UnregisterClassA("D3D9Test", GetModuleHandleA(nullptr));
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // The demo's parameters: windowed, a back buffer of the client area, 16-bit depth,
    // immediate presentation.
    D3DPRESENT_PARAMETERS parameters() const {
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferFormat = D3DFMT_UNKNOWN;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return p;
    }

    HRESULT create_device(D3DPRESENT_PARAMETERS p) {
        return d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                 &device);
    }
    void make_device() {
        ASSERT_EQ(create_device(parameters()), D3D_OK);
        ASSERT_NE(device, nullptr);
    }

    // The back buffer's pixels, top row first, as D3DFMT_X8R8G8B8 values.
    std::vector<D3DCOLOR> read_back() {
        std::vector<D3DCOLOR> pixels;
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr),
                  D3D_OK);
        EXPECT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y) {
            const D3DCOLOR* row = reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(locked.pBits) +
                                                                   y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x) pixels.push_back(row[x] & 0x00ffffff);
        }
        copy->UnlockRect();
        copy->Release();
        back->Release();
        return pixels;
    }
    D3DCOLOR pixel(const std::vector<D3DCOLOR>& pixels, int x, int y) const { return pixels[y * kWidth + x]; }

    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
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
