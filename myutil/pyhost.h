// The one embedded Python interpreter of the process, and the one place where
// command text is compiled and run.
#pragma once

#include <pybind11/embed.h>

#include <functional>
#include <string>
#include <string_view>

namespace py = pybind11;

namespace pyhost {

// Starts the interpreter once per process: isolated, UTF-8 mode, no signal
// handlers, Debian's interpreter as sys.executable, nothing of the program's or
// the working folder on sys.path. Imports pandas and numpy and prepares the
// readers (the .xls reader's version entry). Safe to call again: it does nothing.
void start();

// True between start() and stop().
bool running();

// Runs the registered clean-ups (in reverse order), then finalizes the
// interpreter. Objects that hold Python values must be released through
// atShutdown, since they cannot outlive the interpreter.
void stop();
void atShutdown(std::function<void()> fn);

// The interpreter's lock, for another host that waits (the window's event
// loop) or calls back into the program. releaseLock gives it up when this
// thread holds it and answers the token reacquireLock takes back (nullptr,
// doing nothing, otherwise). runLocked runs fn holding it: a Python failure is
// answered as false with its trace in *trace, any other failure passes through.
// Without a running interpreter there is no lock and fn simply runs.
void* releaseLock();
void reacquireLock(void* token);
bool runLocked(const std::function<void()>& fn, std::string* trace);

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

// Writes an exception of any kind and its trace to standard error (never
// through PyErr_Print, which would end the process on SystemExit).
void reportToStderr(const std::exception& e, const char* where);

// The printed forms made by the interpreter.
std::string repr(const py::handle& h);
std::string str(const py::handle& h);

}  // namespace pyhost
