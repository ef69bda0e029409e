// Texts taken from the data (column labels, frame and sheet names, values in
// messages) can be of any length, but X cannot draw a label much wider than
// 32,000 pixels: a widget showing such a text is given a shortened copy. The
// full text stays the data; only what is drawn is cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace displaytext {

// Bounds, in characters, for one line of a widget (a check box, a list line,
// a label) and for the message of a message box.
inline constexpr std::size_t kLineChars = 256;
inline constexpr std::size_t kMessageChars = 1000;

// The text as it is when it has at most maxChars characters; else its first
// maxChars - 1 characters and an ellipsis "…". Characters are counted and cut
// as whole UTF-8 sequences, never inside one.
std::string shorten(std::string_view text, std::size_t maxChars = kLineChars);

// Number of characters (UTF-8 sequences) of a text.
std::size_t characters(std::string_view text);

}  // namespace displaytext
