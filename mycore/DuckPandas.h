// Where frames meet pandas: rows read from DuckDB become pandas frames (for a
// page, a whole frame on request, a column's values), and pandas frames or
// sequences of values become tables of the run's database.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <string>
#include <vector>

#include "mycore/DuckFrame.h"

namespace py = pybind11;

namespace duckpandas {

// The result's columns as a pandas frame with the given names, labelled by
// position from `firstLabel`: whole numbers with missing values as float64,
// flags with missing values as objects, text as objects (missing: NaN), dates
// and times as datetime64[ns]. Reads the result to its end.
py::object toPandas(DuckResult& result, const std::vector<std::string>& names, int64_t firstLabel = 0);
// The first column's values as Python objects (missing: None for text and
// flags, NaN for numbers, NaT for times).
py::list toList(DuckResult& result);

// A pandas frame as a new table (columns typed from their dtypes; object
// columns by their values). Column labels become texts.
DuckFrame fromPandas(const py::handle& frame);
// A pandas Series, numpy array, list or other sequence as a one-column frame.
DuckFrame fromValues(const py::handle& values);

// Runs `run(view)` while the temporary view `view` (columns c0, c1, ...)
// shows `columns`: a sequence of (type word, values, missing) tuples as
// mycore/DuckArrays.h describes them, all of one length. Nothing is copied
// into a table: DuckDB's threads read the numpy arrays where they are, in
// batches that keep the rows' order (a COPY of the view writes in parallel),
// and each text is made UTF-8 once per object, on threads of its own, before
// `run`. The view can be read once; it is dropped afterwards.
// A cell of a "str" column that is no str (of a "bytes" column: no bytes)
// where it is not missing, a text holding a lone surrogate (no UTF-8 form),
// or columns of different lengths throw std::invalid_argument naming the
// column by its label (`labels`, in column order; its view name where none is
// given), and `run` is not called. Needs the interpreter's lock.
void withColumnsView(const py::handle& columns, const std::vector<std::string>& labels,
                     const std::function<void(const std::string& view)>& run);

}  // namespace duckpandas
