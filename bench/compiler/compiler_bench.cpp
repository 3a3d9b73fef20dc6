// Google Benchmark of the start-up work that is ours rather than the driver's: compiling
// each of the demo's four shader files, and the demo's whole start-up on a device whose
// GL context already exists (shaders, timer, font, textures, buffers and the first frame,
// which links the GL programs), released again between iterations.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <unistd.h>

#include <cstdio>

#include "app/frame.h"
#include "overlay/frame_rate.h"
#include "render/device.h"
#include "render/scene_resources.h"
#include "render/shader_programs.h"

namespace {

void CompileFile(benchmark::State& state, const char* file, const char* profile) {
    for (auto _ : state) {
        ID3DXBuffer* code = NULL;
        ID3DXBuffer* errors = NULL;
        ID3DXConstantTable* constants = NULL;
        HRESULT hr = D3DXCompileShaderFromFileA(file, NULL, NULL, "main", profile, D3DXSHADER_DEBUG, &code, &errors,
                                                &constants);
        if (FAILED(hr)) {
            state.SkipWithError(errors ? static_cast<const char*>(errors->GetBufferPointer()) : "compilation failed");
            if (errors) errors->Release();
            break;
        }
        benchmark::DoNotOptimize(code->GetBufferPointer());
        code->Release();
        if (errors) errors->Release();
        if (constants) constants->Release();
    }
}

BENCHMARK_CAPTURE(CompileFile, vs_pass, "vs_pass.cg", "vs_2_0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileFile, ps_pass, "ps_pass.cg", "ps_2_0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileFile, vs_torus, "vs_torus.cg", "vs_2_0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileFile, ps_torus, "ps_torus.cg", "ps_2_0")->Unit(benchmark::kMicrosecond);

// Everything start-up makes on the device, released by the demo's own ReleaseObjects; the
// references held here keep the device and the Direct3D object for the next start-up.
void ReleaseAllButTheDevice() {
    IDirect3DDevice9* keptDevice = device;
    IDirect3D9* keptD3d = d3d;
    keptDevice->AddRef();
    keptD3d->AddRef();
    ReleaseObjects();
    device = keptDevice;
    d3d = keptD3d;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void StartupWithoutContext(benchmark::State& state) {
    WNDCLASSEXA windowClass = {sizeof(WNDCLASSEXA), CS_CLASSDC, WindowProc, 0, 0,
                               GetModuleHandleA(NULL), NULL, NULL, NULL, NULL, "Orvantis", NULL};
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "Orvantis", "Orvantis : texture, lighting and bump mapping", WS_OVERLAPPEDWINDOW,
                                  100, 100, 800, 600, GetDesktopWindow(), NULL, windowClass.hInstance, NULL);
    // The device, and with it the GL context, is made once, outside the measurement.
    if (FAILED(InitDevice(window))) {
        state.SkipWithError("InitDevice failed");
        return;
    }
    ReleaseAllButTheDevice();
    for (auto _ : state) {
        const bool ok = SUCCEEDED(CreateShaderPrograms()) && (StartFrameTimer(), SUCCEEDED(CreateOverlayFont())) &&
                        SUCCEEDED(CreateSceneResources());
        if (!ok) {
            state.SkipWithError("start-up failed");
            break;
        }
        RenderFrame();
        glFinish();
        state.PauseTiming();
        ReleaseAllButTheDevice();
        state.ResumeTiming();
    }
    ReleaseObjects();
    DestroyWindow(window);
    UnregisterClassA("Orvantis", windowClass.hInstance);
}

BENCHMARK(StartupWithoutContext)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // The demo's files are read from its working directory.
    if (chdir(NIMBREL_DATA_DIR) != 0) {
        std::fprintf(stderr, "compiler-bench: no data folder at %s\n", NIMBREL_DATA_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
