// GUI helpers shared by the test programs: the main window with the
// controller behind it, message boxes answered by the test, and driving a
// dialog from inside its nested wait.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "mymodule/popwindow.h"
#include "myutil/msgbox.h"
#include "myutil/tk.h"

namespace testutil {

// config.ini text with key = value replaced (the first line "key = ..." or
// "key=..."); a key that is not there fails the test and leaves the text.
std::string withSetting(std::string text, const std::string& key, const std::string& value);

// Starts Tk and the controller (without its update reminder). The controller
// is made once per program: the first call's showADButton holds.
GuiPandasDataCreator& testController(bool showADButton);

// Builds the main window in a new top-level window root (a path below "."),
// as the program does: its widgets, the controller attached, the interface
// set up. The working folder must hold config.ini and mydata/.
std::unique_ptr<myGUI> buildMainWindow(GuiPandasDataCreator& ctl, const std::string& root, bool showADButton);

// Selects a row of the main window's file list as a click does (the selection
// event included).
void pickFileRow(myGUI& gui, int row);

// Every message box is answered and recorded while alive.
struct MessageBoxes {
    std::vector<msgbox::Request> shown;
    std::deque<std::string> answers;  // in order; "ok"/"yes" when none is left
    MessageBoxes();
    ~MessageBoxes();
};

// Runs actions once the dialog waits, then waits for its window to go. The
// actions should end the dialog; a dialog they leave open is a failure (and is
// closed, so the test does not hang).
void drive(basePopWindow& dlg, const std::function<void()>& actions);

// What the window manager's close button does.
void closeByWindowManager(const std::string& window);

// A text as Tcl holds what the user types or what a folder listing gives
// (decoded by Tcl itself from the UTF-8 bytes: a character beyond U+FFFF as
// a surrogate pair), to be put into a widget as the user's input.
tk::Obj typedText(const std::string& utf8);

}  // namespace testutil
