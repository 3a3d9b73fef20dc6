// The kernel services of the layer: the module handle, the thread's last error, sleeping
// and debugger output (which goes to standard error, as there is no debugger to take it).
#include "internal.h"

#include <journal.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <sched.h>

namespace win32 {

namespace {
thread_local DWORD g_last_error = ERROR_SUCCESS;

// The base address a Windows program is loaded at; any distinct value would do.
HINSTANCE const kModule = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}  // namespace

void report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    journal::report_as("win32", format, args);
    va_end(args);
}

void set_last_error(DWORD code) { g_last_error = code; }

DWORD error_from_fault(HRESULT result) {
    uint32_t code = static_cast<uint32_t>(result);
    if (((code >> 16) & 0x1FFF) == FACILITY_WIN32) return code & 0xFFFF;
    return code;
}

}  // namespace win32

using namespace win32;

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    journal::Call call("GetModuleHandleA");
    call.str(moduleName);
    HRESULT fault;
    if (journal::inject("GetModuleHandleA", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<HMODULE>(call.ret_obj(nullptr));
    }
    // Only the program itself is a module here; no library is loaded by name.
    if (moduleName) {
        set_last_error(ERROR_MOD_NOT_FOUND);
        return static_cast<HMODULE>(call.ret_obj(nullptr));
    }
    return static_cast<HMODULE>(call.ret_obj(kModule));
}

DWORD WINAPI GetLastError(void) { return g_last_error; }

void WINAPI SetLastError(DWORD errorCode) { g_last_error = errorCode; }

void WINAPI Sleep(DWORD milliseconds) {
    journal::Call call("Sleep");
    call.arg(milliseconds);
    call.done();
    if (milliseconds == 0) {
        sched_yield();  // gives up the rest of the time slice, as Sleep(0) does
        return;
    }
    timespec left = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void WINAPI OutputDebugStringA(LPCSTR text) {
    journal::Call call("OutputDebugStringA");
    call.str(text);
    call.done();
    if (text) std::fputs(text, stderr);
}

}  // extern "C"

extern "C" int WINAPI MulDiv(int number, int numerator, int denominator) {
    journal::Call call("MulDiv");
    call.arg(number).arg(numerator).arg(denominator);
    HRESULT fault;
    if (denominator == 0 || journal::inject("MulDiv", &fault)) return static_cast<int>(call.ret_value(-1));
    // The product is exact in 64 bits; the quotient is rounded half away from zero.
    int64_t product = static_cast<int64_t>(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
    uint64_t divisor = denominator < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(denominator))
                                       : static_cast<uint64_t>(denominator);
    uint64_t quotient = (magnitude + divisor / 2) / divisor;
    // A result that does not fit in an int is reported as -1, as Windows does.
    if (quotient > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return static_cast<int>(call.ret_value(-1));
    int64_t result = negative ? -static_cast<int64_t>(quotient) : static_cast<int64_t>(quotient);
    return static_cast<int>(call.ret_value(result));
}
