#include "myutil/pytext.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "myutil/utf8.h"

namespace {

// Every step-th code point from first to last lower-cases to itself + delta.
struct LowerRun {
    char32_t first, last;
    std::int32_t delta;
    std::uint32_t step;
};

// What the final-sigma rule sees in a character: skipped over, or a cased
// letter that ends the look (any other character ends it too).
enum class SigmaClass : std::uint8_t { Other, Ignorable, Cased };
struct SigmaRun {
    char32_t first, last;
    SigmaClass cls;
};

#include "myutil/pytext_tables.inc"

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kInvalid = 0xFFFFFFFF;

// One character decoded at pos; len its length in bytes. A byte that starts
// no valid UTF-8 sequence answers kInvalid with length 1.
char32_t decodeAt(std::string_view s, std::size_t pos, std::size_t* len) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    *len = 1;
    if (b0 < 0x80) return b0;
    int n;
    char32_t c;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        c = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        c = b0 & 0x07;
    } else {
        return kInvalid;
    }
    if (pos + static_cast<std::size_t>(n) > s.size()) return kInvalid;
    for (int i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) return kInvalid;
        c = (c << 6) | (b & 0x3F);
    }
    // overlong forms, surrogates and code points past U+10FFFF are invalid
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return kInvalid;
    *len = static_cast<std::size_t>(n);
    return c;
}

// The one-character lower case of c (c itself when it has none).
char32_t lowerOne(char32_t c) {
    const auto* end = std::end(kLowerRuns);
    const auto* it = std::upper_bound(std::begin(kLowerRuns), end, c,
                                      [](char32_t v, const LowerRun& r) { return v < r.first; });
    if (it == std::begin(kLowerRuns)) return c;
    --it;
    if (c > it->last || (c - it->first) % it->step != 0) return c;
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + it->delta);
}

SigmaClass sigmaClass(char32_t c) {
    const auto* it = std::upper_bound(std::begin(kSigmaRuns), std::end(kSigmaRuns), c,
                                      [](char32_t v, const SigmaRun& r) { return v < r.first; });
    if (it == std::begin(kSigmaRuns)) return SigmaClass::Other;
    --it;
    return c <= it->last ? it->cls : SigmaClass::Other;
}

// A capital sigma at index i of cs ends a word: a cased letter before it and
// none after it, case-ignorable characters skipped on both sides.
bool finalSigma(const std::vector<char32_t>& cs, std::size_t i) {
    std::size_t j = i;
    while (j > 0 && sigmaClass(cs[j - 1]) == SigmaClass::Ignorable) --j;
    if (j == 0 || sigmaClass(cs[j - 1]) != SigmaClass::Cased) return false;
    for (j = i + 1; j < cs.size(); ++j)
        if (sigmaClass(cs[j]) != SigmaClass::Ignorable) return sigmaClass(cs[j]) != SigmaClass::Cased;
    return true;
}

}  // namespace

namespace pytext {

bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string strip(std::string_view text) {
    std::size_t b = 0, len = 0;
    while (b < text.size() && isSpace(decodeAt(text, b, &len))) b += len;
    std::size_t e = text.size();
    while (e > b) {
        // the character that ends at e, if one does
        std::size_t start = e - 1;
        while (start > b && e - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (isSpace(decodeAt(text, start, &len)) && start + len == e)
            e = start;
        else
            break;
    }
    return std::string(text.substr(b, e - b));
}

bool isBlank(std::string_view text) { return strip(text).empty(); }

std::string lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Characters are decoded first: the sigma rule looks both ways.
    std::vector<char32_t> cs;
    std::vector<std::size_t> at;  // byte offset of each character (invalid bytes count as one)
    for (std::size_t pos = 0, len = 0; pos < text.size(); pos += len) {
        at.push_back(pos);
        cs.push_back(decodeAt(text, pos, &len));
    }
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const char32_t c = cs[i];
        if (c == kInvalid) {
            out += text[at[i]];
        } else if (c == 0x130) {
            out += "i\xCC\x87";  // LATIN CAPITAL LETTER I WITH DOT ABOVE: i and a combining dot
        } else if (c == kCapitalSigma) {
            utf8::append(out, finalSigma(cs, i) ? 0x3C2 : 0x3C3);
        } else {
            utf8::append(out, lowerOne(c));
        }
    }
    return out;
}

}  // namespace pytext
