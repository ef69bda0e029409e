// The window under the engine letter "V" through its real widgets: open a
// CSV file with the open dialog's defaults, page through it, switch between
// the default and the full display, take rows out with the row selector, run
// a catalogue tool and a typed command, open several files as one.
//
// With ZERAV_SHOT_DIR and ZERAV_VENGINE_BIG (a large CSV file) set, a picture
// of the window with that file open at its middle page is taken as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "controller/controller_fixture.h"
#include "mycore/CsvVaex.h"
#include "mycore/DuckFrameModule.h"
#include "mymodule/SlideScrollText.h"

using namespace ctltest;

namespace {

std::shared_ptr<Expect> acceptSettings() {
    return onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
}

// The newest status of the selected frame, as the status window shows it.
std::string newestStatus(AppWindow& w) {
    std::string s = w.statusText();
    if (s.rfind(">>>", 0) == 0) s = s.substr(3);
    size_t end = s.find("\n\n>>>");
    return end == std::string::npos ? s.substr(0, s.find_last_not_of('\n') + 1) : s.substr(0, end);
}

std::string rowsCsv(int n) {
    std::string t = "编号,城市,金额\n";
    for (int i = 0; i < n; ++i) t += std::to_string(i) + "," + (i % 2 ? "北京" : "上海") + "," + std::to_string(i * 10) + "\n";
    return t;
}

void shoot(AppWindow& w, const std::string& file) {
    tcl().update();
    const std::string top = tcl().call({"winfo", "toplevel", w.gui().listboxfilenames});
    const std::string g = tcl().call({"wm", "geometry", top});
    tcl().call({"exec", "/usr/bin/import", "-window", "root", "-crop", g, file});
}

}  // namespace

TEST(VaexWindow, OpensPagesAndDisplays) {
    AppWindow w({0, "V"});
    Boxes boxes;
    Pickers pickers;
    myGUI& g = w.gui();
    ASSERT_NE(dynamic_cast<CsvVaex*>(controller().mycsv), nullptr);
    // the paging position is the engine's, shared by every frame: from the start
    static_cast<PyCore*>(controller().mycsv)->row_number_current = 0;
    static_cast<PyCore*>(controller().mycsv)->row_show_numbers = 20;
    const std::string csv = w.file("data.csv");
    testutil::writeFile(csv, rowsCsv(100));

    pickers.answers = {{csv}};
    auto dialog = acceptSettings();
    w.press(g.top_open_button);
    ASSERT_TRUE(dialog->seen);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(w.rows(), std::vector<std::string>{"data.csv"});
    EXPECT_EQ(newestStatus(w), "打开文件操作成功，文件名为：" + csv);
    EXPECT_EQ(w.columnsShown(), (std::vector<std::string>{"编号", "城市", "金额"}));
    // the frame is the library's, printed within its limits
    EXPECT_TRUE(duckmodule::unwrap(static_cast<PyCore*>(controller().mycsv)->GetDataFrameFromDicts(csv)));
    EXPECT_NE(w.dataText().find("北京"), std::string::npos) << w.dataText();

    w.press(w.buttonLabelled("默认查看"));
    EXPECT_EQ(newestStatus(w), "恢复为默认查看行方式。");
    EXPECT_EQ(g.open_Text->show_type(), "Text");

    w.press(w.buttonLabelled(">>"));
    EXPECT_EQ(newestStatus(w), "分页查看行操作成功，显示行号范围是：20:40");
    std::string shown = w.dataText();
    EXPECT_NE(shown.find("200"), std::string::npos) << shown;  // row 20's amount
    EXPECT_EQ(shown.find("190"), std::string::npos) << shown;
    w.press(w.buttonLabelled("<<"));
    EXPECT_EQ(newestStatus(w), "分页查看行操作成功，显示行号范围是：0:20");

    // the page form: from row 90, ten rows
    auto form = onDialog("参数设置-分页显示", [](const std::string& top) {
        auto entries = widgets(top, "Entry");
        ASSERT_GE(entries.size(), 2u);
        setText(entries[0], "90");
        setText(entries[1], "10");
        tcl().call({button(top, "确定"), "invoke"});
    });
    w.press(w.buttonLabelled("分页查看"));
    ASSERT_TRUE(form->seen);
    EXPECT_EQ(newestStatus(w), "分页查看行操作成功，显示行号范围是：90:100");
    EXPECT_NE(w.dataText().find("990"), std::string::npos) << w.dataText();

    w.press(w.buttonLabelled("全局查看"));
    EXPECT_EQ(newestStatus(w), "设置为查看所有数据方式。");
    EXPECT_EQ(g.open_Text->show_type(), "Table");

    // the row selector: positions 10 to 19 into a new frame
    w.typeRows("10:20");
    w.press(w.buttonLabelled("提取选定行："));
    EXPECT_EQ(w.rows().front(), "data.csv(Command)");
    py::object taken = static_cast<PyCore*>(controller().mycsv)->GetDataFrameFromDicts(csv + "(Command)");
    EXPECT_EQ(pyhost::repr(taken["编号"].attr("tolist")()), "[10, 11, 12, 13, 14, 15, 16, 17, 18, 19]");

    // a catalogue tool of this engine (its form answered), then a typed
    // expression over a column, which becomes a column of the frame
    w.pick(1);
    w.press(w.buttonLabelled("开表操作"));
    auto toolForm = onDialog("参数设置-增加序号", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    w.press(w.buttonLabelled("增加序号"));
    ASSERT_TRUE(toolForm->seen);
    EXPECT_EQ(w.columnsShown(), (std::vector<std::string>{"编号", "城市", "金额", "_NO_"}));
    w.typeCommand("df['金额'] + 1");
    w.press(g.command_button);
    EXPECT_EQ(w.columnsShown(), (std::vector<std::string>{"编号", "城市", "金额", "_NO_", "Expression_Result"}));
    EXPECT_NE(newestStatus(w).find("结果存在新列：Expression_Result"), std::string::npos) << newestStatus(w);
    EXPECT_EQ(pyhost::repr(static_cast<PyCore*>(controller().mycsv)->GetDataFrameFromDicts(csv)[py::int_(3)]), "[3, '北京', 30, 3, 31]");

    // several files as one
    const std::string more = w.file("more.csv");
    testutil::writeFile(more, "编号,城市,金额\n100,深圳,1000\n");
    pickers.answers = {{more, csv}};
    auto again = acceptSettings();
    w.press(g.top_open_many_button);
    ASSERT_TRUE(again->seen);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(w.rows().front(), "more.csv");
    EXPECT_EQ(newestStatus(w), "拼接打开文件操作成功，拼接的文件有：['" + more + "', '" + csv + "']\n已经拼接到第一个的文件：" + more);
    EXPECT_EQ(py::len(static_cast<PyCore*>(controller().mycsv)->GetDataFrameFromDicts(more)), 101u);
}

TEST(VaexWindow, FailuresShowTheirBox) {
    AppWindow w({0, "V"});
    Boxes boxes;
    Pickers pickers;
    const std::string arrow = w.file("x.arrow");
    testutil::writeFile(arrow, "no");
    pickers.answers = {{arrow}};
    auto dialog = acceptSettings();
    w.press(w.gui().top_open_button);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].message.find(arrow + "错误，信息:\n"), std::string::npos);
    EXPECT_NE(boxes.shown[0].message.find("pyarrow"), std::string::npos);
    EXPECT_TRUE(w.rows().empty());
}

TEST(VaexWindow, PictureOfALargeFileAtItsMiddle) {
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    const char* big = std::getenv("ZERAV_VENGINE_BIG");
    if (!dir || !big) GTEST_SKIP() << "set ZERAV_SHOT_DIR and ZERAV_VENGINE_BIG to take the picture";
    AppWindow w({0, "V"});
    // the database opens with the first file: the limit holds from there
    DuckSettings limit;
    limit.memory_limit = std::getenv("ZERAV_VENGINE_LIMIT") ? std::getenv("ZERAV_VENGINE_LIMIT") : "1GB";
    CsvVaex::configure(limit);
    Boxes boxes;
    Pickers pickers;
    pickers.answers = {{big}};
    auto dialog = acceptSettings();
    w.press(w.gui().top_open_button);
    ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].message;
    const long long rows = static_cast<long long>(py::len(static_cast<PyCore*>(controller().mycsv)->GetDataFrameFromDicts(big)));
    auto form = onDialog("参数设置-分页显示", [rows](const std::string& top) {
        setText(widgets(top, "Entry").at(0), std::to_string(rows / 2));
        tcl().call({button(top, "确定"), "invoke"});
    });
    w.press(w.buttonLabelled("分页查看"));
    ASSERT_TRUE(form->seen);
    std::filesystem::create_directories(dir);
    shoot(w, std::string(dir) + "/vengine-middle-page.png");
}

// Sorting, the basic information, the plots and deleting a column through the
// window's buttons. With ZERAV_SHOT_DIR set, pictures of the sorted page and
// of both plots are taken.
TEST(VaexWindow, SortsReportsPlotsAndDeletes) {
    AppWindow w({0, "V"});
    Boxes boxes;
    Pickers pickers;
    myGUI& g = w.gui();
    static_cast<PyCore*>(controller().mycsv)->row_number_current = 0;
    static_cast<PyCore*>(controller().mycsv)->row_show_numbers = 20;
    const std::string csv = w.file("sales.csv");
    testutil::writeFile(csv, rowsCsv(100));
    pickers.answers = {{csv}};
    auto dialog = acceptSettings();
    w.press(g.top_open_button);
    ASSERT_TRUE(dialog->seen);
    w.press(w.buttonLabelled("默认查看"));

    // descending by the amount: the largest first
    w.tick("金额");
    auto question = onDialog("选择排序方式", [](const std::string& top) { tcl().call({button(top, "降序"), "invoke"}); });
    w.press(w.buttonLabelled("排序"));
    ASSERT_TRUE(question->seen);
    EXPECT_EQ(newestStatus(w), "排序操作成功，排序关键字为：['金额']\n升降模式为:False");
    py::object sorted = static_cast<PyCore*>(controller().mycsv)->GetDataFrameFromDicts(csv);
    EXPECT_EQ(pyhost::repr(sorted[py::slice(0, 3, 1)]["金额"].attr("tolist")()), "[990, 980, 970]");
    const std::string shown = w.dataText();
    EXPECT_LT(shown.find("990"), shown.find("980")) << shown;
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    if (dir) {
        std::filesystem::create_directories(dir);
        shoot(w, std::string(dir) + "/vengine-sorted-page.png");
    }

    w.press(w.buttonLabelled("基本信息"));
    EXPECT_EQ(newestStatus(w).rfind("基本信息操作成功，信息为：\n\n（行数，列数）为：\n(100, 3)", 0), 0u) << newestStatus(w);

    // the plots open windows of their own
    auto plotWindows = [] {
        std::vector<std::string> out;
        for (const auto& c : tk::Obj(tcl().callObj({"winfo", "children", "."})).list())
            if (c.str().rfind(".plot", 0) == 0) out.push_back(c.str());
        return out;
    };
    // each picture is taken while its window is the top one
    auto picture = [&](const std::string& win, const char* file) {
        if (!dir) return;
        tcl().call({"raise", win});
        tcl().update();
        tcl().call({"exec", "/usr/bin/import", "-window", tcl().call({"winfo", "id", win}), std::string(dir) + file});
    };
    w.tick("金额");
    w.press(w.buttonLabelled("一维显示"));
    EXPECT_NE(newestStatus(w).find("Figure("), std::string::npos) << newestStatus(w);
    ASSERT_EQ(plotWindows().size(), 1u);
    picture(plotWindows()[0], "/vengine-plot-1d.png");
    w.tick("编号");
    w.tick("金额");
    w.press(w.buttonLabelled("二维显示"));
    EXPECT_NE(newestStatus(w).find("Figure("), std::string::npos) << newestStatus(w);
    auto windows = plotWindows();
    ASSERT_EQ(windows.size(), 2u);
    tcl().update();
    EXPECT_EQ(tcl().call({"wm", "title", windows[0]}), "histogram: 金额");
    EXPECT_GT(std::stoi(tcl().call({"winfo", "width", windows[0]})), 300);
    picture(windows[1], "/vengine-plot-2d.png");
    for (const auto& win : windows) tcl().call({"destroy", win});

    // a column deleted from the frame itself
    w.tick("编号");
    w.press(w.buttonLabelled("删除列"));
    EXPECT_EQ(w.columnsShown(), (std::vector<std::string>{"城市", "金额"}));
    EXPECT_TRUE(boxes.shown.empty());
}

// The record filter on a sorted frame: the new frame keeps the sorted order,
// its page is read through that order (the sorted table stays unwritten).
// With ZERAV_SHOT_DIR set, a picture of the filtered page is taken.
TEST(VaexWindow, TheRecordFilterOnASortedFrameKeepsItsOrder) {
    AppWindow w({0, "V"});
    Boxes boxes;
    Pickers pickers;
    PyCore& engine = *static_cast<PyCore*>(controller().mycsv);
    engine.row_number_current = 0;
    engine.row_show_numbers = 20;
    const std::string csv = w.file("sales.csv");
    testutil::writeFile(csv, rowsCsv(100));
    pickers.answers = {{csv}};
    auto dialog = acceptSettings();
    w.press(w.gui().top_open_button);
    ASSERT_TRUE(dialog->seen);

    w.tick("金额");
    auto question = onDialog("选择排序方式", [](const std::string& top) { tcl().call({button(top, "降序"), "invoke"}); });
    w.press(w.buttonLabelled("排序"));
    ASSERT_TRUE(question->seen);
    // the rows of 北京 (the odd ones) whose amount is below 500
    auto filter = onDialog("设置条件", [](const std::string& top) {
        setText(top + ".rows.r0.column", "城市");
        setText(top + ".rows.r0.value", "北京");
        tcl().call({button(top, "增加条件"), "invoke"});
        setText(top + ".rows.r1.andor", "并且");
        setText(top + ".rows.r1.column", "金额");
        setText(top + ".rows.r1.op", "小于");
        setText(top + ".rows.r1.value", "500");
        tcl().call({button(top, "确定"), "invoke"});
    });
    w.press(w.buttonLabelled("筛选记录"));
    ASSERT_TRUE(filter->seen);
    ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].message;
    ASSERT_FALSE(w.rows().empty());
    EXPECT_EQ(w.rows().front(), "sales.csv(Select)");
    EXPECT_EQ(newestStatus(w).rfind("条件选取记录操作成功，选取条件为：", 0), 0u) << newestStatus(w);
    py::object picked = engine.GetDataFrameFromDicts(csv + "(Select)");
    EXPECT_EQ(pyhost::repr(picked.attr("to_pandas_df")()["金额"].attr("tolist")()),
              "[490, 470, 450, 430, 410, 390, 370, 350, 330, 310, 290, 270, 250, 230, 210, 190, 170, 150, 130, 110, 90, "
              "70, 50, 30, 10]");
    const std::string shown = w.dataText();
    EXPECT_LT(shown.find("490"), shown.find("470")) << shown;
    EXPECT_EQ(shown.find("上海"), std::string::npos) << shown;
    for (const std::string& name : {csv, csv + "(Select)"}) {
        DuckFrame* f = duckmodule::unwrap(engine.GetDataFrameFromDicts(name));
        ASSERT_NE(f, nullptr) << name;
        EXPECT_FALSE(f->rowSet()->table->written()) << name;
    }
    if (const char* dir = std::getenv("ZERAV_SHOT_DIR")) {
        std::filesystem::create_directories(dir);
        shoot(w, std::string(dir) + "/vengine-sorted-filtered-page.png");
    }
}
