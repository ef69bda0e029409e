// The engine with the default (Chinese) texts, an empty registry, paging and
// print limits as after start-up.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/testutil.h"
#include "mycore/CsvPandas.h"

class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        CsvPandas& e = CsvPandas::construct();
        e.setgui(&texts_);
        e.dataframe_dicts.clear();
        e.row_number_current = 0;
        e.row_show_numbers = 20;
        e.column_show_numbers = 50;
        e.PandasDefaultShow("", py::dict());
        scope_ = py::dict();
        scope_["__builtins__"] = py::module_::import("builtins");
        scope_["pd"] = py::module_::import("pandas");
        scope_["np"] = py::module_::import("numpy");
    }
    void TearDown() override { eng().dataframe_dicts.clear(); }

    CsvPandas& eng() { return CsvPandas::instance(); }
    // A Python value made by an expression over pd and np (and earlier names).
    py::object py(const std::string& expr) { return pyhost::run(expr, "eval", scope_, scope_); }
    void pyExec(const std::string& code) { pyhost::run(code, "exec", scope_, scope_); }
    void bind(const std::string& name, const py::object& v) { scope_[py::str(name)] = v; }
    // Registers the frame made by expr under name.
    py::object put(const std::string& name, const std::string& expr) {
        py::object df = py(expr);
        eng().dataframe_dicts[py::str(name)] = df;
        return df;
    }
    py::object get(const std::string& name) { return eng().GetDataFrameFromDicts(name); }
    bool has(const std::string& name) { return eng().dataframe_dicts.contains(py::str(name)); }
    std::string option(const char* name) {
        return pyhost::str(py::module_::import("pandas").attr("get_option")(name));
    }

    testutil::DefaultTexts texts_;
    py::dict scope_;
};
