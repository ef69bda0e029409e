// The reader of expression texts: one expression in the interpreter's syntax,
// restricted to what the tree walk writes (see Nodes_Tree.h):
// - a name of the pattern classes;
// - a call of such a name, positional arguments then keyword arguments
//   (name=value), each an expression of this grammar, with an optional
//   trailing comma;
// - a string literal in single or double quotes, triple quotes included, by
//   the interpreter's literal rules (r and u prefixes, backslash escapes,
//   adjacent literals joined), not a formatted or a bytes literal;
// - a number literal (integers in any base, decimals, exponents, imaginary
//   numbers), with at most one minus sign before it;
// - True, False and None;
// - a list display or a map display of such expressions;
// - any of these in parentheses, blanks, line breaks inside brackets, line
//   continuations and comments around them.
// Everything else (attribute access, subscripts, operators, comparisons,
// conditional expressions, comprehensions, lambdas, assignment expressions,
// starred arguments, tuples, sets, formatted literals, other names) is refused
// with a RegexError that names it; text that is not expression syntax fails
// with a RegexSyntaxError naming "<string>" and the line. Reading evaluates
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace regexexpr {

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    enum class Kind { Name, Call, Str, Int, Float, Imag, Bool, None, List, Dict };
    Kind kind;
    std::string text;        // Name and Call: the name; Str: the decoded text; Int: the digits when too large
    std::int64_t integer = 0;
    double number = 0;       // Float, and the imaginary part of Imag
    bool truth = false;      // Bool
    bool tooLarge = false;   // an Int beyond 64 bits
    std::vector<ExprPtr> items;  // Call: positional arguments; List: items; Dict: key, value, key, value...
    std::vector<std::pair<std::string, ExprPtr>> keywords;  // Call: keyword arguments in order
    int line = 1;
};

// Reads text as one expression. knownName tells the names that may be used.
ExprPtr parse(std::string_view text, const std::function<bool(std::string_view)>& knownName);

}  // namespace regexexpr
