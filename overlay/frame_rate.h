// The frame-rate overlay: performance-counter timing and the text in the top-left corner.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

extern char fpsText[100];
extern ID3DXFont* overlayFont;
extern double counterFrequency;
extern double counterOverhead;
extern double intervalStartCounter;
extern double currentCounter;
extern INT frameCount;
extern DWORD lastUpdateTime;

double ReadCounterFrequency();
double ReadCounter();
void StartFrameTimer();
HRESULT CreateOverlayFont();
void DrawFrameRate(INT line, D3DCOLOR colour);
