// Dispatch by name: the 46 keys and their methods, unknown names, logging of
// arguments, the rename's answer; the click routers with and without a
// selected frame, through the real buttons and menu entries.
#include <functional>

#include "common/testutil.h"
#include "mainwin_fixture.h"
#include "recorder.h"

using namespace mainwin_test;

namespace {

// Builds an argument list that fits a shape, with one column label "a" where columns are due. The
// null in the tool list is cast so that it keeps its pointer type; a caller that needs a real
// entry overwrites index 3.
std::vector<DispatchArg> argsFor(const std::string& shape) {
    py::list list;
    list.append("a");
    const ColumnLabels cols = pyvalues::labels(list);
    if (shape == "none") return {};
    if (shape == "rename") return {std::string("old"), std::string("new")};
    if (shape == "command") return {std::string("f"), std::string("1:2"), cols, std::string("df.head()"), std::string("auto")};
    if (shape == "tool") return {std::string("f"), std::string("1:2"), cols, static_cast<ordered_json*>(nullptr)};
    return {std::string("f"), std::string("1:2"), cols};
}

TEST(Dispatch, EveryKeyReachesItsMethod) {
    // the keys that name another method; every other key names its own
    const std::map<std::string, std::string> renamed = {
        {"AboutMe", "About"},           {"MySite", "popMySite"},           {"PandasSort", "SortbyValue"},
        {"PandasSwapTwoColumns", "SwapTwoColumns"}, {"PandasDelColumns", "DelColumns"},
        {"PandasRenameColumns", "RenameColumns"},   {"PandasRetypeColumns", "RetypeColumns"},
        {"PandasGroupbyKeys", "GroupbyKeys"}};
    const auto& names = myGUI::dispatchNames();

    MainWindow w;
    Recorder rec;
    ordered_json entry = {{"Name", {{"中文", "x"}}}};
    size_t renamedReached = 0;
    for (const auto& [key, method] : names) {
        auto args = argsFor(Recorder::shapeOf(method));
        // A real address replaces the null so the tool methods get an entry that outlives the
        // call.
        if (Recorder::shapeOf(method) == "tool") args[3] = &entry;
        rec.calls.clear();
        w.gui().CreatorInterface(key, args);
        // Stops the test here on a miss, because the next check reads calls[0].
        ASSERT_EQ(rec.calls.size(), 1u) << key;
        auto r = renamed.find(key);
        EXPECT_EQ(rec.calls[0].method, r != renamed.end() ? r->second : key) << key;
        if (r != renamed.end()) ++renamedReached;
    }
    // Catches a key that has vanished from the table: the loop visits only keys that exist, so
    // with one of the eight renamed keys gone it would still pass, but the count would be 7.
    EXPECT_EQ(renamedReached, renamed.size());
    // the arguments arrive in the order given
    rec.calls.clear();
    w.gui().CreatorInterface("runToolsCommand", {std::string("f"), std::string(""), ColumnLabels(), &entry});
    EXPECT_EQ(rec.calls[0].args, (std::vector<std::string>{"f", ""}));
    EXPECT_EQ(rec.calls[0].entry, &entry);
}

TEST(Dispatch, UnknownNamesAreReportedInTheStatusWindowOnly) {
    MainWindow w;
    Recorder rec;
    auto& ctl = controller();
    ctl.removeMethod("SortbyValue");  // a command not written yet
    auto& tcl = tk::Interp::get();
    // Wrong case, a leading space and a trailing space each make a different name: the lookup is
    // exact and trims nothing.
    for (std::string name : {"pandasBasic", " PandasBasic", "PandasBasic ", "NoSuchCommand", "PandasSort"}) {
        // Emptied on each pass so the comparison below sees this name's line alone.
        tcl.call({w.gui().open_Status, "delete", "1.0", "end"});
        testutil::CaptureFd err(2);
        auto r = w.gui().CreatorInterface(name, {std::string("f"), std::string(""), ColumnLabels()});
        std::string log = err.text();
        // An empty optional, which is distinct from the false that a refused rename returns.
        EXPECT_FALSE(r.has_value());
        EXPECT_TRUE(rec.calls.empty()) << name;
        EXPECT_NE(log.find("::WARNING::没找到GuiPandasDataCreator的方法，错误关键字为：'" + name + "'"), std::string::npos)
            << log;
        // Tk keeps a final newline in a text widget; end-1c leaves it out, so the two newlines
        // expected here are the ones the window wrote.
        EXPECT_EQ(tcl.call({w.gui().open_Status, "get", "1.0", "end-1c"}), ">>>'" + name + "'\n\n");
    }
    // the line belongs to no frame: the next redraw drops it
    w.gui().refreshAllText("");
    EXPECT_EQ(tcl.call({w.gui().open_Status, "get", "1.0", "end-1c"}), "");
}

TEST(Dispatch, ArgumentsAreLoggedInOrderAndTheRenameAnswerComesBack) {
    MainWindow w;
    Recorder rec;
    {
        // The inner block ends this capture before the next one takes over stderr.
        testutil::CaptureFd err(2);
        w.gui().CreatorInterface("OpenFiles");
        EXPECT_EQ(err.text().find("CreatorInterface收到的参数为"), std::string::npos);
    }
    py::list cols;
    cols.append("列一");
    // An integer label next to a string one shows the two renderings: the log prints the list as
    // Python does, ['列一', 3], while the recorder stores the text "3".
    cols.append(3);
    testutil::CaptureFd err(2);
    w.gui().CreatorInterface("runPandasCommand",
                             {std::string("D:/data/a.csv"), std::string("10:20"), pyvalues::labels(cols), std::string(" df.head() "),
                              std::string("auto")});
    std::string log = err.text();
    std::vector<std::string> expected = {"D:/data/a.csv", "10:20", "['列一', 3]", " df.head() ", "auto"};
    size_t at = 0;
    for (const auto& e : expected) {
        // Each search starts at the previous hit, so a value logged too early is not found. The
        // five values differ, so one line cannot serve twice, and the closing newline makes the
        // whole value count, including the spaces around df.head().
        at = log.find("::INFO::CreatorInterface收到的参数为：" + e + "\n", at);
        ASSERT_NE(at, std::string::npos) << e << "\n" << log;
    }
    EXPECT_EQ(rec.calls.back().columns, (std::vector<std::string>{"列一", "3"}));

    rec.renameAnswer = false;
    // Compared with a filled optional, so a missing answer fails as well as a wrong one.
    EXPECT_EQ(w.gui().CreatorInterface("ModifyFileName", {std::string("a"), std::string("b")}), std::optional<bool>(false));
    rec.renameAnswer = true;
    EXPECT_EQ(w.gui().CreatorInterface("ModifyFileName", {std::string("a"), std::string("b")}), std::optional<bool>(true));
    // a call of the wrong shape is the caller's error: nothing runs
    rec.calls.clear();
    EXPECT_THROW(w.gui().CreatorInterface("PandasBasic"), std::invalid_argument);
    EXPECT_THROW(w.gui().CreatorInterface("OpenFiles", {std::string("x")}), std::invalid_argument);
    EXPECT_TRUE(rec.calls.empty());
}

// Every route through a router, as the user reaches it.
struct Route {
    // Printed when a check fails, to tell apart routes that share a method, such as the two that
    // end in SaveFile.
    std::string what;
    std::function<void(MainWindow&)> click;
    std::string method;
};

// Lists the clicks that need a selected frame, with the method each must reach. Both the refusal
// test and the passing test walk this list, so a route added here is checked in both states.
std::vector<Route> framedRoutes() {
    // Takes a getter rather than a path: the widget path is read from the window at the click, so
    // the list can be built without a window and used with several.
    auto btn = [](std::function<std::string(myGUI&)> p) {
        return [p](MainWindow& w) { w.press(p(w.gui())); };
    };
    return {
        {"tool bar close", btn([](myGUI& g) { return g.top_close_button; }), "CloseFile"},
        {"tool bar close all", btn([](myGUI& g) { return g.top_close_all_button; }), "CloseAllFiles"},
        {"tool bar save", btn([](myGUI& g) { return g.top_save_button; }), "SaveFile"},
        {"tool bar advanced save", btn([](myGUI& g) { return g.top_cut_button; }), "AdvancedSaveFile"},
        {"menu save", [](MainWindow& w) { w.pressEntry(w.gui().filemenu, 2); }, "SaveFile"},
        {"menu close", [](MainWindow& w) { w.pressEntry(w.gui().filemenu, 3); }, "CloseFile"},
        {"menu close all", [](MainWindow& w) { w.pressEntry(w.gui().filemenu, 4); }, "CloseAllFiles"},
        {"sort", btn([](myGUI& g) { return g.framecontentright + ".sort_button"; }), "SortbyValue"},
        {"pivot", btn([](myGUI& g) { return g.framecontentright + ".pivot_table_button"; }), "PandasPivotTable"},
        {"group by", btn([](myGUI& g) { return g.framecontentright + ".groupby_columns_button"; }), "GroupbyKeys"},
        {"rows out", btn([](myGUI& g) { return g.row_container + ".rows_out"; }), "PandasRowsSelectedOut"},
        {"next page", btn([](myGUI& g) { return g.row_container + ".page_after"; }), "PandasPageShowAfter"},
        {"columns out", btn([](myGUI& g) { return g.canvas_columns->pushButton(); }), "PandasColumnsSelectedOut"},
        {"execute", btn([](myGUI& g) { return g.command_button; }), "runPandasCommand"},
        {"table tool", btn([](myGUI& g) { return g.dataframe_buttons.at(1); }), "runToolsCommand"},
        {"row tool", btn([](myGUI& g) { return g.row_buttons.at(1); }), "runToolsCommand"},
    };
}

TEST(Routers, RefuseWithoutASelectedFrame) {
    for (int lang : {0, 1}) {
        Options o;
        o.lang = lang;
        MainWindow w(o);
        Recorder rec;
        Boxes boxes;
        w.listFrames({"D:/data/a.csv"});  // listed, but no row selected
        for (const auto& r : framedRoutes()) {
            // Cleared per route so that exactly one box is counted for each click.
            boxes.shown.clear();
            r.click(w);
            EXPECT_TRUE(rec.calls.empty()) << r.what;
            ASSERT_EQ(boxes.shown.size(), 1u) << r.what;
            EXPECT_EQ(boxes.shown[0].icon, "error");
            EXPECT_EQ(boxes.shown[0].title, lang == 0 ? "错误" : "Error");
            // Chinese is checked against the literal text, the other language against the window's
            // own word table.
            EXPECT_EQ(boxes.shown[0].message, lang == 0 ? "请选择文件" : w.gui().getLanguageWord("Pop_Hints", "open_error_hint"));
        }
    }
}

TEST(Routers, CommandsWithoutAFrameNeedNoSelection) {
    MainWindow w;
    Recorder rec;
    Boxes boxes;
    myGUI& g = w.gui();
    w.press(g.top_open_button);
    w.press(g.top_split_button);
    w.press(g.top_support_button);
    w.pressEntry(g.filemenu, 1);
    w.pressEntry(g.aboutmenu, 1);
    w.pressEntry(g.aboutmenu, 2);
    w.pressEntry(g.aboutmenu, 3);
    // Asks Tk for the index of the last entry, so the test does not depend on how many entries
    // come before it.
    w.pressEntry(g.menu, static_cast<int>(tk::Interp::get().callObj({g.menu, "index", "end"}).toInt()));  // the about cascade
    std::vector<std::string> methods;
    for (const auto& c : rec.calls) methods.push_back(c.method);
    // The order is that of the presses above. OpenFiles and Support appear twice because a button
    // and a menu entry both lead to them.
    EXPECT_EQ(methods, (std::vector<std::string>{"OpenFiles", "SplitFile", "Support", "OpenFiles", "Support", "License",
                                                 "popMySite", "About"}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(Routers, PassTheSelectedFrameTheRowsAndTheTickedColumns) {
    MainWindow w;
    Recorder rec;
    Boxes boxes;
    myGUI& g = w.gui();
    auto& tcl = tk::Interp::get();
    w.listFrames({"D:/data/b.csv", "D:\\data\\a.csv"});
    // Row 1 is the second name given, the one with backslashes, which must come through unchanged.
    w.pick(1);
    w.showColumns({"城市", "人口", "面积"});
    w.tick(0);
    // Leaves position 1 unticked, so the expected columns are the first and third, in list order.
    w.tick(2);
    // A tab, plain spaces and a full-width space surround the rows text, which must arrive as
    // 10:20. The command below keeps its outer spaces, since it is passed on as typed.
    tcl.call({g.rows_set, "set", " \t10:20\u3000 "});
    tcl.call({g.command_line, "set", "  df[df.a > 1]  "});
    rec.writeIntoEntry = "touched";
    for (const auto& r : framedRoutes()) {
        rec.calls.clear();
        r.click(w);
        ASSERT_EQ(rec.calls.size(), 1u) << r.what;
        const Call& c = rec.calls[0];
        EXPECT_EQ(c.method, r.method) << r.what;
        EXPECT_EQ(c.args.at(0), "D:\\data\\a.csv") << r.what;
        EXPECT_EQ(c.args.at(1), "10:20") << r.what;
        EXPECT_EQ(c.columns, (std::vector<std::string>{"城市", "面积"})) << r.what;
        if (r.method == "runPandasCommand") {
            EXPECT_EQ(c.args.at(2), "  df[df.a > 1]  ");
            EXPECT_EQ(c.args.at(3), "auto");
        }
    }
    EXPECT_TRUE(boxes.shown.empty());
    // tool buttons hand over the catalogue's own entry, looked up at the click
    rec.calls.clear();
    w.press(g.dataframe_buttons.at(1));
    // Compares addresses, not contents: a copy with equal values would fail, and whatever a tool
    // wrote into it would be lost to the catalogue.
    EXPECT_EQ(rec.calls.at(0).entry, &g.tools_dataframe->at("前十行"));
    EXPECT_TRUE(g.tools_map["DF_Tools"]["前十行"].value("touched", false));
    w.press(g.column_buttons.at(1));
    w.press(g.row_buttons.at(1));
    // The key 求和 is in both the column and the row group, so only the address shows which group's
    // entry was handed over. The indexes run on because calls is not cleared between the three
    // presses.
    EXPECT_EQ(rec.calls.at(1).entry, &g.tools_map["Column_Tools"]["求和"]);
    EXPECT_EQ(rec.calls.at(2).entry, &g.tools_map["Row_Tools"]["求和"]);
    // an empty selector passes the empty text, an empty command line ""
    tcl.call({g.rows_set, "set", ""});
    tcl.call({g.command_line, "set", ""});
    rec.calls.clear();
    w.press(g.command_button);
    // The order is frame, rows, command, run type; empty texts keep their places and are not
    // dropped.
    EXPECT_EQ(rec.calls.at(0).args, (std::vector<std::string>{"D:\\data\\a.csv", "", "", "auto"}));
}

// The refusal as a real Tk message box, answered by pressing its OK button.
TEST(Routers, TheRealErrorBoxIsShownAndAnswered) {
    // No Boxes object is created here, so the refusal opens the real dialog.
    MainWindow w;
    Recorder rec;
    auto& tcl = tk::Interp::get();
    std::string seenTitle, seenMessage;
    bool pressed = false;
    std::string answer = tcl.createCommand([&](const tk::Args&) -> std::string {
        // Tk's scripted message box is a child of its parent window under this fixed name, with
        // .msg and .ok inside it.
        std::string box = w.root() + ".__tk__messagebox";
        if (!tcl.windowExists(box)) return {};
        seenTitle = tcl.call({"wm", "title", box});
        seenMessage = tcl.call({box + ".msg", "cget", "-text"});
        tcl.call({box + ".ok", "invoke"});
        pressed = true;
        return {};
    });
    // Scheduled before the press, because the press does not return until the dialog is answered;
    // the timer fires inside the dialog's own event loop and invokes OK.
    tcl.call({"after", 300, answer});
    w.press(w.gui().framecontentright + ".basic_button");
    // Stays false if the callback found no dialog, so the title and message checks cannot pass on
    // leftovers.
    EXPECT_TRUE(pressed);
    EXPECT_EQ(seenTitle, "错误");
    EXPECT_EQ(seenMessage, "请选择文件");
    EXPECT_TRUE(rec.calls.empty());
    // The command's lambda refers to this test's locals, so it is removed before they go.
    tcl.deleteCommand(answer);
}

}  // namespace
