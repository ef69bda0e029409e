// Small helpers shared by the frame operations of the in-memory engine
// (extraction, edits, group-by, joins, duplicates). They run in the embedded
// interpreter; the Python side is compiled once per interpreter.
#pragma once

#include <stdexcept>
#include <string>

#include "myutil/pyhost.h"

namespace opsupport {

// The interpreter's literal form of value (its repr) when reading that text
// back gives the same value of the same type (texts, numbers, True/False/None
// and lists, tuples and dicts of them); "" otherwise (a Timestamp, NaN, a numpy scalar),
// in which case the value has to reach command text as a bound value.
std::string literal(const py::handle& value);

// Calls fn(*args, **kwargs) so that an aggregate that a column cannot take
// fails instead of leaving the column out of the result without a word (the
// pandas of this platform only warns, with "Dropping invalid columns" or
// "pivot_table dropped a column"): such a call raises a TypeError whose
// message names the aggregate as what.
py::object callStrict(const std::string& what, const py::object& fn, const py::tuple& args = py::tuple(),
                      const py::dict& kwargs = py::dict());

// The typed values of a row edit, converted to the types of their columns.
struct RowValues {
    py::list columns;  // the column labels, in the order of the map
    py::list values;   // the converted values, one per column
};

// Converts each text of values (a map from column label to the text typed for
// it) to the type of its column in df: integer, float, complex, boolean,
// datetime and timedelta columns take the value parsed from the text (an empty
// or blank text is a missing value); text columns and columns the frame does
// not have take the text as typed; values that are not texts pass unchanged.
// A text that does not parse as its column's type throws RowValueRefused with
// the message refused + "'col' (dtype): 'text'".
RowValues convertRow(const py::object& df, const py::object& values, const std::string& refused);

struct RowValueRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace opsupport
