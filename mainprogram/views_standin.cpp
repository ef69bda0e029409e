/*
 * Shows a frame as its plain printed text, and its columns as a row of check boxes below a button
 * and a few radio buttons. Each object owns one Tk widget under path_, built in the constructor
 * and destroyed with the object. In the chooser, the boxes, cols_ and vars_ run parallel by
 * position: set_Columns rebuilds all three, and getSelectedColumns uses the ticked variables to
 * pick labels.
 */
#include "mainprogram/views_standin.h"

#include "myutil/tk.h"

ScrollWithText::ScrollWithText(const std::string& master, std::string show_type, long long, long long)
    : show_type_(std::move(show_type)) {
    auto& tcl = tk::Interp::get();
    path_ = tcl.newPath(master, "view");
    tcl.call({"text", path_, "-bg", "white", "-wrap", "none"});
    tcl.call({"pack", path_, "-side", "top", "-fill", "both", "-expand", 1});
}

ScrollWithText::~ScrollWithText() {
    // The object may outlive the interpreter, so the widget is destroyed only while one exists.
    if (tk::Interp::exists()) tk::Interp::get().tryCall({"destroy", path_});
}

void ScrollWithText::set_and_show_Data(const py::object& data) {
    auto& tcl = tk::Interp::get();
    tcl.call({path_, "delete", "1.0", "end"});
    // None leaves the view blank instead of printing the word.
    if (!data.is_none()) tcl.call({path_, "insert", "end", pyhost::str(data)});
}

void ScrollWithText::set_and_show_Text(std::vector<std::string> text) {
    auto& tcl = tk::Interp::get();
    tcl.call({path_, "delete", "1.0", "end"});
    std::string all;
    // The newline goes before each line but the first: "a" and "b" give two lines with no newline
    // after the last.
    for (size_t i = 0; i < text.size(); ++i) all += (i ? "\n" : "") + text[i];
    tcl.call({path_, "insert", "end", all});
}

// Tk keeps a newline of its own at the end of a text; end-1c leaves it out.
std::string ScrollWithText::shownText() const { return tk::call({path_, "get", "1.0", "end-1c"}); }

ScrollWithCanvas::ScrollWithCanvas(const std::string& master, std::vector<std::string> hints, ChooserCommands commands) {
    auto& tcl = tk::Interp::get();
    path_ = tcl.newPath(master, "chooser");
    tcl.call({"frame", path_});
    tcl.call({"pack", path_, "-side", "top", "-fill", "x"});
    std::string title = path_ + ".title";
    tcl.call({"frame", title});
    tcl.call({"pack", title, "-side", "top", "-fill", "x"});
    tcl.call({"button", buttonPath(), "-text", commands.text, "-width", commands.width, "-fg", "brown", "-relief",
              "groove"});
    // The callback holds its own copy of the action, because commands ends with the constructor.
    auto act = commands.action;
    tcl.call({buttonPath(), "configure", "-command",
              tcl.createCommand([act](const tk::Args&) -> std::string { if (act) act(); return {}; }, buttonPath())});
    tcl.call({"pack", buttonPath(), "-side", "left"});
    // hints[0] is not shown. The next three at most become radio buttons, and a shorter list gives
    // fewer.
    for (size_t i = 1; i < hints.size() && i < 4; ++i) {
        std::string rb = title + ".r" + std::to_string(i);
        tcl.call({"ttk::radiobutton", rb, "-text", hints[i]});
        tcl.call({"pack", rb, "-side", "left"});
    }
    tcl.call({"frame", path_ + ".cols"});
    tcl.call({"pack", path_ + ".cols", "-side", "top", "-fill", "x"});
}

ScrollWithCanvas::~ScrollWithCanvas() {
    if (tk::Interp::exists()) tk::Interp::get().tryCall({"destroy", path_});
}

void ScrollWithCanvas::set_Columns(const py::list& cols) {
    auto& tcl = tk::Interp::get();
    for (const auto& c : tcl.callObj({"winfo", "children", path_ + ".cols"}).list()) tcl.call({"destroy", c});
    cols_ = py::list(cols);
    vars_.clear();
    for (size_t i = 0; i < cols_.size(); ++i) {
        std::string cb = path_ + ".cols.c" + std::to_string(i);
        std::string var = "::zerav_standin_tick" + std::to_string(i);
        // Variable names recur by position, so without this reset a tick from the previous column
        // set would carry over.
        tcl.setVar(var, 0);
        tcl.call({"checkbutton", cb, "-text", pyhost::str(cols_[i]), "-variable", var});
        tcl.call({"pack", cb, "-side", "left"});
        vars_.push_back(var);
    }
}

py::list ScrollWithCanvas::getSelectedColumns() const {
    py::list out;
    auto& tcl = tk::Interp::get();
    // Labels come back in column order, whatever the order of ticking.
    for (size_t i = 0; i < vars_.size(); ++i)
        if (tcl.getVar(vars_[i]) == "1") out.append(cols_[i]);
    return out;
}

void ScrollWithCanvas::tick(size_t i, bool on) { tk::Interp::get().setVar(vars_.at(i), on ? 1 : 0); }
