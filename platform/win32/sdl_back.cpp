// The thin SDL2 back of the Win32 layer: starting the video driver, the SDL window of each
// Win32 window, and the translation of SDL events into window messages. The SDL window is
// the client area alone; the frame around it is the front's bookkeeping.
#include "internal.h"
#include "win32_sdl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if ORV_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace win32 {

namespace {

bool g_video_started = false;
bool g_video_failed = false;
bool g_real_display = false;
ErasePainter g_erase_painter = nullptr;

bool set(const char* name) { return name && *name; }

// ---- Windows that another X client destroys -------------------------------------------
//
// Xlib's default handler ends the process on any protocol error, and the first request on
// a window that another client destroyed (the GL driver putting a frame on it) is one. An
// error on one of the layer's windows is taken instead as the news that the window is gone:
// the next pump of events runs the window's destruction, and the program ends as on a close.
// Errors on anything else still go to the handler that was there before.

struct XWindow {
    unsigned long id;  // the X window
    HWND handle;
    bool gone;  // the display has destroyed it
    bool told;  // and the front has been told
};

std::vector<XWindow>& x_windows() {
    static std::vector<XWindow>* list = new std::vector<XWindow>;  // errors may come during exit
    return *list;
}

#if ORV_HAVE_X11
bool g_watching_x = false;
XErrorHandler g_previous_x_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
    for (XWindow& w : x_windows()) {
        if (w.id == error->resourceid) {
            w.gone = true;  // no Xlib call may be made from inside the handler
            return 0;
        }
    }
    return g_previous_x_handler ? g_previous_x_handler(display, error) : 0;
}

void watch_x_errors() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    // After SDL's own video start-up, which sets a handler of its own that this one chains to.
    g_previous_x_handler = XSetErrorHandler(on_x_error);
    g_watching_x = true;
}

void watch_x_window(SDL_Window* window, HWND handle) {
    if (!g_watching_x) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    x_windows().push_back({static_cast<unsigned long>(info.info.x11.window), handle, false, false});
}
#else
void watch_x_errors() {}
void watch_x_window(SDL_Window*, HWND) {}
#endif

// Runs the destruction of each window the display has destroyed since the last pump.
void destroy_windows_gone_from_display() {
    for (size_t i = 0; i < x_windows().size(); ++i) {
        XWindow& w = x_windows()[i];
        if (!w.gone || w.told) continue;
        w.told = true;
        if (Window* window = find_window(w.handle)) destroyed_on_display(*window);
    }
}

bool start_driver(const char* driver) {
    if (driver) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    watch_x_errors();
    return true;
}

}  // namespace

bool ensure_video() {
    if (g_video_started) return true;
    if (g_video_failed) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C ends the program as it would on Windows
    // SDL would fall back on its offscreen driver without a word when no display opens,
    // so the driver is chosen here, from the variables that say where the display is.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    bool started = false;
    if (set(requested)) {
        started = start_driver(nullptr);
        if (!started)
            report("could not start the video driver \"%s\": %s", requested, SDL_GetError());
    } else {
        const char* candidates[2] = {};
        if (set(std::getenv("WAYLAND_DISPLAY"))) candidates[0] = "wayland";
        if (set(std::getenv("DISPLAY"))) candidates[candidates[0] ? 1 : 0] = "x11";
        for (const char* driver : candidates) {
            if (!driver) continue;
            if (start_driver(driver)) {
                started = true;
                break;
            }
            report("could not open the %s display: %s", driver, SDL_GetError());
        }
        if (!started) {
            started = start_driver("offscreen");
            if (!started)
                report("could not start the offscreen video driver: %s", SDL_GetError());
        }
    }
    if (!started) {
        g_video_failed = true;
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    g_real_display = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    g_video_started = true;
    return true;
}

bool has_display() { return ensure_video() && g_real_display; }

void set_erase_painter(ErasePainter painter) { g_erase_painter = painter; }

SDL_Window* sdl_window(HWND handle) {
    Window* window = find_window(handle);
    return window ? window->sdl : nullptr;
}

namespace {

const char* const kHandleKey = "win32.window";

// The keys SDL has reported down, by virtual-key code, for GetAsyncKeyState. It follows the
// events as they are pumped, so it says what the program's own messages have said.
bool g_keys_down[256] = {};

// The left- or right-hand code of a modifier key; 0 for any other key.
int sided_key(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LCTRL: return VK_LCONTROL;
    case SDLK_RCTRL: return VK_RCONTROL;
    case SDLK_LALT: return VK_LMENU;
    case SDLK_RALT: return VK_RMENU;
    default: return 0;
    }
}

Window* window_of(Uint32 id) {
    SDL_Window* sdl = id ? SDL_GetWindowFromID(id) : SDL_GetKeyboardFocus();
    return sdl ? find_window(handle_of(sdl)) : nullptr;
}

int virtual_key(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_1: return VK_NUMPAD1;
    case SDLK_KP_2: return VK_NUMPAD2;
    case SDLK_KP_3: return VK_NUMPAD3;
    case SDLK_KP_4: return VK_NUMPAD4;
    case SDLK_KP_5: return VK_NUMPAD5;
    case SDLK_KP_6: return VK_NUMPAD6;
    case SDLK_KP_7: return VK_NUMPAD7;
    case SDLK_KP_8: return VK_NUMPAD8;
    case SDLK_KP_9: return VK_NUMPAD9;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
    }
}

WPARAM mouse_keys(Uint32 buttons) {
    WPARAM keys = 0;
    if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) keys |= MK_SHIFT;
    if (mod & KMOD_CTRL) keys |= MK_CONTROL;
    return keys;
}

void window_event(const SDL_WindowEvent& e) {
    Window* w = window_of(e.windowID);
    if (!w) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: post(w->handle, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: resized_on_display(*w, e.data1, e.data2); break;
    case SDL_WINDOWEVENT_MOVED: moved_on_display(*w, e.data1, e.data2); break;
    case SDL_WINDOWEVENT_MINIMIZED: show_state_on_display(*w, ShowState::Minimized); break;
    case SDL_WINDOWEVENT_MAXIMIZED: show_state_on_display(*w, ShowState::Maximized); break;
    case SDL_WINDOWEVENT_RESTORED: show_state_on_display(*w, ShowState::Normal); break;
    case SDL_WINDOWEVENT_EXPOSED: w->needs_paint = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        focus_on_display(w->handle, true);
        post(w->handle, WM_ACTIVATE, WA_ACTIVE, 0);
        post(w->handle, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        for (bool& down : g_keys_down) down = false;  // the keys go to another window now
        focus_on_display(w->handle, false);
        post(w->handle, WM_ACTIVATE, WA_INACTIVE, 0);
        post(w->handle, WM_KILLFOCUS, 0, 0);
        break;
    default: break;
    }
}

void key_event(const SDL_KeyboardEvent& e) {
    Window* w = window_of(e.windowID);
    int key = virtual_key(e.keysym.sym);
    if (!key) return;
    bool up = e.type == SDL_KEYUP;
    g_keys_down[key] = !up;
    if (int sided = sided_key(e.keysym.sym)) g_keys_down[sided] = !up;
    if (!w) return;
    bool alt = (e.keysym.mod & KMOD_ALT) || key == VK_MENU;
    // Keys with Alt held, and F10, are system keys: DefWindowProcA acts on them.
    bool system = alt || key == VK_F10;
    UINT message = system ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    LPARAM param = 1 | (LPARAM(e.keysym.scancode & 0xFF) << 16);
    if (alt) param |= LPARAM(1) << 29;
    if (up || e.repeat) param |= LPARAM(1) << 30;
    if (up) param |= LPARAM(1) << 31;
    post(w->handle, message, static_cast<WPARAM>(key), param);
}

void button_event(const SDL_MouseButtonEvent& e) {
    Window* w = window_of(e.windowID);
    if (!w) return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (e.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    post(w->handle, message, mouse_keys(SDL_GetMouseState(nullptr, nullptr)), MAKELPARAM(e.x, e.y));
}

void translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: window_event(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key_event(e.key); break;
    case SDL_MOUSEMOTION:
        if (Window* w = window_of(e.motion.windowID))
            post(w->handle, WM_MOUSEMOVE, mouse_keys(e.motion.state), MAKELPARAM(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: button_event(e.button); break;
    case SDL_MOUSEWHEEL:
        if (Window* w = window_of(e.wheel.windowID)) {
            int x, y;
            SDL_GetGlobalMouseState(&x, &y);  // the wheel message carries screen coordinates
            WPARAM delta = static_cast<WORD>(static_cast<short>(e.wheel.y * WHEEL_DELTA));
            post(w->handle, WM_MOUSEWHEEL, (delta << 16) | mouse_keys(SDL_GetMouseState(nullptr, nullptr)),
                 MAKELPARAM(x, y));
        }
        break;
    default:
        // SDL_QUIT among them: each window's close request arrives on its own.
        break;
    }
}

}  // namespace

HWND handle_of(SDL_Window* window) {
    return static_cast<HWND>(SDL_GetWindowData(window, kHandleKey));
}

namespace back {

bool shift_held() { return g_video_started && (SDL_GetModState() & KMOD_SHIFT); }

void synthesize_key(int virtual_key, int scan_code, bool up) {
    if (virtual_key <= 0 || virtual_key > 255) return;
    g_keys_down[virtual_key] = !up;
    // A key of one side is also the key of either side.
    if (virtual_key == VK_LSHIFT || virtual_key == VK_RSHIFT) g_keys_down[VK_SHIFT] = !up;
    if (virtual_key == VK_LCONTROL || virtual_key == VK_RCONTROL) g_keys_down[VK_CONTROL] = !up;
    if (virtual_key == VK_LMENU || virtual_key == VK_RMENU) g_keys_down[VK_MENU] = !up;
    HWND target = GetFocus();
    if (!target) target = GetForegroundWindow();
    if (!target) return;
    const bool alt = g_keys_down[VK_MENU] || virtual_key == VK_MENU;
    const bool system = alt || virtual_key == VK_F10;
    const UINT message = system ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    LPARAM param = 1 | (LPARAM(scan_code & 0xFF) << 16);
    if (alt) param |= LPARAM(1) << 29;
    if (up) param |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    post(target, message, static_cast<WPARAM>(virtual_key), param);
}

void synthesize_button(int virtual_key, bool up) {
    if (virtual_key == VK_LBUTTON || virtual_key == VK_RBUTTON || virtual_key == VK_MBUTTON)
        g_keys_down[virtual_key] = !up;
}

bool key_down(int virtual_key) {
    if (virtual_key < 0 || virtual_key > 255 || !g_video_started) return false;
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    switch (virtual_key) {
    case VK_LBUTTON: return (buttons & SDL_BUTTON_LMASK) != 0 || g_keys_down[virtual_key];
    case VK_RBUTTON: return (buttons & SDL_BUTTON_RMASK) != 0 || g_keys_down[virtual_key];
    case VK_MBUTTON: return (buttons & SDL_BUTTON_MMASK) != 0 || g_keys_down[virtual_key];
    default: return g_keys_down[virtual_key];
    }
}

bool mouse_position(int* x, int* y) {
    if (!has_display()) return false;
    SDL_GetGlobalMouseState(x, y);
    return true;
}

bool move_mouse(int x, int y) { return has_display() && SDL_WarpMouseGlobal(x, y) == 0; }

int show_cursor(bool show) {
    if (!g_video_started) return 0;
    return SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void fill_client(HWND handle, SDL_Window* window, COLORREF color) {
    if (!window || !g_erase_painter) return;
    g_erase_painter(handle, GetRValue(color) / 255.0f, GetGValue(color) / 255.0f, GetBValue(color) / 255.0f);
}

void pump_events() {
    if (!g_video_started) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(e);
    destroy_windows_gone_from_display();
}

bool wait_event() {
    if (!g_video_started) return false;
    return SDL_WaitEvent(nullptr) == 1;
}

void wait_event_for(int milliseconds) {
    if (g_video_started)
        SDL_WaitEventTimeout(nullptr, milliseconds);
    else
        SDL_Delay(static_cast<Uint32>(milliseconds));
}

SDL_Window* create_window(const NewWindow& shape, std::string* error) {
    if (!ensure_video()) {
        *error = "no video driver could start";
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (shape.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (shape.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (shape.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    int x = shape.default_position ? SDL_WINDOWPOS_UNDEFINED : shape.x;
    int y = shape.default_position ? SDL_WINDOWPOS_UNDEFINED : shape.y;
    // SDL has no window of zero size; the front still reports the empty client area.
    int width = shape.width > 0 ? shape.width : 1;
    int height = shape.height > 0 ? shape.height : 1;
    SDL_Window* window = SDL_CreateWindow(shape.title, x, y, width, height, flags);
    if (!window) {
        *error = SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowData(window, kHandleKey, shape.handle);
    watch_x_window(window, shape.handle);
    return window;
}

void destroy_window(SDL_Window* window) {
    HWND handle = handle_of(window);
    SDL_DestroyWindow(window);
    // A window the program destroyed is forgotten. One destroyed from outside keeps its
    // entry: errors on it may still come after this (the driver finishing with it).
    std::vector<XWindow>& list = x_windows();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].handle == handle && !list[i].gone) {
            list.erase(list.begin() + static_cast<long>(i));
            break;
        }
    }
}

void show_window(SDL_Window* window, bool visible) {
    if (visible)
        SDL_ShowWindow(window);
    else
        SDL_HideWindow(window);
}

void minimize_window(SDL_Window* window) { SDL_MinimizeWindow(window); }
void maximize_window(SDL_Window* window) { SDL_MaximizeWindow(window); }
void restore_window(SDL_Window* window) { SDL_RestoreWindow(window); }

void set_window_size(SDL_Window* window, int width, int height) {
    SDL_SetWindowSize(window, width > 0 ? width : 1, height > 0 ? height : 1);
}

void set_window_position(SDL_Window* window, int x, int y) { SDL_SetWindowPosition(window, x, y); }

void get_window_position(SDL_Window* window, int* x, int* y) { SDL_GetWindowPosition(window, x, y); }

void set_window_title(SDL_Window* window, const char* title) { SDL_SetWindowTitle(window, title); }

void set_window_bordered(SDL_Window* window, bool bordered) { SDL_SetWindowBordered(window, bordered ? SDL_TRUE : SDL_FALSE); }

bool display_size(int* width, int* height) {
    if (!ensure_video()) return false;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return false;
    *width = bounds.w;
    *height = bounds.h;
    return true;
}

bool display_dpi(float* dpi) {
    if (!has_display()) return false;
    float vertical = 0;
    if (SDL_GetDisplayDPI(0, nullptr, nullptr, &vertical) != 0) return false;
    *dpi = vertical;
    return true;
}

bool show_message_box(SDL_Window* owner, const char* text, const char* caption, UINT type,
                      int* answer) {
    std::vector<int> ids = message_box_buttons(type);
    int preferred = default_button(type);
    bool has_cancel = false;
    for (int id : ids) has_cancel |= id == IDCANCEL;
    static const char* const labels[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int id : ids) {
        Uint32 flags = 0;
        if (id == preferred) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (id == IDCANCEL || (!has_cancel && ids.size() == 1)) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({flags, id, labels[id]});
    }
    Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: flags |= SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONEXCLAMATION: flags |= SDL_MESSAGEBOX_WARNING; break;
    case MB_ICONQUESTION:  // SDL has no question mark; information is the nearest
    case MB_ICONASTERISK: flags |= SDL_MESSAGEBOX_INFORMATION; break;
    default: break;
    }
    SDL_MessageBoxData data = {flags, owner, caption, text, static_cast<int>(buttons.size()),
                               buttons.data(), nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        report("could not show the message box: %s", SDL_GetError());
        return false;
    }
    // Closing the box by its frame counts as Cancel where there is one, else as the default.
    *answer = pressed >= 0 ? pressed : has_cancel ? IDCANCEL : preferred;
    return true;
}

}  // namespace back

}  // namespace win32
