// The out-of-core engine with the default (Chinese) texts, an empty registry,
// paging as after start-up and the library's default display, and a folder
// for the files a test writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testutil.h"
#include "mycore/CsvVaex.h"
#include "mycore/DuckFrameModule.h"
#include "myutil/getPrintText.h"

class VaexTest : public testing::Test {
protected:
    void SetUp() override {
        CsvVaex& e = CsvVaex::construct();
        e.setgui(&texts_);
        e.dataframe_dicts.clear();
        e.row_number_current = 0;
        e.row_show_numbers = 20;
        e.column_show_numbers = 50;
        e.PandasDefaultShow("", py::dict());
        scope_["__builtins__"] = py::module_::import("builtins");
        scope_["pd"] = py::module_::import("pandas");
        scope_["vaex"] = duckmodule::import();
        scope_["folder"] = dir_.str();
    }
    void TearDown() override {
        eng().dataframe_dicts.clear();
        scope_.clear();
        py::module_::import("gc").attr("collect")();
    }

    CsvVaex& eng() { return CsvVaex::instance(); }
    py::object py(const std::string& expr) { return pyhost::run(expr, "eval", scope_, scope_); }
    void run(const std::string& code) { pyhost::run(code, "exec", scope_, scope_); }
    std::string file(const std::string& name, const std::string& bytes) {
        testutil::writeFile(dir_.file(name), bytes);
        return dir_.file(name);
    }
    std::string path(const std::string& name) { return dir_.file(name); }
    bool has(const std::string& name) { return eng().dataframe_dicts.contains(py::str(name)); }
    py::object frame(const std::string& name) { return eng().dataframe_dicts[py::str(name)]; }
    // A frame of the library with the rows 0..n-1 in column "i" and their
    // squares in "sq", registered under name.
    void putRange(const std::string& name, int n) {
        scope_["n"] = n;
        eng().dataframe_dicts[py::str(name)] =
            py("vaex.from_pandas(pd.DataFrame({'i': range(n), 'sq': [k * k for k in range(n)]}))");
    }
    // The settings as the open dialog gives them under "V" by default.
    static py::dict settings(const std::string& type, const py::object& encoding = py::str("auto_select")) {
        py::dict p;
        p["file_type"] = type;
        p["encoding"] = encoding;
        p["segment"] = ",";
        p["header"] = 0;
        p["on_bad_lines"] = "skip";
        p["engine"] = "python";
        p["convert"] = false;
        return p;
    }
    // Opens with what the interpreter prints captured (and dropped).
    PyResult open(const std::string& p, const py::dict& params) {
        GetPrint quiet;
        return eng().OpenDataFiles(p, params);
    }
    PyResult openCsv(const std::string& p, const py::dict& params) {
        GetPrint quiet;
        return eng().OpenCsv(p, params);
    }
    static std::string status(const PyResult& r) { return pyresult::status(r); }
    static std::string kind(const PyResult& r) { return pyresult::kind(r); }

    testutil::DefaultTexts texts_;
    testutil::TempDir dir_;
    py::dict scope_;
};
