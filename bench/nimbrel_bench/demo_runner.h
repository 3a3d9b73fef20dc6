// The demo as the bench runs it: its window made as its WinMain makes it, its own start-up
// (InitDevice, CreateSceneResources) timed stage by stage, its own RenderFrame, and its own
// release through WM_DESTROY. Only two things are the bench's: the back-buffer size, set
// through the window's client area, and, for grids other than the demo's 20 × 30, a copy
// of the torus grid and pass that draws the grid asked for.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Startup {
    double video = 0;           // the SDL window, whose making loads the GL driver
    double window = 0;          // class and window, without the video driver's start
    double context = 0;         // the GL context inside device creation
    double device = 0;          // the rest of device creation, the render states, declarations
    struct Shader {
        std::string file;
        double compile = 0;     // D3DXCompileShaderFromFileA
        double create = 0;      // then the shader object (GLSL translation and compilation)
    };
    std::vector<Shader> shaders;
    double timer_and_font = 0;
    double textures = 0;
    double buffers = 0;         // room buffers and torus grid
    double first_frame = 0;     // the first RenderFrame: programs are linked on first use
    double total() const;       // from the window to the end of the first frame
    double beyond_gl() const { return total() - video - context; }
};

class DemoRunner {
public:
    // False when the demo's start-up failed (it has shown its message already).
    bool start(int width, int height, int rows, int columns, std::string* error);
    void frame();
    // Waits for the device's GL to finish what was sent.
    void finish();
    void stop();
    const Startup& startup() const { return startup_; }

private:
    void torus_frame();
    Startup startup_;
    void* window_ = nullptr;
    int rows_ = 20;
    int columns_ = 30;
    bool own_grid_ = false;
};

}  // namespace bench
