// DefWindowProcA: what Windows does with a message that the window procedure passes on.
// The close paths meet here: Alt+F4 becomes WM_SYSCOMMAND with SC_CLOSE, that becomes
// WM_CLOSE, and WM_CLOSE destroys the window.
#include "internal.h"

#include <journal.h>

using namespace win32;

namespace {

// Bit 29 of a key message's lParam: the Alt key was down.
constexpr LPARAM kAltDown = LPARAM(1) << 29;

LRESULT default_processing(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = find_window(window);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {  // the low four bits are Windows' own
        case SC_CLOSE: send(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: show(*w, SW_MINIMIZE); break;
        case SC_MAXIMIZE: show(*w, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: show(*w, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & kAltDown)) send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Nonzero says the background was erased, which it is only with a class brush.
        COLORREF color;
        HBRUSH brush = w->window_class ? w->window_class->background : nullptr;
        if (!brush_color(brush, &color)) return 0;
        back::fill_client(window, w->sdl, color);
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace

extern "C" LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    journal::Call call("DefWindowProcA");
    call.obj(window).arg(message).arg(static_cast<unsigned long long>(wParam)).arg(static_cast<long long>(lParam));
    return static_cast<LRESULT>(call.ret_value(default_processing(window, message, wParam, lParam)));
}
