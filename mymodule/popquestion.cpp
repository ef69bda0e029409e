/*
 * Asks a yes/no question in a window of its own and keeps the answer in `result`. The constructor
 * stores the texts, setup_UI hands them with two Tcl commands to popwin::questionLayout, and the
 * commands lead back to yes() and no(). The layout function knows nothing of the class, so it can
 * fill any window that has its own commands.
 */
#include "mymodule/popquestion.h"

asknoyes::asknoyes(Key k, const std::string& mytitle, const std::string& mycontent_, const std::string& no_text_,
                   const std::string& yes_text_)
    : basePopWindow(k) {
    tcl().call({"wm", "title", window(), mytitle});
    mycontent = mycontent_;
    no_text = no_text_;
    yes_text = yes_text_;
}

void asknoyes::setup_UI() {
    center_window(window(), 500, 200);
    // The yes text goes before the no text here, the reverse of the constructor's order. The
    // closing 10 and 20 are the horizontal and vertical padding of the buttons.
    auto w = popwin::questionLayout(window(), mycontent, yes_text, no_text, command([this] { yes(); }),
                                    command([this] { no(); }), 10, 20);
    label = w.label;
    yes_button = w.yes;
    no_button = w.no;
}

void asknoyes::yes() {
    // Set before finish(), so that the answer is in place when the dialog ends.
    result = true;
    finish();
}

// "No" is an answer in its own right (the sort question's descending order).
void asknoyes::no() {
    result = false;
    finish();
}

namespace popwin {

QuestionWidgets questionLayout(const std::string& window, const std::string& question, const std::string& yesText,
                               const std::string& noText, const std::string& yesCmd, const std::string& noCmd,
                               int padx, int pady) {
    auto& tcl = tk::Interp::get();
    // The names are appended to the window's path, so window must not be the main window ".": that
    // would give "..f1", which is no valid path.
    std::string f1 = window + ".f1", f2 = window + ".f2", f3 = window + ".f3";
    for (const auto& f : {f1, f2, f3}) tcl.call({"frame", f});
    // f1 stays empty. Because it expands, it takes a share of the spare height and pushes the
    // question down from the top edge.
    tcl.call({"pack", f1, "-side", "top", "-expand", "1", "-fill", "x"});
    tcl.call({"pack", f2, "-side", "top", "-expand", "1", "-fill", "both"});
    // Packed without fill, so f3 is just as wide as its two buttons, which therefore stand
    // together in the middle and not at the window's edges.
    tcl.call({"pack", f3, "-side", "bottom"});

    QuestionWidgets w{f2 + ".content", f3 + ".yes", f3 + ".no"};
    // "15" is a one-word font description: Tk reads it as a family name.
    tcl.call({"label", w.label, "-text", question, "-wraplength", 400, "-font", "15"});
    tcl.call({"pack", w.label});
    tcl.call({"button", w.yes, "-text", yesText, "-width", 10, "-relief", "groove", "-command", yesCmd});
    tcl.call({"pack", w.yes, "-side", "left", "-padx", padx, "-pady", pady, "-anchor", "ne"});
    tcl.call({"button", w.no, "-text", noText, "-width", 10, "-relief", "groove", "-command", noCmd});
    tcl.call({"pack", w.no, "-side", "right", "-padx", padx, "-pady", pady, "-anchor", "nw"});
    return w;
}

}  // namespace popwin
