// Device contexts, as far as a Direct3D program needs them: a context for the screen or a
// window, and the screen's properties through GetDeviceCaps; and brushes, the stock ones,
// solid ones and the system colours', as a window class erases its background with them.
// Only a brush fills anything, and only a window's whole client area; the logical dpi is
// the display's, or 96 where the display does not say.
#include "internal.h"

#include <journal.h>

#include <cmath>
#include <unordered_map>

namespace {

using namespace win32;

// Each context is a fresh handle, remembered with the window it was taken for (NULL for
// the screen) until it is released.
std::unordered_map<HDC, HWND>& contexts() {
    static std::unordered_map<HDC, HWND> table;
    return table;
}
uintptr_t g_next_context = 0x20010;

// Stock objects are fixed handles, one per index; solid brushes are numbered after them.
constexpr uintptr_t kStockBase = 0x30010;
constexpr int kStockCount = DEFAULT_GUI_FONT + 1;
uintptr_t g_next_brush = 0x31010;

std::unordered_map<HBRUSH, COLORREF>& solid_brushes() {
    static std::unordered_map<HBRUSH, COLORREF> table;
    return table;
}

// The system colours of a default Windows desktop theme.
bool system_color(int index, COLORREF* color) {
    switch (index) {
    case COLOR_SCROLLBAR: *color = RGB(200, 200, 200); return true;
    case COLOR_BACKGROUND: *color = RGB(0, 0, 0); return true;
    case COLOR_ACTIVECAPTION: *color = RGB(153, 180, 209); return true;
    case COLOR_INACTIVECAPTION: *color = RGB(191, 205, 219); return true;
    case COLOR_MENU: *color = RGB(240, 240, 240); return true;
    case COLOR_WINDOW: *color = RGB(255, 255, 255); return true;
    case COLOR_WINDOWFRAME: *color = RGB(100, 100, 100); return true;
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
    case COLOR_CAPTIONTEXT:
    case COLOR_BTNTEXT: *color = RGB(0, 0, 0); return true;
    case COLOR_BTNFACE: *color = RGB(240, 240, 240); return true;
    case COLOR_BTNSHADOW: *color = RGB(160, 160, 160); return true;
    case COLOR_GRAYTEXT: *color = RGB(109, 109, 109); return true;
    default: return false;
    }
}

int logical_dpi() {
    float dpi = 0;
    // A display that reports an implausible size is treated as one that reports none.
    if (back::display_dpi(&dpi) && dpi >= 48 && dpi <= 480) return static_cast<int>(std::lround(dpi));
    return 96;
}

}  // namespace

namespace win32 {

bool brush_color(HBRUSH brush, COLORREF* color) {
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // A class brush may be a system colour index plus one instead of a handle.
    if (value >= 1 && value <= COLOR_GRAYTEXT + 2) return system_color(static_cast<int>(value) - 1, color);
    if (value >= kStockBase && value < kStockBase + kStockCount * 0x10) {
        static const COLORREF kStock[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                          RGB(64, 64, 64), RGB(0, 0, 0)};
        int index = static_cast<int>((value - kStockBase) / 0x10);
        if (index > BLACK_BRUSH) return false;  // the null brush and objects that are no brush
        *color = kStock[index];
        return true;
    }
    auto it = solid_brushes().find(brush);
    if (it == solid_brushes().end()) return false;
    *color = it->second;
    return true;
}

HWND window_of_context(HDC dc) {
    auto it = contexts().find(dc);
    return it == contexts().end() ? nullptr : it->second;
}

}  // namespace win32

extern "C" {

HGDIOBJ WINAPI GetStockObject(int object) {
    journal::Call call("GetStockObject");
    call.arg(object);
    HRESULT fault;
    if (object < 0 || object >= kStockCount || object == 9 || journal::inject("GetStockObject", &fault))
        return call.ret_obj(nullptr);
    return call.ret_obj(reinterpret_cast<HGDIOBJ>(kStockBase + object * 0x10));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    journal::Call call("CreateSolidBrush");
    call.arg(color);
    if (HRESULT fault; journal::inject("CreateSolidBrush", &fault)) return static_cast<HBRUSH>(call.ret_obj(nullptr));
    HBRUSH brush = reinterpret_cast<HBRUSH>(g_next_brush);
    g_next_brush += 0x10;
    solid_brushes()[brush] = color & 0x00FFFFFF;
    journal::new_object(brush);
    return static_cast<HBRUSH>(call.ret_obj(brush));
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    journal::Call call("DeleteObject");
    call.obj(object);
    if (HRESULT fault; journal::inject("DeleteObject", &fault)) return static_cast<BOOL>(call.ret_value(FALSE));
    uintptr_t value = reinterpret_cast<uintptr_t>(object);
    // Deleting a stock object does nothing and succeeds, as on Windows.
    if (value >= kStockBase && value < kStockBase + kStockCount * 0x10) return static_cast<BOOL>(call.ret_value(TRUE));
    return static_cast<BOOL>(call.ret_value(solid_brushes().erase(static_cast<HBRUSH>(object)) ? TRUE : FALSE));
}

DWORD WINAPI GetSysColor(int index) {
    COLORREF color = 0;
    system_color(index, &color);
    return color;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    journal::Call call("BeginPaint");
    call.obj(window);
    Window* w = find_window(window);
    HRESULT fault;
    if (!w || !paint || journal::inject("BeginPaint", &fault)) {
        set_last_error(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<HDC>(call.ret_obj(nullptr));
    }
    *paint = {};
    HDC dc = GetDC(window);
    paint->hdc = dc;
    paint->rcPaint = {0, 0, client_width(*w), client_height(*w)};
    w->needs_paint = false;
    if (w->needs_erase) {
        w->needs_erase = false;
        // fErase tells the window procedure that it still has the background to erase.
        paint->fErase = send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return static_cast<HDC>(call.ret_obj(dc));
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    journal::Call call("EndPaint");
    call.obj(window);
    if (paint && paint->hdc) ReleaseDC(window, paint->hdc);
    return static_cast<BOOL>(call.ret_value(TRUE));
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    journal::Call call("FillRect");
    call.obj(dc).obj(brush);
    COLORREF color;
    HRESULT fault;
    if (!contexts().count(dc) || !rect || !brush_color(brush, &color) || journal::inject("FillRect", &fault))
        return static_cast<int>(call.ret_value(0));
    // Only a fill of a window's whole client area can be shown; smaller ones draw nothing.
    HWND window = window_of_context(dc);
    Window* w = find_window(window);
    if (w && rect->left <= 0 && rect->top <= 0 && rect->right >= client_width(*w) && rect->bottom >= client_height(*w))
        back::fill_client(window, w->sdl, color);
    return static_cast<int>(call.ret_value(1));
}


HDC WINAPI GetDC(HWND window) {
    journal::Call call("GetDC");
    call.obj(window);
    HRESULT fault;
    if (journal::inject("GetDC", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<HDC>(call.ret_obj(nullptr));
    }
    if (window && window != desktop_window() && !find_window(window)) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<HDC>(call.ret_obj(nullptr));
    }
    HDC dc = reinterpret_cast<HDC>(g_next_context);
    g_next_context += 0x10;
    contexts()[dc] = window == desktop_window() ? nullptr : window;
    journal::new_object(dc);
    return static_cast<HDC>(call.ret_obj(dc));
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    journal::Call call("ReleaseDC");
    call.obj(window).obj(dc);
    HRESULT fault;
    if (journal::inject("ReleaseDC", &fault)) return static_cast<int>(call.ret_value(0));  // the DC stays
    auto it = contexts().find(dc);
    if (window == desktop_window()) window = nullptr;
    if (it == contexts().end() || it->second != window) return static_cast<int>(call.ret_value(0));
    contexts().erase(it);
    return static_cast<int>(call.ret_value(1));
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
    journal::Call call("GetDeviceCaps");
    call.obj(dc).arg(index);
    if (!contexts().count(dc)) {
        set_last_error(ERROR_INVALID_DC_HANDLE);
        return static_cast<int>(call.ret_value(0));
    }
    int width = 1024, height = 768;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return static_cast<int>(call.ret_value(logical_dpi()));
    case HORZRES:
        back::display_size(&width, &height);
        return static_cast<int>(call.ret_value(width));
    case VERTRES:
        back::display_size(&width, &height);
        return static_cast<int>(call.ret_value(height));
    default: return static_cast<int>(call.ret_value(0));
    }
}

}  // extern "C"
