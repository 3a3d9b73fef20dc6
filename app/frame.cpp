// One frame: clear, time-stamp, the scene (light step, room, torus, overlay), present.
// A scene that cannot begin still gets its clear and present, so the window shows black.
#include "app/frame.h"

#include <d3d9.h>
#include <mmsystem.h>

#include "overlay/frame_rate.h"
#include "render/device.h"
#include "scene/room_pass.h"
#include "scene/torus_pass.h"
#include "scene/transforms.h"

DWORD frameTime = 0;

void RenderFrame() {
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    frameTime = timeGetTime();
    if (SUCCEEDED(device->BeginScene())) {
        AnimateLight();
        RenderRoom();
        RenderTorus();
        DrawFrameRate(0, 0xFFFFFFFF);
        device->EndScene();
    }
    device->Present(NULL, NULL, NULL, NULL);
}
