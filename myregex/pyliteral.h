// The interpreter's text forms that the expression text is written in: the
// display form of values (True, None, 2.5, [1, 'a'], {'k': 1}), names, and the
// body of a single-quoted string literal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pyliteral {

// The display form of a JSON value as the interpreter prints it: true/false/null
// as True/False/None, integers in decimal, other numbers in the shortest form
// that reads back the same (2.5, 1e+16, 1e-05, 3.0), texts quoted and escaped,
// lists and maps with ", " and ": ". Characters that the interpreter shows
// escaped (controls, and the invisible spaces and marks of the common blocks)
// are escaped; other characters stand as themselves.
std::string repr(const nlohmann::ordered_json& value);
std::string floatRepr(double value);
std::string stringRepr(std::string_view text);

// Reads text as the interpreter's int() does for a text: blanks around, an
// optional sign, decimal digits with single "_" between them. False for any
// other text and for a value beyond 64 bits.
bool parseInt(std::string_view text, std::int64_t& value);

// True for a name the expression syntax reads as one name: a letter, "_" or a
// non-ASCII character, then letters, digits, "_" or non-ASCII characters.
bool isName(std::string_view text);

// The body of a single-quoted literal for a text leaf or text parameter. The
// text is written as it stands, so that its backslash sequences keep their
// meaning (\n is a line break, \\ a backslash, \x41 an A), with these
// exceptions, each of which would otherwise end the literal early or break the
// expression: a quote not already escaped becomes \', a line break \n or \r,
// a NUL \x00, and a lone backslash at the end \\.
std::string singleQuotedBody(std::string_view text);

}  // namespace pyliteral
