/*
 * Hands each call to the Python module op_support and brings its results, and its Refused
 * exception, back as C++ types.
 */
#include "mycore/CsvPandas_opsupport.h"

#include <stdexcept>

namespace opsupport {

namespace {

py::module_ support() { return pyhost::helperModule("op_support"); }

}  // namespace

std::string literal(const py::handle& value) {
    // The helper must answer with a text even for "no literal": None would fail this cast.
    return support().attr("literal")(value).cast<std::string>();
}

py::object callStrict(const std::string& what, const py::object& fn, const py::tuple& args, const py::dict& kwargs) {
    return support().attr("call_strict")(fn, args, kwargs, what);
}

RowValues convertRow(const py::object& df, const py::object& values, const std::string& refused) {
    py::module_ ns = support();
    try {
        py::tuple r = ns.attr("convert_row")(df, values, refused);
        return RowValues{r[0], r[1]};
    } catch (py::error_already_set& e) {
        // Only Refused becomes the C++ exception; other Python errors travel on unchanged.
        if (e.matches(ns.attr("Refused"))) throw RowValueRefused(pyhost::errorMessage(e));
        throw;
    }
}

}  // namespace opsupport
