// The frame-rate overlay against a scripted platform: the counter, the screen's DPI and
// the font are fakes, so every rule of the rate and of its refresh can be checked exactly.
#include "overlay/frame_rate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/frame.h"
#include "render/device.h"

// ---- The scripted platform -------------------------------------------------------------

DWORD frameTime = 0;
// No real device exists here. The fake D3DXCreateFontA ignores its device argument, so this
// address only has to be non-null and is not read through by the fakes.
IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(0x1000);

namespace {

// The value the next counter read returns. Each read then adds counterStep, so two successive
// reads differ by exactly that amount.
LONGLONG nextCounter = 0;
LONGLONG counterStep = 0;
int screenDpi = 96;

// One recorded DrawTextA call. The text and rectangle are copied, so a later frame that reuses the
// caller's buffers can't alter what an earlier frame drew.
struct DrawnText {
    std::string text;
    RECT rect;
    DWORD format;
    D3DCOLOR colour;
};
std::vector<DrawnText> drawn;

// The members follow the parameter order of D3DXCreateFontA, because the fake fills them by
// position. Reordering them would mix up the recorded arguments.
struct CreatedFont {
    INT height;
    UINT width, weight, mipLevels;
    BOOL italic;
    DWORD charSet, precision, quality, pitchAndFamily;
    std::string face;
};
std::vector<CreatedFont> created;
HRESULT createResult = S_OK;

// ID3DXFont is an abstract interface, so each method needs a body before an object can exist. Only
// DrawTextA records something. Release frees nothing, as the one instance is static.
struct FakeFont : ID3DXFont {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetDevice(LPDIRECT3DDEVICE9*) override { return E_NOTIMPL; }
    HRESULT GetDescA(D3DXFONT_DESCA*) override { return E_NOTIMPL; }
    HRESULT GetDescW(D3DXFONT_DESCW*) override { return E_NOTIMPL; }
    BOOL GetTextMetricsA(TEXTMETRICA*) override { return FALSE; }
    BOOL GetTextMetricsW(TEXTMETRICW*) override { return FALSE; }
    HDC GetDC() override { return NULL; }
    HRESULT GetGlyphData(UINT, LPDIRECT3DTEXTURE9*, RECT*, POINT*) override { return E_NOTIMPL; }
    HRESULT PreloadCharacters(UINT, UINT) override { return E_NOTIMPL; }
    HRESULT PreloadGlyphs(UINT, UINT) override { return E_NOTIMPL; }
    HRESULT PreloadTextA(LPCSTR, INT) override { return E_NOTIMPL; }
    HRESULT PreloadTextW(LPCWSTR, INT) override { return E_NOTIMPL; }
    INT DrawTextW(LPD3DXSPRITE, LPCWSTR, INT, LPRECT, DWORD, D3DCOLOR) override { return 0; }
    // The length argument is ignored and the text is copied up to its terminator, so callers must
    // pass a terminated string and a non-null rectangle.
    INT DrawTextA(LPD3DXSPRITE, LPCSTR text, INT, LPRECT rect, DWORD format, D3DCOLOR colour) override {
        drawn.push_back({text, *rect, format, colour});
        return 15;
    }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }
} fakeFont;

}  // namespace

extern "C" {
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    // At this rate 1,800,000 counts are exactly half a second, which keeps the expected rates free
    // of rounding.
    frequency->QuadPart = 3600000;
    return TRUE;
}
// The value is handed out before the step is added, so the first read after a test sets
// nextCounter returns just that number.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    count->QuadPart = nextCounter;
    nextCounter += counterStep;
    return TRUE;
}
HDC WINAPI GetDC(HWND) { return reinterpret_cast<HDC>(0x2000); }
int WINAPI ReleaseDC(HWND, HDC) { return 1; }
// Only the vertical DPI is answered. A font height worked out from another index would come out as
// 0 and fail the font test.
int WINAPI GetDeviceCaps(HDC, int index) { return index == LOGPIXELSY ? screenDpi : 0; }
// Rounds to the nearest integer, with halves away from zero, and expects a positive denominator.
// For 9 * 100 / 72 the product is 900, adding 36 gives 936, and the result is 13 where plain
// division gives 12. The 64-bit product can't overflow.
int WINAPI MulDiv(int number, int numerator, int denominator) {
    long long product = static_cast<long long>(number) * numerator;
    long long half = denominator / 2;
    return static_cast<int>((product + (product >= 0 ? half : -half)) / denominator);
}
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    *rect = {left, top, right, bottom};
    return TRUE;
}
}

HRESULT WINAPI D3DXCreateFontA(LPDIRECT3DDEVICE9, INT height, UINT width, UINT weight, UINT mipLevels,
                               BOOL italic, DWORD charSet, DWORD precision, DWORD quality,
                               DWORD pitchAndFamily, LPCSTR face, LPD3DXFONT* font) {
    // The call is recorded before the result is chosen, so a failing creation is logged as well.
    created.push_back({height, width, weight, mipLevels, italic, charSet, precision, quality,
                       pitchAndFamily, face});
    // Failure leaves *font unwritten. The last check of the font test relies on this when it
    // expects overlayFont to stay null.
    if (FAILED(createResult)) return createResult;
    *font = &fakeFont;
    return S_OK;
}

// ---- Tests ----------------------------------------------------------------------------

namespace {

// Puts the overlay into a started state with a font and an overhead of 5 counts. The scripted
// counter, its step, the DPI and the creation results are left alone, so a test that depends on
// them must set them itself.
void ResetOverlay() {
    snprintf(fpsText, sizeof(fpsText), "FPS : waiting ...");
    overlayFont = &fakeFont;
    counterFrequency = 3600000;
    counterOverhead = 5;
    intervalStartCounter = 0;
    currentCounter = 0;
    frameCount = 0;
    lastUpdateTime = 0;
    frameTime = 0;
    drawn.clear();
}

}  // namespace

TEST(FrameRate, StartFrameTimerMeasuresOneCounterRead) {
    nextCounter = 1000;
    counterStep = 7;
    // A non-zero count going in makes the later check for 0 prove that the timer resets it.
    frameCount = 9;
    lastUpdateTime = 0;
    StartFrameTimer();
    EXPECT_EQ(counterFrequency, 3600000.0);
    EXPECT_EQ(intervalStartCounter, 1000.0);
    EXPECT_EQ(currentCounter, 1007.0);
    EXPECT_EQ(counterOverhead, 7.0);
    EXPECT_EQ(frameCount, 0);
    EXPECT_EQ(lastUpdateTime, 0u);
}

TEST(FrameRate, RefreshRules) {
    struct Case {
        const char* name;
        DWORD lastUpdate;
        DWORD now;
        // The frame being drawn is counted too, so 30 here means 31 frames go into the rate.
        int framesBefore;
        LONGLONG counterAtRefresh;  // the interval started at counter 0
        const char* text;           // after the frame
        int framesAfter;
        DWORD lastUpdateAfter;
    };
    // The wrap case has 600 - 0xFFFFFF00 = 856 ms in unsigned arithmetic, which is over 500. In
    // the last case 4,500,005 counts less 5 are 1.25 s, and 1 frame / 1.25 s = 0.80. A last update
    // of 0 means that no interval has been started yet.
    const Case cases[] = {
        // 31 frames over 1,800,005 counts less 5 of overhead at 3,600,000 a second: 0.5 s.
        {"worked example", 1000, 1600, 30, 1800005, "FPS: 62.00\n", 0, 1600},
        {"exactly 500 ms does not refresh", 1000, 1500, 30, 1800005, "FPS : waiting ...", 31, 1000},
        {"501 ms refreshes", 1000, 1501, 30, 1800005, "FPS: 62.00\n", 0, 1501},
        {"the first refresh only starts the interval", 0, 40000, 30, 1800005, "FPS : waiting ...", 0, 40000},
        {"a wrap of the millisecond clock", 0xFFFFFF00u, 600, 30, 1800005, "FPS: 62.00\n", 0, 600},
        {"one frame over a second and a bit", 1000, 3000, 0, 3600005 + 3600000 / 4, "FPS: 0.80\n", 0, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetOverlay();
        lastUpdateTime = c.lastUpdate;
        frameTime = c.now;
        frameCount = c.framesBefore;
        nextCounter = c.counterAtRefresh;
        // A non-zero step tells the two reads of a refresh apart. If the first read were reused as
        // the next start, the check for + 11 would fail.
        counterStep = 11;
        DrawFrameRate(0, 0xFFFFFFFF);
        EXPECT_STREQ(fpsText, c.text);
        EXPECT_EQ(frameCount, c.framesAfter);
        EXPECT_EQ(lastUpdateTime, c.lastUpdateAfter);
        if (c.lastUpdateAfter != c.lastUpdate) {
            // The next interval starts at a fresh read taken after the formatting.
            EXPECT_EQ(currentCounter, static_cast<double>(c.counterAtRefresh));
            EXPECT_EQ(intervalStartCounter, static_cast<double>(c.counterAtRefresh + 11));
        }
        // Drawing happens whether or not the rate was refreshed. ASSERT stops the test here,
        // before an empty vector could be indexed.
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].text, fpsText);
    }
}

TEST(FrameRate, ARefreshAtTimeZeroOnlyRestartsTheNextInterval) {
    ResetOverlay();
    snprintf(fpsText, sizeof(fpsText), "FPS: 10.00\n");
    // The clock wraps at 4294967296, so 1296 ms have passed when frameTime is 0 and a refresh is
    // due.
    lastUpdateTime = 4294966000u;
    frameTime = 0;
    frameCount = 30;
    nextCounter = 1800005;
    DrawFrameRate(0, 0xFFFFFFFF);
    EXPECT_STREQ(fpsText, "FPS: 62.00\n") << "a refresh at time 0 still computes its own rate";
    EXPECT_EQ(lastUpdateTime, 0u);
    // The last update is now 0, the same value that marks an interval not yet started. This
    // refresh therefore keeps the old text and only resets the count.
    frameTime = 600;
    frameCount = 30;
    DrawFrameRate(0, 0xFFFFFFFF);
    EXPECT_STREQ(fpsText, "FPS: 62.00\n") << "the refresh after it only restarts the interval";
    EXPECT_EQ(frameCount, 0);
    EXPECT_EQ(lastUpdateTime, 600u);
}

TEST(FrameRate, DrawsEveryFrameAtTheLinesTopLeft) {
    ResetOverlay();
    lastUpdateTime = 1000;
    // Only 200 ms have passed, so neither call refreshes and frameCount can run up to 2.
    frameTime = 1200;
    DrawFrameRate(0, 0xFFFFFFFF);
    DrawFrameRate(2, 0x80FF0000);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(frameCount, 2);
    EXPECT_EQ(drawn[0].rect.left, 2);
    EXPECT_EQ(drawn[0].rect.top, 0);
    EXPECT_EQ(drawn[1].rect.top, 30);
    // An empty right and bottom are enough because DT_NOCLIP lets the text run past the rectangle,
    // which then serves only as an origin.
    EXPECT_EQ(drawn[0].rect.right, 0);
    EXPECT_EQ(drawn[0].rect.bottom, 0);
    EXPECT_EQ(drawn[0].format, static_cast<DWORD>(DT_NOCLIP));
    EXPECT_EQ(drawn[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(drawn[1].colour, 0x80FF0000u);
}

TEST(FrameRate, WithoutAFontNothingIsCountedOrDrawn) {
    ResetOverlay();
    overlayFont = NULL;
    lastUpdateTime = 1000;
    // 4000 ms would be enough for a refresh, so the unchanged count and time show that the missing
    // font ends the call first.
    frameTime = 5000;
    frameCount = 3;
    DrawFrameRate(0, 0xFFFFFFFF);
    EXPECT_EQ(frameCount, 3);
    EXPECT_EQ(lastUpdateTime, 1000u);
    EXPECT_TRUE(drawn.empty());
}

TEST(FrameRate, TheFontIsBoldNinePointArialAtTheScreensDpi) {
    const struct {
        int dpi;
        // Nine points are 9 * dpi / 72 pixels, for example 9 * 120 / 72 = 15. The negative sign
        // asks for character height instead of cell height.
        INT height;
    } cases[] = {{96, -12}, {120, -15}, {144, -18}, {72, -9}};
    for (const auto& c : cases) {
        created.clear();
        // Cleared in each round so that the final check proves this call stored the font, not an
        // earlier one.
        overlayFont = NULL;
        screenDpi = c.dpi;
        createResult = S_OK;
        EXPECT_EQ(CreateOverlayFont(), S_OK);
        ASSERT_EQ(created.size(), 1u);
        const CreatedFont& f = created[0];
        EXPECT_EQ(f.height, c.height) << c.dpi << " dpi";
        EXPECT_EQ(f.width, 0u);
        EXPECT_EQ(f.weight, static_cast<UINT>(FW_BOLD));
        EXPECT_EQ(f.mipLevels, 0u);
        EXPECT_EQ(f.italic, FALSE);
        EXPECT_EQ(f.charSet, static_cast<DWORD>(DEFAULT_CHARSET));
        EXPECT_EQ(f.precision, static_cast<DWORD>(OUT_DEFAULT_PRECIS));
        EXPECT_EQ(f.quality, static_cast<DWORD>(DEFAULT_QUALITY));
        EXPECT_EQ(f.pitchAndFamily, static_cast<DWORD>(DEFAULT_PITCH | FF_DONTCARE));
        EXPECT_EQ(f.face, "Arial");
        EXPECT_EQ(overlayFont, &fakeFont);
    }
    screenDpi = 96;
    createResult = E_OUTOFMEMORY;
    overlayFont = NULL;
    EXPECT_EQ(CreateOverlayFont(), E_OUTOFMEMORY) << "the font's own result is passed on";
    EXPECT_EQ(overlayFont, nullptr);
    // These globals outlive the test, so the successful result is restored for whatever runs next.
    createResult = S_OK;
}
