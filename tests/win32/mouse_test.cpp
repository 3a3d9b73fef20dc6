// mouse_event: the cursor and buttons as GetCursorPos and GetAsyncKeyState read them, and
// the messages for the window under the cursor or with the capture, in client coordinates.
#include "fixture.h"

#include <windowsx.h>

#include <iterator>

namespace {

using MouseEvent = Win32;

// The normalised coordinates of a screen pixel, as an absolute move takes them.
DWORD normalised(LONG pixel, int extent) { return static_cast<DWORD>((pixel * 65536 + extent - 1) / extent); }

TEST_F(MouseEvent, MovesTheCursorAndSendsTheButtonsMessagesToTheWindowUnderIt) {
    HWND w = make();
    ShowWindow(w, SW_SHOW);
    drain();
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    POINT inside = {40, 30};
    ClientToScreen(w, &inside);
    seen.clear();
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN, normalised(inside.x, width),
                normalised(inside.y, height), 0, 0);
    POINT at;
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, inside.x);
    EXPECT_EQ(at.y, inside.y);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    // A relative move adds pixels; the right button goes down and up there.
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_RIGHTDOWN, 5, static_cast<DWORD>(-3), 0, 0);
    mouse_event(MOUSEEVENTF_RIGHTUP | MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
    drain();
    struct Expected {
        UINT message;
        WPARAM keys;
        int x, y;
    } expected[] = {
        // In one call the move comes before the buttons.
        {WM_MOUSEMOVE, 0, 40, 30},
        {WM_LBUTTONDOWN, MK_LBUTTON, 40, 30},
        {WM_MOUSEMOVE, MK_LBUTTON, 45, 27},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 45, 27},
        {WM_LBUTTONUP, MK_RBUTTON, 45, 27},
        {WM_RBUTTONUP, 0, 45, 27},
    };
    std::vector<Seen> mouse;
    for (const Seen& s : seen)
        if (s.message >= WM_MOUSEMOVE && s.message <= WM_MBUTTONUP) mouse.push_back(s);
    ASSERT_EQ(mouse.size(), std::size(expected));
    // Each was offered first as WM_SETCURSOR, sent before it was posted.
    std::vector<Seen> cursor;
    for (const Seen& s : seen)
        if (s.message == WM_SETCURSOR) cursor.push_back(s);
    ASSERT_EQ(cursor.size(), std::size(expected));
    for (size_t i = 0; i < mouse.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mouse[i].window, w);
        EXPECT_EQ(mouse[i].message, expected[i].message);
        EXPECT_EQ(mouse[i].wParam, expected[i].keys);
        EXPECT_EQ(GET_X_LPARAM(mouse[i].lParam), expected[i].x);
        EXPECT_EQ(GET_Y_LPARAM(mouse[i].lParam), expected[i].y);
        EXPECT_EQ(cursor[i].wParam, reinterpret_cast<WPARAM>(w));
        EXPECT_EQ(LOWORD(cursor[i].lParam), HTCLIENT);
        EXPECT_EQ(HIWORD(cursor[i].lParam), expected[i].message);
    }
}

TEST_F(MouseEvent, OutsideTheClientAreaOnlyTheCaptureHolderHearsOfIt) {
    HWND w = make(WS_OVERLAPPEDWINDOW, 200, 150);
    ShowWindow(w, SW_SHOW);
    drain();
    POINT corner = {0, 0};
    ClientToScreen(w, &corner);
    SetCursorPos(corner.x + 10, corner.y + 10);
    seen.clear();
    mouse_event(MOUSEEVENTF_MOVE, 300, 0, 0, 0);
    drain();
    for (const Seen& s : seen) EXPECT_NE(s.message, static_cast<UINT>(WM_MOUSEMOVE));
    SetCapture(w);
    seen.clear();
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    drain();
    std::vector<Seen> buttons;
    for (const Seen& s : seen)
        if (s.message == WM_LBUTTONDOWN || s.message == WM_LBUTTONUP) buttons.push_back(s);
    ASSERT_EQ(buttons.size(), 2u);
    // The capture's holder gets no WM_SETCURSOR.
    for (const Seen& s : seen) EXPECT_NE(s.message, static_cast<UINT>(WM_SETCURSOR));
    EXPECT_EQ(GET_X_LPARAM(buttons[0].lParam), 310);
    EXPECT_EQ(GET_Y_LPARAM(buttons[0].lParam), 10);
    ReleaseCapture();
}

}  // namespace
