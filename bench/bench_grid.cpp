// Cost of the editable grid for frames of 10 thousand and 10 million rows x
// 30 columns (the second takes about 1.3 GB of memory): one redraw (the model
// handed a frame and drawn again), one scroll step (an arrow: one row), one
// page step, one drag to a new position, and one edit written back (the
// cell's editor opened, a number typed, the edit ended). Each is timed until
// Tk has laid the grid out (update idletasks). Goals: a redraw under 150 ms, a
// scroll step under 100 ms, the same cost for both sizes (ratio <= 1.5), an
// edit written back under 30 ms. The figures list the write-back alone (the
// frame's cell written by type) and the whole edit as the user makes it,
// most of which is the tablelist opening its editor and drawing itself again.
//
//   source scripts/xvfb.sh; start_xvfb
//   build/bench/bench_grid [steps per case = 40] [picture.png]
//
// With a picture path, the grid is left on the 10-million-row frame scrolled
// to its middle with one edited cell, and the screen is saved there.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/views_frames.h"
#include "mymodule/EditPandasTable.h"
#include "myutil/tk.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Slider positions spread over the whole range, in a scattered order.
double positionAt(int i, int count) {
    const int k = (i * 37) % count;
    return (static_cast<double>(k) + 0.5) / static_cast<double>(count);
}

// Opens the editor of a held cell, types text and ends the edit.
void edit(EditPandasTable& g, long long row, long long col, const std::string& text) {
    auto& tcl = tk::Interp::get();
    tcl.call({g.table(), "editcell", std::to_string(row) + "," + std::to_string(col + 1)});
    const std::string entry = tcl.call({g.table(), "editwinpath"});
    tcl.call({entry, "delete", 0, "end"});
    tcl.call({entry, "insert", 0, text});
    tcl.call({g.table(), "finishediting"});
}

struct Row {
    long long rows = 0;
    double redraw = 0, redrawMax = 0, step = 0, stepMax = 0, page = 0, drag = 0, edit = 0, editMax = 0, write = 0,
           writeMax = 0;
    long long held = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::max(5, std::atoi(argv[1])) : 40;
    const std::string picture = argc > 2 ? argv[2] : "";
    pyhost::start();
    int rc = 0;
    {
        auto& tcl = tk::Interp::init(true);
        try {
            viewsbench::setEngineDisplayOptions();
            tcl.call({"wm", "geometry", ".", "1360x760+0+0"});
            tcl.call({"frame", ".content"});
            tcl.call({"pack", ".content", "-fill", "both", "-expand", 1});
            EditPandasTable::Options o;
            o.showtoolbar = true;
            o.showstatusbar = true;
            auto grid = std::make_unique<EditPandasTable>(".content", std::move(o));
            grid->show();
            tcl.update();

            std::vector<Row> table;
            for (long long rows : {10'000LL, 10'000'000LL}) {
                auto t0 = Clock::now();
                py::object frame = viewsbench::makeFrame(rows);
                std::printf("frame of %lld rows x 30 columns made in %.1f s\n", rows, ms(Clock::now() - t0) / 1000);
                std::fflush(stdout);
                Row r;
                r.rows = rows;
                const FrameWindow window = viewsbench::windowOf(frame);
                grid->model.df = window;
                grid->redraw();
                tcl.update();

                std::vector<double> redraws, stepTimes, pages, drags, edits, writes;
                for (int i = 0; i < steps; ++i) {
                    grid->set_yviews({"moveto", std::to_string(positionAt(i, steps))});
                    tcl.updateIdle();
                    auto a = Clock::now();
                    grid->model.df = window;
                    grid->redraw();
                    tcl.updateIdle();
                    redraws.push_back(ms(Clock::now() - a));

                    a = Clock::now();
                    grid->set_yviews({"scroll", "1", "units"});
                    tcl.updateIdle();
                    stepTimes.push_back(ms(Clock::now() - a));

                    a = Clock::now();
                    grid->set_yviews({"scroll", i % 2 ? "-1" : "1", "pages"});
                    tcl.updateIdle();
                    pages.push_back(ms(Clock::now() - a));

                    a = Clock::now();
                    grid->set_yviews({"moveto", std::to_string(positionAt(i + 1, steps))});
                    tcl.updateIdle();
                    drags.push_back(ms(Clock::now() - a));

                    a = Clock::now();
                    edit(*grid, i % std::max(1LL, grid->rowsHeld()), 3, std::to_string(i));
                    tcl.updateIdle();
                    edits.push_back(ms(Clock::now() - a));

                    a = Clock::now();
                    window.setCell(grid->start_row() + i % std::max(1LL, grid->rowsHeld()), 4, std::to_string(i), "");
                    writes.push_back(ms(Clock::now() - a));
                }
                r.held = grid->rowsHeld();
                r.redraw = median(redraws);
                r.redrawMax = maxOf(redraws);
                r.step = median(stepTimes);
                r.stepMax = maxOf(stepTimes);
                r.page = median(pages);
                r.drag = median(drags);
                r.edit = median(edits);
                r.editMax = maxOf(edits);
                r.write = median(writes);
                r.writeMax = maxOf(writes);
                table.push_back(r);

                if (rows == 10'000'000LL && !picture.empty()) {
                    grid->set_yviews({"moveto", "0.5"});
                    tcl.update();
                    edit(*grid, 3, 0, "123456789");  // the column 编号
                    tcl.update();
                    tcl.call({"exec", "/usr/bin/import", "-window", "root", picture});
                    std::printf("picture: %s (rows from %lld)\n", picture.c_str(), grid->start_row());
                }
                grid->model.df = FrameWindow();
                grid->redraw();
                tcl.update();
            }

            std::printf("\nall times in ms, medians (max) over %d steps; rows held: what fits the grid's height\n", steps);
            std::printf("%-10s %5s %16s %16s %8s %8s %16s %16s\n", "rows", "held", "redraw", "scroll step", "page", "drag",
                        "edit", "write-back");
            for (const auto& r : table)
                std::printf("%-10lld %5lld %7.1f (%6.1f) %7.1f (%6.1f) %8.1f %8.1f %7.1f (%6.1f) %7.2f (%6.2f)\n", r.rows,
                            r.held, r.redraw, r.redrawMax, r.step, r.stepMax, r.page, r.drag, r.edit, r.editMax, r.write,
                            r.writeMax);
            std::printf("edit: the editor opened, a number typed, the edit ended and drawn; write-back: the frame's cell "
                        "written by type (FrameWindow::setCell)\n");
            std::printf("10M / 10k ratio: redraw %.2f, scroll step %.2f, edit %.2f\n", table[1].redraw / table[0].redraw,
                        table[1].step / table[0].step, table[1].edit / table[0].edit);
            grid.reset();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "benchmark failed: %s\n", e.what());
            rc = 1;
        }
        tk::Interp::shutdown();
    }
    pyhost::stop();
    return rc;
}
