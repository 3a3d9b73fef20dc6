// One frame: clear, time-stamp, the scene (light step, room, torus, overlay), present.
// A scene that cannot begin still gets its clear and present, so the window shows black.
#include "app/frame.h"

#include <d3d9.h>
#include <mmsystem.h>

#include "render/device.h"
#include "scene/transforms.h"

DWORD frameTime = 0;

void RenderFrame() {
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    frameTime = timeGetTime();
    if (SUCCEEDED(device->BeginScene())) {
        AnimateLight();
        device->EndScene();
    }
    device->Present(NULL, NULL, NULL, NULL);
}
