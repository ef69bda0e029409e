// The frame library ("vaex" in the embedded interpreter) with a scope that
// has it, pandas and numpy, and a folder for the files a test writes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/testutil.h"
#include "mycore/DuckFrameModule.h"
#include "myutil/pyhost.h"

class DuckTest : public testing::Test {
protected:
    void SetUp() override {
        scope_ = py::dict();
        scope_["__builtins__"] = py::module_::import("builtins");
        scope_["vaex"] = duckmodule::import();
        scope_["pd"] = py::module_::import("pandas");
        scope_["np"] = py::module_::import("numpy");
        dir_ = std::filesystem::temp_directory_path() /
               ("duckframe-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        scope_["folder"] = dir_.string();
    }
    void TearDown() override {
        scope_ = py::dict();
        std::filesystem::remove_all(dir_);
    }

    py::object py(const std::string& expr) { return pyhost::run(expr, "eval", scope_, scope_); }
    void run(const std::string& code) { pyhost::run(code, "exec", scope_, scope_); }
    std::string str(const std::string& expr) { return pyhost::str(py(expr)); }
    // Writes bytes to a file of the test's folder and answers its path.
    std::string file(const std::string& name, const std::string& bytes) {
        std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string path(const std::string& name) { return (dir_ / name).string(); }

    py::dict scope_;
    std::filesystem::path dir_;
};
