// The support window: for one support choice at a time a greeting and a
// picture, a row of buttons to switch between the choices, and an exit button
// that ends the application at once.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mymodule/sitePopWindow.h"

class supportMe : public sitePopWindow {
public:
    // Builds the window on choice 0; the_range is (width, height) in pixels.
    supportMe(Key k, PopOwner* owner, std::pair<int, int> the_range = {400, 420});

    void setup_UI() override;
    // The content of the three rows for one choice, replacing what was there.
    void setup_Support(int whichad);
    void changeSupportType(int id);
    // Releases the picture and ends the application; id is not used.
    void exit(int id);
    // The pictures by interface language: two in Chinese, seven otherwise.
    void setup_QR();

    std::pair<int, int> the_range;
    std::vector<std::string> support_QRs;  // base64 pictures, by choice number
    // Widget paths and the image now shown.
    std::string row1, row2, row3;
    std::string hint;
    std::string img_gif;
    std::string label_img;
    std::string exitButton;

    ~supportMe() override;
};
