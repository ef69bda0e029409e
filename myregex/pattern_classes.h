// The pattern classes that expression texts call, and the regular expressions
// they stand for, in the dialect of the interpreter's re module (the dialect
// of the program's pattern tools):
//
//   Pattern(m...)        its members joined in order; an Any member is wrapped
//                        in (?:...)
//   Any(m...)            the members as alternatives, a|b
//   Caret() Dollar()     ^ and $
//   MetaB() Metab()      \B and \b
//   Word() NotWord()     \w and \W
//   X()                  .
//   NonCapture(m...)     (?:...)
//   Group(m...)          (...)
//   NamedGroup(name, m...), MyNamedGroup(m..., gname=name)
//                        (?P<name>...)
//   Repeat(m..., min=0, max=None)          ...{min,max} ({min,} without max)
//   ZeroOrMore(m...) OneOrMore(m...) OneOrZero(m...)   ...* ...+ ...?
//                        a repeated body longer than one atom is wrapped in
//                        (?:...)
//   ConsumeNext(m..., neg=0)   a look-behind (?<=...), (?<!...) when neg
//   ConsumeBack(m..., neg=0)   a look-ahead (?=...), (?!...) when neg
//   Seq(start=, end=) or Seq(start, end)
//                        the range start-end, only inside Include or Exclude
//   Include(m...) Exclude(m...)   [...] and [^...] of texts, Seq, Word, NotWord
//   xmake(text)          the text taken as a pattern, as it stands
//   RegexStr(text)       the text as literal text
//
// Literal text is escaped as re.escape does. Members are texts or patterns;
// whole numbers may also be given as text ("3"). Every class is checked when it
// is called: a class called with members it takes none of, without a member
// it needs, or with a keyword it does not know fails with a RegexError naming
// the class. A bare class name renders only as the whole expression, and only
// Any, the rendering of an empty drawing, which gives the empty pattern.
// Nothing here keeps state between calls, so concurrent renderings share
// nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace patternclass {

struct Object;

// A value of an expression.
struct Value {
    enum class Kind { Str, Int, Float, Imag, Bool, None, List, Dict, Class, Object };
    Kind kind = Kind::None;
    std::string text;  // Str: the text; Class: the class name
    std::int64_t integer = 0;
    double number = 0;  // Float; Imag: the imaginary part
    bool truth = false;
    std::vector<Value> items;  // List; Dict: key, value, key, value...
    std::shared_ptr<const Object> object;
};

// A called class with its arguments as given and as read.
struct Object {
    std::string cls;
    std::vector<Value> args;
    std::vector<std::pair<std::string, Value>> kwargs;
    std::size_t memberFrom = 0, memberTo = 0;  // the members among args (NamedGroup: after its name)
    std::span<const Value> members() const { return {args.data() + memberFrom, memberTo - memberFrom}; }
    std::string name;            // group name; the text of xmake and RegexStr
    std::string start, end;      // Seq
    std::int64_t min = 0;        // Repeat
    std::optional<std::int64_t> max;
    bool neg = false;            // ConsumeNext, ConsumeBack
};

// The names expressions may use.
bool isClassName(std::string_view name);

// Calls a class (cls must be a class name); throws RegexError.
Value construct(const std::string& cls, std::vector<Value> args, std::vector<std::pair<std::string, Value>> kwargs);

// The regular expression of an expression's value; throws RegexError.
std::string mkregex(const Value& v);
// The value written back as expression text.
std::string mkcode(const Value& v);
// A text the pattern is built to match, where one is easily made (look-arounds
// and xmake add nothing to it, and an Exclude gives the first of a few common
// characters that it lets through).
std::string hits(const Value& v);

// re.escape of the interpreter.
std::string reEscape(std::string_view text);

}  // namespace patternclass
