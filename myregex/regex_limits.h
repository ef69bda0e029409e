// The bounds the regex builder holds every drawing, node list and expression
// text to. Drawings arrive from a browser page over HTTP, so each bound is
// checked before the work it protects (a deep recursion, a long loop or a large
// allocation), and breaking one ends the work in a RegexError that says which.
#pragma once

#include <cstddef>

namespace regexlimits {

// Boxes and arrows of one drawing (and entries of one node list), and its
// cells in all.
inline constexpr std::size_t kMaxBoxes = 10000;
inline constexpr std::size_t kMaxArrows = 10000;
inline constexpr std::size_t kMaxCells = kMaxBoxes + kMaxArrows;
// Levels below the top of a tree (boxes in boxes, patterns in patterns).
inline constexpr std::size_t kMaxDepth = 256;
// Nesting of arrays and objects in a JSON document.
inline constexpr std::size_t kMaxJsonDepth = 128;
// Node visits of one walk: a box shared by several patterns is walked once for
// each, and shared boxes inside shared boxes multiply.
inline constexpr std::size_t kMaxVisits = 200000;
// Bytes of one expression text, and of one regular expression.
inline constexpr std::size_t kMaxExpressionBytes = 16u << 20;
// Links of all chains of one drawing; a loop of arrows makes a chain copy
// itself (and every loop more copies everything before it again).
inline constexpr std::size_t kMaxLinks = 100000;
// Brackets open at once in an expression text.
inline constexpr std::size_t kMaxBracketNesting = 512;

}  // namespace regexlimits
