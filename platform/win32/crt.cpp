// Microsoft's C run-time names beyond standard C, as <msvc_crt.h> describes them.
#include <msvc_crt.h>
#include <strsafe.h>

#include <ctype.h>
#include <stdlib.h>
#include <strings.h>
#include <wctype.h>

#include <string>
#include <type_traits>

namespace msvc_crt {
namespace {

// Supplies Microsoft's bounds-checked and underscore-named C functions on top of the host C
// library. The exported functions mostly check their arguments and hand the work to helpers in the
// unnamed namespace, which translate formats, measure text and copy it within a size. Bad
// arguments and buffers that are too small generally end in invalid(), which calls the handler
// held in this variable, or aborts while it is null. If the handler returns, the function goes on
// to report the failure to its own caller. The handler is the one piece of state shared here, for
// the whole program and not per thread.
_invalid_parameter_handler g_invalid_parameter_handler = nullptr;

// The handler's call for a bad argument; the error comes back for the caller to return.
inline int invalid(int error) {
    if (g_invalid_parameter_handler) {
        // The handler gets no expression, function or file name, so it must accept null pointers
        // and a line of 0.
        g_invalid_parameter_handler(nullptr, nullptr, nullptr, 0, 0);
    } else {
        fputs("invalid parameter passed to a C run-time function\n", stderr);
        abort();
    }
    // Set after the handler has run, so nothing the handler does to errno can hide the error.
    errno = error;
    return error;
}

// A wide format as the C library reads it (see StringSafeWideFormat).
inline std::wstring wide_format(const wchar_t* format) {
    wchar_t* translated = StringSafeWideFormat(format);
    // The translated text is copied before it is freed, and a null result becomes an empty format
    // because a wstring cannot be built from a null pointer.
    std::wstring out = translated ? translated : L"";
    free(translated);
    return out;
}

// MSVC's I64 and I32 size prefixes, as the C library spells them.
inline std::string narrow_format(const char* format) {
    std::string out;
    // "%I64d" becomes "%lld", while "%I32u" becomes "%u" because int already has 32 bits. The step
    // of 2 plus the loop's own ++p passes the three characters of a prefix, and the && tests stop
    // at the NUL before reading beyond it.
    for (const char* p = format; *p; ++p) {
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            out += "ll";
            p += 2;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

inline int format_length(const char* format, va_list arguments) {
    va_list copy;
    // Formatting uses up a va_list, so the measuring pass works on a copy and the caller can still
    // format with the original afterwards.
    va_copy(copy, arguments);
    // With no buffer and a size of 0, vsnprintf writes nothing and returns the length the text
    // would have, without its NUL.
    int n = vsnprintf(nullptr, 0, narrow_format(format).c_str(), copy);
    va_end(copy);
    return n;
}

// Formats into `size` characters at most (NUL included); the length the whole text needs.
inline int format_into(char* buffer, size_t size, const char* format, va_list arguments) {
    return vsnprintf(buffer, size, narrow_format(format).c_str(), arguments);
}

inline int wide_format_into(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments) {
    return vswprintf(buffer, size, wide_format(format).c_str(), arguments);
}

// The length of wide formatted text, which vswprintf cannot tell from a buffer too small.
inline int wide_format_length(const wchar_t* format, va_list arguments) {
    std::wstring translated = wide_format(format);
    // Tries 256 characters, then 1024, 4096 and so on until the text fits. The limit is tested
    // after a failed try, so the last attempt has room for 2^26 characters. A format that fails
    // for another reason also ends in -1, after every size has been tried.
    for (size_t room = 256;; room *= 4) {
        std::wstring buffer(room, L'\0');
        va_list copy;
        // Each try needs a fresh copy, since the one before has been used up.
        va_copy(copy, arguments);
        int n = vswprintf(buffer.data(), room, translated.c_str(), copy);
        va_end(copy);
        if (n >= 0) return n;
        if (room > (1u << 24)) return -1;
    }
}

// Copies at most count characters and adds a NUL, returning 0, STRUNCATE or an error from
// invalid(). With size 4 and "hello", a count of 3 stores "hel" and returns 0, _TRUNCATE stores
// "hel" and returns STRUNCATE, and a count of 5 empties the destination and gives ERANGE.
template <typename Char>
int copy_checked(Char* destination, size_t size, const Char* source, size_t count) {
    if (!destination || size == 0) return invalid(EINVAL);
    if (!source) {
        destination[0] = 0;
        return invalid(EINVAL);
    }
    // The count is tested before the character is read, so a source without a NUL is fine as long
    // as it holds count characters.
    size_t length = 0;
    while (length < count && source[length]) ++length;
    // A length equal to size is already too long, because the NUL needs a place as well.
    if (length >= size) {
        if (count == _TRUNCATE) {
            // memmove rather than memcpy, so source and destination may overlap.
            memmove(destination, source, (size - 1) * sizeof(Char));
            destination[size - 1] = 0;
            return STRUNCATE;
        }
        destination[0] = 0;
        return invalid(ERANGE);
    }
    memmove(destination, source, length * sizeof(Char));
    destination[length] = 0;
    return 0;
}

// Finds the end of the present text and lets copy_checked fill what remains. With "ab" in a buffer
// of 5, adding "cdef" leaves 3 places: _TRUNCATE gives "abcd" and STRUNCATE, while a large plain
// count fails with ERANGE.
template <typename Char>
int append_checked(Char* destination, size_t size, const Char* source, size_t count) {
    if (!destination || size == 0) return invalid(EINVAL);
    size_t used = 0;
    while (used < size && destination[used]) ++used;
    // A destination without a NUL in its size is not a string.
    if (used == size) {
        destination[0] = 0;
        return invalid(EINVAL);
    }
    int result = copy_checked(destination + used, size - used, source, count);
    // copy_checked empties only the tail it was given, so on an error the text that stood before
    // it is cleared here too. Truncation is not an error and keeps its result.
    if (result != 0 && result != STRUNCATE) destination[0] = 0;
    return result;
}

// MSVC's fopen modes hold letters of its own (t for text, c and n for committing, S R T D
// for caching hints, a ccs= encoding) that the C library does not take.
inline std::string file_mode(const char* mode) {
    std::string out;
    // Stops at the comma that begins a ccs= part and drops the extra letters before it, so "rt,
    // ccs=UTF-8" becomes "r" and "wbc" becomes "wb".
    for (const char* p = mode; *p && *p != ','; ++p)
        if (!strchr("tcnSRTDN ", *p)) out += *p;
    return out;
}

// Takes each wchar_t as a whole code point and writes one to four bytes for it; surrogate pairs
// are not joined. U+20AC falls in the three-byte range and comes out as e2 82 ac.
inline std::string utf8(const wchar_t* text) {
    std::string out;
    for (const wchar_t* p = text; *p; ++p) {
        uint32_t c = static_cast<uint32_t>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// Writes the digits of value and a NUL into buffer, whose size it cannot check: the caller must
// leave room for the longest result, up to 64 binary digits and the NUL for a 64-bit value. A
// radix outside 2 to 36 gives an empty string without calling the handler.
template <typename Integer>
char* to_text(Integer value, char* buffer, int radix, bool is_signed) {
    if (!buffer) return buffer;
    if (radix < 2 || radix > 36) {
        buffer[0] = 0;
        return buffer;
    }
    using Unsigned = std::make_unsigned_t<Integer>;
    // Only base 10 shows a sign; in other bases a negative number is its two's complement.
    bool negative = is_signed && radix == 10 && value < 0;
    // Subtracting as unsigned also works for the lowest value, whose positive counterpart does not
    // fit the signed type: for a 32-bit int, -2147483648 gives 2147483648.
    Unsigned magnitude = negative ? Unsigned(0) - static_cast<Unsigned>(value) : static_cast<Unsigned>(value);
    char digits[72];
    int n = 0;
    // Digits come out lowest first, so they are collected here and copied out backwards below. The
    // body runs at least once, which is what makes zero print as "0".
    do {
        int d = static_cast<int>(magnitude % static_cast<Unsigned>(radix));
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= static_cast<Unsigned>(radix);
    } while (magnitude);
    char* p = buffer;
    if (negative) *p++ = '-';
    while (n) *p++ = digits[--n];
    *p = 0;
    return buffer;
}

}  // namespace
}  // namespace msvc_crt

extern "C" {

// Returns the handler it replaces so that a caller can put it back later. Passing null brings back
// the message and abort.
_invalid_parameter_handler _set_invalid_parameter_handler(_invalid_parameter_handler handler) {
    _invalid_parameter_handler previous = msvc_crt::g_invalid_parameter_handler;
    msvc_crt::g_invalid_parameter_handler = handler;
    return previous;
}

_invalid_parameter_handler _get_invalid_parameter_handler(void) { return msvc_crt::g_invalid_parameter_handler; }


// ---- Formatting --------------------------------------------------------------------------

// The characters written without the NUL; -1 with the handler's call when the text and its
// NUL do not fit.
int vsprintf_s(char* buffer, size_t size, const char* format, va_list arguments) {
    if (!buffer || size == 0 || !format) {
        // The buffer is emptied whenever there is one, so a caller that ignores the -1 still finds
        // a valid string.
        if (buffer && size) buffer[0] = 0;
        msvc_crt::invalid(EINVAL);
        return -1;
    }
    // Measured before anything is written, so text that is too long leaves an empty buffer and not
    // a cut one. With size 4, "abc" is written and returns 3, while "abcd" needs 4 characters and
    // a NUL and fails.
    int needed = msvc_crt::format_length(format, arguments);
    if (needed < 0 || static_cast<size_t>(needed) >= size) {
        buffer[0] = 0;
        msvc_crt::invalid(ERANGE);
        return -1;
    }
    return msvc_crt::format_into(buffer, size, format, arguments);
}

int sprintf_s(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = vsprintf_s(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

// The old forms: no NUL when the text fills the buffer exactly, and -1 when it is cut short.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list arguments) {
    int needed = msvc_crt::format_length(format, arguments);
    if (needed < 0) return -1;
    // Here the NUL fits as well, so the text can go straight into the buffer.
    if (static_cast<size_t>(needed) < count) return msvc_crt::format_into(buffer, count, format, arguments);
    // vsnprintf would spend the last place on a NUL, so the text is built in full elsewhere and
    // count bytes of it are copied. With count 3, "abc" fills the buffer without a NUL and returns
    // 3, and "abcd" leaves "abc" and returns -1.
    std::string whole(static_cast<size_t>(needed) + 1, '\0');
    msvc_crt::format_into(whole.data(), whole.size(), format, arguments);
    memcpy(buffer, whole.data(), count);
    return static_cast<size_t>(needed) == count ? needed : -1;
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = _vsnprintf(buffer, count, format, arguments);
    va_end(arguments);
    return n;
}

// At most count characters (or, with _TRUNCATE, what fits), always with a NUL; -1 when the
// text was cut short.
int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format, va_list arguments) {
    if (!buffer || size == 0 || !format) {
        if (buffer && size) buffer[0] = 0;
        msvc_crt::invalid(EINVAL);
        return -1;
    }
    int needed = msvc_crt::format_length(format, arguments);
    // A format that cannot be measured returns -1 without the handler's call, unlike in
    // vsprintf_s.
    if (needed < 0) {
        buffer[0] = 0;
        return -1;
    }
    // _TRUNCATE means as much as fits beside the NUL. For "hello" and size 4, _TRUNCATE keeps
    // "hel" and returns -1, count 2 keeps "he" and returns -1, and count 10 would keep all 5
    // characters, which do not fit, so the buffer is emptied with ERANGE.
    size_t limit = count == _TRUNCATE ? size - 1 : count;
    size_t kept = static_cast<size_t>(needed) < limit ? static_cast<size_t>(needed) : limit;
    if (kept >= size) {
        buffer[0] = 0;
        msvc_crt::invalid(ERANGE);
        return -1;
    }
    // Formatted whole and then cut, because kept may be shorter than the buffer would allow.
    std::string whole(static_cast<size_t>(needed) + 1, '\0');
    msvc_crt::format_into(whole.data(), whole.size(), format, arguments);
    memcpy(buffer, whole.data(), kept);
    buffer[kept] = 0;
    return kept < static_cast<size_t>(needed) ? -1 : needed;
}

int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = _vsnprintf_s(buffer, size, count, format, arguments);
    va_end(arguments);
    return n;
}

int vswprintf_s(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments) {
    if (!buffer || size == 0 || !format) {
        if (buffer && size) buffer[0] = 0;
        msvc_crt::invalid(EINVAL);
        return -1;
    }
    // The same order as in vsprintf_s: measure on copies of the arguments, refuse what does not
    // fit with its NUL, then format once with the original.
    int needed = msvc_crt::wide_format_length(format, arguments);
    if (needed < 0 || static_cast<size_t>(needed) >= size) {
        buffer[0] = 0;
        msvc_crt::invalid(ERANGE);
        return -1;
    }
    return msvc_crt::wide_format_into(buffer, size, format, arguments);
}

int swprintf_s(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = vswprintf_s(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list arguments) {
    int needed = msvc_crt::wide_format_length(format, arguments);
    if (needed < 0) return -1;
    // Follows the rules of _vsnprintf, with count in wide characters, but always formats into a
    // temporary first; vswprintf reports failure when the text and its NUL do not fit, even if the
    // text alone would.
    std::wstring whole(static_cast<size_t>(needed) + 1, L'\0');
    msvc_crt::wide_format_into(whole.data(), whole.size(), format, arguments);
    if (static_cast<size_t>(needed) < count) {
        wmemcpy(buffer, whole.data(), static_cast<size_t>(needed) + 1);
        return needed;
    }
    wmemcpy(buffer, whole.data(), count);
    return static_cast<size_t>(needed) == count ? needed : -1;
}

int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = _vsnwprintf(buffer, count, format, arguments);
    va_end(arguments);
    return n;
}

// ---- Copying and comparing strings -------------------------------------------------------

errno_t strcpy_s(char* destination, size_t size, const char* source) {
    // The count is one below _TRUNCATE, which is the largest size_t. It is as good as no limit,
    // yet a source that is too long fails with ERANGE instead of being cut short.
    return msvc_crt::copy_checked(destination, size, source, static_cast<size_t>(-1) - 1);
}
errno_t strncpy_s(char* destination, size_t size, const char* source, size_t count) {
    return msvc_crt::copy_checked(destination, size, source, count);
}
errno_t strcat_s(char* destination, size_t size, const char* source) {
    // One below _TRUNCATE again, so an overflow empties the whole destination instead of keeping a
    // shortened text.
    return msvc_crt::append_checked(destination, size, source, static_cast<size_t>(-1) - 1);
}
errno_t strncat_s(char* destination, size_t size, const char* source, size_t count) {
    return msvc_crt::append_checked(destination, size, source, count);
}
errno_t wcscpy_s(wchar_t* destination, size_t size, const wchar_t* source) {
    return msvc_crt::copy_checked(destination, size, source, static_cast<size_t>(-1) - 1);
}
errno_t wcsncpy_s(wchar_t* destination, size_t size, const wchar_t* source, size_t count) {
    return msvc_crt::copy_checked(destination, size, source, count);
}
errno_t wcscat_s(wchar_t* destination, size_t size, const wchar_t* source) {
    return msvc_crt::append_checked(destination, size, source, static_cast<size_t>(-1) - 1);
}
errno_t wcsncat_s(wchar_t* destination, size_t size, const wchar_t* source, size_t count) {
    return msvc_crt::append_checked(destination, size, source, count);
}

errno_t memcpy_s(void* destination, size_t size, const void* source, size_t count) {
    // Copying nothing succeeds before the pointers are looked at, so null pointers are accepted
    // with a count of 0.
    if (count == 0) return 0;
    if (!destination) return msvc_crt::invalid(EINVAL);
    if (!source) {
        memset(destination, 0, size);
        return msvc_crt::invalid(EINVAL);
    }
    if (size < count) {
        // On failure the whole destination is zeroed, so no old contents can pass for the copied
        // data. size must therefore be the true size even when the call fails.
        memset(destination, 0, size);
        return msvc_crt::invalid(ERANGE);
    }
    memcpy(destination, source, count);
    return 0;
}

errno_t memmove_s(void* destination, size_t size, const void* source, size_t count) {
    if (count == 0) return 0;
    // Unlike memcpy_s, a failure here leaves the destination as it was.
    if (!destination || !source) return msvc_crt::invalid(EINVAL);
    if (size < count) return msvc_crt::invalid(ERANGE);
    memmove(destination, source, count);
    return 0;
}

size_t strnlen_s(const char* text, size_t limit) { return text ? strnlen(text, limit) : 0; }
size_t wcsnlen_s(const wchar_t* text, size_t limit) { return text ? wcsnlen(text, limit) : 0; }

// Letters compare as lowercase, in the C locale.
int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }
int _strnicmp(const char* a, const char* b, size_t count) { return strncasecmp(a, b, count); }
int _wcsicmp(const wchar_t* a, const wchar_t* b) { return wcscasecmp(a, b); }
int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count) { return wcsncasecmp(a, b, count); }
int _stricoll(const char* a, const char* b) { return strcasecmp(a, b); }
// Null passes through because strdup does not accept it. The copy belongs to the caller, who
// releases it with free.
char* _strdup(const char* text) { return text ? strdup(text) : nullptr; }
wchar_t* _wcsdup(const wchar_t* text) { return text ? wcsdup(text) : nullptr; }

char* _strlwr(char* text) {
    // The cast to unsigned char is needed because tolower takes only that range and EOF; a plain
    // char above 127 could arrive as a negative number.
    for (char* p = text; *p; ++p) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return text;
}
char* _strupr(char* text) {
    for (char* p = text; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return text;
}
wchar_t* _wcslwr(wchar_t* text) {
    for (wchar_t* p = text; *p; ++p) *p = static_cast<wchar_t>(towlower(static_cast<wint_t>(*p)));
    return text;
}
wchar_t* _wcsupr(wchar_t* text) {
    for (wchar_t* p = text; *p; ++p) *p = static_cast<wchar_t>(towupper(static_cast<wint_t>(*p)));
    return text;
}

// The first call passes the text and later ones null with the same context. The text is changed on
// the way, as each delimiter that ends a token is overwritten with a NUL.
char* strtok_s(char* text, const char* delimiters, char** context) { return strtok_r(text, delimiters, context); }
wchar_t* wcstok_s(wchar_t* text, const wchar_t* delimiters, wchar_t** context) {
    return wcstok(text, delimiters, context);
}

// ---- Numbers as text -----------------------------------------------------------------------

char* _itoa(int value, char* buffer, int radix) { return msvc_crt::to_text(value, buffer, radix, true); }
char* _ltoa(long value, char* buffer, int radix) { return msvc_crt::to_text(value, buffer, radix, true); }
char* _ultoa(unsigned long value, char* buffer, int radix) {
    return msvc_crt::to_text(value, buffer, radix, false);
}
char* _i64toa(long long value, char* buffer, int radix) { return msvc_crt::to_text(value, buffer, radix, true); }
char* _ui64toa(unsigned long long value, char* buffer, int radix) {
    return msvc_crt::to_text(value, buffer, radix, false);
}

errno_t _itoa_s(int value, char* buffer, size_t size, int radix) {
    if (!buffer || size == 0) return msvc_crt::invalid(EINVAL);
    if (radix < 2 || radix > 36) {
        buffer[0] = 0;
        return msvc_crt::invalid(EINVAL);
    }
    // Converted into a local buffer large enough for any int in any base, since to_text knows no
    // size; copy_checked then applies the caller's size and reports ERANGE if the digits do not
    // fit.
    char text[72];
    msvc_crt::to_text(value, text, radix, true);
    return msvc_crt::copy_checked(buffer, size, text, static_cast<size_t>(-1) - 1);
}

long long _atoi64(const char* text) { return strtoll(text, nullptr, 10); }
int _wtoi(const wchar_t* text) { return static_cast<int>(wcstol(text, nullptr, 10)); }
long _wtol(const wchar_t* text) { return wcstol(text, nullptr, 10); }
double _wtof(const wchar_t* text) { return wcstod(text, nullptr); }

// ---- Files ---------------------------------------------------------------------------------

errno_t fopen_s(FILE** file, const char* name, const char* mode) {
    if (!file) return msvc_crt::invalid(EINVAL);
    *file = nullptr;
    if (!name || !mode) return msvc_crt::invalid(EINVAL);
    *file = fopen(name, msvc_crt::file_mode(mode).c_str());
    // A file that cannot be opened is an ordinary result, reported through errno without the
    // handler's call.
    return *file ? 0 : errno;
}

// Wide names and modes reach the file system as UTF-8.
FILE* _wfopen(const wchar_t* name, const wchar_t* mode) {
    // Null arguments only set errno here, whereas _wfopen_s checks them first and calls the
    // handler.
    if (!name || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    // The temporary strings live until the end of this statement, so their pointers stay valid
    // during fopen.
    return fopen(msvc_crt::utf8(name).c_str(), msvc_crt::file_mode(msvc_crt::utf8(mode).c_str()).c_str());
}

errno_t _wfopen_s(FILE** file, const wchar_t* name, const wchar_t* mode) {
    if (!file) return msvc_crt::invalid(EINVAL);
    *file = nullptr;
    if (!name || !mode) return msvc_crt::invalid(EINVAL);
    *file = _wfopen(name, mode);
    return *file ? 0 : errno;
}

int _fileno(FILE* file) { return fileno(file); }

// ---- Reading formatted text ----------------------------------------------------------------

// sscanf with MSVC's sizes: each %s, %c and %[ is followed by its buffer's size (an unsigned
// int, in characters). A field longer than its buffer ends the reading with the buffer
// empty, and the count says the fields assigned before it.
int vsscanf_s(const char* input, const char* format, va_list arguments) {
    if (!input || !format) {
        msvc_crt::invalid(EINVAL);
        return EOF;
    }
    // Each conversion is cut out of the format and run by its own sscanf from position at, because
    // the buffer sizes among the arguments must be taken out before the C library sees them. For
    // "12 abc" and "%d %s" with a buffer of 5, the first step reads 2 characters, the second reads
    // " abc" with " %5s%n" and moves at to 6, and the result is 2.
    int assigned = 0;
    size_t at = 0;
    std::string piece;
    for (const char* f = format; *f;) {
        // Text and spaces before a conversion go with it, so sscanf matches them.
        piece.clear();
        while (*f && (*f != '%' || f[1] == '%')) {
            // A "%%" is copied as both its characters, so sscanf still reads it as a literal
            // percent sign.
            if (*f == '%') piece += *f++;
            piece += *f++;
        }
        if (!*f) {
            if (!piece.empty()) {
                piece += "%n";
                int used = -1;
                sscanf(input + at, piece.c_str(), &used);
            }
            break;
        }
        const char* spec = f++;
        bool suppressed = *f == '*';
        if (suppressed) ++f;
        size_t width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + static_cast<size_t>(*f++ - '0');
        std::string size_prefix;
        // The test for the end comes first because strchr would also find the NUL. I64 turns into
        // "ll", and I32 is dropped, leaving a plain int.
        while (*f && strchr("hlLjztqI", *f)) {
            if (*f == 'I' && f[1] == '6' && f[2] == '4') {
                size_prefix += "ll";
                f += 3;
            } else if (*f == 'I' && f[1] == '3' && f[2] == '2') {
                f += 3;
            } else {
                size_prefix += *f++;
            }
        }
        // A format that ends in the middle of a conversion stops the reading, and the fields
        // assigned so far are returned.
        if (!*f) break;
        std::string conversion(1, *f);
        if (*f == '[') {
            const char* close = f + 1;
            if (*close == '^') ++close;
            // A ] directly after [ or [^ belongs to the set and does not close it, so "[^]x]" is
            // taken as one conversion.
            if (*close == ']') ++close;
            while (*close && *close != ']') ++close;
            conversion.assign(f, close + (*close ? 1 : 0));
            f = close + (*close ? 1 : 0);
        } else {
            ++f;
        }
        // A suppressed field stores nothing, so it has neither a buffer nor a size among the
        // arguments.
        const bool sized = !suppressed && (conversion[0] == 's' || conversion[0] == 'c' || conversion[0] == '[');
        // The %n at the end of each piece sets this only if sscanf gets that far, so -1 afterwards
        // means that something before it did not match.
        int used = -1;
        int got;
        if (sized) {
            void* target = va_arg(arguments, void*);
            unsigned size = va_arg(arguments, unsigned);
            bool characters = conversion[0] == 'c';
            // Reading up to size characters is enough to notice a string that is too long, as only
            // size - 1 fit beside the NUL. With size 4, "hello" is read as "hell", and its length
            // of 4 fails the check below.
            size_t field = characters ? (width ? width : 1) : width ? width : size;  // one past what fits
            // %c stores no NUL, so a field may fill its buffer exactly. A wider one is refused
            // before anything is read.
            if (characters && field > size) {
                if (size) static_cast<char*>(target)[0] = 0;
                return assigned;
            }
            std::string temporary(field + 1, '\0');
            piece += "%" + std::to_string(field) + conversion + "%n";
            // Read into a temporary, so the caller's buffer is not touched until the length is
            // known to fit.
            got = sscanf(input + at, piece.c_str(), temporary.data(), &used);
            if (got == 1) {
                size_t length = characters ? field : strlen(temporary.c_str());
                if (!characters && length >= size) {
                    if (size) static_cast<char*>(target)[0] = 0;
                    return assigned;
                }
                // Strings take their NUL along; %c copies just its characters.
                memcpy(target, temporary.data(), characters ? length : length + 1);
            }
        } else if (conversion[0] == 'n') {
            // The count is of the whole input read so far, not of this piece's.
            void* target = suppressed ? nullptr : va_arg(arguments, void*);
            piece += "%n";
            sscanf(input + at, piece.c_str(), &used);
            if (used < 0) break;
            // Moves on before storing, so the caller gets the position in the whole input. %n does
            // not raise the count of assigned fields.
            at += static_cast<size_t>(used);
            if (target) *static_cast<int*>(target) = static_cast<int>(at);
            continue;
        } else if (suppressed) {
            piece += std::string(spec, f) + "%n";
            got = sscanf(input + at, piece.c_str(), &used);
            // A suppressed field that matched adds nothing to the count, but its characters are
            // still passed over below.
            if (used >= 0) got = 0;
        } else {
            void* target = va_arg(arguments, void*);
            // The conversion is rebuilt from its parts, so the translated size prefix tells sscanf
            // what type the caller's pointer refers to.
            piece += "%" + (width ? std::to_string(width) : std::string()) + size_prefix + conversion + "%n";
            got = sscanf(input + at, piece.c_str(), target, &used);
        }
        // EOF is returned only if the input ran out before any field was assigned; otherwise the
        // caller gets the count so far.
        if (got == EOF) return assigned ? assigned : EOF;
        if (used < 0) break;  // the field did not match
        if (conversion[0] != 'n') assigned += got;
        at += static_cast<size_t>(used);
    }
    return assigned;
}

int sscanf_s(const char* input, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = vsscanf_s(input, format, arguments);
    va_end(arguments);
    return n;
}

}  // extern "C"
