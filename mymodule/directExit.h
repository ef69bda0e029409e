// The exit question: yes ends the application, no closes only this window.
// Not modal: the main window stays usable, and nobody waits for the answer.
#pragma once

#include "mymodule/sitePopWindow.h"

class directExit : public sitePopWindow {
public:
    directExit(Key k, PopOwner* owner, const std::string& mytitle, const std::string& mycontent,
               const std::string& no_text = "取消", const std::string& yes_text = "确定");

    void setup_UI() override;
    // yes: the answer becomes true, then the application ends.
    void yes();
    // no: the answer becomes false, then this window closes; the run goes on.
    void no();
    void exit();

    std::string mycontent;
    std::string no_text;
    std::string yes_text;
    // The answer: false until yes is pressed. Closing the window from its
    // title bar leaves it false.
    bool confirmed = false;

    // Widget paths.
    std::string label;
    std::string yes_button;
    std::string no_button;
};
