// The one embedded Python interpreter of the process, and the one place where
// command text is compiled and run.
#pragma once

#include <pybind11/embed.h>

#include "myutil/pyhost_control.h"

#include <functional>
#include <string>
#include <string_view>

namespace py = pybind11;

namespace pyhost {

// compile(text, "<string>", mode) then eval/exec with the given tables, the
// way the interpreter's own eval/exec do it (blanks around an expression are
// stripped for "eval"). mode is "eval" or "exec". Returns the value for "eval",
// None for "exec". Python failures arrive as py::error_already_set.
py::object run(const std::string& text, const std::string& mode, const py::object& globals,
               const py::object& locals);

// The program's own Python module `name` (mycore/python/<name>.py, built into
// the program): loaded once per interpreter as the module "zerav.<name>" (in
// sys.modules, kept until the interpreter ends). Its code is compiled under its
// file name and its lines are known to linecache, so that a trace or a warning
// names the file and the line. Fails with std::out_of_range for a name no
// module has, and with the module's own failure when it cannot be loaded.
// Called with the interpreter's lock held, like every call into Python.
py::module_ helperModule(std::string_view name);

// str() of the exception value: the message a user sees; the exception's
// type name when that text is empty or blank.
std::string errorMessage(const py::error_already_set& e);
// The formatted trace of the exception, as the interpreter prints it.
std::string errorTrace(const py::error_already_set& e);

// The printed forms made by the interpreter.
std::string repr(const py::handle& h);
std::string str(const py::handle& h);

}  // namespace pyhost
