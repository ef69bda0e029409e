// The in-memory engine with the default (Chinese) texts and an empty registry,
// and a Python scope (pd, np, difflib) for making and checking frames.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/testutil.h"
#include "mycore/CsvPandas.h"

class PatternsTest : public testing::Test {
protected:
    void SetUp() override {
        CsvPandas& e = CsvPandas::construct();
        e.setgui(&texts_);
        e.dataframe_dicts.clear();
        scope_ = py::dict();
        scope_["__builtins__"] = py::module_::import("builtins");
        scope_["pd"] = py::module_::import("pandas");
        scope_["np"] = py::module_::import("numpy");
        scope_["difflib"] = py::module_::import("difflib");
    }
    void TearDown() override { eng().dataframe_dicts.clear(); }

    CsvPandas& eng() { return CsvPandas::instance(); }
    // A value made by an expression over the scope.
    py::object py(const std::string& expr) { return pyhost::run(expr, "eval", scope_, scope_); }
    void pyExec(const std::string& code) { pyhost::run(code, "exec", scope_, scope_); }
    void bind(const std::string& name, const py::object& v) { scope_[py::str(name)] = v; }
    // The condition over the scope holds.
    bool holds(const std::string& expr) { return py(expr).cast<bool>(); }
    // Registers the frame made by expr under name and binds it as df.
    py::object put(const std::string& name, const std::string& expr) {
        py::object df = py(expr);
        eng().dataframe_dicts[py::str(name)] = df;
        bind("df", df);
        return df;
    }

    testutil::DefaultTexts texts_;
    py::dict scope_;
};
