// HDF5 files in pandas' layout (HDFStore) into a frame, a piece at a time.
//
// PyTables keeps object columns and some attributes of such files as Python
// pickles, and loading a pickle can run code. An HDF5 file is data: while it
// is read, PyTables loads pickles through an unpickler that rebuilds only
// arrays and plain values (numpy, pandas' time values, built-in containers)
// and refuses everything else.
#include <pybind11/stl.h>

#include "mycore/DuckFrameModule.h"
#include "mycore/DuckPandas.h"

using namespace pybind11::literals;

namespace duckmodule {
namespace {

// What a stored pickle may name.
const std::vector<std::pair<const char*, const char*>> kSafeGlobals = {
    {"numpy.core.multiarray", "_reconstruct"}, {"numpy.core.multiarray", "scalar"},
    {"numpy.core.numeric", "_frombuffer"},     {"numpy", "ndarray"},
    {"numpy", "dtype"},                        {"copyreg", "_reconstructor"},
    {"_codecs", "encode"},                     {"collections", "OrderedDict"},
    {"builtins", "object"},                    {"builtins", "set"},
    {"builtins", "frozenset"},                 {"builtins", "complex"},
    {"builtins", "slice"},                     {"builtins", "range"},
    {"builtins", "bytearray"},                 {"builtins", "list"},
    {"builtins", "dict"},                      {"builtins", "tuple"},
    {"builtins", "str"},                       {"builtins", "bytes"},
    {"builtins", "int"},                       {"builtins", "float"},
    {"builtins", "bool"},                      {"datetime", "datetime"},
    {"datetime", "date"},                      {"datetime", "time"},
    {"datetime", "timedelta"},                 {"datetime", "timezone"},
    {"decimal", "Decimal"},                    {"pandas._libs.tslibs.timestamps", "_unpickle_timestamp"},
    {"pandas._libs.tslibs.timedeltas", "_timedelta_unpickle"},
    {"pandas._libs.tslibs.nattype", "__nat_unpickle"},
};

// A stand-in for the pickle module whose loads() uses the careful unpickler.
py::object carefulPickle() {
    // Builds the replacement in two steps: a subclass of pickle's Unpickler whose find_class is
    // the C++ lambda below, then a namespace whose loads() creates one such unpickler per call.
    // The lambdas hold their own references to the Python objects they use, so the result outlives
    // this function.
    py::module_ pickle = py::module_::import("pickle");
    py::module_ io = py::module_::import("io");
    py::object base = pickle.attr("Unpickler");
    py::object refused = pickle.attr("UnpicklingError");
    py::cpp_function findClass([base, refused](py::object self, const std::string& module, const std::string& name) {
        // Module and name must both match one entry exactly as the pickle gives them. The import
        // itself is left to the base class, so a listed name behaves as in ordinary unpickling.
        for (const auto& [m, n] : kSafeGlobals)
            if (module == m && name == n) return base.attr("find_class")(self, module, name);
        // The Python error is set first because error_already_set takes over the pending one;
        // callers see pickle's own UnpicklingError.
        PyErr_SetString(refused.ptr(), ("the file holds a stored Python object (" + module + "." + name +
                                        ") that could run code when loaded; such objects are not loaded from HDF5 "
                                        "files").c_str());
        throw py::error_already_set();
    });
    py::dict members;
    // A pybind11 function put into a class does not bind self as a Python function does.
    // PyInstanceMethod_New adds that binding; without it find_class would get module and name but
    // no self.
    members["find_class"] = py::reinterpret_steal<py::object>(PyInstanceMethod_New(findClass.ptr()));
    py::object unpickler = py::module_::import("builtins").attr("type")("CarefulUnpickler", py::make_tuple(base), members);
    py::cpp_function loads([unpickler, io](const py::object& data, const py::kwargs& kw) {
        return unpickler(io.attr("BytesIO")(data), **kw).attr("load")();
    });
    py::object ns = py::module_::import("types").attr("SimpleNamespace")();
    ns.attr("loads") = loads;
    // The module attribute is replaced as a whole, so these names are passed through from the real
    // pickle. A name not listed here raises AttributeError on the namespace.
    for (const char* name : {"dumps", "dump", "HIGHEST_PROTOCOL", "DEFAULT_PROTOCOL", "UnpicklingError"})
        ns.attr(name) = pickle.attr(name);
    return ns;
}

}  // namespace

// Reads the first key of the file only. A stored table is fetched in row ranges, each turned into
// a frame and concatenated at the end; other storage is fetched in one go.
DuckFrame readHdf5(const std::string& path) {
    py::module_ tables = py::module_::import("tables");
    py::module_ atom = py::module_::import("tables.atom");
    py::module_ attributes = py::module_::import("tables.attributeset");
    if (!tables.attr("is_hdf5_file")(path).cast<bool>()) throw py::value_error("it is no HDF5 file: " + path);
    // The originals are saved before the swap, and Restore is built before the store is opened, so
    // an exception from HDFStore still puts them back.
    py::object saved1 = atom.attr("pickle"), saved2 = attributes.attr("pickle");
    py::object careful = carefulPickle();
    atom.attr("pickle") = careful;
    attributes.attr("pickle") = careful;
    struct Restore {
        py::module_ a, b;
        py::object s1, s2;
        ~Restore() {
            a.attr("pickle") = s1;
            b.attr("pickle") = s2;
        }
    } restore{atom, attributes, saved1, saved2};

    py::object store = py::module_::import("pandas").attr("HDFStore")(path, "mode"_a = "r");
    // Declared after Restore and so destroyed before it: the store closes while the careful pickle
    // is still in place. A failing close() is swallowed, since an exception leaving a destructor
    // ends the process.
    struct Close {
        py::object s;
        ~Close() {
            try {
                s.attr("close")();
            } catch (...) {
            }
        }
    } close{store};
    py::list keys = store.attr("keys")();
    if (keys.size() == 0)
        throw py::value_error("the HDF5 file holds no table in pandas' layout (other layouts cannot be read here): " +
                              path);
    py::object key = keys[0];
    py::object storer = store.attr("get_storer")(key);
    if (!storer.attr("is_table").cast<bool>()) return duckpandas::fromPandas(store.attr("select")(key));
    int64_t rows = storer.attr("nrows").cast<int64_t>();
    constexpr int64_t kChunk = 500000;
    std::vector<DuckFrame> parts;
    // With 1,200,000 rows the pieces start at 0, 500,000 and 1,000,000, the last one holding
    // 200,000. The b == 0 test lets an empty table through once, so that its columns still arrive.
    for (int64_t b = 0; b < rows || b == 0; b += kChunk) {
        parts.push_back(duckpandas::fromPandas(store.attr("select")(key, "start"_a = b, "stop"_a = b + kChunk)));
        if (rows == 0) break;
    }
    return parts.size() == 1 ? parts[0] : DuckFrame::concat(parts);
}

}  // namespace duckmodule
