// The accelerated engine ("X", on dask's threaded scheduler) against the
// in-memory engine ("P") on one large CSV file, side by side in one
// interpreter: open, group-by over 1,000, 5,000 and millions of groups, a
// two-key sort, a page in the middle, a left merge with a 5,000-row table,
// describe.
//
//   build/bench/bench_xorbits [rows] [rounds]    (default: 10000000 rows, 1 round)
//
// The file (cached in the temporary folder by its row count) has the columns
// k1 (1,000 distinct integers), k2 (5,000 distinct), u (rows/2 distinct), f (a
// float with 4 decimals) and i (an integer): about 330 MB for 10M rows.
// Time: wall clock of the engine call, the median over the rounds, the two
// engines taking turns in first place. Memory: peak RSS growth during the
// open (/proc/self/clear_refs "5" resets the peak), with the other engine's
// frames dropped and freed memory returned to the system first.
// Goals: open at least 1.8x and the 5,000-group group-by at least 1.3x faster
// under X; no operation slower than 1.2x P; the open's peak at most 1.5x P's.
// Exit status 1 when a goal is missed; the results must be equal frames.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "mycore/CsvXorbits.h"
#include "myutil/getPrintText.h"
#include "myutil/pyhost.h"

namespace {

using benchutil::median;
using benchutil::procStatusKb;
using benchutil::resetPeakRss;
using benchutil::Texts;

void settle() {
    py::module_::import("gc").attr("collect")();
    malloc_trim(0);
}

struct Op {
    std::string name;
    std::function<PyResult(PyCore&)> run;
    std::string result;  // the registry entry it makes ("" when none)
    double minSpeedup;   // the goal: P time / X time at least this
};

}  // namespace

int main(int argc, char** argv) {
    const long long rows = argc > 1 ? std::stoll(argv[1]) : 10000000;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 1;
    pyhost::start();
    int status = 0;
    {
        Texts texts;
        CsvPandas& p = CsvPandas::construct();
        CsvXorbits& x = CsvXorbits::construct();
        p.setgui(&texts);
        x.setgui(&texts);
        std::printf("runtime: %s\n", pyhost::str(py::module_::import("xorbits").attr("describe_runtime")()).c_str());

        py::dict g;
        g["__builtins__"] = py::module_::import("builtins");
        g["n"] = rows;
        pyhost::run(R"(
import os, tempfile
import numpy as np, pandas as pd
path = os.path.join(tempfile.gettempdir(), 'zerav-bench-xorbits-%d.csv' % n)
lookup = os.path.join(tempfile.gettempdir(), 'zerav-bench-xorbits-lookup.csv')
if not os.path.exists(path):
    rng = np.random.default_rng(7)
    pd.DataFrame({'k1': rng.integers(0, 1000, n), 'k2': rng.integers(0, 5000, n),
                  'u': rng.integers(0, max(1, n // 2), n), 'f': rng.random(n).round(4),
                  'i': rng.integers(0, 100000, n)}).to_csv(path + '.part', index=False)
    os.replace(path + '.part', path)
pd.DataFrame({'k2': np.arange(5000), 'name': ['n%04d' % i for i in range(5000)]}).to_csv(lookup, index=False)
size_mb = os.path.getsize(path) / 1e6
)",
                    "exec", g, g);
        const std::string path = g["path"].cast<std::string>();
        const std::string lookup = g["lookup"].cast<std::string>();
        std::printf("file: %s, %lld rows, %.1f MB\n", path.c_str(), rows, g["size_mb"].cast<double>());

        py::dict open;
        open["file_type"] = "csv";
        open["encoding"] = "utf-8";
        open["segment"] = ",";
        open["header"] = 0;
        open["on_bad_lines"] = "error";
        open["engine"] = "c";
        auto params = [&](const std::string& expr) { return pyhost::run(expr, "eval", g, g).cast<py::dict>(); };

        const std::vector<Op> ops = {
            {"open", [&](PyCore& e) { return e.OpenDataFiles(path, open.attr("copy")()); }, "", 1.8},
            {"group-by 1,000 groups (mean)",
             [&](PyCore& e) { return e.GroupbyKeys(path, params("{'v': ['k1'], 'gtype': 'mean()'}")); },
             path + "(GroupBy)", 1 / 1.2},
            {"group-by 5,000 groups (sum)",
             [&](PyCore& e) { return e.GroupbyKeys(path, params("{'v': ['k2'], 'gtype': 'sum()'}")); },
             path + "(GroupBy)", 1.3},
            {"group-by millions of groups (sum)",
             [&](PyCore& e) { return e.GroupbyKeys(path, params("{'v': ['u'], 'gtype': 'sum()'}")); },
             path + "(GroupBy)", 1 / 1.2},
            {"left merge with 5,000 rows",
             [&](PyCore& e) {
                 e.OpenDataFiles(lookup, open.attr("copy")());
                 return e.MergeDFs({path, lookup}, params("{'keys': ['k2'], 'how': 'left'}"));
             },
             path + "(Merge:left)", 1 / 1.2},
            {"describe", [&](PyCore& e) { return e.RapidDescribe(path, params("{'columns': ['k1', 'f', 'i']}")); },
             path + "(Describe)", 1 / 1.2},
            {"page in the middle",
             [&](PyCore& e) {
                 return e.PandasPageShow(path, params("{'begin_row': n // 2, 'show_rows': 20, 'go': 0}"));
             },
             "", 1 / 1.2},
            {"sort by two keys",
             [&](PyCore& e) { return e.SortbyValue(path, params("{'v': ['k1', 'k2'], 'ascending': True}")); }, "",
             1 / 1.2},
        };

        std::map<std::string, std::vector<double>> tp, tx;
        std::vector<double> mp, mx;
        bool equal = true;
        PyCore* engines[2] = {&p, &x};
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                const int which = (k + round) % 2;  // 0: P, 1: X
                PyCore& e = *engines[which];
                // The other engine's frames stay for the comparison in the last round only.
                if (round < rounds - 1) engines[1 - which]->dataframe_dicts.clear();
                e.dataframe_dicts.clear();
                settle();
                for (const Op& op : ops) {
                    const long long before = procStatusKb("VmRSS");
                    resetPeakRss();
                    auto t0 = std::chrono::steady_clock::now();
                    PyResult r;
                    {
                        GetPrint quiet;
                        r = op.run(e);
                    }
                    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                    if (pyresult::kind(r) == "Exception") {
                        std::fprintf(stderr, "%s failed: %s\n", op.name.c_str(), pyresult::status(r).c_str());
                        return 2;
                    }
                    if (op.name == "open")
                        (which ? mx : mp).push_back(static_cast<double>(procStatusKb("VmHWM") - before) / 1024.0);
                    (which ? tx : tp)[op.name].push_back(s);
                    if (!op.result.empty() && round < rounds - 1) e.dataframe_dicts.attr("pop")(op.result, py::none());
                    settle();
                }
            }
        }
        // The last round's results: the same frames under both engines.
        {
            py::dict cmp;
            cmp["__builtins__"] = py::module_::import("builtins");
            cmp["x"] = x.dataframe_dicts;
            cmp["p"] = p.dataframe_dicts;
            pyhost::run(R"(
import pandas as pd
bad = []
for k in p:
    if k in x:
        try:
            pd.testing.assert_frame_equal(pd.DataFrame(x[k]), p[k], rtol=1e-9)
        except AssertionError as e:
            bad.append((k, str(e)[:200]))
)",
                        "exec", cmp, cmp);
            py::list bad = cmp["bad"];
            for (py::handle b : bad) std::printf("DIFFERENT: %s\n", pyhost::str(b).c_str());
            equal = bad.empty();
        }
        std::printf("\n%-36s %10s %10s %8s  goal\n", "operation", "P (s)", "X (s)", "P/X");
        for (const Op& op : ops) {
            const double a = median(tp[op.name]), b = median(tx[op.name]);
            const bool met = a / b >= op.minSpeedup || (b < 0.05 && a < 0.05);
            std::printf("%-36s %10.3f %10.3f %8.2f  %s %.2f%s\n", op.name.c_str(), a, b, a / b, ">=", op.minSpeedup,
                        met ? "" : "  MISSED");
            if (!met) status = 1;
        }
        const double peakP = median(mp), peakX = median(mx);
        std::printf("open peak memory: P %.0f MB, X %.0f MB (X/P %.2f, goal <= 1.50)%s\n", peakP, peakX,
                    peakX / peakP, peakX <= 1.5 * peakP ? "" : "  MISSED");
        if (peakX > 1.5 * peakP) status = 1;
        std::printf("results equal: %s\n", equal ? "yes" : "NO");
        if (!equal) status = 1;
        p.dataframe_dicts.clear();
        x.dataframe_dicts.clear();
    }
    pyhost::stop();
    return status;
}
