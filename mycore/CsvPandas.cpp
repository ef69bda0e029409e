/*
 * Sets up the pandas engine and answers small lookups on open frames. The constructor fills
 * module_globals_ with helper modules and leaves None for the data-frame libraries; bindCore, run
 * from setUp, then replaces np and pd. Code that goes through pd() needs that step first, since
 * None has no get_option or set_option. The accessors fetch a frame by file name and turn a
 * failure into an empty answer.
 */
#include "mycore/CsvPandas.h"

#include "myutil/detect_file_encoding.h"
#include "myutil/getPrintText.h"

CsvPandas::CsvPandas() {
    module_globals_["__name__"] = "mycore.CsvPandas";
    // Bound by the first construction.
    module_globals_["np"] = py::none();
    module_globals_["pd"] = py::none();
    module_globals_["xorbits"] = py::none();
    // Further names command text may use.
    for (const char* name : {"importlib", "os", "sqlite3", "logging"})
        module_globals_[name] = py::module_::import(name);
    // The printed-output capture and the encoding guess.
    module_globals_["get_text"] = get_text::module();
    module_globals_["mydetect"] = mydetect::module();
    // dbfread is optional: without it DBF is None and construction goes on, whereas a failed
    // import above ends the constructor with an exception.
    try {
        module_globals_["DBF"] = py::module_::import("dbfread").attr("DBF");
    } catch (const py::error_already_set&) {
        module_globals_["DBF"] = py::none();
    }
}

void CsvPandas::setUp(const std::string& core_type) {
    bindCore(core_type);
    // Static, so a repeated setUp adds no second shutdown hook.
    static bool registered = false;
    if (!registered) {
        registered = true;
        pyhost::atShutdown([] {
            // Dropping the instance releases Python references, which needs the interpreter's
            // lock.
            py::gil_scoped_acquire gil;
            CsvPandas::destroy();
        });
    }
}

// The libraries are bound before the options, because setOption reaches them through pd().
void CsvPandas::bindCore(const std::string& core_type) {
    if (core_type == "xorbits") {
        py::module_ xorbits = py::module_::import("xorbits");
        module_globals_["xorbits"] = xorbits;
        module_globals_["np"] = py::module_::import("xorbits.numpy");
        module_globals_["pd"] = py::module_::import("xorbits.pandas");
        xorbits.attr("init")();
        printLine("############# pandas to xorbits ##########");
    } else {
        module_globals_["np"] = py::module_::import("numpy");
        module_globals_["pd"] = py::module_::import("pandas");
        // An unknown core type such as "abc" also gets pandas, but with this line printed;
        // "pandas" itself stays silent.
        if (core_type != "pandas") printLine("############# pandas ##########");
    }
    // Wide (East Asian) characters count as two columns, so that printed frames
    // with Chinese texts line up; no fixed line width; 50 rows and 50 columns.
    setOption("display.unicode.ambiguous_as_wide", py::bool_(true));
    setOption("display.unicode.east_asian_width", py::bool_(true));
    setOption("display.width", py::none());
    setOption("display.max_rows", py::int_(50));
    setOption("display.max_columns", py::int_(50));
}

py::object CsvPandas::getOption(const char* name) const { return pd().attr("get_option")(name); }

void CsvPandas::setOption(const char* name, const py::object& value) const { pd().attr("set_option")(name, value); }

std::string CsvPandas::check_import_core() { return pyhost::repr(pd()); }

py::list CsvPandas::getColumns(const std::string& filename, const py::dict&) {
    try {
        // Python errors arrive as std::exception too, so an empty list can mean a failure or a
        // frame without columns.
        return frame(filename).attr("columns").attr("tolist")();
    } catch (const std::exception&) {
        return py::list();
    }
}

py::object CsvPandas::getDtypes(const std::string& filename, const py::dict&) {
    try {
        return frame(filename).attr("dtypes");
    } catch (const std::exception&) {
        return py::none();
    }
}

py::object CsvPandas::getLineValue(const std::string& filename, const py::dict& params_dict) {
    py::object row_number = params_dict["row_number"];  // required: a missing key is the caller's error
    try {
        // loc looks up by index label, not position: with labels 10 and 20, row_number 1 raises
        // KeyError and the answer is None.
        return frame(filename).attr("loc")[row_number];
    } catch (const std::exception&) {
        return py::none();
    }
}

PyResult CsvPandas::CloseCsv(const std::string& filename, const py::dict&) {
    return guarded(filename, [&] {
        ReleaseDataFrameFromDicts(filename);
        PyResult r;
        r[pyresult::kResult] = pyresult::kOK;
        r[pyresult::kInfo] = filename;
        r[pyresult::kStatus] = filename;
        return r;
    });
}
