// The group window: a hint line, one picture, and a button that closes the
// window (and nothing else).
#pragma once

#include <string>
#include <utility>

#include "mymodule/sitePopWindow.h"

class healthGroup : public sitePopWindow {
public:
    // the_range is (width, height) in pixels.
    healthGroup(Key k, PopOwner* owner, std::pair<int, int> the_range = {500, 320});

    void setup_UI() override;
    // The content of the three rows; whichad is not used.
    void setup_Health_Window(int whichad);
    // Releases the picture and closes this window; id is not used.
    void exit(int id);
    void setup_QR();

    // The built-in caption of the closing button.
    static constexpr const char* kCloseCaption = "感谢关注，祝您健康！点击此处关闭本窗口";

    std::string healthQR;  // base64 picture
    // Widget paths and the image shown.
    std::string row1, row2, row3;
    std::string hint;
    std::string img_gif;
    std::string label_img;
    std::string exitButton;

    ~healthGroup() override;

private:
    std::pair<int, int> range_;
};
