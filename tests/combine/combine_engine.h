// An engine double for the combining commands: the in-memory engine, with
// every call of group-by, pivot, duplicates, concatenation, merge and the
// plots recorded (the frame names and the map as the engine got it) and,
// where a test scripts one, answered from the script instead. The plots,
// which only the out-of-core engine draws, answer as that engine's runner
// does for a drawn plot: "OK_Status" with the plot's printed form.
#pragma once

#include <string>
#include <vector>

#include "controller/controller_fixture.h"
#include "mycore/PyValues.h"

namespace combinetest {

class CombineEngine : public ctltest::RecordingEngine {
public:
    PyResult GroupbyKeys(const std::string& f, const py::dict& p) override {
        return note("GroupbyKeys", f, p, [&] { return CsvPandas::GroupbyKeys(f, p); });
    }
    PyResult PivotTable(const std::string& f, const py::dict& p) override {
        return note("PivotTable", f, p, [&] { return CsvPandas::PivotTable(f, p); });
    }
    PyResult Drop_Duplicates(const std::string& f, const py::dict& p) override {
        return note("Drop_Duplicates", f, p, [&] { return CsvPandas::Drop_Duplicates(f, p); });
    }
    PyResult Find_Duplicated(const std::string& f, const py::dict& p) override {
        return note("Find_Duplicated", f, p, [&] { return CsvPandas::Find_Duplicated(f, p); });
    }
    PyResult ConcatDFs(const std::vector<std::string>& fs, const py::dict& p) override {
        return note("ConcatDFs", joined(fs), p, [&] { return CsvPandas::ConcatDFs(fs, p); });
    }
    PyResult MergeDFs(const std::vector<std::string>& fs, const py::dict& p) override {
        return note("MergeDFs", joined(fs), p, [&] { return CsvPandas::MergeDFs(fs, p); });
    }
    OperationResult Plot1d(const std::string& f, const Plot1dRequest& r) override { return plot("Plot1d", f, r.params()); }
    OperationResult Plot2d(const std::string& f, const Plot2dRequest& r) override { return plot("Plot2d", f, r.params()); }

private:
    static std::string joined(const std::vector<std::string>& fs) {
        std::string out;
        for (const auto& f : fs) out += (out.empty() ? "" : "|") + f;
        return out;
    }
    PyResult note(const char* op, const std::string& name, const py::dict& p, const std::function<PyResult()>& real) {
        calls.push_back({op, name, "", pyhost::repr(p)});
        auto it = answers.find(op);
        return it != answers.end() ? it->second(name, p) : real();
    }
    OperationResult plot(const char* op, const std::string& name, const ParamMap& p) {
        py::gil_scoped_acquire gil;
        py::dict d = pyvalues::pyParams(p);
        PyResult r = note(op, name, d, [&] {
            return pyresult::make("OK_Status", "<Figure plotted by " + std::string(op) + ">\n", name);
        });
        return pyresult::result(r);
    }
};

}  // namespace combinetest
