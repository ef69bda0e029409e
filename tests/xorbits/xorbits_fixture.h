// Both engines side by side: the in-memory engine ("P") and the accelerated
// engine ("X", on the threaded scheduler), each with the default (Chinese)
// texts and an empty registry. The layer's parallel roads are opened to small
// frames so that the tables below reach them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/testutil.h"
#include "mycore/CsvPandas.h"
#include "mycore/CsvXorbits.h"

class BothEngines : public testing::Test {
protected:
    void SetUp() override {
        CsvXorbits::setRuntime("");
        CsvPandas& p = CsvPandas::construct();
        CsvXorbits& x = CsvXorbits::construct();
        for (PyCore* e : {static_cast<PyCore*>(&p), static_cast<PyCore*>(&x)}) {
            e->setgui(&texts_);
            e->dataframe_dicts.clear();
            e->row_number_current = 0;
            e->row_show_numbers = 20;
            e->column_show_numbers = 50;
            e->PandasDefaultShow("", py::dict());
        }
        scope_ = py::dict();
        scope_["__builtins__"] = py::module_::import("builtins");
        scope_["pd"] = py::module_::import("pandas");
        scope_["np"] = py::module_::import("numpy");
        scope_["xo"] = py::module_::import("xorbits");
        pyExec("xo.options.parallel_rows = 4\nxo.options.parallel_bytes = 1\nxo.options.group_share = 0.9\nxo.options.parallel_describe = True");
    }
    void TearDown() override {
        pyExec("xo.options.__init__()");
        pEng().dataframe_dicts.clear();
        xEng().dataframe_dicts.clear();
    }

    CsvPandas& pEng() { return CsvPandas::instance(); }
    CsvXorbits& xEng() { return CsvXorbits::instance(); }
    py::object py(const std::string& expr) { return pyhost::run(expr, "eval", scope_, scope_); }
    void pyExec(const std::string& code) { pyhost::run(code, "exec", scope_, scope_); }
    void bind(const std::string& name, const py::object& v) { scope_[py::str(name)] = v; }

    static py::dict openParams(const std::string& type = "csv", const std::string& encoding = "utf-8") {
        py::dict p;
        p["file_type"] = type;
        p["encoding"] = encoding;
        p["segment"] = ",";
        p["header"] = 0;
        p["on_bad_lines"] = "error";
        p["engine"] = "c";
        return p;
    }

    testutil::DefaultTexts texts_;
    py::dict scope_;
};
