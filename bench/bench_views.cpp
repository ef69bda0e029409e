// Cost of one redraw of the data view, in table and in text mode, for frames
// of 10 thousand and 10 million rows x 30 columns (the second takes about
// 1.3 GB of memory). A redraw here is a slider move to a new position: the
// view reads the sliders, selects and prints what is visible and replaces the
// widget's text, and Tk lays the text out (update idletasks). Goal: under
// 30 ms, and the same cost for both frame sizes (ratio <= 1.5).
//
//   source scripts/xvfb.sh; start_xvfb
//   build/bench/bench_views [redraws per case = 60]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/views_frames.h"
#include "mymodule/SlideScrollText.h"
#include "myutil/tk.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    double median = 0, mean = 0, max = 0;
};

Figures summarise(std::vector<double> v) {
    Figures f;
    std::sort(v.begin(), v.end());
    f.median = v[v.size() / 2];
    for (double x : v) f.mean += x;
    f.mean /= static_cast<double>(v.size());
    f.max = v.back();
    return f;
}

// Slider positions spread over the whole range, in a scattered order.
double positionAt(int i, int count) {
    const int k = (i * 37) % count;
    return (static_cast<double>(k) + 0.5) / static_cast<double>(count);
}

}  // namespace

int main(int argc, char** argv) {
    const int redraws = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    pyhost::start();
    int rc = 0;
    {
        auto& tcl = tk::Interp::init(true);
        try {
            viewsbench::setEngineDisplayOptions();
            tcl.call({"wm", "geometry", ".", "1360x760+0+0"});
            tcl.call({"frame", ".content"});
            tcl.call({"pack", ".content", "-fill", "both", "-expand", 1});
            auto view = std::make_unique<ScrollWithText>(".content");
            tcl.update();

            struct Row {
                long long rows;
                std::string mode;
                double show;
                Figures redraw;
                Figures printing;
            };
            std::vector<Row> table;
            for (long long rows : {10'000LL, 10'000'000LL}) {
                auto t0 = Clock::now();
                py::object frame = viewsbench::makeFrame(rows);
                std::printf("frame of %lld rows x 30 columns made in %.1f s\n", rows, ms(Clock::now() - t0) / 1000);
                std::fflush(stdout);
                for (const char* mode : {"Table", "Text"}) {
                    view->set_show_type(mode);
                    tcl.call({view->Xscrollbar(), "set", 0, 0});
                    tcl.call({view->Yscrollbar(), "set", 0, 0});
                    auto s0 = Clock::now();
                    view->set_and_show_Data(viewsbench::windowOf(frame));
                    tcl.updateIdle();
                    const double show = ms(Clock::now() - s0);
                    // warm-up: the first printing of a frame fills pandas' caches
                    for (int i = 0; i < 5; ++i) view->set_yviews({"moveto", std::to_string(positionAt(i, 5))});
                    tcl.updateIdle();
                    std::vector<double> times;
                    for (int i = 0; i < redraws; ++i) {
                        const std::string y = std::to_string(positionAt(i, redraws));
                        const std::string x = std::to_string(positionAt(i, 7) / 3);
                        auto r0 = Clock::now();
                        if (i % 4 == 3)
                            view->set_xviews({"moveto", x});
                        else
                            view->set_yviews({"moveto", y});
                        tcl.updateIdle();
                        times.push_back(ms(Clock::now() - r0));
                    }
                    // the part of a table redraw that is pandas' selection and printing
                    std::vector<double> printing;
                    if (std::string(mode) == "Table")
                        for (int i = 0; i < redraws; ++i) {
                            const long long r = static_cast<long long>(positionAt(i, redraws) * static_cast<double>(rows - 3));
                            auto p0 = Clock::now();
                            view->frame().slice(r, r + 50, 0, 30);
                            printing.push_back(ms(Clock::now() - p0));
                        }
                    table.push_back({rows, mode, show, summarise(times),
                                     printing.empty() ? Figures{} : summarise(printing)});
                }
                view->set_and_show_Data(FrameWindow());
            }

            std::printf("\nall times in ms; show = set_and_show_Data; printing = selecting and printing a 50 x 30 slice (with its labels)\n");
            std::printf("%-10s %-6s %8s %14s %8s %8s %16s\n", "rows", "mode", "show", "redraw median", "mean", "max",
                        "printing median");
            for (const auto& r : table)
                std::printf("%-10lld %-6s %8.1f %14.2f %8.2f %8.2f %16.2f\n", r.rows, r.mode.c_str(), r.show, r.redraw.median,
                            r.redraw.mean, r.redraw.max, r.printing.median);
            for (const char* mode : {"Table", "Text"}) {
                const Row* small = nullptr;
                const Row* large = nullptr;
                for (const auto& r : table)
                    if (r.mode == mode) (r.rows == 10'000 ? small : large) = &r;
                std::printf("%s mode: 10M / 10k redraw median ratio %.2f\n", mode, large->redraw.median / small->redraw.median);
            }
            view.reset();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "benchmark failed: %s\n", e.what());
            rc = 1;
        }
        tk::Interp::shutdown();
    }
    pyhost::stop();
    return rc;
}
