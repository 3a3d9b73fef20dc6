// The ceiling: the demo's frame drawn by plain OpenGL 3.3 core with nothing in between.
//
// It draws what one frame of the demo draws, the same way the driver sees it at best: the
// room's two triangle lists and the torus's strips from static buffers, the four bitmaps
// sampled as the demo samples them, hand-written GLSL doing the work of the demo's
// shaders, and one streamed triangle list for the frame-rate text. Every constant that
// never changes goes to the driver once at start-up; a frame sends only what moves.
//
// It owns an SDL window and a GL context of its own, so it can run in the same process as
// the demo: begin() makes its context current and end() gives the caller's back.
#pragma once

#include <memory>
#include <string>

namespace ceiling {

struct Options {
    int width = 784;    // the back buffer, which here is the window's own framebuffer
    int height = 561;
    int rows = 20;      // torus grid cells
    int columns = 30;
    // Where the window goes on the screen, or -1 for where the system puts it. Beside
    // another program's window rather than over it: a window that covers part of
    // another spares that one's presents the covered part.
    int x = -1, y = -1;
    int text_quads = 10;
    // The lit programs' constants in a uniform block per program (one buffer, bound once)
    // instead of plain uniforms: what the driver pays for each way.
    bool lit_block = false;  // "FPS: 123.45\n" has ten visible glyphs
    std::string data_dir = ".";
};

// Milliseconds of each start-up stage.
struct StartupTimes {
    double context = 0;
    double shaders[3] = {};  // room, torus, text programs (compile and link)
    double textures = 0;
    double buffers = 0;
    double first_frame = 0;  // the driver compiles the programs for real at their first draw
};

class Ceiling {
public:
    static std::unique_ptr<Ceiling> create(const Options& options, std::string* error);
    ~Ceiling();
    Ceiling(const Ceiling&) = delete;
    Ceiling& operator=(const Ceiling&) = delete;

    void begin();
    void frame();
    // Waits for the GL to finish what was sent, so that a timed run ends with its work done.
    void finish();
    void end();
    // Writes the last frame as a PNG; false when it cannot.
    bool screenshot(const char* path);

    const StartupTimes& startup() const { return startup_; }

    struct Impl;

private:
    Ceiling() = default;
    std::unique_ptr<Impl> impl_;
    StartupTimes startup_;
};

}  // namespace ceiling
