#include "mainprogram/hosts.h"

#include <tcl.h>

#include <string>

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

}  // namespace

void connect() {
    static TkClipboard tkClipboard;
    tk::setHostLock({&pyhost::releaseLock, &pyhost::reacquireLock, &pyhost::runLocked});
    clipboard::install(&tkClipboard);
}

}  // namespace hosts
