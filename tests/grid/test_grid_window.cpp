// The editable grid in the main window, through its real widgets: a frame
// opened in the edit display mode, an edit that later commands see, the
// display-mode switch both ways, and the text view under the other engines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "controller/controller_fixture.h"
#include "mymodule/EditPandasTable.h"
#include "mymodule/SlideScrollText.h"

using namespace ctltest;

// A namespace of its own: the test program is compiled as one unit.
namespace grid_window_test {

// The main-window fixture's tk helper, not the grid test's own.
using ctltest::tcl;

namespace {

std::shared_ptr<Expect> acceptSettings() {
    return onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
}

// Opens path through the open button and its settings dialog.
void openFile(AppWindow& w, Pickers& pickers, const std::string& path) {
    pickers.answers = {{path}};
    auto settings = acceptSettings();
    w.press(w.gui().top_open_button);
    ASSERT_TRUE(settings->seen);
}

// Types text into a cell of the grid as the user does.
void typeInto(EditPandasTable& g, long long row, long long col, const std::string& text) {
    tcl().call({g.table(), "editcell", std::to_string(row) + "," + std::to_string(col + 1)});
    tcl().update();
    const std::string entry = tcl().call({g.table(), "editwinpath"});
    ASSERT_FALSE(entry.empty());
    tcl().call({entry, "delete", 0, "end"});
    tcl().call({entry, "insert", 0, text});
    tcl().call({g.table(), "finishediting"});
    tcl().update();
}

bool commandExists(const std::string& name) { return !tcl().call({"info", "commands", name}).empty(); }

TEST(MainWindowGrid, EditsReachTheEngineAndTheModeSwitchKeepsTheFrameShown) {
    Options o;
    o.settings = {{"edit_mode", "EditPandasTable"}};
    AppWindow w(o);
    Boxes boxes;
    Pickers pickers;
    myGUI& g = w.gui();
    ASSERT_TRUE(g.open_Grid);
    ASSERT_FALSE(g.open_Text);
    EXPECT_EQ(g.open_Grid->rowsHeld(), 0);  // an empty frame at start

    testutil::writeFile(w.file("data.csv"), "a,名称\n1,甲\n2,乙\n3,丙\n");
    openFile(w, pickers, w.file("data.csv"));
    EditPandasTable& grid = *g.open_Grid;
    ASSERT_EQ(grid.rowsHeld(), 3);
    EXPECT_EQ(grid.cellText(1, 1), "乙");
    EXPECT_EQ(grid.columnTitle(0), "a");

    typeInto(grid, 2, 0, "30");
    typeInto(grid, 0, 1, "甲乙");
    w.typeCommand("df['a'].sum()");
    w.press(g.command_button);
    EXPECT_NE(w.statusText().find("33"), std::string::npos) << w.statusText();

    // A picture of the window when asked for (ZERAV_SHOT_DIR names the folder).
    if (const char* shots = std::getenv("ZERAV_SHOT_DIR")) {
        tcl().update();
        tcl().call({"exec", "/usr/bin/import", "-window", "root", std::string(shots) + "/b19-main-window-grid.png"});
    }

    // to the text view: the frame with its edits; the grid's commands are gone
    const std::vector<std::string> commands = grid.commands();
    ASSERT_FALSE(commands.empty());
    for (const auto& c : commands) EXPECT_TRUE(commandExists(c)) << c;
    w.press(g.command_button_pandas_mode);
    ASSERT_TRUE(g.open_Text);
    EXPECT_FALSE(g.open_Grid);
    for (const auto& c : commands) EXPECT_FALSE(commandExists(c)) << c;
    EXPECT_NE(w.dataText().find("甲乙"), std::string::npos) << w.dataText();
    EXPECT_NE(w.dataText().find("30"), std::string::npos) << w.dataText();

    // and back: the grid shows the selected frame again
    w.press(g.command_button_pandas_mode);
    ASSERT_TRUE(g.open_Grid);
    EXPECT_EQ(g.open_Grid->rowsHeld(), 3);
    EXPECT_EQ(g.open_Grid->cellText(0, 1), "甲乙");
    EXPECT_EQ(g.open_Grid->cellText(2, 0), "30");
    EXPECT_EQ(boxes.shown.size(), 2u);  // the two confirmations

    // closing the frame empties the grid
    w.press(g.top_close_button);
    EXPECT_EQ(g.open_Grid->rowsHeld(), 0);
}

TEST(MainWindowGrid, OtherEnginesShowTheTextViewEvenInEditMode) {
    for (const char* core : {"V", "X"}) {
        Options o;
        o.core = core;
        o.settings = {{"edit_mode", "EditPandasTable"}};
        AppWindow w(o);
        Boxes boxes;
        Pickers pickers;
        myGUI& g = w.gui();
        EXPECT_FALSE(g.open_Grid) << core;
        ASSERT_TRUE(g.open_Text) << core;
        testutil::writeFile(w.file("data.csv"), "a,名称\n1,甲\n2,乙\n");
        openFile(w, pickers, w.file("data.csv"));
        EXPECT_NE(w.dataText().find("乙"), std::string::npos) << core << "\n" << w.dataText();
        EXPECT_FALSE(g.open_Grid) << core;
    }
}

}  // namespace

}  // namespace grid_window_test
