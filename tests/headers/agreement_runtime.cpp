// The Win32 and C run-time names that small programs written with MSVC use beyond the demo's
// own, stated once and compiled twice as agreement.cpp is (narrow names; agreement_wide.cpp
// has their wide generic names).
#define STRSAFE_NO_DEPRECATE
#include <windows.h>
#include <tchar.h>

#include <type_traits>

#define SAME_TYPE(expr, ...) static_assert(std::is_same_v<decltype(expr), __VA_ARGS__>, #expr)

namespace {

// ---- windows.h: window values, timers, focus and input ------------------------------------

static_assert(GWLP_WNDPROC == -4 && GWLP_HINSTANCE == -6 && GWLP_HWNDPARENT == -8 && GWLP_ID == -12);
static_assert(GWL_STYLE == -16 && GWL_EXSTYLE == -20 && GWLP_USERDATA == -21);
static_assert(ERROR_INVALID_INDEX == 1413 && WM_CAPTURECHANGED == 0x0215 && WM_TIMER == 0x0113);
static_assert(USER_TIMER_MINIMUM == 10 && USER_TIMER_MAXIMUM == 0x7FFFFFFF);
static_assert(MAPVK_VK_TO_VSC == 0 && MAPVK_VSC_TO_VK == 1 && MAPVK_VK_TO_CHAR == 2 && MAPVK_VSC_TO_VK_EX == 3);
SAME_TYPE(&GetWindowLongA, LONG(WINAPI*)(HWND, int));
SAME_TYPE(&GetWindowLongW, LONG(WINAPI*)(HWND, int));
SAME_TYPE(&SetWindowLongA, LONG(WINAPI*)(HWND, int, LONG));
SAME_TYPE(&SetWindowLongW, LONG(WINAPI*)(HWND, int, LONG));
SAME_TYPE(&GetWindowLongPtrA, LONG_PTR(WINAPI*)(HWND, int));
SAME_TYPE(&GetWindowLongPtrW, LONG_PTR(WINAPI*)(HWND, int));
SAME_TYPE(&SetWindowLongPtrA, LONG_PTR(WINAPI*)(HWND, int, LONG_PTR));
SAME_TYPE(&SetWindowLongPtrW, LONG_PTR(WINAPI*)(HWND, int, LONG_PTR));
SAME_TYPE(&GetWindowLong, LONG(WINAPI*)(HWND, int));
SAME_TYPE(&SetWindowLongPtr, LONG_PTR(WINAPI*)(HWND, int, LONG_PTR));
SAME_TYPE(&CallWindowProcA, LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&CallWindowProcW, LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&CallWindowProc, LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM));
static_assert(std::is_same_v<TIMERPROC, void(CALLBACK*)(HWND, UINT, UINT_PTR, DWORD)>);
SAME_TYPE(&SetTimer, UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC));
SAME_TYPE(&KillTimer, BOOL(WINAPI*)(HWND, UINT_PTR));
SAME_TYPE(&WaitMessage, BOOL(WINAPI*)(void));
SAME_TYPE(&GetMessageTime, LONG(WINAPI*)(void));
SAME_TYPE(&GetTickCount64, ULONGLONG(WINAPI*)(void));
SAME_TYPE(&SetFocus, HWND(WINAPI*)(HWND));
SAME_TYPE(&GetFocus, HWND(WINAPI*)(void));
SAME_TYPE(&GetActiveWindow, HWND(WINAPI*)(void));
SAME_TYPE(&GetForegroundWindow, HWND(WINAPI*)(void));
SAME_TYPE(&SetForegroundWindow, BOOL(WINAPI*)(HWND));
SAME_TYPE(&SetCapture, HWND(WINAPI*)(HWND));
SAME_TYPE(&ReleaseCapture, BOOL(WINAPI*)(void));
SAME_TYPE(&GetCapture, HWND(WINAPI*)(void));
SAME_TYPE(&IsIconic, BOOL(WINAPI*)(HWND));
SAME_TYPE(&IsZoomed, BOOL(WINAPI*)(HWND));
SAME_TYPE(&ClipCursor, BOOL(WINAPI*)(const RECT*));
SAME_TYPE(&GetClipCursor, BOOL(WINAPI*)(LPRECT));
SAME_TYPE(&GetKeyboardState, BOOL(WINAPI*)(PBYTE));
SAME_TYPE(&MapVirtualKeyA, UINT(WINAPI*)(UINT, UINT));
SAME_TYPE(&MapVirtualKeyW, UINT(WINAPI*)(UINT, UINT));
SAME_TYPE(&MapVirtualKey, UINT(WINAPI*)(UINT, UINT));

}  // namespace
