// The out-of-core frame library as the embedded interpreter sees it: the
// module "vaex" (with "vaex.dataframe", "vaex.expression" and the display
// limits "vaex.settings.display"), made of the frames of DuckFrame.h.
//
// The module is built into the program (an embedded module): importing
// "vaex" in the embedded interpreter gives this one, never a library of that
// name from the system.
//
// Module functions: open(path) by extension (.csv, .tsv, .parquet, .json,
// .jsonl, .hdf5/.h5 of pandas' layout); from_csv(path, header=0,
// on_bad_lines="error", encoding="utf-8", sep=",", engine=None,
// convert=False, chunk_size=None) (convert keeps a converted copy beside the
// file); from_ascii(path, seperator=None); from_json(path); open_many(paths);
// from_pandas(df); from_dict(dict); concat(frames).
// Failures raise: vaex.DuckError (RuntimeError) with DuckDB's message,
// vaex.ParserError (ValueError) for text the CSV reader refuses,
// vaex.DecodeError / vaex.EncodeError (UnicodeError) for encodings, KeyError
// for unknown columns, TypeError / ValueError for wrong arguments.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "mycore/DuckFrame.h"

namespace py = pybind11;

namespace duckmodule {

// The Python-visible name of the module.
constexpr const char* kModuleName = "vaex";

// Imports the module (the interpreter must be running).
py::module_ import();

// What a Python frame holds: the frame, changed in place by drop, rename and
// column assignment.
struct PyFrame {
    std::shared_ptr<DuckFrame> frame;
};

// A column expression: SQL over a row set, with a frame over the same rows to
// evaluate it, and the text it prints as.
struct PyExpr {
    DuckFrame origin;
    DuckExpr expr;
    std::string label;
    bool isColumn = false;
    duckdb_type type = DUCKDB_TYPE_INVALID;
    duckdb_type typeOf();
};

// A new Python frame.
py::object wrap(DuckFrame frame);
// The frame of a Python frame of this module, or nullptr.
DuckFrame* unwrap(const py::handle& h);

// The library-wide limits of printed frames.
struct DisplayLimits {
    long max_rows = 10;
    long max_columns = 20;
};
DisplayLimits& display();

// The printed form of a frame: all rows when there are at most max_rows, else
// the first and last max_rows/2 with "..." between, labelled by position;
// columns cut at max_columns as pandas cuts them.
std::string printFrame(const DuckFrame& frame);
std::string printExpr(PyExpr& e);

// Parts of the module, each in its own file.
void bindFrame(py::module_& m, py::module_& dataframe);
void bindExpression(py::module_& m, py::module_& expression);
// frame.viz (histogram, heatmap) and the binned counts they draw.
void bindPlots(py::module_& m, py::module_& dataframe);
// An HDF5 file in pandas' layout, read a piece at a time without loading
// any stored object that could run code.
DuckFrame readHdf5(const std::string& path);
// Writes a frame in the format `format` ("csv", "parquet", "json", "hdf5") to
// path, through a temporary file in the same folder renamed over it at the end.
void exportFrame(const DuckFrame& frame, const std::string& path, const std::string& format,
                 const py::dict& options = py::dict());
// The format exportFrame writes for a file named path, by its extension
// (csv, txt and tsv: "csv"; parquet; json; hdf5 and h5: "hdf5"); other
// extensions throw ValueError naming what is missing or that the type is
// not written.
std::string exportFormatOf(const std::string& path);

}  // namespace duckmodule
