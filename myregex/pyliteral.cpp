/*
 * Turns JSON values, doubles and UTF-8 texts into the interpreter's literal syntax, and reads
 * whole numbers and names from text. repr walks a JSON value recursively, handing floating-point
 * numbers to floatRepr and texts and map keys to stringRepr, which decodes one character at a time
 * to decide what needs an escape. singleQuotedBody is a separate path that works on bytes and lets
 * backslash sequences through, where stringRepr doubles each backslash. The functions share no
 * state, so they can be called in any order.
 */
#include "myregex/pyliteral.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace pyliteral {

namespace {

// Decodes one UTF-8 character at text[i]; answers its length (1 for a byte that
// starts no valid character, whose value is then the byte itself).
std::size_t decodeUtf8(std::string_view text, std::size_t i, std::uint32_t& cp) {
    // The high bits of the first byte give the length, and each following byte adds six bits: C3
    // A9 has length 2 and gives (3 << 6) | 0x29 = 0xE9.
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
        cp = b;
        return 1;
    }
    cp = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xc0) != 0x80) {
            // Only the first byte is consumed here, so the byte that broke the sequence is decoded
            // afresh and may start a character of its own.
            cp = b;
            return 1;
        }
        cp = (cp << 6) | (c & 0x3f);
    }
    return len;
}

// The characters the interpreter's display form escapes: controls, and the
// spaces, format marks and private-use characters of the common blocks.
bool shownEscaped(std::uint32_t cp) {
    if (cp < 0x20 || cp == 0x7f) return true;
    if (cp >= 0x80 && cp <= 0xa0) return true;
    if (cp == 0xad || cp == 0x1680 || cp == 0x180e || cp == 0x3000 || cp == 0xfeff) return true;
    if (cp >= 0x2000 && cp <= 0x200f) return true;
    if (cp >= 0x2028 && cp <= 0x202f) return true;
    if (cp >= 0x205f && cp <= 0x206f) return true;
    if (cp >= 0xd800 && cp <= 0xf8ff) return true;  // surrogates, private use
    if (cp >= 0xfff9 && cp <= 0xfffb) return true;
    if (cp >= 0xf0000) return true;  // private use planes
    return false;
}

// The longest form, a backslash, the kind, eight digits and the closing NUL, takes 11 of the 16
// bytes.
void appendHex(std::string& out, char kind, std::uint32_t cp, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\%c%0*x", kind, digits, static_cast<unsigned>(cp));
    out += buf;
}

}  // namespace

std::string floatRepr(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The shortest digits that read back the same value, then laid out the way
    // the interpreter does: positional from 1e-4 up to 1e16, else d.ddde+XX.
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back the same; the longest
    // double takes 24 characters, so the buffer cannot run out.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string sign;
    if (!sci.empty() && sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    std::size_t e = sci.find('e');
    std::string mant = sci.substr(0, e);
    int exp = std::atoi(sci.c_str() + e + 1);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    // The point goes after exp + 1 digits. 0.0001 has digits "1" and exp -4, so three zeros follow
    // "0."; 1200 has "12" and exp 3, so two zeros and ".0" are appended; 2.5 has "25" and exp 0
    // and is split after the 2. Zero takes the middle branch and gives "0.0".
    if (exp >= -4 && exp < 16) {
        std::string out;
        if (exp < 0) {
            out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
        } else if (static_cast<std::size_t>(exp) + 1 >= digits.size()) {
            out = digits + std::string(static_cast<std::size_t>(exp) + 1 - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, static_cast<std::size_t>(exp) + 1) + "." + digits.substr(static_cast<std::size_t>(exp) + 1);
        }
        return sign + out;
    }
    std::string out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char ebuf[16];
    // At least two exponent digits are written, so 0.00001 becomes 1e-05, while 1e100 keeps all
    // three.
    std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    return sign + out + ebuf;
}

std::string stringRepr(std::string_view text) {
    bool hasSingle = text.find('\'') != std::string_view::npos;
    bool hasDouble = text.find('"') != std::string_view::npos;
    // Double quotes are used only when they save escaping: it's becomes "it's", but a text holding
    // both kinds is single-quoted with its single quotes escaped.
    char quote = hasSingle && !hasDouble ? '"' : '\'';
    std::string out(1, quote);
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp;
        std::size_t len = decodeUtf8(text, i, cp);
        if (cp == '\\') out += "\\\\";
        else if (cp == static_cast<unsigned char>(quote)) (out += '\\') += quote;
        else if (cp == '\t') out += "\\t";
        else if (cp == '\n') out += "\\n";
        else if (cp == '\r') out += "\\r";
        else if (shownEscaped(cp)) appendHex(out, cp < 0x100 ? 'x' : cp < 0x10000 ? 'u' : 'U', cp, cp < 0x100 ? 2 : cp < 0x10000 ? 4 : 8);
        else out.append(text.substr(i, len));
        i += len;
    }
    out += quote;
    return out;
}

std::string repr(const nlohmann::ordered_json& value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::null: return "None";
        case nlohmann::ordered_json::value_t::boolean: return value.get<bool>() ? "True" : "False";
        case nlohmann::ordered_json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
        // Values above INT64_MAX are held as unsigned; read as signed they would come out
        // negative.
        case nlohmann::ordered_json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
        case nlohmann::ordered_json::value_t::number_float: return floatRepr(value.get<double>());
        case nlohmann::ordered_json::value_t::string: return stringRepr(value.get_ref<const std::string&>());
        case nlohmann::ordered_json::value_t::array: {
            std::string out = "[";
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ", ";
                first = false;
                out += repr(item);
            }
            return out + "]";
        }
        case nlohmann::ordered_json::value_t::object: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : value.items()) {
                if (!first) out += ", ";
                first = false;
                out += stringRepr(k) + ": " + repr(v);
            }
            return out + "}";
        }
        default: return "None";  // binary values never come from JSON text
    }
}

bool parseInt(std::string_view text, std::int64_t& value) {
    const char* blanks = " \t\n\r\f\v";
    std::size_t b = text.find_first_not_of(blanks), e = text.find_last_not_of(blanks);
    if (b == std::string_view::npos) return false;
    std::size_t i = b;
    bool negative = false;
    // The index moves past either sign. A sign with nothing after it skips the loop and fails on
    // lastDigit below.
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    std::uint64_t v = 0;
    bool lastDigit = false;
    for (; i <= e; ++i) {
        char c = text[i];
        // An underscore must follow a digit and cannot be last, so 1_000 passes while _1, 1__0 and
        // 1_ fail.
        if (c == '_' && lastDigit && i < e) {
            lastDigit = false;
            continue;
        }
        if (c < '0' || c > '9') return false;
        // The test runs before the multiplication, so v never overflows. A negative number may
        // reach one further: 9223372036854775808 is refused, since 922337203685477580 exceeds
        // (limit - 8) / 10 = 922337203685477579, but passes with a minus sign.
        const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0);
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
        lastDigit = true;
    }
    if (!lastDigit) return false;
    // Negating as unsigned lets 2^63 become INT64_MIN without signed overflow. The caller's value
    // is written only on success.
    value = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return true;
}

bool isName(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up count as letters, so non-ASCII names pass without being decoded.
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
        bool digit = c >= '0' && c <= '9';
        if (!(letter || (digit && i > 0))) return false;
    }
    return true;
}

std::string singleQuotedBody(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // A backslash is taken together with the byte after it, so an already escaped quote is
            // not escaped twice. After a pair of backslashes a quote still counts as bare: \\'
            // becomes \\\'.
            if (i + 1 == text.size() || text[i + 1] == '\0') {
                out += "\\\\";  // would escape the closing quote, or a NUL: a backslash of its own
            } else {
                out += c;
                out += text[++i];  // a backslash sequence keeps its meaning
            }
        } else if (c == '\'') {
            out += "\\'";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\0') {
            out += "\\x00";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace pyliteral
