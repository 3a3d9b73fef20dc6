// Programs written with the generic Win32 names (RegisterClassEx, CreateWindow,
// DefWindowProc, TEXT, LPCTSTR …), the system icons, cursors and stock brushes, the class
// brush that erases the client area, and the keyboard state of GetAsyncKeyState. Only
// <Windows.h> is included, spelled as many programs spell it.
#include <Windows.h>
#include <strsafe.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The window procedure has no test object to reach, so it leaves what it sees in these file-level
// variables, and SetUp puts them back to their starting values before each test.
std::vector<UINT> g_messages;
// Minus one here and in g_paint_erase means that nothing has arrived since the last reset; the
// answers the tests expect are 0 or 1, so the two cannot be confused.
LRESULT g_erase_result = -1;
BOOL g_paint_erase = -1;
// False leaves WM_PAINT to DefWindowProc; true makes WndProc call BeginPaint itself, which is how
// a test gets to read fErase.
bool g_paint_ourselves = false;

// Records each message before acting on it, so a message sent from inside another is listed after
// the one that caused it: WM_PAINT first, then the WM_ERASEBKGND that BeginPaint sends.
LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_messages.push_back(msg);
    switch (msg) {
    case WM_ERASEBKGND:
        // The answer goes back unchanged because BeginPaint derives fErase from it: 0 says the
        // background is still to be erased.
        g_erase_result = DefWindowProc(hWnd, msg, wParam, lParam);
        return g_erase_result;
    case WM_PAINT:
        if (g_paint_ourselves) {
            PAINTSTRUCT ps;
            // BeginPaint also validates the update region; returning 0 without it would leave the
            // window still asking to be painted.
            BeginPaint(hWnd, &ps);
            g_paint_erase = ps.fErase;
            EndPaint(hWnd, &ps);
            return 0;
        }
        break;
    // Every window of this class that is destroyed leaves a WM_QUIT behind, even one destroyed by
    // TearDown.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

class GenericNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The offscreen driver is chosen only when neither display variable is set, so a run on a
        // desktop opens real windows. SDL reads the variable when its video starts, hence the
        // setting before the first test.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    void SetUp() override {
        g_messages.clear();
        g_erase_result = -1;
        g_paint_erase = -1;
        g_paint_ourselves = false;
    }
    void TearDown() override {
        // The window goes before its class, since a class that still has windows cannot be
        // unregistered. A test that has destroyed the window itself sets hWnd to NULL to skip
        // this.
        if (hWnd) DestroyWindow(hWnd);
        // The result is not checked: a test may never have registered the class, or may have
        // unregistered it already.
        UnregisterClass(kClassName, GetModuleHandle(NULL));
        MSG msg;
        // Takes away the WM_QUIT that WndProc posted on WM_DESTROY, which would otherwise end the
        // next test's message loop early.
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        }
    }

    // The start-up of a typical tutorial, with the class brush given.
    void open_window(HBRUSH background) {
        HINSTANCE hInstance = GetModuleHandle(NULL);
        WNDCLASSEX wc;
        ZeroMemory(&wc, sizeof(WNDCLASSEX));
        wc.cbSize = sizeof(WNDCLASSEX);
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = WndProc;
        wc.hInstance = hInstance;
        wc.hIcon = LoadIcon(NULL, IDI_APPLICATION);
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = background;
        wc.lpszClassName = kClassName;
        wc.hIconSm = LoadIcon(NULL, IDI_APPLICATION);
        ASSERT_NE(RegisterClassEx(&wc), 0);
        hWnd = CreateWindow(kClassName, TEXT("Tutorial"), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                            240, NULL, NULL, hInstance, NULL);
        ASSERT_NE(hWnd, nullptr);
        ShowWindow(hWnd, SW_SHOWDEFAULT);
        // Sends WM_PAINT straight to WndProc instead of through the queue, so the paint and erase
        // results are there to check when this helper returns.
        UpdateWindow(hWnd);
    }

    static constexpr LPCTSTR kClassName = TEXT("TutorialClass");
    HWND hWnd = NULL;
};

TEST_F(GenericNames, ATutorialStartUpRunsItsMessageLoopToTheEnd) {
    open_window((HBRUSH)GetStockObject(BLACK_BRUSH));
    // DefWindowProc answers WM_CLOSE by destroying the window, WM_DESTROY then posts the quit, and
    // that ends the loop below.
    PostMessage(hWnd, WM_CLOSE, 0, 0);
    MSG msg;
    // The loop reads msg.message before the first peek has filled it, so it must start as
    // something other than WM_QUIT.
    ZeroMemory(&msg, sizeof(msg));
    while (msg.message != WM_QUIT) {
        if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(IsWindow(hWnd));
    hWnd = NULL;
    EXPECT_NE(std::find(g_messages.begin(), g_messages.end(), (UINT)WM_PAINT), g_messages.end());
}

TEST_F(GenericNames, TheClassBrushErasesTheBackgroundOnTheFirstPaint) {
    struct Case {
        const char* name;
        HBRUSH brush;
        // What DefWindowProc returns for WM_ERASEBKGND: 1 when the class brush filled the client
        // area, 0 when there was nothing to paint with.
        LRESULT erased;
    } cases[] = {
        {"black stock brush", (HBRUSH)GetStockObject(BLACK_BRUSH), 1},
        {"white stock brush", (HBRUSH)GetStockObject(WHITE_BRUSH), 1},
        {"gray stock brush", (HBRUSH)GetStockObject(GRAY_BRUSH), 1},
        {"system colour", (HBRUSH)(COLOR_WINDOW + 1), 1},
        {"solid brush", CreateSolidBrush(RGB(10, 20, 30)), 1},
        {"null brush", (HBRUSH)GetStockObject(NULL_BRUSH), 0},
        {"no brush", NULL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_erase_result = -1;
        open_window(c.brush);
        // UpdateWindow sent WM_PAINT, and DefWindowProc's BeginPaint sent WM_ERASEBKGND.
        EXPECT_EQ(g_erase_result, c.erased);
        // The first paint left nothing invalid, so a second UpdateWindow must send nothing and the
        // marker stays at -1.
        g_erase_result = -1;
        UpdateWindow(hWnd);
        EXPECT_EQ(g_erase_result, -1) << "painted again though nothing was invalid";
        DestroyWindow(hWnd);
        hWnd = NULL;
        // Each round registers the same class name again, so the class has to be gone before the
        // next one starts.
        EXPECT_TRUE(UnregisterClass(kClassName, GetModuleHandle(NULL)));
    }
    // Row 4 is the solid brush, the only one created here, so a row added above it shifts this
    // index. Unregistering the class is expected to leave the brush to its creator: the first
    // delete succeeds, and the second finds no such object.
    EXPECT_TRUE(DeleteObject(cases[4].brush));
    EXPECT_FALSE(DeleteObject(cases[4].brush));
}

TEST_F(GenericNames, BeginPaintSaysWhetherTheProgramMustStillErase) {
    // Must be set before the window opens, because the first paint happens inside open_window.
    g_paint_ourselves = true;
    open_window(NULL);
    EXPECT_EQ(g_erase_result, 0);
    EXPECT_EQ(g_paint_erase, TRUE);

    // With FALSE for the erase flag, the paint comes without WM_ERASEBKGND, and fErase has nothing
    // left to report.
    InvalidateRect(hWnd, NULL, FALSE);
    g_erase_result = -1;
    UpdateWindow(hWnd);
    EXPECT_EQ(g_erase_result, -1) << "an invalidation without erase";
    EXPECT_EQ(g_paint_erase, FALSE);

    InvalidateRect(hWnd, NULL, TRUE);
    ValidateRect(hWnd, NULL);
    g_paint_erase = -1;
    UpdateWindow(hWnd);
    EXPECT_EQ(g_paint_erase, -1) << "validated, so no WM_PAINT";
}

TEST_F(GenericNames, OnlySystemIconsAndCursorsLoad) {
    EXPECT_NE(LoadIcon(NULL, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadIcon(NULL, IDI_WARNING), LoadIcon(NULL, IDI_APPLICATION));
    EXPECT_NE(LoadCursor(NULL, IDC_ARROW), nullptr);
    EXPECT_NE(LoadCursor(NULL, IDC_WAIT), LoadCursor(NULL, IDC_ARROW));
    // A program's own resources are not there to load.
    EXPECT_EQ(LoadIcon(GetModuleHandle(NULL), MAKEINTRESOURCE(101)), nullptr);
    EXPECT_EQ(LoadCursor(NULL, TEXT("custom")), nullptr);
    EXPECT_EQ(GetStockObject(9), nullptr);
    HCURSOR arrow = LoadCursor(NULL, IDC_ARROW);
    SetCursor(arrow);
    // SetCursor returns the cursor it replaces, which shows that the arrow was really set.
    EXPECT_EQ(SetCursor(NULL), arrow);
    // ShowCursor returns a counter that starts at 0: hiding takes it to -1 and showing back to 0,
    // so the pair leaves it as it was.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

TEST_F(GenericNames, ClientPointsAreOffsetByTheFrameAndTheMouseStaysWhereItIsPut) {
    open_window(NULL);
    RECT window;
    GetWindowRect(hWnd, &window);
    POINT p = {5, 6};
    ASSERT_TRUE(ClientToScreen(hWnd, &p));
    // The client area starts inside the frame of a captioned window.
    EXPECT_GT(p.x, window.left + 5);
    EXPECT_GT(p.y, window.top + 6);
    ASSERT_TRUE(ScreenToClient(hWnd, &p));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    EXPECT_FALSE(ClientToScreen(NULL, &p));
    ASSERT_TRUE(SetCursorPos(200, 150));
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 200);
    EXPECT_EQ(cursor.y, 150);
}

TEST_F(GenericNames, GetAsyncKeyStateFollowsTheKeysSdlReports) {
    open_window(NULL);
    struct Case {
        SDL_Keycode sym;
        int generic;
        // The left or right key code that must read as held together with the generic one, or 0
        // for a key without sides.
        int sided;
    } cases[] = {
        {SDLK_LEFT, VK_LEFT, 0},
        {SDLK_ESCAPE, VK_ESCAPE, 0},
        {SDLK_a, 'A', 0},
        {SDLK_7, '7', 0},
        {SDLK_F5, VK_F5, 0},
        {SDLK_KP_4, VK_NUMPAD4, 0},
        {SDLK_RSHIFT, VK_SHIFT, VK_RSHIFT},
        {SDLK_LCTRL, VK_CONTROL, VK_LCONTROL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generic);
        EXPECT_EQ(GetAsyncKeyState(c.generic) & 0x8000, 0);
        // The press goes into SDL's own queue, and the peeking loop lets the layer take it in
        // before the state is read.
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = c.sym;
        SDL_PushEvent(&e);
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        EXPECT_NE(GetAsyncKeyState(c.generic) & 0x8000, 0);
        if (c.sided) {
            EXPECT_NE(GetAsyncKeyState(c.sided) & 0x8000, 0);
        }
        e.type = e.key.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        // Compares the whole value, not just the 0x8000 down bit, so no other bit may remain after
        // the release either.
        EXPECT_EQ(GetAsyncKeyState(c.generic), 0);
    }
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(0x1000), 0);
}

TEST_F(GenericNames, TheMultimediaClockAndSafeStringsComeWithTheHeaders) {
    DWORD start = timeGetTime();
    Sleep(2);
    // The unsigned difference holds even if the clock wraps. One millisecond is enough, as a clock
    // of whole milliseconds may show less than the time slept.
    EXPECT_GE(timeGetTime() - start, 1u);
    TCHAR text[16];
    EXPECT_EQ(StringCchPrintf(text, 16, TEXT("FPS: %.1f"), 59.94), S_OK);
    EXPECT_STREQ(text, "FPS: 59.9");
    EXPECT_EQ(StringCbPrintf(text, sizeof(text), TEXT("%s"), "a string too long for it"),
              STRSAFE_E_INSUFFICIENT_BUFFER);
    // Sixteen characters hold fifteen of text and the terminator, so the cut string is still a
    // valid one.
    EXPECT_STREQ(text, "a string too lo");
    UNREFERENCED_PARAMETER(text);
}

}  // namespace
