// The entry point and the one window: register the class, create the window hidden, start
// the device and the scene resources, then show the window and render whenever no
// message is waiting. Any start-up failure has shown its own message box already; the
// window then stays hidden and the process still exits with 0.
#include <windows.h>

#include "app/frame.h"
#include "render/device.h"
#include "render/scene_resources.h"

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ReleaseObjects();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // cbSize is the record's own size: 48 bytes on 32-bit Windows, 80 on 64-bit, and
    // RegisterClassExA refuses any other value.
    WNDCLASSEXA windowClass = {sizeof(WNDCLASSEXA), CS_CLASSDC, WindowProc, 0, 0,
                               GetModuleHandleA(NULL), NULL, NULL, NULL, NULL, "Orvantis", NULL};
    RegisterClassExA(&windowClass);

    HWND desktop = GetDesktopWindow();
    HWND window = CreateWindowExA(0, "Orvantis", "Orvantis : texture, lighting and bump mapping",
                                  WS_OVERLAPPEDWINDOW, 100, 100, 800, 600, desktop, NULL,
                                  windowClass.hInstance, NULL);

    if (SUCCEEDED(InitDevice(window)) && SUCCEEDED(CreateSceneResources())) {
        ShowWindow(window, SW_SHOWDEFAULT);
        UpdateWindow(window);

        MSG message;
        ZeroMemory(&message, sizeof(message));
        while (message.message != WM_QUIT) {
            if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            } else {
                RenderFrame();
            }
        }
    }

    UnregisterClassA("Orvantis", windowClass.hInstance);
    return 0;
}
