// The pieces of command text the row and column dialogs write, and the row
// number they read: plain functions over texts, testable without a window.
#pragma once

#include <optional>
#include <string>

#include "mycore/ColumnTypes.h"
#include "mycore/ParamMap.h"

namespace columntext {

// A text made fit to stand between single quotes in command text: every
// backslash and every single quote gets a backslash before it.
std::string escaped(const std::string& text);

// The subscript that names a column: ['name'] for a text label (escaped), the
// label's own literal for any other ([0], [1.5]), so that the column of a file
// read without a header row is found as it is held.
std::string subscript(const ColumnLabel& label);

// The columns whose shown text is exactly text (nothing trimmed), in frame order.
std::vector<const ColumnType*> columnsShown(const ColumnTypes& types, const std::string& text);

// A row number read as the interpreter's int() reads a text: white space
// around it, a leading "+" or "-", decimal digits of any script (full-width
// ones too) with single underscores between digits. Nothing for any other text
// ("", "3.0", "1__0", "abc").
struct RowNumber {
    ParamValue value;     // a whole number; a WideInt beyond 64 bits
    std::string decimal;  // the number in ASCII decimal ("-3", "1000")
};
std::optional<RowNumber> readRowNumber(const std::string& text);

}  // namespace columntext
