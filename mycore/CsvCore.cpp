#include "mycore/CsvCore.h"

#include <stdexcept>

#include "myutil/cancel.h"

namespace {

// What commands see as `self`. It refers to the engine while the engine lives;
// a reference kept beyond that (in a frame's attributes, say) fails cleanly.
struct EngineRef {
    CsvCore* engine = nullptr;
    CsvCore& get() const {
        if (!engine) throw std::runtime_error("the data engine has been closed");
        return *engine;
    }
};

// Placeholder replacement by the interpreter's tokenizer, so that only whole
// names are replaced. Under Python 3.11 an f-string is one STRING token: the
// expressions in its replacement fields are handled one by one.
constexpr const char* kReplaceCode = R"PY(
import io, tokenize

def _field_end(body, i):
    # body[i] opens a replacement field: (end of its expression, its closing brace)
    depth = 0
    quote = None
    j = i + 1
    expr_end = None
    while j < len(body):
        c = body[j]
        if quote:
            if body.startswith(quote, j):
                j += len(quote)
                quote = None
            else:
                j += 1
            continue
        if c in '\'"':
            quote = body[j:j + 3] if body[j:j + 3] in ("'''", '"""') else c
            j += len(quote)
            continue
        if c in '([{':
            depth += 1
        elif c in ')]':
            depth -= 1
        elif c == '}':
            if depth == 0:
                return (expr_end if expr_end is not None else j), j
            depth -= 1
        elif depth == 0 and expr_end is None:
            if (c == '!' and not body.startswith('!=', j)) or c == ':':
                expr_end = j
        j += 1
    return None, None

def _fstring_body(body, key, ref):
    out = []
    i = 0
    while i < len(body):
        if body.startswith('{{', i) or body.startswith('}}', i):
            out.append(body[i:i + 2])
            i += 2
        elif body[i] == '{':
            expr_end, end = _field_end(body, i)
            if end is None:
                out.append(body[i:])
                break
            out.append('{')
            out.append(replace_names(body[i + 1:expr_end], key, ref))
            out.append(_fstring_body(body[expr_end:end], key, ref))
            out.append('}')
            i = end + 1
        else:
            out.append(body[i])
            i += 1
    return ''.join(out)

def _fstring(token, key, ref):
    n = 0
    while token[n] not in '\'"':
        n += 1
    if 'f' not in token[:n].lower():
        return token
    q = 3 if token[n:n + 3] in ("'''", '"""') else 1
    body = token[n + q:len(token) - q]
    return token[:n + q] + _fstring_body(body, key, ref) + token[len(token) - q:]

_SKIP = (tokenize.NL, tokenize.COMMENT, tokenize.INDENT, tokenize.DEDENT)

def replace_names(text, key, ref):
    tokens = []
    try:
        for tok in tokenize.generate_tokens(io.StringIO(text).readline):
            tokens.append(tok)
    except (tokenize.TokenError, SyntaxError):
        pass  # text that does not tokenize to its end will not compile either
    starts = [0]
    for line in io.StringIO(text).readlines():
        starts.append(starts[-1] + len(line))
    def offset(pos):
        return starts[pos[0] - 1] + pos[1]
    significant = [t for t in tokens if t.type not in _SKIP]
    edits = []
    brackets = []
    for k, tok in enumerate(significant):
        if tok.type == tokenize.OP:
            if tok.string in '([{':
                brackets.append(tok.string)
            elif tok.string in ')]}' and brackets:
                brackets.pop()
        elif tok.type == tokenize.NAME and tok.string == key:
            before = significant[k - 1] if k else None
            after = significant[k + 1] if k + 1 < len(significant) else None
            if before is not None and before.type == tokenize.OP and before.string == '.':
                continue  # an attribute of that name
            if (brackets and brackets[-1] == '(' and after is not None
                    and after.type == tokenize.OP and after.string == '='):
                continue  # a keyword argument of that name
            edits.append((offset(tok.start), offset(tok.end), ref))
        elif tok.type == tokenize.STRING:
            new = _fstring(tok.string, key, ref)
            if new != tok.string:
                edits.append((offset(tok.start), offset(tok.end), new))
    for a, b, new in reversed(edits):
        text = text[:a] + new + text[b:]
    return text

def replace_placeholder(text, key, ref):
    if not key:
        return text
    if not key.isidentifier():
        return text.replace(key, ref)
    return replace_names(text, key, ref)
)PY";

py::object replaceFunction() {
    // Made once per interpreter; it lives until the interpreter ends.
    static py::object* fn = nullptr;
    if (!fn) {
        py::dict ns;
        ns["__builtins__"] = py::module_::import("builtins");
        pyhost::run(kReplaceCode, "exec", ns, ns);
        fn = new py::object(ns["replace_placeholder"]);
        pyhost::atShutdown([] {
            delete fn;
            fn = nullptr;
        });
    }
    return *fn;
}

}  // namespace

PYBIND11_EMBEDDED_MODULE(zerav_engine, m) {
    py::class_<EngineRef>(m, "Engine")
        .def_property_readonly("dataframe_dicts", [](const EngineRef& r) { return r.get().dataframe_dicts; })
        .def_property_readonly("row_number_current", [](const EngineRef& r) { return r.get().row_number_current; })
        .def_property_readonly("row_show_numbers", [](const EngineRef& r) { return r.get().row_show_numbers; })
        .def_property_readonly("column_show_numbers",
                               [](const EngineRef& r) { return r.get().column_show_numbers; })
        .def("GetDataFrameFromDicts",
             [](const EngineRef& r, const std::string& filename) { return r.get().GetDataFrameFromDicts(filename); })
        .def("__repr__", [](const EngineRef& r) {
            return std::string(r.engine ? "<data engine>" : "<data engine (closed)>");
        });
}

CsvCore::CsvCore() {
    module_globals_["__builtins__"] = py::module_::import("builtins");
}

CsvCore::~CsvCore() {
    if (!Py_IsInitialized()) {
        // The interpreter has gone: the Python values can no longer be released.
        dataframe_dicts.release();
        module_globals_.release();
        self_.release();
        return;
    }
    py::gil_scoped_acquire gil;
    if (self_) self_.cast<EngineRef&>().engine = nullptr;
    // The engine owns its frames: they go with it (released here, under the GIL).
    dataframe_dicts.clear();
    py::object registry(std::move(dataframe_dicts));
    py::object globals(std::move(module_globals_));
    py::object self(std::move(self_));
}

void CsvCore::setgui(const TextLookup* gui) { mygui = gui; }

py::object CsvCore::GetDataFrameFromDicts(const std::string& filename) const {
    py::str key(filename);
    if (!dataframe_dicts.contains(key)) return py::none();
    return dataframe_dicts[key];
}

void CsvCore::ReleaseDataFrameFromDicts(const std::string& filename) {
    py::str key(filename);
    if (dataframe_dicts.contains(key)) dataframe_dicts.attr("pop")(key);
}

bool CsvCore::ModifyDataFrameKeyFromDict(const std::string& filename, const std::string& to_filename) {
    py::str from(filename), to(to_filename);
    if (!dataframe_dicts.contains(from) || dataframe_dicts.contains(to)) return false;
    py::object df = dataframe_dicts.attr("pop")(from);
    dataframe_dicts[to] = df;
    return true;
}

py::object CsvCore::GetPrintText_DataFrameFromDicts(const std::string& filename) {
    py::object df = GetDataFrameFromDicts(filename);
    if (df.is_none()) return df;
    return select_data(df);
}

std::string CsvCore::replacePlaceholder(const std::string& text, const std::string& key, const std::string& ref) {
    if (key.empty()) return text;
    return replaceFunction()(text, key, ref).cast<std::string>();
}

py::object CsvCore::pySelf() {
    if (!self_) {
        py::module_::import("zerav_engine");  // registers the Engine type
        self_ = py::cast(EngineRef{this});
    }
    return self_;
}

std::string CsvCore::languageWord(const std::string& section, const std::string& key, const std::string& def) const {
    if (!mygui) return def;
    return mygui->getLanguageWord(section, key, def);
}

std::string CsvCore::errorText(const std::exception& e) {
    if (auto* pe = dynamic_cast<const py::error_already_set*>(&e)) return pyhost::errorMessage(*pe);
    return e.what();
}

OperationResult CsvCore::failure(const std::string& filename, const std::string& message) const {
    return opresult::exception(filename + statusWord("wrong_info", "错误，信息:\n") + message + "\n");
}

OperationResult CsvCore::guarded(const std::string& filename, const std::function<OperationResult()>& work) const {
    try {
        return work();
    } catch (const std::exception& e) {
        return failure(filename, errorText(e));
    } catch (...) {
        return failure(filename, "unknown error");
    }
}

OperationResult CsvCore::OpenConcatDataFiles(const std::vector<std::string>& filenames, const py::dict&) {
    return notAvailable("OpenDataFiles (open_concat_files)", filenames.empty() ? std::string() : filenames.front());
}

OperationResult CsvCore::notAvailable(const char* operation, const std::string& filename) const {
    return failure(filename, std::string(operation) + ": this operation is not available yet");
}

py::object CsvCore::frame(const std::string& filename) const {
    return dataframe_dicts[py::str(filename)];
}

void CsvCore::store(const std::string& filename, const py::object& value) {
    cancel::commitPoint();
    dataframe_dicts[py::str(filename)] = value;
}

void CsvCore::printLine(const std::string& line) {
    py::module_::import("sys").attr("stdout").attr("write")(line + "\n");
}
