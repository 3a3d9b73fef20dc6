// The soak run's probes, on only when ORV_SOAK or ORV_RESIZE_EVERY is set: the resident
// memory after 1,000 presents and at the last one, the errors a GL debug context reports,
// a window resized every few presents, and keys typed between frames (ORV_KEYS).
#pragma once

#include <windows.h>

namespace d3d9 {

// ORV_SOAK=debug: the context is made with the debug flag and its errors are counted. A
// debug context is synchronous, so the memory figures come from a run without it.
bool soak_debug_context();
// Installs the error counter on the current (debug) context.
void soak_watch_gl_errors();
// After each present; `last` is the present after which the program is asked to close.
void soak_after_present(HWND window, unsigned presents, unsigned last);

}  // namespace d3d9
