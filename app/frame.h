// The frame driver: one frame's steps, in their order.
#pragma once

#include <windows.h>

// timeGetTime, taken once per frame; the overlay decides its refreshes by it.
extern DWORD frameTime;

void RenderFrame();
