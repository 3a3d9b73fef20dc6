// The Win32 layer's shared state: the class registry, the window table and the message
// queue, with the helpers the front files use on them. SDL stays behind the `back`
// functions at the end; only sdl_back.cpp implements them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace win32 {

// A line on standard error, "win32: " and the message, for what no result code or last
// error carries (a display that does not open, a wait that could never end).
[[gnu::format(printf, 1, 2)]] void report(const char* format, ...);

// The frame of a captioned window at 96 dpi: what Windows draws around the client area.
constexpr int kFrameLeft = 8;
constexpr int kFrameRight = 8;
constexpr int kFrameTop = 31;
constexpr int kFrameBottom = 8;

struct WindowClass {
    std::string name;
    HINSTANCE instance = nullptr;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HBRUSH background = nullptr;  // what DefWindowProcA erases the client area with
    int extra_bytes = 0;  // cbWndExtra: the bytes of each window that SetWindowLongPtr's offsets reach
    unsigned windows = 0;  // live windows of the class; it cannot be unregistered while any exist
};

enum class ShowState { Normal, Minimized, Maximized };

struct Window {
    HWND handle = nullptr;
    WindowClass* window_class = nullptr;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::string title;
    RECT outer = {};  // screen coordinates, frame included
    bool framed = true;
    bool visible = false;
    bool needs_paint = false;
    bool needs_erase = false;  // the next BeginPaint sends WM_ERASEBKGND first
    bool destroying = false;
    ShowState show_state = ShowState::Normal;
    SDL_Window* sdl = nullptr;
    LONG_PTR user_data = 0;  // GWLP_USERDATA
    std::vector<BYTE> extra;  // the class's cbWndExtra bytes, zeroed at creation
};

// ---- Errors --------------------------------------------------------------------------

void set_last_error(DWORD code);
// The Win32 error code that an injected HRESULT stands for.
DWORD error_from_fault(HRESULT result);

// ---- Time ----------------------------------------------------------------------------

// Milliseconds since the system started, wrapping at 2^32: the clock of timeGetTime,
// GetTickCount and message time stamps.
DWORD milliseconds_since_start();
// Whether ORV_CLOCK_MS holds the clocks still.
bool clock_stopped();

// ---- Classes -------------------------------------------------------------------------

WindowClass* find_class(const char* name, HINSTANCE instance);

// ---- Windows -------------------------------------------------------------------------

// The live window of a handle; nullptr for NULL, the desktop, or a destroyed window.
Window* find_window(HWND handle);
HWND desktop_window();
// The first visible window that waits for WM_PAINT, among those the filter admits.
Window* find_paint_window(HWND filter);
bool has_frame(DWORD style);
int client_width(const Window& window);
int client_height(const Window& window);
// Calls the window's procedure at once, as SendMessage does; 0 for a window that is gone.
LRESULT send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
// Shows, hides, minimises, maximises or restores, as ShowWindow's command says.
bool show(Window& window, int command);
// The display moved or resized a window: the new client origin or size is recorded and
// WM_MOVE or WM_SIZE posted, unless nothing changed.
void moved_on_display(Window& window, int client_x, int client_y);
void resized_on_display(Window& window, int client_width, int client_height);
void show_state_on_display(Window& window, ShowState state);
// Another program destroyed the window on the display: it goes as DestroyWindow takes a
// window (WM_DESTROY while it still exists, then WM_NCDESTROY), so the program releases
// what it made on it and ends as it would on a close.
void destroyed_on_display(Window& window);
// The window handle behind an SDL window; nullptr for one the layer did not make.
HWND handle_of(SDL_Window* window);
// The display gave a window the keyboard or took it away: the foreground window and the
// focus follow it.
void focus_on_display(HWND handle, bool gained);
// A window that ShowWindow activates becomes the foreground window and takes the focus.
void activated(HWND handle);
// A window is being released: its timers stop and it loses the focus, capture and foreground.
void forget_window_state(HWND handle);

// ---- Timers --------------------------------------------------------------------------

// The WM_TIMER of the first timer due among those the filter admits; with `remove`, that
// timer's next period starts now.
bool next_timer(HWND filter, MSG* msg, bool remove);
// Milliseconds until the first timer is due (0 when one is), or -1 when there is none.
int milliseconds_to_next_timer();
void kill_timers(HWND handle);

// ---- GDI -----------------------------------------------------------------------------

// The colour a brush paints with; false for the null brush or a handle that is no brush.
bool brush_color(HBRUSH brush, COLORREF* color);
// The window a device context was taken for; nullptr for the screen or an unknown context.
HWND window_of_context(HDC dc);

// ---- Message queue -------------------------------------------------------------------

void post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
// The character that a key makes, as TranslateMessage posts it; 0 for none.
int character_of(int virtual_key);
// Drops every queued message of a window that is being destroyed.
void forget_messages(HWND handle);

// ---- Message boxes -------------------------------------------------------------------

std::vector<int> message_box_buttons(UINT type);
int default_button(UINT type);

// ---- The SDL back --------------------------------------------------------------------

// Also in win32_sdl.h, for the device.
bool ensure_video();
bool has_display();

namespace back {

struct NewWindow {
    HWND handle;
    const char* title;
    int x, y, width, height;  // the client area, in screen coordinates
    bool default_position;
    bool resizable;
    bool borderless;
    bool topmost;
};

SDL_Window* create_window(const NewWindow& shape, std::string* error);
void destroy_window(SDL_Window* window);
void show_window(SDL_Window* window, bool visible);
void minimize_window(SDL_Window* window);
void maximize_window(SDL_Window* window);
void restore_window(SDL_Window* window);
void set_window_size(SDL_Window* window, int width, int height);
void set_window_position(SDL_Window* window, int x, int y);
void get_window_position(SDL_Window* window, int* x, int* y);
void set_window_title(SDL_Window* window, const char* title);
void set_window_bordered(SDL_Window* window, bool bordered);
// Turns every waiting SDL event into the messages it stands for.
void pump_events();
// Sleeps until an SDL event arrives; false when nothing could ever arrive.
bool wait_event();
// Sleeps until an SDL event arrives or the milliseconds pass, whether or not video runs.
void wait_event_for(int milliseconds);
bool shift_held();
// Whether SDL has reported the key of a virtual-key code (or a mouse button) down.
bool key_down(int virtual_key);
// A key made to go down or up as keybd_event makes it: its state and its message.
void synthesize_key(int virtual_key, int scan_code, bool up);
// A mouse button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) made to go down or up as mouse_event
// makes it: key_down reports it until it goes up.
void synthesize_button(int virtual_key, bool up);
int show_cursor(bool show);
// The mouse in screen coordinates; false where SDL cannot tell or move it (the offscreen
// driver), and the front then keeps the position itself.
bool mouse_position(int* x, int* y);
bool move_mouse(int x, int y);
// Paints the client area in one colour, where something can be seen.
void fill_client(HWND handle, SDL_Window* window, COLORREF color);
// Desktop size and vertical dpi of the first display; false when unknown.
bool display_size(int* width, int* height);
bool display_dpi(float* dpi);
// A modal dialog; false when none could be shown.
bool show_message_box(SDL_Window* owner, const char* text, const char* caption, UINT type,
                      int* answer);
}  // namespace back

}  // namespace win32
