#include "mymodule/directExit.h"

directExit::directExit(Key k, PopOwner* owner, const std::string& mytitle, const std::string& mycontent_,
                       const std::string& no_text_, const std::string& yes_text_)
    : sitePopWindow(k) {
    root = owner;
    tcl().call({"wm", "title", window(), mytitle});
    mycontent = mycontent_;
    no_text = no_text_;
    yes_text = yes_text_;
}

void directExit::setup_UI() {
    keepWhileOpen();
    center_window(window(), 500, 200);
    const std::string& w = window();
    std::string f1 = child(w, "f1"), f2 = child(w, "f2"), f3 = child(w, "f3");
    for (const auto& f : {f1, f2, f3}) tcl().call({"frame", f});
    tcl().call({"pack", f1, "-side", "top", "-expand", 1, "-fill", "x"});
    tcl().call({"pack", f2, "-side", "top", "-expand", 1, "-fill", "both"});
    tcl().call({"pack", f3, "-side", "bottom"});

    label = child(f2, "content");
    // "15" is a one-word font description: the toolkit reads it as a family
    // name and falls back to its default family.
    tcl().call({"label", label, "-text", mycontent, "-wraplength", 400, "-font", "15"});
    tcl().call({"pack", label});

    yes_button = child(f3, "yes");
    tcl().call({"button", yes_button, "-text", yes_text, "-width", 10, "-relief", "groove", "-command",
                command([this] { yes(); })});
    tcl().call({"pack", yes_button, "-side", "left", "-padx", 20, "-pady", 10, "-anchor", "ne"});
    no_button = child(f3, "no");
    tcl().call({"button", no_button, "-text", no_text, "-width", 10, "-relief", "groove", "-command",
                command([this] { no(); })});
    tcl().call({"pack", no_button, "-side", "right", "-padx", 20, "-pady", 10, "-anchor", "nw"});
}

void directExit::yes() {
    confirmed = true;
    exit();
}

void directExit::no() {
    confirmed = false;
    close();
}

void directExit::exit() { endApplication(); }
