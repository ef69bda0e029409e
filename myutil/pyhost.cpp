#include "myutil/pyhost.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

namespace pyhost {
namespace {

bool g_running = false;
std::vector<std::function<void()>>& cleanups() {
    static std::vector<std::function<void()>> v;
    return v;
}

void check(PyStatus st, const char* what) {
    if (PyStatus_Exception(st)) {
        std::string msg = std::string(what) + ": " + (st.err_msg ? st.err_msg : "failed");
        throw std::runtime_error(msg);
    }
}

constexpr const char* kInterpreter = "/usr/bin/python3.11";

// How pandas prints frames in this program:
// - pandas sizes printed frames to the terminal when it believes it runs in an
//   interactive shell, which it concludes from __main__ having no __file__, as
//   in every embedded interpreter: a wide frame would then be broken into
//   blocks of 80 columns although "display.width" is None. This program is
//   not an interactive shell; pandas is told so (the option
//   "mode.sim_interactive" keeps its meaning).
// - pandas measures every cell's display width under the East Asian options
//   with a per-character look-up, which makes printing a page several times
//   slower than the rest of the formatting. Plain ASCII text is one column per
//   character under any of those options, and other texts repeat (category
//   values, labels): both are answered without the look-up. The widths, and so
//   the printed text, stay exactly what pandas computes.
constexpr const char* kPandasPrinting = R"PY(
def _prepare():
    try:
        import pandas
        from pandas.io.formats import console as _console
        from pandas.io.formats import format as _fmt
    except Exception:
        return
    if not getattr(_console, "_zerav_not_interactive", False):
        def in_interactive_session():
            return bool(pandas.get_option("mode.sim_interactive"))
        _console.in_interactive_session = in_interactive_session
        _console._zerav_not_interactive = True
    cls = getattr(_fmt, "EastAsianTextAdjustment", None)
    if cls is None or getattr(cls, "_zerav_quick_len", False):
        return
    measure = cls.len
    widths = {}
    def len_(self, text):
        if isinstance(text, str):
            if text.isascii():
                return len(text)
            key = (text, self.ambiguous_width)
            w = widths.get(key)
            if w is None:
                if len(widths) > 100000:
                    widths.clear()
                w = widths[key] = measure(self, text)
            return w
        return measure(self, text)
    cls.len = len_
    cls._zerav_quick_len = True
_prepare()
)PY";

}  // namespace

void start() {
    if (g_running) return;

    PyPreConfig pre;
    PyPreConfig_InitIsolatedConfig(&pre);
    pre.utf8_mode = 1;  // Chinese file names and printed text need it
    check(Py_PreInitialize(&pre), "Python pre-initialisation");

    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.install_signal_handlers = 0;
    config.safe_path = 1;          // nothing of the current folder on sys.path
    config.parse_argv = 0;
    config.site_import = 1;        // Debian's dist-packages come from site
    config.user_site_directory = 0;
    PyStatus st = PyConfig_SetBytesString(&config, &config.program_name, kInterpreter);
    if (!PyStatus_Exception(st)) st = PyConfig_SetBytesString(&config, &config.executable, kInterpreter);
    if (PyStatus_Exception(st)) {
        PyConfig_Clear(&config);
        check(st, "Python configuration");
    }
    st = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    check(st, "Python initialisation");
    g_running = true;

    // pandas' table of minimum reader versions asks for xlrd 2; Debian's xlrd 1.2
    // reads .xls sheets well, so the entry is lowered before the first read.
    py::exec(R"(
import pandas, numpy
try:
    import pandas.compat._optional as _opt
    if 'xlrd' in _opt.VERSIONS:
        _opt.VERSIONS['xlrd'] = '1.2.0'
    del _opt
except Exception:
    pass
)");
    py::dict g;
    g["__builtins__"] = py::module_::import("builtins");
    run(kPandasPrinting, "exec", g, g);
}

bool running() { return g_running; }

void atShutdown(std::function<void()> fn) { cleanups().push_back(std::move(fn)); }

void stop() {
    if (!g_running) return;
    auto& v = cleanups();
    while (!v.empty()) {
        auto fn = std::move(v.back());
        v.pop_back();
        try {
            fn();
        } catch (const std::exception& e) {
            reportToStderr(e, "shutdown");
        }
    }
    py::finalize_interpreter();
    g_running = false;
}

py::object run(const std::string& text, const std::string& mode, const py::object& globals,
               const py::object& locals) {
    py::object builtins = py::module_::import("builtins");
    // eval() of a text skips the blanks and tabs in front of it; compile() does not.
    size_t skip = 0;
    if (mode == "eval")
        while (skip < text.size() && (text[skip] == ' ' || text[skip] == '\t')) ++skip;
    py::object code = builtins.attr("compile")(py::str(text.substr(skip)), "<string>", mode);
    if (mode == "eval") return builtins.attr("eval")(code, globals, locals);
    builtins.attr("exec")(code, globals, locals);
    return py::none();
}

py::dict& helperNamespace(const char* name, const char* code) {
    static std::map<std::string, py::dict*> made;
    auto it = made.find(name);
    if (it != made.end()) return *it->second;
    auto* ns = new py::dict();
    (*ns)["__builtins__"] = py::module_::import("builtins");
    (*ns)["__name__"] = name;
    try {
        run(code, "exec", *ns, *ns);
    } catch (...) {
        delete ns;
        throw;
    }
    made[name] = ns;
    atShutdown([key = std::string(name)] {
        auto found = made.find(key);
        if (found == made.end()) return;
        delete found->second;
        made.erase(found);
    });
    return *ns;
}

std::string errorMessage(const py::error_already_set& e) {
    try {
        return py::str(e.value()).cast<std::string>();
    } catch (...) {
        return e.what();
    }
}

std::string errorTrace(const py::error_already_set& e) {
    try {
        py::object tb = py::module_::import("traceback");
        py::list lines = tb.attr("format_exception")(e.type(), e.value(), e.trace());
        std::string out;
        for (auto l : lines) out += l.cast<std::string>();
        return out;
    } catch (...) {
        return std::string(e.what()) + "\n";
    }
}

void reportToStderr(const std::exception& e, const char* where) {
    std::string text;
    if (auto* pe = dynamic_cast<const py::error_already_set*>(&e)) {
        if (g_running) {
            py::gil_scoped_acquire gil;
            text = errorTrace(*pe);
        } else {
            text = std::string(pe->what()) + "\n";
        }
    } else {
        text = std::string(e.what()) + "\n";
    }
    std::fprintf(stderr, "Error in %s:\n%s", where, text.c_str());
    std::fflush(stderr);
}

std::string repr(const py::handle& h) { return py::repr(h).cast<std::string>(); }
std::string str(const py::handle& h) { return py::str(h).cast<std::string>(); }

}  // namespace pyhost
