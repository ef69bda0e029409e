// The in-memory engine's readers and writers of the formats it reaches
// through DuckDB or a helper program, not through pandas' own readers:
//   Parquet         read and written through DuckDB, pandas types kept in the
//                   file's key-value metadata (mycore/python/parquet_frames.py)
//   separated text  the parallel reader behind the parser choice "pyarrow"
//                   (DuckPandasCsv.h), falling back to pandas' C parser
//   SPSS            .sav and .por files through GNU PSPP's pspp-convert
//   Feather         version 1 files through the feather-format package
// Every function runs on the interpreter's thread with the GIL held and
// throws on failure (a pybind11 error or a std::exception with the message
// the user reads); none of them touches the engine's registry.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

namespace pandasformats {

// The frame a Parquet file holds, with the column types, categories and row
// labels recorded in its metadata (files of other writers: their "pandas"
// metadata where present, the file's own types otherwise).
py::object readParquet(const std::string& path);
// Writes df to `path` (a temporary file the caller renames); with `index`
// the row labels are kept. A column a Parquet file cannot hold (values of
// several types, an unsupported type) throws, naming it, before anything is
// written.
void writeParquet(const py::object& df, bool index, const std::string& path);

// The frame of an SPSS file (.sav or .por), value labels as categories.
py::object readSpss(const std::string& path);

// Feather version 1; a version 2 file throws, naming what it needs.
py::object readFeather(const std::string& path);
void writeFeather(const py::object& df, const std::string& path);

}  // namespace pandasformats
