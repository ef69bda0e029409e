/*
 * Hosts the embedded Python interpreter: starts it isolated from the user's environment, runs code
 * and callbacks in it and shuts it down. g_running tells the lock wrappers and the error reporters
 * whether there is an interpreter whose lock can be taken. Helper modules are built on first use
 * from sources held in the program and kept until stop(), which runs the registered clean-ups,
 * last one first, before it finalizes the interpreter.
 */
#include "myutil/pyhost.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

#include "myutil/pysources.h"

namespace pyhost {
namespace {

bool g_running = false;
// A function-local static exists from its first use, so clean-ups can be registered whatever the
// order of static initialisation.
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

// The package that holds the program's own modules.
constexpr const char* kPackage = "zerav";

// Does by hand what an import would do: makes the module object, enters it in sys.modules, then
// runs the compiled source in its dictionary. Filling linecache lets tracebacks quote source lines
// although the import system loaded no file.
py::module_ loadModule(const ModuleSource& source) {
    py::dict modules = py::module_::import("sys").attr("modules");
    py::object moduleType = py::module_::import("types").attr("ModuleType");
    // The parent package is made once, with the first module. Its empty __path__ marks it as a
    // package without giving the import system any folder to search.
    if (!modules.contains(kPackage)) {
        py::object package = moduleType(kPackage);
        package.attr("__path__") = py::list();
        modules[kPackage] = package;
    }
    const std::string fullName = std::string(kPackage) + "." + std::string(source.name);
    py::str file(source.file.data(), source.file.size());
    py::str text(source.text.data(), source.text.size());
    py::module_ module = moduleType(fullName);
    module.attr("__file__") = file;
    module.attr("__package__") = kPackage;
    // Entries without a modification time are never checked against the disk.
    py::module_::import("linecache").attr("cache")[file] =
        py::make_tuple(source.text.size(), py::none(), text.attr("splitlines")(true), file);
    py::object builtins = py::module_::import("builtins");
    // Entered before its code runs, as Python's own import does, so code that looks up its own
    // module finds it. A failed run takes the entry out again, or a later import would get the
    // half-filled module.
    modules[fullName.c_str()] = module;
    try {
        py::object code = builtins.attr("compile")(text, file, "exec");
        builtins.attr("exec")(code, module.attr("__dict__"));
    } catch (...) {
        modules.attr("pop")(fullName, py::none());
        throw;
    }
    // Python's import also sets a submodule as an attribute of its package; attribute access
    // through the package needs it.
    modules[kPackage].attr(py::str(source.name.data(), source.name.size())) = module;
    return module;
}

}  // namespace

void start() {
    if (g_running) return;

    PyPreConfig pre;
    PyPreConfig_InitIsolatedConfig(&pre);
    pre.utf8_mode = 1;  // Chinese file names and printed text need it
    // Has to come before the configuration strings are set, since their bytes are decoded under
    // the mode chosen here.
    check(Py_PreInitialize(&pre), "Python pre-initialisation");

    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    // Leaves signals such as Ctrl-C to the host process.
    config.install_signal_handlers = 0;
    config.safe_path = 1;          // nothing of the current folder on sys.path
    config.parse_argv = 0;
    config.site_import = 1;        // Debian's dist-packages come from site
    config.user_site_directory = 0;
    PyStatus st = PyConfig_SetBytesString(&config, &config.program_name, kInterpreter);
    if (!PyStatus_Exception(st)) st = PyConfig_SetBytesString(&config, &config.executable, kInterpreter);
    if (PyStatus_Exception(st)) {
        // check() throws, so the configuration's memory is freed before it is called.
        PyConfig_Clear(&config);
        check(st, "Python configuration");
    }
    st = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    check(st, "Python initialisation");
    // Set before the imports below, so that stop() can still finalize the interpreter if one of
    // them throws.
    g_running = true;

    py::module_::import("pandas");
    py::module_::import("numpy");
    // pandas' table of minimum reader versions asks for xlrd 2; Debian's xlrd 1.2
    // reads .xls sheets well, so the entry is lowered before the first read.
    try {
        py::object versions = py::module_::import("pandas.compat._optional").attr("VERSIONS");
        if (versions.contains("xlrd")) versions["xlrd"] = "1.2.0";
    } catch (const std::exception&) {
        // a pandas without that table checks no versions
    }
    helperModule("printing").attr("prepare")();
}

bool running() { return g_running; }

void atShutdown(std::function<void()> fn) { cleanups().push_back(std::move(fn)); }

void stop() {
    if (!g_running) return;
    auto& v = cleanups();
    // Each entry is removed before it runs, so a clean-up may register another and the loop will
    // reach it. A standard exception is reported and the remaining clean-ups still run.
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

// Returns null when there is no interpreter or this thread does not hold the lock, and
// reacquireLock() then does nothing. A real token must go back on the thread that got it.
void* releaseLock() {
    if (!g_running || !PyGILState_Check()) return nullptr;
    return PyEval_SaveThread();
}

void reacquireLock(void* token) {
    if (token) PyEval_RestoreThread(static_cast<PyThreadState*>(token));
}

// Only a Python error turns into false; other C++ exceptions pass through to the caller. The lock
// is taken outside the try block because building the trace still needs it.
bool runLocked(const std::function<void()>& fn, std::string* trace) {
    if (!g_running) {
        fn();
        return true;
    }
    py::gil_scoped_acquire gil;
    try {
        fn();
    } catch (py::error_already_set& e) {
        if (trace) *trace = errorTrace(e);
        return false;
    }
    return true;
}

// Mode "eval" returns the value of the expression. The other path leaves its results in the given
// dictionaries and returns None.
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

py::module_ helperModule(std::string_view name) {
    // Holds raw pointers so that static destruction at process exit, after the interpreter is
    // gone, drops no Python references; the clean-up below deletes them in time.
    static std::map<std::string, py::module_*, std::less<>> loaded;
    auto it = loaded.find(name);
    if (it != loaded.end()) return *it->second;
    for (const ModuleSource& source : moduleSources()) {
        if (source.name != name) continue;
        auto* module = new py::module_(loadModule(source));
        loaded.emplace(std::string(name), module);
        // The size is 1 only after the first load since the map was last empty, so the clean-up is
        // registered once for each run of the interpreter.
        if (loaded.size() == 1)
            atShutdown([] {
                for (auto& entry : loaded) delete entry.second;
                loaded.clear();
            });
        return *module;
    }
    throw std::out_of_range("the program has no Python module named " + std::string(name));
}

std::string errorMessage(const py::error_already_set& e) {
    try {
        py::str text(e.value());
        // An exception without text of its own (MemoryError, a bare
        // KeyboardInterrupt) is named by its type.
        if (py::len(text.attr("strip")()) == 0) return py::str(e.type().attr("__name__")).cast<std::string>();
        return text.cast<std::string>();
    } catch (...) {
        // Asking for the text may itself raise, for instance in an exception's own __str__; what()
        // then stands in.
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

std::string messageOf(const std::exception& e) {
    auto* pe = dynamic_cast<const py::error_already_set*>(&e);
    if (!pe) return e.what();
    // Without an interpreter no Python code can build the text, so what() has to do.
    if (!g_running) return pe->what();
    py::gil_scoped_acquire gil;
    return errorMessage(*pe);
}

// Unlike runLocked(), lets Python errors travel on to the caller.
void withLock(const std::function<void()>& fn) {
    if (!g_running) {
        fn();
        return;
    }
    py::gil_scoped_acquire gil;
    fn();
}

void routeLogging(int level, const std::string& filename) {
    py::gil_scoped_acquire gil;
    py::module_ logging = py::module_::import("logging");
    py::object handler;
    if (filename.empty())
        handler = logging.attr("StreamHandler")(py::module_::import("sys").attr("__stderr__"));
    else
        handler = logging.attr("FileHandler")(filename, py::arg("encoding") = "utf-8");
    handler.attr("setFormatter")(logging.attr("Formatter")("%(asctime)s::%(levelname)s::%(message)s"));
    py::object rootLog = logging.attr("getLogger")();
    rootLog.attr("addHandler")(handler);
    rootLog.attr("setLevel")(level);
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
    // Uses the C stream, so the report appears even while sys.stderr is captured or after the
    // interpreter has ended.
    std::fprintf(stderr, "Error in %s:\n%s", where, text.c_str());
    std::fflush(stderr);
}

std::string repr(const py::handle& h) { return py::repr(h).cast<std::string>(); }
std::string str(const py::handle& h) { return py::str(h).cast<std::string>(); }

}  // namespace pyhost
