// A main window built in a temporary working folder from the shipped
// config.ini (language and engine chosen per test) and a small tools catalogue.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/guitest.h"
#include "common/testutil.h"
#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "mymodule/EditPandasTable.h"
#include "mymodule/SlideScrollCanvas.h"
#include "mymodule/SlideScrollText.h"
#include "myutil/msgbox.h"
#include "mycore/PyValues.h"
#include "myutil/tk.h"

namespace mainwin_test {

// Tools catalogue: per-engine variants, an entry without an English name,
// equal labels, a key shared by two groups, a group with nothing for "V".
extern const char* kToolsCatalogue;

using testutil::withSetting;

struct Options {
    int lang = 0;
    std::string core = "P";
    std::string test = "False";
    bool showAD = true;
    std::string edit_mode = "ScrollWithText";
    std::string catalogue = kToolsCatalogue;
};

// Every message box is answered by the fixture and recorded.
using Boxes = testutil::MessageBoxes;

class MainWindow {
public:
    explicit MainWindow(const Options& o = {});
    ~MainWindow();
    myGUI& gui() { return *gui_; }
    const std::string& root() const { return root_; }
    std::string dir() const { return dir_.str(); }
    std::string text(const std::string& path);            // -text of a widget
    std::string cget(const std::string& path, const std::string& option);
    std::vector<std::string> packed(const std::string& path);  // pack slaves, in order
    bool exists(const std::string& path);

    // Puts names (newest first) into the registry and refills the file list.
    void listFrames(const std::vector<std::string>& names);
    // Selects row i as a click does (the selection event included).
    void pick(int row);
    // The column chooser: shows the labels, ticks the one at position i.
    void showColumns(const std::vector<std::string>& labels);
    void tick(size_t i);
    // Presses a button (or a menu entry: path and index).
    void press(const std::string& path);
    void pressEntry(const std::string& menu, int index);

private:
    testutil::TempDir dir_;
    std::string root_;
    std::unique_ptr<testutil::ScopedCwd> cwd_;
    std::unique_ptr<myGUI> gui_;
};

// Starts Tk, the controller (without its update reminder) and the registry.
GuiPandasDataCreator& controller();

}  // namespace mainwin_test
