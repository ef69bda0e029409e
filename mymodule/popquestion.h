// The yes/no question: a text and two buttons.
#pragma once

#include <optional>

#include "mymodule/popwindow.h"

namespace popwin {

struct QuestionWidgets {
    std::string label, yes, no;
};
// The question layout inside window: an empty frame on top, the question in
// the middle (wrapped at 400 pixels, font "15"), yes at the bottom left and
// no at the bottom right (10 characters wide, groove relief, with the padding
// given). yesCmd and noCmd are Tcl commands.
QuestionWidgets questionLayout(const std::string& window, const std::string& question, const std::string& yesText,
                               const std::string& noText, const std::string& yesCmd, const std::string& noCmd,
                               int padx, int pady);

}  // namespace popwin

class asknoyes : public basePopWindow {
public:
    // The answer is kept in `result`: nothing until answered; true after yes,
    // false after no. A closed window leaves nothing.
    asknoyes(Key k, const std::string& mytitle, const std::string& mycontent, const std::string& no_text = "取消",
             const std::string& yes_text = "确定");

    void setup_UI() override;
    void yes();
    void no();
    // The answer: true for yes, false for no; nothing when the window was closed.
    std::optional<bool> choice() const { return result; }

    std::optional<bool> result;

    std::string mycontent;
    std::string no_text;
    std::string yes_text;

    // Widget paths.
    std::string yes_button;
    std::string no_button;
    std::string label;
};
