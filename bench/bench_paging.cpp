// Showing and paging a large frame: the time to produce one page (and its
// printed text) for 10 thousand and for 10 million rows x 20 columns, and the
// memory a page takes beyond the frame itself.
//
//   build/bench/bench_paging [rows...]      (default: 10000 10000000)
//
// Time: median of many pages (next-page moves through the middle of the frame,
// each page printed with str()), and of the condensed view of the whole frame.
// Memory, measured in a second pass so that tracing does not slow the timing:
//   - peak RSS growth: /proc/self/clear_refs ("5") resets the peak, then VmHWM
//     minus VmRSS before the pages;
//   - tracemalloc peak (numpy registers its data buffers with it), which sees
//     every array a page or its printing allocates;
// both against the frame's own size, frame.memory_usage(deep=True).sum().
// Exit status 1 when the 10-million-row page is more than twice as slow as the
// 10-thousand-row page or a page needs more than 5% of the frame's size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "myutil/pyhost.h"

namespace {

using benchutil::Texts;
using benchutil::procStatusKb;
using benchutil::resetPeakRss;
using benchutil::median;

double micros(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Figures {
    long long rows = 0;
    double frame_mb = 0;
    double page_us = 0;        // PandasPageShow alone
    double page_text_us = 0;   // PandasPageShow + str(page)
    double show_us = 0;        // PandasDefaultShow + condensed view + str(view)
    double bare_rss_mb = 0;    // peak RSS growth over pages without their text
    double bare_traced_mb = 0; // tracemalloc peak over pages without their text
    double page_rss_mb = 0;    // the same, pages printed with str()
    double page_traced_mb = 0;
    double show_rss_mb = 0;
    double show_traced_mb = 0;
    std::string last_status;
};

Figures measure(CsvPandas& e, long long rows) {
    Figures f;
    f.rows = rows;
    const std::string name = "bench_" + std::to_string(rows) + ".csv";
    py::dict g;
    g["__builtins__"] = py::module_::import("builtins");
    g["n"] = rows;
    pyhost::run(R"(
import numpy as np, pandas as pd
cols = {}
for k in range(10):
    cols['i%d' % k] = np.random.default_rng(100 + k).integers(0, 1_000_000, n, dtype='int64')
for k in range(10):
    cols['f%d' % k] = np.random.default_rng(k).random(n)
df = pd.DataFrame(cols)
del cols
frame_bytes = int(df.memory_usage(deep=True).sum())
)",
                "exec", g, g);
    e.dataframe_dicts[py::str(name)] = g["df"];
    f.frame_mb = g["frame_bytes"].cast<double>() / 1e6;
    py::module_::import("gc").attr("collect")();

    auto pageRun = [&](int pages, bool withText, std::vector<double>* times) {
        py::dict p;
        p["begin_row"] = rows / 2;
        p["show_rows"] = 20;
        p["show_columns"] = 1000;
        p["go"] = 0;
        e.PandasPageShow(name, p);
        py::dict next;
        next["go"] = 1;
        for (int i = 0; i < pages; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            PyResult r = e.PandasPageShow(name, next);
            if (withText) {
                std::string text = pyhost::str(pyresult::get(r, "info"));
                if (text.empty()) std::abort();
            }
            if (times) times->push_back(micros(std::chrono::steady_clock::now() - t0));
            f.last_status = pyresult::status(r);
        }
    };
    auto showRun = [&](int shows, std::vector<double>* times) {
        for (int i = 0; i < shows; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            e.PandasDefaultShow(name, py::dict());
            std::string text = pyhost::str(e.GetPrintText_DataFrameFromDicts(name));
            if (text.empty()) std::abort();
            if (times) times->push_back(micros(std::chrono::steady_clock::now() - t0));
        }
    };

    // Time.
    pageRun(20, true, nullptr);  // warm-up
    std::vector<double> t;
    pageRun(300, false, &t);
    f.page_us = median(t);
    t.clear();
    pageRun(300, true, &t);
    f.page_text_us = median(t);
    t.clear();
    showRun(5, nullptr);
    showRun(100, &t);
    f.show_us = median(t);

    // Memory.
    py::object tracemalloc = py::module_::import("tracemalloc");
    auto memory = [&](const std::function<void()>& work, double* rss_mb, double* traced_mb) {
        py::module_::import("gc").attr("collect")();
        resetPeakRss();
        long long before = procStatusKb("VmRSS");
        tracemalloc.attr("start")();
        tracemalloc.attr("reset_peak")();
        long long traced0 = py::tuple(tracemalloc.attr("get_traced_memory")())[0].cast<long long>();
        work();
        long long tracedPeak = py::tuple(tracemalloc.attr("get_traced_memory")())[1].cast<long long>();
        tracemalloc.attr("stop")();
        *rss_mb = static_cast<double>(procStatusKb("VmHWM") - before) / 1024.0;
        *traced_mb = static_cast<double>(tracedPeak - traced0) / 1e6;
    };
    memory([&] { pageRun(50, false, nullptr); }, &f.bare_rss_mb, &f.bare_traced_mb);
    memory([&] { pageRun(50, true, nullptr); }, &f.page_rss_mb, &f.page_traced_mb);
    memory([&] { showRun(20, nullptr); }, &f.show_rss_mb, &f.show_traced_mb);

    e.ReleaseDataFrameFromDicts(name);
    g.clear();
    py::module_::import("gc").attr("collect")();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::stoll(argv[i]));
    if (sizes.empty()) sizes = {10'000, 10'000'000};

    pyhost::start();
    int rc = 0;
    {
        Texts texts;
        CsvPandas& e = CsvPandas::construct();
        e.setgui(&texts);
        std::vector<Figures> all;
        for (long long rows : sizes) {
            Figures f = measure(e, rows);
            all.push_back(f);
            std::printf(
                "rows %9lld x 20 cols, frame %7.1f MB | time: page %6.1f us, page+text %7.1f us, show %7.1f us | "
                "peak beyond the frame: page RSS +%.2f MB traced %.3f MB; page+text RSS +%.2f MB traced %.3f MB; "
                "show RSS +%.2f MB traced %.3f MB\n",
                f.rows, f.frame_mb, f.page_us, f.page_text_us, f.show_us, f.bare_rss_mb, f.bare_traced_mb,
                f.page_rss_mb, f.page_traced_mb, f.show_rss_mb, f.show_traced_mb);
            std::fflush(stdout);
        }
        if (all.size() >= 2) {
            const Figures& small = all.front();
            const Figures& large = all.back();
            double r1 = large.page_us / small.page_us;
            double r2 = large.page_text_us / small.page_text_us;
            double r3 = large.show_us / small.show_us;
            double mem = 100.0 * std::max(large.page_rss_mb, large.page_traced_mb) / large.frame_mb;
            double memSmall = 100.0 * std::max(small.bare_rss_mb, small.bare_traced_mb) / small.frame_mb;
            std::printf(
                "ratio large/small: page %.2f, page+text %.2f, show %.2f | page+text peak %.4f%% of the large "
                "frame; page peak %.3f%% of the small frame\n",
                r1, r2, r3, mem, memSmall);
            if (r2 > 2.0 || r1 > 2.0 || mem > 5.0 || memSmall > 5.0) rc = 1;
        }
        std::printf("%s", rc ? "FAIL\n" : "PASS\n");
    }
    pyhost::stop();
    return rc;
}
