/*
 * Reads and edits Python data frames through pybind11, turning labels and cells into UTF-8
 * strings. Calls touch Python objects, so the caller must hold the GIL. slice() picks a block by
 * position, with separate paths for vaex and for frames with iloc; cells() passes that block to a
 * Python helper and copies out the texts. setCell() leaves the change to another helper and
 * reports a refusal as a message instead of an exception.
 */
#include "mycore/FrameAccess.h"

#include <algorithm>

#include "myutil/utf8.h"

namespace {

// A lone surrogate (or anything past U+10FFFF) is written as U+FFFD.
void appendCodePoint(std::string& out, Py_UCS4 cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    utf8::append(out, cp);
}

bool isVaexFrame(const py::handle& data) {
    py::object mod = py::type::handle_of(data).attr("__module__");
    std::string m = py::str(mod).cast<std::string>();
    // The test is for the package itself or a module inside it: "vaex.dataframe" matches,
    // "vaexlike" does not.
    return m == "vaex" || m.rfind("vaex.", 0) == 0;
}

py::slice positions(long long a, long long b) {
    return py::slice(static_cast<ssize_t>(a), static_cast<ssize_t>(b), 1);
}

}  // namespace

std::string pyTextUtf8(const py::handle& h) {
    py::object text = PyUnicode_Check(h.ptr()) ? py::reinterpret_borrow<py::object>(h) : py::object(py::str(h));
    PyObject* o = text.ptr();
    Py_ssize_t n = 0;
    // The explicit length keeps text with embedded NUL characters whole.
    if (const char* s = PyUnicode_AsUTF8AndSize(o, &n)) return std::string(s, static_cast<size_t>(n));
    // The error must be cleared before going on, or it would stay pending and surface in a later,
    // unrelated Python call.
    PyErr_Clear();  // lone surrogates: code point by code point
    const Py_ssize_t len = PyUnicode_GET_LENGTH(o);
    const int kind = PyUnicode_KIND(o);
    const void* d = PyUnicode_DATA(o);
    std::string out;
    out.reserve(static_cast<size_t>(len));
    // The kind is the string's storage width, which PyUnicode_READ needs to find each code point.
    // "a" followed by a lone U+D800 comes out as "a" and U+FFFD.
    for (Py_ssize_t i = 0; i < len; ++i) appendCodePoint(out, PyUnicode_READ(kind, d, i));
    return out;
}

FrameAccess::~FrameAccess() = default;

std::pair<long long, long long> FrameAccess::shape(const py::object& frame) const {
    // A null handle and None both count as an empty frame; anything else must have a shape with
    // two entries.
    if (!frame || frame.is_none()) return {0, 0};
    py::tuple s = frame.attr("shape");
    return {s[0].cast<long long>(), s[1].cast<long long>()};
}

std::string FrameAccess::printed(const py::object& frame) const {
    // What print(frame) writes: str(frame) and a line break.
    return pyTextUtf8(py::str(frame).attr("__add__")("\n"));
}

py::object FrameAccess::slice(const py::object& frame, long long start_row, long long end_row, long long start_col,
                              long long end_col) const {
    if (isVaexFrame(frame)) {
        // vaex columns are selected by name, so the column positions are first turned into a list
        // of names and then applied to the row slice.
        py::list names = frame.attr("get_column_names")();
        py::object cols = names[positions(start_col, end_col)];
        return frame[positions(start_row, end_row)][cols];
    }
    return frame.attr("iloc")[py::make_tuple(positions(start_row, end_row), positions(start_col, end_col))];
}

bool FrameAccess::labels(const py::object& slice, std::vector<std::string>* rows, std::vector<std::string>* columns,
                         long long* levels) const {
    try {
        py::object cols = slice.attr("columns");
        *levels = py::int_(cols.attr("nlevels")).cast<long long>();
        // Level -1 is the innermost one, so columns with several header levels give one label
        // each.
        for (auto l : cols.attr("get_level_values")(-1)) columns->push_back(pyTextUtf8(py::str(l)));
        for (auto l : slice.attr("index")) rows->push_back(pyTextUtf8(py::str(l)));
    } catch (const py::error_already_set&) {
        // The failure may come after some labels were added, so both lists are emptied; this also
        // removes anything the caller had put in them.
        rows->clear();
        columns->clear();
        *levels = 1;
        return false;
    }
    return true;
}

FrameWindow FrameAccess::window(const py::object& frame) const {
    auto impl = std::make_shared<FrameWindow::Impl>();
    // The window keeps a plain pointer to this object, which must therefore outlive it. A null
    // frame is stored as None.
    impl->access = this;
    impl->frame = frame ? frame : py::none();
    return FrameWindow(std::move(impl));
}

// Gives each column its text and the index of the first column with an equal label: labels a, b, a
// give first 0, 1, 0. Equality is Python's, so 1 and 1.0 count as the same label although their
// texts differ.
ColumnChoices FrameAccess::columnChoices(const py::handle& labels) {
    py::list cols(py::reinterpret_borrow<py::object>(labels));
    ColumnChoices out;
    const size_t n = cols.size();
    out.texts.reserve(n);
    out.first.assign(n, 0);
    py::dict seen;
    for (size_t i = 0; i < n; ++i) {
        py::object label = cols[i];
        try {
            out.texts.push_back(py::str(label).cast<std::string>());
        } catch (const py::error_already_set&) {  // its str() fails
            out.texts.push_back(pyhost::repr(label));
        } catch (const py::cast_error&) {  // its text holds a lone surrogate
            out.texts.push_back(pyhost::repr(label));
        }
        py::int_ here(i);
        // Inserts this index if the label is new and otherwise returns the earlier one. The result
        // is a borrowed reference, so it must not be released. An unhashable label fails here.
        PyObject* got = PyDict_SetDefault(seen.ptr(), label.ptr(), here.ptr());
        if (!got) {  // a label that cannot be compared this way stands alone
            PyErr_Clear();
            out.first[i] = static_cast<long long>(i);
            continue;
        }
        out.first[i] = PyLong_AsLongLong(got);
    }
    return out;
}

FrameCells FrameAccess::cells(const py::object& frame, long long start_row, long long end_row, long long start_col,
                              long long end_col) const {
    FrameCells c;
    c.start_row = start_row;
    c.end_row = end_row;
    c.start_col = start_col;
    c.end_col = end_col;
    // The helper receives only the requested block, and its answer is read as row labels, column
    // labels and rows of cells. The cells are stored row after row in one flat list.
    py::tuple read = pyhost::helperModule("grid_cells").attr("cells")(slice(frame, start_row, end_row, start_col, end_col));
    for (auto l : py::list(read[0])) c.row_labels.push_back(pyTextUtf8(l));
    for (auto l : py::list(read[1])) c.column_labels.push_back(pyTextUtf8(l));
    py::list rows(read[2]);
    // A reversed column range would give a negative width, which turns into a huge number as
    // size_t; the max makes it 0.
    c.cells.reserve(rows.size() * static_cast<size_t>(std::max(0LL, end_col - start_col)));
    for (auto r : rows)
        for (auto v : py::list(py::reinterpret_borrow<py::object>(r))) c.cells.push_back(pyTextUtf8(v));
    return c;
}

CellWrite FrameAccess::setCell(const py::object& frame, long long row, long long col, const std::string& text,
                               const std::string& refused) const {
    CellWrite w;
    py::module_ support = pyhost::helperModule("op_support");
    // Reads the cell from the frame when called, so after a refusal it gives the value the frame
    // holds then.
    auto shown = [&] {
        return pyTextUtf8(pyhost::helperModule("grid_cells").attr("printed")(frame.attr("iat")[py::make_tuple(row, col)]));
    };
    // vaex frames are turned away before any helper tries to write, and `shown` is not filled in.
    if (isVaexFrame(frame)) {
        w.message = refused + "the frame cannot be edited in place";
        return w;
    }
    try {
        py::object now = support.attr("set_cell")(frame, row, col, text, refused);
        w.written = true;
        w.shown = pyTextUtf8(pyhost::helperModule("grid_cells").attr("printed")(now));
    } catch (py::error_already_set& e) {
        // Only the helper's own Refused exception becomes a message; other Python errors go on to
        // the caller.
        if (!e.matches(support.attr("Refused"))) throw;
        w.message = pyhost::errorMessage(e);
        w.shown = shown();
    }
    return w;
}
