// Separated text read on all cores by DuckDB into the very frame pandas' C
// parser makes of it with the same settings (the parser choice "pyarrow").
//
// DuckDB only splits the file into fields (the dialect given in full: the
// separator, '"' as quote and escape, no comment character); every field
// arrives as text, and the column types are then decided by pandas' rules
// (mycore/CsvFields.h): its words for missing values, whole numbers (int64),
// numbers (float64, also whole numbers with missing values), the words
// True/TRUE/true and False/FALSE/false as flags (objects when values are
// missing), text otherwise (line breaks inside quotes as the text stream
// gives them). The types come from the first rows of the one pass that
// then converts the fields chunk by chunk on worker threads while DuckDB
// reads on; only a file whose later rows change a column's type is counted
// whole and read once more.
//
// Where the frames could differ, the file is left to the C parser: a header
// that is not 0 or none, a separator that is not one character, a file of
// one column, no rows, duplicate or empty header names, ragged rows and any
// field DuckDB refuses, whole numbers beyond int64, numbers the C parser
// would round its own way (more than 15 significant digits, large
// exponents), bytes the encoding does not read, a NUL byte inside a text,
// and text columns that hold numbers in a file long enough for the C parser
// to type it block by block.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

namespace duckpandascsv {

// The frame, or None with the reason in `why` when the C parser must read
// the file. `encoding` is a codec name as Python writes it.
py::object read(const std::string& path, const py::object& header, const std::string& encoding,
                const std::string& sep, std::string& why);

// The frame, or None where the C parser must read the file, the reason then
// logged. A separator that is no text is the C parser's.
py::object readOrLog(const std::string& path, const py::object& header, const std::string& encoding,
                     const py::object& sep);

}  // namespace duckpandascsv
