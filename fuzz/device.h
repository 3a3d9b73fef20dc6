// A Direct3D 9 device for the fuzz targets that draw: a hidden 64 x 48 window on SDL's
// offscreen driver (unless a display is there) and a HAL device on it, made on first use and
// kept for the whole run.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <test_window.h>

#include "fuzz.h"

namespace fuzz {

inline IDirect3DDevice9* device() {
    static IDirect3DDevice9* device = [] {
        // Never destroyed, as the device lives as long as the run.
        static TestWindow* window = new TestWindow(64, 48);
        check(window->handle != nullptr, "CreateWindowExA failed");
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        check(d3d != nullptr, "Direct3DCreate9 failed");
        IDirect3DDevice9* made = nullptr;
        check(window->create_device(d3d, window->parameters(), &made) == D3D_OK, "CreateDevice failed");
        d3d->Release();
        return made;
    }();
    return device;
}

}  // namespace fuzz
