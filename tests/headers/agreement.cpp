// The names, types and values of the Win32, Direct3D 9 and D3DX9 API that the demo relies
// on, stated once and compiled twice: against our headers in platform/include/ (the native
// test) and against the Windows SDK's (the mingw-w64 cross build). A declaration of ours that
// differs from the SDK's fails one of the two builds.
//
// Add a case to the section of its header; everything here must hold for both headers.
// The SDK's <strsafe.h> would otherwise rename wsprintf, which this file checks, into an error.
#define STRSAFE_NO_DEPRECATE
#include <windows.h>
#include <mmsystem.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr9.h>
#include <tchar.h>
#include <windowsx.h>
#include <strsafe.h>  // after <tchar.h>, as the SDK requires

#include <stddef.h>
#include <string.h>

#include <type_traits>
#include <utility>

// decltype leaves the expression unevaluated, so an API call given as expr never runs. An
// unparenthesised member access yields the member's declared type, while other lvalues yield a
// reference, which is why some expected types end in & and others don't. The type is variadic so
// that one with commas outside parentheses, such as a template with two arguments, still arrives
// whole. expr is a single argument and must not have such commas. #expr puts the unexpanded source
// text in the message, so a failure shows the name as written here.
#define SAME_TYPE(expr, ...) static_assert(std::is_same_v<decltype(expr), __VA_ARGS__>, #expr)

namespace {

// Declared without a body because it is named only inside decltype. It yields a T& without needing
// a constructor for T, and lvalue<const T>() selects the const overloads. Using it in code that
// runs would fail to link.
template <typename T>
T& lvalue();

// ---- windows.h: basic types --------------------------------------------------------------

static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4);
// LONG has to stay at 32 bits even where a plain long has 64, as on 64-bit Linux. A typedef to
// long would fail there and would also shift the fields of the records checked below.
static_assert(sizeof(LONG) == 4 && sizeof(HRESULT) == 4 && sizeof(BOOL) == 4);
// Message parameters and results carry pointers, so they grow with the pointer size instead of
// staying at 32 bits.
static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
static_assert(sizeof(LRESULT) == sizeof(void*) && sizeof(LONG_PTR) == sizeof(void*));
// HRESULT must be signed because FAILED and SUCCEEDED test the sign: 0x80004005 counts as a
// failure only because its top bit makes it negative.
static_assert(std::is_signed_v<LONG> && std::is_signed_v<HRESULT> && std::is_unsigned_v<DWORD>);
static_assert(std::is_unsigned_v<WPARAM> && std::is_signed_v<LPARAM>);
static_assert(sizeof(LARGE_INTEGER) == 8);
// QuadPart is the whole 64-bit value, the part used when two performance counter readings are
// subtracted.
SAME_TYPE(lvalue<LARGE_INTEGER>().QuadPart, LONGLONG);

// The literal 0x80004005 does not fit a 32-bit int and so is unsigned. The cast turns it into the
// negative HRESULT and keeps both sides of the comparison signed.
static_assert(S_OK == 0 && E_FAIL == (HRESULT)0x80004005);
static_assert(FAILED(E_FAIL) && SUCCEEDED(S_OK) && !FAILED(S_OK));

// ---- windows.h: records ------------------------------------------------------------------

static_assert(sizeof(RECT) == 16 && offsetof(RECT, bottom) == 12);
static_assert(sizeof(POINT) == 8);
// 48 bytes on 32-bit Windows, 80 with 64-bit pointers.
static_assert(sizeof(WNDCLASSEXA) == (sizeof(void*) == 8 ? 80 : 48));
// Two four-byte fields come first, so the procedure pointer sits at 8 with either pointer size and
// needs no padding.
static_assert(offsetof(WNDCLASSEXA, lpfnWndProc) == 8);
// The small icon handle is the last field and ends the record with no padding after it. Together
// with the total size this pins the tail of the layout.
static_assert(offsetof(WNDCLASSEXA, hIconSm) == sizeof(WNDCLASSEXA) - sizeof(void*));
// With 64-bit pointers the fields take 8 + 4, 4 of padding, 8 + 8, then 4 for the time and 8 for
// the point. That makes 44, rounded up to 48 for alignment. With 32-bit pointers it is five fields
// of 4 plus the point, 28.
static_assert(sizeof(MSG) == (sizeof(void*) == 8 ? 48 : 28));
static_assert(offsetof(MSG, message) == sizeof(void*));
SAME_TYPE(lvalue<MSG>().message, UINT);
SAME_TYPE(lvalue<WNDCLASSEXA>().lpfnWndProc, WNDPROC);
SAME_TYPE(lvalue<WNDCLASSEXA>().lpszClassName, LPCSTR);
SAME_TYPE(lvalue<MSG>().wParam, WPARAM);

// ---- windows.h: values -------------------------------------------------------------------

static_assert(WS_OVERLAPPEDWINDOW == 0x00CF0000);
static_assert(CS_CLASSDC == 0x0040);
// The value is the smallest int, reached through a cast because the literal alone is unsigned.
// CreateWindowEx takes its position and size as int, so the constant must be one too.
static_assert(CW_USEDEFAULT == (int)0x80000000);
static_assert(SW_SHOWDEFAULT == 10);
static_assert(PM_REMOVE == 1);
static_assert(WM_DESTROY == 0x0002);
static_assert(WM_QUIT == 0x0012);
static_assert(WM_SETCURSOR == 0x0020 && HTCLIENT == 1);
static_assert(MB_OK == 0);
static_assert(MB_ICONWARNING == 0x30);
static_assert(LOGPIXELSY == 90);
static_assert(DT_LEFT == 0 && DT_NOCLIP == 0x100);
static_assert(FW_BOLD == 700);
static_assert(DEFAULT_CHARSET == 1);

// ---- windows.h and mmsystem.h: functions -------------------------------------------------

SAME_TYPE(&RegisterClassExA, ATOM(WINAPI*)(const WNDCLASSEXA*));
// Taking the address requires a real function that is not overloaded, and compares the whole
// signature, const included. WINAPI is part of the type on 32-bit x86, where a wrong calling
// convention fails the check; on 64-bit Windows it makes no difference. Typedefs of the same type
// are not told apart, so BOOL in place of int would pass.
SAME_TYPE(&UnregisterClassA, BOOL(WINAPI*)(LPCSTR, HINSTANCE));
SAME_TYPE(&CreateWindowExA, HWND(WINAPI*)(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU,
                                          HINSTANCE, LPVOID));
SAME_TYPE(&ShowWindow, BOOL(WINAPI*)(HWND, int));
SAME_TYPE(&UpdateWindow, BOOL(WINAPI*)(HWND));
SAME_TYPE(&PeekMessageA, BOOL(WINAPI*)(LPMSG, HWND, UINT, UINT, UINT));
SAME_TYPE(&TranslateMessage, BOOL(WINAPI*)(const MSG*));
SAME_TYPE(&DispatchMessageA, LRESULT(WINAPI*)(const MSG*));
SAME_TYPE(&PostQuitMessage, void(WINAPI*)(int));
SAME_TYPE(&DefWindowProcA, LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&MessageBoxA, int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT));
SAME_TYPE(&GetModuleHandleA, HMODULE(WINAPI*)(LPCSTR));
SAME_TYPE(&QueryPerformanceCounter, BOOL(WINAPI*)(LARGE_INTEGER*));
SAME_TYPE(&QueryPerformanceFrequency, BOOL(WINAPI*)(LARGE_INTEGER*));
SAME_TYPE(&GetDC, HDC(WINAPI*)(HWND));
SAME_TYPE(&ReleaseDC, int(WINAPI*)(HWND, HDC));
SAME_TYPE(&GetDeviceCaps, int(WINAPI*)(HDC, int));
SAME_TYPE(&MulDiv, int(WINAPI*)(int, int, int));
SAME_TYPE(&SetRect, BOOL(WINAPI*)(LPRECT, int, int, int, int));
SAME_TYPE(&timeGetTime, DWORD(WINAPI*)(void));

// ---- windows.h: the generic names, narrow side ------------------------------------------

SAME_TYPE(lvalue<TCHAR>(), char&);
// The generic names resolve to the narrow types only while UNICODE and _UNICODE are undefined. A
// build that defines either one fails in this section.
SAME_TYPE(lvalue<LPCTSTR>(), const char*&);
SAME_TYPE(lvalue<LPTSTR>(), char*&);
SAME_TYPE(lvalue<PSTR>(), char*&);
// _TCHAR comes from <tchar.h> and follows _UNICODE, while TCHAR follows UNICODE. Both are checked
// so that the two headers agree on the character width.
SAME_TYPE(lvalue<_TCHAR>(), char&);
// A string literal is an lvalue, so decltype gives a reference to an array. Its two elements are
// the letter and the terminator, and const char rather than const wchar_t shows that TEXT added no
// L prefix.
SAME_TYPE(TEXT("a"), const char(&)[2]);
SAME_TYPE(_T("a"), const char(&)[2]);
static_assert(std::is_same_v<WNDCLASSEX, WNDCLASSEXA> && std::is_same_v<WNDCLASS, WNDCLASSA>);
static_assert(std::is_same_v<CREATESTRUCT, CREATESTRUCTA> && std::is_same_v<TEXTMETRIC, TEXTMETRICA>);
// This is the WNDCLASSEXA record without its size field and small icon. With 32-bit pointers that
// is ten fields of 4 bytes, 40. With 64-bit pointers the style is padded to 8, followed by the
// procedure, two ints and six pointer-sized fields: 8 + 8 + 8 + 48 = 72.
static_assert(sizeof(WNDCLASSA) == (sizeof(void*) == 8 ? 72 : 40));
static_assert(offsetof(WNDCLASSA, lpfnWndProc) == sizeof(void*) && offsetof(WNDCLASSA, hbrBackground) == 4 * sizeof(void*) + 8 + (sizeof(void*) == 8 ? 8 : 0));
SAME_TYPE(lvalue<WNDCLASSA>().lpszClassName, LPCSTR);
// With 64-bit pointers the fields add up to 8 + 4 + 16 + 4 + 4 + 32 = 68, rounded up to 72 for the
// handle's alignment. With 32-bit pointers they add up to 64 and need no padding.
static_assert(sizeof(PAINTSTRUCT) == (sizeof(void*) == 8 ? 72 : 64));
// RECT holds four-byte members and needs only four-byte alignment, so it follows fErase directly
// with either pointer size.
static_assert(offsetof(PAINTSTRUCT, rcPaint) == sizeof(void*) + 4);
// The address operator works on a generic name only if the name expands without an argument list,
// or is itself a function. A macro that took parameters would not expand here, and the check would
// not compile.
SAME_TYPE(&RegisterClassEx, ATOM(WINAPI*)(const WNDCLASSEXA*));
SAME_TYPE(&RegisterClass, ATOM(WINAPI*)(const WNDCLASSA*));
SAME_TYPE(&UnregisterClass, BOOL(WINAPI*)(LPCSTR, HINSTANCE));
SAME_TYPE(&CreateWindowEx, HWND(WINAPI*)(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                         LPVOID));
// CreateWindow is a macro with parameters that supplies the extended style itself, so its address
// cannot be taken. The check looks at the type of a full call with eleven arguments instead, and
// no window is created.
SAME_TYPE(CreateWindow("c", "w", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL), HWND);
SAME_TYPE(&DefWindowProc, LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&PeekMessage, BOOL(WINAPI*)(LPMSG, HWND, UINT, UINT, UINT));
SAME_TYPE(&GetMessage, BOOL(WINAPI*)(LPMSG, HWND, UINT, UINT));
SAME_TYPE(&DispatchMessage, LRESULT(WINAPI*)(const MSG*));
SAME_TYPE(&PostMessage, BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&SendMessage, LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&MessageBox, int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT));
SAME_TYPE(&SetWindowText, BOOL(WINAPI*)(HWND, LPCSTR));
// WINAPIV rather than WINAPI: with a variable argument list only the caller knows how much to
// remove from the stack.
SAME_TYPE(&wsprintfA, int(WINAPIV*)(LPSTR, LPCSTR, ...));
SAME_TYPE(&wsprintf, decltype(&wsprintfA));
SAME_TYPE(&GetModuleHandle, HMODULE(WINAPI*)(LPCSTR));
SAME_TYPE(&OutputDebugString, void(WINAPI*)(LPCSTR));
SAME_TYPE(&LoadIcon, HICON(WINAPI*)(HINSTANCE, LPCSTR));
SAME_TYPE(&LoadCursor, HCURSOR(WINAPI*)(HINSTANCE, LPCSTR));
SAME_TYPE(&SetCursor, HCURSOR(WINAPI*)(HCURSOR));
SAME_TYPE(&ShowCursor, int(WINAPI*)(BOOL));
SAME_TYPE(&GetStockObject, HGDIOBJ(WINAPI*)(int));
SAME_TYPE(&CreateSolidBrush, HBRUSH(WINAPI*)(COLORREF));
SAME_TYPE(&DeleteObject, BOOL(WINAPI*)(HGDIOBJ));
SAME_TYPE(&GetSysColor, DWORD(WINAPI*)(int));
SAME_TYPE(&BeginPaint, HDC(WINAPI*)(HWND, LPPAINTSTRUCT));
SAME_TYPE(&EndPaint, BOOL(WINAPI*)(HWND, const PAINTSTRUCT*));
SAME_TYPE(&InvalidateRect, BOOL(WINAPI*)(HWND, const RECT*, BOOL));
SAME_TYPE(&ValidateRect, BOOL(WINAPI*)(HWND, const RECT*));
SAME_TYPE(&FillRect, int(WINAPI*)(HDC, const RECT*, HBRUSH));
// The result is a signed SHORT whose top bit means that the key is down, so callers may test for a
// negative value. An unsigned return type would make that test false for every key.
SAME_TYPE(&GetAsyncKeyState, SHORT(WINAPI*)(int));
SAME_TYPE(&GetKeyState, SHORT(WINAPI*)(int));
SAME_TYPE(&keybd_event, void(WINAPI*)(BYTE, BYTE, DWORD, ULONG_PTR));
static_assert(KEYEVENTF_EXTENDEDKEY == 1 && KEYEVENTF_KEYUP == 2);
SAME_TYPE(&mouse_event, void(WINAPI*)(DWORD, DWORD, DWORD, DWORD, ULONG_PTR));
static_assert(MOUSEEVENTF_MOVE == 1 && MOUSEEVENTF_LEFTDOWN == 2 && MOUSEEVENTF_LEFTUP == 4);
static_assert(MOUSEEVENTF_RIGHTDOWN == 8 && MOUSEEVENTF_RIGHTUP == 0x10 && MOUSEEVENTF_MIDDLEDOWN == 0x20);
static_assert(MOUSEEVENTF_MIDDLEUP == 0x40 && MOUSEEVENTF_ABSOLUTE == 0x8000);
SAME_TYPE(&GetSystemMetrics, int(WINAPI*)(int));
SAME_TYPE(&ClientToScreen, BOOL(WINAPI*)(HWND, LPPOINT));
SAME_TYPE(&ScreenToClient, BOOL(WINAPI*)(HWND, LPPOINT));
SAME_TYPE(&GetCursorPos, BOOL(WINAPI*)(LPPOINT));
SAME_TYPE(&SetCursorPos, BOOL(WINAPI*)(int, int));
// The coordinates are signed 16-bit halves, since a point left of or above the origin is negative.
// MAKELPARAM(-5, 7) packs -5 as 0xFFFB in the low word and 7 in the high one. GET_X_LPARAM must
// extend the sign to give back -5, where a plain LOWORD would give 65531. The second case does the
// same for -7 in the high word.
static_assert(GET_X_LPARAM(MAKELPARAM(-5, 7)) == -5 && GET_Y_LPARAM(MAKELPARAM(-5, -7)) == -7);
SAME_TYPE(&AdjustWindowRectEx, BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD));
// Interface methods are compared as pointers to members, which carry both the class and the
// calling convention. The string parameter is LPCSTR, so the generic name has to lead to the
// narrow method.
SAME_TYPE(&ID3DXFont::DrawText, INT (STDMETHODCALLTYPE ID3DXFont::*)(LPD3DXSPRITE, LPCSTR, INT, LPRECT, DWORD, D3DCOLOR));
SAME_TYPE(&ID3DXFont::GetTextMetrics, BOOL (STDMETHODCALLTYPE ID3DXFont::*)(TEXTMETRICA*));
SAME_TYPE(&D3DXCreateFont, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD,
                                            LPCSTR, LPD3DXFONT*));
SAME_TYPE(&D3DXCreateTextureFromFile, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCSTR, LPDIRECT3DTEXTURE9*));
SAME_TYPE(&D3DXFillTexture, HRESULT(WINAPI*)(LPDIRECT3DTEXTURE9, LPD3DXFILL2D, LPVOID));
// The parentheses make a null pointer of the callback type. That is a temporary, so decltype gives
// the pointer type itself without a reference. A fill function in the demo must match this
// signature exactly, convention included.
SAME_TYPE(LPD3DXFILL2D(), VOID(WINAPI*)(D3DXVECTOR4*, CONST D3DXVECTOR2*, CONST D3DXVECTOR2*, LPVOID));
SAME_TYPE(&D3DXFilterTexture, HRESULT(WINAPI*)(LPDIRECT3DBASETEXTURE9, CONST PALETTEENTRY*, UINT, DWORD));
SAME_TYPE(&D3DXSaveSurfaceToFile,
          HRESULT(WINAPI*)(LPCSTR, D3DXIMAGE_FILEFORMAT, LPDIRECT3DSURFACE9, CONST PALETTEENTRY*, CONST RECT*));
SAME_TYPE(&D3DXSaveTextureToFile,
          HRESULT(WINAPI*)(LPCSTR, D3DXIMAGE_FILEFORMAT, LPDIRECT3DBASETEXTURE9, CONST PALETTEENTRY*));

SAME_TYPE(lvalue<PCSTR>(), const char*&);
SAME_TYPE(lvalue<PTSTR>(), char*&);
SAME_TYPE(lvalue<PCTSTR>(), const char*&);
SAME_TYPE(lvalue<COLORREF>(), DWORD&);
SAME_TYPE(lvalue<LPCOLORREF>(), DWORD*&);
// HGDIOBJ is a plain void*, so a brush or font handle converts to it without a cast when passed to
// DeleteObject. The other way needs a cast in C++, for instance when GetStockObject's result is
// used as an HBRUSH.
SAME_TYPE(lvalue<HGDIOBJ>(), void*&);
SAME_TYPE(__TEXT("a"), const char(&)[2]);
SAME_TYPE(_TEXT("a"), const char(&)[2]);
SAME_TYPE(__T("a"), const char(&)[2]);
static_assert(std::is_same_v<LPWNDCLASSEX, WNDCLASSEXA*> && std::is_same_v<PWNDCLASSEX, WNDCLASSEXA*>);
static_assert(std::is_same_v<PWNDCLASSEXA, WNDCLASSEXA*> && std::is_same_v<LPWNDCLASSEXA, WNDCLASSEXA*>);
static_assert(std::is_same_v<PWNDCLASS, WNDCLASSA*> && std::is_same_v<LPWNDCLASS, WNDCLASSA*>);
static_assert(std::is_same_v<PWNDCLASSA, WNDCLASSA*> && std::is_same_v<LPWNDCLASSA, WNDCLASSA*>);
static_assert(std::is_same_v<PPAINTSTRUCT, PAINTSTRUCT*> && std::is_same_v<LPPAINTSTRUCT, PAINTSTRUCT*>);
static_assert(std::is_same_v<LPCREATESTRUCT, CREATESTRUCTA*> && std::is_same_v<LPTEXTMETRIC, TEXTMETRICA*>);
static_assert(std::is_same_v<_TSCHAR, signed char> && std::is_same_v<_TUCHAR, unsigned char>);
SAME_TYPE(lvalue<PAINTSTRUCT>().fErase, BOOL);
// decltype on a member keeps the array type, so this checks the length as well as the element
// type. The 32 bytes are part of the record size checked earlier.
SAME_TYPE(lvalue<PAINTSTRUCT>().rgbReserved, BYTE[32]);
SAME_TYPE(lvalue<WNDCLASSA>().hbrBackground, HBRUSH);
SAME_TYPE(&RegisterClassA, ATOM(WINAPI*)(const WNDCLASSA*));
SAME_TYPE(&LoadIconA, HICON(WINAPI*)(HINSTANCE, LPCSTR));
SAME_TYPE(&LoadCursorA, HCURSOR(WINAPI*)(HINSTANCE, LPCSTR));
SAME_TYPE(MAKEINTRESOURCEA(1), LPSTR);
SAME_TYPE(MAKEINTRESOURCE(1), LPSTR);
SAME_TYPE(&GetMessage, BOOL(WINAPI*)(LPMSG, HWND, UINT, UINT));
SAME_TYPE(&GetWindowText, int(WINAPI*)(HWND, LPSTR, int));
// S_FALSE is nonzero but still a success code. IS_ERROR must look at the severity bit and not
// merely compare with zero.
static_assert(IS_ERROR(E_FAIL) && !IS_ERROR(S_FALSE));
static_assert(WS_TILED == WS_OVERLAPPED && WS_ICONIC == WS_MINIMIZE && WS_SIZEBOX == WS_THICKFRAME);
static_assert(WS_TILEDWINDOW == WS_OVERLAPPEDWINDOW);
static_assert(WS_EX_DLGMODALFRAME == 0x1 && WS_EX_ACCEPTFILES == 0x10 && WS_EX_TRANSPARENT == 0x20);
static_assert(WS_EX_WINDOWEDGE == 0x100 && WS_EX_CLIENTEDGE == 0x200 && WS_EX_LEFT == 0);
static_assert(VK_CANCEL == 0x03 && VK_SEPARATOR == 0x6C && VK_RSHIFT == 0xA1 && VK_LCONTROL == 0xA2);
static_assert(VK_LMENU == 0xA4 && VK_RWIN == 0x5C && VK_OEM_COMMA == 0xBC && VK_OEM_PERIOD == 0xBE);
static_assert(VK_OEM_2 == 0xBF && VK_OEM_5 == 0xDC && VK_OEM_6 == 0xDD);
static_assert(VK_NUMPAD1 == 0x61 && VK_NUMPAD2 == 0x62 && VK_NUMPAD3 == 0x63 && VK_NUMPAD4 == 0x64);
static_assert(VK_NUMPAD5 == 0x65 && VK_NUMPAD6 == 0x66 && VK_NUMPAD7 == 0x67 && VK_NUMPAD8 == 0x68);
static_assert(WHITE_PEN == 6 && NULL_PEN == 8 && OEM_FIXED_FONT == 10 && ANSI_FIXED_FONT == 11);
static_assert(ANSI_VAR_FONT == 12 && DEVICE_DEFAULT_FONT == 14 && DEFAULT_PALETTE == 15 && SYSTEM_FIXED_FONT == 16);
static_assert(COLOR_SCROLLBAR == 0 && COLOR_ACTIVECAPTION == 2 && COLOR_INACTIVECAPTION == 3 && COLOR_MENU == 4);
static_assert(COLOR_MENUTEXT == 7 && COLOR_CAPTIONTEXT == 9 && COLOR_BTNSHADOW == 16 && COLOR_BTNTEXT == 18);
static_assert(COLOR_DESKTOP == COLOR_BACKGROUND && GetRValue(RGB(1, 2, 3)) == 1);
static_assert(WS_EX_TOPMOST == 0x8 && WS_EX_TOOLWINDOW == 0x80 && WS_EX_APPWINDOW == 0x40000);
// The overlapped style is the union of two styles checked above: window edge 0x100 and client edge
// 0x200 give 0x300.
static_assert(WS_EX_OVERLAPPEDWINDOW == 0x300 && WS_CLIPCHILDREN == 0x02000000 && WS_CLIPSIBLINGS == 0x04000000);
static_assert(WHITE_BRUSH == 0 && LTGRAY_BRUSH == 1 && GRAY_BRUSH == 2 && DKGRAY_BRUSH == 3 && BLACK_BRUSH == 4);
static_assert(NULL_BRUSH == 5 && HOLLOW_BRUSH == 5 && BLACK_PEN == 7 && SYSTEM_FONT == 13 && DEFAULT_GUI_FONT == 17);
static_assert(COLOR_WINDOW == 5 && COLOR_BTNFACE == 15 && COLOR_BACKGROUND == 1 && COLOR_WINDOWTEXT == 8);
static_assert(COLOR_GRAYTEXT == 17 && COLOR_WINDOWFRAME == 6 && COLOR_3DFACE == 15);
// A COLORREF keeps red in the lowest byte, so RGB(1, 2, 3) is 0x030201. D3DCOLOR, checked further
// down, has blue lowest and red in the third byte, so passing one where the other is expected
// swaps red and blue.
static_assert(RGB(1, 2, 3) == 0x030201 && GetGValue(RGB(1, 2, 3)) == 2 && GetBValue(0x030201) == 3);
static_assert(SM_CXSCREEN == 0 && SM_CYSCREEN == 1);
static_assert(VK_LBUTTON == 1 && VK_RBUTTON == 2 && VK_MBUTTON == 4 && VK_CLEAR == 0x0C && VK_PAUSE == 0x13);
static_assert(VK_CAPITAL == 0x14 && VK_SNAPSHOT == 0x2C && VK_LWIN == 0x5B && VK_APPS == 0x5D);
static_assert(VK_NUMPAD0 == 0x60 && VK_NUMPAD9 == 0x69 && VK_MULTIPLY == 0x6A && VK_ADD == 0x6B);
static_assert(VK_SUBTRACT == 0x6D && VK_DECIMAL == 0x6E && VK_DIVIDE == 0x6F && VK_NUMLOCK == 0x90);
static_assert(VK_SCROLL == 0x91 && VK_LSHIFT == 0xA0 && VK_RCONTROL == 0xA3 && VK_RMENU == 0xA5);
static_assert(VK_OEM_1 == 0xBA && VK_OEM_PLUS == 0xBB && VK_OEM_MINUS == 0xBD && VK_OEM_3 == 0xC0);
static_assert(VK_OEM_4 == 0xDB && VK_OEM_7 == 0xDE && VK_ESCAPE == 0x1B && VK_F12 == 0x7B);
static_assert(ERROR_INSUFFICIENT_BUFFER == 122);
// The failure codes of strsafe wrap Win32 error numbers: severity bit, facility 7, then the code
// in the low 16 bits. Here 0x7A is 122, the ERROR_INSUFFICIENT_BUFFER checked just above.
static_assert(STRSAFE_E_INSUFFICIENT_BUFFER == (HRESULT)0x8007007A);
static_assert(STRSAFE_E_INVALID_PARAMETER == (HRESULT)0x80070057);
static_assert(STRSAFE_E_END_OF_FILE == (HRESULT)0x80070026);
static_assert(STRSAFE_MAX_CCH == 2147483647);
// E_OUTOFMEMORY is 0x8007000E, which splits into facility 7 and code 0x0E, or 14.
static_assert(HRESULT_CODE(E_OUTOFMEMORY) == 14 && HRESULT_FACILITY(E_OUTOFMEMORY) == 7);
static_assert(HRESULT_SEVERITY(E_FAIL) == 1);

// The macros a program calls with its own values.
inline LPCSTR resource_names[] = {IDI_APPLICATION, IDI_HAND,  IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK,
                                  IDI_WINLOGO,     IDC_ARROW, IDC_IBEAM,    IDC_WAIT,        IDC_CROSS,
                                  IDC_SIZEALL,     IDC_NO,    IDC_HAND,     IDC_UPARROW,     IDI_WARNING,
                                  IDI_ERROR,       IDI_INFORMATION};
// Entry i is the number behind resource_names[i], so both lists must keep the same order and
// length. The loop in header_agreement_failures runs over this list's length. Numbers repeat
// because icons and cursors have separate namespaces: 32512 is both IDI_APPLICATION and IDC_ARROW.
// The comparison waits until run time because turning an integer into a pointer is not a constant
// expression.
inline const ULONG_PTR resource_ids[] = {32512, 32513, 32514, 32515, 32516, 32517, 32512, 32513, 32514,
                                         32515, 32646, 32648, 32649, 32516, 32515, 32513, 32516};

// ---- d3d9.h ------------------------------------------------------------------------------

static_assert(D3D_SDK_VERSION == 32);
// XRGB fills in an alpha of 0xff, so the colour is opaque without the caller saying so.
static_assert(D3DCOLOR_XRGB(0x12, 0x34, 0x56) == 0xff123456u);
static_assert(D3DCOLOR_ARGB(0x80, 1, 2, 3) == 0x80010203u);
static_assert(sizeof(D3DCOLOR) == 4);
static_assert(sizeof(D3DVECTOR) == 12 && offsetof(D3DVECTOR, z) == 8);
static_assert(sizeof(D3DMATRIX) == 64);
// The named fields run row by row, with one-based row and column. _21 starts the second row at 4 *
// 4 = 16 bytes, and _43 is at (3 * 4 + 2) * 4 = 56.
static_assert(offsetof(D3DMATRIX, _12) == 4 && offsetof(D3DMATRIX, _21) == 16 && offsetof(D3DMATRIX, _43) == 56);
// The array m shares its storage with the named fields, so m[3][2] and _43 are the same float. The
// run-time checks below confirm this sharing on another element.
static_assert(offsetof(D3DMATRIX, m) == 0);
SAME_TYPE(lvalue<D3DMATRIX>().m[3][2], float&);

// Each constant here is a single bit of a capability mask, so a wrong value would silently test
// for a different texture operation.
static_assert(D3DTEXOPCAPS_DISABLE == 0x1 && D3DTEXOPCAPS_MODULATE == 0x8 && D3DTEXOPCAPS_ADDSMOOTH == 0x400);
static_assert(D3DTEXOPCAPS_BLENDCURRENTALPHA == 0x8000 && D3DTEXOPCAPS_PREMODULATE == 0x10000);
static_assert(D3DTEXOPCAPS_DOTPRODUCT3 == 0x800000 && D3DTEXOPCAPS_LERP == 0x2000000);
static_assert(D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA == 0x100000 && D3DTEXOPCAPS_BUMPENVMAPLUMINANCE == 0x400000);

// ---- d3dx9math.h: types and layouts ------------------------------------------------------

static_assert(D3DX_PI == 3.141592654f);
// The D3DX types derive from the plain Direct3D records, so a pointer to one can be passed where
// the API expects the other. The size checks that follow show that the constructors and operators
// add no data to the 12 and 64 bytes.
static_assert(std::is_base_of_v<D3DVECTOR, D3DXVECTOR3>);
static_assert(std::is_base_of_v<D3DMATRIX, D3DXMATRIX>);
static_assert(sizeof(D3DXVECTOR2) == 8 && sizeof(D3DXVECTOR3) == 12 && sizeof(D3DXVECTOR4) == 16);
static_assert(sizeof(D3DXMATRIX) == 64 && sizeof(D3DXQUATERNION) == 16 && sizeof(D3DXPLANE) == 16);
static_assert(sizeof(D3DXCOLOR) == 16 && sizeof(D3DXFLOAT16) == 2);
static_assert(offsetof(D3DXVECTOR4, w) == 12 && offsetof(D3DXQUATERNION, w) == 12);
// D3DXCOLOR stores its floats in the order r, g, b, a, with alpha last. In the packed DWORD form
// alpha is the highest byte.
static_assert(offsetof(D3DXPLANE, d) == 12 && offsetof(D3DXCOLOR, a) == 12);
static_assert(std::is_constructible_v<D3DXVECTOR3, FLOAT, FLOAT, FLOAT>);
static_assert(std::is_constructible_v<D3DXVECTOR4, FLOAT, FLOAT, FLOAT, FLOAT>);
static_assert(std::is_constructible_v<D3DXMATRIX, const D3DMATRIX&>);
static_assert(std::is_constructible_v<D3DXMATRIX, const FLOAT*>);
static_assert(std::is_constructible_v<D3DXCOLOR, DWORD>);
// is_convertible demands an implicit conversion, where is_constructible also accepts an explicit
// one. The demo can therefore pass a D3DXCOLOR directly where a packed colour is taken, and below,
// a vector or matrix where a const FLOAT* is taken.
static_assert(std::is_convertible_v<D3DXCOLOR, DWORD>);
static_assert(std::is_convertible_v<D3DXVECTOR4, const FLOAT*>);
static_assert(std::is_convertible_v<D3DXMATRIX, const FLOAT*>);

// ---- d3dx9math.h: operators --------------------------------------------------------------

SAME_TYPE(lvalue<D3DXMATRIX>()(3, 1), FLOAT&);
// The const overload returns the element by value and the other one a reference, so only a
// non-const matrix can be written through m(row, column).
SAME_TYPE(lvalue<const D3DXMATRIX>()(3, 1), FLOAT);
SAME_TYPE(lvalue<D3DXMATRIX>() * lvalue<D3DXMATRIX>(), D3DXMATRIX);
SAME_TYPE(lvalue<D3DXMATRIX>() *= lvalue<D3DXMATRIX>(), D3DXMATRIX&);
SAME_TYPE(2.0f * lvalue<D3DXMATRIX>(), D3DXMATRIX);
// The comparison operators return BOOL, which is an int, and not bool. The checks tell the two
// apart.
SAME_TYPE(lvalue<D3DXMATRIX>() == lvalue<D3DXMATRIX>(), BOOL);
SAME_TYPE(lvalue<D3DXVECTOR3>() + lvalue<D3DXVECTOR3>(), D3DXVECTOR3);
SAME_TYPE(lvalue<D3DXVECTOR3>() * 2.0f, D3DXVECTOR3);
SAME_TYPE(2.0f * lvalue<D3DXVECTOR3>(), D3DXVECTOR3);
SAME_TYPE(-lvalue<D3DXVECTOR3>(), D3DXVECTOR3);
SAME_TYPE(lvalue<D3DXVECTOR3>() /= 2.0f, D3DXVECTOR3&);
SAME_TYPE(lvalue<D3DXVECTOR3>() != lvalue<D3DXVECTOR3>(), BOOL);
SAME_TYPE(lvalue<D3DXVECTOR4>() - lvalue<D3DXVECTOR4>(), D3DXVECTOR4);
SAME_TYPE(2.0f * lvalue<D3DXVECTOR4>(), D3DXVECTOR4);
SAME_TYPE(lvalue<D3DXVECTOR2>() * 2.0f, D3DXVECTOR2);
SAME_TYPE(lvalue<D3DXQUATERNION>() * lvalue<D3DXQUATERNION>(), D3DXQUATERNION);
SAME_TYPE(lvalue<D3DXCOLOR>() + lvalue<D3DXCOLOR>(), D3DXCOLOR);

// ---- d3dx9math.h: functions --------------------------------------------------------------

SAME_TYPE(&D3DXMatrixLookAtLH, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXVECTOR3*, const D3DXVECTOR3*,
                                                     const D3DXVECTOR3*));
SAME_TYPE(&D3DXMatrixPerspectiveFovLH, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT, FLOAT, FLOAT, FLOAT));
// Types alone cannot tell the two operands apart: a header that swapped them would still pass.
// Matrix multiplication depends on their order, so such a change has to be caught by values and
// not here.
SAME_TYPE(&D3DXMatrixMultiply, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXMATRIX*, const D3DXMATRIX*));
SAME_TYPE(&D3DXMatrixTranspose, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXMATRIX*));
SAME_TYPE(&D3DXMatrixTranslation, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT, FLOAT, FLOAT));
SAME_TYPE(&D3DXMatrixRotationX, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT));
SAME_TYPE(&D3DXMatrixRotationY, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT));
SAME_TYPE(&D3DXMatrixRotationZ, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT));
SAME_TYPE(&D3DXVec4Transform, D3DXVECTOR4*(WINAPI*)(D3DXVECTOR4*, const D3DXVECTOR4*, const D3DXMATRIX*));
SAME_TYPE(&D3DXMatrixInverse, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT*, const D3DXMATRIX*));
SAME_TYPE(&D3DXMatrixDeterminant, FLOAT(WINAPI*)(const D3DXMATRIX*));
SAME_TYPE(&D3DXMatrixScaling, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT, FLOAT, FLOAT));
SAME_TYPE(&D3DXMatrixRotationAxis, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXVECTOR3*, FLOAT));
SAME_TYPE(&D3DXMatrixRotationYawPitchRoll, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT, FLOAT, FLOAT));
SAME_TYPE(&D3DXMatrixRotationQuaternion, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXQUATERNION*));
SAME_TYPE(&D3DXMatrixLookAtRH, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXVECTOR3*, const D3DXVECTOR3*,
                                                     const D3DXVECTOR3*));
SAME_TYPE(&D3DXMatrixOrthoOffCenterLH, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT,
                                                             FLOAT));
SAME_TYPE(&D3DXVec3Normalize, D3DXVECTOR3*(WINAPI*)(D3DXVECTOR3*, const D3DXVECTOR3*));
SAME_TYPE(&D3DXVec3Transform, D3DXVECTOR4*(WINAPI*)(D3DXVECTOR4*, const D3DXVECTOR3*, const D3DXMATRIX*));
SAME_TYPE(&D3DXVec3TransformCoord, D3DXVECTOR3*(WINAPI*)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DXMATRIX*));
SAME_TYPE(&D3DXVec3TransformNormal, D3DXVECTOR3*(WINAPI*)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DXMATRIX*));
SAME_TYPE(&D3DXVec4Cross, D3DXVECTOR4*(WINAPI*)(D3DXVECTOR4*, const D3DXVECTOR4*, const D3DXVECTOR4*,
                                                const D3DXVECTOR4*));
SAME_TYPE(&D3DXQuaternionToAxisAngle, void(WINAPI*)(const D3DXQUATERNION*, D3DXVECTOR3*, FLOAT*));
SAME_TYPE(&D3DXPlaneIntersectLine, D3DXVECTOR3*(WINAPI*)(D3DXVECTOR3*, const D3DXPLANE*, const D3DXVECTOR3*,
                                                         const D3DXVECTOR3*));
SAME_TYPE(&D3DXColorAdjustSaturation, D3DXCOLOR*(WINAPI*)(D3DXCOLOR*, const D3DXCOLOR*, FLOAT));
SAME_TYPE(&D3DXFloat32To16Array, D3DXFLOAT16*(WINAPI*)(D3DXFLOAT16*, const FLOAT*, UINT));
SAME_TYPE(&D3DXMatrixDecompose, HRESULT(WINAPI*)(D3DXVECTOR3*, D3DXQUATERNION*, D3DXVECTOR3*, const D3DXMATRIX*));
SAME_TYPE(&D3DXMatrixTransformation,
          D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXVECTOR3*, const D3DXQUATERNION*, const D3DXVECTOR3*,
                               const D3DXVECTOR3*, const D3DXQUATERNION*, const D3DXVECTOR3*));
SAME_TYPE(&D3DXMatrixTransformation2D,
          D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXVECTOR2*, FLOAT, const D3DXVECTOR2*, const D3DXVECTOR2*, FLOAT,
                               const D3DXVECTOR2*));
SAME_TYPE(&D3DXMatrixAffineTransformation,
          D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT, const D3DXVECTOR3*, const D3DXQUATERNION*, const D3DXVECTOR3*));
SAME_TYPE(&D3DXMatrixShadow, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXVECTOR4*, const D3DXPLANE*));
SAME_TYPE(&D3DXMatrixReflect, D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXPLANE*));
// The array forms follow each array pointer with its stride in bytes and end with the element
// count. All of these are UINT, so the check fixes their number and position but not which one is
// which.
SAME_TYPE(&D3DXVec3TransformCoordArray,
          D3DXVECTOR3*(WINAPI*)(D3DXVECTOR3*, UINT, const D3DXVECTOR3*, UINT, const D3DXMATRIX*, UINT));
SAME_TYPE(&D3DXPlaneTransformArray, D3DXPLANE*(WINAPI*)(D3DXPLANE*, UINT, const D3DXPLANE*, UINT, const D3DXMATRIX*, UINT));
SAME_TYPE(&D3DXQuaternionSquad,
          D3DXQUATERNION*(WINAPI*)(D3DXQUATERNION*, const D3DXQUATERNION*, const D3DXQUATERNION*,
                                   const D3DXQUATERNION*, const D3DXQUATERNION*, FLOAT));
SAME_TYPE(&D3DXQuaternionSlerp,
          D3DXQUATERNION*(WINAPI*)(D3DXQUATERNION*, const D3DXQUATERNION*, const D3DXQUATERNION*, FLOAT));
SAME_TYPE(&D3DXFresnelTerm, FLOAT(WINAPI*)(FLOAT, FLOAT));
// Inline in the SDK's headers; the calling convention does not matter for these.
SAME_TYPE(D3DXMatrixIdentity(nullptr), D3DXMATRIX*);
// The null pointers are never read, because decltype does not run the call. They convert to any
// pointer type, so these checks cover the number of arguments and the result, not the exact
// parameter types.
SAME_TYPE(D3DXMatrixIsIdentity(nullptr), BOOL);
SAME_TYPE(D3DXVec3Dot(nullptr, nullptr), FLOAT);
SAME_TYPE(D3DXVec3Cross(nullptr, nullptr, nullptr), D3DXVECTOR3*);
SAME_TYPE(D3DXVec3Length(nullptr), FLOAT);
SAME_TYPE(D3DXVec4Dot(nullptr, nullptr), FLOAT);
SAME_TYPE(D3DXPlaneDotCoord(nullptr, nullptr), FLOAT);
SAME_TYPE(D3DXColorLerp(nullptr, nullptr, nullptr, 0.0f), D3DXCOLOR*);

// ---- d3dx9math.h: projection -------------------------------------------------------------

SAME_TYPE(&D3DXVec3Project, D3DXVECTOR3*(WINAPI*)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DVIEWPORT9*,
                                                  const D3DXMATRIX*, const D3DXMATRIX*, const D3DXMATRIX*));
SAME_TYPE(&D3DXVec3Unproject, D3DXVECTOR3*(WINAPI*)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DVIEWPORT9*,
                                                    const D3DXMATRIX*, const D3DXMATRIX*, const D3DXMATRIX*));
SAME_TYPE(&D3DXVec3ProjectArray,
          D3DXVECTOR3*(WINAPI*)(D3DXVECTOR3*, UINT, const D3DXVECTOR3*, UINT, const D3DVIEWPORT9*, const D3DXMATRIX*,
                                const D3DXMATRIX*, const D3DXMATRIX*, UINT));
SAME_TYPE(&D3DXVec3UnprojectArray,
          D3DXVECTOR3*(WINAPI*)(D3DXVECTOR3*, UINT, const D3DXVECTOR3*, UINT, const D3DVIEWPORT9*, const D3DXMATRIX*,
                                const D3DXMATRIX*, const D3DXMATRIX*, UINT));
SAME_TYPE(&D3DXQuaternionLn, D3DXQUATERNION*(WINAPI*)(D3DXQUATERNION*, const D3DXQUATERNION*));
SAME_TYPE(&D3DXPlaneFromPointNormal, D3DXPLANE*(WINAPI*)(D3DXPLANE*, const D3DXVECTOR3*, const D3DXVECTOR3*));

// ---- d3dx9shader.h: reading shader code --------------------------------------------------

static_assert(sizeof(D3DXSEMANTIC) == 8 && offsetof(D3DXSEMANTIC, UsageIndex) == 4);
SAME_TYPE(lvalue<D3DXSEMANTIC>().Usage, UINT);
static_assert(D3DXCONSTTABLE_LARGEADDRESSAWARE == (1 << 17));
static_assert(MAXD3DDECLLENGTH == 64);
SAME_TYPE(&D3DXGetShaderConstantTableEx, HRESULT(WINAPI*)(const DWORD*, DWORD, LPD3DXCONSTANTTABLE*));
SAME_TYPE(&D3DXFindShaderComment, HRESULT(WINAPI*)(const DWORD*, DWORD, LPCVOID*, UINT*));
SAME_TYPE(&D3DXGetShaderSamplers, HRESULT(WINAPI*)(const DWORD*, LPCSTR*, UINT*));
SAME_TYPE(&D3DXGetShaderInputSemantics, HRESULT(WINAPI*)(const DWORD*, D3DXSEMANTIC*, UINT*));
SAME_TYPE(&D3DXGetShaderOutputSemantics, HRESULT(WINAPI*)(const DWORD*, D3DXSEMANTIC*, UINT*));
SAME_TYPE(&D3DXGetShaderVersion, DWORD(WINAPI*)(const DWORD*));
SAME_TYPE(&D3DXGetShaderSize, UINT(WINAPI*)(const DWORD*));

// ---- d3dx9mesh.h ---------------------------------------------------------------------------

static_assert(D3DXMESH_32BIT == 0x001 && D3DXMESH_DONOTCLIP == 0x002 && D3DXMESH_POINTS == 0x004);
static_assert(D3DXMESH_RTPATCHES == 0x008 && D3DXMESH_NPATCHES == 0x4000);
static_assert(D3DXMESH_VB_SYSTEMMEM == 0x010 && D3DXMESH_VB_MANAGED == 0x020 && D3DXMESH_VB_WRITEONLY == 0x040);
static_assert(D3DXMESH_VB_DYNAMIC == 0x080 && D3DXMESH_VB_SOFTWAREPROCESSING == 0x8000);
static_assert(D3DXMESH_IB_SYSTEMMEM == 0x100 && D3DXMESH_IB_MANAGED == 0x200 && D3DXMESH_IB_WRITEONLY == 0x400);
static_assert(D3DXMESH_IB_DYNAMIC == 0x800 && D3DXMESH_IB_SOFTWAREPROCESSING == 0x10000);
static_assert(D3DXMESH_VB_SHARE == 0x1000 && D3DXMESH_USEHWONLY == 0x2000);
// Each combined flag is the vertex buffer bit together with the matching index buffer bit: 0x010
// with 0x100, 0x020 with 0x200 and 0x040 with 0x400. The next line follows the same pattern,
// 0x8000 with 0x10000 giving 0x18000.
static_assert(D3DXMESH_SYSTEMMEM == 0x110 && D3DXMESH_MANAGED == 0x220 && D3DXMESH_WRITEONLY == 0x440);
static_assert(D3DXMESH_DYNAMIC == 0x880 && D3DXMESH_SOFTWAREPROCESSING == 0x18000);
// One more than MAXD3DDECLLENGTH, to leave room for the end marker after the longest declaration
// of 64 elements.
static_assert(MAX_FVF_DECL_SIZE == 65);
static_assert(sizeof(D3DXATTRIBUTERANGE) == 20 && offsetof(D3DXATTRIBUTERANGE, VertexCount) == 16);
// The material takes 17 floats, 68 bytes. The pointer follows at once when it has 4 bytes, and
// moves up to 72 when it must be aligned to 8.
static_assert(offsetof(D3DXMATERIAL, pTextureFilename) == (sizeof(void*) == 8 ? 72 : 68));
SAME_TYPE(lvalue<D3DXMATERIAL>().MatD3D, D3DMATERIAL9);
SAME_TYPE(lvalue<D3DXMATERIAL>().pTextureFilename, LPSTR);
// This inheritance lets a mesh be passed straight to a function that takes the base type, such as
// D3DXComputeNormals below.
static_assert(std::is_base_of_v<ID3DXBaseMesh, ID3DXMesh> && std::is_base_of_v<IUnknown, ID3DXBaseMesh>);
SAME_TYPE(&ID3DXBaseMesh::DrawSubset, HRESULT(STDMETHODCALLTYPE ID3DXBaseMesh::*)(DWORD));
SAME_TYPE(&ID3DXBaseMesh::GetNumFaces, DWORD(STDMETHODCALLTYPE ID3DXBaseMesh::*)());
SAME_TYPE(&ID3DXBaseMesh::GetNumVertices, DWORD(STDMETHODCALLTYPE ID3DXBaseMesh::*)());
SAME_TYPE(&ID3DXBaseMesh::GetFVF, DWORD(STDMETHODCALLTYPE ID3DXBaseMesh::*)());
SAME_TYPE(&ID3DXBaseMesh::GetDeclaration, HRESULT(STDMETHODCALLTYPE ID3DXBaseMesh::*)(D3DVERTEXELEMENT9*));
SAME_TYPE(&ID3DXBaseMesh::CloneMeshFVF,
          HRESULT(STDMETHODCALLTYPE ID3DXBaseMesh::*)(DWORD, DWORD, LPDIRECT3DDEVICE9, LPD3DXMESH*));
SAME_TYPE(&ID3DXBaseMesh::GetVertexBuffer, HRESULT(STDMETHODCALLTYPE ID3DXBaseMesh::*)(LPDIRECT3DVERTEXBUFFER9*));
SAME_TYPE(&ID3DXBaseMesh::GetIndexBuffer, HRESULT(STDMETHODCALLTYPE ID3DXBaseMesh::*)(LPDIRECT3DINDEXBUFFER9*));
SAME_TYPE(&ID3DXBaseMesh::LockVertexBuffer, HRESULT(STDMETHODCALLTYPE ID3DXBaseMesh::*)(DWORD, LPVOID*));
SAME_TYPE(&ID3DXBaseMesh::LockIndexBuffer, HRESULT(STDMETHODCALLTYPE ID3DXBaseMesh::*)(DWORD, LPVOID*));
SAME_TYPE(&ID3DXBaseMesh::GetAttributeTable,
          HRESULT(STDMETHODCALLTYPE ID3DXBaseMesh::*)(D3DXATTRIBUTERANGE*, DWORD*));
SAME_TYPE(&ID3DXBaseMesh::GenerateAdjacency, HRESULT(STDMETHODCALLTYPE ID3DXBaseMesh::*)(FLOAT, DWORD*));
// A pointer to member carries the class that declares the method. These two are named through
// ID3DXMesh because the base mesh does not declare them.
SAME_TYPE(&ID3DXMesh::LockAttributeBuffer, HRESULT(STDMETHODCALLTYPE ID3DXMesh::*)(DWORD, DWORD**));
SAME_TYPE(&ID3DXMesh::SetAttributeTable,
          HRESULT(STDMETHODCALLTYPE ID3DXMesh::*)(const D3DXATTRIBUTERANGE*, DWORD));
// This function and D3DXCreateMesh differ only in the fourth parameter, which is an FVF code here
// and a vertex declaration there.
SAME_TYPE(&D3DXCreateMeshFVF, HRESULT(WINAPI*)(DWORD, DWORD, DWORD, DWORD, LPDIRECT3DDEVICE9, LPD3DXMESH*));
SAME_TYPE(&D3DXCreateMesh,
          HRESULT(WINAPI*)(DWORD, DWORD, DWORD, const D3DVERTEXELEMENT9*, LPDIRECT3DDEVICE9, LPD3DXMESH*));
SAME_TYPE(&D3DXGetFVFVertexSize, UINT(WINAPI*)(DWORD));
SAME_TYPE(&D3DXDeclaratorFromFVF, HRESULT(WINAPI*)(DWORD, D3DVERTEXELEMENT9*));
SAME_TYPE(&D3DXFVFFromDeclarator, HRESULT(WINAPI*)(const D3DVERTEXELEMENT9*, DWORD*));
// The shape functions from here to the teapot all end with the same two outputs: the mesh, then a
// buffer for its adjacency.
SAME_TYPE(&D3DXCreateBox, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, FLOAT, FLOAT, FLOAT, LPD3DXMESH*, LPD3DXBUFFER*));
SAME_TYPE(&D3DXCreateSphere, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, FLOAT, UINT, UINT, LPD3DXMESH*, LPD3DXBUFFER*));
SAME_TYPE(&D3DXCreateCylinder,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, FLOAT, FLOAT, FLOAT, UINT, UINT, LPD3DXMESH*, LPD3DXBUFFER*));
SAME_TYPE(&D3DXCreateTorus, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, FLOAT, FLOAT, UINT, UINT, LPD3DXMESH*, LPD3DXBUFFER*));
SAME_TYPE(&D3DXCreatePolygon, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, FLOAT, UINT, LPD3DXMESH*, LPD3DXBUFFER*));
SAME_TYPE(&D3DXCreateTeapot, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPD3DXMESH*, LPD3DXBUFFER*));
SAME_TYPE(&D3DXComputeNormals, HRESULT(WINAPI*)(LPD3DXBASEMESH, const DWORD*));
SAME_TYPE(&D3DXLoadMeshFromXA, HRESULT(WINAPI*)(LPCSTR, DWORD, LPDIRECT3DDEVICE9, LPD3DXBUFFER*, LPD3DXBUFFER*,
                                                LPD3DXBUFFER*, DWORD*, LPD3DXMESH*));
SAME_TYPE(&D3DXLoadMeshFromXInMemory, HRESULT(WINAPI*)(LPCVOID, DWORD, DWORD, LPDIRECT3DDEVICE9, LPD3DXBUFFER*,
                                                       LPD3DXBUFFER*, LPD3DXBUFFER*, DWORD*, LPD3DXMESH*));

// ---- dxerr9.h ----------------------------------------------------------------------------

SAME_TYPE(DXGetErrorString9A(S_OK), const char*);
SAME_TYPE(&DXGetErrorDescription9A, const char*(WINAPI*)(HRESULT));
SAME_TYPE(&DXTraceA, HRESULT(WINAPI*)(const char*, DWORD, HRESULT, const char*, BOOL));
SAME_TYPE(&DXTrace, decltype(&DXTraceA));

}  // namespace

// What only running can show: the aliases of a matrix's storage, the packing of a colour,
// and two calls into the libraries. Returns the number of checks that failed.
int header_agreement_failures() {
    // Each statement below adds 0 or 1 however many of its conditions fail, except in the resource
    // loop, which adds one for each bad entry. The result therefore counts failed checks and does
    // not say which ones they were.
    int failures = 0;
    // The braces make a zeroed matrix and also keep this line from being read as a function
    // declaration, which empty parentheses would allow. The default constructor of D3DXMATRIX
    // would leave the elements unset.
    D3DXMATRIX m(D3DMATRIX{});
    // _32 is third row, second column, counted from one. The same float must appear as m[2][1] and
    // m(2, 1), counted from zero, and at 2 * 4 + 1 = 9 in the flat array. The next three checks
    // read it back by those routes.
    m._32 = 5.0f;
    failures += m.m[2][1] != 5.0f;
    failures += m(2, 1) != 5.0f;
    failures += static_cast<const FLOAT*>(m)[9] != 5.0f;
    // The bytes are alpha 0x80, red 0xff, green 0x40 and blue 0. Red and blue become exactly 1 and
    // 0 and can be compared as floats. 128 / 255 and 64 / 255 have no exact float, so alpha and
    // green are checked only through the conversion back, which must round to the same bytes.
    D3DXCOLOR c(0x80ff4000u);
    failures += c.r != 1.0f || c.b != 0.0f || (DWORD)c != 0x80ff4000u;
    D3DXVECTOR4 v(1.0f, 2.0f, 3.0f, 4.0f);
    failures += static_cast<const FLOAT*>(v)[3] != 4.0f;
    D3DXMATRIX unit, product;
    D3DXMatrixIdentity(&unit);
    // The left side has to run first, since it fills product for the comparison on the right; ||
    // guarantees that order. It also checks that the function returns its output pointer, which is
    // what lets calls be nested. Multiplying by the identity must leave m unchanged.
    failures += D3DXMatrixMultiply(&product, &m, &unit) != &product || product != m;
    failures += strcmp(DXGetErrorString9A(E_FAIL), "E_FAIL") != 0;
    // A resource name is a small integer in a pointer's clothing. IS_INTRESOURCE accepts it when
    // nothing is set above the low 16 bits, which holds for all the ids in the list. The pointer
    // must never be read as a string.
    for (size_t i = 0; i < sizeof resource_ids / sizeof resource_ids[0]; ++i)
        failures += reinterpret_cast<ULONG_PTR>(resource_names[i]) != resource_ids[i] || !IS_INTRESOURCE(resource_names[i]);
    // The checks that follow share this buffer, and each StringCchCat or StringCbCat starts from
    // what the previous step left in it. Reordering them changes the expected strings. In each
    // statement the call comes before the strcmp that reads its result.
    char text[8];
    failures += StringCchPrintfA(text, sizeof text, "%d-%s", 42, "ok") != S_OK || strcmp(text, "42-ok") != 0;
    // A limit of 4 leaves room for three characters and the terminator. The call reports the
    // failure, but the buffer still holds the terminated start of the text, "tru".
    failures += StringCchPrintf(text, 4, "%s", "truncated") != STRSAFE_E_INSUFFICIENT_BUFFER || strcmp(text, "tru") != 0;
    // A size of zero has no room even for the terminator, so it is rejected as an invalid
    // parameter and not reported as a buffer that is too small.
    failures += StringCbPrintfA(text, 0, "x") != STRSAFE_E_INVALID_PARAMETER;
    failures += StringCchCopyA(text, sizeof text, "copy") != S_OK || strcmp(text, "copy") != 0;
    // "copy" and "cat" make seven characters, which with the terminator fill all eight. The next
    // append therefore has no room for a single character: it must fail and leave "copycat" as it
    // was.
    failures += StringCchCatA(text, sizeof text, "cat") != S_OK || strcmp(text, "copycat") != 0;
    failures += StringCchCatA(text, sizeof text, "!") != STRSAFE_E_INSUFFICIENT_BUFFER || strcmp(text, "copycat") != 0;
    // The limit passed in decides, not the real size of the array: with 3, only "lo" and the
    // terminator are written.
    failures += StringCchCopy(text, 3, "long") != STRSAFE_E_INSUFFICIENT_BUFFER || strcmp(text, "lo") != 0;
    // The Cb functions count bytes where the Cch ones count characters. For narrow text the two
    // are equal, so sizeof serves for both here; with wide characters it would be right only for
    // Cb.
    failures += StringCbCopyA(text, sizeof text, "bytes") != S_OK || strcmp(text, "bytes") != 0;
    failures += StringCbCatA(text, sizeof text, "!!") != S_OK || strcmp(text, "bytes!!") != 0;
    // The 2 limits how much of the source is taken, separately from the room in the destination.
    // Stopping there is what was asked for, so the result is S_OK and not a truncation error.
    failures += StringCchCopyNA(text, sizeof text, "abcdef", 2) != S_OK || strcmp(text, "ab") != 0;
    // wsprintfA returns the number of characters written without the terminator, 4 for "4-ab". It
    // is given no buffer size, so the caller has to make sure the text fits.
    failures += wsprintfA(text, "%d-%s", 4, "ab") != 4 || strcmp(text, "4-ab") != 0;
    char formatted[8];
    // Eight bytes hold seven characters and the terminator, so "long text" is cut to "long te",
    // space included.
    failures += StringCbPrintf(formatted, sizeof formatted, "%s", "long text") != STRSAFE_E_INSUFFICIENT_BUFFER ||
                strcmp(formatted, "long te") != 0;
    failures += _tcslen(_T("four")) != 4 || _tcscmp(_T("a"), _T("a")) != 0 || _ttoi(_T("42")) != 42;
    // The SDK's <strsafe.h> turns the unbounded copies and formats into errors; ours leaves them.
    _TCHAR t[16];
    // The result is not looked at here; the next check compares the contents of t. The pointer
    // checks after it rely on "abcd" staying in place: 'c' is at offset 2, 'a' at 0 and "bc" at 1.
    StringCchCopy(t, 16, _T("abcd"));
    failures += _tcscmp(t, _T("abcd")) != 0 || _tcschr(t, 'c') != t + 2 || _tcsrchr(t, 'a') != t;
    // Only the first two characters are compared, so "abcd" and "abzz" count as equal. 0.5 has an
    // exact binary form, which makes the equality test on the parsed number valid.
    failures += _tcsstr(t, _T("bc")) != t + 1 || _tcsncmp(t, _T("abzz"), 2) != 0 || _tstof(_T("0.5")) != 0.5;
    BYTE bytes[4] = {1, 2, 3, 4};
    // Clearing two of the four bytes also shows where the clearing stops: bytes[2] must still be
    // 3.
    ZeroMemory(bytes, 2);
    failures += bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 3;
    // The length comes before the value, the reverse of memset. With the two exchanged, the call
    // would write seven bytes of value 4 into an array of four.
    FillMemory(bytes, 4, 7);
    failures += bytes[3] != 7;
    BYTE copy[4] = {};
    CopyMemory(copy, bytes, 4);
    // Source and destination overlap at copy[1]. MoveMemory allows that, whereas CopyMemory
    // requires separate ranges.
    MoveMemory(copy + 1, copy, 2);
    failures += copy[0] != 7 || copy[3] != 7;
    int unused = 0;
    UNREFERENCED_PARAMETER(unused);
    // The starting value is not the expected answer, so a call that reports success without
    // storing a length is still noticed.
    size_t length = 99;
    failures += StringCchLengthA("four", 8, &length) != S_OK || length != 4;
    // The limit includes the terminator. "four" needs 5, so with 4 no terminator is found within
    // the limit and the string is rejected, although its letters alone would fit.
    failures += StringCchLengthA("four", 4, &length) != STRSAFE_E_INVALID_PARAMETER;
    return failures;
}
