// The group-by, pivot, duplicate and plot commands from the window's buttons:
// guards, dialog answers and the map each hands the engine, cancel paths, and
// end to end on small frames with the in-memory engine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "combine_fixture.h"

using namespace ctltest;
using namespace combinetest;


// All cases run in one window, so derived frames pile up in the list from case to case. The engine
// double records the map exactly as the command hands it over, and that printed form is compared.
TEST(CombineCommands, EachCommandHandsTheEngineItsMapOrStopsAtItsGuard) {
    Frames f;
    struct Case {
        const char* caption;
        std::vector<std::string> ticks;
        const char* dialog;  // title; nullptr: none opens
        std::function<void(const std::string&)> answer;
        const char* op;      // nullptr: no engine call
        // Ticked columns arrive in the frame's order, not the order of ticking: 城市 and then key
        // becomes ['key', '城市']. An empty text marks a dialog that was ended without OK.
        std::string params;  // the map, or the guard's status text
    } cases[] = {
        {"分组统计", {}, nullptr, nullptr, nullptr, "请选择需要分组统计的关键字，即列名（可以多个）！"},
        {"分组统计", {"城市", "key"}, "分组统计设置", choose(3), "GroupbyKeys", "{'v': ['key', '城市'], 'gtype': 'max()'}"},
        {"分组统计", {"key"}, "分组统计设置", choose(0, "cancel"), nullptr, ""},
        {"分组统计", {"key"}, "分组统计设置", choose(1, "close"), nullptr, ""},
        {"剔除重复", {}, "设置剔除参数", choose(2), "Drop_Duplicates", "{'subset': [], 'keep': False}"},
        {"剔除重复", {"n"}, "设置剔除参数", choose(1), "Drop_Duplicates", "{'subset': ['n'], 'keep': 'last'}"},
        {"剔除重复", {}, "设置剔除参数", choose(2, "close"), nullptr, ""},
        {"剔除重复", {}, "设置剔除参数", choose(0, "cancel"), nullptr, ""},
        {"找出重复", {"key"}, "找出重复设置", choose(0), "Find_Duplicated", "{'subset': ['key'], 'keep': False}"},
        {"找出重复", {}, "找出重复设置", choose(1), "Find_Duplicated", "{'subset': [], 'keep': 'first'}"},
        {"找出重复", {}, "找出重复设置", choose(0, "cancel"), nullptr, ""},
        {"找出重复", {}, "找出重复设置", choose(0, "close"), nullptr, ""},
        // the pivot ignores ticked columns; its lists give the request in list order
        {"数据透视", {"n"}, "数据透视", pivotClicks({{1}, {}, {2, 0}, {2, 1}}), "PivotTable",
         "{'index': ['城市'], 'columns': [], 'values': ['key', 'n'], 'aggfunc': ['sum', 'mean'], 'fill_value': "
         "None, 'margins': True, 'dropna': True, 'margins_name': 'All'}"},
        {"数据透视", {}, "数据透视", pivotClicks({{0}}, "close"), nullptr, ""},
        {"数据透视", {}, "数据透视", pivotClicks({{0}}, "cancel"), nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.params);
        f.engine.calls.clear();
        const auto rowsBefore = f.w.rows();
        // The row is picked before the status is read, so that whatever picking does to the status
        // is already in the saved text and only the command itself can cause a difference.
        const std::string statusBefore = (f.w.pick(f.rowOf("sales.csv")), f.w.statusText());
        std::shared_ptr<Expect> seen;
        // The answer is registered before the button is pressed, because the dialog opens and is
        // answered while run() is still going on.
        if (c.dialog) seen = onDialog(c.dialog, c.answer);
        f.run(c.caption, c.ticks);
        if (seen) {
            EXPECT_TRUE(seen->seen);
        }
        if (c.op) {
            // Exactly one engine call is allowed. The assertion is fatal because the next lines
            // read calls[0], which does not exist if the list is empty.
            ASSERT_EQ(f.engine.ops(), std::vector<std::string>{c.op});
            EXPECT_EQ(f.engine.calls[0].name, "/d/sales.csv");
            EXPECT_EQ(f.engine.calls[0].params, c.params);
        } else {
            EXPECT_TRUE(f.engine.calls.empty());
            if (!c.params.empty()) {
                // Only the start of the status is compared, after its ">>>" mark.
                EXPECT_TRUE(heads(f.w.statusText(), c.params)) << f.w.statusText();
            } else {
                // closed without OK: nothing listed, nothing written
                EXPECT_EQ(f.w.rows(), rowsBefore);
                EXPECT_EQ(f.w.statusText(), statusBefore);
            }
        }
    }
}

TEST(CombineCommands, EndToEndOnSmallFramesInBothLanguages) {
  for (int lang : {0, 1}) {
    SCOPED_TRACE("language " + std::to_string(lang));
    // The window is built anew for each language, so the second round starts with the two opened
    // frames only.
    Frames f(Options{lang});
    struct Case {
        // A key of kCommands, from which captionOf and titleOf find the button and the dialog in
        // the current language. The expected frames are the same for both languages.
        const char* command;
        std::vector<std::string> ticks;
        std::function<void(const std::string&)> answer;
        std::string frame;  // the new frame's name
        // Grouping by key joins rows 1 and 2 under key 2: the count is 2, the sum 20 + 20 = 40.0
        // and the text 上海上海. Key 3 has no city, so its count and its sum in that column are 0.
        // Grouping by 城市 drops that row altogether.
        std::string csv;    // its content as CSV
    } cases[] = {
        {"group", {"key"}, choose(0), "/d/sales.csv(GroupBy)", "key,城市,n\n1,1,1\n2,2,2\n3,0,1\n"},
        {"group", {"key"}, choose(1), "/d/sales.csv(GroupBy)", "key,城市,n\n1,北京,10.0\n2,上海上海,40.0\n3,0,5.5\n"},
        {"group", {"城市"}, choose(2), "/d/sales.csv(GroupBy)", "城市,key,n\n上海,2.0,20.0\n北京,1.0,10.0\n"},
        {"group", {"城市"}, choose(3), "/d/sales.csv(GroupBy)", "城市,key,n\n上海,2,20.0\n北京,1,10.0\n"},
        {"group", {"城市"}, choose(4), "/d/sales.csv(GroupBy)", "城市,key,n\n上海,2,20.0\n北京,1,10.0\n"},
        {"drop", {}, choose(0), "/d/sales.csv(Drop_Duplicates)",
         ",key,城市,n\n0,1,北京,10.0\n1,2,上海,20.0\n3,3,,5.5\n"},
        {"drop", {}, choose(1), "/d/sales.csv(Drop_Duplicates)",
         ",key,城市,n\n0,1,北京,10.0\n2,2,上海,20.0\n3,3,,5.5\n"},
        {"drop", {}, choose(2), "/d/sales.csv(Drop_Duplicates)", ",key,城市,n\n0,1,北京,10.0\n3,3,,5.5\n"},
        {"find", {"城市"}, choose(0), "/d/sales.csv(Duplicated)",
         ",key,城市,n\n1,2,上海,20.0\n2,2,上海,20.0\n"},
        {"find", {}, choose(1), "/d/sales.csv(Duplicated)", ",key,城市,n\n2,2,上海,20.0\n"},
        {"find", {}, choose(2), "/d/sales.csv(Duplicated)", ",key,城市,n\n1,2,上海,20.0\n"},
        // totals row and column named "All"; the row without a city is left out
        {"pivot", {}, pivotClicks({{1}, {0}, {2}, {1}}), "/d/sales.csv(PivotTable)",
         ",sum,sum,sum\n,n,n,n\nkey,1,2,All\n城市,,,\n上海,,40.0,40.0\n北京,10.0,,10.0\nAll,10.0,40.0,50.0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " -> " + c.csv);
        auto seen = onDialog(titleOf(c.command), c.answer);
        // The row is found by name on each run, since every derived frame goes on top and moves
        // sales.csv down.
        f.run(captionOf(c.command), c.ticks);
        EXPECT_TRUE(seen->seen);
        // Dropping and finding keep the original row labels, which shows which of the equal rows 1
        // and 2 was chosen: keeping the last leaves label 2, and finding with 'first' lists label
        // 2 alone. In the pivot, the totals are 10 + 40 = 50; the 5.5 without a city is in none of
        // them.
        EXPECT_EQ(f.frameText(c.frame), c.csv);
        // the new frame is listed once, on top and selected, whatever ran before
        const auto rows = f.w.rows();
        // The list shows names without their folder, so substr(3) cuts off "/d/". Several cases
        // produce the same frame name, and the count of 1 shows that a repeat does not add a
        // second line.
        EXPECT_EQ(std::count(rows.begin(), rows.end(), c.frame.substr(3)), 1);
        EXPECT_EQ(rows.front(), c.frame.substr(3));
        EXPECT_EQ(f.w.selected(), std::vector<int>{0});
        EXPECT_TRUE(f.w.statusText().rfind(">>>", 0) == 0);
    }
    // keep none reaches the engine as False (whole rows compared: no subset)
    auto seen = onDialog(titleOf("drop"), choose(2));
    // With nothing ticked, the status names the key as None, although the engine was handed an
    // empty list.
    f.run(captionOf("drop"), {});
    EXPECT_TRUE(heads(f.w.statusText(), word("Status_Result", "drop_duplicates_result", "剔除重复操作成功，剔除关键字为：") +
                                            "None\n" + word("Status_Result", "drop_duplicates_result_1", "剔除方式为：") +
                                            "False\n"))
        << f.w.statusText();
  }
}

TEST(CombineCommands, AFrameClosedWhileItsDialogWasOpenGetsNothing) {
    Frames f;
    auto closeThenOk = [&](const std::string& top) {
        // the user closes the frame from the main window, then answers
        Selection sales;
        sales.frame = "/d/sales.csv";
        // This runs inside the dialog's answer, so the frame disappears while the command is still
        // waiting for its options.
        controller().CloseFile(sales);
        tcl().call({button(top, "确定"), "invoke"});
    };
    for (const std::string command : {"group", "drop", "pivot"}) {
        SCOPED_TRACE(command);
        // The previous round closed the frame, so it is set up again in the engine, in the file
        // name list and in the window, the same three steps as in Frames. The calls are cleared
        // afterwards, so that only the command under test is counted.
        f.engine.addFrame("/d/sales.csv", kSales);
        filedatas::construct().savetoFilenameList("/d/sales.csv");
        controller().UpdateData("/d/sales.csv", opresult::make(ResultKind::OK, "again\n", std::string("/d/sales.csv")));
        f.engine.calls.clear();
        auto seen = onDialog(titleOf(command), closeThenOk);
        // Grouping needs a ticked column, or its guard would stop it before the dialog opens. The
        // other two open their dialogs without one.
        f.run(captionOf(command), command == "group" ? std::vector<std::string>{"key"} : std::vector<std::string>{});
        EXPECT_TRUE(seen->seen);
        // CloseCsv comes from closing the frame; no call follows it, although OK was pressed.
        EXPECT_EQ(f.engine.ops(), std::vector<std::string>{"CloseCsv"});
        EXPECT_EQ(f.w.rows(), std::vector<std::string>{"rates.csv"});
    }
}

TEST(CombineCommands, PlotsUnderTheOutOfCoreEngine) {
    // Plots are run with the "V" option; the engine double answers them with a printed figure
    // instead of drawing.
    Frames f(Options{0, "V"});
    struct Case {
        const char* caption;
        std::vector<std::string> ticks;
        const char* op;
        // Surplus ticks are ignored and the frame's column order decides: n and key give key alone
        // for one dimension, and three ticked columns give key and 城市 for two. One tick is too few
        // for the second command.
        std::string params;  // the map, or the guard's text
    } cases[] = {
        {"一维显示", {}, nullptr, "请选择需要显示图像的一个列名！"},
        {"一维显示", {"n", "key"}, "Plot1d", "{'key': 'key', 'show': True}"},
        {"二维显示", {"n"}, nullptr, "请选择需要显示图像的两个个列名！"},
        {"二维显示", {"n", "城市", "key"}, "Plot2d", "{'key_1': 'key', 'key_2': '城市', 'show': True}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        f.engine.calls.clear();
        f.run(c.caption, c.ticks);
        if (c.op) {
            ASSERT_EQ(f.engine.ops(), std::vector<std::string>{c.op});
            EXPECT_EQ(f.engine.calls[0].params, c.params);
            // The figure text is made by the double's plot(), so seeing it here shows that the
            // engine's result reached the status box.
            EXPECT_TRUE(heads(f.w.statusText(), std::string("<Figure plotted by ") + c.op + ">")) << f.w.statusText();
        } else {
            EXPECT_TRUE(f.engine.calls.empty());
            EXPECT_TRUE(heads(f.w.statusText(), c.params)) << f.w.statusText();
        }
    }
}

TEST(CombineCommands, APivotOverAFrameReadWithoutHeaderRow) {
    Frames f;
    // whole-number column labels: the picked labels themselves reach the engine
    f.engine.addFrame("/d/plain.csv", "{0: ['a', 'a', 'b'], 1: ['x', 'y', 'x'], 2: [1, 2, 3]}");
    filedatas::construct().savetoFilenameList("/d/plain.csv");
    controller().UpdateData("/d/plain.csv", opresult::make(ResultKind::OK, "opened\n", std::string("/d/plain.csv")));
    f.engine.calls.clear();
    auto seen = onDialog(titleOf("pivot"), pivotClicks({{0}, {1}, {2}, {1}}));
    // Here the row is passed explicitly, because run() would otherwise pick sales.csv.
    f.run(captionOf("pivot"), {}, f.rowOf("plain.csv"));
    EXPECT_TRUE(seen->seen);
    ASSERT_EQ(f.engine.ops(), std::vector<std::string>{"PivotTable"});
    // The labels must print as [0] and not as ['0']: text labels would not match the whole-number
    // columns of this frame.
    EXPECT_EQ(f.engine.calls[0].params,
              "{'index': [0], 'columns': [1], 'values': [2], 'aggfunc': ['sum'], 'fill_value': None, 'margins': True, "
              "'dropna': True, 'margins_name': 'All'}");
    // Row a has 1 under x and 2 under y, so its total is 3; row b has only 3 under x. The grand
    // total is 1 + 2 + 3 = 6.
    EXPECT_EQ(f.frameText("/d/plain.csv(PivotTable)"), ",sum,sum,sum\n,2,2,2\n1,x,y,All\n0,,,\na,1.0,2.0,3\nb,3.0,,3\nAll,,,6\n");
}

// Pictures of the main window after a pivot and after a merge, for looking at
// by eye. Runs only when ZERAV_SHOT_DIR names a folder for them.
TEST(CombineCommands, PicturesOfTheWindowWithDerivedFrames) {
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZERAV_SHOT_DIR to take the pictures";
    for (int lang : {0, 1}) {
        Frames f(Options{lang});
        // The language is part of the file name, so the second round does not overwrite the first
        // one's pictures.
        const std::string suffix = lang == 0 ? "_zh.png" : "_en.png";
        auto shoot = [&](const std::string& name) {
            // Lets Tk finish pending drawing first, or the picture could show the window before
            // the new frame appeared.
            tcl().call({"update"});
            const std::string top = tcl().call({"winfo", "toplevel", f.w.gui().listboxfilenames});
            // The picture is cut out of the whole screen, using the window's size and position in
            // the form that wm geometry returns. Anything lying over the window would therefore be
            // in the picture too.
            tcl().call({"exec", "/usr/bin/import", "-window", "root", "-crop", tcl().call({"wm", "geometry", top}),
                        std::string(dir) + "/" + name + suffix});
        };
        auto seen = onDialog(titleOf("pivot"), pivotClicks({{1}, {0}, {2}, {1}}));
        f.run(captionOf("pivot"), {});
        shoot("window_pivot");
        // The lines are found by their text, so the pivot frame that is now listed as well does
        // not shift the choice. Radio button 2 is the third one, counted from 0.
        seen = onDialog(titleOf("merge"), framesClicks({{"sales.csv"}, {"rates.csv"}, {"key"}}, 2));
        f.run(captionOf("merge"), {});
        shoot("window_merge");
    }
}
