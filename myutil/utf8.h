// Small UTF-8 helpers: validity, encoding a code point, length in characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace utf8 {

// True when text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF); at, when given, receives the offset of the first
// byte at fault.
inline bool valid(std::string_view s, std::size_t* at = nullptr) {
    for (std::size_t i = 0; i < s.size();) {
        // eight ASCII characters at a time
        std::uint64_t eight;
        if (i + 8 <= s.size() && (std::memcpy(&eight, s.data() + i, 8), (eight & 0x8080808080808080ULL) == 0)) {
            i += 8;
            continue;
        }
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b >> 5) == 0x6) {
            len = 2;
            cp = b & 0x1f;
        } else if ((b >> 4) == 0xe) {
            len = 3;
            cp = b & 0x0f;
        } else if ((b >> 3) == 0x1e) {
            len = 4;
            cp = b & 0x07;
        } else {
            if (at) *at = i;
            return false;
        }
        bool ok = i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c & 0xc0) == 0x80;
            cp = (cp << 6) | (c & 0x3f);
        }
        ok = ok && !((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10ffff ||
                     (cp >= 0xd800 && cp <= 0xdfff));
        if (!ok) {
            if (at) *at = i;
            return false;
        }
        i += len;
    }
    return true;
}

// Appends the UTF-8 form of a code point (up to U+10FFFF).
inline void append(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// The number of characters of well-formed UTF-8 text.
inline std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++n;
    return n;
}

}  // namespace utf8
