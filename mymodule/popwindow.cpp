/*
 * Gives dialogs their shared life cycle on top of Tk: a top-level window made at construction,
 * widgets built in a second step, a nested wait, and closing with or without an answer. Handlers
 * are registered as Tcl commands that hold the dialog weakly, so a late event cannot reach a
 * destroyed object. The free functions at the end build and read the rows of simple settings forms
 * and work on widget paths alone.
 */
#include "mymodule/popwindow.h"

#include <cstdio>
#include <utility>

#include "mycore/pyreading.h"
#include "myutil/displaytext.h"

basePopWindow::basePopWindow(Key) {
    path_ = tcl().newPath(".", "pop");
    // A top-level window of the application's one root, not a widget of the main window.
    tcl().call({"toplevel", path_});
}

// The dialog object can outlive the interpreter or its window, so both are checked first, and
// tryCall is used for the clean-up here.
basePopWindow::~basePopWindow() {
    if (!tk::Interp::exists()) return;
    auto& t = tk::Interp::get();
    if (!t.ended() && t.windowExists(path_)) t.tryCall({"destroy", path_});
    for (const auto& v : variables_) t.tryCall({"unset", "-nocomplain", v});
}

// Has to run after construction: command() takes weak_from_this(), which is empty until a
// shared_ptr owns the object, and a handler made earlier would do nothing.
void basePopWindow::build() {
    // The window manager's close button destroys the window and leaves the
    // initial value, as closing any window does; no handler of the dialog runs.
    tcl().call({"wm", "protocol", path_, "WM_DELETE_WINDOW", command([this] { close(); })});
    setup_UI();
}

std::string basePopWindow::centredGeometry(int screenW, int screenH, int width, int height) {
    // C++ integer division cuts toward zero, as the placement wants.
    int x = (screenW - width) / 2;
    // On a 1920x1080 screen a 720x300 window gets x = 600 and y = 390, giving "720x300+600+390". A
    // window larger than the screen gets a negative offset, written like "+-100", which Tk reads
    // as lying beyond the left or top edge.
    int y = (screenH - height) / 2;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%dx%d+%d+%d", width, height, x, y);
    return buf;
}

void basePopWindow::center_window(const std::string& window, int width, int height) {
    int sw = static_cast<int>(tcl().callObj({"winfo", "screenwidth", window}).toInt());
    int sh = static_cast<int>(tcl().callObj({"winfo", "screenheight", window}).toInt());
    tcl().call({"wm", "geometry", window, centredGeometry(sw, sh, width, height)});
}

void basePopWindow::jump_to_regex_zerav() {
    if (root) root->jumpRegexServer();
}

void basePopWindow::widenToContent(const std::string& measured, int width, int height) {
    // Without this the requested width would not yet reflect widgets packed just before.
    tcl().call({"update", "idletasks"});
    const int wanted = static_cast<int>(tcl().callObj({"winfo", "reqwidth", measured}).toInt());
    if (wanted > width) center_window(path_, wanted, height);
}

void basePopWindow::wait() { tcl().waitWindow(path_); }

bool basePopWindow::isOpen() const { return tk::Interp::exists() && tcl().windowExists(path_); }

// The flag is set before the window goes, since its destruction ends wait() and the caller may ask
// answered() right after.
void basePopWindow::finish() {
    answered_ = true;
    close();
}

// Does nothing when the window is already gone, so a repeated close is harmless.
void basePopWindow::close() {
    if (isOpen()) tcl().call({"destroy", path_});
}

// The lock is held while fn runs, so the dialog stays alive to the end of its handler even if that
// handler closes the window and other owners let go.
std::string basePopWindow::command(std::function<void()> fn) {
    std::weak_ptr<basePopWindow> self = weak_from_this();
    return tcl().createCommand(
        [self, fn = std::move(fn)](const tk::Args&) -> std::string {
            // A click that arrives after the dialog object is gone does nothing.
            if (auto alive = self.lock()) fn();
            return {};
        },
        path_);
}

std::string basePopWindow::button(const std::string& path, const std::string& text, std::function<void()> fn) {
    tcl().call({"button", path, "-text", text, "-width", 10, "-command", command(std::move(fn))});
    return path;
}

std::string basePopWindow::newVariable(const tk::Arg& initial) {
    // The leading dot of the path is dropped, and the count of variables so far numbers them: the
    // first one of a dialog at .pop3 is ::zerav::popvarpop3_0.
    std::string name = "::zerav::popvar" + path_.substr(1) + "_" + std::to_string(variables_.size());
    tcl().setVar(name, initial);
    variables_.push_back(name);
    return name;
}

std::string basePopWindow::word(const std::string& sec, const std::string& key, const std::string& def) const {
    return root ? root->getLanguageWord(sec, key, def) : def;
}

std::string basePopWindow::child(const std::string& parent, const std::string& name) const {
    return parent + "." + name;
}

void basePopWindow::warn(const std::string& title, const std::string& message) {
    tcl().callBlocking({"tk_messageBox", "-parent", path_, "-icon", "warning", "-type", "ok", "-title", title,
                        "-message", displaytext::shorten(message, displaytext::kMessageChars)});
}

namespace popwin {

std::optional<ParamValue> toInt(const std::string& text) { return pyreading::wholeNumber(text); }

std::vector<int> selectedPositions(const std::string& listbox) {
    std::vector<int> out;
    for (const auto& o : tk::Interp::get().callObj({listbox, "curselection"}).list())
        out.push_back(static_cast<int>(o.toInt()));
    return out;
}

}  // namespace popwin

namespace popwin {

Row formRow(const std::string& parent, const std::string& name) {
    auto& t = tk::Interp::get();
    Row r{parent + "." + name, parent + "." + name + ".l", parent + "." + name + ".r"};
    t.call({"frame", r.frame});
    t.call({"frame", r.left});
    t.call({"frame", r.right});
    t.call({"pack", r.frame, "-side", "top", "-fill", "x", "-pady", 5});
    t.call({"pack", r.left, "-side", "left", "-fill", "x"});
    t.call({"pack", r.right, "-side", "right", "-fill", "x"});
    return r;
}

// The label's path is fixed, so a row can take one label; a second call would ask for a path
// already in use.
std::string formLabel(const Row& r, const std::string& text) {
    std::string path = r.left + ".label";
    tk::Interp::get().call({"label", path, "-text", text});
    tk::Interp::get().call({"pack", path});
    return path;
}

std::string formCombo(const Row& r, const std::string& name, const std::vector<std::string>& entries, bool show,
                      int width) {
    auto& t = tk::Interp::get();
    std::string path = r.right + "." + name;
    t.call({"ttk::combobox", path});
    if (width > 0) t.call({path, "configure", "-width", width});
    // With no entries the box stays empty, because selecting index 0 of an empty list is an error
    // in Tk.
    if (!entries.empty()) {
        t.call({path, "configure", "-values", entries});
        t.call({path, "current", 0});
    }
    if (show) t.call({"pack", path});
    return path;
}

std::string boxText(const std::string& path) { return tk::Interp::get().call({path, "get"}); }

}  // namespace popwin
