// A Direct3D 9 device for the fuzz targets that draw: a hidden 64 x 48 window on SDL's
// offscreen driver (unless a display is there) and a HAL device on it, made on first use and
// kept for the whole run.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <cstdlib>

#include "fuzz.h"

namespace fuzz {

inline LRESULT CALLBACK device_window_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

inline IDirect3DDevice9* device() {
    static IDirect3DDevice9* device = [] {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = device_window_procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Fuzz";
        check(RegisterClassExA(&wc) != 0, "RegisterClassExA failed");
        HWND window = CreateWindowExA(0, "Fuzz", "fuzz", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, wc.hInstance,
                                      nullptr);
        check(window != nullptr, "CreateWindowExA failed");
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        check(d3d != nullptr, "Direct3DCreate9 failed");
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferFormat = D3DFMT_UNKNOWN;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        IDirect3DDevice9* made = nullptr;
        check(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                &made) == D3D_OK,
              "CreateDevice failed");
        d3d->Release();
        return made;
    }();
    return device;
}

}  // namespace fuzz
