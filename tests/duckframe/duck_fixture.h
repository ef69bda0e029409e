// The frame library ("vaex" in the embedded interpreter) with a scope that
// has it, pandas and numpy, and a folder (`folder` in the scope) for the
// files a test writes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/testutil.h"
#include "mycore/DuckFrameModule.h"
#include "myutil/pyhost.h"

class DuckTest : public testing::Test {
protected:
    void SetUp() override {
        scope_["__builtins__"] = py::module_::import("builtins");
        scope_["vaex"] = duckmodule::import();
        scope_["pd"] = py::module_::import("pandas");
        scope_["np"] = py::module_::import("numpy");
        scope_["folder"] = dir_.str();
    }
    void TearDown() override {
        scope_.clear();
        py::module_::import("gc").attr("collect")();
    }

    py::object py(const std::string& expr) { return pyhost::run(expr, "eval", scope_, scope_); }
    void run(const std::string& code) { pyhost::run(code, "exec", scope_, scope_); }
    std::string str(const std::string& expr) { return pyhost::str(py(expr)); }
    // The message of the failure the expression raises, "" when none.
    std::string error(const std::string& expr) {
        try {
            py(expr);
        } catch (const py::error_already_set& e) {
            return pyhost::errorMessage(e);
        }
        return "";
    }
    // The class name of the failure the code raises, "" when none.
    std::string errorType(const std::string& code) {
        try {
            run(code);
        } catch (const py::error_already_set& e) {
            return py::str(e.type().attr("__name__")).cast<std::string>();
        }
        return "";
    }
    // Writes bytes to a file of the test's folder and answers its path.
    std::string file(const std::string& name, const std::string& bytes) {
        testutil::writeFile(dir_.file(name), bytes);
        return dir_.file(name);
    }
    std::string path(const std::string& name) { return dir_.file(name); }

    testutil::TempDir dir_;
    py::dict scope_;
};
