// Text rules of the interpreter, done in C++: what str.isspace(), str.strip()
// and str.lower() answer for a text, without asking the interpreter.
//
// Texts are UTF-8. The answers equal the interpreter's for every valid UTF-8
// text (the foundation tests compare them code point by code point). Bytes
// that are not valid UTF-8 are no character: they are never white space and
// pass through lower() unchanged.
#pragma once

#include <string>
#include <string_view>

namespace pytext {

// str.isspace() of one character: Unicode's white space as the interpreter
// counts it (general category Zs, or bidirectional class WS, B or S).
bool isSpace(char32_t c);

// str.strip(): white space of every kind removed at both ends.
std::string strip(std::string_view text);

// True when the text is empty or white space only (str.strip() == "").
bool isBlank(std::string_view text);

// str.lower(): full lower-casing ("İ" gives two characters), with the final
// form of sigma at the end of a word.
std::string lower(std::string_view text);

}  // namespace pytext
