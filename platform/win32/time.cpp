// The clocks: the performance counter, and the millisecond clock of timeGetTime and
// GetTickCount. All read the system's monotonic clock, which counts from start-up and
// never goes back, unless ORV_CLOCK_MS stops them all at one time so that a program that
// animates by the clock draws the same picture on every run.
#include "internal.h"

#include <journal.h>
#include <mmsystem.h>

#include <cstdlib>
#include <ctime>

namespace win32 {

namespace {

// 10 MHz, the performance counter's frequency on current Windows.
constexpr LONGLONG kCounterFrequency = 10'000'000;

const char* stopped_at() {
    static const char* stopped = std::getenv("ORV_CLOCK_MS");
    return stopped && *stopped ? stopped : nullptr;
}

uint64_t monotonic_ns() {
    if (const char* stopped = stopped_at()) return std::strtoull(stopped, nullptr, 10) * 1'000'000u;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

DWORD milliseconds_since_start() { return static_cast<DWORD>(monotonic_ns() / 1'000'000u); }

bool clock_stopped() { return stopped_at() != nullptr; }

}  // namespace win32

using namespace win32;

extern "C" {

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    journal::Call call("QueryPerformanceCounter");
    HRESULT fault;
    if (journal::inject("QueryPerformanceCounter", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    if (!count) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return static_cast<BOOL>(call.raw("NULL").ret_value(FALSE));
    }
    count->QuadPart = static_cast<LONGLONG>(monotonic_ns() / (1'000'000'000 / kCounterFrequency));
    return static_cast<BOOL>(call.raw("{" + std::to_string(count->QuadPart) + "}").ret_value(TRUE));
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    journal::Call call("QueryPerformanceFrequency");
    HRESULT fault;
    if (journal::inject("QueryPerformanceFrequency", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    if (!frequency) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return static_cast<BOOL>(call.raw("NULL").ret_value(FALSE));
    }
    frequency->QuadPart = kCounterFrequency;
    return static_cast<BOOL>(call.raw("{" + std::to_string(kCounterFrequency) + "}").ret_value(TRUE));
}

DWORD WINAPI GetTickCount(void) {
    journal::Call call("GetTickCount");
    return static_cast<DWORD>(call.ret_value(milliseconds_since_start()));
}

ULONGLONG WINAPI GetTickCount64(void) {
    journal::Call call("GetTickCount64");
    return static_cast<ULONGLONG>(call.ret_value(static_cast<long long>(monotonic_ns() / 1'000'000u)));
}

DWORD WINAPI timeGetTime(void) {
    journal::Call call("timeGetTime");
    return static_cast<DWORD>(call.ret_value(milliseconds_since_start()));
}

// The clock already has millisecond resolution, so a period only needs to be valid.
MMRESULT WINAPI timeBeginPeriod(UINT period) {
    journal::Call call("timeBeginPeriod");
    call.arg(period);
    HRESULT fault;
    if (journal::inject("timeBeginPeriod", &fault)) return static_cast<MMRESULT>(call.ret_value(TIMERR_NOCANDO));
    return static_cast<MMRESULT>(call.ret_value(period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR));
}

MMRESULT WINAPI timeEndPeriod(UINT period) {
    journal::Call call("timeEndPeriod");
    call.arg(period);
    HRESULT fault;
    if (journal::inject("timeEndPeriod", &fault)) return static_cast<MMRESULT>(call.ret_value(TIMERR_NOCANDO));
    return static_cast<MMRESULT>(call.ret_value(period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR));
}

}  // extern "C"
