/*
 * Serves frames of the engine that command text knows as vaex, and answers questions about them by
 * file name. The constructor fills the globals that command text runs with. The accessors fetch a
 * frame through frame() and must cope with two kinds, library frames and plain pandas ones, which
 * isLibraryFrame tells apart. Their lookup errors become None or an empty list, while CloseCsv
 * runs inside guarded.
 */
#include "mycore/CsvVaex.h"

#include "mycore/DuckDatabase.h"
#include "mycore/DuckFrameModule.h"
#include "myutil/detect_file_encoding.h"
#include "myutil/getPrintText.h"
#include "myutil/log.h"

CsvVaex::CsvVaex() {
    module_globals_["__name__"] = "mycore.CsvVaex";
    // The names command text sees, in the order the engine's unit binds them.
    module_globals_["np"] = py::module_::import("numpy");
    module_globals_["pd"] = py::module_::import("pandas");
    module_globals_["vaex"] = duckmodule::import();
    // dbfread is optional: when its import fails, DBF is still bound, to None, so command text
    // naming it does not hit a NameError.
    try {
        module_globals_["DBF"] = py::module_::import("dbfread").attr("DBF");
    } catch (const py::error_already_set&) {
        module_globals_["DBF"] = py::none();
    }
    module_globals_["logging"] = py::module_::import("logging");
    module_globals_["mydetect"] = mydetect::module();
    module_globals_["get_text"] = get_text::module();
}

void CsvVaex::setUp() {
    // The static flag keeps the shutdown handler to one registration per process, however often
    // this is called.
    static bool registered = false;
    if (!registered) {
        registered = true;
        pyhost::atShutdown([] {
            py::gil_scoped_acquire gil;
            CsvVaex::destroy();
        });
    }
}

void CsvVaex::configure(const DuckSettings& settings) {
    try {
        DuckDatabase::configure(settings);
    } catch (const std::exception& e) {
        zlog::warning(std::string("[OutOfCore] 设置无法使用，使用默认值：") + e.what());
    }
}

std::string CsvVaex::check_import_core() { return pyhost::repr(vaex()); }

bool CsvVaex::isLibraryFrame(const py::handle& value) { return duckmodule::unwrap(value) != nullptr; }

py::object CsvVaex::select_data(const py::object& df) {
    // What print() writes: the printed form and a line break.
    py::str text = py::str(py::str(df).attr("__add__")("\n"));
    py::object split = py::module_::import("re").attr("split");
    py::list rows;
    // Each printed line becomes a row, cut at runs of whitespace: "  0  a b" gives "", "0", "a",
    // "b", so a cell containing a space spreads over two columns. The closing line break adds a
    // last row holding one empty text.
    for (py::handle line : text.attr("split")("\n")) rows.append(split("\\s+", line));
    return pd().attr("DataFrame")(rows);
}

// ---------------------------------------------------------------- accessors

py::object CsvVaex::getDtypes(const std::string& filename, const py::dict&) {
    // Python errors land here too, since pybind11's error_already_set derives from std::exception.
    try {
        return frame(filename).attr("dtypes");
    } catch (const std::exception&) {
        return py::none();
    }
}

py::list CsvVaex::getColumns(const std::string& filename, const py::dict&) {
    try {
        py::object df = frame(filename);
        if (isLibraryFrame(df)) return py::list(df.attr("get_column_names")());
        // the pandas frames some operations keep
        return df.attr("columns").attr("tolist")();
    } catch (const std::exception&) {
        return py::list();
    }
}

py::object CsvVaex::getLineValue(const std::string& filename, const py::dict& params_dict) {
    py::object row_number = params_dict["row_number"];  // required: a missing key is the caller's error
    try {
        py::object df = frame(filename);
        // Converts as int() does: "7" becomes 7, and text that is no number raises, which ends in
        // None below.
        const long long pos = py::int_(row_number).cast<long long>();
        // positions count from 0; one before the first row is outside the frame
        if (pos < 0 || pos >= static_cast<long long>(py::len(df))) return py::none();
        py::list names, values;
        if (isLibraryFrame(df)) {
            names = df.attr("get_column_names")();
            values = df[py::int_(pos)];
        } else {
            names = df.attr("columns").attr("tolist")();
            // A pandas frame needs iloc, because plain indexing would look for a column named pos.
            values = df.attr("iloc")[py::int_(pos)].attr("tolist")();
        }
        py::dict row;
        // Repeated column names collapse to the last value: a, b, a with 1, 2, 3 gives a=3, b=2.
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) row[py::object(names[i])] = py::object(values[i]);
        return row;
    } catch (const std::exception&) {
        return py::none();
    }
}

PyResult CsvVaex::CloseCsv(const std::string& filename, const py::dict&) {
    return guarded(filename, [&] {
        ReleaseDataFrameFromDicts(filename);
        PyResult r;
        r[pyresult::kResult] = pyresult::kOK;
        r[pyresult::kStatus] = filename;
        r[pyresult::kInfo] = filename;
        return r;
    });
}

// ---------------------------------------------------------------- not offered

PyResult CsvVaex::SplitFile(const std::string& filename, const py::dict&) {
    return notAvailable("SplitFile", filename);
}
