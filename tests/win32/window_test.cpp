// Windows over the offscreen driver: the messages of creation and destruction, the frame
// around the client area, the close paths of DefWindowProcA, and the class registry.
#include "fixture.h"

#include <journal.h>
#include <win32_sdl.h>

namespace {

TEST_F(Win32, CreationSendsItsMessagesThroughTheProcedureAndLeavesTheWindowHidden) {
    HWND w = make();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    // The procedure already gets the final handle during WM_CREATE, before the creating call has
    // returned it.
    EXPECT_EQ(seen[1].window, w);
    EXPECT_NE(seen[1].lParam, 0);  // the CREATESTRUCTA, valid only during the call
    // The client size has the width in the low word and the height in the high word: 800 - 16 =
    // 784 and 600 - 39 = 561.
    EXPECT_EQ(seen[2].lParam, MAKELPARAM(784, 561));
    // WM_MOVE carries the client area's origin, not the window's: 100 + 8 for the left border and
    // 100 + 31 for the top border with the caption.
    EXPECT_EQ(seen[3].lParam, MAKELPARAM(108, 131));
    EXPECT_FALSE(IsWindowVisible(w));
    SDL_Window* sdl = win32::sdl_window(w);
    ASSERT_NE(sdl, nullptr);
    Uint32 flags = SDL_GetWindowFlags(sdl);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
}

TEST_F(Win32, WindowCreatedVisibleIsShownAtOnce) {
    HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_FALSE(SDL_GetWindowFlags(win32::sdl_window(w)) & SDL_WINDOW_HIDDEN);
    // Only the last message is checked, so showing the window has to come after the whole creation
    // sequence.
    EXPECT_EQ(messages().back(), static_cast<UINT>(WM_SHOWWINDOW));
}

// With a caption the frame takes 16 pixels of width and 39 of height, so 320 x 240 leaves 304 x
// 201. A bare popup keeps its full size, and a window smaller than its frame gets an empty client
// area, not a negative one.
TEST_F(Win32, ClientAreaIsTheOuterSizeLessTheFrame) {
    struct Case {
        DWORD style;
        int width, height, client_width, client_height;
    } cases[] = {
        {WS_OVERLAPPEDWINDOW, 800, 600, 784, 561},
        {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 320, 240, 304, 201},
        {WS_POPUP, 640, 480, 640, 480},  // no caption, no frame
        {WS_OVERLAPPEDWINDOW, 10, 20, 0, 0},  // smaller than the frame
    };
    for (const Case& c : cases) {
        HWND w = make(c.style, c.width, c.height);
        ASSERT_NE(w, nullptr);
        RECT client, outer;
        ASSERT_TRUE(GetClientRect(w, &client));
        ASSERT_TRUE(GetWindowRect(w, &outer));
        EXPECT_EQ(client.right, c.client_width) << c.width << "x" << c.height;
        EXPECT_EQ(client.bottom, c.client_height) << c.width << "x" << c.height;
        // The outer rectangle keeps the requested size even when the client area was cut to zero,
        // so the last case still reports 10 x 20.
        EXPECT_EQ(outer.right - outer.left, c.width);
        EXPECT_EQ(outer.bottom - outer.top, c.height);
        // The SDL window has the size of the client area, without the frame. The empty case is
        // left out of this comparison.
        if (c.client_width > 0) {
            int width = 0, height = 0;
            SDL_GetWindowSize(win32::sdl_window(w), &width, &height);
            EXPECT_EQ(width, c.client_width);
            EXPECT_EQ(height, c.client_height);
        }
        // AdjustWindowRect goes the other way with the same frame.
        RECT wanted = {0, 0, c.client_width, c.client_height};
        ASSERT_TRUE(AdjustWindowRect(&wanted, c.style, FALSE));
        // The inverse holds only when nothing was cut off: growing 0 x 0 by the frame gives 16 x
        // 39, from which the requested 10 x 20 cannot be recovered.
        if (c.client_width > 0) {
            EXPECT_EQ(wanted.right - wanted.left, c.width);
            EXPECT_EQ(wanted.bottom - wanted.top, c.height);
        }
    }
}

TEST_F(Win32, CloseGoesThroughDestroyWindowAndSendsDestroyAtOnce) {
    HWND w = make();
    // Starts as true so that the test also fails if WM_DESTROY never reaches the handler.
    bool gone_during_destroy = true;
    handler = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
        // The window still exists while its WM_DESTROY is handled.
        if (message == WM_DESTROY) gone_during_destroy = !IsWindow(window) || !win32::sdl_window(window);
        // Returning false leaves the message to the default handling, which WM_CLOSE needs here to
        // go on to DestroyWindow.
        return false;
    };
    // Drops the creation messages, so the list below holds only what the close causes.
    seen.clear();
    EXPECT_EQ(SendMessageA(w, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(messages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(gone_during_destroy);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(win32::sdl_window(w), nullptr);
    // The handle is dead by now, so a second destroy fails with an error code and sends nothing.
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Win32, DisplayCloseRequestsReachDestroy) {
    // The close button posts WM_CLOSE; Alt+F4 arrives as a system key that DefWindowProcA
    // turns into SC_CLOSE and then WM_CLOSE.
    struct Case {
        const char* name;
        std::vector<UINT> expected;
        // A plain function pointer is enough because the lambdas capture nothing; the window to
        // act on comes in as the argument.
        void (*request)(SDL_Window*);
    } cases[] = {
        {"close button",
         {WM_CLOSE, WM_DESTROY, WM_NCDESTROY},
         [](SDL_Window* sdl) {
             SDL_Event e = {};
             e.type = SDL_WINDOWEVENT;
             e.window.event = SDL_WINDOWEVENT_CLOSE;
             // The event names its window by SDL's numeric id, which is how it can be matched to
             // the right HWND.
             e.window.windowID = SDL_GetWindowID(sdl);
             SDL_PushEvent(&e);
         }},
        {"Alt+F4",
         {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY},
         [](SDL_Window* sdl) {
             SDL_Event e = {};
             e.type = SDL_KEYDOWN;
             e.key.windowID = SDL_GetWindowID(sdl);
             e.key.state = SDL_PRESSED;
             e.key.keysym.sym = SDLK_F4;
             e.key.keysym.scancode = SDL_SCANCODE_F4;
             // The Alt modifier makes this a system key, so the expected list starts with
             // WM_SYSKEYDOWN and not WM_KEYDOWN.
             e.key.keysym.mod = KMOD_LALT;
             SDL_PushEvent(&e);
         }},
    };
    for (const Case& c : cases) {
        // Each case ends with its window destroyed, so the next one needs a new window.
        HWND w = make();
        seen.clear();
        c.request(win32::sdl_window(w));
        // SDL_PushEvent only queues a copy of the event; the window procedure sees nothing of it
        // until the queue is drained.
        drain();
        EXPECT_EQ(messages(), c.expected) << c.name;
        EXPECT_FALSE(IsWindow(w)) << c.name;
    }
}

TEST_F(Win32, ProcedureMayRefuseTheClose) {
    HWND w = make();
    handler = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        *result = 0;
        // Returning true claims the message, so DefWindowProcA never gets WM_CLOSE and the window
        // is not destroyed.
        return message == WM_CLOSE;
    };
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(Win32, CreateReturningMinusOneFailsTheCreation) {
    // The handler has to be in place before make(), since WM_CREATE is sent while the creating
    // call is still running.
    handler = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        *result = -1;
        return message == WM_CREATE;
    };
    EXPECT_EQ(make(), nullptr);
    // The half-made window is torn down with the usual destroy messages, and the sequence stops
    // before WM_SIZE and WM_MOVE.
    EXPECT_EQ(messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(Win32, ResizesReachTheProcedureAndTheSdlWindow) {
    HWND w = make();
    seen.clear();
    // SWP_NOMOVE makes the 0, 0 position count for nothing, so no WM_MOVE follows and the left
    // edge stays at 100. The size is the outer one: 416 - 16 = 400 and 339 - 39 = 300.
    ASSERT_TRUE(SetWindowPos(w, nullptr, 0, 0, 416, 339, SWP_NOMOVE | SWP_NOZORDER));
    ASSERT_EQ(messages(), (std::vector<UINT>{WM_SIZE}));
    EXPECT_EQ(seen[0].lParam, MAKELPARAM(400, 300));
    int width = 0, height = 0;
    SDL_GetWindowSize(win32::sdl_window(w), &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    RECT outer;
    GetWindowRect(w, &outer);
    EXPECT_EQ(outer.left, 100);

    // A resize by the user arrives as an SDL event and is posted; the same size again is not.
    drain();
    // Clearing comes after the drain, so messages delivered by the drain are not counted with
    // those of the user's resize.
    seen.clear();
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.windowID = SDL_GetWindowID(win32::sdl_window(w));
    // SDL reports the size of its own window, which is the client area, so 500 x 200 reaches
    // WM_SIZE with no frame taken off.
    e.window.data1 = 500;
    e.window.data2 = 200;
    SDL_PushEvent(&e);
    SDL_PushEvent(&e);
    drain();
    ASSERT_EQ(messages(), (std::vector<UINT>{WM_SIZE}));
    EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(seen[0].lParam, MAKELPARAM(500, 200));
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 200);
}

TEST_F(Win32, ShowWindowReportsThePreviousVisibility) {
    HWND w = make();
    seen.clear();
    // The result is the earlier visibility, not success: FALSE here because the window was hidden,
    // then TRUE for the two calls made while it is visible.
    EXPECT_FALSE(ShowWindow(w, SW_SHOWDEFAULT));
    EXPECT_TRUE(IsWindowVisible(w));
    // Showing a window that is already visible sends nothing; the two WM_SHOWWINDOW messages in
    // the list below come from the first show and the hide.
    EXPECT_TRUE(ShowWindow(w, SW_SHOW));
    EXPECT_TRUE(UpdateWindow(w));
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(SDL_GetWindowFlags(win32::sdl_window(w)) & SDL_WINDOW_HIDDEN);
    // DefWindowProcA paints through BeginPaint, which erases the newly shown window first.
    EXPECT_EQ(messages(), (std::vector<UINT>{WM_SHOWWINDOW, WM_PAINT, WM_ERASEBKGND, WM_SHOWWINDOW}));
}

TEST_F(Win32, DestroyedWindowTakesItsQueuedMessagesWithIt) {
    HWND w = make();
    ASSERT_TRUE(PostMessageA(w, WM_USER, 1, 2));
    // A message posted to no window belongs to the thread, so it outlives the window even though
    // it was queued behind the window's own message.
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 0, 0));
    ASSERT_TRUE(DestroyWindow(w));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Win32, WindowText) {
    HWND w = make();
    // Room for five characters and the terminator: "title" just fits, and the longer title is cut
    // to "a lon". The returned length leaves out the terminator.
    char text[6];
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 5);
    EXPECT_STREQ(text, "title");
    ASSERT_TRUE(SetWindowTextA(w, "a longer title"));
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 5);  // cut to fit, terminated
    EXPECT_STREQ(text, "a lon");
    EXPECT_STREQ(SDL_GetWindowTitle(win32::sdl_window(w)), "a longer title");
}

TEST_F(Win32, ClassRegistryKeepsWin32Rules) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Procedure;
    wc.hInstance = instance;
    wc.lpszClassName = "test";  // names compare without regard to case
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    wc.cbSize = 0;
    // A name not yet registered, so the wrong cbSize is the only reason left for the failure.
    wc.lpszClassName = "Other";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    EXPECT_EQ(CreateWindowExA(0, "Missing", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                              nullptr, instance, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

    // A live window of the class is what blocks the unregistering below.
    HWND w = make();
    EXPECT_FALSE(UnregisterClassA("Test", instance));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_FALSE(UnregisterClassA("Missing", instance));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_FALSE(UnregisterClassA("Test", nullptr));  // another module's class of that name
    DestroyWindow(w);
}

TEST_F(Win32, InjectedFaultsFailTheCallWithTheirCode) {
    HWND w = make();
    struct Case {
        const char* call;
        // Besides the failure itself, some of these check that the failed call had no effect: the
        // window still exists after DestroyWindow, and no message was queued by PostMessageA.
        std::function<bool()> failed;
    } cases[] = {
        {"CreateWindowExA", [&] { return make() == nullptr; }},
        {"DestroyWindow", [&] { return !DestroyWindow(w) && IsWindow(w); }},
        {"SetWindowPos", [&] { return !SetWindowPos(w, nullptr, 0, 0, 10, 10, 0); }},
        {"GetClientRect", [&] { RECT r; return !GetClientRect(w, &r); }},
        {"PostMessageA", [&] { MSG m; return !PostMessageA(w, WM_USER, 0, 0) && !PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); }},
        {"MessageBoxA", [&] { return MessageBoxA(nullptr, "text", "caption", MB_OK) == 0; }},
        {"GetDC", [&] { return GetDC(nullptr) == nullptr; }},
        {"QueryPerformanceCounter", [&] { LARGE_INTEGER c; return !QueryPerformanceCounter(&c); }},
        {"UnregisterClassA", [&] { return !UnregisterClassA("Missing", instance); }},
    };
    for (const Case& c : cases) {
        journal::clear_faults();
        // The fault hits the first call by that name. E_OUTOFMEMORY is an HRESULT wrapping Win32
        // code 14, and GetLastError gives back the plain code.
        journal::add_fault(c.call, 1, E_OUTOFMEMORY);
        // All the cases expect the same code, so a value left over from the previous one would
        // hide a call that sets none.
        SetLastError(0);
        EXPECT_TRUE(c.failed()) << c.call;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUTOFMEMORY)) << c.call;
    }
    journal::clear_faults();
    journal::add_fault("CreateWindowExA", 2, HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    EXPECT_NE(make(), nullptr);  // only the second call fails
    EXPECT_EQ(make(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    journal::clear_faults();
}

TEST_F(Win32, JournalShowsTheCallsWithHandlesAsIds) {
    journal::record_to_memory();
    HWND w = make();
    ShowWindow(w, SW_SHOWDEFAULT);
    // Recording stops before the checks, so the GetDesktopWindow call used to build the expected
    // text adds no line of its own.
    journal::stop_recording();
    std::vector<std::string> lines = journal::lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "GetDesktopWindow() -> #" + std::to_string(journal::object_id(GetDesktopWindow())));
    std::string id = "#" + std::to_string(journal::object_id(w));
    // SW_SHOWDEFAULT is written as its value 10, and the result is 0 because the window was hidden
    // before.
    EXPECT_EQ(lines.back(), "ShowWindow(" + id + ", 10) -> 0");
    // The creation line is searched for instead of expected at a fixed index. Only its start and
    // its resulting id are compared, which leaves the last arguments open; 13565952 is
    // WS_OVERLAPPEDWINDOW, 0xCF0000, in decimal.
    bool created = false;
    for (const std::string& line : lines)
        created |= line.rfind("CreateWindowExA(0, \"Test\", \"title\", 13565952, 100, 100, 800, 600, ", 0) == 0 &&
                   line.ends_with("-> " + id);
    EXPECT_TRUE(created);
}

}  // namespace
