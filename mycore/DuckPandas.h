// Where frames meet pandas: rows read from DuckDB become pandas frames (for a
// page, a whole frame on request, a column's values), and pandas frames or
// sequences of values become tables of the run's database.
#pragma once

#include <pybind11/pybind11.h>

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

}  // namespace duckpandas
