// The road a user takes through the window with the real engine: open a CSV
// file and a workbook of two sheets, look at them, run typed commands and a
// catalogue tool, take rows and columns out, sort, swap and delete columns,
// rename a frame, save as workbook and as CSV, close everything. Then a
// table of commands with the kind of status each leaves and what it changes
// in the list of open frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "controller_fixture.h"
#include "mymodule/SlideScrollCanvas.h"
#include "mymodule/SlideScrollText.h"
#include "myutil/pathname.h"

using namespace ctltest;

// A namespace of its own: the test program is compiled as one unit.
namespace road_test {

namespace {

py::object pyrun(const std::string& code, py::dict locals = py::dict()) {
    return pyhost::run(code, "exec", py::module_::import("__main__").attr("__dict__"), locals);
}

// data.csv: six rows; book.xlsx: sheets S1 and S2.
void writeData(const AppWindow& w) {
    testutil::writeFile(w.file("data.csv"),
                        "a,b,c,名称\n1,5,x,甲\n2,3,y,乙\n3,9,z,丙\n4,1,w,丁\n5,7,v,戊\n6,2,u,己\n");
    py::dict l;
    l["path"] = w.file("book.xlsx");
    pyrun("import pandas as pd\n"
          "with pd.ExcelWriter(path) as x:\n"
          "    pd.DataFrame({'k': [1, 2]}).to_excel(x, sheet_name='S1', index=False)\n"
          "    pd.DataFrame({'m': ['p', 'q', 'r']}).to_excel(x, sheet_name='S2', index=False)\n",
          l);
}

py::object engineFrame(const std::string& name) { return pyvalues::object(controller().mycsv->frameOf(name)); }

std::string columnsOf(const std::string& name) {
    return pyhost::repr(engineFrame(name).attr("columns").attr("tolist")());
}

// The open-settings dialog answered with its defaults.
std::shared_ptr<Expect> acceptSettings(const std::string& title = "文件参数", const std::string& ok = "确定") {
    return onDialog(title, [ok](const std::string& top) { tcl().call({button(top, ok), "invoke"}); });
}

int rowOf(AppWindow& w, const std::string& shown) {
    auto rows = w.rows();
    auto it = std::find(rows.begin(), rows.end(), shown);
    EXPECT_NE(it, rows.end()) << shown;
    return static_cast<int>(it - rows.begin());
}

std::string firstLine(const std::string& status) {
    std::string s = status.rfind(">>>", 0) == 0 ? status.substr(3) : status;
    return s.substr(0, s.find('\n'));
}

}  // namespace

TEST(Road, FromOpeningToClosing) {
    AppWindow w;
    Boxes boxes;
    Pickers pickers;
    myGUI& g = w.gui();
    writeData(w);
    const std::string csv = w.file("data.csv"), book = w.file("book.xlsx");

    // open both: the workbook's sheets are frames of their own, the last one shown
    pickers.answers = {{csv, book}};
    auto settings = acceptSettings();
    w.press(g.top_open_button);
    ASSERT_TRUE(settings->seen);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(w.rows(), (std::vector<std::string>{"book.xlsx---S2", "book.xlsx---S1", "data.csv"}));
    EXPECT_EQ(w.selected(), std::vector<int>{0});
    EXPECT_NE(w.dataText().find("q"), std::string::npos);
    EXPECT_EQ(w.columnsShown(), std::vector<std::string>{"m"});

    w.pick(2);
    EXPECT_NE(w.dataText().find("丙"), std::string::npos);
    EXPECT_EQ(w.columnsShown(), (std::vector<std::string>{"a", "b", "c", "名称"}));
    EXPECT_NE(w.statusText().find("打开文件操作成功"), std::string::npos);

    // typed commands: a frame value is a new frame, a column value a new column
    w.typeCommand("df.head()");
    w.press(g.command_button);
    EXPECT_EQ(w.rows().front(), "data.csv(Command)");
    EXPECT_EQ(w.selected(), std::vector<int>{0});
    EXPECT_EQ(py::len(engineFrame(csv + "(Command)")), 5u);

    w.pick(rowOf(w, "data.csv"));
    w.typeCommand("df['a']*2");
    w.press(g.command_button);
    EXPECT_EQ(w.rows().size(), 4u);
    EXPECT_EQ(w.selected(), std::vector<int>{rowOf(w, "data.csv")});
    EXPECT_EQ(columnsOf(csv), "['a', 'b', 'c', '名称', 'Series_Result']");
    EXPECT_NE(w.statusText().find("结果存在新列：Series_Result"), std::string::npos);

    // a catalogue tool with its form
    w.press(w.buttonLabelled("开表操作"));
    auto form = onDialog("参数设置-随机抽样", [](const std::string& top) {
        setText(widgets(top, "Entry").at(0), "3");
        tcl().call({button(top, "确定"), "invoke"});
    });
    w.press(w.buttonLabelled("抽样记录"));
    ASSERT_TRUE(form->seen);
    EXPECT_EQ(w.rows().front(), "data.csv(抽样记录)");
    EXPECT_EQ(py::len(engineFrame(csv + "(抽样记录)")), 3u);

    // the ticked columns, then typed rows, out into a frame
    w.pick(rowOf(w, "data.csv"));
    w.tick("名称");
    w.tick("a");
    w.press(g.canvas_columns->pushButton());
    EXPECT_EQ(w.selected(), std::vector<int>{rowOf(w, "data.csv(Command)")});
    EXPECT_EQ(columnsOf(csv + "(Command)"), "['a', '名称']");
    EXPECT_EQ(w.rows().size(), 5u);  // the name was listed: replaced, not listed twice

    w.pick(rowOf(w, "data.csv"));
    w.typeRows("1:3");
    w.press(w.buttonLabelled("提取选定行："));
    EXPECT_EQ(pyhost::repr(engineFrame(csv + "(Command)").attr("index").attr("tolist")()), "[1, 2, 3]");

    // sort by b, descending; swap a and c; delete the new column
    w.pick(rowOf(w, "data.csv"));
    w.tick("b");
    auto question = onDialog("选择排序方式", [](const std::string& top) { tcl().call({button(top, "降序"), "invoke"}); });
    w.press(w.buttonLabelled("排序"));
    ASSERT_TRUE(question->seen);
    EXPECT_EQ(pyhost::repr(engineFrame(csv)["b"].attr("tolist")()), "[9, 7, 5, 3, 2, 1]");
    EXPECT_NE(w.statusText().find("排序操作成功"), std::string::npos);

    w.tick("a");
    w.tick("c");
    w.press(w.buttonLabelled("交换两列"));
    EXPECT_EQ(columnsOf(csv), "['c', 'b', 'a', '名称', 'Series_Result']");
    EXPECT_EQ(w.columnsShown(), (std::vector<std::string>{"c", "b", "a", "名称", "Series_Result"}));

    w.tick("Series_Result");
    w.press(w.buttonLabelled("删除列"));
    EXPECT_EQ(columnsOf(csv), "['c', 'b', 'a', '名称']");
    EXPECT_NE(w.dataText().find("丙"), std::string::npos);

    // rename a frame from the file list's menu; a cancelled prompt renames nothing
    const int sampleRow = rowOf(w, "data.csv(抽样记录)");
    auto rename = [&](const std::string& answer) {
        w.pick(sampleRow);
        auto prompt = onDialog("修改名称", [answer](const std::string& top) {
            if (answer.empty()) {
                tcl().call({button(top, "Cancel"), "invoke"});
                return;
            }
            setText(widgets(top, "Entry").at(0), answer);
            tcl().call({button(top, "OK"), "invoke"});
        });
        w.renameFromMenu();
        EXPECT_TRUE(prompt->seen);
    };
    rename("");
    EXPECT_EQ(w.rows()[static_cast<size_t>(sampleRow)], "data.csv(抽样记录)");
    rename("sample");
    EXPECT_EQ(w.rows()[static_cast<size_t>(sampleRow)], "sample");
    EXPECT_EQ(w.selected(), std::vector<int>{sampleRow});
    EXPECT_FALSE(engineFrame("sample").is_none());
    EXPECT_TRUE(engineFrame(csv + "(抽样记录)").is_none());

    // save as a workbook and as CSV, then read both back
    w.pick(rowOf(w, "data.csv"));
    const std::string xlsx = w.file("out/result.xlsx"), outCsv = w.file("out/result.csv");
    std::filesystem::create_directories(w.file("out"));
    pickers.answers = {{xlsx}, {outCsv}};
    w.press(g.top_save_button);
    w.press(g.top_save_button);
    EXPECT_NE(w.statusText().find("保存文件操作成功"), std::string::npos) << w.statusText();
    py::dict l;
    l["x"] = xlsx;
    l["c"] = outCsv;
    pyrun("import pandas as pd\n"
          "back_x = pd.read_excel(x, index_col=0)\n"
          "back_c = pd.read_csv(c, index_col=0, encoding='gbk')\n",
          l);
    EXPECT_EQ(pyhost::repr(py::object(l["back_x"]).attr("columns").attr("tolist")()), "['c', 'b', 'a', '名称']");
    EXPECT_EQ(pyhost::repr(py::object(l["back_c"])["名称"].attr("tolist")()),
              "['丙', '戊', '甲', '乙', '己', '丁']");

    // close all: one question, nothing left
    w.press(g.top_close_all_button);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, "okcancel");
    EXPECT_TRUE(w.rows().empty());
    EXPECT_TRUE(registered().empty());
    EXPECT_EQ(py::len(static_cast<PyCore&>(*controller().mycsv).dataframe_dicts), 0u);
    EXPECT_EQ(w.statusText(), "");
}

TEST(Road, CommandTableStatusKindAndListChange) {
    AppWindow w;
    Boxes boxes;
    Pickers pickers;
    myGUI& g = w.gui();
    writeData(w);
    const std::string csv = w.file("data.csv");
    pickers.answers = {{csv}};
    auto settings = acceptSettings();
    w.press(g.top_open_button);
    ASSERT_TRUE(settings->seen);

    // the sort question and the tool form, answered when they show
    auto answerSort = [] {
        return onDialog("选择排序方式", [](const std::string& top) { tcl().call({button(top, "升序"), "invoke"}); });
    };
    auto answerSample = [] {
        return onDialog("参数设置-随机抽样", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    };

    struct Row {
        std::string what;
        std::vector<std::string> ticks;
        std::string rows;
        std::string typed;   // the command line
        std::string press;   // a button caption ("" : the command line's button)
        std::string status;  // how the first line of the status window starts
        std::string added;   // the name listed by the command ("" : none)
        std::string shown = "data.csv";  // the row selected afterwards, whose history has the status
        std::function<std::shared_ptr<Expect>()> dialog = nullptr;
    } table[] = {
        {"basic information", {}, "", "", "基本信息", "基本信息操作成功", ""},
        {"quick statistics", {}, "", "", "快速统计", "快速统计操作成功", "data.csv(Describe)", "data.csv(Describe)"},
        {"columns, none ticked", {}, "", "", "提取选定列：", csv, ""},
        {"rows", {}, "2:3", "", "提取选定行：", "执行命令操作成功", "data.csv(Command)", "data.csv(Command)"},
        {"default view", {}, "", "", "默认查看", "恢复为默认查看行方式。", ""},
        {"whole view", {}, "", "", "全局查看", "设置为查看所有数据方式。", ""},
        {"next page", {}, "", "", ">>", "分页查看行操作成功", ""},
        {"sort, none ticked", {}, "", "", "排序", "请选择需要排序的列名（可以多个）！", ""},
        {"sort", {"b"}, "", "", "排序", "排序操作成功", "", "data.csv", answerSort},
        {"swap, one ticked", {"a"}, "", "", "交换两列", "请选择需要交换顺序的两个列名！", ""},
        {"swap", {"a", "c"}, "", "", "交换两列", "交换操作成功", ""},
        {"delete, none ticked", {}, "", "", "删除列", "请选择需要删除的列名（可以多个）！", ""},
        // listed already: replaced, not listed twice
        {"typed: a frame", {}, "", "df.tail(2)", "", "执行命令操作成功", "", "data.csv(Command)"},
        {"typed: a statement", {}, "", "df['d'] = df['a'] + 1", "", "执行命令操作成功", ""},
        {"typed: a value", {}, "", "len(df)", "", csv, ""},
        {"typed: a failure", {}, "", "df.nosuch", "", csv + "错误:", ""},
        {"delete", {"d"}, "", "", "删除列", "删除列操作成功", ""},
        {"tool", {}, "", "", "抽样记录", "执行命令操作成功", "data.csv(抽样记录)", "data.csv(抽样记录)", answerSample},
    };
    for (const auto& r : table) {
        w.pick(rowOf(w, "data.csv"));
        for (const auto& t : r.ticks) w.tick(t);
        w.typeRows(r.rows);
        const std::vector<std::string> listed = registered();
        const std::set<std::string> before(listed.begin(), listed.end());
        std::shared_ptr<Expect> dialog = r.dialog ? r.dialog() : nullptr;
        if (r.press.empty()) {
            w.typeCommand(r.typed);
            w.press(g.command_button);
        } else {
            w.press(w.buttonLabelled(r.press));
        }
        if (dialog) {
            EXPECT_TRUE(dialog->seen) << r.what;
        }

        std::vector<std::string> added;
        for (const auto& n : registered())
            if (!before.count(n)) added.push_back(pathname::baseName(n, pathname::Separators::WindowsPath));
        EXPECT_EQ(added, r.added.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.added}) << r.what;
        EXPECT_EQ(registered().size(), before.size() + added.size()) << r.what;
        // the status lands with the new frame, else with data.csv
        const std::string shownRow = w.rows().at(static_cast<size_t>(w.selected().at(0)));
        EXPECT_EQ(shownRow, r.shown) << r.what;
        EXPECT_EQ(firstLine(w.statusText()).rfind(r.status, 0), 0u)
            << r.what << ": " << firstLine(w.statusText());
    }
    EXPECT_TRUE(boxes.shown.empty());

    // the two views switch the data window's mode
    w.press(w.buttonLabelled("全局查看"));
    EXPECT_EQ(g.open_Text->show_type(), "Table");
    w.press(w.buttonLabelled("默认查看"));
    EXPECT_EQ(g.open_Text->show_type(), "Text");
}

}  // namespace road_test
