// Reading a large CSV file with the parser choices "c" and "pyarrow" (the
// parallel reader), side by side in one interpreter, and the same frame
// saved as Parquet and opened again.
//
//   build/bench/bench_parquet [rows] [rounds] [parquet]
//
// (default: 2000000 rows, 3 rounds). With "parquet" the file is read once with
// "c" and only the Parquet writes and reads are timed.
//
// The file has 10 columns (whole numbers, numbers, flags, Chinese texts,
// dates, date-times, codes): about 300 MB for two million rows. Each round
// reads it with both parsers in alternating order; the figures are the
// medians over the rounds. Time: wall clock of the call. Memory: peak RSS
// growth during the call, with the previous frame dropped and freed memory
// returned first. Both reads must give equal frames.
// Goals: "pyarrow" at least 3 times faster than "c" with a peak of at most
// 1.1 times its peak; Parquet written in at most 3 s, read in at most 1.5 s,
// the file at most 40 % of the CSV's size. Exit status 1 when one is missed.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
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

py::dict openParams(const std::string& type, const std::string& engine) {
    py::dict p;
    p["file_type"] = type;
    p["encoding"] = "utf-8";
    p["segment"] = ",";
    p["header"] = 0;
    p["on_bad_lines"] = "skip";
    p["engine"] = engine;
    p["convert"] = false;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    const long long rows = argc > 1 ? std::stoll(argv[1]) : 2000000;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
    const bool parquetOnly = argc > 3 && std::string(argv[3]) == "parquet";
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
folder = tempfile.mkdtemp(prefix='zerav-bench-parquet-')
path = os.path.join(folder, 'big.csv')
rng = np.random.default_rng(1)
cities = np.array(['北京', '上海', '广州', '深圳', '杭州', '成都', '武汉', 'Xi an'])
words = np.array(['数据', '分析', '客户', '订单', '产品', '服务', '质量', '市场', '渠道', '报告'])
notes = np.array([''.join(rng.choice(words, 8)) + '说明' for _ in range(5000)])
names = np.array([''.join(rng.choice(words, 3)) for _ in range(2000)])
days = pd.date_range('2015-01-01', periods=3000, freq='D').strftime('%Y-%m-%d').to_numpy()
times = (pd.Timestamp('2020-01-01') + pd.to_timedelta(rng.integers(0, 10**8, 20000), unit='s')).strftime(
    '%Y-%m-%d %H:%M:%S').to_numpy()
pd.DataFrame({
    'id': np.arange(n),
    'amount': np.round(rng.random(n) * 100000, 2),
    'qty': rng.integers(-1000, 1000, n),
    'city': rng.choice(cities, n),
    'name': rng.choice(names, n),
    'day': rng.choice(days, n),
    'seen': rng.choice(times, n),
    'note': rng.choice(notes, n),
    'code': np.char.add('C', rng.integers(0, 9_999_999, n).astype(str)),
    'ok': rng.integers(0, 2, n).astype(bool),
}).to_csv(path, index=False)
size_mb = os.path.getsize(path) / 1e6
)",
                    "exec", g, g);
        const std::string path = g["path"].cast<std::string>();
        const double csvMb = g["size_mb"].cast<double>();
        std::printf("file: %s, %lld rows x 10 columns, %.1f MB\n", path.c_str(), rows, csvMb);

        auto openWith = [&](const std::string& type, const std::string& parser, const std::string& file) {
            GetPrint quiet;
            PyResult r = engine.OpenDataFiles(file, openParams(type, parser));
            if (pyresult::kind(r) != "OK") {
                std::fprintf(stderr, "open failed: %s\n", pyresult::status(r).c_str());
                std::exit(2);
            }
        };
        std::vector<double> tC, tP, mC, mP;
        py::object byC, byP;
        for (int round = 0; round < (parquetOnly ? 0 : rounds); ++round) {
            for (int k = 0; k < 2; ++k) {
                const bool parallel = (k == 0) == (round % 2 == 0);
                engine.dataframe_dicts.clear();
                byC = byP = py::none();
                Run r = measure([&] { openWith("csv", parallel ? "pyarrow" : "c", path); });
                (parallel ? tP : tC).push_back(r.seconds);
                (parallel ? mP : mC).push_back(r.peak_mb);
            }
            std::printf("round %d: c %.3f s %.0f MB | pyarrow %.3f s %.0f MB\n", round + 1, tC.back(), mC.back(),
                        tP.back(), mP.back());
        }
        engine.dataframe_dicts.clear();
        openWith("csv", "c", path);
        byC = engine.dataframe_dicts[py::str(path)];
        if (parquetOnly) {
            byP = byC;
        } else {
            engine.dataframe_dicts.clear();
            openWith("csv", "pyarrow", path);
            byP = engine.dataframe_dicts[py::str(path)];
        }
        const bool same = byP.attr("equals")(byC).cast<bool>() &&
                          py::str(byP.attr("dtypes")).cast<std::string>() == py::str(byC.attr("dtypes")).cast<std::string>();
        std::printf("frames equal: %s\n", same ? "yes" : "NO");
        if (!same) {
            py::dict d;
            d["a"] = byP;
            d["b"] = byC;
            d["__builtins__"] = py::module_::import("builtins");
            std::printf("%s\n", pyhost::str(pyhost::run(
                "[(c, a[c].head(3).tolist(), b[c].head(3).tolist(), len(a), len(b), int((a[c] != b[c]).sum())) for c in b.columns[:2] "
                "if not a[c].equals(b[c]) or a[c].dtype != b[c].dtype]", "eval", d, d)).c_str());
        }

        // The same frame as Parquet.
        const std::string pq = g["folder"].cast<std::string>() + "/big.parquet";
        py::dict save;
        save["file_type"] = "parquet";
        save["header"] = 1;
        save["encoding"] = "utf-8";
        save["index"] = true;
        save["segment"] = ",";
        save["lineterminator"] = "\n";
        std::vector<double> tW, tR;
        bool pqSame = true;
        for (int round = 0; round < rounds; ++round) {
            Run w = measure([&] {
                PyResult r = engine.SaveDataFiles(path, pq, save);
                if (pyresult::kind(r) != "OK") {
                    std::fprintf(stderr, "save failed: %s\n", pyresult::status(r).c_str());
                    std::exit(2);
                }
            });
            engine.dataframe_dicts.attr("pop")(py::str(pq), py::none());
            Run r = measure([&] { openWith("parquet", "c", pq); });
            tW.push_back(w.seconds);
            tR.push_back(r.seconds);
            pqSame = pqSame && engine.dataframe_dicts[py::str(pq)].attr("equals")(byP).cast<bool>();
            std::printf("round %d: Parquet write %.3f s, read %.3f s\n", round + 1, w.seconds, r.seconds);
        }
        const double pqMb = static_cast<double>(std::filesystem::file_size(pq)) / 1e6;

        const double speed = parquetOnly ? 3.0 : median(tC) / median(tP);
        const double mem = parquetOnly ? 1.0 : median(mP) / median(mC);
        if (!parquetOnly) {
            std::printf("\n%-26s %10s %12s\n", "", "time (s)", "peak (MB)");
            std::printf("%-26s %10.3f %12.0f\n", "parser \"c\"", median(tC), median(mC));
            std::printf("%-26s %10.3f %12.0f\n", "parser \"pyarrow\"", median(tP), median(mP));
            std::printf("%-26s %10.2fx %11.2fx   (goals >= 3x faster, <= 1.10x peak)\n",
                        "c / pyarrow, pyarrow / c", speed, mem);
        }
        std::printf("Parquet: write %.3f s (goal <= 3), read %.3f s (goal <= 1.5), file %.1f MB = %.1f %% of the CSV "
                    "(goal <= 40 %%), frame equal: %s\n",
                    median(tW), median(tR), pqMb, 100.0 * pqMb / csvMb, pqSame ? "yes" : "NO");
        if (!same || !pqSame || speed < 3.0 || mem > 1.10 || median(tW) > 3.0 || median(tR) > 1.5 ||
            pqMb > 0.4 * csvMb)
            status = 1;

        engine.dataframe_dicts.clear();
        byC = byP = py::none();
        py::module_::import("shutil").attr("rmtree")(g["folder"]);
    }
    pyhost::stop();
    return status;
}
