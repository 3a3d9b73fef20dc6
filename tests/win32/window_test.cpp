// Windows over the offscreen driver: the messages of creation and destruction, the
// frame around the client area, and the class registry's rules.
#include <windows.h>

#include <gtest/gtest.h>
#include <journal.h>
#include <win32_sdl.h>

#include <cstdlib>
#include <vector>

namespace {

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({window, message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<UINT> messages() {
    std::vector<UINT> out;
    for (const Seen& s : g_seen) out.push_back(s.message);
    return out;
}

class Win32 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override {
        g_seen.clear();
        instance = GetModuleHandleA(nullptr);
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_CLASSDC;
        wc.lpfnWndProc = Record;
        wc.hInstance = instance;
        wc.lpszClassName = "Test";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }

    void TearDown() override {
        for (HWND w : made)
            if (IsWindow(w)) DestroyWindow(w);
        EXPECT_TRUE(UnregisterClassA("Test", instance));
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND make(DWORD style = WS_OVERLAPPEDWINDOW, int width = 800, int height = 600) {
        HWND w = CreateWindowExA(0, "Test", "title", style, 100, 100, width, height,
                                 GetDesktopWindow(), nullptr, instance, nullptr);
        made.push_back(w);
        return w;
    }

    HINSTANCE instance = nullptr;
    std::vector<HWND> made;
};

TEST_F(Win32, CreationSendsCreateMessagesAndLeavesTheWindowHidden) {
    HWND w = make();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(g_seen[1].window, w);
    EXPECT_NE(g_seen[1].lParam, 0);  // the CREATESTRUCTA, valid only during the call
    EXPECT_EQ(g_seen[2].lParam, MAKELPARAM(784, 561));
    EXPECT_FALSE(IsWindowVisible(w));
    ASSERT_NE(win32::sdl_window(w), nullptr);
    Uint32 flags = SDL_GetWindowFlags(win32::sdl_window(w));
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
}

TEST_F(Win32, ClientAreaIsTheOuterSizeLessTheFrame) {
    HWND w = make();
    RECT client, outer;
    ASSERT_TRUE(GetClientRect(w, &client));
    ASSERT_TRUE(GetWindowRect(w, &outer));
    EXPECT_EQ(client.right, 784);
    EXPECT_EQ(client.bottom, 561);
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.top, 100);
    EXPECT_EQ(outer.right, 900);
    EXPECT_EQ(outer.bottom, 700);
    int width = 0, height = 0;
    SDL_GetWindowSize(win32::sdl_window(w), &width, &height);
    EXPECT_EQ(width, 784);
    EXPECT_EQ(height, 561);
}

}  // namespace
