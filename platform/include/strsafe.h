// The safe string functions of Win32, narrow and wide forms: copies, concatenations and
// formatting that never write past the destination's size, always terminate it, and say
// with their HRESULT whether the result had to be cut short. A Cch function takes the size
// in characters, a Cb function in bytes.
#pragma once

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

// Formatting, copying and measuring each have one worker per character width, and the other
// functions prepare arguments for it. The variadic printf forms open a va_list and hand it to the
// worker, the Cb forms first turn a byte size into a character count, and the Cat forms measure
// the text already present and copy behind it. Results come back as an HRESULT, and no state is
// kept between calls. The macros at the end pick the narrow or wide set by UNICODE.
#define STRSAFE_MAX_CCH 2147483647
// This is a failure code, so FAILED is true for a cut text even though the shortened, terminated
// text is there to use. Callers that accept truncation must test for this value apart from the
// other errors.
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#define STRSAFE_E_INVALID_PARAMETER ((HRESULT)0x80070057L)
#define STRSAFE_E_END_OF_FILE ((HRESULT)0x80070026L)

typedef char* STRSAFE_LPSTR;
typedef const char* STRSAFE_LPCSTR;

inline HRESULT StringCchVPrintfA(STRSAFE_LPSTR pszDest, size_t cchDest, STRSAFE_LPCSTR pszFormat,
                                 va_list argList) {
    // The size is checked before anything is written, because the error path below stores into
    // pszDest[0] and so needs room for one character. The upper limit also rejects a negative int
    // that was converted to size_t.
    if (cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    int written = vsnprintf(pszDest, cchDest, pszFormat, argList);
    // A negative count means the formatting itself failed, so what the buffer holds is not relied
    // on and it becomes an empty string.
    if (written < 0) {
        pszDest[0] = '\0';
        return STRSAFE_E_INVALID_PARAMETER;
    }
    // vsnprintf has already cut the text to fit and terminated it.
    return static_cast<size_t>(written) >= cchDest ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

// A function cannot pass its own "..." on to another, so the variadic forms wrap their arguments
// in a va_list and leave the work to the V form.
inline HRESULT StringCchPrintfA(STRSAFE_LPSTR pszDest, size_t cchDest, STRSAFE_LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    HRESULT hr = StringCchVPrintfA(pszDest, cchDest, pszFormat, args);
    va_end(args);
    return hr;
}

// A char is one byte, so here the byte size serves as the character count unchanged.
inline HRESULT StringCbVPrintfA(STRSAFE_LPSTR pszDest, size_t cbDest, STRSAFE_LPCSTR pszFormat, va_list argList) {
    return StringCchVPrintfA(pszDest, cbDest, pszFormat, argList);
}

inline HRESULT StringCbPrintfA(STRSAFE_LPSTR pszDest, size_t cbDest, STRSAFE_LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    HRESULT hr = StringCchVPrintfA(pszDest, cbDest, pszFormat, args);
    va_end(args);
    return hr;
}

// Copies at most cchToCopy characters and stops earlier at the source's NUL. Reaching that count
// is no truncation: 3 characters of "abcdef" into a buffer of 8 give "abc" and S_OK.
inline HRESULT StringCchCopyNA(STRSAFE_LPSTR pszDest, size_t cchDest, STRSAFE_LPCSTR pszSrc, size_t cchToCopy) {
    if (cchDest == 0 || cchDest > STRSAFE_MAX_CCH || cchToCopy > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    size_t i = 0;
    while (i < cchToCopy && pszSrc[i] != '\0') {
        // The last slot is kept for the NUL, so the copy ends here while source text remains.
        // "abcd" into a buffer of 4 stores a, b and c, then finds i + 1 equal to 4 and leaves
        // "abc"; "abc" fits exactly. This test also keeps i below cchDest for the terminator after
        // the loop.
        if (i + 1 == cchDest) {
            pszDest[i] = '\0';
            return STRSAFE_E_INSUFFICIENT_BUFFER;
        }
        pszDest[i] = pszSrc[i];
        ++i;
    }
    pszDest[i] = '\0';
    return S_OK;
}

// With the count at the largest value allowed, the source's NUL or the destination's size decides
// where the copy ends.
inline HRESULT StringCchCopyA(STRSAFE_LPSTR pszDest, size_t cchDest, STRSAFE_LPCSTR pszSrc) {
    return StringCchCopyNA(pszDest, cchDest, pszSrc, STRSAFE_MAX_CCH);
}

inline HRESULT StringCbCopyA(STRSAFE_LPSTR pszDest, size_t cbDest, STRSAFE_LPCSTR pszSrc) {
    return StringCchCopyNA(pszDest, cbDest, pszSrc, STRSAFE_MAX_CCH);
}

// cchMax counts the NUL too, so "abc" has length 3 with a cchMax of 4, but is an error with 3. The
// pointer pcchLength may be null when only the check is wanted.
inline HRESULT StringCchLengthA(STRSAFE_LPCSTR psz, size_t cchMax, size_t* pcchLength) {
    if (!psz || cchMax > STRSAFE_MAX_CCH) {
        if (pcchLength) *pcchLength = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    size_t length = 0;
    while (length < cchMax && psz[length] != '\0') ++length;
    // No NUL was met within cchMax characters, which includes a cchMax of 0, so the text counts as
    // unterminated and the length is reported as 0.
    if (length == cchMax) {
        if (pcchLength) *pcchLength = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    if (pcchLength) *pcchLength = length;
    return S_OK;
}

// The destination must already hold a terminated string. Success from the length check means used
// is below cchDest, so at least one character is left for the copy: "abc" in a buffer of 8 leaves
// 5, NUL included.
inline HRESULT StringCchCatA(STRSAFE_LPSTR pszDest, size_t cchDest, STRSAFE_LPCSTR pszSrc) {
    if (cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    size_t used;
    if (FAILED(StringCchLengthA(pszDest, cchDest, &used))) return STRSAFE_E_INVALID_PARAMETER;
    return StringCchCopyA(pszDest + used, cchDest - used, pszSrc);
}

inline HRESULT StringCbCatA(STRSAFE_LPSTR pszDest, size_t cbDest, STRSAFE_LPCSTR pszSrc) {
    return StringCchCatA(pszDest, cbDest, pszSrc);
}

typedef wchar_t* STRSAFE_LPWSTR;
typedef const wchar_t* STRSAFE_LPCWSTR;

// Wide formats read %s and %c as wide text and %S and %C as narrow, as Windows' wide printf
// functions do; the C library's read them the other way round, so the format is rewritten
// for it first (an explicit h or l keeps its meaning).
inline wchar_t* StringSafeWideFormat(STRSAFE_LPCWSTR format) {
    // Room for twice the length is enough because an input character adds at most one extra, the l
    // put before s or c. The caller releases the result with free.
    size_t length = wcslen(format);
    wchar_t* out = (wchar_t*)malloc((2 * length + 1) * sizeof(wchar_t));
    if (!out) return NULL;
    size_t o = 0;
    for (size_t i = 0; i < length;) {
        out[o++] = format[i];
        if (format[i++] != L'%') continue;
        // A doubled percent sign is literal text; both are copied at once so that the second does
        // not start a conversion.
        if (i < length && format[i] == L'%') {
            out[o++] = format[i++];
            continue;
        }
        while (i < length && wcschr(L"-+ #0123456789.*", format[i])) out[o++] = format[i++];
        bool narrow = false, sized = false;
        // The C library reads a plain %s as narrow, so %hs becomes %s by dropping the h. The tests
        // against length matter because wcschr also finds the terminating NUL of its list.
        if (i < length && format[i] == L'h' && i + 1 < length && wcschr(L"sScC", format[i + 1])) {
            narrow = true;
            ++i;
        } else if (i < length && wcschr(L"lLjztqI", format[i])) {
            sized = true;
        }
        if (i < length && !sized) {
            wchar_t c = format[i];
            if (c == L's' || c == L'c') {
                // Only the l is written here; the letter itself is copied by the next pass of the
                // loop, so %5s becomes %5ls.
                if (!narrow) out[o++] = L'l';
            } else if (c == L'S' || c == L'C') {
                out[o++] = c == L'S' ? L's' : L'c';
                // The capital was replaced by its lowercase letter, so it is skipped here, or the
                // next pass would copy it as well.
                ++i;
                continue;
            }
        }
    }
    out[o] = L'\0';
    return out;
}

inline HRESULT StringCchVPrintfW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszFormat,
                                 va_list argList) {
    if (cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    wchar_t* format = StringSafeWideFormat(pszFormat);
    if (!format) {
        pszDest[0] = L'\0';
        return STRSAFE_E_INVALID_PARAMETER;
    }
    // vswprintf fails alike for a text too long and for one it cannot convert; it has
    // written what fits in the first case, so the text is cut and terminated either way.
    int written = vswprintf(pszDest, cchDest, format, argList);
    // Freed before the result is tested, so both returns below leave no copy behind.
    free(format);
    if (written < 0) {
        pszDest[cchDest - 1] = L'\0';
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    return S_OK;
}

inline HRESULT StringCchPrintfW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    HRESULT hr = StringCchVPrintfW(pszDest, cchDest, pszFormat, args);
    va_end(args);
    return hr;
}

// The division rounds down, so bytes that do not make a whole character stay unused: with a
// four-byte wchar_t, 10 bytes count as 2 characters. A size below one character becomes 0 and is
// refused as an invalid parameter.
inline HRESULT StringCbVPrintfW(STRSAFE_LPWSTR pszDest, size_t cbDest, STRSAFE_LPCWSTR pszFormat,
                                va_list argList) {
    return StringCchVPrintfW(pszDest, cbDest / sizeof(wchar_t), pszFormat, argList);
}

inline HRESULT StringCbPrintfW(STRSAFE_LPWSTR pszDest, size_t cbDest, STRSAFE_LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    HRESULT hr = StringCchVPrintfW(pszDest, cbDest / sizeof(wchar_t), pszFormat, args);
    va_end(args);
    return hr;
}

inline HRESULT StringCchCopyNW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszSrc, size_t cchToCopy) {
    if (cchDest == 0 || cchDest > STRSAFE_MAX_CCH || cchToCopy > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    size_t i = 0;
    while (i < cchToCopy && pszSrc[i] != L'\0') {
        if (i + 1 == cchDest) {
            pszDest[i] = L'\0';
            return STRSAFE_E_INSUFFICIENT_BUFFER;
        }
        pszDest[i] = pszSrc[i];
        ++i;
    }
    pszDest[i] = L'\0';
    return S_OK;
}

inline HRESULT StringCchCopyW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszSrc) {
    return StringCchCopyNW(pszDest, cchDest, pszSrc, STRSAFE_MAX_CCH);
}

inline HRESULT StringCbCopyW(STRSAFE_LPWSTR pszDest, size_t cbDest, STRSAFE_LPCWSTR pszSrc) {
    return StringCchCopyNW(pszDest, cbDest / sizeof(wchar_t), pszSrc, STRSAFE_MAX_CCH);
}

inline HRESULT StringCchLengthW(STRSAFE_LPCWSTR psz, size_t cchMax, size_t* pcchLength) {
    if (!psz || cchMax > STRSAFE_MAX_CCH) {
        if (pcchLength) *pcchLength = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    size_t length = 0;
    while (length < cchMax && psz[length] != L'\0') ++length;
    if (length == cchMax) {
        if (pcchLength) *pcchLength = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    if (pcchLength) *pcchLength = length;
    return S_OK;
}

// used and cchDest both count characters, so the pointer step and the remaining size agree
// whatever the width of wchar_t.
inline HRESULT StringCchCatW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszSrc) {
    if (cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    size_t used;
    if (FAILED(StringCchLengthW(pszDest, cchDest, &used))) return STRSAFE_E_INVALID_PARAMETER;
    return StringCchCopyW(pszDest + used, cchDest - used, pszSrc);
}

inline HRESULT StringCbCatW(STRSAFE_LPWSTR pszDest, size_t cbDest, STRSAFE_LPCWSTR pszSrc) {
    return StringCchCatW(pszDest, cbDest / sizeof(wchar_t), pszSrc);
}

#ifdef UNICODE
// These names follow UNICODE, while the _T literals and _tcs names of <tchar.h> follow _UNICODE.
// Both must be defined or neither, or the literals and the functions differ in character width.
#define StringCchPrintf StringCchPrintfW
#define StringCchVPrintf StringCchVPrintfW
#define StringCbPrintf StringCbPrintfW
#define StringCbVPrintf StringCbVPrintfW
#define StringCchCopy StringCchCopyW
#define StringCchCopyN StringCchCopyNW
#define StringCbCopy StringCbCopyW
#define StringCchCat StringCchCatW
#define StringCbCat StringCbCatW
#define StringCchLength StringCchLengthW
#else
#define StringCchPrintf StringCchPrintfA
#define StringCchVPrintf StringCchVPrintfA
#define StringCbPrintf StringCbPrintfA
#define StringCbVPrintf StringCbVPrintfA
#define StringCchCopy StringCchCopyA
#define StringCchCopyN StringCchCopyNA
#define StringCbCopy StringCbCopyA
#define StringCchCat StringCchCatA
#define StringCbCat StringCbCatA
#define StringCchLength StringCchLengthA
#endif
