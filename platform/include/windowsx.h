// The message-cracking macros of <windowsx.h> that Direct3D programs use: the signed
// mouse coordinates packed in a message's lParam.
#pragma once

#include <windows.h>

#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
