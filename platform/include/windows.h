// The part of the Win32 API (user, kernel, GDI and COM base types) that Orvantis and
// programs like it use, declared for systems that have no Windows SDK. The values are
// Win32's own, so that a program written against the real headers builds unchanged.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE
#define WINAPIV

#ifndef NULL
// <stddef.h> above normally defines NULL already, so this is a fallback. Defined here it is a
// plain integer 0, so passing it through "..." where a pointer is read needs a cast to a pointer
// type.
#define NULL 0
#endif
#define TRUE 1
// A BOOL is an int, so a true result may be some other non-zero value than 1. Compare results with
// FALSE, not with TRUE.
#define FALSE 0
#define CONST const
#define VOID void

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef unsigned char BYTE;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef unsigned short WORD;
// A fixed-width type rather than unsigned long, because long is 64 bits wide on most 64-bit Unix
// systems. Structures, masks and the wrap-around of tick counts rely on exactly 32 bits.
typedef uint32_t DWORD;
typedef DWORD* LPDWORD;
// Must stay 32 bits wide and signed. HRESULT is built on it, and SUCCEEDED and FAILED read the
// sign: 0x80004005 is negative in 32 bits but would be a positive number in 64.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int INT;
typedef unsigned int UINT;
// An int rather than bool, which leaves room for a third answer: GetMessage gives -1 on an error,
// so a message loop should test for > 0 and not just for non-zero.
typedef int BOOL;
typedef char CHAR;
typedef short SHORT;
typedef unsigned short USHORT;
typedef float FLOAT;
typedef double DOUBLE;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
// The message parameters are as wide as a pointer, so a window procedure can receive an address in
// them, such as WM_CREATE's CREATESTRUCT. WPARAM is unsigned while LPARAM and LRESULT are signed,
// which matters when a 32-bit value is widened into them.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef LONG HRESULT;
typedef wchar_t WCHAR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* PCWSTR;
typedef char* PSTR;
typedef const char* PCSTR;
// Holds a colour as 0x00BBGGRR, red in the lowest byte; see RGB below. A format with red above
// blue needs those two bytes swapped.
typedef DWORD COLORREF;
typedef DWORD* LPCOLORREF;
typedef BOOL* LPBOOL;
typedef BOOL* PBOOL;
typedef LONG* PLONG;
typedef LONG* LPLONG;

// The generic text names: the wide side when UNICODE is defined, the narrow side otherwise.
// WCHAR is the system's wchar_t, which here holds 32 bits (a whole code point) where
// Windows' holds 16.
#ifdef UNICODE
typedef WCHAR TCHAR;
typedef LPWSTR LPTSTR;
typedef LPCWSTR LPCTSTR;
typedef LPWSTR PTSTR;
typedef LPCWSTR PCTSTR;
#define __TEXT(quote) L##quote
#else
// Sizes passed to text functions count characters, not bytes. A TCHAR[260] takes 260 bytes in this
// branch but 1,040 with UNICODE, as a WCHAR has four bytes here, so use sizeof(buffer) /
// sizeof(TCHAR) for the count.
typedef char TCHAR;
typedef LPSTR LPTSTR;
typedef LPCSTR LPCTSTR;
typedef LPSTR PTSTR;
typedef LPCSTR PCTSTR;
#define __TEXT(quote) quote
#endif
// The extra step through __TEXT lets the argument expand first. With NAME defined as "x",
// TEXT(NAME) gives L"x" in a UNICODE build; pasting L straight onto the argument would give the
// unknown word LNAME.
#define TEXT(quote) __TEXT(quote)

// Gives each handle kind a pointer to its own dummy struct, so passing an HWND where an HDC is
// wanted fails to compile. The struct is there for its type; a handle is a token to pass back, not
// an address to read through.
#define DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
typedef void* HANDLE;
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HMONITOR);
DECLARE_HANDLE(HFONT);
// HMODULE and HCURSOR are aliases, not new kinds, so they mix freely with HINSTANCE and HICON.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// As an untyped pointer it accepts an HBRUSH or HFONT without a cast, which is how DeleteObject
// takes both. The other way needs a cast in C++, as in (HBRUSH)GetStockObject(BLACK_BRUSH).
typedef void* HGDIOBJ;

// One 64-bit value seen whole or as two halves sharing its storage. LowPart comes first, which
// fits a little-endian machine: a QuadPart of 0x0000000100000002 reads as LowPart 2 and HighPart
// 1. The halves are reached through the member u.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    // The two offset halves share their storage with Pointer, so writing one view overwrites the
    // other. Both the union and the struct are unnamed, so code writes overlapped.Offset directly.
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        };
        PVOID Pointer;
    };
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// The right and bottom edges lie just outside the area, so the size is a plain difference: {10,
// 20, 110, 70} is 100 wide and 50 high. Edges may be negative, as after AdjustWindowRect on a
// rectangle that starts at 0, 0.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct _RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER;

// A header followed by a run of rectangles that starts at Buffer, whose single element just marks
// the place. Allocate the 32 bytes of the header plus 16 for each RECT: three rectangles need 32 +
// 3 * 16 = 80 bytes. sizeof(RGNDATA) alone is no guide, as it counts that one element and its
// padding.
typedef struct _RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;

// One queued message as GetMessage and PeekMessage fill it in and DispatchMessage takes it. For
// WM_QUIT, wParam holds the code given to PostQuitMessage, which WinMain conventionally returns.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

// The function that receives a window's messages; its result goes back to the sender, and its
// meaning depends on the message. CALLBACK expands to nothing here, so this is an ordinary
// function pointer, but keep the word in definitions so that they also build on Windows.
typedef LRESULT (CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// The parameters are the window, WM_TIMER, the timer's id and the tick count. A timer set without
// such a procedure is reported as a WM_TIMER message instead.
typedef void (CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// The fields of WNDCLASSA with cbSize put in front and hIconSm at the end. Set cbSize to
// sizeof(WNDCLASSEXA) and clear the fields you do not use before registering, since leftover bytes
// would be read as handles and pointers.
typedef struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA, *LPWNDCLASSEXA;

typedef WNDCLASSEXA* PWNDCLASSEXA;

// Differs from the A form in the two name pointers. The window procedure has the same type in
// both.
typedef struct tagWNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;

#ifdef UNICODE
typedef WNDCLASSEXW WNDCLASSEX;
typedef LPWNDCLASSEXW LPWNDCLASSEX;
typedef PWNDCLASSEXW PWNDCLASSEX;
typedef WNDCLASSW WNDCLASS;
typedef PWNDCLASSW PWNDCLASS;
typedef LPWNDCLASSW LPWNDCLASS;
#else
typedef WNDCLASSEXA WNDCLASSEX;
typedef LPWNDCLASSEXA LPWNDCLASSEX;
typedef PWNDCLASSEXA PWNDCLASSEX;
typedef WNDCLASSA WNDCLASS;
typedef PWNDCLASSA PWNDCLASS;
typedef LPWNDCLASSA LPWNDCLASS;
#endif

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// What the lParam of WM_NCCREATE and WM_CREATE points to. The fields run in the reverse order of
// CreateWindowEx's parameters, so cy comes before cx and y before x; filling it by position in the
// usual x, y order would swap them.
typedef struct tagCREATESTRUCTA {
    // The last argument of CreateWindowEx. Programs commonly pass an object's address here and
    // store it under GWLP_USERDATA during WM_NCCREATE, so that later messages can find the object.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    // Signed, although the styles are bit flags: a window with WS_POPUP has the top bit set and
    // reads as a negative number. Test it with &, not by comparing sizes.
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

#ifdef UNICODE
typedef CREATESTRUCTW CREATESTRUCT;
typedef LPCREATESTRUCTW LPCREATESTRUCT;
#else
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;
#endif

// The A and W forms differ in the four character fields, which are bytes here and WCHARs there. A
// byte cannot hold a character above 255. tmHeight is the sum of tmAscent and tmDescent;
// tmExternalLeading is extra space between rows and is not part of it.
typedef struct tagTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *LPTEXTMETRICA;

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;

#ifdef UNICODE
typedef TEXTMETRICW TEXTMETRIC;
typedef LPTEXTMETRICW LPTEXTMETRIC;
#else
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;
#endif

// ---- COM base ------------------------------------------------------------------------

typedef struct _GUID {
    uint32_t Data1;
    unsigned short Data2;
    unsigned short Data3;
    unsigned char Data4[8];
} GUID;
// IID and CLSID are the same type as GUID, so the comparison operators below serve them too, and
// the compiler will not notice an interface id given where a class id is meant.
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;

// Compares field by field and stops at the first difference. The cheap integer fields go first;
// the eight bytes of Data4 are looked at when those agree.
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// Makes a full definition rather than the SDK's extern declaration, so no INITGUID and no extra
// library are needed. The inline keyword lets many source files include the same id and share one
// object; without it and with external linkage, the linker would report duplicates. It needs
// C++17.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// A struct has public members and public inheritance by default, which interface declarations
// count on. As a macro it also takes the word interface away from any variable or parameter in
// code that includes this header.
#define interface struct
// With the macros after it, this turns SDK-style declarations into plain C++:
// STDMETHOD(Lock)(THIS_ DWORD flags) PURE; becomes virtual HRESULT Lock(DWORD flags) = 0;. THIS_
// vanishes in front of parameters and THIS stands for an empty list.
#define STDMETHOD(method) virtual HRESULT method
#define STDMETHOD_(type, method) virtual type method
#define PURE = 0
#define THIS_
#define THIS void

// The base of the COM interfaces. An object counts its references: AddRef adds one, Release drops
// one, and the object ends itself when the count reaches zero. A pointer obtained from
// QueryInterface carries a reference that the caller must release. Keep the order of the three
// methods, as it fixes their places in the table of virtual functions.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected and not virtual, so delete on an IUnknown pointer does not compile and callers
    // have to use Release. It also adds no entry to the table of virtual functions, which COM's
    // layout does not have.
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

// ---- Results -------------------------------------------------------------------------

#define SEVERITY_SUCCESS 0
#define SEVERITY_ERROR 1
// Packs severity into bit 31, the facility from bit 16 and the code below it. MAKE_HRESULT(1, 7,
// 5) gives 0x80070005, the value of E_ACCESSDENIED. The code is not masked, so one above 0xFFFF
// would spill into the facility.
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))
// Looks at the sign alone, so S_FALSE (1) counts as success. Comparing with S_OK instead would
// treat such a result as a failure.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define IS_ERROR(status) ((uint32_t)(status) >> 31 == SEVERITY_ERROR)
#define HRESULT_CODE(hr) ((hr) & 0xFFFF)
// The mask drops the severity bit and the copies of it that the shift of a negative number brings
// in: 0x80070005 shifted is 0xFFFF8007, and masked it is 7.
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1fff)
#define HRESULT_SEVERITY(hr) (((hr) >> 31) & 0x1)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// The literal does not fit a signed 32-bit number, so the cast turns it into the negative value
// that FAILED looks for. Without the cast it would be unsigned, and comparing it with an HRESULT
// would mix signs.
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_HANDLE ((HRESULT)0x80070006)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)

// Codes that GetLastError reports.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_GEN_FAILURE 31L
#define ERROR_HANDLE_EOF 38L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_DC_HANDLE 1425L

#define FACILITY_WIN32 7
// Wraps a GetLastError code in an HRESULT: 87 is 0x57 and becomes 0x80070057, which is
// E_INVALIDARG. Zero stays S_OK, and a value that is already a failing HRESULT is negative and
// passes through unchanged. The argument is evaluated more than once, so store the result of
// GetLastError() in a variable first.
#define HRESULT_FROM_WIN32(x) \
    ((HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)(((x) & 0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000))

// ---- Window classes, styles and messages ---------------------------------------------

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040

// Zero, so a test with & cannot detect it; a window is overlapped when neither WS_POPUP nor
// WS_CHILD is set.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME. To find out whether a window has a title bar, compare (style
// & WS_CAPTION) == WS_CAPTION, because a plain border already makes the masked value non-zero.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Comes to 0x00CF0000. For a window that the user cannot resize, take bits away, as in
// WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX).
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_LEFT 0x00000000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)

// The cast makes it the lowest int, -2147483648, which fits the signed position and size
// parameters of CreateWindowEx and does not collide with a sensible coordinate.
#define CW_USEDEFAULT ((int)0x80000000)

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Ends the message loop: GetMessage returns 0 when it takes this from the queue. A PeekMessage
// loop gets no such sign and has to compare msg.message with WM_QUIT itself.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
// WM_SETCURSOR's hit-test code for the client area.
#define HTCLIENT 1
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGED 0x0047
// Comes before WM_CREATE, and WM_NCDESTROY comes after WM_DESTROY. That makes this pair the place
// to attach and free data that must outlive the handling of the other messages.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
// The WM_SYS key messages stand in for the plain ones while Alt is held, and for F10. A procedure
// that swallows them without calling DefWindowProc also loses the standard actions, such as
// Alt+F4.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
// The turn is in the high word of wParam as a signed number, so cast it: one notch towards the
// user is -120, which HIWORD gives as 65416 until it is converted to short.
#define WM_MOUSEWHEEL 0x020A
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
// Programs number their own messages from here up; lower values belong to the system.
#define WM_USER 0x0400

// The indexes of GetWindowLongPtr and SetWindowLongPtr; the pointer-sized ones have no
// GWL_ names in a 64-bit program, as in the SDK's.
#define GWLP_WNDPROC (-4)
// The named indexes are negative, which keeps them apart from the byte offsets into the class's
// extra bytes (cbWndExtra) that start at 0.
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)

// The bounds of SetTimer's elapse in milliseconds: 10 at the least, and at the most 2,147,483,647,
// a little under 25 days.
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

// Bits in the low word of wParam for mouse messages. They can be set together, so test with &
// rather than ==.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define WHEEL_DELTA 120

#define WA_INACTIVE 0
#define WA_ACTIVE 1

// Windows uses the low four bits of WM_SYSCOMMAND's wParam itself, so mask them off before
// comparing: 0xF012 & 0xFFF0 is 0xF010, SC_MOVE.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

#define SIZE_RESTORED 0
// The wParam of WM_SIZE, with the new client width and height in the words of lParam. A minimised
// window reports a size of zero, so check for it before dividing to get an aspect ratio or
// creating buffers of that size.
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// These are key numbers, not characters: VK_LEFT is 0x25, which as a character is '%', and VK_F5
// is 0x74, which is 't'. Compare them with WM_KEYDOWN's wParam and not with WM_CHAR's. Letter and
// digit keys have no names here, as their codes equal the capital letter or digit, 'A' or '7'.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key.
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
// F1 to F12 are consecutive, so VK_F1 + n - 1 is the key Fn: for n = 12, 0x70 + 11 = 0x7B. The
// number pad's digits from VK_NUMPAD0 can be reckoned the same way.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
// Page Up; VK_NEXT is Page Down.
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_CLEAR 0x0C
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_SNAPSHOT 0x2C
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The left and right codes serve for asking about a key's state. Keyboard messages on Windows
// carry the common codes VK_SHIFT, VK_CONTROL and VK_MENU.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// ---- Resources, cursors, icons and stock objects -------------------------------------

#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#ifdef UNICODE
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#else
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
// Tells a number made by MAKEINTRESOURCE from a real string pointer: such a number has nothing
// above its low 16 bits. MAKEINTRESOURCE(32512) is the pointer value 0x7F00, so it must be tested
// with this before anything reads it as text.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

// The type follows UNICODE, so these names belong with LoadIcon and LoadCursor. In a UNICODE
// build, passing one to LoadCursorA does not compile. Icons and cursors are numbered separately,
// which is why IDI_APPLICATION and IDC_ARROW can share 32512.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)

// Indexes for GetStockObject, whose brushes, pens and fonts share one numbering. Stock objects
// belong to the system and need no DeleteObject.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// System colours; a class brush of (HBRUSH)(COLOR_... + 1) paints with that colour.
#define COLOR_SCROLLBAR 0
// The 1 added in a class brush keeps colour 0, COLOR_SCROLLBAR, from becoming a null brush, which
// means no background at all. COLOR_WINDOW is passed as (HBRUSH)6.
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE

// The BYTE casts cut each part to 8 bits, so 256 becomes 0 and not a carry into the next colour.
// RGB(0x12, 0x34, 0x56) gives 0x563412, and the three macros below take it apart again: GetGValue
// keeps 0x3412 and shifts it down to 0x34.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// ---- System metrics -------------------------------------------------------------------

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

#define PM_NOREMOVE 0x0000
// Takes the message off the queue. With PM_NOREMOVE the same message is found again at the next
// call, so a loop that just peeks must still fetch it.
#define PM_REMOVE 0x0001

#define SW_HIDE 0
// A command for ShowWindow is a single number from this list, not a set of flags. WinMain's
// showCommand is one of them.
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// Most of these switch something off, so a call that passes 0 moves, resizes, restacks and
// activates the window. After changing a style with SetWindowLong, SWP_FRAMECHANGED is needed for
// the new frame to take effect.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// Not windows but marks for SetWindowPos's insertAfter; do not pass them where a real window is
// expected.
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

// ---- Message boxes -------------------------------------------------------------------

#define MB_OK 0x00000000L
// The type argument packs one choice from each group: buttons in the low four bits, icon in the
// next four, default button above. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124. Within a
// group the values are numbers, not flags: MB_ICONHAND | MB_ICONQUESTION would be 0x30, the
// warning icon. Use the masks to separate them.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// ---- GDI: device contexts, fonts and text layout -------------------------------------

#define LOGPIXELSX 88
// Dots per inch down the screen, used to turn a point size into a font height: -MulDiv(12, 96, 72)
// is -16 for 12 points at 96 dots. The minus sign asks for the height of the characters rather
// than of the whole cell.
#define LOGPIXELSY 90
#define HORZRES 8
#define VERTRES 10

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
// The pitch sits in the low bits and the FF_ family in the high four, so they combine into one
// byte: VARIABLE_PITCH | FF_SWISS is 0x22.
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// This and DT_BOTTOM take effect together with DT_SINGLELINE. DT_TOP and DT_LEFT are zero, the
// layout used when no other alignment is given.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// Measures instead of drawing: the rectangle is changed to fit the text, and nothing appears until
// a second call without this flag.
#define DT_CALCRECT 0x00000400

// Counts the closing NUL, so a buffer of this size holds a path of 259 characters.
#define MAX_PATH 260

// ---- Text conversion and files -------------------------------------------------------

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
// Makes the conversion fail on malformed text instead of putting replacement characters in. These
// MB_ names belong to MultiByteToWideChar and share numbers with the message box flags;
// MB_PRECOMPOSED equals MB_OKCANCEL.
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

// What CreateFile returns on failure, which is not NULL, so a check such as if (!file) misses it.
// The cast through LONG_PTR widens -1 to the full size of a pointer first.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// Can also be the true low half of a large file's size, so when GetFileSize returns it,
// GetLastError has to decide. GetFileSizeEx avoids the doubt by reporting success apart from the
// size. SetFilePointer's marker below has the same double meaning.
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
// Has all its bits set, so a test such as attributes & FILE_ATTRIBUTE_DIRECTORY would succeed for
// a file that does not exist. Compare with this value first.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
// The dispositions are separate choices, not flags. CREATE_ALWAYS empties an existing file, while
// OPEN_ALWAYS keeps its contents and CREATE_NEW fails if it is there.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// ---- Functions -----------------------------------------------------------------------

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
void WINAPI Sleep(DWORD milliseconds);
// Wraps to zero after 2^32 milliseconds, about 49.7 days. Subtract the readings as DWORDs and a
// wrap does no harm: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms. Comparing two readings with < goes
// wrong there.
DWORD WINAPI GetTickCount(void);
// Read it straight after the call that failed, since a later call may replace the code.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD errorCode);
// The count is in ticks, not a unit of time. Divide the difference of two counts by
// QueryPerformanceFrequency's result for seconds, multiplying first if integers are used, or the
// fraction is lost.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Computes number * numerator / denominator with a 64-bit product, rounded to the nearest, so the
// multiplication does not overflow. It returns -1 when the denominator is 0.
int WINAPI MulDiv(int number, int numerator, int denominator);
void WINAPI OutputDebugStringA(LPCSTR text);

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
// The class must be registered before CreateWindowEx can name it, and its windows destroyed before
// it is unregistered.
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI UpdateWindow(HWND window);
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI IsWindowVisible(HWND window);
HWND WINAPI GetDesktopWindow(void);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
int WINAPI GetWindowTextA(HWND window, LPSTR text, int maxCount);
// Grows a wanted client area to the outer size that CreateWindowEx expects. Pass it the same style
// as the window will have, then use right - left and bottom - top, as left and top usually come
// out negative.
BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
int WINAPI GetSystemMetrics(int index);

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
// Adds to or takes from a display count rather than setting a state, so two calls that hide the
// cursor need two that show it.
int WINAPI ShowCursor(BOOL show);
HGDIOBJ WINAPI GetStockObject(int object);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
BOOL WINAPI DeleteObject(HGDIOBJ object);
DWORD WINAPI GetSysColor(int index);

// Pairs with EndPaint, using the same PAINTSTRUCT, while WM_PAINT is handled. It also marks the
// area as painted; a handler that skips it, and does not call ValidateRect either, keeps receiving
// WM_PAINT.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);

// The top bit tells whether the key is down, which makes the SHORT negative: test for < 0 or with
// & 0x8000. GetAsyncKeyState gives the state now, GetKeyState the one that matches the messages
// read so far.
SHORT WINAPI GetAsyncKeyState(int virtualKey);
SHORT WINAPI GetKeyState(int virtualKey);
// A key pressed or let go as if on the keyboard: its state and a WM_KEYDOWN or WM_KEYUP for
// the window with the focus (else the foreground one).
void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);
#define KEYEVENTF_EXTENDEDKEY 0x0001
// Without this flag the event is a press, so a keystroke takes two calls; leaving the second out
// leaves the key held down.
#define KEYEVENTF_KEYUP 0x0002
// The mouse moved or a button pressed or let go as if by the hand: the cursor's position
// and the buttons' state, and WM_MOUSEMOVE or the button's message for the window that has
// the capture, else the foreground window when the cursor is over its client area. An
// absolute move maps 0 to 65535 onto the screen; a relative one adds dx and dy as pixels.
void WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData, ULONG_PTR dwExtraInfo);
// Needed for movement even with MOUSEEVENTF_ABSOLUTE, which just changes how dx and dy are read.
// They are DWORDs, so a relative step to the left is passed as its two's complement, -5 as
// 0xFFFFFFFB.
#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_MIDDLEDOWN 0x0020
#define MOUSEEVENTF_MIDDLEUP 0x0040
#define MOUSEEVENTF_ABSOLUTE 0x8000

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
// Call it before DispatchMessage in the loop: it turns key presses into WM_CHAR messages, and
// without it a window gets WM_KEYDOWN but no text.
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
// Queues the message and returns at once, so pointers in it must stay valid until it is handled.
// SendMessage instead waits for the window procedure and returns its result.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// A window's values: user data, procedure, styles and the class's extra bytes. The A and W
// forms are one, as every procedure here takes the narrow messages.
LONG WINAPI GetWindowLongA(HWND window, int index);
LONG WINAPI GetWindowLongW(HWND window, int index);
// Carries 32 bits, enough for the styles but not for a 64-bit address. Use the Ptr forms for
// GWLP_USERDATA and GWLP_WNDPROC.
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
// Returns the earlier value, which may itself be 0; to tell that from a failure, call
// SetLastError(0) first. When replacing GWLP_WNDPROC, keep the returned procedure and pass it to
// CallWindowProc for the messages you do not handle.
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);
BOOL WINAPI WaitMessage(void);
LONG WINAPI GetMessageTime(void);
ULONGLONG WINAPI GetTickCount64(void);

HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus(void);
HWND WINAPI GetActiveWindow(void);
HWND WINAPI GetForegroundWindow(void);
BOOL WINAPI SetForegroundWindow(HWND window);
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
BOOL WINAPI IsIconic(HWND window);
BOOL WINAPI IsZoomed(HWND window);
// The clip rectangle is kept and reported; the cursor is not held inside it.
BOOL WINAPI ClipCursor(const RECT* rect);
BOOL WINAPI GetClipCursor(LPRECT rect);
BOOL WINAPI GetKeyboardState(PBYTE state);
// MAPVK_VK_TO_CHAR only: the unshifted character of a key (capital for letters); 0 otherwise.
UINT WINAPI MapVirtualKeyA(UINT code, UINT mapType);
UINT WINAPI MapVirtualKeyW(UINT code, UINT mapType);

// Give the context back with ReleaseDC, not DeleteObject, and use BeginPaint instead while
// handling WM_PAINT.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
int WINAPI GetDeviceCaps(HDC dc, int index);
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI SetRectEmpty(LPRECT rect);
BOOL WINAPI IsRectEmpty(const RECT* rect);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);

// Text: narrow text is UTF-8 here, the ANSI code page (CP_ACP) included, and GetACP says
// CP_UTF8. lstrcmp and lstrcmpi sort words as Windows does for plain text: letters without
// case first, lowercase before uppercase, hyphens and apostrophes last.
UINT WINAPI GetACP(void);
// A wideLength of 0 asks for the size needed, so the usual pattern is two calls with an allocation
// between them. A length of -1 means the text ends in NUL, and the NUL is then converted and
// counted; with an explicit length, no NUL is added.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int length,
                               LPCSTR defaultChar, LPBOOL usedDefaultChar);
int WINAPI lstrlenA(LPCSTR text);
int WINAPI lstrlenW(LPCWSTR text);
LPSTR WINAPI lstrcpyA(LPSTR to, LPCSTR from);
LPWSTR WINAPI lstrcpyW(LPWSTR to, LPCWSTR from);
// The count includes the NUL: copying "abcdef" with a count of 4 leaves "abc". lstrcpy and lstrcat
// take no size, so the caller must make sure the target has room.
LPSTR WINAPI lstrcpynA(LPSTR to, LPCSTR from, int count);
LPWSTR WINAPI lstrcpynW(LPWSTR to, LPCWSTR from, int count);
LPSTR WINAPI lstrcatA(LPSTR to, LPCSTR from);
LPWSTR WINAPI lstrcatW(LPWSTR to, LPCWSTR from);
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
LPSTR WINAPI CharUpperA(LPSTR text);
LPWSTR WINAPI CharUpperW(LPWSTR text);
LPSTR WINAPI CharLowerA(LPSTR text);
LPWSTR WINAPI CharLowerW(LPWSTR text);

// Files and the process. Paths are the system's; a file handle reads and writes at its own
// position (no overlapped input or output).
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR name, DWORD size);
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR name, DWORD size);
DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer);
DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);
BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path);
LPSTR WINAPI GetCommandLineA(void);
LPWSTR WINAPI GetCommandLineW(void);
// The noreturn attribute lets the compiler drop code after the call. Destructors of local objects
// in the calling functions do not run, so close and flush what matters first.
[[noreturn]] void WINAPI ExitProcess(UINT exitCode);
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templateFile);
HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templateFile);
// At the end of the file this succeeds with a count of 0, so a read loop must check both the
// result and the count.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD high);
BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// Without distanceHigh, the distance is a signed 32-bit number and reaches about 2 GB either way.
// With it, the two halves form one 64-bit distance, and the high half of the new position is
// written back there.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
BOOL WINAPI CloseHandle(HANDLE object);
BOOL WINAPI DeleteFileA(LPCSTR name);
BOOL WINAPI DeleteFileW(LPCWSTR name);
DWORD WINAPI GetFileAttributesA(LPCSTR name);
DWORD WINAPI GetFileAttributesW(LPCWSTR name);

// The wide forms: text in and out is UTF-32 here (Windows' is UTF-16), met by the narrow
// functions above as UTF-8. A window's messages are the narrow side's whichever form
// dispatches them, so WM_CREATE's names and WM_CHAR's characters are narrow.
HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
void WINAPI OutputDebugStringW(LPCWSTR text);
ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass);
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* windowClass);
BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount);
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR iconName);
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR cursorName);
BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
LRESULT WINAPI DispatchMessageW(const MSG* msg);
BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// printf formatting into a buffer of 1,024 characters and a NUL at most; the characters
// written, without the NUL. The wide forms read %s as wide text and %S as narrow.
int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...);
// The buffer's size is not passed, so it should have room for 1,025 characters, or 4,100 bytes in
// the wide form, unless the format itself keeps the text shorter.
int WINAPIV wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments);
int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list arguments);

}  // extern "C"

// The generic names of the functions above: the wide forms with UNICODE, else the narrow.
#define CreateWindowA(className, windowName, style, x, y, width, height, parent, menu, instance, param) \
    CreateWindowExA(0L, className, windowName, style, x, y, width, height, parent, menu, instance, param)
// CreateWindow is a macro with an extended style of 0, not a function, so its address cannot be
// taken. The generic name expands twice: CreateWindow to CreateWindowW, then to CreateWindowExW.
#define CreateWindowW(className, windowName, style, x, y, width, height, parent, menu, instance, param) \
    CreateWindowExW(0L, className, windowName, style, x, y, width, height, parent, menu, instance, param)
#ifdef UNICODE
// These are plain text replacements and ignore scope: a class method called GetMessage or
// SendMessage is renamed too. Include this header consistently wherever such a class is declared
// or used, or the files will disagree on the method's name and fail to link.
#define RegisterClassEx RegisterClassExW
#define RegisterClass RegisterClassW
#define UnregisterClass UnregisterClassW
#define CreateWindowEx CreateWindowExW
#define CreateWindow CreateWindowW
#define DefWindowProc DefWindowProcW
#define PeekMessage PeekMessageW
#define GetMessage GetMessageW
#define DispatchMessage DispatchMessageW
#define PostMessage PostMessageW
#define SendMessage SendMessageW
#define MessageBox MessageBoxW
#define GetWindowLong GetWindowLongW
#define SetWindowLong SetWindowLongW
#define GetWindowLongPtr GetWindowLongPtrW
#define SetWindowLongPtr SetWindowLongPtrW
#define CallWindowProc CallWindowProcW
#define MapVirtualKey MapVirtualKeyW
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcpyn lstrcpynW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW
#define CharUpper CharUpperW
#define CharLower CharLowerW
#define GetModuleFileName GetModuleFileNameW
#define GetCurrentDirectory GetCurrentDirectoryW
#define SetCurrentDirectory SetCurrentDirectoryW
#define GetCommandLine GetCommandLineW
#define CreateFile CreateFileW
#define DeleteFile DeleteFileW
#define GetFileAttributes GetFileAttributesW
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define GetModuleHandle GetModuleHandleW
#define OutputDebugString OutputDebugStringW
#define LoadIcon LoadIconW
#define LoadCursor LoadCursorW
// The font's DrawTextW in D3DX is reached by this name too, as on Windows.
#define DrawText DrawTextW
#define GetTextMetrics GetTextMetricsW
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW
#else
// Keep this list in step with the UNICODE one above. A name added to just one of them compiles in
// one build and is unknown in the other.
#define RegisterClassEx RegisterClassExA
#define RegisterClass RegisterClassA
#define UnregisterClass UnregisterClassA
#define CreateWindowEx CreateWindowExA
#define CreateWindow CreateWindowA
#define DefWindowProc DefWindowProcA
#define PeekMessage PeekMessageA
#define GetMessage GetMessageA
#define DispatchMessage DispatchMessageA
#define PostMessage PostMessageA
#define SendMessage SendMessageA
#define MessageBox MessageBoxA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define CallWindowProc CallWindowProcA
#define MapVirtualKey MapVirtualKeyA
#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA
#define CharUpper CharUpperA
#define CharLower CharLowerA
#define GetModuleFileName GetModuleFileNameA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetCommandLine GetCommandLineA
#define CreateFile CreateFileA
#define DeleteFile DeleteFileA
#define GetFileAttributes GetFileAttributesA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetModuleHandle GetModuleHandleA
#define OutputDebugString OutputDebugStringA
#define LoadIcon LoadIconA
#define LoadCursor LoadCursorA
// The font's DrawTextA in D3DX is reached by this name too, as on Windows.
#define DrawText DrawTextA
#define GetTextMetrics GetTextMetricsA
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA
#endif

// The program's entry point, called by the start-up code: WinMain, or wWinMain with the
// command line as wide text.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// A program defines the one that suits its text type. The previous instance is NULL in Win32
// programs; it remains in the signature from 16-bit Windows.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

// The result is unsigned, so mouse coordinates taken from lParam need a cast to short: an x of -5
// arrives as 0xFFFB and reads as 65531 without it.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// Puts a in the low word and b in the high one, cutting both to 16 bits: MAKELONG(0x1234, 0xFFFF)
// is 0xFFFF1234, a negative LONG.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// The step through DWORD stops the sign from spreading into the upper half of a 64-bit LPARAM:
// 0xFFFF1234 stays 0x00000000FFFF1234.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))

#define ZeroMemory(dest, length) memset((dest), 0, (length))
// The length comes before the fill value, the reverse of memset's order, and the macro swaps them
// back.
#define FillMemory(dest, length, fill) memset((dest), (fill), (length))
// Like memcpy, for blocks that do not overlap; MoveMemory handles those that do.
#define CopyMemory(dest, source, length) memcpy((dest), (source), (length))
#define MoveMemory(dest, source, length) memmove((dest), (source), (length))
#define UNREFERENCED_PARAMETER(P) ((void)(P))
#include <string.h>
inline PVOID SecureZeroMemory(PVOID dest, SIZE_T length) {
    // Writing through a volatile pointer obliges the compiler to carry out each store. A plain
    // memset on a buffer that is not read again may be removed, leaving the old contents in
    // memory. A length of 0 writes nothing.
    volatile char* p = static_cast<volatile char*>(dest);
    while (length--) *p++ = 0;
    return dest;
}

// What Microsoft's C run-time adds to <stdio.h>, <string.h> and <stdlib.h>.
#include <msvc_crt.h>

// As on Windows: code that uses std::min and std::max defines NOMINMAX first.
#ifndef NOMINMAX
#ifndef max
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif
#ifndef min
// The chosen argument is evaluated twice, so min(i++, n) can step i two times; pass plain values.
// As a macro it also breaks std::min(a, b), which NOMINMAX or writing (std::min)(a, b) avoids.
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif
#endif

// As on Windows, the multimedia timer comes with <windows.h> unless the program asks for
// the lean set.
#ifndef WIN32_LEAN_AND_MEAN
#include <mmsystem.h>
#endif
