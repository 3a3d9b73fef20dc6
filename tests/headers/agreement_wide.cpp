// The wide side of the API, stated once and compiled twice as agreement.cpp is: this file is
// built with UNICODE and _UNICODE defined, so every generic name must reach its …W form, and
// every …W form must have the SDK's type. Sizes that hold WCHARs are not compared: WCHAR is
// 16 bits on Windows and 32 here.
// The SDK's <strsafe.h> would otherwise rename wsprintf, which this file checks, into an error.
#define STRSAFE_NO_DEPRECATE
#include <windows.h>
#include <tchar.h>
#include <strsafe.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr9.h>

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <type_traits>

#ifndef UNICODE
#error this file checks the UNICODE names
#endif

// The argument is macro-expanded before it reaches decltype, but #expr keeps it as written. A
// failed check therefore names the generic name, such as &CreateFile, and not the function it
// expanded to.
#define SAME_TYPE(expr, ...) static_assert(std::is_same_v<decltype(expr), __VA_ARGS__>, #expr)

namespace {

// Declared without a body, it makes an lvalue of any T, arrays included, without needing a
// constructor. It may stand only in unevaluated operands such as decltype; a call that really ran
// would fail to link. Because it returns T&, decltype of the bare call is a reference.
template <typename T>
T& lvalue();

// ---- windows.h: text types and records ---------------------------------------------------

SAME_TYPE(lvalue<TCHAR>(), wchar_t&);
SAME_TYPE(lvalue<_TCHAR>(), wchar_t&);
// A string literal is an lvalue array, so its type is a reference to const wchar_t[2]: the letter
// and its terminator. The narrow form would be const char (&)[2], so this proves that the macro
// adds the L prefix.
SAME_TYPE(TEXT("a"), const wchar_t (&)[2]);
SAME_TYPE(__TEXT("a"), const wchar_t (&)[2]);
SAME_TYPE(_T("a"), const wchar_t (&)[2]);
SAME_TYPE(_TEXT("a"), const wchar_t (&)[2]);
static_assert(std::is_same_v<LPWSTR, wchar_t*> && std::is_same_v<LPCWSTR, const wchar_t*>);
// The generic pointer names are compared with the wide names, which the line above has already
// tied to wchar_t.
static_assert(std::is_same_v<LPTSTR, LPWSTR> && std::is_same_v<LPCTSTR, LPCWSTR>);
static_assert(std::is_same_v<PTSTR, LPWSTR> && std::is_same_v<PCTSTR, LPCWSTR>);
static_assert(std::is_same_v<PWSTR, LPWSTR> && std::is_same_v<PCWSTR, LPCWSTR>);

// The generic record and its pointer type are both checked, since they are separate names and one
// could be switched to the wide form without the other.
static_assert(std::is_same_v<WNDCLASSEX, WNDCLASSEXW> && std::is_same_v<LPWNDCLASSEX, WNDCLASSEXW*>);
static_assert(std::is_same_v<WNDCLASS, WNDCLASSW> && std::is_same_v<LPWNDCLASS, WNDCLASSW*>);
static_assert(std::is_same_v<CREATESTRUCT, CREATESTRUCTW> && std::is_same_v<LPCREATESTRUCT, CREATESTRUCTW*>);
static_assert(std::is_same_v<TEXTMETRIC, TEXTMETRICW> && std::is_same_v<LPTEXTMETRIC, TEXTMETRICW*>);
// These records hold pointers to text and not the characters themselves, so the narrow and wide
// forms must have equal sizes and offsets whatever the width of WCHAR.
static_assert(sizeof(WNDCLASSEXW) == sizeof(WNDCLASSEXA) && sizeof(WNDCLASSW) == sizeof(WNDCLASSA));
static_assert(offsetof(WNDCLASSEXW, lpszClassName) == offsetof(WNDCLASSEXA, lpszClassName));
static_assert(offsetof(WNDCLASSEXW, hIconSm) == offsetof(WNDCLASSEXA, hIconSm));
static_assert(offsetof(WNDCLASSW, lpszClassName) == offsetof(WNDCLASSA, lpszClassName));
static_assert(sizeof(CREATESTRUCTW) == sizeof(CREATESTRUCTA));
static_assert(offsetof(CREATESTRUCTW, dwExStyle) == offsetof(CREATESTRUCTA, dwExStyle));
// A member access without extra parentheses gives the member's declared type, so no & appears
// here, although lvalue itself returns a reference.
SAME_TYPE(lvalue<WNDCLASSEXW>().lpszClassName, LPCWSTR);
SAME_TYPE(lvalue<WNDCLASSEXW>().lpszMenuName, LPCWSTR);
SAME_TYPE(lvalue<WNDCLASSW>().lpszClassName, LPCWSTR);
SAME_TYPE(lvalue<CREATESTRUCTW>().lpszName, LPCWSTR);
SAME_TYPE(lvalue<CREATESTRUCTW>().lpszClass, LPCWSTR);
SAME_TYPE(lvalue<TEXTMETRICW>().tmFirstChar, WCHAR);
SAME_TYPE(lvalue<TEXTMETRICW>().tmBreakChar, WCHAR);
SAME_TYPE(lvalue<TEXTMETRICW>().tmItalic, BYTE);
// The eleven LONG fields before it put tmFirstChar at offset 44 in both forms. From there on the
// character fields differ in width, so later offsets and the total size are not compared.
static_assert(offsetof(TEXTMETRICW, tmFirstChar) == offsetof(TEXTMETRICA, tmFirstChar));

// The result is a small integer carried in a pointer type, not text that can be read. Its type
// must follow the build's character width so that it can be passed where LPCWSTR is expected.
SAME_TYPE(MAKEINTRESOURCE(1), LPWSTR);
SAME_TYPE(MAKEINTRESOURCEW(1), LPWSTR);
// The predefined icon and cursor ids must be wide too, or LoadIcon and LoadCursor would reject
// them in this build.
SAME_TYPE(IDI_APPLICATION, LPWSTR);
SAME_TYPE(IDC_ARROW, LPWSTR);

// ---- windows.h: functions, and the generic names that reach them ----------------------------

SAME_TYPE(&GetModuleHandleW, HMODULE(WINAPI*)(LPCWSTR));
SAME_TYPE(&OutputDebugStringW, void(WINAPI*)(LPCWSTR));
SAME_TYPE(&RegisterClassExW, ATOM(WINAPI*)(const WNDCLASSEXW*));
SAME_TYPE(&RegisterClassW, ATOM(WINAPI*)(const WNDCLASSW*));
SAME_TYPE(&UnregisterClassW, BOOL(WINAPI*)(LPCWSTR, HINSTANCE));
// The extended style comes first, ahead of the class and title, which makes twelve parameters in
// all.
SAME_TYPE(&CreateWindowExW,
          HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID));
SAME_TYPE(&SetWindowTextW, BOOL(WINAPI*)(HWND, LPCWSTR));
SAME_TYPE(&GetWindowTextW, int(WINAPI*)(HWND, LPWSTR, int));
SAME_TYPE(&LoadIconW, HICON(WINAPI*)(HINSTANCE, LPCWSTR));
SAME_TYPE(&LoadCursorW, HCURSOR(WINAPI*)(HINSTANCE, LPCWSTR));
SAME_TYPE(&PeekMessageW, BOOL(WINAPI*)(LPMSG, HWND, UINT, UINT, UINT));
SAME_TYPE(&GetMessageW, BOOL(WINAPI*)(LPMSG, HWND, UINT, UINT));
SAME_TYPE(&DispatchMessageW, LRESULT(WINAPI*)(const MSG*));
SAME_TYPE(&PostMessageW, BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&SendMessageW, LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&DefWindowProcW, LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM));
SAME_TYPE(&MessageBoxW, int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT));
// The program's entry point is declared but needs no definition here, because its address is taken
// only inside decltype.
SAME_TYPE(&wWinMain, int(WINAPI*)(HINSTANCE, HINSTANCE, LPWSTR, int));
// WINAPIV and not WINAPI: a function with variable arguments needs the caller to clear the stack,
// since the callee cannot know how much was passed.
SAME_TYPE(&wsprintfW, int(WINAPIV*)(LPWSTR, LPCWSTR, ...));
SAME_TYPE(&DXGetErrorString9W, const WCHAR*(WINAPI*)(HRESULT));
SAME_TYPE(&DXGetErrorString9, decltype(&DXGetErrorString9W));
SAME_TYPE(&DXGetErrorDescription9W, const WCHAR*(WINAPI*)(HRESULT));
// Only the message is wide. The file name stays const char*, as that is what __FILE__ yields even
// in a UNICODE build.
SAME_TYPE(&DXTraceW, HRESULT(WINAPI*)(const char*, DWORD, HRESULT, const WCHAR*, BOOL));
SAME_TYPE(&DXTrace, decltype(&DXTraceW));
SAME_TYPE(&wsprintf, decltype(&wsprintfW));

// In this group the generic name must have the type of its W form. The A form takes narrow strings
// or records, so a generic name that reached it would have another type and fail.
SAME_TYPE(&GetModuleHandle, decltype(&GetModuleHandleW));
SAME_TYPE(&OutputDebugString, decltype(&OutputDebugStringW));
SAME_TYPE(&RegisterClassEx, decltype(&RegisterClassExW));
SAME_TYPE(&RegisterClass, decltype(&RegisterClassW));
SAME_TYPE(&UnregisterClass, decltype(&UnregisterClassW));
SAME_TYPE(&CreateWindowEx, decltype(&CreateWindowExW));
// CreateWindow is a macro that takes arguments, so it has no address to compare and is checked by
// a whole call. It takes eleven arguments, and the macro supplies the extended style that
// CreateWindowEx expects first.
SAME_TYPE(CreateWindow(L"class", L"title", WS_OVERLAPPEDWINDOW, 0, 0, 1, 1, NULL, NULL, NULL, NULL), HWND);
SAME_TYPE(CreateWindowW(L"class", L"title", WS_OVERLAPPEDWINDOW, 0, 0, 1, 1, NULL, NULL, NULL, NULL), HWND);
SAME_TYPE(&SetWindowText, decltype(&SetWindowTextW));
SAME_TYPE(&GetWindowText, decltype(&GetWindowTextW));
SAME_TYPE(&LoadIcon, decltype(&LoadIconW));
SAME_TYPE(&LoadCursor, decltype(&LoadCursorW));
SAME_TYPE(&MessageBox, decltype(&MessageBoxW));
SAME_TYPE(&_tWinMain, decltype(&wWinMain));
// The message functions' narrow and wide forms have one type, so their generic names are
// checked by what they expand to.
#define EXPANSION(name) SPELLING(name)
// Two steps are needed because # does not expand its operand. EXPANSION expands the argument while
// passing it on, so PeekMessage becomes PeekMessageW before it is turned into text. Using SPELLING
// directly would give "PeekMessage".
#define SPELLING(name) #name
// Compares two strings at compile time by recursion, stopping at the first difference or at a
// shared terminator. For "GetMessage" and "GetMessageW" ten characters match, then the terminator
// meets W and the result is false. Neither string is read past its end, because the recursion goes
// on only while both characters are equal and not zero.
constexpr bool spelled(const char* a, const char* b) { return *a == *b && (!*a || spelled(a + 1, b + 1)); }
static_assert(spelled(EXPANSION(PeekMessage), "PeekMessageW") && spelled(EXPANSION(GetMessage), "GetMessageW"));
static_assert(spelled(EXPANSION(DispatchMessage), "DispatchMessageW"));
static_assert(spelled(EXPANSION(DefWindowProc), "DefWindowProcW"));
static_assert(spelled(EXPANSION(PostMessage), "PostMessageW") && spelled(EXPANSION(SendMessage), "SendMessageW"));
// The narrow file can check only the type of these names, which is the same for both forms. Here
// the spelling shows that the wide form is reached.
static_assert(spelled(EXPANSION(GetWindowLong), "GetWindowLongW") && spelled(EXPANSION(SetWindowLong), "SetWindowLongW"));
static_assert(spelled(EXPANSION(GetWindowLongPtr), "GetWindowLongPtrW"));
static_assert(spelled(EXPANSION(SetWindowLongPtr), "SetWindowLongPtrW"));
static_assert(spelled(EXPANSION(CallWindowProc), "CallWindowProcW") && spelled(EXPANSION(MapVirtualKey), "MapVirtualKeyW"));
// The types differ again between narrow and wide from here on, so comparing them is enough and no
// spelling check is needed.
SAME_TYPE(&lstrlen, decltype(&lstrlenW));
SAME_TYPE(&lstrcpy, decltype(&lstrcpyW));
SAME_TYPE(&lstrcpyn, decltype(&lstrcpynW));
SAME_TYPE(&lstrcat, decltype(&lstrcatW));
SAME_TYPE(&lstrcmp, decltype(&lstrcmpW));
SAME_TYPE(&lstrcmpi, decltype(&lstrcmpiW));
SAME_TYPE(&CharUpper, decltype(&CharUpperW));
SAME_TYPE(&CharLower, decltype(&CharLowerW));
SAME_TYPE(&GetModuleFileName, decltype(&GetModuleFileNameW));
SAME_TYPE(&GetCurrentDirectory, decltype(&GetCurrentDirectoryW));
SAME_TYPE(&SetCurrentDirectory, decltype(&SetCurrentDirectoryW));
SAME_TYPE(&GetCommandLine, decltype(&GetCommandLineW));
SAME_TYPE(&CreateFile, decltype(&CreateFileW));
SAME_TYPE(&DeleteFile, decltype(&DeleteFileW));
SAME_TYPE(&GetFileAttributes, decltype(&GetFileAttributesW));
// <tchar.h>'s secure names, wide side.
SAME_TYPE(_tcscpy_s(lvalue<TCHAR[8]>(), _T("a")), errno_t);
SAME_TYPE(_tcscat_s(lvalue<TCHAR[8]>(), 8, _T("a")), errno_t);
SAME_TYPE(_stprintf_s(lvalue<TCHAR[8]>(), _T("%s"), _T("a")), int);
SAME_TYPE(_tcsicmp(_T("a"), _T("b")), int);
SAME_TYPE(_tfopen(_T("a"), _T("r")), FILE*);
SAME_TYPE(_tfopen_s(&lvalue<FILE*>(), _T("a"), _T("r")), errno_t);

// ---- d3dx9: fonts and files ---------------------------------------------------------------

static_assert(std::is_same_v<D3DXFONT_DESC, D3DXFONT_DESCW> && std::is_same_v<LPD3DXFONT_DESC, D3DXFONT_DESCW*>);
// The face name is an array inside the record, so the two forms can agree on where it starts but
// not on their total size.
static_assert(offsetof(D3DXFONT_DESCW, FaceName) == offsetof(D3DXFONT_DESCA, FaceName));
// The declared type is the array itself, with no decay to a pointer, so the bound LF_FACESIZE is
// checked along with the element type.
SAME_TYPE(lvalue<D3DXFONT_DESCW>().FaceName, WCHAR[LF_FACESIZE]);
// A member pointer's type covers the class, the parameters, the result and the calling convention.
// It does not show the method's position in the interface, so these lines say nothing about the
// order of the virtual methods.
SAME_TYPE(&ID3DXFont::GetDescW, HRESULT (STDMETHODCALLTYPE ID3DXFont::*)(D3DXFONT_DESCW*));
SAME_TYPE(&ID3DXFont::GetTextMetricsW, BOOL (STDMETHODCALLTYPE ID3DXFont::*)(TEXTMETRICW*));
SAME_TYPE(&ID3DXFont::GetTextMetrics, BOOL (STDMETHODCALLTYPE ID3DXFont::*)(TEXTMETRICW*));
SAME_TYPE(&ID3DXFont::PreloadTextW, HRESULT (STDMETHODCALLTYPE ID3DXFont::*)(LPCWSTR, INT));
SAME_TYPE(&ID3DXFont::DrawTextW,
          INT (STDMETHODCALLTYPE ID3DXFont::*)(LPD3DXSPRITE, LPCWSTR, INT, LPRECT, DWORD, D3DCOLOR));
// Both sides go through the preprocessor, so this holds whether DrawText is a macro for DrawTextW
// or a method with that same type.
SAME_TYPE(&ID3DXFont::DrawText, decltype(&ID3DXFont::DrawTextW));
SAME_TYPE(&D3DXCreateFontW, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD,
                                             LPCWSTR, LPD3DXFONT*));
SAME_TYPE(&D3DXCreateFontIndirectW, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, const D3DXFONT_DESCW*, LPD3DXFONT*));
SAME_TYPE(&D3DXCreateFont, decltype(&D3DXCreateFontW));
SAME_TYPE(&D3DXCreateFontIndirect, decltype(&D3DXCreateFontIndirectW));

SAME_TYPE(&D3DXGetImageInfoFromFileW, HRESULT(WINAPI*)(LPCWSTR, D3DXIMAGE_INFO*));
SAME_TYPE(&D3DXCreateTextureFromFileW, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCWSTR, LPDIRECT3DTEXTURE9*));
// Fourteen parameters, with three UINTs after the file name for width, height and mip levels. The
// cube form below has two there, because the faces of a cube map are square and one edge length is
// enough.
SAME_TYPE(&D3DXCreateTextureFromFileExW,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCWSTR, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, DWORD, DWORD,
                           D3DCOLOR, D3DXIMAGE_INFO*, PALETTEENTRY*, LPDIRECT3DTEXTURE9*));
SAME_TYPE(&D3DXCreateCubeTextureFromFileW, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCWSTR, LPDIRECT3DCUBETEXTURE9*));
SAME_TYPE(&D3DXCreateCubeTextureFromFileExW,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCWSTR, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR,
                           D3DXIMAGE_INFO*, PALETTEENTRY*, LPDIRECT3DCUBETEXTURE9*));
// The file name is the only wide string. The entry point and the profile stay LPCSTR in both
// forms, so a UNICODE program still passes narrow literals for them.
SAME_TYPE(&D3DXCompileShaderFromFileW, HRESULT(WINAPI*)(LPCWSTR, CONST D3DXMACRO*, LPD3DXINCLUDE, LPCSTR, LPCSTR, DWORD,
                                                        LPD3DXBUFFER*, LPD3DXBUFFER*, LPD3DXCONSTANTTABLE*));
// The path comes first and the device third, unlike the texture loaders, where the device leads.
SAME_TYPE(&D3DXLoadMeshFromXW, HRESULT(WINAPI*)(LPCWSTR, DWORD, LPDIRECT3DDEVICE9, LPD3DXBUFFER*, LPD3DXBUFFER*,
                                                LPD3DXBUFFER*, DWORD*, LPD3DXMESH*));
SAME_TYPE(&D3DXSaveSurfaceToFileW,
          HRESULT(WINAPI*)(LPCWSTR, D3DXIMAGE_FILEFORMAT, LPDIRECT3DSURFACE9, CONST PALETTEENTRY*, CONST RECT*));
SAME_TYPE(&D3DXSaveTextureToFileW,
          HRESULT(WINAPI*)(LPCWSTR, D3DXIMAGE_FILEFORMAT, LPDIRECT3DBASETEXTURE9, CONST PALETTEENTRY*));
SAME_TYPE(&D3DXSaveSurfaceToFile, decltype(&D3DXSaveSurfaceToFileW));
SAME_TYPE(&D3DXSaveTextureToFile, decltype(&D3DXSaveTextureToFileW));
SAME_TYPE(&D3DXGetImageInfoFromFile, decltype(&D3DXGetImageInfoFromFileW));
SAME_TYPE(&D3DXCreateTextureFromFile, decltype(&D3DXCreateTextureFromFileW));
SAME_TYPE(&D3DXCreateTextureFromFileEx, decltype(&D3DXCreateTextureFromFileExW));
SAME_TYPE(&D3DXCreateCubeTextureFromFile, decltype(&D3DXCreateCubeTextureFromFileW));
SAME_TYPE(&D3DXCreateCubeTextureFromFileEx, decltype(&D3DXCreateCubeTextureFromFileExW));
SAME_TYPE(&D3DXCompileShaderFromFile, decltype(&D3DXCompileShaderFromFileW));
SAME_TYPE(&D3DXLoadMeshFromX, decltype(&D3DXLoadMeshFromXW));
SAME_TYPE(&D3DXCreateEffectFromFileW, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCWSTR, CONST D3DXMACRO*, LPD3DXINCLUDE,
                                                       DWORD, LPD3DXEFFECTPOOL, LPD3DXEFFECT*, LPD3DXBUFFER*));
// Compared with the plain form there is one more LPCSTR, placed before the flags and not at the
// end.
SAME_TYPE(&D3DXCreateEffectFromFileExW,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCWSTR, CONST D3DXMACRO*, LPD3DXINCLUDE, LPCSTR, DWORD, LPD3DXEFFECTPOOL,
                           LPD3DXEFFECT*, LPD3DXBUFFER*));
SAME_TYPE(&D3DXCreateEffectFromFile, decltype(&D3DXCreateEffectFromFileW));
SAME_TYPE(&D3DXCreateEffectFromFileEx, decltype(&D3DXCreateEffectFromFileExW));

}  // namespace

// The wide string functions, which behave alike on both sides; %s in a wide format is wide
// text and %S narrow, as on Windows.
int header_agreement_wide_failures() {
    // Each statement adds a bool, so a failed check counts once even when both of its halves are
    // wrong. The caller expects 0.
    int failures = 0;
    // Room for seven characters and the terminator. The buffer is shared by the checks below, and
    // the ones that append rely on what the previous one left, so their order matters.
    wchar_t text[8];
    failures += StringCchPrintf(text, 8, TEXT("%s-%d"), TEXT("ab"), 42) != S_OK || wcscmp(text, L"ab-42") != 0;
    failures += StringCchPrintfW(text, 8, L"%S|%c", "xy", L'z') != S_OK || wcscmp(text, L"xy|z") != 0;
    // The h and l prefixes fix the width of the argument whatever the width of the format, and %%
    // writes a single percent sign.
    failures += StringCchPrintfW(text, 8, L"%hs%%%ls", "a", L"b") != S_OK || wcscmp(text, L"a%b") != 0;
    // 2.25 is exact in binary, so one decimal is a true tie, and the expected text rounds it to
    // the even digit, 2.2. The width of 5 then adds two spaces in front.
    failures += StringCchPrintfW(text, 8, L"%5.1f", 2.25) != S_OK || wcscmp(text, L"  2.2") != 0;
    // A capacity of 4 leaves three characters and the terminator. The call reports failure but
    // must still leave the shortened text "tru" terminated.
    failures +=
        StringCchPrintfW(text, 4, L"%s", L"truncated") != STRSAFE_E_INSUFFICIENT_BUFFER || wcscmp(text, L"tru") != 0;
    // The Cb functions count bytes, so they get sizeof text and not 8. The value differs with the
    // width of wchar_t, which is why it is not written as a number.
    failures += StringCbPrintfW(text, sizeof text, L"%d", 7) != S_OK || wcscmp(text, L"7") != 0;
    failures += StringCchCopy(text, 8, TEXT("copy")) != S_OK || wcscmp(text, L"copy") != 0;
    // "copy" and "cat" make seven characters, which with the terminator fill the buffer exactly.
    // This must succeed, and it sets up the next check, where one more character no longer fits.
    failures += StringCchCat(text, 8, TEXT("cat")) != S_OK || wcscmp(text, L"copycat") != 0;
    failures += StringCchCatW(text, 8, L"!") != STRSAFE_E_INSUFFICIENT_BUFFER || wcscmp(text, L"copycat") != 0;
    failures += StringCchCopyW(text, 3, L"long") != STRSAFE_E_INSUFFICIENT_BUFFER || wcscmp(text, L"lo") != 0;
    failures += StringCbCopyW(text, sizeof text, L"bytes") != S_OK || wcscmp(text, L"bytes") != 0;
    failures += StringCbCatW(text, sizeof text, L"!!") != S_OK || wcscmp(text, L"bytes!!") != 0;
    // The last argument limits how much of the source is read: two of its six characters are
    // copied and a terminator is added.
    failures += StringCchCopyNW(text, 8, L"abcdef", 2) != S_OK || wcscmp(text, L"ab") != 0;
    // Starts at a value that no check expects, so a call that returned S_OK without storing a
    // length would be noticed.
    size_t length = 99;
    failures += StringCchLength(TEXT("four"), 8, &length) != S_OK || length != 4;
    // The limit includes the terminator. "four" has its terminator in the fifth position, so a
    // limit of 4 finds none and the string is rejected, while the limit of 8 above gives 4.
    failures += StringCchLengthW(L"four", 4, &length) != STRSAFE_E_INVALID_PARAMETER;
    failures += _tcslen(_T("four")) != 4 || _tcscmp(_T("a"), _T("a")) != 0 || _ttoi(_T("42")) != 42;
    // 0.5 is exact in binary, so comparing it with != is sound.
    failures += _tcschr(_T("abc"), L'c') == NULL || _tstof(_T("0.5")) != 0.5;
    // The second half compares pointers and not text: two calls with the same code must return the
    // same address, so the name cannot come from storage made anew for each call.
    failures += wcscmp(DXGetErrorString9(E_FAIL), L"E_FAIL") != 0 ||
                DXGetErrorString9W(D3DERR_INVALIDCALL) != DXGetErrorString9W(D3DERR_INVALIDCALL);
    TCHAR title[64];
    // The result counts characters without the terminator: "frame: " is 7, "12" is 2, ", " is 2
    // and "ok" is 2, which makes 13. wsprintf takes no capacity, so title has to be large enough
    // by itself.
    failures += wsprintf(title, TEXT("%s: %d, %S"), TEXT("frame"), 12, "ok") != 13 ||
                _tcscmp(title, TEXT("frame: 12, ok")) != 0;
    return failures;
}
