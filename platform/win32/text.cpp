// Text: conversion between narrow and wide text, and the lstr… and Char… string functions.
// Narrow text is UTF-8 throughout this layer (the …W functions hand theirs to the …A ones
// as UTF-8), so the ANSI code page is UTF-8 too: CP_ACP converts as CP_UTF8 does, and
// GetACP answers 65001, as on Windows with UTF-8 as the program's code page.
#include "internal.h"

#include "wide_text.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

namespace win32 {

namespace {

bool known_code_page(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

int fail(DWORD error) {
    set_last_error(error);
    return 0;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <typename Char>
Char fold(Char c) {
    if constexpr (sizeof(Char) == 1)
        return ascii_lower(c);
    else
        return static_cast<Char>(std::towlower(static_cast<wint_t>(c)));
}

// The word sort lstrcmp uses, as far as it matters for the names and words programs
// compare: hyphens and apostrophes count last ("coop" and "co-op" sort together), letters
// compare without case first, and of two words that differ only in case the lowercase
// one comes first.
template <typename Char>
int word_compare(const Char* a, const Char* b, bool ignore_case) {
    auto weighed = [](Char c) { return c != '-' && c != '\''; };
    std::basic_string<Char> wa, wb;
    for (const Char* p = a; *p; ++p)
        if (weighed(*p)) wa += *p;
    for (const Char* p = b; *p; ++p)
        if (weighed(*p)) wb += *p;
    for (size_t i = 0;; ++i) {
        Char x = i < wa.size() ? fold(wa[i]) : Char(0);
        Char y = i < wb.size() ? fold(wb[i]) : Char(0);
        if (x != y) return x < y ? -1 : 1;
        if (!x) break;
    }
    if (!ignore_case) {
        for (size_t i = 0; i < wa.size(); ++i)
            if (wa[i] != wb[i]) return wa[i] > wb[i] ? -1 : 1;  // uppercase letters are smaller codes
    }
    // Only the hyphens and apostrophes differ, if anything: the word with fewer comes first,
    // else by where they stand.
    size_t marks_a = std::char_traits<Char>::length(a) - wa.size();
    size_t marks_b = std::char_traits<Char>::length(b) - wb.size();
    if (marks_a != marks_b) return marks_a < marks_b ? -1 : 1;
    for (size_t i = 0;; ++i) {
        Char x = ignore_case ? fold(a[i]) : a[i];
        Char y = ignore_case ? fold(b[i]) : b[i];
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

template <typename Char>
Char upper(Char c) {
    if constexpr (sizeof(Char) == 1)
        return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
    else
        return static_cast<Char>(std::towupper(static_cast<wint_t>(c)));
}

// CharUpper and CharLower take a string, or in a pointer whose high bits are zero a single
// character, which they give back converted in the same form.
template <typename Char, typename Convert>
Char* convert_case(Char* text, Convert convert) {
    uintptr_t value = reinterpret_cast<uintptr_t>(text);
    if (value >> 16 == 0) return reinterpret_cast<Char*>(static_cast<uintptr_t>(convert(static_cast<Char>(value))));
    for (Char* p = text; *p; ++p) *p = convert(*p);
    return text;
}

}  // namespace

}  // namespace win32

using namespace win32;

extern "C" {

UINT WINAPI GetACP(void) { return CP_UTF8; }

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength) {
    if (!known_code_page(codePage)) return fail(ERROR_INVALID_PARAMETER);
    if (!text || length == 0 || length < -1 || wideLength < 0 || (wideLength > 0 && !wide))
        return fail(ERROR_INVALID_PARAMETER);
    if (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS | MB_PRECOMPOSED)) return fail(ERROR_INVALID_FLAGS);
    // -1 takes the text with its NUL, which is then converted and counted too.
    size_t size = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    std::string_view narrow(text, size);
    std::wstring converted = wide_from_utf8(narrow);
    if ((flags & MB_ERR_INVALID_CHARS) && utf8_from_wide(converted.data(), converted.size()) != narrow)
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    if (wideLength == 0) return static_cast<int>(converted.size());
    if (converted.size() > static_cast<size_t>(wideLength)) return fail(ERROR_INSUFFICIENT_BUFFER);
    std::wmemcpy(wide, converted.data(), converted.size());
    return static_cast<int>(converted.size());
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int length,
                               LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (!known_code_page(codePage)) return fail(ERROR_INVALID_PARAMETER);
    if (!wide || wideLength == 0 || wideLength < -1 || length < 0 || (length > 0 && !text))
        return fail(ERROR_INVALID_PARAMETER);
    // UTF-8 can say every character, so it takes no default character, as on Windows.
    if (defaultChar || usedDefaultChar) return fail(ERROR_INVALID_PARAMETER);
    if (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) return fail(ERROR_INVALID_FLAGS);
    size_t size = wideLength == -1 ? std::wcslen(wide) + 1 : static_cast<size_t>(wideLength);
    if (flags & WC_ERR_INVALID_CHARS) {
        for (size_t i = 0; i < size; ++i) {
            uint32_t c = static_cast<uint32_t>(wide[i]);
            if ((c >= 0xd800 && c < 0xe000) || c > 0x10ffff) return fail(ERROR_NO_UNICODE_TRANSLATION);
        }
    }
    std::string converted = utf8_from_wide(wide, size);
    if (length == 0) return static_cast<int>(converted.size());
    if (converted.size() > static_cast<size_t>(length)) return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(text, converted.data(), converted.size());
    return static_cast<int>(converted.size());
}

int WINAPI lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }
int WINAPI lstrlenW(LPCWSTR text) { return text ? static_cast<int>(std::wcslen(text)) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR to, LPCSTR from) {
    if (!to || !from) return nullptr;
    return std::strcpy(to, from);
}

LPWSTR WINAPI lstrcpyW(LPWSTR to, LPCWSTR from) {
    if (!to || !from) return nullptr;
    return std::wcscpy(to, from);
}

// Copies count - 1 characters at most and always ends the copy with a NUL.
LPSTR WINAPI lstrcpynA(LPSTR to, LPCSTR from, int count) {
    if (!to || !from || count <= 0) return nullptr;
    size_t n = std::min(std::strlen(from), static_cast<size_t>(count - 1));
    std::memmove(to, from, n);
    to[n] = '\0';
    return to;
}

LPWSTR WINAPI lstrcpynW(LPWSTR to, LPCWSTR from, int count) {
    if (!to || !from || count <= 0) return nullptr;
    size_t n = std::min(std::wcslen(from), static_cast<size_t>(count - 1));
    std::wmemmove(to, from, n);
    to[n] = L'\0';
    return to;
}

LPSTR WINAPI lstrcatA(LPSTR to, LPCSTR from) {
    if (!to || !from) return nullptr;
    return std::strcat(to, from);
}

LPWSTR WINAPI lstrcatW(LPWSTR to, LPCWSTR from) {
    if (!to || !from) return nullptr;
    return std::wcscat(to, from);
}

// A NULL string is the smallest, as the empty one is.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return word_compare(a ? a : "", b ? b : "", false); }
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return word_compare(a ? a : L"", b ? b : L"", false); }
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return word_compare(a ? a : "", b ? b : "", true); }
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return word_compare(a ? a : L"", b ? b : L"", true); }

LPSTR WINAPI CharUpperA(LPSTR text) { return convert_case(text, upper<char>); }
LPWSTR WINAPI CharUpperW(LPWSTR text) { return convert_case(text, upper<wchar_t>); }
LPSTR WINAPI CharLowerA(LPSTR text) { return convert_case(text, fold<char>); }
LPWSTR WINAPI CharLowerW(LPWSTR text) { return convert_case(text, fold<wchar_t>); }

}  // extern "C"
