// A window with the three data views over a large frame, its vertical slider
// dragged with the mouse to the middle, then a screenshot of the screen.
//
//   source scripts/xvfb.sh; start_xvfb
//   build/bench/demo_views [rows=10000000] [shot.png] [table|text]
//
// In text mode the horizontal slider is dragged a little to the right instead,
// so that the lines start inside the Chinese columns.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/views_frames.h"
#include "mymodule/ListboxAction.h"
#include "mymodule/SlideScrollCanvas.h"
#include "mymodule/SlideScrollText.h"
#include "myutil/tk.h"

// Handed on to the child in screenshot(), so that import inherits DISPLAY and captures the same X
// screen as this program.
extern char** environ;

namespace {

// Drags the slider of a scroll bar by the mouse so that it moves by `fraction`.
void dragSlider(const std::string& bar, double fraction) {
    auto& tcl = tk::Interp::get();
    // Lets pending layout finish first: a widget not yet laid out reports a size of 1, which would
    // leave the search below a single pixel to try.
    tcl.update();
    const bool vertical = tcl.call({bar, "cget", "-orient"}) == "vertical";
    const long long length = tcl.callObj({"winfo", vertical ? "height" : "width", bar}).toInt();
    const long long across = tcl.callObj({"winfo", vertical ? "width" : "height", bar}).toInt() / 2;
    long long at = -1;
    // Asks the bar pixel by pixel, because the arrow and trough before the slider vary in size.
    // The first hit is the slider's near edge.
    for (long long p = 0; p < length; ++p) {
        std::string what = vertical ? tcl.call({bar, "identify", across, p}) : tcl.call({bar, "identify", p, across});
        if (what == "slider") {
            at = p;
            break;
        }
    }
    if (at < 0) throw std::runtime_error("no slider found on " + bar);
    const double perPixel = vertical ? tcl.callObj({bar, "delta", 0, 1}).toDouble() : tcl.callObj({bar, "delta", 1, 0}).toDouble();
    // Adding 0.5 rounds a positive distance to the nearest pixel: with 0.002 per pixel, a fraction
    // of 0.5 gives 250 pixels, so a slider found at 20 goes to 270.
    const long long to = at + static_cast<long long>(fraction / perPixel + 0.5);
    auto xy = [&](long long p) {
        return vertical ? std::vector<tk::Arg>{"-x", across, "-y", p} : std::vector<tk::Arg>{"-x", p, "-y", across};
    };
    auto event = [&](const char* type, long long p, int state) {
        std::vector<tk::Arg> w{"event", "generate", bar, type};
        for (auto& a : xy(p)) w.push_back(a);
        if (state) {
            w.emplace_back("-state");
            w.emplace_back(state);
        }
        tcl.callObj(w);
        // Runs the bindings and the redraw before the next event, so that each motion is handled
        // by itself.
        tcl.update();
    };
    event("<ButtonPress-1>", at, 0);
    // Multiplying before dividing makes the last step land exactly on the release point: from 20
    // to 270 the stops are 82, 145, 207 and 270.
    for (int step = 1; step <= 4; ++step) event("<Motion>", at + (to - at) * step / 4, 256);
    event("<ButtonRelease-1>", to, 256);
}

void screenshot(const std::string& path) {
    std::vector<std::string> args{"/usr/bin/import", "-window", "root", path};
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay unchanged until the spawn; the null
    // pointer marks the end.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) throw std::runtime_error("cannot run import");
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so that counts as a failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("import failed");
}

class Texts : public TextLookup {
public:
    std::string getLanguageWord(const std::string&, const std::string&, const std::string& d = "") const override {
        return d;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    const std::string shot = argc > 2 ? argv[2] : "";
    const std::string mode = argc > 3 ? argv[3] : "table";
    // Python has to run before makeFrame() and until the frame is gone, which is why the stop
    // stands after the inner block.
    pyhost::start();
    int rc = 0;
    {
        auto& tcl = tk::Interp::init(true);
        try {
            viewsbench::setEngineDisplayOptions();
            py::object frame = viewsbench::makeFrame(rows);
            tcl.call({"wm", "geometry", ".", "1360x760+0+0"});
            tcl.call({"wm", "title", ".", "Data views"});

            tcl.call({"ttk::frame", ".cols"});
            tcl.call({"pack", ".cols", "-side", "top", "-fill", "x"});
            auto chooser = std::make_unique<ScrollWithCanvas>(".cols");
            tcl.call({"listbox", ".files", "-width", 24});
            tcl.call({"pack", ".files", "-side", "left", "-fill", "y"});
            for (const char* f : {"销售数据.csv", "D:/数据/人口(万).xlsx---Sheet1", "frame (GroupBy)"})
                tcl.call({".files", "insert", "end", f});
            tcl.call({"frame", ".content"});
            tcl.call({"pack", ".content", "-side", "left", "-fill", "both", "-expand", 1});
            auto view = std::make_unique<ScrollWithText>(".content", mode == "text" ? "Text" : "Table");

            chooser->set_Columns(FrameAccess::columnChoices(frame.attr("columns")));
            view->set_and_show_Data(viewsbench::windowOf(frame));
            tcl.update();

            if (mode == "text")
                dragSlider(view->Xscrollbar(), 0.08);
            else
                dragSlider(view->Yscrollbar(), 0.5);
            tcl.update();
            std::printf("vertical slider at %s; first row drawn %lld, first column %lld of %lld x %lld\n",
                        tcl.call({view->Yscrollbar(), "get"}).c_str(), view->current_start_row(),
                        view->current_start_col(), view->data_rows(), view->data_cols());
            std::string shown = view->shownText();
            // Prints the first two lines. With fewer than two line breaks the search ends in npos,
            // and substr() returns the whole text.
            std::printf("%s\n", shown.substr(0, shown.find('\n', shown.find('\n') + 1)).c_str());
            if (!shot.empty()) {
                screenshot(shot);
                std::printf("screenshot: %s\n", shot.c_str());
            }
            // The widgets go while the interpreter still lives; an exception unwinds them in the
            // same order, also before shutdown().
            view.reset();
            chooser.reset();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "demo failed: %s\n", e.what());
            rc = 1;
        }
        tk::Interp::shutdown();
    }
    pyhost::stop();
    return rc;
}
