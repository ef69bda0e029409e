// Helpers of the view tests: pandas set up as the engine sets it, frames made
// by expressions, a window of a given size, and mouse actions on scroll bars.
#pragma once

#include <string>
#include <vector>

#include "common/testutil.h"
#include "mycore/FrameAccess.h"
#include "myutil/pyhost.h"
#include "myutil/tk.h"

namespace viewtest {

// The globals of pyEval.
inline py::dict& pyGlobals() {
    static py::dict* g = nullptr;
    if (!g) {
        g = new py::dict();
        (*g)["__builtins__"] = py::module_::import("builtins");
        pyhost::run("import pandas as pd\nimport numpy as np\n", "exec", *g, *g);
        pyhost::atShutdown([] {
            delete g;
            g = nullptr;
        });
    }
    return *g;
}

// Evaluates a Python expression with pandas as pd and numpy as np, and the
// names given with pySet.
inline py::object pyEval(const std::string& expr) { return pyhost::run(expr, "eval", pyGlobals(), pyGlobals()); }
inline void pySet(const char* name, const py::object& value) { pyGlobals()[name] = value; }

// The display options the in-memory engine sets at its start.
inline void engineDisplayOptions() {
    pyEval("pd.set_option('display.unicode.ambiguous_as_wide', True)");
    pyEval("pd.set_option('display.unicode.east_asian_width', True)");
    pyEval("pd.set_option('display.width', None)");
    pyEval("pd.set_option('display.max_rows', 50)");
    pyEval("pd.set_option('display.max_columns', 50)");
}

// A window onto df read the plain way (as the in-memory engine reads its frames).
inline FrameWindow frameOf(const py::object& df) {
    static const FrameAccess plain;
    return plain.window(df);
}

// A frame of rows x cols integers; column k is labelled "c<k>", cell (r, k)
// holds r * 1000 + k.
inline py::object numberFrame(long long rows, long long cols) {
    return pyEval("pd.DataFrame(np.arange(" + std::to_string(rows) + ")[:, None] * 1000 + np.arange(" +
                  std::to_string(cols) + ")[None, :], columns=['c%d' % k for k in range(" + std::to_string(cols) +
                  ")])");
}

// A toplevel window of width x height holding one frame (returned) that fills it.
struct TestWindow {
    std::string top, frame;
    TestWindow(int width, int height) {
        auto& tcl = tk::Interp::get();
        top = tcl.newPath(".", "top");
        tcl.call({"toplevel", top});
        tcl.call({"wm", "geometry", top, std::to_string(width) + "x" + std::to_string(height) + "+0+0"});
        frame = top + ".content";
        tcl.call({"frame", frame});
        tcl.call({"pack", frame, "-fill", "both", "-expand", 1});
    }
    void resize(int width, int height) {
        auto& tcl = tk::Interp::get();
        tcl.call({"wm", "geometry", top, std::to_string(width) + "x" + std::to_string(height)});
        settle();
    }
    ~TestWindow() { tk::Interp::get().tryCall({"destroy", top}); }
    static void settle() {
        auto& tcl = tk::Interp::get();
        for (int i = 0; i < 3; ++i) {
            tcl.call({"update"});
        }
    }
};

// Presses and releases mouse button 1 at (x, y) of a widget.
inline void click(const std::string& w, long long x, long long y) {
    auto& tcl = tk::Interp::get();
    tcl.call({"event", "generate", w, "<Enter>", "-x", x, "-y", y});
    tcl.call({"event", "generate", w, "<ButtonPress-1>", "-x", x, "-y", y});
    tcl.call({"event", "generate", w, "<ButtonRelease-1>", "-x", x, "-y", y});
    TestWindow::settle();
}

// A point of a scroll bar's element ("arrow1", "trough1", "slider",
// "trough2", "arrow2"), found with the scroll bar's own identify.
inline bool findElement(const std::string& bar, const std::string& element, long long* x, long long* y) {
    auto& tcl = tk::Interp::get();
    const bool vertical = tcl.call({bar, "cget", "-orient"}) == "vertical";
    const long long length = tcl.callObj({"winfo", vertical ? "height" : "width", bar}).toInt();
    const long long across = tcl.callObj({"winfo", vertical ? "width" : "height", bar}).toInt() / 2;
    for (long long p = 0; p < length; ++p) {
        const long long px = vertical ? across : p, py = vertical ? p : across;
        if (tcl.call({bar, "identify", px, py}) == element) {
            *x = px;
            *y = py;
            return true;
        }
    }
    return false;
}

// Drags a scroll bar's slider with the mouse by `fraction` of the trough.
inline void dragSlider(const std::string& bar, double fraction) {
    auto& tcl = tk::Interp::get();
    long long x = 0, y = 0;
    ASSERT_TRUE(findElement(bar, "slider", &x, &y));
    const bool vertical = tcl.call({bar, "cget", "-orient"}) == "vertical";
    const double perPixel = vertical ? tcl.callObj({bar, "delta", 0, 1}).toDouble() : tcl.callObj({bar, "delta", 1, 0}).toDouble();
    const long long pixels = static_cast<long long>(fraction / perPixel + (fraction >= 0 ? 0.5 : -0.5));
    const long long tx = vertical ? x : x + pixels, ty = vertical ? y + pixels : y;
    tcl.call({"event", "generate", bar, "<ButtonPress-1>", "-x", x, "-y", y});
    for (int step = 1; step <= 4; ++step)
        tcl.call({"event", "generate", bar, "<Motion>", "-x", x + (tx - x) * step / 4, "-y", y + (ty - y) * step / 4,
                  "-state", 256});
    tcl.call({"event", "generate", bar, "<ButtonRelease-1>", "-x", tx, "-y", ty, "-state", 256});
    TestWindow::settle();
}

inline std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t nl = s.find('\n', start);
        if (nl == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, nl - start));
        start = nl + 1;
    }
}

}  // namespace viewtest
