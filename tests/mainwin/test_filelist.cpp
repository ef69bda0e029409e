// The file list over the registry's shared name list, and the per-frame
// display state (content, status history, column list) across frame switches.
#include "common/testutil.h"
#include "mainprogram/filedatas.h"
#include "mycore/PyCore.h"
#include "mainwin_fixture.h"
#include "recorder.h"

using namespace mainwin_test;

namespace {

std::vector<std::string> rows(myGUI& g) {
    std::vector<std::string> out;
    for (const auto& o : tk::Interp::get().callObj({g.listboxfilenames, "get", 0, "end"}).list())
        out.push_back(o.str());
    return out;
}

std::string statusText(myGUI& g) { return tk::call({g.open_Status, "get", "1.0", "end-1c"}); }
std::string dataText(myGUI& g) { return g.open_Text->shownText(); }

py::object frame(const std::string& code) {
    return py::module_::import("pandas").attr("DataFrame")(py::eval(code));
}

// What the controller does to record a result: the registry first, then the
// window's refresh in its order.
void record(myGUI& g, const std::string& name, const std::string& result, const py::object& info,
            const std::string& status, const std::vector<std::string>& columns) {
    auto& reg = filedatas::construct();
    if (result == "OK" || result == "OK_Command" || result == "OK_OpenFiles")
        reg.refreshFileInfoDicts(name, "open_info", pyvalues::valueFrom(info));
    reg.refreshFileInfoDicts(name, "open_status", status);
    py::list cols;
    for (const auto& c : columns) cols.append(c);
    g.refreshColumnsContents(name, pyvalues::labels(cols));
    g.refreshfilelists(reg.getFilenameList());
    g.refreashfilelistselected(name);
    g.refreshWindow(name, reg.getFileInfoFromDicts(name));
}

TEST(FileList, SharesTheRegistryListNewestFirst) {
    MainWindow w;
    myGUI& g = w.gui();
    auto& reg = filedatas::construct();
    EXPECT_TRUE(rows(g).empty());
    reg.savetoFilenameList("D:/data/a.csv");
    reg.savetoFilenameList("/srv/b.xlsx---Sheet1");
    g.refreshfilelists(reg.getFilenameList());
    EXPECT_EQ(g.FilenamesinListbox, &reg.getFilenameList());
    EXPECT_EQ(rows(g), (std::vector<std::string>{"b.xlsx---Sheet1", "a.csv"}));
    // a name the registry adds is seen by the window before any refresh
    reg.savetoFilenameList("E:\\x\\c.csv");
    EXPECT_EQ(g.FilenamesinListbox->front(), "E:\\x\\c.csv");
    g.refreshfilelists(reg.getFilenameList());
    EXPECT_EQ(rows(g), (std::vector<std::string>{"c.csv", "b.xlsx---Sheet1", "a.csv"}));
    // registered again: keeps its row
    reg.savetoFilenameList("D:/data/a.csv");
    g.refreshfilelists(reg.getFilenameList());
    EXPECT_EQ(rows(g).back(), "a.csv");
    // a rename in the registry keeps the position
    reg.changetoFilenameList("/srv/b.xlsx---Sheet1", "monthly");
    g.refreshfilelists(reg.getFilenameList());
    EXPECT_EQ(rows(g), (std::vector<std::string>{"c.csv", "monthly", "a.csv"}));

    // programmatic selection; the selected names in row order
    g.refreashfilelistselected("monthly");
    EXPECT_EQ(g.SelectedFilenamesinListbox, std::vector<int>{1});
    EXPECT_EQ(g.getSelectedFilenames(), std::vector<std::string>{"monthly"});
    EXPECT_THROW(g.refreashfilelistselected("not listed"), std::out_of_range);
    // a refresh empties the selection
    g.refreshfilelists(reg.getFilenameList());
    EXPECT_TRUE(g.getSelectedFilenames().empty());

    // picking rows: single selection, the handler records the row
    w.pick(2);
    EXPECT_EQ(g.SelectedFilenamesinListbox, std::vector<int>{2});
    w.pick(0);
    EXPECT_EQ(g.getSelectedFilenames(), std::vector<std::string>{"E:\\x\\c.csv"});
    EXPECT_EQ(g.SelectedFilenamesinListbox, std::vector<int>{0});
    // selecting text elsewhere leaves the file list's selection alone
    tk::call({g.command_line, "set", "df.head()"});
    tk::call({g.command_line, "selection", "range", 0, "end"});
    tk::call({"selection", "own", g.command_line});
    EXPECT_EQ(g.getSelectedFilenames(), std::vector<std::string>{"E:\\x\\c.csv"});

    // closing removes the name from the registry's own list
    g.removeWindowContent("monthly");
    EXPECT_EQ(reg.getFilenameList(), (std::vector<std::string>{"E:\\x\\c.csv", "D:/data/a.csv"}));
    EXPECT_TRUE(g.SelectedFilenamesinListbox.empty());
    EXPECT_THROW(g.removeWindowContent("monthly"), std::out_of_range);
    EXPECT_EQ(reg.getFilenameList().size(), 2u);
}

TEST(FileList, PickLogsTheRow) {
    MainWindow w;
    w.listFrames({"D:/a/one.csv", "D:/b/two.csv"});
    testutil::CaptureFd err(2);
    w.pick(1);
    std::string log = err.text();
    EXPECT_NE(log.find("::INFO::已经选中id(1) :two.csv"), std::string::npos) << log;
}

// The right button opens the rename menu for the selected row, wherever the
// pointer is; its prompt's answer reaches the controller by name.
TEST(FileList, RightClickRenamesTheSelectedFrame) {
    MainWindow w;
    Recorder rec;
    myGUI& g = w.gui();
    auto& tcl = tk::Interp::get();
    w.listFrames({"D:/data/one.csv", "D:/data/two.csv"});
    auto menus = [&] {
        std::vector<std::string> out;
        for (const auto& c : tcl.callObj({"winfo", "children", g.listboxfilenames}).list())
            if (tcl.call({"winfo", "class", c.str()}) == "Menu") out.push_back(c.str());
        return out;
    };
    auto rightClickOnRow = [&](int row) {
        auto box = tcl.callObj({g.listboxfilenames, "bbox", row}).list();
        tcl.call({"event", "generate", g.listboxfilenames, "<Button-3>", "-x", box.at(0).toInt() + 2, "-y",
                  box.at(1).toInt() + 2});
        tcl.update();
    };
    rightClickOnRow(1);  // nothing selected: no menu
    EXPECT_TRUE(menus().empty());

    w.pick(0);
    rightClickOnRow(1);
    auto m = menus();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(tcl.call({m[0], "cget", "-tearoff"}), "0");
    EXPECT_EQ(tcl.call({m[0], "entrycget", "end", "-label"}), "修改名称");
    tcl.call({m[0], "unpost"});
    tcl.tryCall({"grab", "release", m[0]});
    EXPECT_EQ(g.getSelectedFilenames(), std::vector<std::string>{"D:/data/one.csv"});
    // the prompt proposes the row's text; the test types the new name
    std::string proposed;
    std::string answer = tcl.createCommand([&](const tk::Args&) -> std::string {
        for (const auto& c : tcl.callObj({"winfo", "children", g.listboxfilenames}).list()) {
            std::string top = c.str();
            if (tcl.call({"winfo", "class", top}) != "Toplevel") continue;
            proposed = tcl.call({top + ".entry", "get"});
            tcl.call({top + ".entry", "delete", 0, "end"});
            tcl.call({top + ".entry", "insert", 0, "monthly"});
            tcl.call({top + ".ok", "invoke"});
        }
        return {};
    });
    tcl.call({"after", 200, answer});
    tcl.call({m[0], "invoke", "end"});
    EXPECT_EQ(proposed, "one.csv");
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].method, "ModifyFileName");
    EXPECT_EQ(rec.calls[0].args, (std::vector<std::string>{"D:/data/one.csv", "monthly"}));
    tcl.deleteCommand(answer);
}

TEST(FileList, RenameGoesByNameAndTheHistoryFollows) {
    MainWindow w;
    Recorder rec;
    myGUI& g = w.gui();
    auto& reg = filedatas::construct();
    reg.savetoFilenameList("D:/data/sales.csv");
    record(g, "D:/data/sales.csv", "OK", frame("{'a': [1, 2]}"), "opened", {"a"});
    // blank names (full-width space too) are ignored without a word
    for (std::string blank : {"", "   ", "\u3000", "\t\n"}) g.ModifyFileNameProcess("D:/data/sales.csv", blank);
    EXPECT_TRUE(rec.calls.empty());
    // a failed rename moves nothing
    rec.renameAnswer = false;
    g.ModifyFileNameProcess("D:/data/sales.csv", "monthly");
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].args, (std::vector<std::string>{"D:/data/sales.csv", "monthly"}));
    EXPECT_EQ(g.open_Status_Contents.count("D:/data/sales.csv"), 1u);
    // a rename that worked: the controller records the message under the new
    // name (as its stand-in does here), the old name keeps nothing
    rec.renameAnswer = true;
    controller().addMethod("ModifyFileName", [&](const Selection& s) {
        reg.changetoFilenameList(s.frame, s.to_name);
        record(g, s.to_name, "OK", frame("{'a': [1, 2]}"), "renamed", {"a"});
        s.renamed = true;
    });
    g.ModifyFileNameProcess("D:/data/sales.csv", " monthly ");
    EXPECT_EQ(g.open_Status_Contents.count("D:/data/sales.csv"), 0u);
    EXPECT_EQ(g.open_Columns_Contents_Order.count("D:/data/sales.csv"), 0u);
    EXPECT_EQ(g.open_Text_Contents.count("D:/data/sales.csv"), 0u);
    EXPECT_EQ(g.open_Status_Contents[" monthly "], (std::vector<std::string>{"renamed", "opened"}));
    EXPECT_EQ(rows(g), std::vector<std::string>{" monthly "});
    EXPECT_EQ(statusText(g), ">>>renamed\n\n>>>opened\n\n");
}

TEST(Display, PerFrameStateAcrossFrameSwitches) {
    MainWindow w;
    myGUI& g = w.gui();
    auto& reg = filedatas::construct();
    reg.savetoFilenameList("D:/data/a.csv");
    record(g, "D:/data/a.csv", "OK", frame("{'城市': ['北京', '上海'], 'n': [1, 2]}"), "  opened a\n", {"城市", "n"});
    record(g, "D:/data/a.csv", "OK_Status", py::none(), "basic info", {"城市", "n"});
    record(g, "D:/data/a.csv", "Exception", py::none(), "", {"城市", "n"});
    reg.savetoFilenameList("D:/data/b.csv");
    record(g, "D:/data/b.csv", "OK", frame("{'x': [7]}"), "opened b", {"x"});

    // b is new: first row, selected, on show
    EXPECT_EQ(rows(g), (std::vector<std::string>{"b.csv", "a.csv"}));
    EXPECT_EQ(g.getSelectedFilenames(), std::vector<std::string>{"D:/data/b.csv"});
    EXPECT_EQ(statusText(g), ">>>opened b\n\n");
    EXPECT_NE(dataText(g).find("7"), std::string::npos);

    // what the frame-picking dialogs read of the window
    EXPECT_EQ(g.openFrameNames(), (std::vector<std::string>{"D:/data/b.csv", "D:/data/a.csv"}));
    ASSERT_TRUE(g.frameColumns("D:/data/a.csv"));
    EXPECT_EQ(g.frameColumns("D:/data/a.csv")->at(0).text(), "城市");
    EXPECT_FALSE(g.frameColumns("D:/data/c.csv"));

    // a: its whole history, newest first, trimmed; the frame object still shown
    w.pick(1);
    EXPECT_EQ(statusText(g), ">>>\n\n>>>basic info\n\n>>>opened a\n\n");
    EXPECT_NE(dataText(g).find("上海"), std::string::npos);
    // picking again adds nothing
    w.pick(1);
    w.pick(1);
    EXPECT_EQ(g.open_Status_Contents["D:/data/a.csv"].size(), 3u);
    EXPECT_EQ(statusText(g), ">>>\n\n>>>basic info\n\n>>>opened a\n\n");
    EXPECT_EQ(g.open_Columns_Contents_Order["D:/data/a.csv"].size(), 2u);

    // closing another frame clears the windows, whatever is on show
    g.removeWindowContent("D:/data/b.csv");
    {
        testutil::CaptureFd err(2);
        g.clearWindowContent();
        std::string log = err.text();
        EXPECT_NE(log.find("refreshAllText:数据没找到，清空Content窗口"), std::string::npos);
        EXPECT_NE(log.find("refreshAllText:数据没找到，清空Status窗口"), std::string::npos);
    }
    EXPECT_EQ(statusText(g), "");
    EXPECT_EQ(dataText(g), "");
    EXPECT_EQ(rows(g), std::vector<std::string>{"a.csv"});
    EXPECT_TRUE(g.getSelectedFilenames().empty());
    EXPECT_EQ(g.open_Status_Contents.count("D:/data/b.csv"), 0u);
    EXPECT_EQ(reg.getFilenameList(), std::vector<std::string>{"D:/data/a.csv"});
    // picking a brings it back with its history
    w.pick(0);
    EXPECT_EQ(statusText(g), ">>>\n\n>>>basic info\n\n>>>opened a\n\n");
    EXPECT_NE(dataText(g).find("北京"), std::string::npos);
}

TEST(Display, AFrameNameIsLookedUpInTheEngineAtEveryRedraw) {
    MainWindow w;
    myGUI& g = w.gui();
    auto& reg = filedatas::construct();
    PyCore& engine = static_cast<PyCore&>(*controller().mycsv);
    const std::string name = "D:/data/人口.csv";
    engine.dataframe_dicts[py::str(name)] = frame("{'城市': ['广州'], '人口': [1868]}");
    reg.savetoFilenameList(name);
    record(g, name, "OK", py::str(name), "opened", {"城市", "人口"});
    EXPECT_NE(dataText(g).find("广州"), std::string::npos);
    // the chooser holds the engine's columns, unticked
    EXPECT_EQ(g.getSelectedColumns().size(), 0u);
    w.tick(1);
    EXPECT_EQ(printed(g.getSelectedColumns()), "['人口']");
    // an in-place change of the frame shows at the next redraw
    engine.dataframe_dicts[py::str(name)] = frame("{'城市': ['深圳'], '面积': [1997]}");
    w.pick(0);
    EXPECT_NE(dataText(g).find("深圳"), std::string::npos);
    w.tick(1);
    EXPECT_EQ(printed(g.getSelectedColumns()), "['面积']");
    // a name the engine no longer holds shows an empty view, no columns
    PyDict_DelItemString(engine.dataframe_dicts.ptr(), name.c_str());
    w.pick(0);
    EXPECT_EQ(dataText(g), "");
    EXPECT_EQ(statusText(g), ">>>opened\n\n");
}

TEST(Display, ColumnTicksBelongToTheFrameOnShow) {
    MainWindow w;
    myGUI& g = w.gui();
    w.listFrames({"b", "a"});
    w.pick(0);
    w.showColumns({"x", "y"});
    w.tick(1);
    EXPECT_EQ(g.getSelectedColumns().size(), 1u);
    w.pick(1);
    w.pick(0);
    EXPECT_EQ(g.getSelectedColumns().size(), 0u);
    // the Rows text is one for all frames, read trimmed
    tk::call({g.rows_set, "set", "  10:20  "});
    EXPECT_EQ(g.getSelectedRows("whatever"), "10:20");
    w.pick(1);
    EXPECT_EQ(g.getSelectedRows(), "10:20");
}

// A refresh inserts only the new entries at the top of the status window:
// what it shows is, at every step, what a whole redraw of the history shows,
// with the cursor, the view and the selection where a whole redraw leaves them.
TEST(Display, StatusWindowAfterEachRefreshEqualsAWholeRedraw) {
    MainWindow w;
    Recorder rec;
    myGUI& g = w.gui();
    auto& reg = filedatas::construct();
    auto& tcl = tk::Interp::get();
    auto wholeRedraw = [&](const std::string& name) {
        tcl.call({g.open_Status, "edit", "modified", 1});  // as if typed into
        g.refreshAllText(name);
        return statusText(g);
    };
    auto checkAgainstWholeRedraw = [&](const std::string& name, const std::string& step) {
        const std::string shown = statusText(g);
        const std::string cursor = tcl.call({g.open_Status, "index", "insert"});
        EXPECT_EQ(tcl.call({g.open_Status, "tag", "ranges", "sel"}), "") << step;
        EXPECT_EQ(tcl.call({g.open_Status, "yview"}).rfind("0.0 ", 0), 0u) << step;
        EXPECT_EQ(shown, wholeRedraw(name)) << step;
        EXPECT_EQ(cursor, tcl.call({g.open_Status, "index", "insert"})) << step;
    };
    reg.savetoFilenameList("D:/data/a.csv");
    reg.savetoFilenameList("D:/data/b.csv");
    record(g, "D:/data/b.csv", "OK", frame("{'x': [7]}"), "opened b", {"x"});
    record(g, "D:/data/a.csv", "OK", frame("{'n': [1, 2]}"), "  opened a\n", {"n"});
    record(g, "D:/data/a.csv", "OK_Status", py::none(), "basic info\n  two lines  ", {"n"});
    EXPECT_EQ(statusText(g), ">>>basic info\n  two lines\n\n>>>opened a\n\n");
    for (int i = 0; i < 30; ++i) {
        record(g, "D:/data/a.csv", "OK_Status", py::none(), "page " + std::to_string(i), {"n"});
        checkAgainstWholeRedraw("D:/data/a.csv", "page " + std::to_string(i));
    }
    EXPECT_EQ(statusText(g).rfind(">>>page 29\n\n>>>page 28\n\n", 0), 0u);

    // typed into, scrolled, selected, then a new entry: the typing is gone
    tcl.call({g.open_Status, "insert", "end", "typed by hand"});
    tcl.call({g.open_Status, "tag", "add", "sel", "2.0", "4.0"});
    tcl.call({g.open_Status, "yview", "moveto", 1});
    record(g, "D:/data/a.csv", "OK_Status", py::none(), "after typing", {"n"});
    EXPECT_EQ(statusText(g).find("typed by hand"), std::string::npos);
    checkAgainstWholeRedraw("D:/data/a.csv", "after typing");
    // scrolled and selected only: a new entry still shows the top
    tcl.call({g.open_Status, "tag", "add", "sel", "2.0", "4.0"});
    tcl.call({g.open_Status, "yview", "moveto", 1});
    tcl.call({g.open_Status, "mark", "set", "insert", "3.0"});
    record(g, "D:/data/a.csv", "OK_Status", py::none(), "after scrolling", {"n"});
    checkAgainstWholeRedraw("D:/data/a.csv", "after scrolling");

    // another frame and back
    w.pick(0);
    EXPECT_EQ(statusText(g), ">>>opened b\n\n");
    record(g, "D:/data/b.csv", "OK_Status", py::none(), "b again", {"x"});
    EXPECT_EQ(statusText(g), ">>>b again\n\n>>>opened b\n\n");
    record(g, "D:/data/a.csv", "OK_Status", py::none(), "back on a", {"n"});
    checkAgainstWholeRedraw("D:/data/a.csv", "back on a");
    EXPECT_EQ(statusText(g).rfind(">>>back on a\n\n>>>after scrolling\n\n", 0), 0u);

    // a history put in place as a whole, of the same length plus one
    std::vector<std::string> other(g.open_Status_Contents["D:/data/a.csv"].size(), "other");
    g.open_Status_Contents["D:/data/a.csv"] = other;
    record(g, "D:/data/a.csv", "OK_Status", py::none(), "newest", {"n"});
    std::string expected = ">>>newest\n\n";
    for (size_t i = 0; i < other.size(); ++i) expected += ">>>other\n\n";
    EXPECT_EQ(statusText(g), expected);

    // a rename: the new name's entry first, then the history that follows the frame
    controller().addMethod("ModifyFileName", [&](const Selection& s) {
        reg.changetoFilenameList(s.frame, s.to_name);
        record(g, s.to_name, "OK", frame("{'x': [7]}"), "renamed", {"x"});
        s.renamed = true;
    });
    g.ModifyFileNameProcess("D:/data/b.csv", "D:/data/c.csv");
    EXPECT_EQ(statusText(g), ">>>renamed\n\n>>>b again\n\n>>>opened b\n\n");
    record(g, "D:/data/c.csv", "OK_Status", py::none(), "after the rename", {"x"});
    EXPECT_EQ(statusText(g), ">>>after the rename\n\n>>>renamed\n\n>>>b again\n\n>>>opened b\n\n");
    checkAgainstWholeRedraw("D:/data/c.csv", "renamed");
}

}  // namespace
