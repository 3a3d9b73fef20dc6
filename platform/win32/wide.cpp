// The wide (…W) forms of the Win32 functions: each converts its text to UTF-8 and hands the
// work to its narrow form, which the journal then records; text coming back is converted
// the other way. Resource names made by MAKEINTRESOURCE pass through as they are.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "wide_text.h"

namespace {

// The narrow name for a wide one that may be NULL or an integer resource.
class NarrowName {
public:
    explicit NarrowName(LPCWSTR name) : name_(name) {
        if (name && !IS_INTRESOURCE(name)) text_ = win32::utf8_from_wide(name);
    }
    LPCSTR get() const {
        if (!name_) return nullptr;
        if (IS_INTRESOURCE(name_)) return reinterpret_cast<LPCSTR>(name_);
        return text_.c_str();
    }

private:
    LPCWSTR name_;
    std::string text_;
};

// Copies text into a wide buffer of count characters, cut short and terminated as
// GetWindowText does; the result is the number of characters copied.
int copy_out(const std::wstring& text, LPWSTR buffer, int count) {
    if (!buffer || count <= 0) return 0;
    const size_t length = std::min(text.size(), static_cast<size_t>(count - 1));
    std::wmemcpy(buffer, text.data(), length);
    buffer[length] = L'\0';
    return static_cast<int>(length);
}

}  // namespace

extern "C" {

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) { return GetModuleHandleA(NarrowName(moduleName).get()); }

void WINAPI OutputDebugStringW(LPCWSTR text) { OutputDebugStringA(NarrowName(text).get()); }

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* windowClass) {
    if (!windowClass) return RegisterClassExA(nullptr);
    NarrowName menu(windowClass->lpszMenuName), name(windowClass->lpszClassName);
    WNDCLASSEXA narrow;
    std::memcpy(&narrow, windowClass, sizeof narrow);  // the same layout but for the names' types
    narrow.lpszMenuName = menu.get();
    narrow.lpszClassName = name.get();
    return RegisterClassExA(&narrow);
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass) return RegisterClassA(nullptr);
    NarrowName menu(windowClass->lpszMenuName), name(windowClass->lpszClassName);
    WNDCLASSA narrow;
    std::memcpy(&narrow, windowClass, sizeof narrow);
    narrow.lpszMenuName = menu.get();
    narrow.lpszClassName = name.get();
    return RegisterClassA(&narrow);
}

BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    return UnregisterClassA(NarrowName(className).get(), instance);
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowExA(exStyle, NarrowName(className).get(), NarrowName(windowName).get(), style, x, y, width,
                           height, parent, menu, instance, param);
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) { return SetWindowTextA(window, NarrowName(text).get()); }

int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
    if (!text || maxCount <= 0) return GetWindowTextA(window, nullptr, maxCount);
    // Each character takes at most four bytes of UTF-8.
    std::string narrow(static_cast<size_t>(maxCount) * 4 + 1, '\0');
    int length = GetWindowTextA(window, narrow.data(), static_cast<int>(narrow.size()));
    if (length <= 0) {
        text[0] = L'\0';
        return 0;
    }
    return copy_out(win32::wide_from_utf8(std::string_view(narrow.data(), static_cast<size_t>(length))), text,
                    maxCount);
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR iconName) { return LoadIconA(instance, NarrowName(iconName).get()); }

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR cursorName) {
    return LoadCursorA(instance, NarrowName(cursorName).get());
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    return PeekMessageA(msg, window, filterMin, filterMax, removeMsg);
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    return GetMessageA(msg, window, filterMin, filterMax);
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) { return DispatchMessageA(msg); }

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageA(window, message, wParam, lParam);
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, message, wParam, lParam);
}

LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return MessageBoxA(owner, NarrowName(text).get(), NarrowName(caption).get(), type);
}

}  // extern "C"
