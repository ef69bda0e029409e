/*
 * Builds a small top-level window out of sight, places it, shows it, and takes the grab once Tk
 * reports it mapped. The Stop button and the window manager's close request run the same Tcl
 * command, which leads to stop(). Both Tcl commands capture this, so the destructor destroys the
 * window that refers to them and then deletes them.
 */
#include "mymodule/busywindow.h"

#include <algorithm>
#include <cstdio>

#include "myutil/tk.h"

namespace {

constexpr int kWidth = 320;  // the window's size
constexpr int kHeight = 110;

// A reply that does not start with a number, or one too large for long long, counts as 0 instead
// of throwing.
long long intOf(const std::string& text) {
    try {
        return std::stoll(text);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

BusyWindow::BusyWindow(const std::string& parent, const BusyTexts& texts, std::function<void()> onStop)
    : texts_(texts), onStop_(std::move(onStop)) {
    auto& tcl = tk::Interp::get();
    top_ = tcl.newPath(parent.empty() ? "." : parent, "busy");
    label_ = top_ + ".text";
    button_ = top_ + ".stop";

    stopCmd_ = tcl.createPlainCommand([this](const tk::Args&) -> std::string {
        stop();
        return {};
    });
    // The grab needs a window the user can see.
    mapCmd_ = tcl.createPlainCommand([this](const tk::Args& a) -> std::string {
        auto& t = tk::Interp::get();
        // A binding on a top-level window also fires for the widgets inside it, so the label's and
        // the button's <Map> events arrive here too; the comparison lets only the window's own
        // take the grab.
        if (!a.empty() && a[0].str() == top_ && !t.tryCall({"grab", "set", top_}))
            std::fprintf(stderr, "the busy window could not take the grab\n");
        return {};
    });

    // A border of its own: without a window manager's frame it still stands out.
    tcl.call({"toplevel", top_, "-padx", 18, "-pady", 12, "-relief", "raised", "-borderwidth", 2});
    // Hidden while it is built, so that it does not appear first at a default place and then jump.
    tcl.call({"wm", "withdraw", top_});
    tcl.call({"wm", "title", top_, texts_.title});
    tcl.call({"wm", "resizable", top_, 0, 0});
    tcl.call({"wm", "protocol", top_, "WM_DELETE_WINDOW", stopCmd_});
    if (!parent.empty() && tcl.windowExists(parent)) tcl.tryCall({"wm", "transient", top_, parent});
    tcl.call({"label", label_, "-text", texts_.message, "-wraplength", kWidth - 40, "-justify", "center"});
    tcl.call({"button", button_, "-text", texts_.stop, "-width", 10, "-command", stopCmd_});
    tcl.call({"pack", label_, "-side", "top", "-expand", 1, "-fill", "both"});
    tcl.call({"pack", button_, "-side", "top", "-pady", std::vector<std::string>{"0", "4"}});
    tcl.call({"bind", top_, "<Map>", mapCmd_ + " %W"});

    // Centred on the parent (on the screen when it has none or is not shown).
    long long x = 0, y = 0, w = 0, h = 0;
    std::string r;
    if (!parent.empty() && tcl.windowExists(parent) && tcl.tryCall({"winfo", "ismapped", parent}, &r) && r == "1") {
        x = intOf(tcl.call({"winfo", "rootx", parent}));
        y = intOf(tcl.call({"winfo", "rooty", parent}));
        w = intOf(tcl.call({"winfo", "width", parent}));
        h = intOf(tcl.call({"winfo", "height", parent}));
    } else {
        w = intOf(tcl.call({"winfo", "screenwidth", top_}));
        h = intOf(tcl.call({"winfo", "screenheight", top_}));
    }
    // A parent at x 100 and 1000 wide gives 100 + (1000 - 320) / 2 = 440. One at x 20 and 200 wide
    // gives 20 - 60 = -40, which becomes 0.
    const long long left = std::max(0LL, x + (w - kWidth) / 2);
    const long long top = std::max(0LL, y + (h - kHeight) / 2);
    tcl.call({"wm", "geometry", top_,
              std::to_string(kWidth) + "x" + std::to_string(kHeight) + "+" + std::to_string(left) + "+" +
                  std::to_string(top)});
    tcl.call({"wm", "deiconify", top_});
    tcl.tryCall({"raise", top_});
}

BusyWindow::~BusyWindow() {
    // When the interpreter has already gone, there is nothing left to call.
    if (!tk::Interp::exists()) return;
    auto& tcl = tk::Interp::get();
    tcl.tryCall({"grab", "release", top_});
    if (tcl.windowExists(top_)) tcl.tryCall({"destroy", top_});
    tcl.deleteCommand(stopCmd_);
    tcl.deleteCommand(mapCmd_);
}

void BusyWindow::stop() {
    // The disabled button cannot be pressed again, but the close request still arrives here. The
    // flag goes up before onStop_ runs, so a nested call returns at once.
    if (stopped_) return;
    stopped_ = true;
    auto& tcl = tk::Interp::get();
    tcl.tryCall({button_, "configure", "-state", "disabled"});
    tcl.tryCall({label_, "configure", "-text", texts_.stopping});
    if (onStop_) onStop_();
}
