// Where SDL meets the Win32 layer: the few calls that the Direct3D 9 device needs to
// reach the SDL window behind a window handle. Every SDL window of the layer is made with
// SDL_WINDOW_OPENGL and is exactly the client area of its Win32 window, so a GL context
// made on it draws into the client area and nothing else.
#pragma once

#include <windows.h>

#include <SDL.h>

namespace win32 {

// Starts SDL's video and event subsystems once. The driver comes from SDL_VIDEODRIVER when
// it is set, else from WAYLAND_DISPLAY or DISPLAY, else it is "offscreen". False, after a
// line on standard error, when no driver can start.
bool ensure_video();

// True when windows appear on a real display (not the offscreen or dummy driver).
bool has_display();

// The SDL window behind a handle; nullptr for an unknown or destroyed one.
SDL_Window* sdl_window(HWND window);

// How many windows have been destroyed so far: while it is unchanged, an SDL window found
// through sdl_window is still there, and need not be looked up again.
unsigned long long destroyed_windows();

// Paints a window's client area in one colour for DefWindowProcA's WM_ERASEBKGND. Only a
// device's GL context can draw on the window, so the device that has one on it installs
// this; with none installed nothing is painted.
typedef void (*ErasePainter)(HWND window, float red, float green, float blue);
void set_erase_painter(ErasePainter painter);

}  // namespace win32
