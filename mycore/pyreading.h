// How the interpreter reads a text typed into a dialog: as a whole number, a
// floating number, a literal or an expression. The dialogs ask these questions
// without holding interpreter values: each function takes the interpreter's
// lock itself and answers plain values.
#pragma once

#include <optional>
#include <string>

#include "mycore/ParamMap.h"

namespace pyreading {

// The interpreter's int() of the text: surrounding white space, a sign, any
// decimal digits (full-width ones too) and underscores between digits are
// accepted. A whole number (a WideInt beyond 64 bits); nothing when the text is
// not one. Failures other than "not a whole number" pass through.
std::optional<ParamValue> wholeNumber(const std::string& text);

// The interpreter's float() of the text; nothing when it reads none.
std::optional<double> floatNumber(const std::string& text);

// What ast.literal_eval makes of the stripped text.
enum class LiteralKind { Bool, Int, Float, Other };
// Nothing when the text is no literal. (An Int is a whole number other than
// True and False, which are Bool.)
std::optional<LiteralKind> literalKind(const std::string& text);

// True when the stripped text compiles as an expression.
bool isExpression(const std::string& text);

// The interpreter's printed form (repr) of the value a JSON text stands for.
std::string jsonValueText(const std::string& json);

}  // namespace pyreading
