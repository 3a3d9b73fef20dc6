// The Direct3D object and the device, created once at start-up; the release of every
// process-wide object at the end.
#pragma once

#include <windows.h>
#include <d3d9.h>

extern IDirect3D9* d3d;
extern IDirect3DDevice9* device;

HRESULT InitDevice(HWND window);
void ReleaseObjects();
