#include "mainprogram/hosts.h"

#include <tcl.h>

#include <string>

#include "mycore/DuckPlotView.h"
#include "mycore/clipboard.h"
#include "myutil/pyhost_control.h"
#include "myutil/tk.h"

namespace hosts {

namespace {

// The clipboard of Tk's display. Tk is used on its own thread only (an
// engine operation may run on the interpreter's worker).
class TkClipboard : public clipboard::Host {
public:
    bool available() const override { return tk::Interp::exists(); }

    bool readText(std::string& text) override {
        bool got = false;
        tk::Interp::runOnTkThread([&] {
            tk::Interp& tcl = tk::Interp::get();
            // When another program has taken the clipboard since Tk last looked, Tk
            // learns it from a window event: let those arrive first.
            while (Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_DONT_WAIT)) {
            }
            // As UTF-8 text first: the plain form carries Latin-1 only, and another
            // program's Chinese text would arrive as question marks.
            got = tcl.tryCall({"clipboard", "get", "-type", "UTF8_STRING"}, &text) ||
                  tcl.tryCall({"clipboard", "get"}, &text);
        });
        return got;
    }

    void writeText(const std::string& text) override {
        tk::Interp::runOnTkThread([&text] {
            tk::Interp& tcl = tk::Interp::get();
            tcl.call({"clipboard", "clear"});
            tcl.call({"clipboard", "append", "--", text});
        });
    }
};

// The out-of-core engine's plots: a window of their own holding the picture;
// the picture goes when the window is closed.
class TkPlotView : public plotview::Host {
public:
    bool available() const override { return tk::Interp::exists(); }

    void showImage(const std::string& pngBase64, const std::string& title) override {
        tk::Interp::runOnTkThread([&] {
            tk::Interp& tcl = tk::Interp::get();
            const std::string image = tcl.call({"image", "create", "photo", "-format", "png", "-data", pngBase64});
            const std::string top = tcl.newPath("", "plot");
            tcl.call({"toplevel", top});
            tcl.call({"wm", "title", top, title});
            const std::string label = top + ".picture";
            tcl.call({"label", label, "-image", image});
            tcl.call({"pack", label, "-fill", "both", "-expand", "1"});
            // the binding's script is a list made by Tcl itself
            tcl.call({"bind", label, "<Destroy>", tcl.call({"list", "image", "delete", image})});
        });
    }
};

}  // namespace

void connect() {
    static TkClipboard tkClipboard;
    static TkPlotView tkPlotView;
    tk::setHostLock({&pyhost::releaseLock, &pyhost::reacquireLock, &pyhost::runLocked});
    clipboard::install(&tkClipboard);
    plotview::install(&tkPlotView);
}

}  // namespace hosts
