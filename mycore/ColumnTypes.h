// What the row and column dialogs read of a frame: its columns with their
// types, and the cells of one row. Plain values, no interpreter types.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mycore/ColumnLabel.h"

// One column: its label as the frame holds it and the printed name of its
// type ("object", "string", "int64", ...).
struct ColumnType {
    ColumnLabel label;
    std::string type;
};
// The frame's columns in frame order.
using ColumnTypes = std::vector<ColumnType>;

// The cells of one row as the engine found it.
struct RowCells {
    enum class Found { None, One, Several };
    // None: no row for the number (or the look-up failed); Several: the number
    // is the label of more than one row; One: cells holds the row.
    Found found = Found::None;
    // Per column of the row, in the row's order: the printed cell, nothing for
    // a null cell (missing, not-a-number, missing time).
    std::vector<std::pair<ColumnLabel, std::optional<std::string>>> cells;
};

// True when the label is a text (the interpreter prints texts in quotes,
// and nothing else it holds as a label prints so).
inline bool labelIsText(const ColumnLabel& label) {
    const std::string& r = label.repr();
    return !r.empty() && (r.front() == '\'' || r.front() == '"');
}
