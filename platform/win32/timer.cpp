// Window and thread timers. A timer posts nothing: as on Windows, its WM_TIMER is made up
// when the queue is read and the timer is due, after posted messages and WM_PAINT, and a
// due timer gives one message however many periods passed.
#include "internal.h"

#include <journal.h>

#include <algorithm>
#include <vector>

namespace win32 {

namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    TIMERPROC procedure;
    DWORD due;
};

std::vector<Timer> g_timers;
// Thread timers (no window) take ids of their own, as Windows gives them.
UINT_PTR g_next_thread_id = 1;

// With the clocks stopped no period could ever pass, so a timer is due at every read that
// finds nothing else: a program waiting for it in GetMessage goes on as it would.
bool is_due(const Timer& t, DWORD now) { return clock_stopped() || static_cast<int32_t>(now - t.due) >= 0; }

}  // namespace

bool next_timer(HWND filter, MSG* msg, bool remove) {
    DWORD now = milliseconds_since_start();
    // HWND -1 asks for the thread's own messages, whose timers have no window.
    HWND const thread_only = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    for (Timer& t : g_timers) {
        if (filter == thread_only ? t.window != nullptr : filter && t.window != filter) continue;
        if (!is_due(t, now)) continue;
        *msg = {t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.procedure), now, {0, 0}};
        if (remove) t.due = now + t.period;
        return true;
    }
    return false;
}

int milliseconds_to_next_timer() {
    if (g_timers.empty()) return -1;
    DWORD now = milliseconds_since_start();
    int32_t soonest = INT32_MAX;
    if (clock_stopped()) return 0;
    for (const Timer& t : g_timers) soonest = std::min(soonest, static_cast<int32_t>(t.due - now));
    return std::max(soonest, 0);
}

void kill_timers(HWND handle) {
    std::erase_if(g_timers, [handle](const Timer& t) { return t.window == handle; });
}

}  // namespace win32

using namespace win32;

extern "C" {

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    journal::Call call("SetTimer");
    call.obj(window).arg(static_cast<unsigned long long>(id)).arg(elapse);
    HRESULT fault;
    if (journal::inject("SetTimer", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<UINT_PTR>(call.ret_value(0));
    }
    if (window && !find_window(window)) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<UINT_PTR>(call.ret_value(0));
    }
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    DWORD due = milliseconds_since_start() + elapse;
    // A window's timer of the same id, or a thread timer named by the id SetTimer gave it,
    // is replaced: its period starts again.
    for (Timer& t : g_timers) {
        if (t.window == window && t.id == id && (window || id)) {
            t.period = elapse;
            t.procedure = procedure;
            t.due = due;
            return static_cast<UINT_PTR>(call.ret_value(window ? (id ? id : 1) : id));
        }
    }
    if (!window) id = g_next_thread_id++;
    g_timers.push_back({window, id, elapse, procedure, due});
    // Windows answers a window's timer of id 0 with 1, as success must be nonzero.
    return static_cast<UINT_PTR>(call.ret_value(window && id == 0 ? 1 : id));
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    journal::Call call("KillTimer");
    call.obj(window).arg(static_cast<unsigned long long>(id));
    auto it = std::find_if(g_timers.begin(), g_timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == g_timers.end()) {
        set_last_error(window && !find_window(window) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    g_timers.erase(it);
    return static_cast<BOOL>(call.ret_value(TRUE));
}

}  // extern "C"
