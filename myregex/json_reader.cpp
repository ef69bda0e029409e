// A JSON reader into nlohmann::ordered_json values. nlohmann's own parser
// keeps every character it reads for its error messages and builds values
// through a generic event interface, which made it half the time of a
// request of the regex service; this one reads the same documents into the
// same values (member order kept, a repeated member's last value winning) in
// a fraction of the time.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "myregex/json_light.h"
#include "myregex/regex_error.h"
#include "myregex/regex_json.h"
#include "myregex/regex_limits.h"
#include "myutil/utf8.h"

namespace regexjson {

namespace {

using ojson = nlohmann::ordered_json;

// The reading, into values that B builds: B::Value a value, B::Key a member
// name kept for the value's reading, B::Object and B::Array a container being
// filled.
template <class B>
class Reader {
public:
    using Value = typename B::Value;

    // Thrown, with maxDepth given, by arrays and objects nested deeper.
    struct TooDeep {};

    // The build target is held by reference and the text by pointers, so both must outlive the
    // reader. A maxDepth of 0 turns the nesting limit off.
    Reader(std::string_view text, B& build, std::size_t maxDepth = 0)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), b_(build), maxDepth_(maxDepth) {}

    Value document() {
        // Only p_ moves past the mark; begin_ stays, so its three bytes still count in the column
        // of an error on the first line.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;  // a byte-order mark
        skipBlanks();
        if (p_ == end_) fail("unexpected end of input; expected '[', '{', or a literal");
        Value v = value();
        skipBlanks();
        // One document holds one value: "1 2" reads 1, skips the blank and fails here at the 2.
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

    // Blanks are skipped even when the answer is false, so after a failed take p_ stands on the
    // next real character or at end_. The end-of-input tests in object() and array() depend on
    // that.
    bool take(char c) {
        skipBlanks();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    // Reads whatever value starts at the next non-blank character, which alone decides the kind.
    // Containers come back here for their contents, so the call depth follows the nesting of the
    // text.
    Value value() {
        skipBlanks();
        if (p_ == end_) fail("unexpected end of input; expected a value");
        switch (*p_) {
            case '{': return object();
            case '[': return array();
            case '"': return b_.string(string());
            case 't': return literal("true"), b_.boolean(true);
            case 'f': return literal("false"), b_.boolean(false);
            case 'n': return literal("null"), b_.null();
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return number();
                fail(std::string("syntax error while parsing value - invalid literal '") + *p_ + "'");
        }
    }

    // What follows the word is left to the caller: "truex" reads as true, and the x then fails as
    // text after the value or as a missing comma or bracket.
    void literal(const char* word) {
        std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
            fail("syntax error while parsing value - invalid literal");
        p_ += n;
    }

    // One level of nesting, for the time an array or object is read.
    struct Level {
        Reader& r;
        // The level is counted before the test, so with a maxDepth of 2 the third open bracket
        // throws. A constructor that throws gets no destructor call, so depth_ stays one too high;
        // that does no harm as long as the reader is given up after TooDeep.
        explicit Level(Reader& reader) : r(reader) {
            if (++r.depth_ > r.maxDepth_ && r.maxDepth_) throw TooDeep{};
        }
        ~Level() { --r.depth_; }
    };

    Value object() {
        ++p_;  // {
        Level level(*this);
        typename B::Object obj = b_.beginObject();
        if (take('}')) return b_.endObject(obj);
        for (;;) {
            // A comma leads back here, where a string must follow, so a trailing comma as in
            // {"a":1,} fails at the closing brace.
            skipBlanks();
            if (p_ == end_ || *p_ != '"') fail("syntax error while parsing object key - expected a string");
            // The key is turned into a B::Key before the value is read, because string() may
            // return a view of decoded_, which the next string with escapes overwrites.
            typename B::Key key = b_.key(string());
            if (!take(':')) fail("syntax error while parsing object separator - expected ':'");
            // value() runs to its end before member() is entered, so nested containers have
            // already been closed when the builder adds this member.
            b_.member(obj, std::move(key), value());
            if (take(',')) continue;
            if (take('}')) return b_.endObject(obj);
            fail(p_ == end_ ? "unexpected end of input; expected '}'" : "syntax error while parsing object - expected ',' or '}'");
        }
    }

    Value array() {
        ++p_;  // [
        Level level(*this);
        typename B::Array arr = b_.beginArray();
        if (take(']')) return b_.endArray(arr);
        for (;;) {
            // After a comma a value is required, so [1,] fails inside value() at the closing
            // bracket.
            b_.item(arr, value());
            if (take(',')) continue;
            if (take(']')) return b_.endArray(arr);
            fail(p_ == end_ ? "unexpected end of input; expected ']'" : "syntax error while parsing array - expected ',' or ']'");
        }
    }

    // A character a string holds as itself: not a quote, backslash or control character.
    static bool plain(char c) {
        // Built once, on first use. Bytes from 0x80 up count as plain, so multi-byte UTF-8
        // sequences pass through unchanged; their validity has to be checked before reading.
        static const auto table = [] {
            std::array<bool, 256> t{};
            for (int i = 0x20; i < 256; ++i) t[static_cast<std::size_t>(i)] = i != '"' && i != '\\';
            return t;
        }();
        // char may be signed, and without the cast a byte from 0x80 up would give a negative
        // index.
        return table[static_cast<unsigned char>(c)];
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    unsigned fourHex() {
        // Checking for four bytes here lets the loop below advance without testing end_ each time.
        if (end_ - p_ < 4) fail("invalid string: '\\u' must be followed by 4 hex digits");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex(*p_++);
            if (h < 0) fail("invalid string: '\\u' must be followed by 4 hex digits");
            // Each digit shifts the earlier ones up by four bits: "00e9" gives 0, 0, 14, then 14 *
            // 16 + 9 = 233.
            v = v * 16 + static_cast<unsigned>(h);
        }
        return v;
    }


    // The text of a string, valid until the next string is read: a view of
    // the source when it holds no escapes, else of the decoded copy.
    std::string_view string() {
        ++p_;  // "
        const char* start = p_;
        while (p_ < end_ && plain(*p_)) ++p_;
        // The common case, a string without escapes, ends here with no copy. p_++ yields the
        // position of the quote, so the length leaves the quote out while p_ moves past it.
        if (p_ < end_ && *p_ == '"') return {start, static_cast<std::size_t>(p_++ - start)};
        std::string& out = decoded_;
        // The plain characters scanned so far start the copy. The buffer is a member so that its
        // capacity serves later strings too, which is why a returned view lasts only until it is
        // filled again.
        out.assign(start, static_cast<std::size_t>(p_ - start));
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && plain(*p_)) ++p_;
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) fail("invalid string: missing closing quote");
            char c = *p_++;
            if (c == '"') return out;
            if (c != '\\') {
                // Steps back so that fail() reports the position of the offending character
                // itself.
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
                    // A low surrogate is taken only by the branch below, together with its high
                    // half; one met here stands alone and has no character to give.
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

    // First walks the text by the JSON grammar, which is stricter than from_chars, and then
    // converts exactly the characters walked over. A fraction or an exponent makes the value a
    // double even when it is whole, as in 1.0 or 1e2.
    Value number() {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        auto digits = [&] {
            const char* d = p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            return p_ > d;
        };
        // A leading zero ends the integer part, so "01" reads as 0 and the 1 left over fails in
        // the caller.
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
        // Integers that fit keep their exact value: with a minus sign down to
        // -9223372036854775808, without one up to 18446744073709551615. When from_chars reports
        // that one does not fit, control falls through to the double below, which may round it.
        if (integer) {
            if (*start == '-') {
                std::int64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) return b_.integer(v);
            } else {
                std::uint64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) return b_.unsignedInteger(v);  // as nlohmann: unsigned
            }
        }
        double d = 0;
        auto r = std::from_chars(start, p_, d);
        // A number such as 1e400 is refused here instead of becoming an infinity.
        if (r.ec == std::errc::result_out_of_range) fail("number overflow: " + std::string(start, p_));
        return b_.number(d);
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    B& b_;
    std::size_t maxDepth_, depth_ = 0;
    std::string decoded_;
};

// Into ordered_json values; a repeated member: the last value, in the first
// one's place.
struct JsonBuilder {
    using Value = ojson;
    using Key = std::string;
    struct Object {
        ojson value = ojson(ojson::value_t::object);
        std::unordered_map<std::string, std::size_t> at{};  // only for large objects
    };
    using Array = ojson;

    static ojson string(std::string_view s) { return ojson(std::string(s)); }
    static ojson boolean(bool v) { return ojson(v); }
    static ojson null() { return ojson(nullptr); }
    static ojson integer(std::int64_t v) { return ojson(v); }
    static ojson unsignedInteger(std::uint64_t v) { return ojson(v); }
    static ojson number(double v) { return ojson(v); }
    static std::string key(std::string_view s) { return std::string(s); }

    static Object beginObject() { return {}; }
    static void member(Object& obj, std::string&& key, ojson&& v) {
        // The object's own vector is used directly. Its emplace_back does not look for an equal
        // name, so the search below is what keeps names unique.
        auto& members = obj.value.get_ref<ojson::object_t&>();
        // Its members are pairs with a constant name, which a growing vector
        // copies rather than moves: room for the usual few from the start.
        if (members.empty()) members.reserve(4);  // a drawing's objects hold at most four
        ojson* existing = nullptr;
        // Few members are compared one by one; from 16 on a map from name to index takes over, so
        // large objects do not cost quadratic time.
        if (members.size() < 16) {
            for (auto& m : members)
                if (m.first == key) existing = &m.second;
        } else {
            // Filled once, when a member arrives with 16 already present: indexes 0 to 15 go in,
            // and a new name is recorded as 16, the place emplace_back then gives it. Members are
            // not removed while reading, so the map stays complete from then on.
            if (obj.at.empty())
                for (std::size_t i = 0; i < members.size(); ++i) obj.at.emplace((members.begin() + i)->first, i);
            auto it = obj.at.find(key);
            if (it != obj.at.end()) existing = &(members.begin() + it->second)->second;
            else obj.at.emplace(key, members.size());
        }
        // The pointer is used before the vector can grow, since a replaced value adds no entry.
        if (existing) *existing = std::move(v);
        else members.emplace_back(std::move(key), std::move(v));
    }
    // The value is moved out, so obj must not be used after this call.
    static ojson endObject(Object& obj) { return std::move(obj.value); }

    static ojson beginArray() { return ojson(ojson::value_t::array); }
    static void item(ojson& arr, ojson&& v) { arr.get_ref<ojson::array_t&>().push_back(std::move(v)); }
    static ojson endArray(ojson& arr) { return std::move(arr); }
};

void checkUtf8(std::string_view text) {
    std::size_t at = 0;
    if (!utf8::valid(text, &at))
        throw RegexError("JSON parse error: the text is not UTF-8 (byte " + std::to_string(at) + ")");
}

}  // namespace

// Into a LightDocument: every value one entry of values_, the items and
// members of each container one run, written when the container closes (its
// own items are read first, onto the stacks).
struct LightBuilder {
    using Value = std::uint32_t;
    using Key = std::string_view;
    struct Object {
        // Where this object's members start in openMembers. It is an index because the vector may
        // move its storage as it grows.
        std::size_t base;
        std::unordered_map<std::string_view, std::size_t> at{};  // only for large objects
    };
    using Array = std::size_t;

    LightDocument& doc;
    std::string_view source;
    // Both vectors serve as stacks shared by all open containers. An inner container adds above
    // its parent's entries and cuts the stack back to its own base on closing, so the parent then
    // finds its entries on top again.
    std::vector<LightDocument::Member> openMembers{};
    std::vector<std::uint32_t> openItems{};

    // Returns the index by which containers and root_ refer to the value. Contents are added
    // before the container that holds them, so the root comes last.
    std::uint32_t add(LightDocument::Item&& item) {
        doc.values_.push_back(std::move(item));
        return static_cast<std::uint32_t>(doc.values_.size() - 1);
    }
    std::uint32_t add(LightValue::Kind kind) {
        LightDocument::Item item;
        item.kind = kind;
        return add(std::move(item));
    }
    // A text of the source stays where it is; a decoded one is kept.
    std::string_view keep(std::string_view s) const {
        // The built-in comparison of pointers into different buffers has no specified result;
        // std::less_equal gives a total order, which this range test needs.
        std::less_equal<const char*> atMost;
        if (atMost(source.data(), s.data()) && atMost(s.data(), source.data() + source.size())) return s;
        // List nodes do not move when more are added, so the view stays good for the life of the
        // document. A vector of strings could move short texts as it grew.
        return doc.decoded_.emplace_front(s);
    }

    std::uint32_t string(std::string_view s) {
        LightDocument::Item item;
        item.kind = LightValue::Kind::String;
        item.text = keep(s);
        return add(std::move(item));
    }
    std::uint32_t boolean(bool v) {
        LightDocument::Item item;
        item.kind = LightValue::Kind::Boolean;
        item.truth = v;
        return add(std::move(item));
    }
    std::uint32_t null() { return add(LightValue::Kind::Null); }
    std::uint32_t integer(std::int64_t v) {
        LightDocument::Item item;
        item.kind = LightValue::Kind::Integer;
        item.integer = v;
        return add(std::move(item));
    }
    std::uint32_t unsignedInteger(std::uint64_t v) {
        LightDocument::Item item;
        item.kind = LightValue::Kind::Unsigned;
        item.unsignedInteger = v;
        return add(std::move(item));
    }
    std::uint32_t number(double v) {
        LightDocument::Item item;
        item.kind = LightValue::Kind::Float;
        item.number = v;
        return add(std::move(item));
    }
    std::string_view key(std::string_view s) { return keep(s); }

    Object beginObject() { return {openMembers.size()}; }
    void member(Object& obj, std::string_view key, std::uint32_t v) {
        // a repeated member: the last value, in the first one's place
        const std::size_t count = openMembers.size() - obj.base;
        LightDocument::Member* existing = nullptr;
        if (count < 16) {
            for (std::size_t i = obj.base; i < openMembers.size(); ++i)
                if (openMembers[i].key == key) existing = &openMembers[i];
        } else {
            // The same switch to a map as in JsonBuilder, but with indexes into the shared stack.
            // They stay right because nested objects are cut away before the next member of this
            // one is added.
            if (obj.at.empty())
                for (std::size_t i = obj.base; i < openMembers.size(); ++i) obj.at.emplace(openMembers[i].key, i);
            auto it = obj.at.find(key);
            if (it != obj.at.end()) existing = &openMembers[it->second];
            else obj.at.emplace(key, openMembers.size());
        }
        if (existing) existing->value = v;
        else openMembers.push_back({key, v});
    }
    std::uint32_t endObject(Object& obj) {
        LightDocument::Item item;
        item.kind = LightValue::Kind::Object;
        item.first = static_cast<std::uint32_t>(doc.members_.size());
        item.size = static_cast<std::uint32_t>(openMembers.size() - obj.base);
        // Copying the members in one go at the close makes them one unbroken run, though nested
        // objects were read in between; those have already written their own runs.
        doc.members_.insert(doc.members_.end(), openMembers.begin() + static_cast<std::ptrdiff_t>(obj.base), openMembers.end());
        openMembers.resize(obj.base);
        return add(std::move(item));
    }

    std::size_t beginArray() { return openItems.size(); }
    void item(std::size_t, std::uint32_t v) { openItems.push_back(v); }
    // For [[1,2],3] the inner array closes first with items_ 0, 1 and becomes value 2. The outer
    // one then holds values 2 and 3 on the stack, writes them at first = 2 with size 2, and
    // becomes value 4.
    std::uint32_t endArray(std::size_t base) {
        LightDocument::Item item;
        item.kind = LightValue::Kind::Array;
        item.first = static_cast<std::uint32_t>(doc.items_.size());
        item.size = static_cast<std::uint32_t>(openItems.size() - base);
        doc.items_.insert(doc.items_.end(), openItems.begin() + static_cast<std::ptrdiff_t>(base), openItems.end());
        openItems.resize(base);
        return add(std::move(item));
    }
};

// The same failures as parse's, whose nesting check comes first: here the
// reading counts the levels itself (for text it reads, the levels of arrays
// and objects are the brackets outside strings that the check counts), and
// the check runs only when something else fails.
LightDocument::LightDocument(std::string_view text) {
    std::size_t at = 0;
    if (!utf8::valid(text, &at)) {
        // A text that both nests too deep and is not UTF-8 must report the nesting, so that check
        // goes first; if it passes, checkUtf8 throws.
        checkNesting(text);
        checkUtf8(text);
    }
    // some eight bytes of text per value, two values per member (a large
    // document's arrays grow as it is read, so that no room is held in vain)
    const std::size_t guide = std::min<std::size_t>(text.size(), 64u << 10);
    // With the cap of 65536 bytes this reserves at most 8200 values and 4104 members; a text of
    // 160 bytes gets 28 and 18.
    values_.reserve(guide / 8 + 8);
    members_.reserve(guide / 16 + 8);
    LightBuilder build{*this, text};
    using LightReader = Reader<LightBuilder>;
    try {
        root_ = LightReader(text, build, regexlimits::kMaxJsonDepth).document();
    } catch (const LightReader::TooDeep&) {
        throwNestsTooDeep();
    } catch (const RegexError&) {
        // The reader stopped at the first fault, but brackets further on may still nest too deep,
        // and that message takes precedence. If the check passes, the first error goes on
        // unchanged.
        checkNesting(text);
        throw;
    }
}

// Like the other accessors, this needs a valid() handle: doc_ is followed without a test.
LightValue::Kind LightValue::kind() const { return doc_->values_[at_].kind; }

std::string_view LightValue::text() const { return doc_->values_[at_].text; }

std::size_t LightValue::size() const { return doc_->values_[at_].size; }

// Meant for arrays with i below size(); neither is checked. The index goes through items_ to the
// value's place in values_, while members hold that place themselves.
LightValue LightValue::item(std::size_t i) const { return {doc_, doc_->items_[doc_->values_[at_].first + i]}; }

std::string_view LightValue::key(std::size_t i) const { return doc_->members_[doc_->values_[at_].first + i].key; }

LightValue LightValue::value(std::size_t i) const { return {doc_, doc_->members_[doc_->values_[at_].first + i].value}; }

// A plain scan in source order. Names are unique within an object, so the first match is the only
// one. Call it on objects: an array's first refers to items_, not to the members_ read here.
LightValue LightValue::find(std::string_view name) const {
    const LightDocument::Item& obj = doc_->values_[at_];
    for (std::uint32_t i = 0; i < obj.size; ++i) {
        const LightDocument::Member& m = doc_->members_[obj.first + i];
        if (m.key == name) return {doc_, m.value};
    }
    return {};
}

nlohmann::ordered_json LightValue::toJson() const {
    const LightDocument::Item& v = doc_->values_[at_];
    switch (v.kind) {
        case Kind::Null: return nullptr;
        case Kind::Boolean: return v.truth;
        // Signed and unsigned integers are returned as their own types, so the result keeps the
        // same number kind that JsonBuilder would have stored.
        case Kind::Integer: return v.integer;
        case Kind::Unsigned: return v.unsignedInteger;
        case Kind::Float: return v.number;
        case Kind::String: return std::string(v.text);
        case Kind::Array: {
            ojson arr(ojson::value_t::array);
            auto& items = arr.get_ref<ojson::array_t&>();
            items.reserve(v.size);
            for (std::uint32_t i = 0; i < v.size; ++i) items.push_back(item(i).toJson());
            return arr;
        }
        case Kind::Object: {
            ojson obj(ojson::value_t::object);
            auto& members = obj.get_ref<ojson::object_t&>();
            // An empty object allocates nothing, and others get their full room at once, so the
            // members are not copied by growth.
            if (v.size) members.reserve(v.size < 4 ? 4 : v.size);
            // Added without a search for equal names, since the builder already merged repeated
            // members.
            for (std::uint32_t i = 0; i < v.size; ++i) members.emplace_back(std::string(key(i)), value(i).toJson());
            return obj;
        }
    }
    return nullptr;
}

nlohmann::ordered_json readDocument(std::string_view text) {
    // The reader copies bytes from 0x80 up without looking at them, so the encoding has to be
    // checked before it starts.
    checkUtf8(text);
    JsonBuilder build;
    // No maxDepth is given, so the reader refuses no depth here, and each level uses more of the
    // call stack. The nesting must be checked before this function is called.
    return Reader<JsonBuilder>(text, build).document();
}

}  // namespace regexjson
