// What a program keeps in a window (user data, a subclassing procedure, styles, extra
// bytes), timers, and the focus, capture and keyboard state.
#include "fixture.h"

#include <algorithm>

namespace {

// The class-based idiom: the object's pointer rides in CreateWindowEx's last argument,
// is stored at WM_NCCREATE, and every later message reaches the object through it.
class Application {
public:
    // Messages in the order they arrive. WM_NCCREATE can be the first entry because Route stores
    // the pointer before it looks for the object.
    std::vector<UINT> handled;
    // Set from WM_CREATE and afterwards only compared with null. The structure serves that message
    // alone, so it must not be read once creation is over.
    LPCREATESTRUCTA create = nullptr;

    // Static, because a window procedure is called with no object; the object is found again
    // through the window's user data.
    static LRESULT CALLBACK Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* cs = reinterpret_cast<LPCREATESTRUCTA>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
            // The extra bytes take the pointer too, as programs with cbWndExtra keep it.
            SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<Application*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // A message that comes before WM_NCCREATE finds user data of 0 and has no object to go to,
        // so the default procedure answers it.
        if (!self) return DefWindowProcA(window, message, wParam, lParam);
        // Checked on every message that has an object, so the two copies of the pointer must agree
        // for as long as the window lives.
        EXPECT_EQ(GetWindowLongPtrA(window, 0), reinterpret_cast<LONG_PTR>(self));
        self->handled.push_back(message);
        if (message == WM_CREATE) self->create = reinterpret_cast<LPCREATESTRUCTA>(lParam);
        return DefWindowProcA(window, message, wParam, lParam);
    }
};

TEST_F(Win32, TheCreateParameterReachesNcCreateAndCreateAndStaysInUserData) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Application::Route;
    // Route writes a pointer at index 0, which needs this much room. A class without extra bytes
    // has no such index and would answer with ERROR_INVALID_INDEX.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.lpszClassName = "Application";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    // Has to outlive the window: Route writes into it on each message, including those
    // DestroyWindow sends.
    Application app;
    HWND w = CreateWindowExA(0, "Application", "app", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                             instance, &app);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(app.handled.size(), 2u);
    EXPECT_EQ(app.handled[0], static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(app.handled[1], static_cast<UINT>(WM_CREATE));
    ASSERT_NE(app.create, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&app));
    SendMessageA(w, WM_USER + 1, 0, 0);
    EXPECT_EQ(app.handled.back(), static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(instance));
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_TRUE(UnregisterClassA("Application", instance));
}

// The procedure that Subclass hands on to. It is a global because a window procedure receives
// nothing but the window and the message.
WNDPROC g_original = nullptr;
// Outlives a single test, so the test that uses it clears it first.
std::vector<UINT> g_subclassed;

LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_subclassed.push_back(message);
    if (message == WM_USER + 2) return 42;  // taken here, never reaching the original
    // Goes through CallWindowProc because the value that SetWindowLongPtr returned for a procedure
    // need not be an address that can be called directly.
    return CallWindowProcA(g_original, window, message, wParam, lParam);
}

TEST_F(Win32, SubclassingReplacesTheProcedureAndCallWindowProcReachesTheOriginal) {
    HWND w = make();
    g_subclassed.clear();
    // The call returns the procedure it replaces, and that must be stored before the next message
    // arrives, since Subclass passes on nearly all of them.
    g_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
    EXPECT_EQ(g_original, &Procedure);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
    seen.clear();
    EXPECT_EQ(SendMessageA(w, WM_USER + 2, 0, 0), 42);
    PostMessageA(w, WM_USER + 3, 5, 6);
    drain();
    // Both messages came to Subclass, but only WM_USER + 3 reached the original, because WM_USER +
    // 2 was answered with 42 on the way.
    EXPECT_EQ(g_subclassed, (std::vector<UINT>{WM_USER + 2, WM_USER + 3}));
    EXPECT_EQ(messages(), std::vector<UINT>{WM_USER + 3});
    // Put back, the original takes the messages alone again.
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_original));
    SendMessageA(w, WM_USER + 4, 0, 0);
    EXPECT_EQ(g_subclassed.size(), 2u);
    EXPECT_EQ(seen.back().message, static_cast<UINT>(WM_USER + 4));
}

TEST_F(Win32, WindowValuesAndTheirErrors) {
    HWND w = make();
    struct Case {
        const char* what;
        HWND window;
        int index;
        DWORD error;  // ERROR_SUCCESS where the call succeeds
    } cases[] = {
        {"user data", w, GWLP_USERDATA, ERROR_SUCCESS},
        {"style", w, GWL_STYLE, ERROR_SUCCESS},
        {"extended style", w, GWL_EXSTYLE, ERROR_SUCCESS},
        {"an index no value has", w, -100, ERROR_INVALID_INDEX},
        {"extra bytes the class has none of", w, 0, ERROR_INVALID_INDEX},
        {"a handle that is no window", reinterpret_cast<HWND>(0x777), GWLP_USERDATA, ERROR_INVALID_WINDOW_HANDLE},
        {"NULL", nullptr, GWLP_USERDATA, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Case& c : cases) {
        // A value of 0 is also what a failed call returns, so only a last error cleared beforehand
        // tells the two apart.
        SetLastError(ERROR_SUCCESS);
        GetWindowLongPtrA(c.window, c.index);
        EXPECT_EQ(GetLastError(), c.error) << "get " << c.what;
        SetLastError(ERROR_SUCCESS);
        // The value is read and then written back, so the rows that succeed leave the window
        // unchanged, and the old value returned must equal the one just read.
        LONG_PTR previous = GetWindowLongPtrA(c.window, c.index);
        LONG_PTR answer = SetWindowLongPtrA(c.window, c.index, previous);
        EXPECT_EQ(GetLastError(), c.error) << "set " << c.what;
        EXPECT_EQ(answer, c.error ? 0 : previous) << c.what;
    }
    // Success with a previous value of 0 leaves the last error as it was.
    SetLastError(1234);
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, 0), 0);
    // Returns 0 because that was the value before; the 99 it stores comes back from the next
    // write.
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, 99), 0);
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_EQ(SetWindowLongA(w, GWLP_USERDATA, -5), 99);
    // The 32-bit form keeps the sign. Read back at full width the value is still -5, not
    // 4294967291, which is what the same bits would give without sign extension.
    EXPECT_EQ(GetWindowLongA(w, GWLP_USERDATA), -5);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), -5);
    // The instance is read, not written.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_HINSTANCE, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Win32, TheStyleCarriesTheShowStateAndKeepsWhatIsSet) {
    HWND w = make(WS_OVERLAPPEDWINDOW);
    // Compared as DWORD because styles are bit patterns, and WS_POPUP occupies the sign bit of a
    // LONG.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    ShowWindow(w, SW_SHOW);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_FALSE(IsIconic(w));
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_MINIMIZE);
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    EXPECT_FALSE(IsIconic(nullptr));
    // What a program sets reads back; the show state stays ShowWindow's.
    LONG before = SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    EXPECT_EQ(static_cast<DWORD>(before), static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    // WS_VISIBLE was not in the value written and yet it remains, because the window is still
    // shown.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
    SetWindowLongA(w, GWL_EXSTYLE, WS_EX_TOPMOST);
    EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE), WS_EX_TOPMOST);
}

// The full-screen switch of many programs: a popup style, applied by SWP_FRAMECHANGED, makes
// the client area the whole window, and the captioned style brings the frame back.
TEST_F(Win32, AStyleTakesEffectOnTheFrameWithFrameChanged) {
    // The frame takes its share of the 800, so the client area must be narrower. That is the state
    // the popup style later removes.
    HWND w = make(WS_OVERLAPPEDWINDOW, 800, 600);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_LT(client.right, 800);
    SetWindowLongPtrA(w, GWL_STYLE, WS_POPUP);
    GetClientRect(w, &client);
    EXPECT_LT(client.right, 800) << "the frame stays until SetWindowPos applies it";
    seen.clear();
    // With SWP_NOZORDER the HWND_TOP argument is ignored. Size and frame change in this one call,
    // and the program must hear of both in a single WM_SIZE.
    ASSERT_TRUE(SetWindowPos(w, HWND_TOP, 0, 0, 1024, 768, SWP_FRAMECHANGED | SWP_NOZORDER));
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    std::vector<UINT> got = messages();
    EXPECT_EQ(std::count(got.begin(), got.end(), static_cast<UINT>(WM_SIZE)), 1);
    SetWindowLongPtrA(w, GWL_STYLE, WS_OVERLAPPEDWINDOW);
    // The position and size of 0 are ignored because of SWP_NOMOVE and SWP_NOSIZE. The outer width
    // therefore stays 1024, and the returning frame is taken out of the client area.
    ASSERT_TRUE(SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
    GetClientRect(w, &client);
    RECT outer;
    GetWindowRect(w, &outer);
    EXPECT_EQ(outer.right - outer.left, 1024);
    EXPECT_LT(client.right, 1024);
}

// The identifiers OnTimer was called with, kept in a global because a timer procedure gets no
// pointer of the program's own.
std::vector<UINT_PTR> g_timer_calls;
void CALLBACK OnTimer(HWND, UINT message, UINT_PTR id, DWORD time) {
    EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
    EXPECT_GT(time, 0u);
    g_timer_calls.push_back(id);
}

TEST_F(Win32, ATimerComesAfterPostedMessagesAndOncePerRead) {
    HWND w = make();
    // A timer that belongs to a window keeps the identifier it is given, and the same 7 is later
    // found in wParam and passed to KillTimer.
    ASSERT_EQ(SetTimer(w, 7, 10, nullptr), 7u);
    PostMessageA(w, WM_USER, 0, 0);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, w, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    // GetMessage waits for the timer, which then gives one message and starts its period again.
    ASSERT_EQ(GetMessageA(&msg, w, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, 0);
    EXPECT_EQ(GetMessageTime(), static_cast<LONG>(msg.time));
    // Right after the read the new period of 10 ms has only begun, so nothing is due yet.
    EXPECT_FALSE(PeekMessageA(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    seen.clear();
    ASSERT_EQ(GetMessageA(&msg, w, 0, 0), TRUE);
    DispatchMessageA(&msg);
    EXPECT_EQ(messages(), std::vector<UINT>{WM_TIMER});
    EXPECT_TRUE(KillTimer(w, 7));
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(KillTimer(w, 7));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // 15 ms is longer than the period, so a timer that was still running would have fallen due by
    // now.
    Sleep(15);
    EXPECT_FALSE(PeekMessageA(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(Win32, ATimerProcedureTakesTheMessageInPlaceOfTheWindow) {
    HWND w = make();
    g_timer_calls.clear();
    ASSERT_NE(SetTimer(w, 3, 10, OnTimer), 0u);
    // With no window the identifier is chosen by SetTimer and the 0 passed in does not count, so
    // the result must be kept to end the timer.
    UINT_PTR thread_timer = SetTimer(nullptr, 0, 10, OnTimer);
    ASSERT_NE(thread_timer, 0u);
    seen.clear();
    MSG msg;
    while (g_timer_calls.size() < 2 && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    // Both timers have the same period and either may fire first, so the two lists are sorted
    // before they are compared.
    std::sort(g_timer_calls.begin(), g_timer_calls.end());
    std::vector<UINT_PTR> expected = {3, thread_timer};
    std::sort(expected.begin(), expected.end());
    g_timer_calls.resize(2);
    EXPECT_EQ(g_timer_calls, expected);
    std::vector<UINT> window_saw = messages();
    // DispatchMessage called OnTimer for these messages, so the window's own procedure must not
    // have seen a WM_TIMER.
    EXPECT_EQ(std::count(window_saw.begin(), window_saw.end(), static_cast<UINT>(WM_TIMER)), 0);
    EXPECT_TRUE(KillTimer(nullptr, thread_timer));
    // A window's timers end with it.
    DestroyWindow(w);
    EXPECT_FALSE(KillTimer(w, 3));
    EXPECT_EQ(SetTimer(w, 3, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Under ORV_CLOCK_MS no period passes, so a timer must fall due anyway, or a program that
// waits for it in GetMessage would wait for ever. The child runs afresh, so that the clock
// reads the variable for the first time there.
TEST(StoppedClock, ATimerStillWakesGetMessage) {
    // This style starts the test program again for the child. A plain fork would copy a clock that
    // earlier tests may already have read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, 0 only if the message that woke it is the WM_TIMER
    // of its own timer. The variable is set in the child alone, so the other tests keep a running
    // clock.
    EXPECT_EXIT(
        {
            setenv("ORV_CLOCK_MS", "1000", 1);
            UINT_PTR id = SetTimer(nullptr, 0, 50, nullptr);
            MSG msg;
            bool woke = GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message == WM_TIMER && msg.wParam == id;
            std::exit(woke ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Win32, FocusAndCaptureMoveWithTheirMessages) {
    HWND a = make();
    HWND b = make();
    // Gives up any focus the new windows may hold, so that the next call starts from none and
    // returns null. The list is cleared afterwards to leave out the messages this causes.
    SetFocus(nullptr);
    seen.clear();
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(SetFocus(b), a);
    // The first call tells a that it gains the focus. The second tells a that it loses it, naming
    // b in wParam, and then tells b that it gains it, naming a.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].window, a);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(seen[1].window, a);
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(seen[1].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(seen[2].window, b);
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(seen[2].wParam, reinterpret_cast<WPARAM>(a));
    EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(0x777)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // The refused call above must not have moved the focus.
    EXPECT_EQ(GetFocus(), b);

    seen.clear();
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(GetCapture(), b);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // Taking the capture from a tells it that b is the new owner; releasing it tells b, with 0 for
    // no owner. The first SetCapture sends nothing, as there was nobody to lose it.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, a);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_CAPTURECHANGED));
    EXPECT_EQ(seen[0].lParam, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(seen[1].window, b);
    EXPECT_EQ(seen[1].lParam, 0);

    EXPECT_TRUE(SetForegroundWindow(a));
    EXPECT_EQ(GetForegroundWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    // Now a holds the foreground, the focus and the capture at once, so that destroying it has to
    // clear all three.
    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_FALSE(SetForegroundWindow(a));
}

TEST_F(Win32, AShownWindowBecomesTheForegroundWindow) {
    HWND w = make();
    // Showing the window is enough; no call to SetForegroundWindow or SetFocus is needed.
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_EQ(GetActiveWindow(), w);
}

TEST(Keyboard, StateAndCharactersOfKeys) {
    BYTE state[256];
    // 0x55 is neither of the values expected below, 0 and 0x80, so an entry the call failed to
    // fill would be noticed.
    std::fill(std::begin(state), std::end(state), BYTE{0x55});
    ASSERT_TRUE(GetKeyboardState(state));
    // Each key as GetAsyncKeyState has it (other tests may leave keys down).
    for (int key = 0; key < 256; ++key)
        EXPECT_EQ(state[key], (GetAsyncKeyState(key) & 0x8000) ? 0x80 : 0) << key;
    struct Case {
        UINT key, character;
    } cases[] = {{'A', 'A'}, {'7', '7'}, {VK_SPACE, ' '}, {VK_RETURN, '\r'}, {VK_NUMPAD3, '3'},
                 {VK_OEM_COMMA, ','}, {VK_OEM_2, '/'}, {VK_F1, 0}, {VK_SHIFT, 0}};
    // Keys without a character, such as VK_F1 and VK_SHIFT, answer 0. The letter comes back as a
    // capital, with no regard to the shift key.
    for (const Case& c : cases) EXPECT_EQ(MapVirtualKeyA(c.key, MAPVK_VK_TO_CHAR), c.character) << c.key;
    EXPECT_EQ(MapVirtualKey('A', MAPVK_VK_TO_VSC), 0u);
}

TEST(Clip, TheRectangleReadsBackAndNullFreesIt) {
    RECT clip = {10, 20, 300, 400}, read = {};
    ASSERT_TRUE(ClipCursor(&clip));
    ASSERT_TRUE(GetClipCursor(&read));
    EXPECT_EQ(read.left, 10);
    EXPECT_EQ(read.bottom, 400);
    // The clip is not tied to any window, so freeing it here also keeps it from lasting into later
    // tests. Only the upper left corner is checked afterwards, as the other edges depend on the
    // screen.
    ASSERT_TRUE(ClipCursor(nullptr));
    ASSERT_TRUE(GetClipCursor(&read));
    EXPECT_EQ(read.left, 0);
    EXPECT_EQ(read.top, 0);
}

TEST(Clock, TheSixtyFourBitTickCountAgreesWithTheThirtyTwoBitOne) {
    DWORD small = GetTickCount();
    ULONGLONG wide = GetTickCount64();
    // The narrow count has to be read first, because the difference is unsigned and a negative one
    // would look huge. The subtraction also survives a wrap between the two reads: from 0xfffffffe
    // to a low half of 3 it gives 5.
    EXPECT_LE(static_cast<DWORD>(wide) - small, 1000u);
}

}  // namespace
