// Device creation: a windowed HAL device with hardware vertex processing, an automatic
// 16-bit depth buffer and immediate presentation, then the two render states the scene
// relies on, the shader programs, the frame timer and the overlay font.
#include "render/device.h"

#include "overlay/frame_rate.h"
#include "render/room_geometry.h"
#include "render/shader_programs.h"
#include "render/textures.h"
#include "render/torus_grid.h"

IDirect3D9* d3d = NULL;
IDirect3DDevice9* device = NULL;

HRESULT InitDevice(HWND window) {
    // The SDK version with bit 31 set, the value D3D_SDK_VERSION has in debug-info builds.
    d3d = Direct3DCreate9(0x80000020);
    if (d3d == NULL) return E_FAIL;

    D3DPRESENT_PARAMETERS parameters;
    ZeroMemory(&parameters, sizeof(parameters));
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device))) {
        MessageBoxA(NULL, "Could not create the device", "Nimbrel.exe", MB_OK);
        return E_FAIL;
    }

    // The room's triangles face away from the eye, so culling must be off.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);

    if (FAILED(CreateShaderPrograms())) return E_FAIL;
    StartFrameTimer();
    return SUCCEEDED(CreateOverlayFont()) ? S_OK : E_FAIL;
}

template <typename T>
static void ReleaseHandle(T*& handle) {
    if (handle != NULL) {
        handle->Release();
        handle = NULL;
    }
}

// Everything made on the device goes before the device, and the device before d3d.
void ReleaseObjects() {
    ReleaseHandle(torusTexture);
    ReleaseHandle(wallTexture);
    ReleaseHandle(floorTexture);
    ReleaseHandle(wallNormalTexture);
    ReleaseHandle(floorNormalTexture);
    ReleaseHandle(torusNormalTexture);
    ReleaseHandle(roomVertexShader);
    ReleaseHandle(roomDeclaration);
    ReleaseHandle(roomVertexConstants);
    ReleaseHandle(torusVertexShader);
    ReleaseHandle(torusDeclaration);
    ReleaseHandle(torusVertexConstants);
    ReleaseHandle(roomPixelShader);
    ReleaseHandle(roomPixelConstants);
    ReleaseHandle(torusPixelShader);
    ReleaseHandle(torusPixelConstants);
    ReleaseHandle(wallVertexBuffer);
    ReleaseHandle(floorVertexBuffer);
    ReleaseHandle(torusVertexBuffer);
    ReleaseHandle(overlayFont);
    ReleaseHandle(device);
    ReleaseHandle(d3d);
}
