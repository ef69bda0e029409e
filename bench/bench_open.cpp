// Opening a large CSV file: OpenDataFiles with automatic encoding (detection,
// text stream, printed-output capture) against plain pandas.read_csv of the
// same path, side by side in one interpreter.
//
//   build/bench/bench_open [rows] [rounds]      (default: 1000000 rows, 3 rounds)
//
// The file has 10 columns (integers, floats, short texts with Chinese, codes):
// about 110 MB for a million rows. Each round runs both, in alternating order;
// the figures are the medians over the rounds.
// Time: wall clock of the call. Memory: peak RSS growth during the call
// (/proc/self/clear_refs "5" resets the peak; VmHWM minus VmRSS before), with
// the previous frame dropped and freed memory returned to the system first.
// Both reads must give equal frames. Exit status 1 when a ratio is above 1.10.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "myutil/getPrintText.h"
#include "myutil/pyhost.h"

namespace {

using benchutil::Texts;
using benchutil::procStatusKb;
using benchutil::resetPeakRss;
using benchutil::median;

void settle() {
    py::module_::import("gc").attr("collect")();
    malloc_trim(0);
}

struct Run {
    double seconds = 0;
    double peak_mb = 0;
};

template <class Fn>
Run measure(Fn&& fn) {
    settle();
    const long long before = procStatusKb("VmRSS");
    resetPeakRss();
    auto t0 = std::chrono::steady_clock::now();
    fn();
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peak_mb = static_cast<double>(procStatusKb("VmHWM") - before) / 1024.0;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const long long rows = argc > 1 ? std::stoll(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
    pyhost::start();
    int status = 0;
    {
        Texts texts;
        CsvPandas& engine = CsvPandas::construct();
        engine.setgui(&texts);

        py::dict g;
        g["__builtins__"] = py::module_::import("builtins");
        g["n"] = rows;
        pyhost::run(R"(
import os, tempfile
import numpy as np, pandas as pd
folder = tempfile.mkdtemp(prefix='zerav-bench-open-')
path = os.path.join(folder, 'big.csv')
rng = np.random.default_rng(1)
pd.DataFrame({
    'id': np.arange(n),
    'a': rng.integers(0, 1_000_000, n),
    'b': rng.random(n) * 1000,
    'c': rng.random(n),
    'name': rng.choice(['alpha', 'beta', 'gamma', 'delta', '北京', '上海'], n),
    'd': rng.integers(-500, 500, n),
    'e': rng.random(n) * 1e6,
    'code': ['C%07d' % i for i in rng.integers(0, 9_999_999, n)],
    'f': rng.integers(0, 2, n),
    'g': rng.random(n),
}).to_csv(path, index=False)
size_mb = os.path.getsize(path) / 1e6
)",
                    "exec", g, g);
        const std::string path = g["path"].cast<std::string>();
        std::printf("file: %s, %lld rows x 10 columns, %.1f MB\n", path.c_str(), rows, g["size_mb"].cast<double>());

        py::object read_csv = py::module_::import("pandas").attr("read_csv");
        py::dict params;
        params["file_type"] = "auto_file_type";
        params["encoding"] = "auto_select";
        params["segment"] = ",";
        params["header"] = 0;
        params["on_bad_lines"] = "skip";
        params["engine"] = "c";

        py::object reference;
        std::string lastStatus;
        auto ours = [&] {
            GetPrint quiet;  // the detection line
            PyResult r = engine.OpenDataFiles(path, params);
            lastStatus = pyresult::status(r);
            if (pyresult::kind(r) != "OK") {
                std::fprintf(stderr, "open failed: %s\n", lastStatus.c_str());
                std::exit(2);
            }
        };
        auto plain = [&] { reference = read_csv(path); };

        std::vector<double> tOurs, tPlain, mOurs, mPlain;
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                const bool oursNow = (k == 0) == (round % 2 == 0);
                if (oursNow) {
                    engine.dataframe_dicts.clear();
                    Run r = measure(ours);
                    tOurs.push_back(r.seconds);
                    mOurs.push_back(r.peak_mb);
                } else {
                    reference = py::none();
                    Run r = measure(plain);
                    tPlain.push_back(r.seconds);
                    mPlain.push_back(r.peak_mb);
                }
            }
            std::printf("round %d: OpenDataFiles %.3f s %.0f MB | read_csv %.3f s %.0f MB\n", round + 1,
                        tOurs.back(), mOurs.back(), tPlain.back(), mPlain.back());
        }
        py::object ourFrame = engine.dataframe_dicts[py::str(path)];
        const bool same = ourFrame.attr("equals")(reference).cast<bool>();
        std::printf("status: %s", lastStatus.c_str());
        std::printf("frames equal: %s\n", same ? "yes" : "NO");

        const double tr = median(tOurs) / median(tPlain), mr = median(mOurs) / median(mPlain);
        std::printf("\n%-22s %10s %12s\n", "", "time (s)", "peak (MB)");
        std::printf("%-22s %10.3f %12.0f\n", "OpenDataFiles (auto)", median(tOurs), median(mOurs));
        std::printf("%-22s %10.3f %12.0f\n", "pandas.read_csv(path)", median(tPlain), median(mPlain));
        std::printf("%-22s %10.3f %12.3f   (goal <= 1.10 each)\n", "ratio", tr, mr);
        if (!same || tr > 1.10 || mr > 1.10) status = 1;

        engine.dataframe_dicts.clear();
        reference = py::none();
        ourFrame = py::none();
        py::module_::import("shutil").attr("rmtree")(g["folder"]);
    }
    pyhost::stop();
    return status;
}
