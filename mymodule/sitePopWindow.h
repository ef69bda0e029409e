// The base of the windows around the data work (exit question, licence,
// support and group windows). Nobody waits for them: each keeps itself alive
// while its window is on screen, so the command that opens one returns at
// once, and a failure after the widgets exist leaves the window standing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mymodule/popwindow.h"

class sitePopWindow : public basePopWindow {
public:
    using basePopWindow::basePopWindow;

protected:
    // Ties the object's life to its window; the first step of setup_UI.
    void keepWhileOpen();
    // Ends the application: its root window (the owner's, else ".") is
    // destroyed, which closes every window and ends the event loop.
    void endApplication();
    // Sizes and centres the window (width, height in pixels) and stacks three
    // frames in it, top to bottom, each filling the width with 5 pixels above
    // and below.
    void stackRows(std::pair<int, int> range, std::string& row1, std::string& row2, std::string& row3);
    // Destroys every widget inside frame; the frame stays.
    void clearFrame(const std::string& frame);
    // A photo image made from base64 PNG or JPEG data (the format is
    // recognised from the data); answers its name.
    std::string makePhoto(const std::string& base64);
    // Deletes a photo image made above and empties the name.
    void releasePhoto(std::string& name);
    // A font description: family, size and styles (a missing family falls
    // back to the toolkit's default silently).
    static std::vector<std::string> font(const std::string& family, int size, const std::string& style = "");
};
