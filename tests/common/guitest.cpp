/*
 * Drives the real widgets from tests, all through the one shared Tk interpreter. A test gets the
 * controller first, then builds a window on it, and then picks rows or runs dialogs. Dialogs and
 * message boxes would block waiting for a user, so drive queues its actions to run inside the
 * dialog's wait, and MessageBoxes answers through a hook for as long as it lives.
 */
#include "common/guitest.h"

#include <tcl.h>

#include <climits>
#include <map>

#include "common/testutil.h"
#include "myutil/tk.h"

#ifndef TCL_SIZE_MAX
typedef int Tcl_Size;  // Tcl 8.6 counts with int
#endif

namespace testutil {

std::string withSetting(std::string text, const std::string& key, const std::string& value) {
    // The leading newline ties the match to the start of a line, so "size" does not match inside
    // "fontsize".
    auto p = text.find("\n" + key + " = ");
    if (p == std::string::npos) p = text.find("\n" + key + "=");
    EXPECT_NE(p, std::string::npos) << key;
    if (p == std::string::npos) return text;
    auto e = text.find('\n', p + 1);
    return text.substr(0, p + 1) + key + " = " + value + text.substr(e);
}

GuiPandasDataCreator& testController(bool showADButton) {
    ensureTk();
    MainFunctions f;
    f.lasttime = LLONG_MAX / 2;  // no update reminder
    f.showADButton = showADButton;
    return GuiPandasDataCreator::construct(f);
}

std::unique_ptr<myGUI> buildMainWindow(GuiPandasDataCreator& ctl, const std::string& root, bool showADButton) {
    auto& tcl = tk::Interp::get();
    tcl.call({"toplevel", root});
    auto gui = std::make_unique<myGUI>(root, std::map<std::string, bool>{{"showADButton", showADButton}});
    gui->setWindows();
    // The controller gets a plain pointer while the caller owns the window, so the caller must
    // keep it alive as long as the controller uses it.
    ctl.setgui(gui.get());
    gui->setInterface();
    tcl.update();
    return gui;
}

void pickFileRow(myGUI& gui, int row) {
    auto& tcl = tk::Interp::get();
    tcl.call({gui.listboxfilenames, "selection", "clear", 0, "end"});
    tcl.call({gui.listboxfilenames, "selection", "set", row});
    // Tk sends no selection event when a script changes the selection, so it is generated here.
    tcl.call({"event", "generate", gui.listboxfilenames, "<<ListboxSelect>>"});
    tcl.update();
}

MessageBoxes::MessageBoxes() {
    msgbox::setHook([this](const msgbox::Request& r) -> std::string {
        shown.push_back(r);
        if (!answers.empty()) {
            std::string a = answers.front();
            answers.pop_front();
            return a;
        }
        return r.type == "yesno" ? "yes" : "ok";
    });
}

MessageBoxes::~MessageBoxes() { msgbox::setHook(nullptr); }

void drive(basePopWindow& dlg, const std::function<void()>& actions) {
    auto& tcl = tk::Interp::get();
    bool ran = false;
    std::string cmd = tcl.createCommand([&](const tk::Args&) -> std::string {
        ran = true;
        tcl.call({"update"});  // shown, as the user sees it
        actions();
        if (dlg.isOpen()) {
            ADD_FAILURE() << "the dialog is still open after the test's actions";
            tcl.tryCall({"destroy", dlg.window()});
        }
        return {};
    });
    // Queued before the wait, since dlg.wait() blocks until the window goes and only its event
    // loop can run the command.
    tcl.call({"after", 0, cmd});
    dlg.wait();
    tcl.deleteCommand(cmd);
    EXPECT_TRUE(ran);
}

void closeByWindowManager(const std::string& window) {
    auto& tcl = tk::Interp::get();
    std::string handler = tcl.call({"wm", "protocol", window, "WM_DELETE_WINDOW"});
    if (handler.empty())
        tcl.call({"destroy", window});
    else
        tcl.call({"uplevel", "#0", handler});
}

tk::Obj typedText(const std::string& utf8) {
    tk::Obj bytes(Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char*>(utf8.data()),
                                      static_cast<Tcl_Size>(utf8.size())));
    return tk::Interp::get().callObj({"encoding", "convertfrom", "utf-8", bytes});
}

}  // namespace testutil
