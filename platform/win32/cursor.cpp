// Icons and cursors. A program has no resources here, so only the system's own icons and
// cursors load; each is a fixed handle. The cursor shown over a window is SDL's.
#include "internal.h"

#include <journal.h>

namespace {

using namespace win32;

constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND_CODE = 1814;

// The system's icons and cursors are numbered resources from 32512 up.
bool system_resource(LPCSTR name, int first, int last) {
    if (!IS_INTRESOURCE(name)) return false;
    int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    return id >= first && id <= last;
}

template <typename Handle>
Handle system_handle(uintptr_t base, LPCSTR name) {
    return reinterpret_cast<Handle>(base + (reinterpret_cast<ULONG_PTR>(name) - 32512) * 0x10);
}

HCURSOR g_cursor = nullptr;
POINT g_mouse = {0, 0};  // where SetCursorPos put the mouse, where SDL cannot say
int g_cursor_count = 0;  // ShowCursor's display count: the cursor shows while it is >= 0

}  // namespace

extern "C" {

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    journal::Call call("LoadIconA");
    call.obj(instance);
    if (HRESULT fault; journal::inject("LoadIconA", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<HICON>(call.ret_obj(nullptr));
    }
    if (!instance && system_resource(iconName, 32512, 32518))
        return static_cast<HICON>(call.ret_obj(system_handle<HICON>(0x10003, iconName)));
    set_last_error(ERROR_RESOURCE_NAME_NOT_FOUND_CODE);
    return static_cast<HICON>(call.ret_obj(nullptr));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    journal::Call call("LoadCursorA");
    call.obj(instance);
    if (HRESULT fault; journal::inject("LoadCursorA", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<HCURSOR>(call.ret_obj(nullptr));
    }
    if (!instance && system_resource(cursorName, 32512, 32651))
        return static_cast<HCURSOR>(call.ret_obj(system_handle<HCURSOR>(0x20003, cursorName)));
    set_last_error(ERROR_RESOURCE_NAME_NOT_FOUND_CODE);
    return static_cast<HCURSOR>(call.ret_obj(nullptr));
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    journal::Call call("SetCursor");
    call.obj(cursor);
    HCURSOR previous = g_cursor;
    g_cursor = cursor;
    return static_cast<HCURSOR>(call.ret_obj(previous));
}

int WINAPI ShowCursor(BOOL show) {
    journal::Call call("ShowCursor");
    call.arg(show);
    g_cursor_count += show ? 1 : -1;
    back::show_cursor(g_cursor_count >= 0);
    return static_cast<int>(call.ret_value(g_cursor_count));
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int x, y;
    if (back::mouse_position(&x, &y)) g_mouse = {x, y};
    *point = g_mouse;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    journal::Call call("SetCursorPos");
    call.arg(x).arg(y);
    if (HRESULT fault; journal::inject("SetCursorPos", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    back::move_mouse(x, y);
    g_mouse = {x, y};
    return static_cast<BOOL>(call.ret_value(TRUE));
}

SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    // The high bit says the key is down now; the low bit's "pressed since the last call"
    // is not kept, as Windows itself does not promise it.
    return back::key_down(virtualKey) ? static_cast<SHORT>(0x8000) : 0;
}

void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR) {
    journal::Call call("keybd_event");
    call.arg(static_cast<unsigned>(bVk)).arg(static_cast<unsigned>(bScan)).arg(dwFlags).done();
    back::synthesize_key(bVk, bScan, (dwFlags & KEYEVENTF_KEYUP) != 0);
}

namespace {

// MK_ flags of the buttons and modifier keys held now, as mouse messages carry them.
WPARAM mouse_keys_held() {
    WPARAM keys = 0;
    if (back::key_down(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (back::key_down(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (back::key_down(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (back::key_down(VK_SHIFT)) keys |= MK_SHIFT;
    if (back::key_down(VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
}

// The window a mouse message at a screen point goes to, and the point in its client area:
// the capture's holder wherever the cursor is, else the foreground window under it.
HWND mouse_target(POINT screen, POINT* client) {
    HWND target = GetCapture();
    *client = screen;
    if (target) return ScreenToClient(target, client) ? target : nullptr;
    target = GetForegroundWindow();
    Window* w = find_window(target);
    if (!w || !ScreenToClient(target, client)) return nullptr;
    const bool inside = client->x >= 0 && client->y >= 0 && client->x < client_width(*w) && client->y < client_height(*w);
    return inside ? target : nullptr;
}

}  // namespace

void WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData, ULONG_PTR) {
    journal::Call call("mouse_event");
    call.arg(dwFlags).arg(dx).arg(dy).arg(dwData).done();
    POINT at;
    GetCursorPos(&at);
    if (dwFlags & MOUSEEVENTF_MOVE) {
        if (dwFlags & MOUSEEVENTF_ABSOLUTE) {
            int width = 1024, height = 768;
            back::display_size(&width, &height);
            at = {static_cast<LONG>((static_cast<int64_t>(dx & 0xffff) * width) >> 16),
                  static_cast<LONG>((static_cast<int64_t>(dy & 0xffff) * height) >> 16)};
        } else {
            at.x += static_cast<LONG>(dx);
            at.y += static_cast<LONG>(dy);
        }
        back::move_mouse(at.x, at.y);
        g_mouse = at;
    }
    POINT client;
    HWND target = mouse_target(at, &client);
    const LPARAM where = MAKELPARAM(client.x, client.y);
    // Uncaptured, each mouse message is first offered to the window as WM_SETCURSOR, sent,
    // so that it may set the cursor for what is under it.
    const bool captured = GetCapture() != nullptr;
    auto deliver = [&](UINT message) {
        if (!target) return;
        if (!captured) send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, message));
        post(target, message, mouse_keys_held(), where);
    };
    if (dwFlags & MOUSEEVENTF_MOVE) deliver(WM_MOUSEMOVE);
    struct Button {
        DWORD flag;
        int key;
        UINT message;
        bool up;
    };
    static const Button buttons[] = {
        {MOUSEEVENTF_LEFTDOWN, VK_LBUTTON, WM_LBUTTONDOWN, false},
        {MOUSEEVENTF_LEFTUP, VK_LBUTTON, WM_LBUTTONUP, true},
        {MOUSEEVENTF_RIGHTDOWN, VK_RBUTTON, WM_RBUTTONDOWN, false},
        {MOUSEEVENTF_RIGHTUP, VK_RBUTTON, WM_RBUTTONUP, true},
        {MOUSEEVENTF_MIDDLEDOWN, VK_MBUTTON, WM_MBUTTONDOWN, false},
        {MOUSEEVENTF_MIDDLEUP, VK_MBUTTON, WM_MBUTTONUP, true},
    };
    for (const Button& b : buttons) {
        if (!(dwFlags & b.flag)) continue;
        back::synthesize_button(b.key, b.up);
        deliver(b.message);
    }
}

SHORT WINAPI GetKeyState(int virtualKey) {
    return back::key_down(virtualKey) ? static_cast<SHORT>(0x8000) : 0;
}

}  // extern "C"
