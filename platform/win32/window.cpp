// Windows: creation with its messages, destruction, showing, size and position, and the
// title. The outer rectangle is the window's truth; the client area is that rectangle less
// the fixed frame a captioned window has at 96 dpi, and it is the SDL window's size.
#include "internal.h"

#include <journal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace win32 {

namespace {

// Owns each window under its handle. The Window sits behind a unique_ptr, so its address stays the
// same while the table grows, and a pointer from find_window holds until release erases the entry.
std::unordered_map<HWND, std::unique_ptr<Window>>& windows() {
    static std::unordered_map<HWND, std::unique_ptr<Window>> table;
    return table;
}

// Handles are never reused, so that a stale handle is always recognised as such.
uintptr_t g_next_handle = 0x10020;
// Lies below the first handle given out (0x10020), so it never collides with a window. It has no
// entry in the table: find_window gives nullptr for it, and a function that accepts the desktop
// has to test for it before the lookup.
HWND const kDesktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

WPARAM size_kind(ShowState state) {
    switch (state) {
    case ShowState::Minimized: return SIZE_MINIMIZED;
    case ShowState::Maximized: return SIZE_MAXIMIZED;
    case ShowState::Normal: break;
    }
    return SIZE_RESTORED;
}

// The lParam of WM_SIZE: client width in the low word, height in the high word, 16 bits each. A
// minimised window gives 0 by 0.
LPARAM size_param(const Window& window) {
    return MAKELPARAM(client_width(window), client_height(window));
}

// The client area's top left corner on the screen, packed as WM_MOVE carries it. Each half keeps
// only 16 bits, so a reader must sign-extend it: a left of -100 is stored as 0xFF9C and comes back
// as -100 only through a cast to short.
LPARAM client_origin(const Window& window) {
    int left = window.outer.left + (window.framed ? kFrameLeft : 0);
    int top = window.outer.top + (window.framed ? kFrameTop : 0);
    return MAKELPARAM(left, top);
}

// The inverse of client_width and client_height: the top left corner stays, and the right and
// bottom edges move so that the client area gets the given size once the frame is taken off again.
void set_client_size(Window& window, int width, int height) {
    window.outer.right = window.outer.left + width + (window.framed ? kFrameLeft + kFrameRight : 0);
    window.outer.bottom = window.outer.top + height + (window.framed ? kFrameTop + kFrameBottom : 0);
}

// Only ever grows. A caller that remembers an SDL_Window compares this count to learn whether its
// pointer may have gone stale.
unsigned long long g_destroyed_windows = 0;

// Drops a window without sending it anything; the messages are the caller's part. An unknown
// handle is ignored, so calling this after a procedure has already destroyed the window does no
// harm.
void release(HWND handle) {
    auto it = windows().find(handle);
    if (it == windows().end()) return;
    ++g_destroyed_windows;
    Window& window = *it->second;
    forget_messages(handle);
    // Clears the focus, capture and foreground if they name this handle and stops its timers, so
    // that nothing is directed at a window that is gone.
    forget_window_state(handle);
    if (window.sdl) back::destroy_window(window.sdl);
    // Pairs with the increment in CreateWindowExA. It has to come before the erase, which frees
    // the Window that the class is reached through.
    window.window_class->windows--;
    windows().erase(it);
}

// The full teardown: hide, WM_DESTROY, WM_NCDESTROY, then release. False for an unknown handle or
// a window already on its way out. The Window is freed on return, so a caller must not use a
// pointer or reference to it afterwards.
bool destroy(HWND handle) {
    Window* window = find_window(handle);
    if (!window || window->destroying) return false;
    // Set before any message goes out, so that a procedure calling DestroyWindow from its
    // WM_DESTROY gets a failure instead of starting a second teardown inside the first.
    window->destroying = true;
    if (window->visible) {
        back::show_window(window->sdl, false);
        window->visible = false;
    }
    // WM_DESTROY comes while the window still exists, so that what was made on it
    // (a device, a context) can be released there.
    send(handle, WM_DESTROY, 0, 0);
    // Still sent before release, because send finds the procedure through the table.
    send(handle, WM_NCDESTROY, 0, 0);
    release(handle);
    return true;
}

}  // namespace

unsigned long long destroyed_windows() { return g_destroyed_windows; }

// Gives nullptr for null, for the desktop and for a destroyed window. The pointer lasts only as
// long as the window does, and any message sent may run code that destroys it; hence the repeated
// lookups after send throughout this file.
Window* find_window(HWND handle) {
    if (!handle) return nullptr;
    auto it = windows().find(handle);
    return it == windows().end() ? nullptr : it->second.get();
}

HWND desktop_window() { return kDesktop; }

// Finds a visible window that is waiting for a paint: the filter itself if one is given, else the
// first met in the table, whose order is unspecified. The request is left pending; clearing
// needs_paint is up to others.
Window* find_paint_window(HWND filter) {
    if (filter) {
        Window* w = find_window(filter);
        return w && w->visible && w->needs_paint ? w : nullptr;
    }
    for (auto& [handle, w] : windows())
        if (w->visible && w->needs_paint) return w.get();
    return nullptr;
}

// A window without WS_POPUP has a frame whatever else is set, so style 0 (WS_OVERLAPPED) is
// framed. With WS_POPUP a single bit of WS_CAPTION or WS_THICKFRAME is enough. Creation,
// SetWindowPos and AdjustWindowRect all decide through this function and so agree on the sizes.
bool has_frame(DWORD style) {
    return !(style & WS_POPUP) || (style & (WS_CAPTION | WS_THICKFRAME));
}

// Derived from the outer rectangle on each call rather than stored. Minimising leaves that
// rectangle alone, so the 0 must come from the state; an outer width smaller than the frame also
// gives 0, never a negative size.
int client_width(const Window& window) {
    if (window.show_state == ShowState::Minimized) return 0;
    int frame = window.framed ? kFrameLeft + kFrameRight : 0;
    return std::max(0, static_cast<int>(window.outer.right - window.outer.left) - frame);
}

int client_height(const Window& window) {
    if (window.show_state == ShowState::Minimized) return 0;
    int frame = window.framed ? kFrameTop + kFrameBottom : 0;
    return std::max(0, static_cast<int>(window.outer.bottom - window.outer.top) - frame);
}

// Calls the procedure directly, before returning, where post only queues. An unknown window or one
// with no procedure yields 0, which CreateWindowExA reads as a refusal of WM_NCCREATE. On return
// the window may no longer exist.
LRESULT send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = find_window(handle);
    if (!window || !window->procedure) return 0;
    return window->procedure(handle, message, wParam, lParam);
}

// Applies a show command in three steps: visibility, then the minimised or maximised state, then
// activation. The procedure runs in between and may destroy the window, so past the first send
// only the handle is used, with a new lookup each time, and not the reference passed in. The
// result is the visibility before the call.
bool show(Window& window, int command) {
    bool was_visible = window.visible;
    HWND handle = window.handle;
    bool visible = command != SW_HIDE;
    if (visible != was_visible) {
        // Sent before the flag changes, so a procedure that asks IsWindowVisible here still gets
        // the old answer.
        send(handle, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
        Window* w = find_window(handle);
        if (!w) return was_visible;
        w->visible = visible;
        if (visible) {
            w->style |= WS_VISIBLE;
            // A window that has just appeared needs its whole client area erased and painted, even
            // if nobody invalidated it.
            w->needs_paint = true;
            w->needs_erase = true;
        } else {
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        }
        back::show_window(w->sdl, visible);
    }
    Window* w = find_window(handle);
    if (!w) return was_visible;
    ShowState state = w->show_state;
    switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        // The display is asked only for a real change; minimising a minimised window does nothing
        // here and sends no WM_SIZE.
        if (state != ShowState::Minimized) back::minimize_window(w->sdl);
        state = ShowState::Minimized;
        break;
    case SW_SHOWMAXIMIZED:
        if (state != ShowState::Maximized) back::maximize_window(w->sdl);
        state = ShowState::Maximized;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        if (state != ShowState::Normal) back::restore_window(w->sdl);
        state = ShowState::Normal;
        break;
    // SW_HIDE, SW_SHOW, SW_SHOWNA and SW_SHOWNOACTIVATE change visibility alone and keep a
    // minimised or maximised state.
    default:
        break;
    }
    if (state != w->show_state) {
        // Stored before the message because size_param reads it: a window being minimised has to
        // report 0 by 0. It also makes show_state_on_display return early if the display later
        // reports this same state, so the program gets one WM_SIZE and not two.
        w->show_state = state;
        send(handle, WM_SIZE, size_kind(state), size_param(*w));
    }
    // Only these commands make the window the foreground one. SW_SHOWNA, which place uses for
    // SWP_SHOWWINDOW, and the minimising commands leave the foreground as it was.
    switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        if (find_window(handle)) activated(handle);
        break;
    default: break;
    }
    return was_visible;
}

// Takes the position reported by the display, which is that of the client area, and moves the
// outer rectangle to match without changing its size.
void moved_on_display(Window& window, int client_x, int client_y) {
    int left = client_x - (window.framed ? kFrameLeft : 0);
    int top = client_y - (window.framed ? kFrameTop : 0);
    // place stores the new rectangle before it asks the display to move, so the display's report
    // of that same move ends here and WM_MOVE is not given twice.
    if (left == window.outer.left && top == window.outer.top) return;
    int width = window.outer.right - window.outer.left;
    int height = window.outer.bottom - window.outer.top;
    window.outer = {left, top, left + width, top + height};
    post(window.handle, WM_MOVE, 0, client_origin(window));
}

// The counterpart of moved_on_display for the size; a report that matches the stored client size
// is likewise dropped.
void resized_on_display(Window& window, int width, int height) {
    // A size reported while minimised is ignored, so the outer rectangle keeps the dimensions the
    // window had before and will have when restored.
    if (window.show_state == ShowState::Minimized) return;
    if (width == client_width(window) && height == client_height(window)) return;
    set_client_size(window, width, height);
    post(window.handle, WM_SIZE, size_kind(window.show_state), size_param(window));
}

// Runs the same teardown as DestroyWindow, with its messages sent at once and not posted. A window
// already being destroyed is left alone. The reference is dead afterwards.
void destroyed_on_display(Window& window) { destroy(window.handle); }

// Records a change of state made on the display's side. The state is stored first so that the
// posted size fits it, 0 by 0 when minimised.
void show_state_on_display(Window& window, ShowState state) {
    if (state == window.show_state) return;
    window.show_state = state;
    post(window.handle, WM_SIZE, size_kind(state), size_param(window));
}

}  // namespace win32

using namespace win32;

namespace {

// Sets the last error and writes FALSE to the journal in one step. succeed, below, leaves the last
// error as it was.
BOOL fail(journal::Call& call, DWORD error) {
    set_last_error(error);
    return static_cast<BOOL>(call.ret_value(FALSE));
}

BOOL succeed(journal::Call& call) { return static_cast<BOOL>(call.ret_value(TRUE)); }

// The fallible calls of this file, with the fault a test may inject into each.
bool injected(const char* name, journal::Call& call, BOOL* result) {
    // Written by inject only when it returns true. In the same way *result is set only when this
    // function returns true, so callers test the return value before using it.
    HRESULT fault;
    if (!journal::inject(name, &fault)) return false;
    *result = fail(call, error_from_fault(fault));
    return true;
}

// SetWindowPos without its journal line. The z-order is the display's business;
// position, size and visibility are honoured.
void place(HWND window, int x, int y, int cx, int cy, UINT flags) {
    // Not tested for null: callers must have checked that the window exists.
    Window* w = find_window(window);
    // A copy, since the rectangle is overwritten below while the comparisons for moved and sized
    // still need the old edges.
    RECT before = w->outer;
    int left = flags & SWP_NOMOVE ? before.left : x;
    int top = flags & SWP_NOMOVE ? before.top : y;
    int width = flags & SWP_NOSIZE ? before.right - before.left : std::max(0, cx);
    int height = flags & SWP_NOSIZE ? before.bottom - before.top : std::max(0, cy);
    // Stored before the display is called and before any message, so that the procedure and the
    // display's own reports both meet the new rectangle.
    w->outer = {left, top, left + width, top + height};
    bool moved = left != before.left || top != before.top;
    bool sized = width != before.right - before.left || height != before.bottom - before.top;
    // A style set with SetWindowLong takes effect on the frame here, as on Windows: the
    // client area then moves and changes size within the same outer rectangle.
    if ((flags & SWP_FRAMECHANGED) && has_frame(w->style) != w->framed) {
        // With the outer rectangle unchanged, gaining a frame moves the client area right by
        // kFrameLeft and down by kFrameTop, and narrows it by kFrameLeft + kFrameRight. Both flags
        // are therefore set even when the outer edges did not move.
        w->framed = !w->framed;
        back::set_window_bordered(w->sdl, w->framed);
        moved = sized = true;
    }
    if (moved)
        back::set_window_position(w->sdl, left + (w->framed ? kFrameLeft : 0),
                                  top + (w->framed ? kFrameTop : 0));
    // The SDL window is only the client area, so it gets the client size, computed after any
    // change of framed.
    if (sized) back::set_window_size(w->sdl, client_width(*w), client_height(*w));
    // As on Windows, the procedure hears of the change before the call returns.
    if (sized) send(window, WM_SIZE, size_kind(w->show_state), size_param(*w));
    // The WM_SIZE just sent may have destroyed the window, or moved it: the new lookup covers the
    // first, and reading the origin afresh gives the second its current position.
    if (moved && (w = find_window(window))) send(window, WM_MOVE, 0, client_origin(*w));
    if ((w = find_window(window))) {
        if (flags & SWP_SHOWWINDOW)
            show(*w, SW_SHOWNA);
        else if (flags & SWP_HIDEWINDOW)
            show(*w, SW_HIDE);
    }
}

}  // namespace

extern "C" {

// Builds the window hidden, enters it in the table, then runs the creation messages in order:
// WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, and the showing if WS_VISIBLE was asked for. Each may
// run code that destroys the window, so each step looks the handle up again, and the call fails if
// the window does not survive to the end.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    journal::Call call("CreateWindowExA");
    call.arg(exStyle).str(className).str(windowName).arg(style).arg(x).arg(y).arg(width).arg(height);
    call.obj(parent).obj(menu).obj(instance).obj(param);
    auto fail_create = [&](DWORD error) {
        set_last_error(error);
        return static_cast<HWND>(call.ret_obj(nullptr));
    };
    HRESULT fault;
    if (journal::inject("CreateWindowExA", &fault)) return fail_create(error_from_fault(fault));

    WindowClass* window_class = find_class(className, instance);
    if (!window_class) return fail_create(ERROR_CANNOT_FIND_WND_CLASS);
    // The parent is only checked and passed on in the CREATESTRUCT; the Window keeps no link to
    // it.
    if (parent && parent != kDesktop && !find_window(parent))
        return fail_create(ERROR_INVALID_WINDOW_HANDLE);
    if (style & WS_CHILD) {
        report("could not create the window: child windows are not supported");
        return fail_create(ERROR_INVALID_PARAMETER);
    }

    auto owned = std::make_unique<Window>();
    Window& window = *owned;
    window.handle = reinterpret_cast<HWND>(g_next_handle);
    // Advanced even if creation fails further down, so a handle that was once assigned is not
    // given to a later window.
    g_next_handle += 0x10;
    window.window_class = window_class;
    window.procedure = window_class->procedure;
    window.extra.assign(static_cast<size_t>(window_class->extra_bytes), 0);
    // Held back until show adds it at the end. The window thus starts as hidden, and show sees a
    // change and sends WM_SHOWWINDOW.
    window.style = style & ~static_cast<DWORD>(WS_VISIBLE);
    window.ex_style = exStyle;
    window.title = windowName ? windowName : "";
    window.framed = has_frame(style);
    // CW_USEDEFAULT in x lets the display place the window; in width it picks a size.
    bool default_position = x == CW_USEDEFAULT;
    // With CW_USEDEFAULT in x the y argument is ignored. Zero stands in until the display's choice
    // is read back below.
    if (default_position) x = y = 0;
    // A default width replaces the height too, whatever was passed for it. The 640 by 480 is the
    // outer size, so a framed window has a smaller client area.
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    window.outer = {x, y, x + std::max(0, width), y + std::max(0, height)};

    back::NewWindow shape = {};
    shape.handle = window.handle;
    shape.title = window.title.c_str();
    // The display's window is the client area, so it is offset by the frame and takes the client
    // size rather than the requested outer one.
    shape.x = x + (window.framed ? kFrameLeft : 0);
    shape.y = y + (window.framed ? kFrameTop : 0);
    shape.width = client_width(window);
    shape.height = client_height(window);
    shape.default_position = default_position;
    shape.resizable = (style & WS_THICKFRAME) != 0;
    shape.borderless = !window.framed;
    shape.topmost = (exStyle & WS_EX_TOPMOST) != 0;
    std::string error;
    window.sdl = back::create_window(shape, &error);
    // Nothing needs undoing here: the window is not yet in the table or counted in its class, and
    // the unique_ptr frees it.
    if (!window.sdl) {
        report("could not create the window: %s", error.c_str());
        return fail_create(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (default_position) {
        // The display reports where it put the client area; taking the frame off gives the outer
        // corner. The size is worked out from the old rectangle, as the right side is complete
        // before the assignment.
        int cx, cy;
        back::get_window_position(window.sdl, &cx, &cy);
        int left = cx - (window.framed ? kFrameLeft : 0);
        int top = cy - (window.framed ? kFrameTop : 0);
        window.outer = {left, top, left + (window.outer.right - window.outer.left),
                        top + (window.outer.bottom - window.outer.top)};
    }

    HWND handle = window.handle;
    // The count and the table entry must precede the first message, because send finds the
    // procedure through the table. From here on a failure has to go through release or destroy,
    // which undo both.
    window_class->windows++;
    windows().emplace(handle, std::move(owned));
    journal::new_object(handle);

    // Lives on this stack frame, so a procedure may use the pointer only while handling
    // WM_NCCREATE and WM_CREATE. The size in it has the defaults already filled in.
    CREATESTRUCTA create = {};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    LPARAM create_param = reinterpret_cast<LPARAM>(&create);
    // A refusal here gets WM_NCDESTROY but no WM_DESTROY, since WM_CREATE was never sent. If the
    // procedure destroyed the window itself, both calls below find no entry and do nothing.
    if (!send(handle, WM_NCCREATE, 0, create_param)) {
        send(handle, WM_NCDESTROY, 0, 0);
        release(handle);
        return fail_create(ERROR_INVALID_PARAMETER);
    }
    // Only -1 refuses WM_CREATE; 0 and other values go on. The refusal takes the full teardown, so
    // WM_DESTROY can release what the procedure had set up by then.
    if (!find_window(handle) || send(handle, WM_CREATE, 0, create_param) == -1) {
        destroy(handle);
        return fail_create(ERROR_INVALID_PARAMETER);
    }
    Window* created = find_window(handle);
    if (!created) return fail_create(ERROR_INVALID_WINDOW_HANDLE);
    send(handle, WM_SIZE, SIZE_RESTORED, size_param(*created));
    if ((created = find_window(handle))) send(handle, WM_MOVE, 0, client_origin(*created));
    if ((created = find_window(handle)) && (style & WS_VISIBLE)) {
        // WS_MINIMIZE wins when both states are asked for. Without WS_VISIBLE neither has an
        // effect here.
        int command = style & WS_MINIMIZE ? SW_SHOWMINIMIZED
                      : style & WS_MAXIMIZE ? SW_SHOWMAXIMIZED
                                           : SW_SHOW;
        show(*created, command);
    }
    if (!find_window(handle)) return fail_create(ERROR_INVALID_WINDOW_HANDLE);
    return static_cast<HWND>(call.ret_obj(handle));
}

BOOL WINAPI DestroyWindow(HWND window) {
    journal::Call call("DestroyWindow");
    call.obj(window);
    BOOL result;
    if (injected("DestroyWindow", call, &result)) return result;
    // Fails for the desktop, which has no table entry, and for a window whose teardown is already
    // running.
    if (!find_window(window) || !destroy(window)) return fail(call, ERROR_INVALID_WINDOW_HANDLE);
    return succeed(call);
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    journal::Call call("ShowWindow");
    call.obj(window).arg(command);
    Window* w = find_window(window);
    if (!w) {
        // FALSE is also the normal answer for a window that was hidden, so only the last error
        // marks this as a failure.
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    if (command < SW_HIDE || command > SW_SHOWDEFAULT) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    // The result is whether the window was visible before, not success.
    return static_cast<BOOL>(call.ret_value(show(*w, command) ? TRUE : FALSE));
}

BOOL WINAPI UpdateWindow(HWND window) {
    journal::Call call("UpdateWindow");
    call.obj(window);
    BOOL result;
    if (injected("UpdateWindow", call, &result)) return result;
    Window* w = find_window(window);
    if (!w) return fail(call, ERROR_INVALID_WINDOW_HANDLE);
    if (w->visible && w->needs_paint) {
        // Cleared before the message so that an InvalidateRect made while painting stays pending,
        // and so that an UpdateWindow from inside the handler does not send WM_PAINT again.
        w->needs_paint = false;
        send(window, WM_PAINT, 0, 0);
    }
    return succeed(call);
}

BOOL WINAPI IsWindow(HWND window) {
    journal::Call call("IsWindow");
    call.obj(window);
    return static_cast<BOOL>(call.ret_value(window == kDesktop || find_window(window)));
}

BOOL WINAPI IsWindowVisible(HWND window) {
    journal::Call call("IsWindowVisible");
    call.obj(window);
    if (window == kDesktop) return static_cast<BOOL>(call.ret_value(TRUE));
    Window* w = find_window(window);
    return static_cast<BOOL>(call.ret_value(w && w->visible));
}

HWND WINAPI GetDesktopWindow(void) {
    journal::Call call("GetDesktopWindow");
    return static_cast<HWND>(call.ret_obj(kDesktop));
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    journal::Call call("GetClientRect");
    call.obj(window);
    BOOL result;
    if (injected("GetClientRect", call, &result)) return result;
    if (!rect) return fail(call, ERROR_INVALID_PARAMETER);
    if (window == kDesktop) {
        int width = 1024, height = 768;  // what a display of unknown size is taken to be
        back::display_size(&width, &height);
        *rect = {0, 0, width, height};
        return succeed(call);
    }
    // For a minimised window this is an empty rectangle, while GetWindowRect still gives the full
    // outer one.
    Window* w = find_window(window);
    if (!w) return fail(call, ERROR_INVALID_WINDOW_HANDLE);
    *rect = {0, 0, client_width(*w), client_height(*w)};
    return succeed(call);
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    journal::Call call("GetWindowRect");
    call.obj(window);
    BOOL result;
    if (injected("GetWindowRect", call, &result)) return result;
    if (!rect) return fail(call, ERROR_INVALID_PARAMETER);
    if (window == kDesktop) {
        int width = 1024, height = 768;
        back::display_size(&width, &height);
        *rect = {0, 0, width, height};
        return succeed(call);
    }
    Window* w = find_window(window);
    if (!w) return fail(call, ERROR_INVALID_WINDOW_HANDLE);
    *rect = w->outer;
    return succeed(call);
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    journal::Call call("SetWindowPos");
    call.obj(window).obj(insertAfter).arg(x).arg(y).arg(cx).arg(cy).arg(flags);
    BOOL result;
    if (injected("SetWindowPos", call, &result)) return result;
    if (!find_window(window)) return fail(call, ERROR_INVALID_WINDOW_HANDLE);
    // insertAfter goes no further than the journal. The call succeeds even if the procedure
    // destroys the window during the messages sent by place.
    place(window, x, y, cx, cy, flags);
    return succeed(call);
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    journal::Call call("MoveWindow");
    call.obj(window).arg(x).arg(y).arg(width).arg(height).arg(repaint);
    BOOL result;
    if (injected("MoveWindow", call, &result)) return result;
    if (!find_window(window)) return fail(call, ERROR_INVALID_WINDOW_HANDLE);
    place(window, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Looked up again because the messages sent by place may have destroyed the window.
    if (repaint)
        if (Window* w = find_window(window)) w->needs_paint = w->needs_erase = true;
    return succeed(call);
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    journal::Call call("SetWindowTextA");
    call.obj(window).str(text);
    BOOL result;
    if (injected("SetWindowTextA", call, &result)) return result;
    Window* w = find_window(window);
    if (!w) return fail(call, ERROR_INVALID_WINDOW_HANDLE);
    // Kept here as well as handed to the display, since GetWindowTextA answers from this copy. A
    // null text clears the title.
    w->title = text ? text : "";
    back::set_window_title(w->sdl, w->title.c_str());
    return succeed(call);
}

int WINAPI GetWindowTextA(HWND window, LPSTR text, int maxCount) {
    journal::Call call("GetWindowTextA");
    call.obj(window).arg(maxCount);
    Window* w = find_window(window);
    HRESULT fault;
    if (!w || journal::inject("GetWindowTextA", &fault)) {
        // inject is not reached when the window is unknown, so fault may be read only when w is
        // set.
        set_last_error(w ? error_from_fault(fault) : ERROR_INVALID_WINDOW_HANDLE);
        if (text && maxCount > 0) text[0] = '\0';
        return static_cast<int>(call.ret_value(0));
    }
    if (!text || maxCount <= 0) return static_cast<int>(call.ret_value(0));
    // One place is kept for the terminator: with the title "Hello" and a maxCount of 4, "Hel" is
    // copied, the zero follows, and 3 is returned.
    size_t count = std::min(w->title.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(text, w->title.data(), count);
    text[count] = '\0';
    return static_cast<int>(call.ret_value(static_cast<long long>(count)));
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    journal::Call call("InvalidateRect");
    call.obj(window).arg(erase);
    (void)rect;  // the whole client area is painted again either way
    Window* w = find_window(window);
    if (!w) return fail(call, ERROR_INVALID_WINDOW_HANDLE);
    if (HRESULT fault; journal::inject("InvalidateRect", &fault)) return static_cast<BOOL>(call.ret_value(FALSE));
    w->needs_paint = true;
    // Without erase, an earlier request to erase stays in force and is not cancelled.
    if (erase) w->needs_erase = true;
    return succeed(call);
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
    journal::Call call("ValidateRect");
    call.obj(window);
    (void)rect;
    Window* w = find_window(window);
    if (!w) return fail(call, ERROR_INVALID_WINDOW_HANDLE);
    if (HRESULT fault; journal::inject("ValidateRect", &fault)) return static_cast<BOOL>(call.ret_value(FALSE));
    w->needs_paint = false;
    w->needs_erase = false;
    return succeed(call);
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
    Window* w = find_window(window);
    if (!w || !point) {
        set_last_error(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const LPARAM origin = client_origin(*w);
    // The cast restores the sign lost in the packing, so a window partly left of or above the
    // screen's origin converts correctly. ScreenToClient subtracts the same values and is the
    // exact inverse.
    point->x += static_cast<short>(LOWORD(origin));
    point->y += static_cast<short>(HIWORD(origin));
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
    Window* w = find_window(window);
    if (!w || !point) {
        set_last_error(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const LPARAM origin = client_origin(*w);
    point->x -= static_cast<short>(LOWORD(origin));
    point->y -= static_cast<short>(HIWORD(origin));
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    (void)exStyle;  // none of the extended styles this layer knows changes the frame
    // No journal call is made here, so the journal shows this as AdjustWindowRect.
    return AdjustWindowRect(rect, style, menu);
}

int WINAPI GetSystemMetrics(int index) {
    journal::Call call("GetSystemMetrics");
    call.arg(index);
    if (HRESULT fault; journal::inject("GetSystemMetrics", &fault)) return static_cast<int>(call.ret_value(0));
    int width = 1024, height = 768;
    switch (index) {
    case SM_CXSCREEN: back::display_size(&width, &height); return static_cast<int>(call.ret_value(width));
    case SM_CYSCREEN: back::display_size(&width, &height); return static_cast<int>(call.ret_value(height));
    // Every metric but the screen's width and height is answered with 0, and the last error is not
    // set.
    default: return static_cast<int>(call.ret_value(0));
    }
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    journal::Call call("AdjustWindowRect");
    call.arg(style).arg(menu);
    BOOL result;
    if (injected("AdjustWindowRect", call, &result)) return result;
    if (!rect) return fail(call, ERROR_INVALID_PARAMETER);
    // Grows a client rectangle by the same frame that client_width and client_height take off. An
    // 800 wide client area gives an outer width of 800 + kFrameLeft + kFrameRight, and a window
    // created with that width and style has a client width of 800 again.
    if (has_frame(style)) {
        rect->left -= kFrameLeft;
        rect->top -= kFrameTop;
        rect->right += kFrameRight;
        rect->bottom += kFrameBottom;
    }
    if (menu) rect->top -= 20;  // one line of menu bar at 96 dpi
    return succeed(call);
}

}  // extern "C"
