/*
 * Swaps the interpreter's sys.stdout and sys.stderr for in-memory sinks and turns what they gather
 * into a counted-lines text. The GetPrint constructor saves both streams and installs the sinks;
 * end() puts the streams back, at the latest from the destructor. The getters keep no link to
 * their own sinks but look up what sys holds at that moment, so they have to be called before the
 * capture ends. The counting is done in format() on code points, and the std::string entry points
 * convert from and to UTF-8 around it.
 */
#include "myutil/getPrintText.h"

#include <memory>

#include "myutil/pytext.h"

namespace {

// ---- texts between the interpreter and code points ----

std::u32string toU32(const py::handle& s) {
    // The copy is owned here and must go back through PyMem_Free. The length is taken from the str
    // object, not from the terminating null, so embedded nulls survive.
    Py_UCS4* data = PyUnicode_AsUCS4Copy(s.ptr());
    if (!data) throw py::error_already_set();
    std::u32string out(reinterpret_cast<const char32_t*>(data), static_cast<std::size_t>(PyUnicode_GetLength(s.ptr())));
    PyMem_Free(data);
    return out;
}

// Goes through the 4-byte kind rather than UTF-8, so lone surrogates pass unchanged. The new
// reference is stolen by the py::str; borrowing it would leak the object.
py::str fromU32(const std::u32string& s) {
    PyObject* o = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, s.data(), static_cast<Py_ssize_t>(s.size()));
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(o);
}

// UTF-8 from C++; bytes that are not UTF-8 are kept as escaped surrogates.
py::str fromUtf8(const std::string& s) {
    // The byte 0xFF becomes U+DCFF here, and toUtf8() turns it back into 0xFF, so such text makes
    // the round trip unchanged.
    PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(o);
}

// The first try restores escaped bytes but fails on other lone surrogates such as U+D800; the
// second then encodes the whole text again with "?" for each surrogate. Each failure clears the
// pending Python error, and an empty string is returned when both fail.
std::string toUtf8(const py::handle& s) {
    for (const char* errors : {"surrogateescape", "replace"}) {
        PyObject* b = PyUnicode_AsEncodedString(s.ptr(), "utf-8", errors);
        if (b) {
            std::string out(PyBytes_AS_STRING(b), static_cast<std::size_t>(PyBytes_GET_SIZE(b)));
            Py_DECREF(b);
            return out;
        }
        PyErr_Clear();
    }
    return {};
}

// For text that is all blanks a reaches b, the second loop does not run and the result is empty.
std::u32string strip(const std::u32string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && pytext::isSpace(s[a])) ++a;
    while (b > a && pytext::isSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Gives one entry more than there are line feeds: "a\n" yields "a" and "", and an empty text
// yields one empty line. A carriage return stays part of its line.
std::vector<std::u32string> splitLines(const std::u32string& s) {
    std::vector<std::u32string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = s.find(U'\n', start);
        if (nl == std::u32string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, nl - start));
        start = nl + 1;
    }
}

// Thrown and caught inside format(), both for a malformed literal and for bytes that are not
// UTF-8.
struct BadLiteral {};

// The counted-lines form. trim: whether plain text is trimmed before it is split.
py::str format(const py::str& text, bool trim) {
    const std::u32string t = toU32(text);
    // The trimmed copy serves only as a test here: blank text answers "0" in both modes, even
    // where the untrimmed form would count several empty lines.
    if (strip(t).empty()) return py::str("0");
    std::size_t count = 0;
    std::u32string formatted;
    try {
        std::u32string body;
        // The first character of the untrimmed text decides, and it exists because blank text has
        // already returned. With a blank in front of the b the text counts as plain, while an
        // ordinary word such as "bad" takes the literal path and fails there.
        if (t[0] == U'b') {
            std::string bytes;
            if (!get_text::parseBytesLiteral(t, bytes)) throw BadLiteral{};
            PyObject* decoded = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "strict");
            if (!decoded) {
                PyErr_Clear();
                throw BadLiteral{};
            }
            // A decoded literal is trimmed whatever trim says. The literal b'' leaves an empty
            // body, which still counts as one line and gives "1\n".
            body = strip(toU32(py::reinterpret_steal<py::str>(decoded)));
        } else {
            body = trim ? strip(t) : t;
        }
        // For " x\ny\n" the trimmed form is "2\nx\ny"; untrimmed it is "3\n x\ny\n", the third
        // line being the empty one after the last line feed.
        for (const std::u32string& line : splitLines(body)) {
            ++count;
            formatted += U'\n';
            formatted += line;
        }
    } catch (const BadLiteral&) {
        // The notice goes to whatever sys.stdout is now, so during a capture it lands in the sink
        // and shows up in later reads of the output. The answer uses t, copied earlier, and is not
        // affected.
        try {
            py::module_::import("sys").attr("stdout").attr("write")(
                py::str("获取到的行数信息有误： ") + text + py::str("\n"));
        } catch (const py::error_already_set&) {
            // nowhere to say it: the answer below still tells
        }
        count = 0;
        // The untrimmed text follows the digit without a line feed: "bad" gives "0bad".
        formatted = t;
    }
    std::string digits = std::to_string(count);
    return fromU32(std::u32string(digits.begin(), digits.end()) + formatted);
}

// The import runs the embedded module's set-up on first use; pybind11 must have registered
// TextArea before one can be made or recognised.
py::object sinkType() {
    return py::module_::import("zerav_getPrintText").attr("TextArea");
}

// Calling the Python type makes the interpreter the owner, so the sink lives as long as sys or
// other code refers to it.
py::object newSink() { return sinkType()(); }

// The buffer of the stream installed as sys.<name>, when it is a sink.
py::str installedBuffer(const char* name) {
    py::object stream = py::module_::import("sys").attr(name);
    // Python code may have installed a stream of its own, and after a capture the earlier one is
    // back. The cast below would throw on such an object, so its type is tested first.
    if (!py::isinstance(stream, sinkType())) return py::str("");
    return stream.cast<TextArea&>().buffer();
}

}  // namespace

// ---------------------------------------------------------------- TextArea

TextArea::TextArea() = default;

// Small prints cost one list append each, and the joining waits for a read. The cached text must
// be dropped here, or buffer() would go on returning the old one.
void TextArea::write(const py::str& text) {
    pieces_.append(text);
    joined_ = py::object();
}

// A null joined_ means that no cache exists. An empty text is a real object and is cached like any
// other, so repeated reads without a write between them join once.
py::str TextArea::buffer() const {
    if (!joined_) joined_ = py::str("").attr("join")(pieces_);
    return joined_;
}

// ---------------------------------------------------------------- GetPrint

GetPrint::GetPrint() {
    py::module_ sys = py::module_::import("sys");
    save_stderr = sys.attr("stderr");
    save_stdout = sys.attr("stdout");
    // Both sinks are made before either stream is replaced, so an exception here leaves sys
    // untouched. That matters because the destructor does not run for an object whose constructor
    // threw.
    py::object err = newSink();
    py::object out = newSink();
    sys.attr("stderr") = err;
    sys.attr("stdout") = out;
    installed_ = true;
}

// Clearing the flag first makes a second call return at once, so the destructor after a with-block
// cannot overwrite streams installed since. The C API is used for the restore because it reports
// failure by return value, and this runs in a destructor.
void GetPrint::end() {
    if (!installed_) return;
    installed_ = false;
    // A capture that outlives the interpreter has no sys left to restore.
    if (!Py_IsInitialized()) return;
    // A Python error in flight (the capture may end while one unwinds) is kept.
    PyObject *type, *value, *trace;
    PyErr_Fetch(&type, &value, &trace);
    if (PyObject* sys = PyImport_AddModule("sys")) {  // borrowed
        // Each failure is cleared on its own, so trouble with stderr does not keep stdout from
        // being restored.
        if (PyObject_SetAttrString(sys, "stderr", save_stderr.ptr()) != 0) PyErr_Clear();
        if (PyObject_SetAttrString(sys, "stdout", save_stdout.ptr()) != 0) PyErr_Clear();
    } else {
        PyErr_Clear();
    }
    // Hands back the three references taken by the fetch; when no error was pending they are null
    // and the indicator stays clear.
    PyErr_Restore(type, value, trace);
}

GetPrint::~GetPrint() { end(); }

// These getters read no state of the object they are called on. With nested captures, each of them
// sees the innermost sinks, the ones sys holds now.
std::string GetPrint::getErrText() const { return toUtf8(installedBuffer("stderr")); }
std::string GetPrint::getOutText() const { return toUtf8(installedBuffer("stdout")); }
std::string GetPrint::getFormatErrText() const { return toUtf8(format(installedBuffer("stderr"), true)); }
std::string GetPrint::getFormatOutText() const { return toUtf8(format(installedBuffer("stdout"), true)); }
std::string GetPrint::getFormatOutText_() const { return toUtf8(format(installedBuffer("stdout"), false)); }

std::string GetPrint::getFormatText(const std::string& text) { return toUtf8(format(fromUtf8(text), true)); }
std::string GetPrint::getFormatText_(const std::string& text) { return toUtf8(format(fromUtf8(text), false)); }
py::str GetPrint::getFormatText(const py::str& text) { return format(text, true); }
py::str GetPrint::getFormatText_(const py::str& text) { return format(text, false); }

// ---------------------------------------------------------------- helpers

namespace get_text {

// Scans once: prefix and quote, body up to the matching quote, then the blank tail. On false, out
// may hold the bytes decoded so far, so callers must not use it.
bool parseBytesLiteral(const std::u32string& t, std::string& out) {
    out.clear();
    const std::size_t n = t.size();
    // The shortest literal, b'', has three characters.
    if (n < 3 || t[0] != U'b' || (t[1] != U'\'' && t[1] != U'"')) return false;
    const char32_t quote = t[1];
    auto isOct = [](char32_t c) { return c >= U'0' && c <= U'7'; };
    auto hexVal = [](char32_t c) -> int {
        if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
        if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
        if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
        return -1;
    };
    // A character that may stand for its own byte.
    auto plain = [](char32_t c) { return c < 0x80 && c != 0 && c != U'\r' && c != U'\n'; };
    std::size_t i = 2;
    for (;;) {
        if (i >= n) return false;  // no closing quote
        const char32_t c = t[i];
        // Only the opening kind of quote ends the body, so b"it's" keeps its apostrophe.
        if (c == quote) {
            ++i;
            break;
        }
        if (c != U'\\') {
            if (!plain(c)) return false;
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (i + 1 >= n) return false;
        const char32_t d = t[i + 1];
        i += 2;
        switch (d) {
            case U'\\': out.push_back('\\'); break;
            case U'\'': out.push_back('\''); break;
            case U'"': out.push_back('"'); break;
            case U'a': out.push_back('\a'); break;
            case U'b': out.push_back('\b'); break;
            case U'f': out.push_back('\f'); break;
            case U'n': out.push_back('\n'); break;
            case U'r': out.push_back('\r'); break;
            case U't': out.push_back('\t'); break;
            case U'v': out.push_back('\v'); break;
            case U'\n': break;  // a continued line
            // Exactly two hex digits are required: \x41 gives 4 * 16 + 1 = 65, the letter A.
            case U'x': {
                if (i + 1 >= n) return false;
                int hi = hexVal(t[i]), lo = hexVal(t[i + 1]);
                if (hi < 0 || lo < 0) return false;
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                break;
            }
            default:
                // Takes at most three octal digits, this one and two more. \1014 gives 65 and then
                // a plain "4"; \777 gives 511, which is cut to 255.
                if (isOct(d)) {
                    unsigned v = static_cast<unsigned>(d - U'0');
                    for (int k = 0; k < 2 && i < n && isOct(t[i]); ++k, ++i) v = v * 8 + static_cast<unsigned>(t[i] - U'0');
                    out.push_back(static_cast<char>(v % 256));
                } else {
                    // An unknown escape keeps its backslash, as in Python: \q yields two bytes.
                    if (!plain(d)) return false;
                    out.push_back('\\');
                    out.push_back(static_cast<char>(d));
                }
        }
    }
    // print() leaves a line feed after the literal, so blanks may follow; anything else, such as a
    // second literal, makes the text no literal.
    for (; i < n; ++i)
        if (t[i] != U' ' && t[i] != U'\t' && t[i] != U'\r' && t[i] != U'\n') return false;
    return true;
}

}  // namespace get_text

PYBIND11_EMBEDDED_MODULE(zerav_getPrintText, m) {
    m.doc() = "Captures what the interpreter prints to sys.stdout and sys.stderr.";
    py::class_<TextArea>(m, "TextArea")
        .def(py::init<>())
        .def(
            "write",
            [](TextArea& t, const py::object& text, const py::args&, const py::kwargs&) {
                // The argument is taken as a plain object so that this check words the TypeError,
                // instead of pybind11 reporting an overload mismatch.
                if (!py::isinstance<py::str>(text))
                    throw py::type_error("write() argument must be str, not " +
                                         py::str(py::type::handle_of(text).attr("__name__")).cast<std::string>());
                t.write(py::reinterpret_borrow<py::str>(text));
            },
            py::arg("text"))
        .def("flush", [](TextArea&) {})
        .def("writable", [](TextArea&) { return true; })
        .def("isatty", [](TextArea&) { return false; })
        .def_property_readonly("encoding", [](TextArea&) { return "utf-8"; })
        .def_property_readonly("buffer", &TextArea::buffer);
    // The Python getters return str straight from format() or the sink, without the UTF-8 step of
    // the C++ ones, so lone surrogates reach the caller unchanged.
    py::class_<GetPrint>(m, "GetPrint")
        .def(py::init<>())
        .def_readonly("save_stderr", &GetPrint::save_stderr)
        .def_readonly("save_stdout", &GetPrint::save_stdout)
        .def("getErrText", [](const GetPrint&) { return installedBuffer("stderr"); })
        .def("getOutText", [](const GetPrint&) { return installedBuffer("stdout"); })
        .def("getFormatErrText", [](const GetPrint&) { return format(installedBuffer("stderr"), true); })
        .def("getFormatOutText", [](const GetPrint&) { return format(installedBuffer("stdout"), true); })
        .def("getFormatOutText_", [](const GetPrint&) { return format(installedBuffer("stdout"), false); })
        .def("getFormatText", [](const GetPrint&, const py::str& text) { return format(text, true); },
             py::arg("text"))
        .def("getFormatText_", [](const GetPrint&, const py::str& text) { return format(text, false); },
             py::arg("text"))
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](GetPrint& g, const py::args&) {
            // The streams come back here even if Python keeps the object longer. Returning false
            // lets an exception from the with-block carry on.
            g.end();
            return false;
        });
}

namespace get_text {
py::module_ module() { return py::module_::import("zerav_getPrintText"); }
}  // namespace get_text
