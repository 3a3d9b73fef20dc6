// The demo's start-up, frames and release, driven by the bench. Start-up stages are cut
// out of the timeline that the wrapped calls leave (hooks.h): each shader's stage runs
// from its compilation to the next call of start-up that the bench sees.
#include "bench/nimbrel_bench/demo_runner.h"

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <mmsystem.h>

#include <epoxy/gl.h>

#include "app/frame.h"
#include "bench/nimbrel_bench/hooks.h"
#include "overlay/frame_rate.h"
#include "render/device.h"
#include "render/scene_resources.h"
#include "render/shader_programs.h"
#include "render/textures.h"
#include "render/torus_grid.h"
#include "scene/room_pass.h"
#include "scene/transforms.h"

namespace bench {
namespace {

// Drives the demo through start-up, frames and release inside the bench's process. A start records
// the wrapped calls while it makes the window, device and scene resources and draws one frame,
// then cuts the recorded times into the stages of startup_. After a successful start, frames can
// be drawn and waited for in any number until stop destroys the window and releases the objects.
// The device and the torus vertex buffer are globals shared with the demo's own code, so one
// runner must be stopped before another starts.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ReleaseObjects();
        // The WM_QUIT that this leaves in the queue is taken out by pump_messages in stop, so that
        // the next start in the same process does not find it.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void pump_messages() {
    MSG message;
    // PeekMessageA returns at once when the queue is empty, so a frame does not wait for input.
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

double ms(Seconds s) { return s * 1000.0; }

// The demo's grid, rows × columns cells; the same values as the demo's own builder.
bool build_grid(int rows, int columns) {
    // The global may already hold the grid of CreateSceneResources. It is released first because
    // the pointer is overwritten below.
    if (torusVertexBuffer != NULL) {
        torusVertexBuffer->Release();
        torusVertexBuffer = NULL;
    }
    // Neighbouring rows do not share vertices: each row stores its upper and lower edge in full. A
    // grid of 80 × 120 takes 80 * 121 * 2 = 19360 vertices.
    const UINT length = rows * (columns + 1) * 2 * sizeof(TorusGridVertex);
    if (FAILED(device->CreateVertexBuffer(length, 0, 0, D3DPOOL_MANAGED, &torusVertexBuffer, NULL))) return false;
    TorusGridVertex* vertex;
    if (FAILED(torusVertexBuffer->Lock(0, 0, (void**)&vertex, 0))) return false;
    const float row_step = 1.0f / rows, column_step = 1.0f / columns;
    for (int i = 0; i < rows; ++i) {
        // The bound is inclusive because n cells in a row need n + 1 vertex pairs. The coordinates
        // run from 0 to 1 both ways: with 80 rows, the last row lies between 79/80 and 1.
        for (int j = 0; j <= columns; ++j) {
            *vertex++ = {j * column_step, i * row_step};
            *vertex++ = {j * column_step, (i + 1) * row_step};
        }
    }
    torusVertexBuffer->Unlock();
    return true;
}

}  // namespace

double Startup::total() const {
    // The stages do not overlap, since start takes video and context out of the window and device
    // figures. The sum therefore counts nothing twice.
    double t = video + window + context + device + timer_and_font + textures + buffers + first_frame;
    for (const Shader& s : shaders) t += s.compile + s.create;
    return t;
}

bool DemoRunner::start(int width, int height, int rows, int columns, std::string* error) {
    startup_ = {};
    rows_ = rows;
    columns_ = columns;
    own_grid_ = rows != 20 || columns != 30;

    // Events of an earlier start in this process would be cut into this one's stages, so the list
    // is emptied first.
    clear_events();
    record_events(true);
    const Seconds t0 = now();
    WNDCLASSEXA windowClass = {sizeof(WNDCLASSEXA), CS_CLASSDC, WindowProc, 0, 0,
                               GetModuleHandleA(NULL), NULL, NULL, NULL, NULL, "Orvantis", NULL};
    RegisterClassExA(&windowClass);
    // The demo's window is 800 × 600 outside; other back-buffer sizes come from the client
    // area that the same frame gives.
    RECT outer = {0, 0, width, height};
    // The rectangle grows outwards from the client area, so its left and top can become negative.
    // The outer size is therefore taken below as a difference of edges.
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExA(0, "Orvantis", "Orvantis : texture, lighting and bump mapping", WS_OVERLAPPEDWINDOW,
                                  100, 100, outer.right - outer.left, outer.bottom - outer.top, GetDesktopWindow(),
                                  NULL, windowClass.hInstance, NULL);
    window_ = window;
    const Seconds t_window = now();

    const bool ok = SUCCEEDED(InitDevice(window)) && SUCCEEDED(CreateSceneResources());
    const Seconds t_resources = now();
    if (!ok) {
        record_events(false);
        *error = "the demo's start-up failed";
        return false;
    }
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);
    // The replacement grid is built before t_shown is taken, so its cost is counted in the buffers
    // stage.
    if (own_grid_ && !build_grid(rows, columns)) {
        record_events(false);
        *error = "the bench's torus grid could not be built";
        return false;
    }
    const Seconds t_shown = now();
    // No finish follows, so the first frame's time ends when the calls return and not when the GL
    // has completed them.
    frame();
    const Seconds t_first = now();
    record_events(false);

    D3DSURFACE_DESC desc = {};
    IDirect3DSurface9* back = NULL;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        back->GetDesc(&desc);
        back->Release();
    }
    // desc starts as zeros, so a failed GetBackBuffer is also caught here, as a size of 0 x 0.
    if (static_cast<int>(desc.Width) != width || static_cast<int>(desc.Height) != height) {
        *error = "the back buffer is " + std::to_string(desc.Width) + " x " + std::to_string(desc.Height) +
                 ", not the size asked for";
        return false;
    }

    // Cut the timeline into stages.
    startup_.window = ms(t_window - t0);  // the video start is taken out below
    // The boundaries default to t_resources for the case where no matching event was recorded.
    // Without a texture event, textures comes out as 0 and buffers as t_shown - t_resources.
    Seconds device_end = t_resources, first_texture = t_resources, last_texture = t_resources;
    bool seen_texture = false;
    const std::vector<Event>& e = events();
    for (size_t i = 0; i < e.size(); ++i) {
        const Event& ev = e[i];
        if (ev.name == "SDL_GL_CreateContext") startup_.context += ms(ev.end - ev.begin);
        if (ev.name == "SDL_CreateWindow") startup_.video += ms(ev.end - ev.begin);
        // rfind with position 0 tests for a prefix, and substr(8) drops the eight characters of
        // "compile " to leave the file name.
        if (ev.name.rfind("compile ", 0) == 0) {
            if (startup_.shaders.empty()) device_end = ev.begin;
            // The time up to the next recorded call is charged to making the shader object. A
            // compilation from 10 to 14 ms with the next event at 19 ms gives compile 4 and create
            // 5.
            const Seconds next = i + 1 < e.size() ? e[i + 1].begin : t_resources;
            startup_.shaders.push_back({ev.name.substr(8), ms(ev.end - ev.begin), ms(next - ev.end)});
        }
        if (ev.name == "QueryPerformanceFrequency") {
            // The timer and font stage runs from this call to the first texture that follows it,
            // so whatever lies between them is included.
            const Seconds next_texture = [&] {
                for (size_t j = i; j < e.size(); ++j)
                    if (e[j].name.rfind("texture ", 0) == 0) return e[j].begin;
                return t_resources;
            }();
            startup_.timer_and_font = ms(next_texture - ev.begin);
        }
        if (ev.name.rfind("texture ", 0) == 0) {
            if (!seen_texture) first_texture = ev.begin;
            seen_texture = true;
            last_texture = ev.end;
        }
    }
    // This has to wait until the loop has added up the context time, which lies inside device
    // creation and is reported separately.
    startup_.device = ms(device_end - t_window) - startup_.context;
    // The SDL window of an OpenGL window loads the GL driver; it is made with the window.
    for (const Event& ev : e)
        if (ev.name == "SDL_CreateWindow") {
            // The time is taken out of the stage that contained the call: the window's if it had
            // ended by t_window, otherwise the device's.
            if (ev.end <= t_window) startup_.window -= ms(ev.end - ev.begin);
            else startup_.device -= ms(ev.end - ev.begin);
        }
    startup_.textures = ms(last_texture - first_texture);
    // The two spans join into one, from the end of the last texture to t_shown, which also covers
    // showing the window.
    startup_.buffers = ms(t_resources - last_texture) + ms(t_shown - t_resources);
    startup_.first_frame = ms(t_first - t_shown);
    return true;
}

// The demo's torus pass for a grid of its own size: the same calls, one strip per row.
void DemoRunner::torus_frame() {
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    frameTime = timeGetTime();
    if (SUCCEEDED(device->BeginScene())) {
        AnimateLight();
        RenderRoom();
        D3DXVECTOR4 light = PlaceTorus();
        UpdateTransforms();
        device->SetVertexDeclaration(torusDeclaration);
        device->SetVertexShader(torusVertexShader);
        SetMatrixConstant(torusVertexConstants, "modelViewProj", modelViewProjTransposed);
        SetVectorConstant(torusVertexConstants, "objectLightPosition", light);
        UINT stage = 0;
        // This pass sets no pixel shader itself. It draws with the one left bound by the calls
        // above and reaches its constants through roomPixelConstants.
        BindSampler(roomPixelConstants, "decal", torusTexture, stage);
        BindSampler(roomPixelConstants, "bump", torusNormalTexture, stage);
        SetFloatConstant(roomPixelConstants, "kD", 5.0f);
        SetFloatConstant(roomPixelConstants, "kA", 0.5f);
        device->SetStreamSource(0, torusVertexBuffer, 0, sizeof(TorusGridVertex));
        // A row of 30 columns is a strip of 62 vertices and 60 triangles, so row i starts at
        // vertex 62 * i. This must match the order in which build_grid writes them.
        const UINT strip = 2 * (columns_ + 1);
        for (int i = 0; i < rows_; ++i) device->DrawPrimitive(D3DPT_TRIANGLESTRIP, strip * i, 2 * columns_);
        DrawFrameRate(0, 0xFFFFFFFF);
        device->EndScene();
    }
    device->Present(NULL, NULL, NULL, NULL);
}

// One turn of the demo's message loop: waiting messages, then a frame.
void DemoRunner::frame() {
    pump_messages();
    if (own_grid_)
        torus_frame();
    else
        RenderFrame();
}

// glFinish acts on the context that is current, so the demo's context must be current here.
void DemoRunner::finish() { glFinish(); }

void DemoRunner::stop() {
    // DestroyWindow sends WM_DESTROY before it returns, so WindowProc has already called
    // ReleaseObjects by the next line.
    if (window_) DestroyWindow(static_cast<HWND>(window_));
    window_ = nullptr;
    pump_messages();
    // This is the second call when a window existed and the only one when none did, so
    // ReleaseObjects has to bear being repeated.
    ReleaseObjects();
    // The class can go only once its window is destroyed, and it has to go for the next start to
    // register the same name.
    UnregisterClassA("Orvantis", GetModuleHandleA(NULL));
}

}  // namespace bench
