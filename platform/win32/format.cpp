// wsprintf and wvsprintf: printf formatting into a buffer the caller promises holds 1,024
// characters, the most these functions ever write besides the terminating NUL. The wide
// forms read %s and %c as wide text and %S and %C as narrow, as on Windows.
#include <windows.h>
#include <strsafe.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

constexpr size_t kLimit = 1024;

}  // namespace

extern "C" {

int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments) {
    if (!buffer || !format) return -1;
    const int written = std::vsnprintf(buffer, kLimit + 1, format, arguments);
    if (written < 0) {
        buffer[0] = '\0';
        return -1;
    }
    return written > static_cast<int>(kLimit) ? static_cast<int>(kLimit) : written;
}

int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list arguments) {
    if (!buffer || !format) return -1;
    wchar_t* translated = StringSafeWideFormat(format);
    if (!translated) return -1;
    const int written = std::vswprintf(buffer, kLimit + 1, translated, arguments);
    std::free(translated);
    // vswprintf fails alike for a text too long and one it cannot convert; what fits is kept.
    if (written < 0) {
        buffer[kLimit] = L'\0';
        return static_cast<int>(std::wcslen(buffer));
    }
    return written;
}

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = wvsprintfA(buffer, format, arguments);
    va_end(arguments);
    return written;
}

int WINAPIV wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = wvsprintfW(buffer, format, arguments);
    va_end(arguments);
    return written;
}

}  // extern "C"
