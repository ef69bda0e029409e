/*
 * Asks a yes/no question in a pop-up window: the constructor stores the texts and setup_UI lays
 * them out with the two buttons. Each button records its answer in confirmed before the
 * application ends or the window closes.
 */
#include "mymodule/directExit.h"

#include "mymodule/popquestion.h"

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
    auto w = popwin::questionLayout(window(), mycontent, yes_text, no_text, command([this] { yes(); }),
                                    command([this] { no(); }), 20, 10);
    label = w.label;
    yes_button = w.yes;
    no_button = w.no;
}

void directExit::yes() {
    // Set first, because exit() ends the application.
    confirmed = true;
    exit();
}

void directExit::no() {
    confirmed = false;
    close();
}

void directExit::exit() { endApplication(); }
