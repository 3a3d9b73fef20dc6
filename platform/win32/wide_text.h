// Wide text (wchar_t, whole code points here) to and from the UTF-8 that the narrow
// functions take, for the wide forms of the API that hand their work to the narrow ones.
// What cannot be a code point (a surrogate, a value past U+10FFFF, a broken UTF-8 sequence)
// becomes U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win32 {

inline std::string utf8_from_wide(const wchar_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if ((c >= 0xd800 && c < 0xe000) || c > 0x10ffff) c = 0xfffd;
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

inline std::string utf8_from_wide(const wchar_t* text) {
    return utf8_from_wide(text, std::char_traits<wchar_t>::length(text));
}

inline std::wstring wide_from_utf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80                   ? 0
                          : lead >= 0xc2 && lead < 0xe0 ? 1
                          : lead >= 0xe0 && lead < 0xf0 ? 2
                          : lead >= 0xf0 && lead < 0xf5 ? 3
                                                        : -1;
        uint32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1fu : extra == 2 ? lead & 0x0fu : lead & 0x07u;
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) ok = false;
            c = c << 6 | (next & 0x3f);
        }
        // Overlong forms, surrogates and values past the last code point are not text.
        static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && (c < kLeast[extra] || (c >= 0xd800 && c < 0xe000) || c > 0x10ffff)) ok = false;
        out += static_cast<wchar_t>(ok ? c : 0xfffd);
        i += ok ? static_cast<size_t>(extra) + 1 : 1;
    }
    return out;
}

}  // namespace win32
