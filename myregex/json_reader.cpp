// A JSON reader into nlohmann::ordered_json values. nlohmann's own parser
// keeps every character it reads for its error messages and builds values
// through a generic event interface, which made it half the time of a
// request of the regex service; this one reads the same documents into the
// same values (member order kept, a repeated member's last value winning) in
// a fraction of the time.
#include <charconv>
#include <cstring>
#include <string>
#include <unordered_map>

#include "myregex/regex_error.h"
#include "myregex/regex_json.h"
#include "myregex/utf8.h"

namespace regexjson {

namespace {

using ojson = nlohmann::ordered_json;

class Reader {
public:
    explicit Reader(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    ojson document() {
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;  // a byte-order mark
        skipBlanks();
        if (p_ == end_) fail("unexpected end of input; expected '[', '{', or a literal");
        ojson v = value();
        skipBlanks();
        if (p_ != end_) fail("unexpected text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        std::size_t line = 1, column = 1;
        for (const char* c = begin_; c < p_ && c < end_; ++c) {
            if (*c == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw RegexError("JSON parse error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                         what);
    }

    void skipBlanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool take(char c) {
        skipBlanks();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    ojson value() {
        skipBlanks();
        if (p_ == end_) fail("unexpected end of input; expected a value");
        switch (*p_) {
            case '{': return object();
            case '[': return array();
            case '"': return ojson(string());
            case 't': return literal("true", ojson(true));
            case 'f': return literal("false", ojson(false));
            case 'n': return literal("null", ojson(nullptr));
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return number();
                fail(std::string("syntax error while parsing value - invalid literal '") + *p_ + "'");
        }
    }

    ojson literal(const char* word, ojson v) {
        std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
            fail("syntax error while parsing value - invalid literal");
        p_ += n;
        return v;
    }

    ojson object() {
        ++p_;  // {
        ojson obj(ojson::value_t::object);
        auto& members = obj.get_ref<ojson::object_t&>();
        // Its members are pairs with a constant name, which a growing vector
        // copies rather than moves: room for the usual few from the start.
        members.reserve(4);  // a drawing's objects hold at most four
        std::unordered_map<std::string, std::size_t> at;  // only for large objects
        if (take('}')) return obj;
        for (;;) {
            skipBlanks();
            if (p_ == end_ || *p_ != '"') fail("syntax error while parsing object key - expected a string");
            std::string key = string();
            if (!take(':')) fail("syntax error while parsing object separator - expected ':'");
            ojson v = value();
            // a repeated member: the last value, in the first one's place
            ojson* existing = nullptr;
            if (members.size() < 16) {
                for (auto& m : members)
                    if (m.first == key) existing = &m.second;
            } else {
                if (at.empty())
                    for (std::size_t i = 0; i < members.size(); ++i) at.emplace((members.begin() + i)->first, i);
                auto it = at.find(key);
                if (it != at.end()) existing = &(members.begin() + it->second)->second;
                else at.emplace(key, members.size());
            }
            if (existing) *existing = std::move(v);
            else members.emplace_back(std::move(key), std::move(v));
            if (take(',')) continue;
            if (take('}')) return obj;
            fail(p_ == end_ ? "unexpected end of input; expected '}'" : "syntax error while parsing object - expected ',' or '}'");
        }
    }

    ojson array() {
        ++p_;  // [
        ojson arr(ojson::value_t::array);
        auto& items = arr.get_ref<ojson::array_t&>();
        if (take(']')) return arr;
        for (;;) {
            items.push_back(value());
            if (take(',')) continue;
            if (take(']')) return arr;
            fail(p_ == end_ ? "unexpected end of input; expected ']'" : "syntax error while parsing array - expected ',' or ']'");
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    unsigned fourHex() {
        if (end_ - p_ < 4) fail("invalid string: '\\u' must be followed by 4 hex digits");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex(*p_++);
            if (h < 0) fail("invalid string: '\\u' must be followed by 4 hex digits");
            v = v * 16 + static_cast<unsigned>(h);
        }
        return v;
    }


    std::string string() {
        ++p_;  // "
        std::string out;
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) fail("invalid string: missing closing quote");
            char c = *p_++;
            if (c == '"') return out;
            if (c != '\\') {
                --p_;
                fail("invalid string: control character must be escaped");
            }
            if (p_ == end_) fail("invalid string: missing closing quote");
            switch (char e = *p_++) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = fourHex();
                    if (cp >= 0xdc00 && cp <= 0xdfff) fail("invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF");
                    if (cp >= 0xd800 && cp <= 0xdbff) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                            fail("invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
                        p_ += 2;
                        unsigned low = fourHex();
                        if (low < 0xdc00 || low > 0xdfff)
                            fail("invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
                        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                    }
                    utf8::append(out, cp);
                    break;
                }
                default:
                    (void)e;
                    --p_;
                    fail("invalid string: forbidden character after backslash");
            }
        }
    }

    ojson number() {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        auto digits = [&] {
            const char* d = p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            return p_ > d;
        };
        if (p_ < end_ && *p_ == '0') ++p_;
        else if (!digits()) fail("syntax error while parsing value - invalid number; expected digit after '-'");
        bool integer = true;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            integer = false;
            if (!digits()) fail("syntax error while parsing value - invalid number; expected digit after '.'");
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            integer = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) fail("syntax error while parsing value - invalid number; expected digit after exponent sign");
        }
        if (integer) {
            if (*start == '-') {
                std::int64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) return ojson(v);
            } else {
                std::uint64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) return ojson(v);  // as nlohmann: unsigned
            }
        }
        double d = 0;
        auto r = std::from_chars(start, p_, d);
        if (r.ec == std::errc::result_out_of_range) fail("number overflow: " + std::string(start, p_));
        return ojson(d);
    }

    const char* begin_;
    const char* p_;
    const char* end_;
};

}  // namespace

nlohmann::ordered_json readDocument(std::string_view text) {
    std::size_t at = 0;
    if (!utf8::valid(text, &at))
        throw RegexError("JSON parse error: the text is not UTF-8 (byte " + std::to_string(at) + ")");
    return Reader(text).document();
}

}  // namespace regexjson
