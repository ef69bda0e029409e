// The window under the engine letter "X", through its real widgets: open a
// file, look at it, run typed commands that reach the library's layers, a
// group-by and a page.
#include <gtest/gtest.h>

#include <cstdlib>

#include "controller/controller_fixture.h"
#include "mycore/CsvXorbits.h"

using namespace ctltest;

namespace {

std::shared_ptr<Expect> acceptSettings() {
    return onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
}

TEST(Window, UnderTheAcceleratedEngine) {
    Options o;
    o.core = "X";
    AppWindow w(o);
    Boxes boxes;
    Pickers pickers;
    myGUI& g = w.gui();
    ASSERT_NE(dynamic_cast<CsvXorbits*>(controller().mycsv), nullptr);
    testutil::writeFile(w.file("data.csv"), "a,b,名称\n1,5,甲\n2,3,乙\n3,9,甲\n4,1,丁\n");
    const std::string csv = w.file("data.csv");

    pickers.answers = {{csv}};
    auto settings = acceptSettings();
    w.press(g.top_open_button);
    ASSERT_TRUE(settings->seen);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(w.rows(), std::vector<std::string>{"data.csv"});
    EXPECT_NE(w.dataText().find("丁"), std::string::npos) << w.dataText();
    EXPECT_EQ(w.columnsShown(), (std::vector<std::string>{"a", "b", "名称"}));
    EXPECT_NE(w.statusText().find("打开文件操作成功"), std::string::npos);
    EXPECT_EQ(pyhost::str(static_cast<PyCore*>(controller().mycsv)->GetDataFrameFromDicts(csv).attr("__class__").attr("__module__")),
              "zerav.xorbits_layer");

    // pd in a typed command is the library's pandas-compatible layer
    w.typeCommand("pd.__name__ + ' ' + np.__name__");
    w.press(g.command_button);
    EXPECT_NE(w.statusText().find("xorbits.pandas xorbits.numpy"), std::string::npos) << w.statusText();

    w.typeCommand("df.groupby('名称').sum()");
    w.press(g.command_button);
    EXPECT_EQ(w.rows().front(), "data.csv(Command)");
    EXPECT_NE(w.dataText().find("甲"), std::string::npos);
    EXPECT_EQ(pyhost::repr(static_cast<PyCore*>(controller().mycsv)->GetDataFrameFromDicts(csv + "(Command)")["a"].attr("tolist")()),
              "[4, 2, 4]");  // 丁, 乙, 甲

    // A picture of the window when asked for (ZERAV_SHOT_DIR names the folder).
    if (const char* shots = std::getenv("ZERAV_SHOT_DIR")) {
        tcl().update();
        tcl().call({"exec", "/usr/bin/import", "-window", "root", std::string(shots) + "/dask-window-x.png"});
    }
}

}  // namespace
