// Group-by, merge and pivot table on a large frame: the engine's operation
// against the same pandas call made directly in the same interpreter, side by
// side in one run.
//
//   build/bench/bench_ops [rows] [repeats]      (default: 10000000 7)
//
// The frame: rows x 5 columns (k1: 1,000 keys, k2: 12 keys, k3: 1,000,000
// keys, v1: float, v2: int). The calls:
//   group-by  GroupbyKeys {v: ['k1'], gtype: 'sum()'}
//             vs df.groupby(['k1']).sum(numeric_only=False)
//   merge     MergeDFs [big, keys] {keys: ['k3'], how: 'left'} (a 1,000,000-row
//             right side) vs pd.merge(df, right, how='left', on=['k3'])
//   pivot     PivotTable {index: ['k1'], columns: ['k2'], values: ['v1'],
//             aggfunc: ['sum'], fill_value: None, margins: True, dropna: True,
//             margins_name: 'All'} vs pd.pivot_table(df, ...the same...)
// Each repeat runs the direct call and the engine call one after the other (the
// order alternating); the previous result is released before each timed call,
// so neither side pays for freeing an earlier result. Best of the repeats per
// side; the engine's result is checked equal to the direct one.
// Exit status 1 when an engine call takes more than 1.1 times the direct call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "myutil/pyhost.h"

namespace {

using benchutil::Texts;

double millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double timed(const std::function<void()>& fn) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    return millis(std::chrono::steady_clock::now() - t0);
}

struct Row {
    std::string name;
    std::vector<double> direct, engine;
    bool same = false;
};

}  // namespace

int main(int argc, char** argv) {
    const long long rows = argc > 1 ? std::stoll(argv[1]) : 10'000'000;
    const int repeats = argc > 2 ? std::stoi(argv[2]) : 7;

    pyhost::start();
    int rc = 0;
    {
        Texts texts;
        CsvPandas& e = CsvPandas::construct();
        e.setgui(&texts);

        py::dict g;
        g["__builtins__"] = py::module_::import("builtins");
        g["n"] = rows;
        pyhost::run(R"PY(
import numpy as np, pandas as pd, gc
rng = np.random.default_rng(7)
df = pd.DataFrame({
    'k1': rng.integers(0, 1000, n),
    'k2': rng.integers(0, 12, n),
    'k3': rng.integers(0, 1_000_000, n),
    'v1': rng.random(n),
    'v2': rng.integers(0, 100, n),
})
right = pd.DataFrame({'k3': np.arange(1_000_000), 'w': rng.random(1_000_000)})
result = None
)PY",
                    "exec", g, g);
        e.dataframe_dicts["big.csv"] = g["df"];
        e.dataframe_dicts["keys.csv"] = g["right"];

        struct Op {
            std::string name;
            std::string direct;  // the pandas call, an expression over df, right, pd
            std::string newname;
            std::function<PyResult()> engine;
        };
        std::vector<Op> ops = {
            {"group-by sum", "df.groupby(['k1']).sum(numeric_only=False)", "big.csv(GroupBy)",
             [&] {
                 py::dict p;
                 py::list v;
                 v.append("k1");
                 p["v"] = v;
                 p["gtype"] = "sum()";
                 return e.GroupbyKeys("big.csv", p);
             }},
            {"merge left", "pd.merge(df, right, how='left', on=['k3'])", "big.csv(Merge:left)",
             [&] {
                 py::dict p;
                 py::list keys;
                 keys.append("k3");
                 p["keys"] = keys;
                 p["how"] = "left";
                 return e.MergeDFs({"big.csv", "keys.csv"}, p);
             }},
            {"pivot table", "pd.pivot_table(df, index=['k1'], columns=['k2'], values=['v1'], aggfunc=['sum'], "
                            "fill_value=None, margins=True, dropna=True, margins_name='All')",
             "big.csv(PivotTable)",
             [&] {
                 py::dict p = pyhost::run("{'index': ['k1'], 'columns': ['k2'], 'values': ['v1'], 'aggfunc': ['sum'], "
                                          "'fill_value': None, 'margins': True, 'dropna': True, 'margins_name': 'All'}",
                                          "eval", g, g);
                 return e.PivotTable("big.csv", p);
             }},
        };

        py::object gc = py::module_::import("gc");
        std::printf("%lld rows, best of %d runs each (ms)\n", rows, repeats);
        std::vector<Row> table;
        for (const Op& op : ops) {
            Row row;
            row.name = op.name;
            for (int i = 0; i < repeats; ++i) {
                auto runDirect = [&] {
                    g["result"] = py::none();
                    gc.attr("collect")();
                    row.direct.push_back(timed([&] { g["result"] = pyhost::run(op.direct, "eval", g, g); }));
                };
                auto runEngine = [&] {
                    e.ReleaseDataFrameFromDicts(op.newname);
                    gc.attr("collect")();
                    row.engine.push_back(timed([&] {
                        PyResult r = op.engine();
                        if (pyresult::kind(r) != "OK") {
                            std::printf("engine failed: %s\n", pyresult::status(r).c_str());
                            std::exit(2);
                        }
                    }));
                };
                if (i % 2 == 0) {
                    runDirect();
                    runEngine();
                } else {
                    runEngine();
                    runDirect();
                }
            }
            row.same = e.GetDataFrameFromDicts(op.newname).attr("equals")(g["result"]).cast<bool>();
            g["result"] = py::none();
            e.ReleaseDataFrameFromDicts(op.newname);
            gc.attr("collect")();
            table.push_back(row);
        }

        std::printf("%-14s %10s %10s %7s  %s\n", "operation", "direct", "engine", "ratio", "same result");
        for (const Row& r : table) {
            const double d = *std::min_element(r.direct.begin(), r.direct.end());
            const double en = *std::min_element(r.engine.begin(), r.engine.end());
            const double ratio = en / d;
            std::printf("%-14s %10.1f %10.1f %7.3f  %s\n", r.name.c_str(), d, en, ratio, r.same ? "yes" : "NO");
            std::printf("  runs direct:");
            for (double x : r.direct) std::printf(" %.0f", x);
            std::printf("\n  runs engine:");
            for (double x : r.engine) std::printf(" %.0f", x);
            std::printf("\n");
            if (ratio > 1.1 || !r.same) rc = 1;
        }
        std::printf("%s", rc ? "FAIL\n" : "PASS\n");
        e.dataframe_dicts.clear();
        g.clear();
    }
    pyhost::stop();
    return rc;
}
