/*
 * Answers each question with the interpreter's own function and reduces the result to a plain
 * value before the lock is released. Failures differ: wholeNumber() absorbs only ValueError, the
 * next three functions take any Python error as a no, and jsonValueText() lets it reach the
 * caller.
 */
#include "mycore/pyreading.h"

#include "mycore/PyValues.h"
#include "myutil/pytext.h"

namespace pyreading {

std::optional<ParamValue> wholeNumber(const std::string& text) {
    py::gil_scoped_acquire gil;
    try {
        py::object v = py::module_::import("builtins").attr("int")(py::str(text));
        return pyvalues::valueFrom(v);
    } catch (py::error_already_set& e) {
        // ValueError: not a whole number (UnicodeDecodeError is one too).
        if (e.matches(PyExc_ValueError)) return std::nullopt;
        throw;
    }
}

std::optional<double> floatNumber(const std::string& text) {
    py::gil_scoped_acquire gil;
    try {
        // "nan" and "inf" are read too, so the result need not be finite.
        return py::module_::import("builtins").attr("float")(py::str(text)).cast<double>();
    } catch (const py::error_already_set&) {
        return std::nullopt;
    }
}

std::optional<LiteralKind> literalKind(const std::string& text) {
    py::gil_scoped_acquire gil;
    // Declared after gil, so it is destroyed while the lock is still held.
    py::object v;
    try {
        v = py::module_::import("ast").attr("literal_eval")(pytext::strip(text));
    } catch (const py::error_already_set&) {
        return std::nullopt;
    }
    // Python's bool derives from int, so PyLong_Check accepts True as well; this test must come
    // first.
    if (PyBool_Check(v.ptr())) return LiteralKind::Bool;
    if (PyLong_Check(v.ptr())) return LiteralKind::Int;
    if (PyFloat_Check(v.ptr())) return LiteralKind::Float;
    return LiteralKind::Other;
}

bool isExpression(const std::string& text) {
    py::gil_scoped_acquire gil;
    try {
        // Compiled but not run: an undefined name passes, while "x = 1" fails in eval mode.
        py::module_::import("builtins").attr("compile")(pytext::strip(text), "<string>", "eval");
        return true;
    } catch (const py::error_already_set&) {
        return false;
    }
}

std::string jsonValueText(const std::string& json) {
    py::gil_scoped_acquire gil;
    return pyhost::repr(py::module_::import("json").attr("loads")(json));
}

}  // namespace pyreading
