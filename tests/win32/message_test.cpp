// The message queue: posted messages in order, WM_QUIT only once nothing else waits,
// peeking without removing, filters, and the idle loop a Direct3D program runs.
#include "fixture.h"

#include <journal.h>

namespace {

// Removes the messages that match the filter and returns their numbers in order, without
// dispatching them, so no window procedure sees them. A range of 0 to 0 means no range. It stops
// at WM_QUIT, which is included in the result.
std::vector<UINT> take_all(HWND filter = nullptr, UINT low = 0, UINT high = 0) {
    std::vector<UINT> out;
    MSG msg;
    while (PeekMessageA(&msg, filter, low, high, PM_REMOVE)) {
        out.push_back(msg.message);
        if (msg.message == WM_QUIT) break;
    }
    return out;
}

TEST_F(Win32, PostedMessagesComeFirstInFirstOutAndQuitLast) {
    HWND w = make();
    PostMessageA(w, WM_USER, 0, 0);
    // Posted second but expected last: the quit waits until the two messages posted after it have
    // been taken.
    PostQuitMessage(3);
    PostMessageA(nullptr, WM_USER + 1, 0, 0);  // a message of the thread, no window
    PostMessageA(w, WM_USER + 2, 0, 0);
    EXPECT_EQ(take_all(), (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_QUIT}));
    // WM_QUIT comes once.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Win32, QuitCarriesItsCodeAndEndsGetMessage) {
    PostMessageA(nullptr, WM_USER, 7, 8);
    PostQuitMessage(5);
    MSG msg;
    // GetMessageA returns TRUE for an ordinary message and FALSE for WM_QUIT, which is what ends a
    // loop written around it.
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, 8);
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 5u);
    // The queue is empty by now, so a missing MSG must be refused with -1 at once instead of
    // waiting for a message.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

TEST_F(Win32, PeekWithoutRemoveLeavesTheMessage) {
    PostMessageA(nullptr, WM_USER, 0, 0);
    PostQuitMessage(0);
    MSG msg;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    }
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // The quit obeys PM_NOREMOVE too: it can be seen repeatedly and still be there for take_all.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    }
    EXPECT_EQ(take_all(), (std::vector<UINT>{WM_QUIT}));
}

TEST_F(Win32, FiltersSelectByWindowAndRangeButAlwaysLetQuitThrough) {
    HWND a = make();
    HWND b = make();
    PostMessageA(a, WM_USER, 0, 0);
    PostMessageA(b, WM_USER + 1, 0, 0);
    PostMessageA(nullptr, WM_USER + 2, 0, 0);
    PostMessageA(a, WM_USER + 3, 0, 0);
    EXPECT_EQ(take_all(b), (std::vector<UINT>{WM_USER + 1}));
    // Both ends of the range are included, and a null window matches thread messages as well as
    // those of windows.
    EXPECT_EQ(take_all(nullptr, WM_USER + 2, WM_USER + 3), (std::vector<UINT>{WM_USER + 2, WM_USER + 3}));
    PostQuitMessage(0);
    // Nothing waiting fits this window and range, yet the quit is delivered, even ahead of the
    // WM_USER still queued for the other window.
    EXPECT_EQ(take_all(b, WM_USER + 10, WM_USER + 10), (std::vector<UINT>{WM_QUIT}));
    // Messages that a filter passes over stay in the queue.
    EXPECT_EQ(take_all(), (std::vector<UINT>{WM_USER}));
}

TEST_F(Win32, DispatchCallsTheWindowsProcedureWithTheMessage) {
    HWND w = make();
    // The result is written for every message, but Procedure uses it only when the handler returns
    // true, here for WM_USER alone.
    handler = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        *result = 42;
        return message == WM_USER;
    };
    // Drops whatever the creation of the window recorded, so that only the dispatched message is
    // counted.
    seen.clear();
    MSG msg = {w, WM_USER, 1, 2, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageA(&msg), 42);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wParam, 1u);
    EXPECT_EQ(seen[0].lParam, 2);
    msg.hwnd = nullptr;  // thread messages have no procedure to go to
    EXPECT_EQ(DispatchMessageA(&msg), 0);
}

TEST_F(Win32, TranslateTurnsKeysIntoCharacters) {
    HWND w = make();
    // These messages are built by hand and never queued, so the only thing the queue can hold
    // afterwards is what TranslateMessage posts.
    MSG key = {w, WM_KEYDOWN, 'A', 1, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&key));
    MSG up = {w, WM_KEYUP, 'A', 1, 0, {0, 0}};
    // A key going up also counts as translated but makes no character, hence the single WM_CHAR
    // below. It is a lower-case 'a' because no shift key is held.
    EXPECT_TRUE(TranslateMessage(&up));
    MSG other = {w, WM_USER, 'A', 1, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&other));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('a'));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The loop of the program this layer serves: one message or one frame per turn.
struct Loop {
    int frames = 0;
    std::vector<UINT> order;  // each dispatched message, and 0 for each frame

    // Each turn either takes one message or draws one frame, never both. The quit is itself
    // dispatched and recorded before the condition ends the loop, so it is the last entry in
    // order. msg starts zeroed because the condition reads it before the first peek.
    void run(int max_turns) {
        MSG msg = {};
        for (int turn = 0; turn < max_turns && msg.message != WM_QUIT; ++turn) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
                order.push_back(msg.message);
            } else {
                ++frames;
                order.push_back(0);
            }
        }
    }
};

TEST_F(Win32, WaitingMessagesAreHandledBeforeAnyFrameAndNoFrameFollowsTheQuit) {
    HWND w = make();
    bool destroyed = false;
    handler = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        // WM_CLOSE is left to DefWindowProcA, which destroys the window and so brings WM_DESTROY
        // here.
        if (message != WM_DESTROY) return false;
        destroyed = true;
        PostQuitMessage(0);
        *result = 0;
        return true;
    };
    ShowWindow(w, SW_SHOWDEFAULT);
    // Paints at once, so no WM_PAINT is left waiting to take a turn in the loop.
    UpdateWindow(w);
    PostMessageA(w, WM_USER, 0, 0);
    PostMessageA(w, WM_CLOSE, 0, 0);
    Loop loop;
    // The limit only keeps a failing test from running on; three turns are expected.
    loop.run(100);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(loop.order, (std::vector<UINT>{WM_USER, WM_CLOSE, WM_QUIT}));
    EXPECT_EQ(loop.frames, 0);
}

TEST_F(Win32, EmptyQueueRendersEveryTurn) {
    // The window is never shown, so it asks for no painting and every turn is free for a frame.
    make();
    Loop loop;
    loop.run(5);
    EXPECT_EQ(loop.frames, 5);
}

TEST_F(Win32, PaintComesWhenNothingElseWaitsAndOnlyOnce) {
    HWND w = make();
    ShowWindow(w, SW_SHOW);  // a window that appears needs painting
    PostMessageA(w, WM_USER, 0, 0);
    // take_all does not call BeginPaint, so taking the WM_PAINT must by itself end the request, as
    // the empty second call shows.
    EXPECT_EQ(take_all(), (std::vector<UINT>{WM_USER, WM_PAINT}));
    EXPECT_EQ(take_all(), std::vector<UINT>{});
}

TEST_F(Win32, JournalShowsTheMessagesTheLoopTook) {
    HWND w = make();
    PostMessageA(w, WM_USER, 1, 2);
    // Recording starts after the window and the post, so the journal holds just the two peeks.
    journal::record_to_memory();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    journal::stop_recording();
    std::string id = "#" + std::to_string(journal::object_id(w));
    // 1024 is WM_USER and the final 1 is PM_REMOVE. The peek that finds nothing is written with an
    // empty message.
    EXPECT_EQ(journal::lines(), (std::vector<std::string>{
                                    "PeekMessageA({" + id + ", 1024, 1, 2}, NULL, 0, 0, 1) -> 1",
                                    "PeekMessageA({}, NULL, 0, 0, 1) -> 0",
                                }));
}

}  // namespace
