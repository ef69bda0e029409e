// Engine side of the value types: how a frame handle, a column label, a
// parameter map and a result stand as interpreter values. Only mycore/ (and
// tests of it) include this header; everything here needs the interpreter's
// lock, except where a function says otherwise.
//
// Inside an engine, a result is still the interpreter's dict (PyResult) with
// the keys "result", "status", "info", "newname", "open_filenames" and
// "newfilename" (see mycore/OperationResult.h for their meaning); the pyresult
// helpers make and read such dicts, and result() turns one into the value the
// interface answers.
#pragma once

#include <string>
#include <vector>

#include "mycore/ColumnLabel.h"
#include "mycore/FrameHandle.h"
#include "mycore/OperationResult.h"
#include "mycore/ParamMap.h"
#include "myutil/pyhost.h"

// A Python value that takes the lock itself to let go of its object.
struct PyHeld {
    py::object object;
    explicit PyHeld(py::object o) : object(std::move(o)) {}
    ~PyHeld();
    PyHeld(const PyHeld&) = delete;
    PyHeld& operator=(const PyHeld&) = delete;
};

struct FrameHandle::Impl : PyHeld {
    using PyHeld::PyHeld;
};

struct ColumnLabel::Impl : PyHeld {
    Impl(py::object o, std::string text, std::string repr, bool isText)
        : PyHeld(std::move(o)), text(std::move(text)), repr(std::move(repr)), isText(isText) {}
    std::string text, repr;
    bool isText;
};

namespace pyvalues {

// A handle of the object (None gives an empty handle).
FrameHandle handle(const py::object& frame);
// The object of a handle (None for an empty one).
py::object object(const FrameHandle& h);

// A label read from the interpreter (its text and repr made now).
ColumnLabel label(const py::handle& value);
py::object object(const ColumnLabel& l);
// Every element of an iterable as a label.
ColumnLabels labels(const py::handle& iterable);
// The labels as a list (the very objects).
py::list list(const ColumnLabels& labels);

// The dict a map stands for: the one place where a request becomes params_dict.
py::dict pyParams(const ParamMap& map);
py::object pyValue(const ParamValue& value);
// A map read from a dict: None, bool, int, float, str, lists of texts and
// lists of other values (as labels), dicts (nested), other values as frames.
ParamMap paramsFrom(const py::dict& dict);
ParamValue valueFrom(const py::handle& value);

}  // namespace pyvalues

// ---- results inside an engine

using PyResult = py::dict;

namespace pyresult {

inline constexpr const char* kResult = "result";
inline constexpr const char* kStatus = "status";
inline constexpr const char* kInfo = "info";
inline constexpr const char* kNewname = "newname";
inline constexpr const char* kOpenFilenames = "open_filenames";
inline constexpr const char* kNewfilename = "newfilename";

inline constexpr const char* kOK = "OK";
inline constexpr const char* kOKStatus = "OK_Status";
inline constexpr const char* kOKCommand = "OK_Command";
inline constexpr const char* kOKOpenFiles = "OK_OpenFiles";
inline constexpr const char* kException = "Exception";

// {"result": kind, "status": status}
PyResult make(const std::string& kind, const std::string& status);
// {"result": kind, "status": status, "info": info}; info a frame name or a frame.
PyResult make(const std::string& kind, const std::string& status, const py::object& info);
PyResult make(const std::string& kind, const std::string& status, const std::string& info);
// A derived frame registered as name:
// {"result": "OK", "status": status, "info": name, "newname": name}
PyResult newFrame(const std::string& status, const std::string& name);
// {"result": "Exception", "status": status}
PyResult exception(const std::string& status);

bool has(const PyResult& r, const char* key);
// The value under key, or None when absent.
py::object get(const PyResult& r, const char* key);
// The value under key as a text; "" when absent or not a text.
std::string text(const PyResult& r, const char* key);
inline std::string kind(const PyResult& r) { return text(r, kResult); }
inline std::string status(const PyResult& r) { return text(r, kStatus); }
bool infoIsName(const PyResult& r);
inline std::string infoName(const PyResult& r) { return text(r, kInfo); }

// The value a dict result stands for.
OperationResult result(const PyResult& r);
// The dict a value stands for (keys in the order of printed()).
PyResult dict(const OperationResult& r);

}  // namespace pyresult
