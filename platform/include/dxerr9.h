// The DirectX error-name utility.
#pragma once

#include <windows.h>

extern "C" {
// The symbolic name of a result code ("D3DERR_INVALIDCALL", "E_FAIL"), "Unknown" for a code
// it does not know. The text is static and never freed.
const char* WINAPI DXGetErrorString9A(HRESULT result);
const WCHAR* WINAPI DXGetErrorString9W(HRESULT result);
}
#ifdef UNICODE
#define DXGetErrorString9 DXGetErrorString9W
#else
#define DXGetErrorString9 DXGetErrorString9A
#endif
