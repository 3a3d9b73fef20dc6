// Counts frames and, at most about twice a second, turns the count into a rate over the
// performance counter's interval, less the measured cost of one counter read. The
// refresh is decided by the frame's millisecond stamp in unsigned arithmetic, so a
// wrap of timeGetTime does not stall it.
#include "overlay/frame_rate.h"

#include <stdio.h>

#include "app/frame.h"
#include "render/device.h"

char fpsText[100] = "FPS : waiting ...";
ID3DXFont* overlayFont = NULL;
double counterFrequency = 0;
double counterOverhead = 0;
double intervalStartCounter = 0;
double currentCounter = 0;
INT frameCount = 0;
DWORD lastUpdateTime = 0;

double ReadCounterFrequency() {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return (double)value.QuadPart;
}

double ReadCounter() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return (double)value.QuadPart;
}

void StartFrameTimer() {
    counterFrequency = ReadCounterFrequency();
    intervalStartCounter = ReadCounter();
    currentCounter = ReadCounter();
    counterOverhead = currentCounter - intervalStartCounter;
    frameCount = 0;
}

HRESULT CreateOverlayFont() {
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    // Negative: a character height of 9 points, not a cell height.
    int height = -MulDiv(9, dpi, 72);
    return D3DXCreateFontA(device, height, 0, FW_BOLD, 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, "Arial", &overlayFont);
}

void DrawFrameRate(INT line, D3DCOLOR colour) {
    if (overlayFont == NULL) return;
    ++frameCount;
    DWORD elapsed = frameTime - lastUpdateTime;
    if (elapsed > 500) {
        currentCounter = ReadCounter();
        // The first refresh only starts the first interval.
        if (lastUpdateTime != 0) {
            double seconds = (currentCounter - intervalStartCounter - counterOverhead) / counterFrequency;
            snprintf(fpsText, sizeof(fpsText), "FPS: %.2lf\n", (double)frameCount / seconds);
        }
        frameCount = 0;
        lastUpdateTime = frameTime;
        intervalStartCounter = ReadCounter();
    }
    RECT rectangle;
    SetRect(&rectangle, 2, line * 15, 0, 0);
    overlayFont->DrawTextA(NULL, fpsText, -1, &rectangle, DT_NOCLIP, colour);
}
