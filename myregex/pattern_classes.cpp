/*
 * Turns nested pattern calls into regular expression text, back into source code, or into a sample
 * text. construct checks a call's arguments and stores them in an Object, both as given and as
 * converted fields; the later steps rely on those checks and do not repeat them. mkregex walks the
 * tree with one Renderer, where each call returns a Piece whose shape tells the parent whether to
 * add a group and whose widths serve the look-behind check. mkcode writes the stored arguments out
 * again, and hits builds its text from the same tree without going through the regex.
 */
#include "myregex/pattern_classes.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "myregex/pyliteral.h"
#include "myregex/regex_error.h"
#include "myutil/utf8.h"

namespace patternclass {

namespace {

// What a rendered piece is, for the way it combines with others.
enum class Shape {
    Empty,   // matches the empty text
    Atom,    // one unit a quantifier can follow: a character, a class, a group
    Seq,     // several units in a row
    Alt,     // alternatives, a|b: must be wrapped to be joined or repeated
    Anchor,  // a zero-width assertion: must be wrapped to be repeated
    Quant,   // a repeated unit: must be wrapped to be repeated again
};

struct Piece {
    std::string text;
    Shape shape;
    // The lengths it can match: min..max characters, max < 0 for no bound;
    // known false where the text of xmake makes them unknown.
    long long minW = 0, maxW = 0;
    bool known = true;
};

// Stands in maxW for an unlimited length, so code that compares or adds widths must test for a
// negative value first.
constexpr long long kNoBound = -1;
constexpr std::int64_t kMaxRepeat = 4294967294;  // the largest count re takes

// Takes the lead byte and the continuation bytes after it (those of the form 10xxxxxx), so a
// multi-byte character stays whole. Empty input gives an empty string.
std::string firstCodePoint(std::string_view s) {
    if (s.empty()) return {};
    std::size_t len = 1;
    while (len < s.size() && (static_cast<unsigned char>(s[len]) & 0xc0) == 0x80) ++len;
    return std::string(s.substr(0, len));
}

// Needs exactly one well-formed UTF-8 character: it reads s[0] without a test and folds in the
// remaining bytes six bits at a time. For é, bytes c3 a9, the lead gives 3, and 3 * 64 + 0x29 is
// 233.
std::uint32_t codePointOf(std::string_view s) {
    auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) return b;
    std::uint32_t cp = (b >> 5) == 0x6 ? (b & 0x1f) : (b >> 4) == 0xe ? (b & 0x0f) : (b & 0x07);
    for (std::size_t k = 1; k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3f);
    return cp;
}

// An unlimited operand makes the sum unlimited. Bounded sums stop at 2 to the power 50, so adding
// up many members cannot overflow.
long long addW(long long a, long long b) { return a < 0 || b < 0 ? kNoBound : std::min(a + b, 1LL << 50); }
long long mulW(long long a, long long n) { return a < 0 ? kNoBound : std::min(a * std::min<long long>(n, 1LL << 20), 1LL << 50); }

// A value as a message shows it: its code, cut short when long.
std::string show(const Value& v) {
    std::string code = mkcode(v);
    if (code.size() <= 120) return code;
    // Steps back while the cut would fall on a continuation byte, so a message never ends in half
    // a character.
    std::size_t cut = 120;
    while (cut > 0 && (static_cast<unsigned char>(code[cut]) & 0xc0) == 0x80) --cut;
    return code.substr(0, cut) + "...";
}

// True just for an Object value, so a caller may use v.object after a match.
bool isCall(const Value& v, std::initializer_list<const char*> classes) {
    if (v.kind != Value::Kind::Object) return false;
    for (const char* c : classes)
        if (v.object->cls == c) return true;
    return false;
}

// ---------------------------------------------------------------- calling

struct Signature {
    const char* cls;
    bool takesMembers;
    std::vector<const char*> keywords;
};

const std::vector<Signature>& signatures() {
    static const std::vector<Signature> s{
        {"Pattern", true, {}},          {"Any", true, {}},           {"MetaB", false, {}},
        {"Metab", false, {}},           {"Caret", false, {}},        {"Dollar", false, {}},
        {"NonCapture", true, {}},       {"Word", false, {}},         {"NotWord", false, {}},
        {"Group", true, {}},            {"NamedGroup", true, {}},    {"MyNamedGroup", true, {"gname"}},
        {"Repeat", true, {"min", "max"}}, {"ZeroOrMore", true, {}},  {"OneOrMore", true, {}},
        {"OneOrZero", true, {}},        {"ConsumeNext", true, {"neg"}}, {"ConsumeBack", true, {"neg"}},
        {"Seq", true, {"start", "end"}}, {"Include", true, {}},      {"Exclude", true, {}},
        {"X", false, {}},               {"xmake", true, {}},         {"RegexStr", true, {}},
    };
    return s;
}

const Signature* signatureOf(std::string_view cls) {
    // Keeps pointers into the vector of signatures() and views of its string literals. Both live
    // until the program ends, and the vector is const, so the pointers stay valid.
    static const std::unordered_map<std::string_view, const Signature*> byName = [] {
        std::unordered_map<std::string_view, const Signature*> m;
        for (const Signature& s : signatures()) m.emplace(s.cls, &s);
        return m;
    }();
    auto it = byName.find(cls);
    return it == byName.end() ? nullptr : it->second;
}

// Accepts an integer, a truth value (True counts as 1) or text that parseInt can read. A float is
// refused, even a whole one.
std::int64_t wholeNumber(const Value& v, const std::string& cls, const char* key) {
    std::int64_t n = 0;
    if (v.kind == Value::Kind::Int) return v.integer;
    if (v.kind == Value::Kind::Bool) return v.truth ? 1 : 0;
    if (v.kind == Value::Kind::Str && pyliteral::parseInt(v.text, n)) return n;
    throw RegexError(cls + ": " + key + " must be a whole number, not " + show(v));
}

std::string text(const Value& v, const std::string& cls, const char* what) {
    if (v.kind != Value::Kind::Str) throw RegexError(cls + ": " + what + " must be text, not " + show(v));
    return v.text;
}

std::string groupName(const Value& v, const std::string& cls) {
    std::string name = text(v, cls, "the group name");
    if (!pyliteral::isName(name)) throw RegexError(cls + ": the group name '" + name + "' is not a name");
    return name;
}

// Counts characters, not bytes, so é passes. The later codePointOf calls on start and end depend
// on this check.
std::string oneCharacter(const Value& v, const char* key) {
    std::string s = text(v, "Seq", key);
    if (utf8::length(s) != 1) throw RegexError("Seq: " + std::string(key) + " must be one character, not " + show(v));
    return s;
}

void checkMember(const Value& m, const std::string& cls) {
    if (m.kind == Value::Kind::Str || m.kind == Value::Kind::Object) return;
    // A bare class name gets its own message, because the cure is simply to add the call.
    if (m.kind == Value::Kind::Class)
        throw RegexError(cls + ": the member " + m.text + " is a class name without its call; write " + m.text + "(...)");
    throw RegexError(cls + ": the member " + show(m) + " is neither text nor a pattern");
}

}  // namespace

bool isClassName(std::string_view name) { return signatureOf(name) != nullptr; }

// Reads the keywords first, then the positional arguments, then checks the combination. The order
// matters for Seq, which detects a value given both ways by finding the field already filled.
Value construct(const std::string& cls, std::vector<Value> args, std::vector<std::pair<std::string, Value>> kwargs) {
    const Signature* sig = signatureOf(cls);
    if (!sig) throw RegexError("'" + cls + "' is no pattern class");
    auto obj = std::make_shared<Object>();
    obj->cls = cls;

    for (const auto& kw : kwargs) {
        const std::string& key = kw.first;
        const Value& value = kw.second;
        if (std::none_of(sig->keywords.begin(), sig->keywords.end(), [&](const char* k) { return key == k; }))
            throw RegexError(cls + " got an unexpected keyword '" + key + "'");
        if (key == "gname") obj->name = groupName(value, cls);
        else if (key == "min") obj->min = wholeNumber(value, cls, "min");
        else if (key == "max") {
            // None or blank text leaves max unset, which means no upper limit: min 2 with a blank
            // max is rendered as {2,}.
            bool blank = value.kind == Value::Kind::None ||
                         (value.kind == Value::Kind::Str && value.text.find_first_not_of(" \t") == std::string::npos);
            if (!blank) obj->max = wholeNumber(value, cls, "max");
        } else if (key == "neg") {
            obj->neg = value.kind == Value::Kind::None ? false : wholeNumber(value, cls, "neg") != 0;
        } else if (key == "start") obj->start = oneCharacter(value, "start");
        else if (key == "end") obj->end = oneCharacter(value, "end");
    }

    if (!sig->takesMembers && !args.empty())
        throw RegexError(cls + " takes no members, but was given " + show(args.front()));
    // from and to mark the part of args that are members. The arguments themselves stay complete,
    // so mkcode can still write out a group name or the text of xmake.
    std::size_t from = 0, to = args.size();
    if (cls == "NamedGroup") {
        if (args.empty()) throw RegexError("NamedGroup needs its group name and at least one member");
        obj->name = groupName(args.front(), cls);
        // The first argument is the name, so the members start at the second. With a name alone
        // the range is empty and the member check below refuses the call.
        from = 1;
    } else if (cls == "xmake" || cls == "RegexStr") {
        if (args.size() != 1) throw RegexError(cls + " takes exactly one text");
        obj->name = text(args.front(), cls, "its argument");
        from = to = 0;
    } else if (cls == "Seq") {
        if (args.size() > 2) throw RegexError("Seq takes a start and an end, not " + std::to_string(args.size()) + " members");
        if (!args.empty()) {
            // A positional start finds the field filled if the keyword start was given too. A lone
            // positional argument is taken as the start, never as the end.
            if (!obj->start.empty()) throw RegexError("Seq got its start twice");
            obj->start = oneCharacter(args[0], "start");
        }
        if (args.size() == 2) {
            if (!obj->end.empty()) throw RegexError("Seq got its end twice");
            obj->end = oneCharacter(args[1], "end");
        }
        if (obj->start.empty() || obj->end.empty()) throw RegexError("Seq needs its start and its end");
        // Compares code points, not bytes. Equal ends are allowed and give a range of one
        // character.
        if (codePointOf(obj->start) > codePointOf(obj->end))
            throw RegexError("Seq: the start '" + obj->start + "' comes after the end '" + obj->end + "'");
        from = to = 0;
    }
    const std::span<const Value> members(args.data() + from, to - from);
    if (cls == "MyNamedGroup" && obj->name.empty()) throw RegexError("MyNamedGroup needs its group name gname");
    // The three exceptions have had their range emptied above, so the count says nothing about
    // them. For the other classes the renderer and sample rely on at least one member, for
    // instance when they read the first one.
    if (sig->takesMembers && cls != "Seq" && cls != "xmake" && cls != "RegexStr" && members.size() < 1)
        throw RegexError(cls + " needs at least one member");
    for (const Value& m : members) checkMember(m, cls);

    if (cls == "Repeat") {
        if (obj->min < 0) throw RegexError("Repeat: min must not be negative");
        if (obj->min > kMaxRepeat || (obj->max && *obj->max > kMaxRepeat))
            throw RegexError("Repeat: the count is too large (at most " + std::to_string(kMaxRepeat) + ")");
        // Also catches a negative max, since min is known to be at least 0 here.
        if (obj->max && *obj->max < obj->min)
            throw RegexError("Repeat: min " + std::to_string(obj->min) + " is more than max " + std::to_string(*obj->max));
    }
    // characterSet depends on this check: after text, Word and NotWord it takes whatever is left
    // to be a Seq.
    if (cls == "Include" || cls == "Exclude") {
        for (const Value& m : members)
            if (m.kind == Value::Kind::Object && !isCall(m, {"Seq", "Word", "NotWord"}))
                throw RegexError(cls + ": " + m.object->cls + " cannot stand in a character set (only texts, Seq, Word and NotWord)");
    }

    // These are indexes into args, so they remain right after args is moved into the object.
    obj->memberFrom = from;
    obj->memberTo = to;
    obj->args = std::move(args);
    obj->kwargs = std::move(kwargs);
    Value v;
    v.kind = Value::Kind::Object;
    v.object = std::move(obj);
    return v;
}

// Puts a backslash before characters with a meaning in a regex, including the hyphen, so the
// result fits both outside and inside a character set: a.b becomes a\.b. Bytes of multi-byte
// characters are 0x80 or above and never match the ASCII list.
std::string reEscape(std::string_view text) {
    static const char* special = "()[]{}?*+-|^$\\.&~# \t\n\r\v\f";
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // strchr also finds the terminating null of the list, so without the first test a null
        // character would get a backslash.
        if (c != '\0' && std::strchr(special, c)) out += '\\';
        out += c;
    }
    return out;
}

namespace {

// ---------------------------------------------------------------- rendering

class Renderer {
public:
    // Expects text or an Object, which construct ensures for members and mkregex for the top
    // value. inSet is passed as true by characterSet alone, the one place where a range may stand.
    Piece render(const Value& v, bool inSet = false) {
        if (v.kind == Value::Kind::Str) return literal(v.text);
        const Object& o = *v.object;
        const std::string& c = o.cls;
        if (c == "Seq" && !inSet) throw RegexError("Seq can stand only inside Include or Exclude");
        if (c == "Caret") return {"^", Shape::Anchor};
        if (c == "Dollar") return {"$", Shape::Anchor};
        if (c == "MetaB") return {"\\B", Shape::Anchor};
        if (c == "Metab") return {"\\b", Shape::Anchor};
        if (c == "Word") return {"\\w", Shape::Atom, 1, 1};
        if (c == "NotWord") return {"\\W", Shape::Atom, 1, 1};
        if (c == "X") return {".", Shape::Atom, 1, 1};
        if (c == "RegexStr") return literal(o.name);
        // The text goes in unescaped. It may contain a bar, so it is treated as alternatives and
        // gets a group beside other members: a followed by xmake of b|c gives a(?:b|c). Its length
        // is unknown, which known false carries up to the parents.
        if (c == "xmake") return {o.name, o.name.empty() ? Shape::Empty : Shape::Alt, 0, kNoBound, false};
        if (c == "Pattern") return joined(o.members(), true);
        if (c == "Any") return alternatives(o.members());
        if (c == "NonCapture") return wrap("(?:", joined(o.members(), false), Shape::Atom);
        if (c == "Group") return wrap("(", joined(o.members(), false), Shape::Atom);
        if (c == "NamedGroup" || c == "MyNamedGroup") {
            // The name is entered before the members are rendered, so a group nested in one of the
            // same name is caught as well.
            if (!groupNames_.insert(o.name).second)
                throw RegexError(c + ": the group name '" + o.name + "' is used twice in one pattern");
            return wrap("(?P<" + o.name + ">", joined(o.members(), false), Shape::Atom);
        }
        if (c == "Repeat") {
            std::string q = "{" + std::to_string(o.min) + "," + (o.max ? std::to_string(*o.max) : "") + "}";
            return repeated(o.members(), q, o.min, o.max ? *o.max : kNoBound);
        }
        if (c == "ZeroOrMore") return repeated(o.members(), "*", 0, kNoBound);
        if (c == "OneOrMore") return repeated(o.members(), "+", 1, kNoBound);
        if (c == "OneOrZero") return repeated(o.members(), "?", 0, 1);
        if (c == "ConsumeNext") {
            Piece body = joined(o.members(), false);
            // re accepts a look-behind only if its length is fixed. Any of ab and c has widths 1
            // to 2 and is refused here, while a body containing xmake skips the test because its
            // widths mean nothing.
            if (body.known && body.minW != body.maxW)
                throw RegexError("ConsumeNext: a look-behind must match a fixed number of characters, and this one matches " +
                                 std::to_string(body.minW) + " to " +
                                 (body.maxW < 0 ? std::string("any number of") : std::to_string(body.maxW)));
            // The widths stay at their default of 0, as a look-around consumes no text and must
            // not count towards an enclosing length.
            return {(o.neg ? "(?<!" : "(?<=") + body.text + ")", Shape::Anchor};
        }
        if (c == "ConsumeBack") return {(o.neg ? "(?!" : "(?=") + joined(o.members(), false).text + ")", Shape::Anchor};
        if (c == "Include" || c == "Exclude") return characterSet(o, c == "Exclude");
        // Yields just the inner part, such as a-z, which acts as a range only within the brackets
        // that characterSet adds.
        if (c == "Seq") return {reEscape(o.start) + "-" + reEscape(o.end), Shape::Atom, 1, 1};
        throw RegexError("'" + c + "' is no pattern class");
    }

private:
    static Piece literal(const std::string& s) {
        // Shape and width go by characters, so a single é is an Atom and can take a quantifier
        // without a group.
        auto n = static_cast<long long>(utf8::length(s));
        return {reEscape(s), n == 0 ? Shape::Empty : n == 1 ? Shape::Atom : Shape::Seq, n, n};
    }

    static Piece wrap(const std::string& open, const Piece& body, Shape shape) {
        return {open + body.text + ")", shape, body.minW, body.maxW, body.known};
    }

    // The members one after the other. Alternatives are wrapped where they
    // stand beside others, and always in a Pattern.
    Piece joined(std::span<const Value> members, bool wrapAlternatives) {
        std::vector<Piece> parts;
        parts.reserve(members.size());
        for (const Value& m : members) parts.push_back(render(m));
        // A lone member passes through with its own shape, which lets repeated leave out needless
        // groups: OneOrMore of a set gives [ab]+, while OneOrMore of the text ab gives (?:ab)+.
        if (parts.size() == 1 && !(wrapAlternatives && parts[0].shape == Shape::Alt)) return parts[0];
        Piece out{"", Shape::Empty, 0, 0};
        std::size_t nonEmpty = 0;
        for (const Piece& p : parts) {
            out.text += p.shape == Shape::Alt ? "(?:" + p.text + ")" : p.text;
            out.minW = addW(out.minW, p.minW);
            out.maxW = addW(out.maxW, p.maxW);
            out.known = out.known && p.known;
            if (p.shape != Shape::Empty) ++nonEmpty;
        }
        // One real piece beside empty ones counts as Seq, not Atom, because that piece may be a
        // quantified one that needs a group before it is repeated.
        if (nonEmpty == 1 && parts.size() == 1) out.shape = Shape::Atom;  // a wrapped alternative
        else if (nonEmpty > 0) out.shape = Shape::Seq;
        return out;
    }

    // Adds no group itself; the shape Alt leaves that to the parent, which knows whether it is
    // needed. The widths span the members, so Any of a and bcd matches 1 to 3 characters.
    Piece alternatives(std::span<const Value> members) {
        std::vector<Piece> parts;
        for (const Value& m : members) parts.push_back(render(m));
        // A single alternative has no bar and keeps its own shape, so no parent wraps it as Alt.
        if (parts.size() == 1) return parts[0];
        Piece out{"", Shape::Alt, parts[0].minW, parts[0].maxW};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i) out.text += '|';
            out.text += parts[i].text;
            out.known = out.known && parts[i].known;
            out.minW = std::min(out.minW, parts[i].minW);
            out.maxW = out.maxW < 0 || parts[i].maxW < 0 ? kNoBound : std::max(out.maxW, parts[i].maxW);
        }
        return out;
    }

    Piece repeated(std::span<const Value> members, const std::string& quantifier, std::int64_t lo, std::int64_t hi) {
        Piece body = joined(members, false);
        // Anything but an Atom needs the group. OneOrZero around OneOrMore of a must give (?:a+)?,
        // because a+? would be a lazy plus instead. For the text ab the group makes the quantifier
        // cover both characters.
        std::string text = body.shape == Shape::Atom ? body.text : "(?:" + body.text + ")";
        // Repeating multiplies the widths: ab repeated 2 to 3 times matches 4 to 6 characters.
        return {text + quantifier, Shape::Quant, mulW(body.minW, lo), hi < 0 ? kNoBound : mulW(body.maxW, hi), body.known};
    }

    Piece characterSet(const Object& o, bool negated) {
        std::string inside;
        for (const Value& m : o.members()) {
            // Text adds its characters one by one, so a-z given as text means those three
            // characters and not a range. The escape also keeps a leading ^ from negating the set.
            if (m.kind == Value::Kind::Str) inside += reEscape(m.text);
            else if (isCall(m, {"Word"})) inside += "\\w";
            else if (isCall(m, {"NotWord"})) inside += "\\W";
            else inside += render(m, true).text;  // Seq
        }
        // Reached when the members are all empty texts, which would otherwise give brackets with
        // nothing in them.
        if (inside.empty()) throw RegexError(o.cls + " needs at least one character");
        return {(negated ? "[^" : "[") + inside + "]", Shape::Atom, 1, 1};
    }

    std::unordered_set<std::string> groupNames_;
};

// ---------------------------------------------------------------- samples

bool setHolds(const Object& o, const std::string& ch) {
    std::uint32_t cp = codePointOf(ch);
    // Counts any character from 0x80 up as a word character, which holds for the two such
    // candidates that sample tries.
    bool word = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_' || cp >= 0x80;
    for (const Value& m : o.members()) {
        if (m.kind == Value::Kind::Str && m.text.find(ch) != std::string::npos) return true;
        if (isCall(m, {"Word"}) && word) return true;
        if (isCall(m, {"NotWord"}) && !word) return true;
        if (isCall(m, {"Seq"}) && cp >= codePointOf(m.object->start) && cp <= codePointOf(m.object->end)) return true;
    }
    return false;
}

// Builds an example text by taking one path through the tree: the first alternative, and one round
// of an open-ended repeat. The parts are joined without looking at their neighbours, so anchors
// and look-arounds add nothing and are not tested against the result.
std::string sample(const Value& v) {
    if (v.kind == Value::Kind::Str) return v.text;
    if (v.kind != Value::Kind::Object) return {};
    const Object& o = *v.object;
    const std::string& c = o.cls;
    auto all = [&] {
        std::string s;
        for (const Value& m : o.members()) s += sample(m);
        return s;
    };
    if (c == "Word") return "a";
    if (c == "NotWord") return " ";
    if (c == "X") return "x";
    if (c == "RegexStr") return o.name;
    if (c == "Any") return sample(o.members().front());
    if (c == "Pattern" || c == "NonCapture" || c == "Group" || c == "NamedGroup" || c == "MyNamedGroup") return all();
    if (c == "Repeat") {
        // Uses min if it is positive, otherwise one round if max allows it: 0 to unlimited gives
        // 1, and 0 to 0 gives none.
        std::int64_t n = o.min > 0 ? o.min : (!o.max || *o.max >= 1) ? 1 : 0;
        std::string one = all(), s;
        // One Repeat adds at most 1000 copies, even where min is larger, so a huge count cannot
        // fill the memory by itself.
        for (std::int64_t i = 0; i < std::min<std::int64_t>(n, 1000); ++i) s += one;
        return s;
    }
    if (c == "ZeroOrMore" || c == "OneOrMore" || c == "OneOrZero") return all();
    if (c == "Include") {
        // The first member alone decides. It exists because construct refuses an empty member
        // list.
        const Value& m = o.members().front();
        if (m.kind == Value::Kind::Str) return firstCodePoint(m.text);
        if (isCall(m, {"Seq"})) return m.object->start;
        return isCall(m, {"Word"}) ? "a" : " ";
    }
    if (c == "Exclude") {
        // Tries the candidates in order and takes the first one outside the set: excluding a and
        // the digits gives z, excluding Word gives the space. If the set holds them all, the
        // sample is empty.
        for (const char* ch : {"a", "z", "0", "_", " ", "-", "#", "é", "中"})
            if (!setHolds(o, ch)) return ch;
        return {};
    }
    return {};  // anchors, look-arounds, xmake
}

}  // namespace

std::string mkregex(const Value& v) {
    switch (v.kind) {
        // A fresh Renderer for each call starts with no group names taken.
        case Value::Kind::Object: return Renderer().render(v).text;
        case Value::Kind::Str: return reEscape(v.text);
        case Value::Kind::Class:
            if (v.text == "Any") return {};  // an empty drawing
            throw RegexError(v.text + " is a class name without its call; write " + v.text + "(...)");
        default: throw RegexError("the expression gives " + show(v) + ", which is not a pattern");
    }
}

// Writes the value as a Python expression, calling itself for nested values. show uses it for
// error messages, so it has to cope with values that are no pattern, such as lists and numbers.
std::string mkcode(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Str: return pyliteral::stringRepr(v.text);
        case Value::Kind::Int: return std::to_string(v.integer);
        case Value::Kind::Float: return pyliteral::floatRepr(v.number);
        case Value::Kind::Imag: {
            std::string r = pyliteral::floatRepr(v.number);
            // Python writes a whole imaginary number without its fraction, so 2.0 becomes 2j.
            if (r.size() > 2 && r.compare(r.size() - 2, 2, ".0") == 0) r.resize(r.size() - 2);
            return r + "j";
        }
        case Value::Kind::Bool: return v.truth ? "True" : "False";
        case Value::Kind::None: return "None";
        case Value::Kind::Class: return v.text;
        case Value::Kind::List: {
            std::string out = "[";
            for (std::size_t i = 0; i < v.items.size(); ++i) out += (i ? ", " : "") + mkcode(v.items[i]);
            return out + "]";
        }
        case Value::Kind::Dict: {
            std::string out = "{";
            // Keys and values alternate in items, so the step is two and the bound makes sure that
            // a value follows the key.
            for (std::size_t i = 0; i + 1 < v.items.size(); i += 2)
                out += (i ? ", " : "") + mkcode(v.items[i]) + ": " + mkcode(v.items[i + 1]);
            return out + "}";
        }
        case Value::Kind::Object: {
            const Object& o = *v.object;
            std::string out = o.cls + "(";
            bool first = true;
            // Writes the arguments as they were given, not the converted fields, so a blank max
            // appears again as blank text. Positional ones come first, as Python demands, and the
            // keywords keep their order.
            for (const Value& a : o.args) {
                out += (first ? "" : ", ") + mkcode(a);
                first = false;
            }
            for (const auto& [k, a] : o.kwargs) {
                out += (first ? "" : ", ") + k + "=" + mkcode(a);
                first = false;
            }
            return out + ")";
        }
    }
    return {};
}

std::string hits(const Value& v) { return sample(v); }

}  // namespace patternclass
