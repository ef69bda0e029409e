/*
 * Writes column labels as subscripts for command text, finds columns by their shown text, and
 * reads row numbers typed in the digits of many scripts. For a row number, decode turns UTF-8 into
 * code points, isSpace trims the ends and digitValue maps each digit to ASCII; the normalized
 * decimal text then gives the numeric value. Text that does not read gives nothing, not a partial
 * number.
 */
#include "mymodule/columntext.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace columntext {

std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all 0x80
        // or above, so none can equal a quote or a backslash.
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out;
}

std::string subscript(const ColumnLabel& label) {
    if (labelIsText(label)) return "['" + escaped(label.text()) + "']";
    return "[" + label.repr() + "]";
}

// The pointers lead into types, so they hold only while types lives unchanged.
std::vector<const ColumnType*> columnsShown(const ColumnTypes& types, const std::string& text) {
    std::vector<const ColumnType*> out;
    for (const auto& t : types)
        if (t.label.text() == text) out.push_back(&t);
    return out;
}

namespace {

// The first code point of each run of ten decimal digits (the Unicode
// category of decimal digits), ascending.
constexpr std::array<char32_t, 66> kDigitZeros = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,
    0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,
    0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,
    0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0,
    0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60,
    0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0,
};

// The digit's value, or -1.
int digitValue(char32_t c) {
    // The search finds the first zero above c, so the entry before it starts the only run that can
    // hold c. For U+0665 that entry is 0x660, giving 5; "A" (0x41) lies 17 above 0x30, giving -1.
    auto it = std::upper_bound(kDigitZeros.begin(), kDigitZeros.end(), c);
    if (it == kDigitZeros.begin()) return -1;
    const char32_t zero = *(it - 1);
    return c - zero < 10 ? static_cast<int>(c - zero) : -1;
}

// White space as the interpreter's str.strip() knows it.
bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code points of UTF-8 text; nothing when it is not valid UTF-8.
std::optional<std::u32string> decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces; -1 marks a byte that
        // cannot lead. The bytes EF BC 90 give n = 2 and build 0xF, 0x3FC, then 0xFF10.
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (n < 0) return std::nullopt;
        char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return std::nullopt;
            const unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (cb & 0x3F);
        }
        out += c;
        i += n + 1;
    }
    return out;
}

}  // namespace

std::optional<RowNumber> readRowNumber(const std::string& text) {
    const auto cps = decode(text);
    if (!cps) return std::nullopt;
    std::size_t b = 0, e = cps->size();
    while (b < e && isSpace((*cps)[b])) ++b;
    while (e > b && isSpace((*cps)[e - 1])) --e;
    bool negative = false;
    // Takes one sign at most; a second one fails below as a non-digit.
    if (b < e && ((*cps)[b] == U'+' || (*cps)[b] == U'-')) negative = (*cps)[b++] == U'-';
    std::string digits;
    bool lastUnderscore = false;
    for (std::size_t i = b; i < e; ++i) {
        const char32_t c = (*cps)[i];
        if (c == U'_') {
            // only between two digits
            if (digits.empty() || lastUnderscore) return std::nullopt;
            lastUnderscore = true;
            continue;
        }
        const int d = digitValue(c);
        if (d < 0) return std::nullopt;
        digits += static_cast<char>('0' + d);
        lastUnderscore = false;
    }
    // Refuses blank text, a lone sign and a trailing underscore, as in "1_".
    if (digits.empty() || lastUnderscore) return std::nullopt;
    // no leading zeros in the decimal form ("007" is 7, "000" is 0)
    const auto nz = digits.find_first_not_of('0');
    digits = nz == std::string::npos ? "0" : digits.substr(nz);
    // "-0" becomes plain "0".
    if (digits == "0") negative = false;
    RowNumber r;
    r.decimal = (negative ? "-" : "") + digits;
    // strtoll reports overflow through errno and does not clear it on success, so an old ERANGE
    // must go first. 9223372036854775808 is one too large and is kept as decimal text.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(r.decimal.c_str(), &end, 10);
    if (errno == ERANGE)
        r.value = ParamValue(WideInt{r.decimal});
    else
        r.value = ParamValue(n);
    return r;
}

}  // namespace columntext
