// What a program keeps in and reads from a window (its user data, procedure, styles and
// extra bytes), and the thread's input state around the windows: the focus, the mouse
// capture, the foreground window, the cursor clip and the keyboard.
#include "internal.h"

#include <journal.h>

#include <cstring>

namespace win32 {

namespace {

HWND g_focus = nullptr;
HWND g_capture = nullptr;
HWND g_foreground = nullptr;
bool g_clipped = false;
RECT g_clip = {};

// The window's value at an index, as GetWindowLongPtr reads it; false for an index that
// names nothing of the window.
bool read_value(const Window& w, int index, size_t size, LONG_PTR* value) {
    switch (index) {
    case GWLP_WNDPROC: *value = reinterpret_cast<LONG_PTR>(w.procedure); return true;
    case GWLP_HINSTANCE: *value = reinterpret_cast<LONG_PTR>(w.window_class->instance); return true;
    case GWLP_HWNDPARENT: *value = 0; return true;
    case GWLP_ID: *value = 0; return true;
    case GWLP_USERDATA: *value = w.user_data; return true;
    case GWL_STYLE: {
        DWORD style = w.style;
        if (w.visible) style |= WS_VISIBLE;
        if (w.show_state == ShowState::Minimized) style |= WS_MINIMIZE;
        if (w.show_state == ShowState::Maximized) style |= WS_MAXIMIZE;
        *value = static_cast<LONG>(style);
        return true;
    }
    case GWL_EXSTYLE: *value = static_cast<LONG>(w.ex_style); return true;
    default: break;
    }
    // Extra bytes are read at any byte offset, little-endian as on Windows' processors.
    if (index < 0 || static_cast<size_t>(index) + size > w.extra.size()) return false;
    if (size == sizeof(LONG)) {
        LONG v;
        std::memcpy(&v, w.extra.data() + index, sizeof v);
        *value = v;
    } else {
        std::memcpy(value, w.extra.data() + index, sizeof *value);
    }
    return true;
}

// Stores a value and gives the one it replaces; false for an index that names nothing
// the program may set.
bool write_value(Window& w, int index, size_t size, LONG_PTR value, LONG_PTR* previous) {
    if (!read_value(w, index, size, previous)) return false;
    switch (index) {
    case GWLP_WNDPROC: w.procedure = reinterpret_cast<WNDPROC>(value); return true;
    case GWLP_USERDATA: w.user_data = value; return true;
    case GWL_STYLE:
        // The visible, minimised and maximised states are ShowWindow's to change.
        w.style = static_cast<DWORD>(value) & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        return true;
    case GWL_EXSTYLE: w.ex_style = static_cast<DWORD>(value); return true;
    case GWLP_HINSTANCE:
    case GWLP_HWNDPARENT:
    case GWLP_ID: return false;
    default: break;
    }
    if (size == sizeof(LONG)) {
        LONG v = static_cast<LONG>(value);
        std::memcpy(w.extra.data() + index, &v, sizeof v);
    } else {
        std::memcpy(w.extra.data() + index, &value, sizeof value);
    }
    return true;
}

LONG_PTR get_value(const char* name, HWND window, int index, size_t size) {
    journal::Call call(name);
    call.obj(window).arg(index);
    HRESULT fault;
    if (journal::inject(name, &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<LONG_PTR>(call.ret_value(0));
    }
    Window* w = find_window(window);
    if (!w) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<LONG_PTR>(call.ret_value(0));
    }
    LONG_PTR value = 0;
    if (!read_value(*w, index, size, &value)) {
        set_last_error(ERROR_INVALID_INDEX);
        return static_cast<LONG_PTR>(call.ret_value(0));
    }
    return static_cast<LONG_PTR>(call.ret_value(value));
}

LONG_PTR set_value(const char* name, HWND window, int index, size_t size, LONG_PTR value) {
    journal::Call call(name);
    call.obj(window).arg(index).arg(static_cast<long long>(value));
    HRESULT fault;
    if (journal::inject(name, &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<LONG_PTR>(call.ret_value(0));
    }
    Window* w = find_window(window);
    if (!w) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<LONG_PTR>(call.ret_value(0));
    }
    // As on Windows, success leaves the last error alone, so a previous value of 0 is told
    // from a failure only by clearing it first.
    LONG_PTR previous = 0;
    if (!write_value(*w, index, size, value, &previous)) {
        set_last_error(index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT || index == GWLP_ID
                           ? ERROR_INVALID_PARAMETER
                           : ERROR_INVALID_INDEX);
        return static_cast<LONG_PTR>(call.ret_value(0));
    }
    return static_cast<LONG_PTR>(call.ret_value(previous));
}

// Moves the focus, with the messages Windows sends: WM_KILLFOCUS to the window losing it
// (wParam the one gaining it), then WM_SETFOCUS to the one gaining it (wParam the other).
HWND move_focus(HWND to) {
    HWND from = g_focus;
    if (from == to) return from;
    g_focus = to;
    if (from) send(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    if (to && g_focus == to) send(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
    return from;
}

}  // namespace

void focus_on_display(HWND handle, bool gained) {
    // The messages come from the display's own events, posted; only the state moves here.
    if (gained) {
        g_foreground = handle;
        g_focus = handle;
    } else {
        if (g_foreground == handle) g_foreground = nullptr;
        if (g_focus == handle) g_focus = nullptr;
    }
}

void activated(HWND handle) {
    g_foreground = handle;
    if (!g_focus) g_focus = handle;
}

void forget_window_state(HWND handle) {
    if (g_focus == handle) g_focus = nullptr;
    if (g_capture == handle) g_capture = nullptr;
    if (g_foreground == handle) g_foreground = nullptr;
    kill_timers(handle);
}

}  // namespace win32

using namespace win32;

extern "C" {

LONG WINAPI GetWindowLongA(HWND window, int index) {
    return static_cast<LONG>(get_value("GetWindowLongA", window, index, sizeof(LONG)));
}

LONG WINAPI GetWindowLongW(HWND window, int index) { return GetWindowLongA(window, index); }

LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
    return static_cast<LONG>(set_value("SetWindowLongA", window, index, sizeof(LONG), value));
}

LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) { return SetWindowLongA(window, index, value); }

LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
    return get_value("GetWindowLongPtrA", window, index, sizeof(LONG_PTR));
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) { return GetWindowLongPtrA(window, index); }

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    return set_value("SetWindowLongPtrA", window, index, sizeof(LONG_PTR), value);
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    return SetWindowLongPtrA(window, index, value);
}

// Every procedure here takes the narrow messages, so there is no conversion to make
// between the two forms.
LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT WINAPI CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(procedure, window, message, wParam, lParam);
}

HWND WINAPI SetFocus(HWND window) {
    journal::Call call("SetFocus");
    call.obj(window);
    if (window && !find_window(window)) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<HWND>(call.ret_obj(nullptr));
    }
    return static_cast<HWND>(call.ret_obj(move_focus(window)));
}

HWND WINAPI GetFocus(void) { return g_focus; }

HWND WINAPI GetActiveWindow(void) { return g_foreground; }

HWND WINAPI GetForegroundWindow(void) { return g_foreground; }

BOOL WINAPI SetForegroundWindow(HWND window) {
    journal::Call call("SetForegroundWindow");
    call.obj(window);
    if (!find_window(window)) return static_cast<BOOL>(call.ret_value(FALSE));
    g_foreground = window;
    if (g_focus != window) move_focus(window);
    return static_cast<BOOL>(call.ret_value(TRUE));
}

HWND WINAPI SetCapture(HWND window) {
    journal::Call call("SetCapture");
    call.obj(window);
    HWND previous = g_capture;
    if (!find_window(window)) return static_cast<HWND>(call.ret_obj(previous));
    g_capture = window;
    if (previous && previous != window)
        send(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return static_cast<HWND>(call.ret_obj(previous));
}

BOOL WINAPI ReleaseCapture(void) {
    journal::Call call("ReleaseCapture");
    HWND previous = g_capture;
    g_capture = nullptr;
    if (previous) send(previous, WM_CAPTURECHANGED, 0, 0);
    return static_cast<BOOL>(call.ret_value(TRUE));
}

HWND WINAPI GetCapture(void) { return g_capture; }

BOOL WINAPI IsIconic(HWND window) {
    Window* w = find_window(window);
    return w && w->show_state == ShowState::Minimized;
}

BOOL WINAPI IsZoomed(HWND window) {
    Window* w = find_window(window);
    return w && w->show_state == ShowState::Maximized;
}

// The rectangle is kept and reported, but the cursor is not held inside it: SDL confines
// the mouse to a window only, and a game that clips does so to its own window, which
// relative mouse input serves better.
BOOL WINAPI ClipCursor(const RECT* rect) {
    g_clipped = rect != nullptr;
    if (rect) g_clip = *rect;
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
    if (!rect) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (g_clipped) {
        *rect = g_clip;
    } else {
        int width = 0, height = 0;
        if (!back::display_size(&width, &height)) width = height = 0;
        *rect = {0, 0, width, height};
    }
    return TRUE;
}

BOOL WINAPI GetKeyboardState(PBYTE state) {
    if (!state) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The high bit is the key being down; the low bit's toggle is not followed.
    for (int key = 0; key < 256; ++key) state[key] = back::key_down(key) ? 0x80 : 0;
    return TRUE;
}

UINT WINAPI MapVirtualKeyA(UINT code, UINT mapType) {
    if (mapType != MAPVK_VK_TO_CHAR) return 0;  // scan codes are not known here
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
    if (code >= VK_NUMPAD0 && code <= VK_NUMPAD9) return '0' + (code - VK_NUMPAD0);
    switch (code) {
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_SPACE: return ' ';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return ';';
    case VK_OEM_PLUS: return '=';
    case VK_OEM_COMMA: return ',';
    case VK_OEM_MINUS: return '-';
    case VK_OEM_PERIOD: return '.';
    case VK_OEM_2: return '/';
    case VK_OEM_3: return '`';
    case VK_OEM_4: return '[';
    case VK_OEM_5: return '\\';
    case VK_OEM_6: return ']';
    case VK_OEM_7: return '\'';
    default: return 0;
    }
}

UINT WINAPI MapVirtualKeyW(UINT code, UINT mapType) { return MapVirtualKeyA(code, mapType); }

}  // extern "C"
