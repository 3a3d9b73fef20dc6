// keybd_event: the key's state as GetAsyncKeyState reads it, and its message for the window
// with the focus, as a key on the keyboard would give them.
#include "fixture.h"

namespace {

using KeybdEvent = Win32;

TEST_F(KeybdEvent, HoldsTheKeyAndSendsItsMessageToTheFocusWindow) {
    HWND w = make();
    ShowWindow(w, SW_SHOW);
    SetFocus(w);
    drain();
    struct Case {
        BYTE key;
        int also;  // the key of either side that a one-sided key also holds, or 0
        UINT down, up;
    } cases[] = {
        {VK_RIGHT, 0, WM_KEYDOWN, WM_KEYUP},
        {'C', 0, WM_KEYDOWN, WM_KEYUP},
        {VK_LSHIFT, VK_SHIFT, WM_KEYDOWN, WM_KEYUP},
        {VK_F10, 0, WM_SYSKEYDOWN, WM_SYSKEYUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        seen.clear();
        keybd_event(c.key, 0x20, 0, 0);
        EXPECT_NE(GetAsyncKeyState(c.key) & 0x8000, 0);
        if (c.also) {
            EXPECT_NE(GetAsyncKeyState(c.also) & 0x8000, 0);
        }
        drain();
        keybd_event(c.key, 0x20, KEYEVENTF_KEYUP, 0);
        EXPECT_EQ(GetAsyncKeyState(c.key), 0);
        if (c.also) {
            EXPECT_EQ(GetAsyncKeyState(c.also), 0);
        }
        drain();
        std::vector<Seen> keys;
        for (const Seen& s : seen)
            if (s.message == c.down || s.message == c.up) keys.push_back(s);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].window, w);
        EXPECT_EQ(keys[0].message, c.down);
        EXPECT_EQ(keys[0].wParam, c.key);
        // A repeat count of one and the scan code; a key going up was down before.
        EXPECT_EQ(keys[0].lParam & 0xc000ffff, 1);
        EXPECT_EQ((keys[0].lParam >> 16) & 0xff, 0x20);
        EXPECT_EQ(keys[1].message, c.up);
        EXPECT_EQ(static_cast<unsigned long>(keys[1].lParam) & 0xc0000000ul, 0xc0000000ul);
    }
}

}  // namespace
