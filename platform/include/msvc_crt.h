// The names of Microsoft's C run-time that programs built with MSVC use beyond standard C:
// the secure functions (sprintf_s, strcpy_s, fopen_s, sscanf_s …) with their C++ forms that
// take an array and its size together, the underscored names (_stricmp, _snprintf, _itoa …),
// _countof, __int64 and the _MAX_ sizes. On Windows they come with <stdio.h>, <string.h> and
// <stdlib.h>; those are the system's here, so <windows.h> and <tchar.h> bring them instead.
// This header includes no C++ header (and no <stdlib.h>, which is one in C++), so that the
// min and max macros of <windows.h> last until the program's first C++ header, as on Windows.
//
// A secure function that meets a bad argument or a destination too small calls the invalid
// parameter handler, and the default one ends the program, as MSVC's does in a release build.
// With a handler set that returns, the function gives the documented error code (EINVAL,
// ERANGE, or -1 where it returns a count), sets errno to it and leaves an empty string in the
// destination.
#pragma once

#include <errno.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#define __int8 char
#define __int16 short
#define __int32 int
#define __int64 long long

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
#define _TRUNCATE ((size_t)-1)
// What a copy with _TRUNCATE returns when it had to cut the text short.
#ifndef STRUNCATE
#define STRUNCATE 80
#endif

typedef int errno_t;

// The number of elements of an array, a constant even for an array that is not; a pointer
// does not compile.
template <typename T, size_t N>
char (*_countof_elements(T (&)[N]))[N];
#define _countof(array) (sizeof(*_countof_elements(array)))

typedef void (*_invalid_parameter_handler)(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                                           unsigned int line, uintptr_t reserved);

extern "C" {

_invalid_parameter_handler _set_invalid_parameter_handler(_invalid_parameter_handler handler);
_invalid_parameter_handler _get_invalid_parameter_handler(void);

// Formatting. The counted forms return the characters written without the NUL, and -1
// (with the handler's call) when the text and its NUL do not fit. The old _snprintf and
// _vsnprintf write no NUL when the text fills the buffer exactly and return -1 when it is
// cut short; _snprintf_s writes at most count characters (with _TRUNCATE, what fits),
// always with a NUL, and returns -1 when it cut the text. The wide forms read %s and %c as
// wide text and %S and %C as narrow; the narrow ones take I64 as ll.
int sprintf_s(char* buffer, size_t size, const char* format, ...);
int vsprintf_s(char* buffer, size_t size, const char* format, va_list arguments);
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list arguments);
int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...);
int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format, va_list arguments);
int swprintf_s(wchar_t* buffer, size_t size, const wchar_t* format, ...);
int vswprintf_s(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments);
int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...);
int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list arguments);

// Copies: 0, or EINVAL for a missing string, ERANGE for a destination too small (left
// empty); with a count of _TRUNCATE what fits is kept and the result is STRUNCATE.
errno_t strcpy_s(char* destination, size_t size, const char* source);
errno_t strncpy_s(char* destination, size_t size, const char* source, size_t count);
errno_t strcat_s(char* destination, size_t size, const char* source);
errno_t strncat_s(char* destination, size_t size, const char* source, size_t count);
errno_t wcscpy_s(wchar_t* destination, size_t size, const wchar_t* source);
errno_t wcsncpy_s(wchar_t* destination, size_t size, const wchar_t* source, size_t count);
errno_t wcscat_s(wchar_t* destination, size_t size, const wchar_t* source);
errno_t wcsncat_s(wchar_t* destination, size_t size, const wchar_t* source, size_t count);
errno_t memcpy_s(void* destination, size_t size, const void* source, size_t count);
errno_t memmove_s(void* destination, size_t size, const void* source, size_t count);
size_t strnlen_s(const char* text, size_t limit);
size_t wcsnlen_s(const wchar_t* text, size_t limit);

// Comparisons without case take letters as lowercase, in the C locale.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count);
int _stricoll(const char* a, const char* b);
char* _strdup(const char* text);
wchar_t* _wcsdup(const wchar_t* text);
char* _strlwr(char* text);
char* _strupr(char* text);
wchar_t* _wcslwr(wchar_t* text);
wchar_t* _wcsupr(wchar_t* text);
char* strtok_s(char* text, const char* delimiters, char** context);
wchar_t* wcstok_s(wchar_t* text, const wchar_t* delimiters, wchar_t** context);

// Numbers as text: only base 10 shows a sign; in another base a negative number is written
// as its two's complement.
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(long value, char* buffer, int radix);
char* _ultoa(unsigned long value, char* buffer, int radix);
char* _i64toa(long long value, char* buffer, int radix);
char* _ui64toa(unsigned long long value, char* buffer, int radix);
errno_t _itoa_s(int value, char* buffer, size_t size, int radix);
long long _atoi64(const char* text);
int _wtoi(const wchar_t* text);
long _wtol(const wchar_t* text);
double _wtof(const wchar_t* text);

// Files: MSVC's own mode letters (t, c, n, S, R, T, D, N and a ccs= encoding) are taken and
// dropped; wide names and modes reach the file system as UTF-8.
errno_t fopen_s(FILE** file, const char* name, const char* mode);
FILE* _wfopen(const wchar_t* name, const wchar_t* mode);
errno_t _wfopen_s(FILE** file, const wchar_t* name, const wchar_t* mode);
int _fileno(FILE* file);

// sscanf with MSVC's sizes: each %s, %c and %[ is followed by its buffer's size (an unsigned
// int, in characters). A field longer than its buffer ends the reading with the buffer
// empty, and the count says the fields assigned before it.
int sscanf_s(const char* input, const char* format, ...);
int vsscanf_s(const char* input, const char* format, va_list arguments);

}  // extern "C"

// ---- The C++ forms that take the destination array and its size together ------------------

template <size_t N>
inline int sprintf_s(char (&buffer)[N], const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = vsprintf_s(buffer, N, format, arguments);
    va_end(arguments);
    return n;
}
template <size_t N>
inline int vsprintf_s(char (&buffer)[N], const char* format, va_list arguments) {
    return vsprintf_s(buffer, N, format, arguments);
}
template <size_t N>
inline int _snprintf_s(char (&buffer)[N], size_t count, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = _vsnprintf_s(buffer, N, count, format, arguments);
    va_end(arguments);
    return n;
}
template <size_t N>
inline int _vsnprintf_s(char (&buffer)[N], size_t count, const char* format, va_list arguments) {
    return _vsnprintf_s(buffer, N, count, format, arguments);
}
template <size_t N>
inline int swprintf_s(wchar_t (&buffer)[N], const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = vswprintf_s(buffer, N, format, arguments);
    va_end(arguments);
    return n;
}
template <size_t N>
inline int vswprintf_s(wchar_t (&buffer)[N], const wchar_t* format, va_list arguments) {
    return vswprintf_s(buffer, N, format, arguments);
}
template <size_t N>
inline errno_t strcpy_s(char (&destination)[N], const char* source) {
    return strcpy_s(destination, N, source);
}
template <size_t N>
inline errno_t strncpy_s(char (&destination)[N], const char* source, size_t count) {
    return strncpy_s(destination, N, source, count);
}
template <size_t N>
inline errno_t strcat_s(char (&destination)[N], const char* source) {
    return strcat_s(destination, N, source);
}
template <size_t N>
inline errno_t strncat_s(char (&destination)[N], const char* source, size_t count) {
    return strncat_s(destination, N, source, count);
}
template <size_t N>
inline errno_t wcscpy_s(wchar_t (&destination)[N], const wchar_t* source) {
    return wcscpy_s(destination, N, source);
}
template <size_t N>
inline errno_t wcsncpy_s(wchar_t (&destination)[N], const wchar_t* source, size_t count) {
    return wcsncpy_s(destination, N, source, count);
}
template <size_t N>
inline errno_t wcscat_s(wchar_t (&destination)[N], const wchar_t* source) {
    return wcscat_s(destination, N, source);
}
template <size_t N>
inline errno_t _itoa_s(int value, char (&buffer)[N], int radix) {
    return _itoa_s(value, buffer, N, radix);
}
