// The window class registry. A class is known by its name (compared without regard to
// case, as Win32 does) together with the module that registered it; registering the same
// pair twice fails, and a class cannot be unregistered while a window of it exists.
#include "internal.h"

#include <journal.h>

#include <strings.h>

#include <vector>

namespace win32 {

namespace {

std::vector<std::unique_ptr<WindowClass>>& registry() {
    static std::vector<std::unique_ptr<WindowClass>> classes;
    return classes;
}

ATOM g_next_atom = 0xC000;  // where Windows numbers the atoms of registered classes from

bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

WindowClass* find_class(const char* name, HINSTANCE instance) {
    if (!name) return nullptr;
    WindowClass* by_name = nullptr;
    for (auto& c : registry()) {
        if (!same_name(c->name, name)) continue;
        if (c->instance == instance) return c.get();
        if (!by_name) by_name = c.get();
    }
    // A window of the program's own class may name another module, as Windows allows.
    return by_name;
}

}  // namespace win32

using namespace win32;

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    journal::Call call("RegisterClassExA");
    if (journal::recording()) {
        if (windowClass) {
            call.raw("{cbSize=" + std::to_string(windowClass->cbSize) +
                     ", style=" + std::to_string(windowClass->style) + "}");
            call.obj(windowClass->hInstance);
            call.str(windowClass->lpszClassName);
        } else {
            call.raw("NULL");
        }
    }
    HRESULT fault;
    if (journal::inject("RegisterClassExA", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<ATOM>(call.ret_value(0));
    }
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) || !windowClass->lpfnWndProc ||
        !windowClass->lpszClassName || !*windowClass->lpszClassName) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return static_cast<ATOM>(call.ret_value(0));
    }
    for (auto& c : registry()) {
        if (c->instance == windowClass->hInstance && same_name(c->name, windowClass->lpszClassName)) {
            set_last_error(ERROR_CLASS_ALREADY_EXISTS);
            return static_cast<ATOM>(call.ret_value(0));
        }
    }
    auto c = std::make_unique<WindowClass>();
    c->name = windowClass->lpszClassName;
    c->instance = windowClass->hInstance;
    c->style = windowClass->style;
    c->procedure = windowClass->lpfnWndProc;
    c->background = windowClass->hbrBackground;
    c->extra_bytes = windowClass->cbWndExtra > 0 ? windowClass->cbWndExtra : 0;
    c->atom = g_next_atom++;
    if (g_next_atom == 0) g_next_atom = 0xC000;
    ATOM atom = c->atom;
    registry().push_back(std::move(c));
    return static_cast<ATOM>(call.ret_value(atom));
}

// The older form without the small icon and size field: the same registration.
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXA ex = {};
    ex.cbSize = sizeof ex;
    ex.style = windowClass->style;
    ex.lpfnWndProc = windowClass->lpfnWndProc;
    ex.cbClsExtra = windowClass->cbClsExtra;
    ex.cbWndExtra = windowClass->cbWndExtra;
    ex.hInstance = windowClass->hInstance;
    ex.hIcon = windowClass->hIcon;
    ex.hCursor = windowClass->hCursor;
    ex.hbrBackground = windowClass->hbrBackground;
    ex.lpszMenuName = windowClass->lpszMenuName;
    ex.lpszClassName = windowClass->lpszClassName;
    return RegisterClassExA(&ex);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    journal::Call call("UnregisterClassA");
    call.str(className).obj(instance);
    HRESULT fault;
    if (journal::inject("UnregisterClassA", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    auto& classes = registry();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if ((*it)->instance != instance || !className || !same_name((*it)->name, className)) continue;
        if ((*it)->windows > 0) {
            set_last_error(ERROR_CLASS_HAS_WINDOWS);
            return static_cast<BOOL>(call.ret_value(FALSE));
        }
        classes.erase(it);
        return static_cast<BOOL>(call.ret_value(TRUE));
    }
    set_last_error(ERROR_CLASS_DOES_NOT_EXIST);
    return static_cast<BOOL>(call.ret_value(FALSE));
}

}  // extern "C"
