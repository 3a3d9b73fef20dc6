// A window class whose procedure records every message it receives, and the windows a
// test makes of it, all destroyed and unregistered again after each test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class Win32 : public ::testing::Test {
protected:
    static inline std::vector<Seen> seen;
    // What the procedure does with a message before recording it; DefWindowProcA's result
    // when it returns nothing.
    static inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        seen.push_back({window, message, wParam, lParam});
        LRESULT result;
        if (handler && handler(window, message, wParam, lParam, &result)) return result;
        return DefWindowProcA(window, message, wParam, lParam);
    }

    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override {
        seen.clear();
        handler = nullptr;
        instance = GetModuleHandleA(nullptr);
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_CLASSDC;
        wc.lpfnWndProc = Procedure;
        wc.hInstance = instance;
        wc.lpszClassName = "Test";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }

    void TearDown() override {
        handler = nullptr;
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

    static std::vector<UINT> messages() {
        std::vector<UINT> out;
        for (const Seen& s : seen) out.push_back(s.message);
        return out;
    }

    // Dispatches whatever waits, as a message loop would, until the queue is empty.
    static void drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    HINSTANCE instance = nullptr;
    std::vector<HWND> made;
};
