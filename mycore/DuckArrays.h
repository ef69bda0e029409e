// Columns moved whole between DuckDB and numpy: a query's result read into
// one numpy array per column (for frames read from Parquet or separated text),
// and numpy arrays appended chunk by chunk into a new temporary table (for
// frames written to Parquet). Types are kept exactly; nothing is guessed here.
//
// Type words (the same in both directions):
//   "bool", "int8", "int16", "int32", "int64", "uint8", "uint16", "uint32",
//   "uint64", "float32", "float64"     numpy arrays of that dtype
//   "str", "bytes"                     object arrays of str / bytes
//   "timestamp_ns", "timestamp_us", "timestamp_ms", "timestamp_s",
//   "timestamptz_us"                   int64 arrays: counts of the unit since
//                                      1970 (UTC for "timestamptz_us")
//   "date"                             int32 arrays: days since 1970
//
// A column travels as (type word, values, missing): `missing` is a bool
// array (True where the row has no value) or None when every row has one.
// Where a row has no value, `values` holds 0, False, NaN (float columns) or
// the object given for text.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "mycore/DuckResult.h"

namespace py = pybind11;

namespace duckarrays {

// Reads the result to its end: a list of (name, type word, values, missing)
// tuples. `rows` is the result's row count (a result with more rows throws
// DuckError); `textMissing` fills text and bytes columns where a row has no
// value. A column of a type without a word throws DuckError naming it.
py::list readResult(DuckResult& result, int64_t rows, const py::object& textMissing);

// Creates the temporary table `table` (columns c0, c1, ...) in the run's
// database and appends the columns (a sequence of (type word, values,
// missing) tuples, all of one length). Text that is not str in a "str"
// column, or a length that differs, throws std::invalid_argument. The caller
// drops the table.
void createTable(const std::string& table, const py::handle& columns);

// The SQL type of a type word ("BIGINT", "VARCHAR", ...); throws
// std::invalid_argument for a word without one.
std::string sqlType(const std::string& word);

}  // namespace duckarrays
