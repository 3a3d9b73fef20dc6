// The services around the windows: message boxes, MulDiv, the clocks, device contexts and
// rectangles.
#include "fixture.h"

#include <journal.h>
#include <mmsystem.h>

#include <climits>

namespace {

// While the journal records, a box is answered without waiting for anyone, its text going to
// standard error and the call with its answer to the journal.
TEST(MessageBox, WhileRecordingIsAnsweredAtOnceAndJournalled) {
    struct Case {
        UINT type;
        // The answer is that of the default button: the first unless the type names another, so
        // the third of Yes, No and Cancel gives IDCANCEL. The icon makes no difference.
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_ICONWARNING, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
    };
    for (const Case& c : cases) {
        // Recording begins anew for each row, and the journal is then expected to hold that row's
        // call alone.
        journal::record_to_memory();
        testing::internal::CaptureStderr();
        int answer = MessageBoxA(nullptr, "CreateVertexBuffer failed", "Nimbrel.exe", c.type);
        std::string err = testing::internal::GetCapturedStderr();
        journal::stop_recording();
        EXPECT_EQ(answer, c.answer) << c.type;
        EXPECT_EQ(err, "Nimbrel.exe: CreateVertexBuffer failed\n");
        EXPECT_EQ(journal::lines(),
                  std::vector<std::string>{"MessageBoxA(NULL, \"CreateVertexBuffer failed\", \"Nimbrel.exe\", " +
                                           std::to_string(c.type) + ") -> " + std::to_string(c.answer)});
    }
}

TEST(MessageBox, WithoutADisplayIsALineOnStandardError) {
    // No journal is recording here; it is the offscreen driver that leaves the box with no screen
    // to appear on.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_ICONWARNING), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "caption: text\n");
}

TEST(MulDiv, RoundsWithAWideProduct) {
    struct Case {
        // The result is number * numerator / denominator, rounded to nearest: 9 * 120 / 72 is 15,
        // and -3 * 1 / 2 is -1.5 and becomes -2. Failure is also reported as -1, so that value
        // alone does not tell an error from a true result such as that of -1 * 1 / 2.
        int number, numerator, denominator, result;
    } cases[] = {
        {9, 96, 72, 12},
        {9, 120, 72, 15},
        {9, 144, 72, 18},
        {1, 1, 2, 1},  // halves round away from zero
        {-1, 1, 2, -1},
        {3, 1, 2, 2},
        {-3, 1, 2, -2},
        {3, -1, 2, -2},
        {3, 1, -2, -2},
        {-3, -1, -2, -2},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {5, 7, 0, -1},  // no divisor
        {0, 0, 0, -1},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 62 bits
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {1 << 20, 1 << 20, 1 << 10, 1 << 30},
        {INT_MAX, 2, 1, -1},  // the result does not fit
        {INT_MIN, -1, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(Clocks, AreMonotonicAndAgree) {
    LARGE_INTEGER frequency, first, second;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_GT(frequency.QuadPart, 0);
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    DWORD ms_first = timeGetTime();
    Sleep(20);
    ASSERT_TRUE(QueryPerformanceCounter(&second));
    DWORD ms_second = timeGetTime();
    double counted = double(second.QuadPart - first.QuadPart) / double(frequency.QuadPart);
    // One millisecond less than the sleep is accepted, here and for the millisecond clock, whose
    // whole-number readings can lose a fraction.
    EXPECT_GE(counted, 0.019);
    EXPECT_GE(DWORD(ms_second - ms_first), 19u);
    // The two clocks are read one after the other, so the millisecond one may run up to two ahead:
    // 20.5 ms counted allows at most 22.
    EXPECT_LE(DWORD(ms_second - ms_first), DWORD(counted * 1000 + 2));
    // Both clocks must count from about the same start. If GetTickCount were behind, the unsigned
    // difference would wrap to a huge number and fail as well.
    EXPECT_LE(DWORD(GetTickCount() - ms_second), 1000u);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
}

TEST_F(Win32, ScreenContextGivesTheDpi) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);  // the offscreen driver does not say
    // The usual conversion of a 9 point font to a height in pixels: 9 * 96 / 72 is 12, negated as
    // font heights are to mean the character height.
    EXPECT_EQ(-MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72), -12);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    // Once released, the handle is dead: a second release returns 0 and its capabilities read as
    // 0.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);

    HWND w = make();
    HDC window_dc = GetDC(w);
    ASSERT_NE(window_dc, nullptr);
    // A context is released only with the window it came from. The refused attempt leaves it
    // valid, so the next call succeeds.
    EXPECT_EQ(ReleaseDC(nullptr, window_dc), 0);  // not the screen's
    EXPECT_EQ(ReleaseDC(w, window_dc), 1);
}

TEST(Rect, Helpers) {
    RECT r;
    // The edges are stored as given, not sorted, so a right edge left of the left one makes the
    // rectangle empty.
    ASSERT_TRUE(SetRect(&r, 2, 15, 0, 0));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 15);
    EXPECT_TRUE(IsRectEmpty(&r));
    ASSERT_TRUE(SetRect(&r, 1, 2, 3, 4));
    EXPECT_FALSE(IsRectEmpty(&r));
    // Both corners move by the same amount, so the size stays 2 by 2: left 1 + 10 is 11, and top 2
    // - 2 is 0.
    ASSERT_TRUE(OffsetRect(&r, 10, -2));
    EXPECT_EQ(r.left, 11);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 13);
    EXPECT_EQ(r.bottom, 2);
    ASSERT_TRUE(SetRectEmpty(&r));
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    // A missing rectangle counts as empty here, while SetRect reports it as a failure.
    EXPECT_TRUE(IsRectEmpty(nullptr));
}

}  // namespace
