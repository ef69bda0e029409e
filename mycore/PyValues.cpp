/*
 * Carries values between Python objects and the typed requests and results, in both directions.
 * Requests go out through pyParams and pyValue, with paramsFrom and valueFrom as the way back;
 * result and dict do the same for answers. Frames and labels travel as handles on a held Python
 * object. The destructor, label comparison and the printing functions that call Python take the
 * interpreter's lock themselves, while the pyvalues and pyresult functions take none and need a
 * caller that holds it.
 */
#include "mycore/PyValues.h"

#include <climits>

PyHeld::~PyHeld() {
    if (!Py_IsInitialized()) {
        // The interpreter has gone: the value can no longer be released.
        object.release();
        // The pointer has been given up, so the member's own destructor finds null and makes no
        // Python call.
        return;
    }
    py::gil_scoped_acquire gil;
    // Emptied here because the member is destroyed only after gil has gone out of scope; the
    // reference must be dropped while the lock is still held.
    object = py::object();
}

// Compares object identity, not contents, so it needs no lock: two handles made separately from
// one frame match, two equal copies of a frame do not. Two empty handles match.
bool FrameHandle::sameFrame(const FrameHandle& other) const {
    if (!impl_ || !other.impl_) return !impl_ && !other.impl_;
    return impl_->object.ptr() == other.impl_->object.ptr();
}

const std::string& ColumnLabel::text() const {
    static const std::string none;
    return impl_ ? impl_->text : none;
}

const std::string& ColumnLabel::repr() const {
    // An empty label prints as None, in line with object(), which turns it into Python's None.
    // Being static, the text outlives the call that returns a reference to it.
    static const std::string none = "None";
    return impl_ ? impl_->repr : none;
}

bool ColumnLabel::isText() const { return impl_ && impl_->isText; }

bool ColumnLabel::operator==(const ColumnLabel& other) const {
    if (!impl_ || !other.impl_) return !impl_ && !other.impl_;
    // Labels that share one impl are answered without waiting for the lock.
    if (impl_ == other.impl_) return true;
    py::gil_scoped_acquire gil;
    // Python's own equality decides, so the labels 1 and 1.0 are equal while 1 and '1' are not. A
    // raised exception is reported as -1.
    const int eq = PyObject_RichCompareBool(impl_->object.ptr(), other.impl_->object.ptr(), Py_EQ);
    if (eq < 0) {
        // A comparison that raised counts as unequal; an error left pending would surface in some
        // later, unrelated Python call.
        PyErr_Clear();
        return false;
    }
    return eq == 1;
}

// Works from the reprs stored in the labels, so it needs no lock. The labels 'a' and 1 give ['a',
// 1], and no labels give [].
std::string printed(const ColumnLabels& labels) {
    std::string out = "[";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i) out += ", ";
        out += labels[i].repr();
    }
    return out + "]";
}

std::string printed(const ParamMap& map) {
    py::gil_scoped_acquire gil;
    return pyhost::repr(pyvalues::pyParams(map));
}

std::string printedTuple(const std::vector<std::string>& texts) {
    py::gil_scoped_acquire gil;
    // A real tuple is built so that Python's own form comes out, including the trailing comma of a
    // single entry: ('a',).
    py::tuple t(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) t[i] = py::str(texts[i]);
    return pyhost::repr(t);
}

std::string printed(const OperationResult& result) {
    py::gil_scoped_acquire gil;
    return pyhost::repr(pyresult::dict(result));
}

namespace pyvalues {

// Null and None both become the empty handle, which object() turns back into None.
FrameHandle handle(const py::object& frame) {
    if (!frame || frame.is_none()) return {};
    return FrameHandle(std::make_shared<FrameHandle::Impl>(frame));
}

py::object object(const FrameHandle& h) { return h.empty() ? py::none() : h.impl()->object; }

// Text and repr are computed once here, under the caller's lock, so that reading them later needs
// none. The labels 5 and '5' share the text 5; repr and isText keep them apart. If str() raises,
// the repr serves as the text.
ColumnLabel label(const py::handle& value) {
    py::object o = py::reinterpret_borrow<py::object>(value);
    const std::string repr = pyhost::repr(o);
    std::string text;
    try {
        text = py::str(o).cast<std::string>();
    } catch (const py::error_already_set&) {
        text = repr;
    }
    return ColumnLabel(std::make_shared<ColumnLabel::Impl>(o, text, repr, PyUnicode_Check(o.ptr()) != 0));
}

py::object object(const ColumnLabel& l) { return l.empty() ? py::none() : l.impl()->object; }

ColumnLabels labels(const py::handle& iterable) {
    ColumnLabels out;
    for (const auto& v : py::reinterpret_borrow<py::iterable>(iterable)) out.push_back(label(v));
    return out;
}

py::list list(const ColumnLabels& labels) {
    py::list l;
    for (const auto& c : labels) l.append(object(c));
    return l;
}

// One overload for each kind of value, so a kind added to ParamValue needs its own here. Nested
// maps recurse through pyParams.
py::object pyValue(const ParamValue& value) {
    struct Visit {
        py::object operator()(std::monostate) const { return py::none(); }
        py::object operator()(bool b) const { return py::bool_(b); }
        py::object operator()(std::int64_t i) const { return py::int_(i); }
        py::object operator()(const WideInt& w) const {
            // The call returns a new reference, hence steal; borrowing it would leak the integer.
            return py::reinterpret_steal<py::object>(PyLong_FromString(w.digits.c_str(), nullptr, 10));
        }
        py::object operator()(double d) const { return py::float_(d); }
        py::object operator()(const std::string& s) const { return py::str(s); }
        py::object operator()(const std::vector<std::string>& l) const {
            py::list out;
            for (const auto& s : l) out.append(py::str(s));
            return out;
        }
        py::object operator()(const ColumnLabels& l) const { return list(l); }
        py::object operator()(const FrameHandle& f) const { return object(f); }
        // A null nested map becomes None rather than an empty dict.
        py::object operator()(const ParamValue::Nested& m) const {
            return m ? py::object(pyParams(*m)) : py::object(py::none());
        }
        py::object operator()(const ParamMapList& l) const {
            py::list out;
            for (const auto& m : l) out.append(pyParams(m));
            return out;
        }
        py::object operator()(const LabelTexts& m) const {
            py::dict out;
            // The key is the label's own object, so a column labelled with the integer 5 is not
            // turned into '5'.
            for (const auto& [label, text] : m) out[object(label)] = py::str(text);
            return out;
        }
    };
    return std::visit(Visit{}, value.v);
}

py::dict pyParams(const ParamMap& map) {
    py::dict d;
    for (const auto& [k, v] : map.entries()) d[py::str(k)] = pyValue(v);
    return d;
}

// The exact type checks matter: an instance of a subclass, such as numpy's float64, fails them and
// is carried as the object itself, keeping its type. Tuples take that path too.
ParamValue valueFrom(const py::handle& value) {
    if (value.is_none()) return {};
    if (PyBool_Check(value.ptr())) return ParamValue(value.ptr() == Py_True);
    if (PyLong_CheckExact(value.ptr())) {
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        // -1 is both a valid value and the error mark, so PyErr_Occurred tells them apart.
        // 9223372036854775808, one above the 64-bit range, sets overflow and is kept as decimal
        // digits, which pyValue parses back.
        if (!overflow && !(n == -1 && PyErr_Occurred())) return ParamValue(n);
        PyErr_Clear();
        return ParamValue(WideInt{pyhost::str(value)});
    }
    if (PyFloat_CheckExact(value.ptr())) return ParamValue(PyFloat_AsDouble(value.ptr()));
    if (PyUnicode_CheckExact(value.ptr())) return ParamValue(value.cast<std::string>());
    if (PyList_CheckExact(value.ptr())) {
        py::list l = py::reinterpret_borrow<py::list>(value);
        // One element that is not an exact str sends the whole list to labels, which keep each
        // element's type: [1, 'a'] stays as it is. An empty list counts as texts.
        bool texts = true;
        for (const auto& e : l)
            if (!PyUnicode_CheckExact(e.ptr())) texts = false;
        if (texts) {
            std::vector<std::string> out;
            for (const auto& e : l) out.push_back(e.cast<std::string>());
            return ParamValue(std::move(out));
        }
        return ParamValue(labels(l));
    }
    if (PyDict_CheckExact(value.ptr())) return ParamValue(paramsFrom(py::reinterpret_borrow<py::dict>(value)));
    // Any other value is carried as it is.
    return ParamValue(FrameHandle(std::make_shared<FrameHandle::Impl>(py::reinterpret_borrow<py::object>(value))));
}

// Keys become texts, so a dict keyed by 1 comes back from pyParams keyed by '1'.
ParamMap paramsFrom(const py::dict& dict) {
    ParamMap m;
    for (const auto& [k, v] : dict) m.set(pyhost::str(k), valueFrom(v));
    return m;
}

}  // namespace pyvalues

namespace pyresult {

PyResult make(const std::string& kind, const std::string& status) {
    PyResult r;
    r[kResult] = kind;
    r[kStatus] = status;
    return r;
}

PyResult make(const std::string& kind, const std::string& status, const py::object& info) {
    PyResult r = make(kind, status);
    r[kInfo] = info;
    return r;
}

PyResult make(const std::string& kind, const std::string& status, const std::string& info) {
    return make(kind, status, py::object(py::str(info)));
}

// The name goes in twice, as the info and under kNewname, so result() fills both fields.
PyResult newFrame(const std::string& status, const std::string& name) {
    PyResult r = make(kOK, status, name);
    r[kNewname] = name;
    return r;
}

PyResult exception(const std::string& status) { return make(kException, status); }

bool has(const PyResult& r, const char* key) { return r.contains(key); }

// A missing key and a stored None look the same here; use has() where the difference counts.
py::object get(const PyResult& r, const char* key) {
    if (!r.contains(key)) return py::none();
    return r[key];
}

std::string text(const PyResult& r, const char* key) {
    if (!r.contains(key)) return {};
    py::object v = r[key];
    // A value that is not a str gives an empty text; it is not converted.
    if (!py::isinstance<py::str>(v)) return {};
    return v.cast<std::string>();
}

bool infoIsName(const PyResult& r) { return r.contains(kInfo) && py::isinstance<py::str>(r[kInfo]); }

// The kind is read first because it decides how status and info are read: only OK_OpenFiles takes
// dicts apart, entry by entry. Under another kind a status dict becomes its printed text and an
// info dict a single handle.
OperationResult result(const PyResult& r) {
    OperationResult out;
    out.kind = kindFromText(kind(r));
    const py::object status = get(r, kStatus);
    const py::object info = get(r, kInfo);
    if (out.kind == ResultKind::OK_OpenFiles && py::isinstance<py::dict>(status)) {
        for (const auto& [k, v] : py::reinterpret_borrow<py::dict>(status))
            out.statuses.emplace_back(pyhost::str(k), pyhost::str(v));
    } else if (!status.is_none()) {
        out.status = pyhost::str(status);
    }
    if (out.kind == ResultKind::OK_OpenFiles && py::isinstance<py::dict>(info)) {
        for (const auto& [k, v] : py::reinterpret_borrow<py::dict>(info)) {
            ResultInfo one;
            if (py::isinstance<py::str>(v))
                one = v.cast<std::string>();
            else if (!v.is_none())
                one = pyvalues::handle(py::reinterpret_borrow<py::object>(v));
            out.infos.emplace_back(pyhost::str(k), std::move(one));
        }
    } else if (py::isinstance<py::str>(info)) {
        out.info = info.cast<std::string>();
    } else if (!info.is_none()) {
        out.info = pyvalues::handle(info);
    }
    // Tested by presence, so that an absent key leaves the field unset instead of holding the text
    // of None.
    if (has(r, kNewname)) out.newname = pyhost::str(get(r, kNewname));
    if (has(r, kNewfilename)) out.newfilename = pyhost::str(get(r, kNewfilename));
    if (has(r, kOpenFilenames))
        for (const auto& n : py::reinterpret_borrow<py::iterable>(get(r, kOpenFilenames)))
            out.open_filenames.push_back(pyhost::str(n));
    return out;
}

// The reverse of result(). An OK_OpenFiles answer without per-file entries falls back to the
// single status and info, and an info that is neither a text nor a frame leaves its key out.
PyResult dict(const OperationResult& r) {
    PyResult d;
    d[kResult] = kindText(r.kind);
    if (r.kind == ResultKind::OK_OpenFiles && !r.statuses.empty()) {
        py::dict s;
        for (const auto& [k, v] : r.statuses) s[py::str(k)] = v;
        d[kStatus] = s;
    } else {
        d[kStatus] = r.status;
    }
    if (r.kind == ResultKind::OK_OpenFiles && !r.infos.empty()) {
        py::dict i;
        for (const auto& [k, v] : r.infos) {
            if (const auto* name = std::get_if<std::string>(&v))
                i[py::str(k)] = *name;
            else if (const auto* frame = std::get_if<FrameHandle>(&v))
                i[py::str(k)] = pyvalues::object(*frame);
            else
                i[py::str(k)] = py::none();
        }
        d[kInfo] = i;
    } else if (const auto* name = std::get_if<std::string>(&r.info)) {
        d[kInfo] = *name;
    } else if (const auto* frame = std::get_if<FrameHandle>(&r.info)) {
        d[kInfo] = pyvalues::object(*frame);
    }
    if (r.newname) d[kNewname] = *r.newname;
    // OK_OpenFiles gets the list even when it is empty, so the key is there for that kind; other
    // kinds carry it only when it has names.
    if (r.kind == ResultKind::OK_OpenFiles || !r.open_filenames.empty()) {
        py::list l;
        for (const auto& n : r.open_filenames) l.append(n);
        d[kOpenFilenames] = l;
    }
    if (r.newfilename) d[kNewfilename] = *r.newfilename;
    return d;
}

}  // namespace pyresult
