// The status window's cost per page as a frame's history grows: the time of
// one refresh of the main window (data view, status window, column chooser)
// for a small frame after N results, the way a page lands in it, against the
// same refresh redrawing the whole history.
//
//   build/bench/bench_status [N...]      (default: 0 1000 5000 10000)
//
// Needs a display (DISPLAY, e.g. scripts/xvfb.sh). Each figure is the median
// of 50 refreshes. Exit status 1 when a refresh after the largest N costs more
// than twice one after the smallest.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mainprogram/controller.h"
#include "mainprogram/filedatas.h"
#include "mainprogram/hosts.h"
#include "mainprogram/mygui.h"
#include "mycore/PyCore.h"
#include "myutil/log.h"
#include "myutil/pyhost.h"
#include "myutil/tk.h"

namespace fs = std::filesystem;

namespace {

double millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One result landing on the window: its status entry, then the refresh.
void land(myGUI& gui, filedatas& reg, const std::string& name, const std::string& status) {
    reg.refreshFileInfoDicts(name, "open_status", status);
    gui.refreshWindow(name, reg.getFileInfoFromDicts(name));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::stol(argv[i]));
    if (sizes.empty()) sizes = {0, 1000, 5000, 10000};
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_status needs a display (DISPLAY)\n");
        return 2;
    }

    // the program's settings, in a folder of its own
    const fs::path source = fs::path(__FILE__).parent_path().parent_path();
    const fs::path dir = fs::temp_directory_path() / ("zerav-bench-status-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(source / "config.ini", dir / "config.ini", fs::copy_options::overwrite_existing);
    fs::copy(source / "mydata", dir / "mydata", fs::copy_options::recursive);
    fs::current_path(dir);

    pyhost::start();
    hosts::connect();
    zlog::configure(zlog::Level::Warning, "");  // no line per result
    int rc = 0;
    {
        auto& tcl = tk::Interp::init(true);
        tcl.call({"wm", "withdraw", "."});
        MainFunctions f;
        f.lasttime = LLONG_MAX / 2;  // no update reminder
        f.showADButton = false;
        GuiPandasDataCreator& ctl = GuiPandasDataCreator::construct(f);
        tcl.call({"toplevel", ".bench"});
        auto gui = std::make_unique<myGUI>(".bench", std::map<std::string, bool>{{"showADButton", false}});
        gui->setWindows();
        ctl.setgui(gui.get());
        gui->setInterface();
        tcl.update();

        filedatas& reg = filedatas::construct();
        const std::string name = "/data/bench.csv";
        static_cast<PyCore*>(ctl.mycsv)->dataframe_dicts[py::str(name)] =
            pyhost::run("__import__('pandas').DataFrame({'a': range(20), 'b': ['text'] * 20})", "eval", py::dict(),
                        py::none());
        reg.savetoFilenameList(name);
        reg.refreshFileInfoDicts(name, "open_info", name);
        py::list cols;
        cols.append("a");
        cols.append("b");
        gui->refreshColumnsContents(name, pyvalues::labels(cols));
        gui->refreshfilelists(reg.getFilenameList());
        gui->refreashfilelistselected(name);

        const std::string page = "  显示第 1001 到 1500 行，共 10000000 行\n";
        long landed = 0;
        std::vector<double> incremental, whole;
        for (long n : sizes) {
            auto& history = gui->open_Status_Contents[name];
            for (; landed < n; ++landed) history.insert(history.begin(), page);
            land(*gui, reg, name, page);  // shows the history as it now is
            ++landed;
            std::vector<double> inc, all;
            for (int i = 0; i < 50; ++i) {
                auto t0 = std::chrono::steady_clock::now();
                land(*gui, reg, name, page);
                tcl.update();
                inc.push_back(millis(std::chrono::steady_clock::now() - t0));
                // the same page, the whole history redrawn (the window as if typed into)
                tcl.call({gui->open_Status, "edit", "modified", 1});
                t0 = std::chrono::steady_clock::now();
                land(*gui, reg, name, page);
                tcl.update();
                all.push_back(millis(std::chrono::steady_clock::now() - t0));
                landed += 2;
            }
            incremental.push_back(benchutil::median(inc));
            whole.push_back(benchutil::median(all));
            std::printf("after %6ld pages: a page's refresh %7.2f ms (whole history redrawn: %7.2f ms)\n", n,
                        incremental.back(), whole.back());
            std::fflush(stdout);
        }
        if (incremental.size() >= 2 && incremental.back() > 2 * incremental.front()) rc = 1;
        std::printf("%s", rc ? "FAIL\n" : "PASS\n");

        py::gil_scoped_acquire gil;
        gui.reset();
        GuiPandasDataCreator::destroy();
        filedatas::destroy();
        tk::Interp::shutdown();
    }
    pyhost::stop();
    std::error_code ec;
    fs::current_path(source, ec);
    fs::remove_all(dir, ec);
    return rc;
}
