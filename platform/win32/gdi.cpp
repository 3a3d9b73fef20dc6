// Device contexts, as far as a Direct3D program needs them: a context for the screen or a
// window, and the screen's properties through GetDeviceCaps. Nothing is drawn through
// them; the logical dpi is the display's, or 96 where the display does not say.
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

int logical_dpi() {
    float dpi = 0;
    // A display that reports an implausible size is treated as one that reports none.
    if (back::display_dpi(&dpi) && dpi >= 48 && dpi <= 480) return static_cast<int>(std::lround(dpi));
    return 96;
}

}  // namespace

extern "C" {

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
