// The OpenGL context of a device, made on the SDL window behind its device window. This
// is the one file pair of the runtime that knows SDL; the rest sees only this interface.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace d3d9 {

class GlContext {
public:
    // A 3.3 core context on the window, current on return; nullptr with `error` set when
    // the window has no SDL window behind it, no video driver starts, or the driver
    // cannot give OpenGL 3.3 core.
    // `depth_bits` asks the window's own framebuffer for a depth buffer of that many
    // bits (0: none).
    static GlContext* create(HWND window, int depth_bits, std::string* error);
    ~GlContext();

    // Makes this context current unless it already is. False once the window is gone
    // and the driver cannot use the context without one: the GL is then out of reach.
    bool make_current();
    void swap_buffers();
    // False when the driver refuses the interval; presenting works all the same.
    bool set_swap_interval(int interval);
    // The size in pixels of what the window shows now.
    void drawable_size(int* width, int* height) const;
    // The bits of depth the window's own framebuffer has.
    int depth_bits() const;
    // Called when DefWindowProcA erases the window's background with its class brush, with
    // the brush's colour: the owner paints the window's framebuffer with it.
    using EraseHandler = void (*)(void* owner, float red, float green, float blue);
    void set_erase_handler(EraseHandler handler, void* owner);

    // Draws into another window's own framebuffer through this context: `draw` runs with
    // framebuffer 0 being that window's (of the size given), the window is swapped, and the
    // context goes back to its own window. False when the window has no surface to draw on.
    bool draw_in_window(HWND window, const std::function<void(int width, int height)>& draw);
    // What a window (this context's own, or another) shows now: its front buffer as
    // B, G, R, A bytes, bottom row first. False when it cannot be read.
    bool read_front_buffer(HWND window, int* width, int* height, std::vector<uint32_t>* pixels);

    struct Impl;

private:
    GlContext() = default;
    Impl* impl_ = nullptr;
};

// The desktop's size and refresh rate (0 when unknown); false when no video driver starts.
bool desktop_mode(int* width, int* height, int* refresh_rate);

}  // namespace d3d9
