// The DirectX error utility: result names and descriptions, and the trace helpers.
#pragma once

#include <windows.h>

extern "C" {
// The symbolic name of a result code ("D3DERR_INVALIDCALL", "E_FAIL"), "Unknown" for a code
// it does not know. The text is static and never freed.
const char* WINAPI DXGetErrorString9A(HRESULT result);
const WCHAR* WINAPI DXGetErrorString9W(HRESULT result);
}
extern "C" {
// A sentence saying what a result code means, "n/a" for a code it does not know; static text.
const char* WINAPI DXGetErrorDescription9A(HRESULT result);
const WCHAR* WINAPI DXGetErrorDescription9W(HRESULT result);
// Writes "file(line): message hr=NAME (0x…)" to the debugger's output (OutputDebugString),
// also in a message box when bPopMsgBox is set, and gives back hr.
HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL bPopMsgBox);
HRESULT WINAPI DXTraceW(const char* strFile, DWORD dwLine, HRESULT hr, const WCHAR* strMsg, BOOL bPopMsgBox);
}
#ifdef UNICODE
#define DXGetErrorString9 DXGetErrorString9W
#define DXGetErrorDescription9 DXGetErrorDescription9W
#define DXTrace DXTraceW
#else
#define DXGetErrorString9 DXGetErrorString9A
#define DXGetErrorDescription9 DXGetErrorDescription9A
#define DXTrace DXTraceA
#endif

// In debug builds the trace macros report where they stand; otherwise they cost nothing and
// give back the result they were handed.
#if defined(DEBUG) || defined(_DEBUG)
#define DXTRACE_MSG(str) DXTrace(__FILE__, (DWORD)__LINE__, 0, str, FALSE)
#define DXTRACE_ERR(str, hr) DXTrace(__FILE__, (DWORD)__LINE__, hr, str, FALSE)
#define DXTRACE_ERR_MSGBOX(str, hr) DXTrace(__FILE__, (DWORD)__LINE__, hr, str, TRUE)
#else
#define DXTRACE_MSG(str) (0L)
#define DXTRACE_ERR(str, hr) (hr)
#define DXTRACE_ERR_MSGBOX(str, hr) (hr)
#endif
