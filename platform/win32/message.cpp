// The thread's message queue. Posted messages, the display's input among them, wait in
// one first-in first-out queue; WM_PAINT is made up when a window needs painting and
// nothing else waits, and WM_QUIT only after that, once the queue is otherwise empty.
#include "internal.h"

#include <journal.h>

#include <cstdio>
#include <deque>

namespace win32 {

namespace {

std::deque<MSG> g_queue;
bool g_quit = false;
int g_quit_code = 0;
LONG g_message_time = 0;  // of the last message GetMessage or PeekMessage removed

DWORD now() { return milliseconds_since_start(); }

// HWND -1 asks for the messages of no window: those of the thread.
HWND const kThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

bool matches(const MSG& msg, HWND window, UINT low, UINT high) {
    if (window == kThreadOnly) {
        if (msg.hwnd) return false;
    } else if (window && msg.hwnd != window) {
        return false;
    }
    if (low == 0 && high == 0) return true;
    return msg.message >= low && msg.message <= high;
}

bool in_range(UINT message, UINT low, UINT high) {
    return (low == 0 && high == 0) || (message >= low && message <= high);
}

// The next message for the filter, if any; removed from the queue when `remove` says so.
bool next_message(MSG* msg, HWND window, UINT low, UINT high, bool remove) {
    back::pump_events();
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (!matches(*it, window, low, high)) continue;
        *msg = *it;
        if (remove) g_queue.erase(it);
        return true;
    }
    if (in_range(WM_PAINT, low, high) && window != kThreadOnly) {
        if (Window* w = find_paint_window(window)) {
            *msg = {w->handle, WM_PAINT, 0, 0, now(), {0, 0}};
            if (remove) w->needs_paint = false;  // nothing here could validate it later
            return true;
        }
    }
    if (in_range(WM_TIMER, low, high) && next_timer(window, msg, remove)) return true;
    // WM_QUIT is always retrieved, whatever the filter says.
    if (g_quit) {
        *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(g_quit_code), 0, now(), {0, 0}};
        if (remove) g_quit = false;
        return true;
    }
    return false;
}

// Sleeps until the display has an event or a timer falls due; false when neither could
// ever happen.
bool wait_for_input() {
    int timer = milliseconds_to_next_timer();
    if (timer < 0) return back::wait_event();
    if (timer > 0) back::wait_event_for(timer);
    return true;
}

std::string describe(const MSG& msg) {
    return "{" + (msg.hwnd ? "#" + std::to_string(journal::object_id(msg.hwnd)) : std::string("NULL")) +
           ", " + std::to_string(msg.message) + ", " + std::to_string(msg.wParam) + ", " +
           std::to_string(msg.lParam) + "}";
}

}  // namespace

int character_of(int key) {
    bool shift = back::shift_held();
    if (key >= 'A' && key <= 'Z') return shift ? key : key - 'A' + 'a';
    if (key >= '0' && key <= '9' && !shift) return key;
    switch (key) {
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_SPACE: return ' ';
    default: return 0;
    }
}

void post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    g_queue.push_back({handle, message, wParam, lParam, now(), {0, 0}});
}

void forget_messages(HWND handle) {
    std::erase_if(g_queue, [handle](const MSG& msg) { return msg.hwnd == handle; });
}

}  // namespace win32

using namespace win32;

extern "C" {

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    journal::Call call("PeekMessageA");
    if (!msg) {
        call.raw("NULL").obj(window).arg(filterMin).arg(filterMax).arg(removeMsg);
        set_last_error(ERROR_INVALID_PARAMETER);
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    HRESULT fault;
    bool found = !journal::inject("PeekMessageA", &fault) &&  // a fault: nothing waits, the queue stays
                 next_message(msg, window, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0);
    if (found && (removeMsg & PM_REMOVE)) g_message_time = static_cast<LONG>(msg->time);
    if (journal::recording()) {
        call.raw(found ? describe(*msg) : "{}").obj(window).arg(filterMin).arg(filterMax).arg(removeMsg);
    }
    return static_cast<BOOL>(call.ret_value(found ? TRUE : FALSE));
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    journal::Call call("GetMessageA");
    if (!msg || (window && window != kThreadOnly && !find_window(window))) {
        call.raw(msg ? "{}" : "NULL").obj(window).arg(filterMin).arg(filterMax);
        set_last_error(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return static_cast<BOOL>(call.ret_value(-1));
    }
    if (HRESULT fault; journal::inject("GetMessageA", &fault)) {
        call.raw("{}").obj(window).arg(filterMin).arg(filterMax);
        set_last_error(error_from_fault(fault));
        return static_cast<BOOL>(call.ret_value(-1));
    }
    while (!next_message(msg, window, filterMin, filterMax, true)) {
        // With no window and nothing queued, no message could ever come: Windows would
        // hang here for good, this layer reports it.
        if (!wait_for_input()) {
            report("GetMessageA would wait forever: no window and no message");
            call.raw("{}").obj(window).arg(filterMin).arg(filterMax);
            set_last_error(ERROR_INVALID_PARAMETER);
            return static_cast<BOOL>(call.ret_value(-1));
        }
    }
    g_message_time = static_cast<LONG>(msg->time);
    call.raw(describe(*msg)).obj(window).arg(filterMin).arg(filterMax);
    return static_cast<BOOL>(call.ret_value(msg->message == WM_QUIT ? FALSE : TRUE));
}

BOOL WINAPI WaitMessage(void) {
    journal::Call call("WaitMessage");
    if (HRESULT fault; journal::inject("WaitMessage", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    MSG msg;
    while (!next_message(&msg, nullptr, 0, 0, false)) {
        if (!wait_for_input()) {
            report("WaitMessage would wait forever: no window and no message");
            set_last_error(ERROR_INVALID_PARAMETER);
            return static_cast<BOOL>(call.ret_value(FALSE));
        }
    }
    return static_cast<BOOL>(call.ret_value(TRUE));
}

LONG WINAPI GetMessageTime(void) { return g_message_time; }

BOOL WINAPI TranslateMessage(const MSG* msg) {
    journal::Call call("TranslateMessage");
    if (!msg) return static_cast<BOOL>(call.raw("NULL").ret_value(FALSE));
    if (journal::recording()) call.raw(describe(*msg));
    bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    if (!key && msg->message != WM_KEYUP && msg->message != WM_SYSKEYUP)
        return static_cast<BOOL>(call.ret_value(FALSE));
    if (key) {
        int character = character_of(static_cast<int>(msg->wParam));
        if (character)
            post(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                 static_cast<WPARAM>(character), msg->lParam);
    }
    // Any key message counts as translated, whether or not it made a character.
    return static_cast<BOOL>(call.ret_value(TRUE));
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    journal::Call call("DispatchMessageA");
    if (!msg) return static_cast<LRESULT>(call.raw("NULL").ret_value(0));
    if (journal::recording()) call.raw(describe(*msg));
    // A timer's procedure takes its WM_TIMER in place of the window's, and a thread timer's
    // reaches only it.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, milliseconds_since_start());
        return static_cast<LRESULT>(call.ret_value(0));
    }
    Window* w = find_window(msg->hwnd);
    if (!w) {
        if (msg->hwnd) set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<LRESULT>(call.ret_value(0));
    }
    LRESULT result = send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    return static_cast<LRESULT>(call.ret_value(result));
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    journal::Call call("PostMessageA");
    call.obj(window).arg(message).arg(static_cast<unsigned long long>(wParam)).arg(static_cast<long long>(lParam));
    HRESULT fault;
    if (journal::inject("PostMessageA", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    if (window && !find_window(window)) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    post(window, message, wParam, lParam);
    return static_cast<BOOL>(call.ret_value(TRUE));
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    journal::Call call("SendMessageA");
    call.obj(window).arg(message).arg(static_cast<unsigned long long>(wParam)).arg(static_cast<long long>(lParam));
    if (!find_window(window)) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<LRESULT>(call.ret_value(0));
    }
    return static_cast<LRESULT>(call.ret_value(send(window, message, wParam, lParam)));
}

void WINAPI PostQuitMessage(int exitCode) {
    journal::Call call("PostQuitMessage");
    call.arg(exitCode).done();
    g_quit = true;
    g_quit_code = exitCode;
}

}  // extern "C"
