// The concatenate and merge commands from the window's buttons: the request
// each hands the engine, what happens without enough frames picked, under
// which frame a failure lands, and end to end on small frames.
#include <gtest/gtest.h>

#include "combine_fixture.h"

using namespace ctltest;
using namespace combinetest;

// All rounds share one Frames, so a successful round leaves its result in the window for the next.
// Each round therefore clears the recorded calls and boxes and takes its own snapshot. A round
// with an op must reach the engine with the expected names and parameters. A round without one
// must leave the rows and status text untouched.
TEST(ConcatMerge, EachAnswerGivesItsCallOrNothing) {
    Frames f;
    const std::string concatNone = word("Pop_Hints", "concat_pick_hint", "请至少选择一个要拼接的文件。");
    const std::string mergeNone = word("Pop_Hints", "merge_pick_hint", "请选择主文件和一个被合并文件。");
    struct Case {
        const char* command;
        std::function<void(const std::string&)> answer;
        const char* op;      // nullptr: no engine call
        std::string names;   // the frames handed over; or the box's text
        // The engine's parameters in printed form. Without a radio click (-1) concat sends axis 0,
        // and radio 1 sends axis 1.
        std::string params;
    } cases[] = {
        // the request lists frames in the file list's order, whatever the clicks
        {"concat", framesClicks({{"rates.csv", "sales.csv"}}), "ConcatDFs", "/d/sales.csv|/d/rates.csv", "{'axis': 0}"},
        {"concat", framesClicks({{"rates.csv"}}, 1), "ConcatDFs", "/d/rates.csv", "{'axis': 1}"},
        {"concat", framesClicks({{}}), nullptr, concatNone, ""},
        {"concat", framesClicks({{"rates.csv"}}, -1, "cancel"), nullptr, "", ""},
        {"concat", framesClicks({{"rates.csv"}}, -1, "close"), nullptr, "", ""},
        {"merge", framesClicks({{"rates.csv"}, {"sales.csv"}, {"key"}}, 1), "MergeDFs", "/d/rates.csv|/d/sales.csv",
         "{'keys': ['key'], 'how': 'inner'}"},
        {"merge", framesClicks({{"sales.csv"}, {}, {}}), nullptr, mergeNone, ""},
        {"merge", framesClicks({{}, {"sales.csv"}, {}}), nullptr, mergeNone, ""},
        {"merge", framesClicks({{"sales.csv"}, {"rates.csv"}, {"key"}}, -1, "cancel"), nullptr, "", ""},
        {"merge", framesClicks({{"sales.csv"}, {"rates.csv"}, {"key"}}, -1, "close"), nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.names + " " + c.params);
        f.engine.calls.clear();
        f.boxes.shown.clear();
        // An earlier round may have left its result selected. Picking sales.csv again fixes whose
        // history the status shows before it is saved for comparison.
        f.w.pick(f.rowOf("sales.csv"));
        const auto rowsBefore = f.w.rows();
        const std::string statusBefore = f.w.statusText();
        // The answer is set up before the press, because the press opens the dialog and the answer
        // has to run while it is open. The seen flag, checked afterwards, catches a press that
        // opened nothing.
        auto seen = onDialog(titleOf(c.command), c.answer);
        f.w.press(f.w.buttonLabelled(captionOf(c.command)));
        EXPECT_TRUE(seen->seen);
        if (c.op) {
            // (the in-memory concatenation runs through its command runner)
            ASSERT_FALSE(f.engine.calls.empty());
            // Only the first call is compared, since a concatenation can be followed by further
            // calls. The merge tests below demand exactly one.
            EXPECT_EQ(f.engine.calls[0].op, c.op);
            EXPECT_EQ(f.engine.calls[0].name, c.names);
            EXPECT_EQ(f.engine.calls[0].params, c.params);
            continue;
        }
        EXPECT_TRUE(f.engine.calls.empty());
        EXPECT_EQ(f.w.rows(), rowsBefore);
        EXPECT_EQ(f.w.statusText(), statusBefore);
        // Empty names mark a cancelled or closed dialog, which must show no box. Otherwise names
        // holds the hint's text: OK with no frame picked for concat must give exactly one box,
        // reading concatNone.
        if (c.names.empty()) {
            EXPECT_TRUE(f.boxes.shown.empty());
        } else {
            ASSERT_EQ(f.boxes.shown.size(), 1u);
            EXPECT_EQ(f.boxes.shown[0].message, c.names);
        }
    }
}

// Sets the controller's engine letter directly and checks that both the dialog's shape and the
// request follow it. P, X and Q get three lists with one common key, while V gets four, so each
// side names its own key.
TEST(ConcatMerge, TheMergeDialogByEngineLetter) {
    Frames f;
    const std::string saved = controller().mygui->core;
    struct Case {
        const char* letter;
        size_t lists;  // 3: frames, frames to merge, common keys; 4: a frame and its key on each side
        // One inner list per list box, in the dialog's order. For V that is main frame, its key,
        // frame to merge, its key, so {"n"} and {"key"} arrive as 'keys': ['n', 'key'], the main
        // side first.
        std::vector<std::vector<std::string>> clicks;
        // The join by position: 0 is left, 1 inner, 2 outer. With -1 no radio button is clicked
        // and the request says left.
        int radio;
        std::string params;
    } cases[] = {
        {"P", 3, {{"sales.csv"}, {"rates.csv"}, {"key"}}, 2, "{'keys': ['key'], 'how': 'outer'}"},
        {"X", 3, {{"sales.csv"}, {"rates.csv"}, {"key"}}, -1, "{'keys': ['key'], 'how': 'left'}"},
        // a letter the controller takes as "P" gets its dialog
        {"Q", 3, {{"sales.csv"}, {"rates.csv"}, {"key"}}, -1, "{'keys': ['key'], 'how': 'left'}"},
        {"V", 4, {{"sales.csv"}, {"n"}, {"rates.csv"}, {"key"}}, 1, "{'keys': ['n', 'key'], 'how': 'inner'}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        f.engine.calls.clear();
        controller().mygui->core = c.letter;
        size_t lists = 0;
        auto seen = onDialog(titleOf("merge"), [&](const std::string& top) {
            // The lists are counted before the clicks, because framesClicks also answers the
            // dialog and its widgets are gone afterwards.
            lists = widgets(top, "Listbox").size();
            framesClicks(c.clicks, c.radio)(top);
        });
        f.w.press(f.w.buttonLabelled(captionOf("merge")));
        EXPECT_TRUE(seen->seen);
        EXPECT_EQ(lists, c.lists);
        // Comparing the whole list of operations proves there was a single merge, and stops the
        // test before calls[0] is read from an empty list.
        ASSERT_EQ(f.engine.ops(), std::vector<std::string>{"MergeDFs"});
        EXPECT_EQ(f.engine.calls[0].name, "/d/sales.csv|/d/rates.csv");
        EXPECT_EQ(f.engine.calls[0].params, c.params);
    }
    controller().mygui->core = saved;
}

// The selected frame (sales.csv) and the main frame (rates.csv) differ on purpose. If they were
// the same, the test could not tell whether a failure follows the dialog's main frame or the
// window's selection.
TEST(ConcatMerge, AFailedMergeLandsInTheMainFramesHistory) {
    Frames f;
    // Replaces the engine's reply with a failure whose text starts with both frame names, the main
    // one first, as the status is expected to show it.
    f.engine.answers["MergeDFs"] = [](const std::string&, py::dict) {
        return pyresult::exception("/d/rates.csv\n/d/sales.csv错误，信息:\nno common rows\n");
    };
    f.w.pick(f.rowOf("sales.csv"));
    const std::string salesStatus = f.w.statusText();
    auto seen = onDialog(titleOf("merge"), framesClicks({{"rates.csv"}, {"sales.csv"}, {"key"}}));
    f.w.press(f.w.buttonLabelled(captionOf("merge")));
    EXPECT_TRUE(seen->seen);
    // the main frame is selected, its history heads with the failure
    EXPECT_EQ(f.w.selected(), std::vector<int>{f.rowOf("rates.csv")});
    EXPECT_TRUE(heads(f.w.statusText(), "/d/rates.csv\n/d/sales.csv错误，信息:\nno common rows")) << f.w.statusText();
    // Still the two opened frames: a failed merge must not add a result row.
    EXPECT_EQ(f.w.rows().size(), 2u);
    // the selected frame's history is unchanged
    f.w.pick(f.rowOf("sales.csv"));
    EXPECT_EQ(f.w.statusText(), salesStatus);
}

// The picks are made while both frames exist, and rates.csv is closed before OK is pressed. The
// command must then notice that a picked frame is gone and call the engine for nothing, even
// though sales.csv is still there.
TEST(ConcatMerge, AFrameClosedWhileTheDialogWasOpenGetsNothing) {
    Frames f;
    for (const std::string command : {"concat", "merge"}) {
        SCOPED_TRACE(command);
        f.engine.calls.clear();
        // The "none" answer makes the picks but presses no button, so the dialog stays open for
        // the close that follows. OK is then invoked by hand.
        auto seen = onDialog(titleOf(command), [&](const std::string& top) {
            if (command == "concat")
                framesClicks({{"rates.csv", "sales.csv"}}, -1, "none")(top);
            else
                framesClicks({{"sales.csv"}, {"rates.csv"}, {"key"}}, -1, "none")(top);
            // the user closes a picked frame from the main window, then answers
            Selection rates;
            rates.frame = "/d/rates.csv";
            controller().CloseFile(rates);
            tcl().call({button(top, word("Pop_Window", "yes_hint", "确定")), "invoke"});
        });
        f.w.press(f.w.buttonLabelled(captionOf(command)));
        EXPECT_TRUE(seen->seen);
        // CloseCsv comes from closing the file. A ConcatDFs or MergeDFs after it would mean the
        // stale pick was used.
        EXPECT_EQ(f.engine.ops(), std::vector<std::string>{"CloseCsv"});
        // back for the next round
        f.engine.addFrame("/d/rates.csv", kRates);
        // The merge round picks rates.csv again, so the name goes back on the file name list and
        // an OK result is reported for it, as for a newly opened frame.
        filedatas::construct().savetoFilenameList("/d/rates.csv");
        controller().UpdateData("/d/rates.csv", opresult::make(ResultKind::OK, "again\n", std::string("/d/rates.csv")));
    }
}

TEST(ConcatMerge, EndToEndOnSmallFramesInBothLanguages) {
    for (int lang : {0, 1}) {
        SCOPED_TRACE("language " + std::to_string(lang));
        // A new fixture for each language, so results listed in the first round cannot satisfy the
        // checks of the second.
        Frames f(Options{lang});
        struct Case {
            const char* command;
            std::function<void(const std::string&)> answer;
            std::string frame;
            // The frame as CSV, row labels first. Stacked frames keep their own labels, so 0, 1, 2
            // is followed by 0 to 3. Side by side, rates.csv has three rows against four, so its
            // last cells are blank. In the left merge key 1 has no rate, and key 2, which
            // sales.csv holds twice, gets 0.5 in both rows. Key 4 appears only in the outer merge.
            std::string csv;
        } cases[] = {
            // the last name first, named after the first
            {"concat", framesClicks({{"rates.csv", "sales.csv"}}), "/d/sales.csv(Concat)",
             ",key,rate,城市,n\n0,2,0.5,,\n1,3,0.25,,\n2,4,1.0,,\n0,1,,北京,10.0\n1,2,,上海,20.0\n2,2,,上海,20.0\n3,3,,,5.5\n"},
            {"concat", framesClicks({{"rates.csv", "sales.csv"}}, 1), "/d/sales.csv(Concat)",
             ",key,rate,key,城市,n\n0,2.0,0.5,1,北京,10.0\n1,3.0,0.25,2,上海,20.0\n2,4.0,1.0,2,上海,20.0\n3,,,3,,5.5\n"},
            {"merge", framesClicks({{"sales.csv"}, {"rates.csv"}, {"key"}}, 0), "/d/sales.csv(Merge:left)",
             ",key,城市,n,rate\n0,1,北京,10.0,\n1,2,上海,20.0,0.5\n2,2,上海,20.0,0.5\n3,3,,5.5,0.25\n"},
            {"merge", framesClicks({{"sales.csv"}, {"rates.csv"}, {"key"}}, 1), "/d/sales.csv(Merge:inner)",
             ",key,城市,n,rate\n0,2,上海,20.0,0.5\n1,2,上海,20.0,0.5\n2,3,,5.5,0.25\n"},
            {"merge", framesClicks({{"sales.csv"}, {"rates.csv"}, {"key"}}, 2), "/d/sales.csv(Merge:outer)",
             ",key,城市,n,rate\n0,1,北京,10.0,\n1,2,上海,20.0,0.5\n2,2,上海,20.0,0.5\n3,3,,5.5,0.25\n4,4,,,1.0\n"},
            // a second run replaces the frame, listed once
            {"merge", framesClicks({{"sales.csv"}, {"rates.csv"}, {"key"}}, 0), "/d/sales.csv(Merge:left)",
             ",key,城市,n,rate\n0,1,北京,10.0,\n1,2,上海,20.0,0.5\n2,2,上海,20.0,0.5\n3,3,,5.5,0.25\n"},
        };
        // The order matters: both concatenations produce the same name, so the second must replace
        // the first, and the last merge repeats an earlier one.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.frame);
            auto seen = onDialog(titleOf(c.command), c.answer);
            // Starting from rates.csv, which is never the expected result, shows that the command
            // itself moved the selection.
            f.w.pick(f.rowOf("rates.csv"));
            f.w.press(f.w.buttonLabelled(captionOf(c.command)));
            EXPECT_TRUE(seen->seen);
            EXPECT_EQ(f.frameText(c.frame), c.csv);
            // listed once (a new frame on top, a replaced one where it was) and selected
            const auto rows = f.w.rows();
            // The list shows names without their folder, so substr(3) drops "/d/" before counting.
            EXPECT_EQ(std::count(rows.begin(), rows.end(), c.frame.substr(3)), 1);
            EXPECT_EQ(f.w.selected(), std::vector<int>{f.rowOf(c.frame.substr(3))});
        }
    }
}

TEST(ConcatMerge, FramesReadWithoutHeaderRowsMergeOnANumberedKey) {
    // whole-number column labels: the picked key reaches the engine as the
    // number 0, not the text '0', and the log and status print it as such
    const char* left = "{0: [1, 2, 3], 1: ['a', 'b', 'c']}";
    const char* right = "{0: [2, 3, 4], 1: [0.5, 0.25, 1.0]}";
    struct Case {
        const char* letter;
        std::vector<std::vector<std::string>> clicks;
        int radio;
        std::string params;
        std::string frame;  // the merged frame; "" for the two-key dialog, whose join the in-memory double does not do
        // Both frames have a column 1, so the join names them 1_x for the main frame and 1_y for
        // the other. Keys 1, 2, 3 against 2, 3, 4 leave two rows for inner, and a blank 1_y beside
        // key 1 for left.
        std::string csv;
    } cases[] = {
        {"P", {{"left.csv"}, {"right.csv"}, {"0"}}, 0, "{'keys': [0], 'how': 'left'}", "/d/left.csv(Merge:left)",
         ",0,1_x,1_y\n0,1,a,\n1,2,b,0.5\n2,3,c,0.25\n"},
        {"X", {{"left.csv"}, {"right.csv"}, {"0"}}, 1, "{'keys': [0], 'how': 'inner'}", "/d/left.csv(Merge:inner)",
         ",0,1_x,1_y\n0,2,b,0.5\n1,3,c,0.25\n"},
        {"P", {{"right.csv"}, {"left.csv"}, {"0"}}, 2, "{'keys': [0], 'how': 'outer'}", "/d/right.csv(Merge:outer)",
         ",0,1_x,1_y\n0,2,0.5,b\n1,3,0.25,c\n2,4,1.0,\n3,1,,a\n"},
        {"V", {{"left.csv"}, {"1"}, {"right.csv"}, {"0"}}, -1, "{'keys': [1, 0], 'how': 'left'}", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.letter) + " " + c.params);
        Frames f(Options{0, c.letter});
        for (const auto& [name, frame] : {std::pair{"/d/left.csv", left}, std::pair{"/d/right.csv", right}}) {
            f.engine.addFrame(name, frame);
            filedatas::construct().savetoFilenameList(name);
            controller().UpdateData(name, opresult::make(ResultKind::OK, "opened\n", std::string(name)));
        }
        // Drops anything recorded while the frames were being added, so the merge is the only call
        // expected below.
        f.engine.calls.clear();
        if (c.frame.empty())
            f.engine.answers["MergeDFs"] = [](const std::string&, py::dict) {
                return pyresult::exception("/d/left.csv\n/d/right.csv错误，信息:\nnot run here\n");
            };
        auto seen = onDialog(titleOf("merge"), framesClicks(c.clicks, c.radio));
        f.w.pick(f.rowOf("left.csv"));
        f.w.press(f.w.buttonLabelled(captionOf("merge")));
        EXPECT_TRUE(seen->seen);
        ASSERT_EQ(f.engine.ops(), std::vector<std::string>{"MergeDFs"});
        EXPECT_EQ(f.engine.calls[0].params, c.params);
        if (c.frame.empty()) continue;
        EXPECT_EQ(f.frameText(c.frame), c.csv);
        EXPECT_EQ(f.w.selected(), std::vector<int>{f.rowOf(c.frame.substr(3))});
        // The status must read [0]; a key turned into text would print as ['0'] and not be found.
        EXPECT_NE(f.w.statusText().find(word("Status_Result", "merge_result_1", "连接关键字为：") + "[0]\n"),
                  std::string::npos)
            << f.w.statusText();
    }
}
