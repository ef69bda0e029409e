// The yes/no question: a text and two buttons.
#pragma once

#include "mymodule/popwindow.h"

class asknoyes : public basePopWindow {
public:
    // info: False until answered; True after yes, False after no. A closed
    // window leaves False and answered() false.
    asknoyes(Key k, const std::string& mytitle, const std::string& mycontent, const std::string& no_text = "取消",
             const std::string& yes_text = "确定");

    void setup_UI() override;
    void yes();
    void no();

    std::string mycontent;
    std::string no_text;
    std::string yes_text;

    // Widget paths.
    std::string yes_button;
    std::string no_button;
    std::string label;
};
