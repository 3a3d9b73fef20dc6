// The Win32 and C run-time names that small programs written with MSVC use beyond the demo's
// own, stated once and compiled twice as agreement.cpp is (narrow names; agreement_wide.cpp
// has their wide generic names).
#define STRSAFE_NO_DEPRECATE
#include <windows.h>
#include <tchar.h>

// The C headers an MSVC program includes for the C run-time's names.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <type_traits>

// decltype on a bare name or member access gives its declared type, and on other expressions it
// gives T& for an lvalue and plain T for a temporary. Nothing in expr is evaluated, so the calls
// below need no buffers and no bodies. The variadic tail lets a type carry a comma that no
// parentheses protect. Since `&name` must stand for one function, an overloaded name cannot go
// through this macro.
#define SAME_TYPE(expr, ...) static_assert(std::is_same_v<decltype(expr), __VA_ARGS__>, #expr)

namespace {

// ---- windows.h: window values, timers, focus and input ------------------------------------

static_assert(GWLP_WNDPROC == -4 && GWLP_HINSTANCE == -6 && GWLP_HWNDPARENT == -8 && GWLP_ID == -12);
static_assert(GWL_STYLE == -16 && GWL_EXSTYLE == -20 && GWLP_USERDATA == -21);
static_assert(ERROR_INVALID_INDEX == 1413 && WM_CAPTURECHANGED == 0x0215 && WM_TIMER == 0x0113);
// Two names share one value in each half of this check: 0x20 for the frame flags and 0x200 for the
// owner and reposition flags, so a program may use either spelling.
static_assert(SWP_FRAMECHANGED == 0x20 && SWP_DRAWFRAME == 0x20 && SWP_NOOWNERZORDER == 0x200 && SWP_NOREPOSITION == 0x200);
// These three are integers cast to a window handle. A cast like (HWND)-1 is not a constant
// expression, so static_assert can check their type but not their value.
SAME_TYPE(HWND_TOP, HWND);
SAME_TYPE(HWND_TOPMOST, HWND);
SAME_TYPE(HWND_NOTOPMOST, HWND);
// The upper limit is the largest positive signed 32-bit value.
static_assert(USER_TIMER_MINIMUM == 10 && USER_TIMER_MAXIMUM == 0x7FFFFFFF);
static_assert(MAPVK_VK_TO_VSC == 0 && MAPVK_VSC_TO_VK == 1 && MAPVK_VK_TO_CHAR == 2 && MAPVK_VSC_TO_VK_EX == 3);
// LONG stays 32 bits wide even in a 64-bit build, so this pair cannot carry a pointer there. The
// Ptr pair below returns and takes LONG_PTR, which is as wide as a pointer.
SAME_TYPE(&GetWindowLongA, LONG(WINAPI*)(HWND, int));
SAME_TYPE(&GetWindowLongW, LONG(WINAPI*)(HWND, int));
SAME_TYPE(&SetWindowLongA, LONG(WINAPI*)(HWND, int, LONG));
SAME_TYPE(&SetWindowLongW, LONG(WINAPI*)(HWND, int, LONG));
SAME_TYPE(&GetWindowLongPtrA, LONG_PTR(WINAPI*)(HWND, int));
SAME_TYPE(&GetWindowLongPtrW, LONG_PTR(WINAPI*)(HWND, int));
SAME_TYPE(&SetWindowLongPtrA, LONG_PTR(WINAPI*)(HWND, int, LONG_PTR));
SAME_TYPE(&SetWindowLongPtrW, LONG_PTR(WINAPI*)(HWND, int, LONG_PTR));
// The A and W forms have the same type here, so this passes whichever one the generic name
// reaches. The wide file settles that question by comparing the spelling of the expansion.
SAME_TYPE(&GetWindowLong, LONG(WINAPI*)(HWND, int));
SAME_TYPE(&SetWindowLongPtr, LONG_PTR(WINAPI*)(HWND, int, LONG_PTR));
SAME_TYPE(&CallWindowProcA, LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&CallWindowProcW, LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&CallWindowProc, LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM));
// TIMERPROC is a type and not an expression, so it is compared directly instead of through
// decltype. CALLBACK matters because the calling convention is part of a function pointer's type
// where the compiler distinguishes conventions.
static_assert(std::is_same_v<TIMERPROC, void(CALLBACK*)(HWND, UINT, UINT_PTR, DWORD)>);
// The timer's id is UINT_PTR both as argument and as result, and KillTimer takes the same width,
// so an id passes between them without narrowing.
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

// ---- windows.h: text ----------------------------------------------------------------------

static_assert(CP_ACP == 0 && CP_OEMCP == 1 && CP_THREAD_ACP == 3 && CP_UTF8 == 65001);
static_assert(MB_PRECOMPOSED == 1 && MB_ERR_INVALID_CHARS == 8 && WC_ERR_INVALID_CHARS == 0x80);
static_assert(ERROR_NO_UNICODE_TRANSLATION == 1113 && ERROR_INVALID_FLAGS == 1004);
SAME_TYPE(&GetACP, UINT(WINAPI*)(void));
SAME_TYPE(&MultiByteToWideChar, int(WINAPI*)(UINT, DWORD, LPCSTR, int, LPWSTR, int));
// Compared with MultiByteToWideChar there are two more parameters at the end: the replacement
// character and a flag, written through a pointer, that tells whether it was used.
SAME_TYPE(&WideCharToMultiByte, int(WINAPI*)(UINT, DWORD, LPCWSTR, int, LPSTR, int, LPCSTR, LPBOOL));
SAME_TYPE(&lstrlenA, int(WINAPI*)(LPCSTR));
SAME_TYPE(&lstrlenW, int(WINAPI*)(LPCWSTR));
SAME_TYPE(&lstrcpyA, LPSTR(WINAPI*)(LPSTR, LPCSTR));
SAME_TYPE(&lstrcpyW, LPWSTR(WINAPI*)(LPWSTR, LPCWSTR));
SAME_TYPE(&lstrcpynA, LPSTR(WINAPI*)(LPSTR, LPCSTR, int));
SAME_TYPE(&lstrcpynW, LPWSTR(WINAPI*)(LPWSTR, LPCWSTR, int));
SAME_TYPE(&lstrcatA, LPSTR(WINAPI*)(LPSTR, LPCSTR));
SAME_TYPE(&lstrcatW, LPWSTR(WINAPI*)(LPWSTR, LPCWSTR));
SAME_TYPE(&lstrcmpA, int(WINAPI*)(LPCSTR, LPCSTR));
SAME_TYPE(&lstrcmpW, int(WINAPI*)(LPCWSTR, LPCWSTR));
SAME_TYPE(&lstrcmpiA, int(WINAPI*)(LPCSTR, LPCSTR));
SAME_TYPE(&lstrcmpiW, int(WINAPI*)(LPCWSTR, LPCWSTR));
SAME_TYPE(&CharUpperA, LPSTR(WINAPI*)(LPSTR));
SAME_TYPE(&CharUpperW, LPWSTR(WINAPI*)(LPWSTR));
SAME_TYPE(&CharLowerA, LPSTR(WINAPI*)(LPSTR));
SAME_TYPE(&CharLowerW, LPWSTR(WINAPI*)(LPWSTR));
// Here the parameter types do tell the forms apart: LPCSTR for A and LPCWSTR for W. If a generic
// name reached the wide function in this narrow build, the assertion would fail.
SAME_TYPE(&lstrlen, int(WINAPI*)(LPCSTR));
SAME_TYPE(&lstrcpy, LPSTR(WINAPI*)(LPSTR, LPCSTR));
SAME_TYPE(&lstrcmpi, int(WINAPI*)(LPCSTR, LPCSTR));
SAME_TYPE(&CharUpper, LPSTR(WINAPI*)(LPSTR));

// ---- windows.h: files and the process -----------------------------------------------------

static_assert(ERROR_FILE_NOT_FOUND == 2 && ERROR_PATH_NOT_FOUND == 3 && ERROR_ACCESS_DENIED == 5);
static_assert(ERROR_FILE_EXISTS == 80 && ERROR_ALREADY_EXISTS == 183 && ERROR_HANDLE_EOF == 38);
static_assert(GENERIC_READ == 0x80000000 && GENERIC_WRITE == 0x40000000 && FILE_SHARE_READ == 1);
static_assert(CREATE_NEW == 1 && CREATE_ALWAYS == 2 && OPEN_EXISTING == 3 && OPEN_ALWAYS == 4 && TRUNCATE_EXISTING == 5);
static_assert(FILE_ATTRIBUTE_NORMAL == 0x80 && FILE_ATTRIBUTE_DIRECTORY == 0x10 && FILE_ATTRIBUTE_READONLY == 1);
static_assert(FILE_BEGIN == 0 && FILE_CURRENT == 1 && FILE_END == 2);
// Both failure values are the full 32 bits set, which is also a possible low half of a real 64-bit
// size or position. On Windows a caller tells the two apart with GetLastError.
static_assert(INVALID_FILE_SIZE == 0xFFFFFFFF && INVALID_SET_FILE_POINTER == 0xFFFFFFFF);
static_assert(INVALID_FILE_ATTRIBUTES == 0xFFFFFFFF);
// With 8-byte pointers the record is two pointer-sized words (16), an 8-byte offset pair and a
// handle (8), which makes 32. With 4-byte pointers it is 8 + 8 + 4 = 20.
static_assert(sizeof(OVERLAPPED) == (sizeof(void*) == 8 ? 32 : 20));
// The event handle must be the last field with no padding after it: offset 32 - 8 = 24 in a 64-bit
// build, and 20 - 4 = 16 in a 32-bit one.
static_assert(offsetof(OVERLAPPED, hEvent) == sizeof(OVERLAPPED) - sizeof(void*));
// With 8-byte pointers the leading DWORD is padded to 8, the pointer takes 8, and the BOOL is
// padded to 8, giving 24. With 4-byte pointers three 4-byte fields give 12 with no padding.
static_assert(sizeof(SECURITY_ATTRIBUTES) == (sizeof(void*) == 8 ? 24 : 12));
SAME_TYPE(&GetModuleFileNameA, DWORD(WINAPI*)(HMODULE, LPSTR, DWORD));
SAME_TYPE(&GetModuleFileNameW, DWORD(WINAPI*)(HMODULE, LPWSTR, DWORD));
// The size comes before the buffer, the reverse of GetModuleFileName above. Swapping the two in a
// declaration is the kind of slip these exact types catch.
SAME_TYPE(&GetCurrentDirectoryA, DWORD(WINAPI*)(DWORD, LPSTR));
SAME_TYPE(&GetCurrentDirectoryW, DWORD(WINAPI*)(DWORD, LPWSTR));
SAME_TYPE(&SetCurrentDirectoryA, BOOL(WINAPI*)(LPCSTR));
SAME_TYPE(&SetCurrentDirectoryW, BOOL(WINAPI*)(LPCWSTR));
SAME_TYPE(&GetCommandLineA, LPSTR(WINAPI*)(void));
SAME_TYPE(&GetCommandLineW, LPWSTR(WINAPI*)(void));
SAME_TYPE(&ExitProcess, void(WINAPI*)(UINT));
SAME_TYPE(&CreateFileA, HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE));
SAME_TYPE(&CreateFileW, HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE));
SAME_TYPE(&ReadFile, BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED));
SAME_TYPE(&WriteFile, BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED));
SAME_TYPE(&GetFileSize, DWORD(WINAPI*)(HANDLE, LPDWORD));
SAME_TYPE(&GetFileSizeEx, BOOL(WINAPI*)(HANDLE, PLARGE_INTEGER));
// The distance is signed so that a move can go backwards. Its high half passes through a PLONG,
// which is signed too, unlike the LPDWORD that GetFileSize takes.
SAME_TYPE(&SetFilePointer, DWORD(WINAPI*)(HANDLE, LONG, PLONG, DWORD));
SAME_TYPE(&CloseHandle, BOOL(WINAPI*)(HANDLE));
SAME_TYPE(&DeleteFileA, BOOL(WINAPI*)(LPCSTR));
SAME_TYPE(&DeleteFileW, BOOL(WINAPI*)(LPCWSTR));
SAME_TYPE(&GetFileAttributesA, DWORD(WINAPI*)(LPCSTR));
SAME_TYPE(&GetFileAttributesW, DWORD(WINAPI*)(LPCWSTR));
SAME_TYPE(&CreateFile, HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE));
SAME_TYPE(&GetModuleFileName, DWORD(WINAPI*)(HMODULE, LPSTR, DWORD));
SAME_TYPE(&GetCurrentDirectory, DWORD(WINAPI*)(DWORD, LPSTR));
SAME_TYPE(&GetCommandLine, LPSTR(WINAPI*)(void));

// ---- The C run-time names of MSVC, with <windows.h> and <tchar.h> ---------------------------

template <typename T>
T& lvalue();

// A function pointer takes only a function of exactly its type, whatever overloads there are.
#define SAME_FUNCTION(name, ...)  \
    using name##_type = __VA_ARGS__; \
    [[maybe_unused]] constexpr name##_type name##_agrees = &name
// Some of these names also have overloads that take an array, so `&name` alone would be ambiguous.
// Initialising a typed pointer selects the matching overload. The ## operands are not
// macro-expanded, but `&name` is, so a name defined as a macro is checked through its target. A
// name can appear once per namespace, because a second use would redefine its `_agrees` constant.
// A noexcept function also converts to these pointer types, whereas SAME_TYPE would treat noexcept
// as a difference.
SAME_FUNCTION(sprintf_s, int (*)(char*, size_t, const char*, ...));
SAME_FUNCTION(vsprintf_s, int (*)(char*, size_t, const char*, va_list));
SAME_FUNCTION(_snprintf, int (*)(char*, size_t, const char*, ...));
SAME_FUNCTION(_vsnprintf, int (*)(char*, size_t, const char*, va_list));
// There are two sizes in a row: first the buffer's capacity, then the most characters to write.
// Both are size_t, so the compiler cannot notice a call that swaps them.
SAME_FUNCTION(_snprintf_s, int (*)(char*, size_t, size_t, const char*, ...));
SAME_FUNCTION(_vsnprintf_s, int (*)(char*, size_t, size_t, const char*, va_list));
SAME_FUNCTION(swprintf_s, int (*)(wchar_t*, size_t, const wchar_t*, ...));
SAME_FUNCTION(vswprintf_s, int (*)(wchar_t*, size_t, const wchar_t*, va_list));
SAME_FUNCTION(_snwprintf, int (*)(wchar_t*, size_t, const wchar_t*, ...));
SAME_FUNCTION(strcpy_s, errno_t (*)(char*, size_t, const char*));
SAME_FUNCTION(strncpy_s, errno_t (*)(char*, size_t, const char*, size_t));
SAME_FUNCTION(strcat_s, errno_t (*)(char*, size_t, const char*));
SAME_FUNCTION(strncat_s, errno_t (*)(char*, size_t, const char*, size_t));
SAME_FUNCTION(wcscpy_s, errno_t (*)(wchar_t*, size_t, const wchar_t*));
SAME_FUNCTION(wcsncpy_s, errno_t (*)(wchar_t*, size_t, const wchar_t*, size_t));
SAME_FUNCTION(wcscat_s, errno_t (*)(wchar_t*, size_t, const wchar_t*));
SAME_FUNCTION(memcpy_s, errno_t (*)(void*, size_t, const void*, size_t));
SAME_FUNCTION(memmove_s, errno_t (*)(void*, size_t, const void*, size_t));
SAME_FUNCTION(_stricmp, int (*)(const char*, const char*));
SAME_FUNCTION(_strnicmp, int (*)(const char*, const char*, size_t));
SAME_FUNCTION(_wcsicmp, int (*)(const wchar_t*, const wchar_t*));
SAME_FUNCTION(_wcsnicmp, int (*)(const wchar_t*, const wchar_t*, size_t));
SAME_FUNCTION(_strdup, char* (*)(const char*));
SAME_FUNCTION(_strlwr, char* (*)(char*));
SAME_FUNCTION(_strupr, char* (*)(char*));
// This is Microsoft's three-argument form. The C11 function of the same name has four, with a
// pointer to the remaining length as the second.
SAME_FUNCTION(strtok_s, char* (*)(char*, const char*, char**));
SAME_FUNCTION(_itoa, char* (*)(int, char*, int));
SAME_FUNCTION(_i64toa, char* (*)(long long, char*, int));
// The capacity sits between the buffer and the radix, so the argument order differs from _itoa,
// which has no capacity at all.
SAME_FUNCTION(_itoa_s, errno_t (*)(int, char*, size_t, int));
SAME_FUNCTION(_atoi64, long long (*)(const char*));
SAME_FUNCTION(_wtoi, int (*)(const wchar_t*));
SAME_FUNCTION(_wtof, double (*)(const wchar_t*));
// The stream comes back through the first parameter and the result is an error code, unlike
// _wfopen below, which returns the stream itself.
SAME_FUNCTION(fopen_s, errno_t (*)(FILE**, const char*, const char*));
SAME_FUNCTION(_wfopen, FILE* (*)(const wchar_t*, const wchar_t*));
SAME_FUNCTION(_wfopen_s, errno_t (*)(FILE**, const wchar_t*, const wchar_t*));
SAME_FUNCTION(sscanf_s, int (*)(const char*, const char*, ...));
// The setter takes a handler and returns one of the same type, which lets a caller put the
// previous handler back.
SAME_FUNCTION(_set_invalid_parameter_handler, _invalid_parameter_handler (*)(_invalid_parameter_handler));
// The C++ forms that take an array, as MSVC programs call them.
SAME_TYPE(sprintf_s(lvalue<char[8]>(), "%d", 1), int);
// The capacity is deduced from the array, so the argument after the buffer is the count and not a
// size. These calls are operands of decltype and are never run.
SAME_TYPE(_snprintf_s(lvalue<char[8]>(), _TRUNCATE, "%d", 1), int);
SAME_TYPE(swprintf_s(lvalue<wchar_t[8]>(), L"%d", 1), int);
SAME_TYPE(strcpy_s(lvalue<char[8]>(), "a"), errno_t);
SAME_TYPE(strncpy_s(lvalue<char[8]>(), "a", 1), errno_t);
SAME_TYPE(strcat_s(lvalue<char[8]>(), "a"), errno_t);
SAME_TYPE(wcscpy_s(lvalue<wchar_t[8]>(), L"a"), errno_t);
SAME_TYPE(wcscat_s(lvalue<wchar_t[8]>(), L"a"), errno_t);
// With the capacity deduced, the 10 is the radix. In the four-argument form the third position is
// the capacity.
SAME_TYPE(_itoa_s(1, lvalue<char[8]>(), 10), errno_t);
// `unsigned __int64` is valid only where __int64 is a keyword or a macro. A typedef name cannot be
// combined with unsigned, so this line would not compile with one.
static_assert(sizeof(__int64) == 8 && sizeof(unsigned __int64) == 8 && sizeof(__int32) == 4);
static_assert(_MAX_PATH == 260 && _MAX_FNAME == 256 && _MAX_EXT == 256 && _MAX_DIR == 256 && _MAX_DRIVE == 3);
// Converting -1 to size_t wraps to the largest value, so _TRUNCATE cannot be mistaken for a real
// count.
static_assert(_TRUNCATE == (size_t)-1 && STRUNCATE == 80);
// lvalue returns a reference, so the array keeps its bound of 7 instead of decaying to a pointer.
// As lvalue is not constexpr, the macro must count without evaluating its argument, or this would
// not be a constant.
static_assert(_countof(lvalue<char[7]>()) == 7);
// <tchar.h>'s secure names, narrow side.
SAME_TYPE(_tcscpy_s(lvalue<TCHAR[8]>(), _T("a")), errno_t);
// The capacity is given explicitly here, while the line above lets it be deduced, so both call
// shapes are covered for the generic names.
SAME_TYPE(_tcscat_s(lvalue<TCHAR[8]>(), 8, _T("a")), errno_t);
SAME_TYPE(_tcsncpy_s(lvalue<TCHAR[8]>(), _T("a"), 1), errno_t);
SAME_TYPE(_stprintf_s(lvalue<TCHAR[8]>(), _T("%d"), 1), int);
SAME_TYPE(_sntprintf_s(lvalue<TCHAR[8]>(), _TRUNCATE, _T("%d"), 1), int);
SAME_TYPE(_tcsicmp(_T("a"), _T("b")), int);
SAME_TYPE(_tcsnicmp(_T("a"), _T("b"), 1), int);
// lvalue<int>() stands in for a variable whose address can be taken, which gives the int* that a
// scan needs.
SAME_TYPE(_stscanf_s(_T("1"), _T("%d"), &lvalue<int>()), int);
SAME_TYPE(_tfopen_s(&lvalue<FILE*>(), _T("a"), _T("r")), errno_t);
SAME_TYPE(_itot(1, lvalue<TCHAR[8]>(), 10), TCHAR*);

}  // namespace
