// A hidden window for the tests that need a device, on SDL's offscreen driver where there
// is no display, and the windowed presentation parameters that most of them use.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <cstdlib>
#include <vector>

class TestWindow {
public:
    TestWindow(int width, int height) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassExA(&wc);
        // A popup has no frame, so its client area is the size asked for.
        handle = CreateWindowExA(0, kClass, "test", WS_POPUP, 0, 0, width, height, nullptr, nullptr, wc.hInstance,
                                 nullptr);
    }
    ~TestWindow() {
        DestroyWindow(handle);
        UnregisterClassA(kClass, GetModuleHandleA(nullptr));
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Windowed, a back buffer of the client area, 16-bit depth, immediate presentation.
    D3DPRESENT_PARAMETERS parameters() const {
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferFormat = D3DFMT_UNKNOWN;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = handle;
        p.Windowed = TRUE;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return p;
    }

    HRESULT create_device(IDirect3D9* d3d, D3DPRESENT_PARAMETERS p, IDirect3DDevice9** device) const {
        return d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, handle, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                 device);
    }

    HWND handle = nullptr;

private:
    static constexpr const char* kClass = "OrvantisTestWindow";
};

// The back buffer's pixels, top row first, as 0x00RRGGBB values.
inline std::vector<D3DCOLOR> ReadBackBuffer(IDirect3DDevice9* device) {
    std::vector<D3DCOLOR> pixels;
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return pixels;
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(back, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        for (UINT y = 0; y < desc.Height; ++y) {
            auto* row = reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x) pixels.push_back(row[x] & 0x00ffffff);
        }
        copy->UnlockRect();
    }
    if (copy) copy->Release();
    back->Release();
    return pixels;
}
