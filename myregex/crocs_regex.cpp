/*
 * Turns expression text into a pattern value and renders that value as a regular expression with a
 * sample text. The constructor trims the text, has regexexpr::parse build a syntax tree, and lets
 * evaluate turn the tree into the value e. The rendering methods work from e alone, so the tree
 * can go once the constructor ends.
 */
#include "myregex/crocs_regex.h"

#include "myregex/expression_parser.h"
#include "myregex/regex_error.h"

namespace {

using patternclass::Value;
using regexexpr::Expr;

// Works from the leaves up: the arguments of a call are evaluated, positional ones before
// keywords, and then handed to construct.
Value evaluate(const Expr& x) {
    Value v;
    switch (x.kind) {
        case Expr::Kind::Name:
            v.kind = Value::Kind::Class;
            v.text = x.text;
            return v;
        case Expr::Kind::Call: {
            std::vector<Value> args;
            args.reserve(x.items.size());
            for (const auto& a : x.items) args.push_back(evaluate(*a));
            std::vector<std::pair<std::string, Value>> kwargs;
            for (const auto& [k, a] : x.keywords) kwargs.emplace_back(k, evaluate(*a));
            return patternclass::construct(x.text, std::move(args), std::move(kwargs));
        }
        case Expr::Kind::Str:
            v.kind = Value::Kind::Str;
            v.text = x.text;
            return v;
        case Expr::Kind::Int:
            // The parser lets an oversized number through with its spelling in text; it is turned
            // down here.
            if (x.tooLarge) throw RegexError("the number " + x.text + " is too large");
            v.kind = Value::Kind::Int;
            v.integer = x.integer;
            return v;
        case Expr::Kind::Float:
            v.kind = Value::Kind::Float;
            v.number = x.number;
            return v;
        case Expr::Kind::Imag:
            v.kind = Value::Kind::Imag;
            v.number = x.number;
            return v;
        case Expr::Kind::Bool:
            v.kind = Value::Kind::Bool;
            v.truth = x.truth;
            return v;
        case Expr::Kind::None: return v;
        case Expr::Kind::List:
        case Expr::Kind::Dict:
            // A Dict keeps keys and values alternating in one flat items list, so the loop for a
            // List serves both.
            v.kind = x.kind == Expr::Kind::List ? Value::Kind::List : Value::Kind::Dict;
            for (const auto& item : x.items) v.items.push_back(evaluate(*item));
            return v;
    }
    return v;
}

std::string withoutBlanksAround(const std::string& text) {
    std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

}  // namespace

Nodes_Expression_to_Regex::Nodes_Expression_to_Regex(std::string expression) : the_expression(std::move(expression)) {
    regexexpr::ExprPtr tree =
        regexexpr::parse(withoutBlanksAround(the_expression), [](std::string_view name) { return patternclass::isClassName(name); });
    e = evaluate(*tree);
}

nlohmann::ordered_json Nodes_Expression_to_Regex::test() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["regex"] = mkregex();
    out["sample"] = hits();
    return out;
}
