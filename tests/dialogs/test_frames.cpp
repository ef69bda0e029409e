// The frame-picking dialogs (concatenate, merge, two-key merge) driven by
// clicks on their lists: the requests they hand back and their cancel paths.
#include <gtest/gtest.h>

#include "dialog_helpers.h"

using namespace dlgtest;

namespace {

const std::string A = "/data/2024/a.csv";
// The lists show just "book.xlsx---Sheet1" of this name, while an answer carries all of it.
// Answers are compared as Python text, where a backslash is doubled, so the expected string in C++
// needs four for each one.
const std::string B = "C:\\work\\book.xlsx---Sheet1";
const std::string C = "/data/2025/a.csv";  // same last part as A

// Cancel, and the window manager's close button, each after pick: neither
// answers, the dialog holds no request.
template <class Dialog>
void expectCancelAndCloseAnswerNothing(StandInOwner& owner, const std::function<void(Dialog&)>& pick) {
    // The owner is shared by both turns but the dialog is made anew, so the second turn starts
    // with nothing picked and nothing left over from the first.
    for (bool byWindowManager : {false, true}) {
        SCOPED_TRACE(byWindowManager ? "closed by the window manager" : "cancelled");
        auto dlg = basePopWindow::create<Dialog>(owner);
        drive(*dlg, [&] {
            // Something is picked first, so that a dialog which handed back its current selection
            // on leaving would be noticed.
            pick(*dlg);
            if (byWindowManager)
                closeByWindowManager(dlg->window());
            else
                tcl().call({dlg->cancel_button, "invoke"});
        });
        // Both are checked: the flag that an answer was given, and the stored request itself. An
        // empty request such as "[[], 0]" would count as an answer and fail here.
        EXPECT_FALSE(dlg->answered());
        EXPECT_EQ(answerOf(*dlg), kNoAnswer);
    }
}

// ---------------------------------------------------------------- concatenate

TEST(ConcatDialog, RequestsInListOrderWhateverTheClickOrder) {
    // The fatal form ends the test at once when Tk cannot start, before a dialog is built on it.
    ASSERT_TRUE(testutil::ensureTk());
    // Clicks are line numbers of the list, made in the order written. In the answer the last
    // number is 1 when the keep-rows button was pressed and 0 when it was left alone. Clicks {2,
    // 0} pick C and then A, yet the answer reads A, C, the order of the list; {0, 0, 2} picks A,
    // drops it again and leaves C.
    struct Case {
        std::vector<int> clicks;
        bool keepRows;
        std::string expected;
    } cases[] = {
        {{2, 0}, false, "[['" + A + "', '" + C + "'], 0]"},
        {{1}, true, "[['C:\\\\work\\\\book.xlsx---Sheet1'], 1]"},
        {{0, 0, 2}, false, "[['" + C + "'], 0]"},  // a second click unpicks
        {{}, false, "[[], 0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        StandInOwner owner;
        for (const auto& n : {A, B, C}) owner.addFrame(n, {"x"});
        auto dlg = basePopWindow::create<ConcatFilesDialog>(owner);
        drive(*dlg, [&] {
            EXPECT_EQ(lines(dlg->concatFiles), (std::vector<std::string>{"a.csv", "book.xlsx---Sheet1", "a.csv"}));
            for (int line : c.clicks) clickLine(dlg->concatFiles, line);
            if (c.keepRows) tcl().call({dlg->keep_rows_button, "invoke"});
            tcl().call({dlg->ok_button, "invoke"});
        });
        EXPECT_TRUE(dlg->answered());
        EXPECT_EQ(answerOf(*dlg), c.expected);
    }
}

TEST(ConcatDialog, CancelClosingAndNoOpenFrames) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner owner;
    owner.addFrame(A, {"x"});
    expectCancelAndCloseAnswerNothing<ConcatFilesDialog>(owner,
                                                         [](ConcatFilesDialog& d) { clickLine(d.concatFiles, 0); });
    // With no frames the list is empty, but OK still closes this dialog and gives an answer.
    StandInOwner none;
    auto dlg = basePopWindow::create<ConcatFilesDialog>(none);
    drive(*dlg, [&] {
        // Tk places the widgets while it handles pending events; before that, rootx would not give
        // the positions compared below.
        tcl().call({"update"});
        EXPECT_TRUE(lines(dlg->concatFiles).empty());
        // "keep rows" stands left of "keep columns"; cancel left of OK
        EXPECT_LT(tcl().callObj({"winfo", "rootx", dlg->keep_rows_button}).toInt(),
                  tcl().callObj({"winfo", "rootx", dlg->keep_columns_button}).toInt());
        EXPECT_LT(tcl().callObj({"winfo", "rootx", dlg->cancel_button}).toInt(),
                  tcl().callObj({"winfo", "rootx", dlg->ok_button}).toInt());
        tcl().call({dlg->ok_button, "invoke"});
    });
    EXPECT_TRUE(dlg->answered());
    EXPECT_EQ(answerOf(*dlg), "[[], 0]");  // an answer, unlike a cancel
}

// ---------------------------------------------------------------- merge

struct MergeFrames {
    // The dialogs are built on this owner, so declare the struct before the dialog: locals go in
    // reverse order, and the owner then outlives it. Each test that makes its own can change the
    // frames without touching another.
    StandInOwner owner{"P"};
    MergeFrames() {
        // A and B share id and x but in opposite order, which shows whose order the key list
        // follows.
        owner.addFrame("/m/A.csv", {"id", "name", "x"});  // line 0
        owner.addFrame("/m/B.csv", {"x", "id"});          // line 1
        owner.addFrame("/m/C.csv", {"id", "name", "x"});  // line 2
        // The repeated k checks that a column name occurring twice keeps both of its lines.
        owner.addFrame("/m/E.csv", {"k", "k", "v"});      // line 3
        owner.addFrame("/m/F.csv", {"v", "k"});           // line 4
    }
};

TEST(MergeDialog, CommonKeysAndRequests) {
    ASSERT_TRUE(testutil::ensureTk());
    struct Case {
        const char* what;
        int main;                 // -1: none
        std::vector<int> merged;  // clicks, in click order
        std::vector<std::string> keyLines;
        // Line numbers within keyLines, not within the columns of a frame.
        std::vector<int> keyPicks;
        int kind;  // radio button, -1: left untouched
        std::string expected;
    } cases[] = {
        {"nothing picked", -1, {}, {}, {}, -1, "[[], [], 'left']"},
        {"main only", 0, {}, {"id", "name", "x"}, {1}, -1, "[['/m/A.csv'], ['name'], 'left']"},
        {"main and one", 0, {1}, {"id", "x"}, {0, 1}, 1, "[['/m/A.csv', '/m/B.csv'], ['id', 'x'], 'inner']"},
        {"two merged, no main", -1, {2, 1}, {"x", "id"}, {1}, 2, "[['/m/B.csv', '/m/C.csv'], ['id'], 'outer']"},
        {"same frame both sides", 0, {0}, {"id", "name", "x"}, {}, -1, "[['/m/A.csv', '/m/A.csv'], [], 'left']"},
        {"a third frame does not widen",
         0,
         {1, 2},
         {"id", "x"},
         {},
         -1,
         "[['/m/A.csv', '/m/B.csv', '/m/C.csv'], [], 'left']"},
        {"repeated column", 3, {4}, {"k", "k", "v"}, {1}, -1, "[['/m/E.csv', '/m/F.csv'], ['k'], 'left']"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MergeFrames f;
        auto dlg = basePopWindow::create<MultiFilesDialog>(f.owner);
        drive(*dlg, [&] {
            if (c.main >= 0) clickLine(dlg->mainFile, c.main);
            for (int line : c.merged) clickLine(dlg->mergeFiles, line);
            // This has to come after the frame clicks and before the key clicks: each change of
            // frame fills the key list anew and drops what was picked in it.
            EXPECT_EQ(lines(dlg->mergeKeys), c.keyLines);
            for (int line : c.keyPicks) clickLine(dlg->mergeKeys, line);
            // Button 1 stands for 'inner' and 2 for 'outer'. The cases with -1 check that 'left'
            // is what an untouched dialog answers.
            if (c.kind >= 0) tcl().call({dlg->type_buttons[static_cast<size_t>(c.kind)], "invoke"});
            tcl().call({dlg->ok_button, "invoke"});
        });
        EXPECT_TRUE(dlg->answered());
        EXPECT_EQ(answerOf(*dlg), c.expected);
    }
}

TEST(MergeDialogs, NumberedColumnsAnswerTheirLabelsNotTheirTexts) {
    ASSERT_TRUE(testutil::ensureTk());
    // frames read without a row of field names: whole-number labels, one
    // frame also with the text '1', which is not the column 1
    auto numbered = [](StandInOwner& owner) {
        // Elsewhere addFrame is given plain texts; here some labels are Python integers, so the
        // names and their columns are set by hand. The two must agree, as columns are looked up by
        // frame name.
        owner.frames = {"/n/A.csv", "/n/B.csv"};
        owner.columns["/n/A.csv"] = {py::int_(0), py::int_(1), py::str("x")};
        owner.columns["/n/B.csv"] = {py::int_(0), py::str("1"), py::str("x")};
    };
    {
        StandInOwner owner{"P"};
        numbered(owner);
        auto dlg = basePopWindow::create<MultiFilesDialog>(owner);
        drive(*dlg, [&] {
            clickLine(dlg->mainFile, 0);
            clickLine(dlg->mergeFiles, 1);
            // Compared as text, all three columns would match. Compared as values, the number 1
            // and the text '1' differ, which leaves 0 and 'x'.
            EXPECT_EQ(lines(dlg->mergeKeys), (std::vector<std::string>{"0", "x"}));
            clickLine(dlg->mergeKeys, 0);
            clickLine(dlg->mergeKeys, 1);
            tcl().call({dlg->ok_button, "invoke"});
        });
        // The 0 without quotes is the integer label itself, not the text its line shows.
        EXPECT_EQ(answerOf(*dlg), "[['/n/A.csv', '/n/B.csv'], [0, 'x'], 'left']");
    }
    {
        StandInOwner owner{"V"};
        numbered(owner);
        auto dlg = basePopWindow::create<VaexFilesDialog>(owner);
        drive(*dlg, [&] {
            clickLine(dlg->mainFile, 0);
            clickLine(dlg->f1_mergeKeys, 1);
            clickLine(dlg->mergeFiles, 1);
            clickLine(dlg->f2_mergeKeys, 1);
            tcl().call({dlg->ok_button, "invoke"});
        });
        EXPECT_EQ(answerOf(*dlg), "[['/n/A.csv', '/n/B.csv'], [1, '1'], 'left']");
    }
}

TEST(MergeDialog, ChangingAFrameDropsChosenKeysAndListsKeepTheirOwnSelections) {
    ASSERT_TRUE(testutil::ensureTk());
    MergeFrames f;
    auto dlg = basePopWindow::create<MultiFilesDialog>(f.owner);
    drive(*dlg, [&] {
        clickLine(dlg->mainFile, 0);
        // Picks x, so that there is a chosen key to lose when a frame changes.
        clickLine(dlg->mergeKeys, 2);
        // A Tk listbox that exports its selection loses it as soon as another one selects
        // something, so the lists have to keep theirs private.
        EXPECT_EQ(popwin::selectedPositions(dlg->mainFile), std::vector<int>{0});  // still picked
        clickLine(dlg->mergeFiles, 1);
        EXPECT_EQ(lines(dlg->mergeKeys), (std::vector<std::string>{"id", "x"}));
        EXPECT_TRUE(popwin::selectedPositions(dlg->mergeKeys).empty());
        // single selection: picking another main frame replaces the first
        clickLine(dlg->mainFile, 2);
        EXPECT_EQ(popwin::selectedPositions(dlg->mainFile), std::vector<int>{2});
        tcl().call({dlg->ok_button, "invoke"});
    });
    // C has replaced A while B stayed picked, and the key list is empty because no key was picked
    // after the last change.
    EXPECT_EQ(answerOf(*dlg), "[['/m/C.csv', '/m/B.csv'], [], 'left']");
}

TEST(MergeDialog, OrderedIntersection) {
    ASSERT_TRUE(testutil::ensureTk());
    // Turns Python values into the labels that getSameKeys compares, so the cases can mix numbers
    // and texts.
    auto L = [](std::vector<py::object> v) {
        ColumnLabels out;
        for (const auto& o : v) out.push_back(pyvalues::label(o));
        return out;
    };
    py::object id = py::str("id"), x = py::str("x"), zero = py::int_(0), zeroText = py::str("0");
    EXPECT_TRUE(MultiFilesDialog::getSameKeys({}).empty());
    // A single list has nothing to be cut against and comes back whole, repeats included: x, id, x
    // stays three labels.
    auto one = MultiFilesDialog::getSameKeys({L({x, id, x})});
    EXPECT_EQ(one.size(), 3u);
    // labels compare as values: the number 0 is not the text "0"
    auto mixed = MultiFilesDialog::getSameKeys({L({zero, id}), L({zeroText, id})});
    // Fatal, because the next line reads the first element, which an empty result would not have.
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].repr(), "'id'");
    // The integer 0 has a partner in the second list and x has none, so one label is left.
    auto numbers = MultiFilesDialog::getSameKeys({L({zero, x}), L({py::int_(0)})});
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].repr(), "0");
}

TEST(MergeDialog, CancelClosingAndAFrameWithoutColumns) {
    ASSERT_TRUE(testutil::ensureTk());
    {
        MergeFrames f;
        expectCancelAndCloseAnswerNothing<MultiFilesDialog>(f.owner,
                                                            [](MultiFilesDialog& d) { clickLine(d.mainFile, 0); });
    }
    // a frame closed in the main window meanwhile: the key list stays as it was
    MergeFrames f;
    auto dlg = basePopWindow::create<MultiFilesDialog>(f.owner);
    // Takes what is written to descriptor 2, standard error, from here on, so the message about
    // the missing frame can be read at the end.
    testutil::CaptureFd err(2);
    drive(*dlg, [&] {
        clickLine(dlg->mainFile, 0);
        // The columns go but the line for B stays in the open dialog, so the next click asks for a
        // frame that no longer has any.
        f.owner.columns.erase("/m/B.csv");
        clickLine(dlg->mergeFiles, 1);
        // These are still the columns of A from the first click: the failed lookup neither empties
        // the list nor closes the dialog.
        EXPECT_EQ(lines(dlg->mergeKeys), (std::vector<std::string>{"id", "name", "x"}));
        tcl().call({dlg->cancel_button, "invoke"});
    });
    // The failure is reported by frame name on standard error instead of being passed over in
    // silence.
    EXPECT_NE(err.text().find("/m/B.csv"), std::string::npos);
}

// ---------------------------------------------------------------- two-key merge

struct VaexFrames {
    StandInOwner owner{"V"};
    VaexFrames() {
        owner.addFrame("/v/A.csv", {"id", "name"});  // line 0
        owner.addFrame("/v/B.csv", {"code", "id"});  // line 1
        owner.addFrame("/v/C.csv", {"c1", "c2"});    // line 2
    }
};

TEST(TwoKeyMergeDialog, OneFrameAndOneKeyPerSide) {
    ASSERT_TRUE(testutil::ensureTk());
    struct Case {
        const char* what;
        std::vector<int> mainClicks, mainKey, mergeClicks, mergeKey;
        bool inner;
        std::string expected;
    } cases[] = {
        {"keys of different names", {0}, {0}, {1}, {0}, false, "[['/v/A.csv', '/v/B.csv'], ['id', 'code'], 'left']"},
        {"inner join", {0}, {1}, {1}, {1}, true, "[['/v/A.csv', '/v/B.csv'], ['name', 'id'], 'inner']"},
        {"same frame both sides", {2}, {0}, {2}, {1}, false, "[['/v/C.csv', '/v/C.csv'], ['c1', 'c2'], 'left']"},
        {"last click wins", {1, 0}, {0}, {2}, {1}, false, "[['/v/A.csv', '/v/C.csv'], ['id', 'c2'], 'left']"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VaexFrames f;
        auto dlg = basePopWindow::create<VaexFilesDialog>(f.owner);
        drive(*dlg, [&] {
            EXPECT_EQ(dlg->type_buttons.size(), 2u);  // no outer join here
            // A frame has to be clicked before its key, since that click is what fills the key
            // list beside it.
            for (int l : c.mainClicks) clickLine(dlg->mainFile, l);
            for (int l : c.mainKey) clickLine(dlg->f1_mergeKeys, l);
            for (int l : c.mergeClicks) clickLine(dlg->mergeFiles, l);
            for (int l : c.mergeKey) clickLine(dlg->f2_mergeKeys, l);
            if (c.inner) tcl().call({dlg->type_buttons[1], "invoke"});
            tcl().call({dlg->ok_button, "invoke"});
        });
        EXPECT_TRUE(dlg->answered());
        EXPECT_EQ(answerOf(*dlg), c.expected);
    }
}

TEST(TwoKeyMergeDialog, OkWaitsForAKeyOnBothSides) {
    ASSERT_TRUE(testutil::ensureTk());
    VaexFrames f;
    auto dlg = basePopWindow::create<VaexFilesDialog>(f.owner);
    // Standard error is held back while the dialog refuses OK; what it holds is not compared.
    testutil::CaptureFd err(2);
    drive(*dlg, [&] {
        tcl().call({dlg->ok_button, "invoke"});  // nothing picked
        // Unlike the concatenate and merge dialogs, which answer with empty lists, this one stays
        // open until it is complete.
        EXPECT_TRUE(dlg->isOpen());
        clickLine(dlg->mainFile, 0);
        clickLine(dlg->f1_mergeKeys, 0);
        clickLine(dlg->mergeFiles, 1);
        clickLine(dlg->f2_mergeKeys, 1);
        // another main frame: its columns, nothing picked, the other side untouched
        clickLine(dlg->mainFile, 2);
        EXPECT_EQ(lines(dlg->f1_mergeKeys), (std::vector<std::string>{"c1", "c2"}));
        EXPECT_TRUE(popwin::selectedPositions(dlg->f1_mergeKeys).empty());
        // Each side has its own key list, so a new main frame resets the first and leaves id of B
        // picked in the second.
        EXPECT_EQ(popwin::selectedPositions(dlg->f2_mergeKeys), std::vector<int>{1});
        // One key alone is not enough: the frames are both picked and the second key too, but the
        // first was dropped with the old main frame.
        tcl().call({dlg->ok_button, "invoke"});
        EXPECT_TRUE(dlg->isOpen());
        EXPECT_FALSE(dlg->answered());
        clickLine(dlg->f1_mergeKeys, 1);
        tcl().call({dlg->ok_button, "invoke"});
    });
    err.text();
    // The refused presses leave no trace: the answer holds C and its key c2 from the last clicks,
    // with B and id from before.
    EXPECT_EQ(answerOf(*dlg), "[['/v/C.csv', '/v/B.csv'], ['c2', 'id'], 'left']");
}

TEST(TwoKeyMergeDialog, CancelClosingAndNoOpenFrames) {
    ASSERT_TRUE(testutil::ensureTk());
    {
        VaexFrames f;
        expectCancelAndCloseAnswerNothing<VaexFilesDialog>(f.owner, [](VaexFilesDialog& d) {
            // One side is filled and the other left empty, so leaving is also tried from a
            // half-made request.
            clickLine(d.mainFile, 0);
            clickLine(d.f1_mergeKeys, 0);
        });
    }
    StandInOwner none("V");
    auto dlg = basePopWindow::create<VaexFilesDialog>(none);
    testutil::CaptureFd err(2);
    drive(*dlg, [&] {
        tcl().call({"update"});
        for (const auto& lb : {dlg->mainFile, dlg->f1_mergeKeys, dlg->mergeFiles, dlg->f2_mergeKeys})
            EXPECT_TRUE(lines(lb).empty());
        // OK stands rightmost, cancel just left of it
        EXPECT_LT(tcl().callObj({"winfo", "rootx", dlg->cancel_button}).toInt(),
                  tcl().callObj({"winfo", "rootx", dlg->ok_button}).toInt());
        // With no frames there is no key to pick, so OK cannot succeed and cancel is the way out.
        tcl().call({dlg->ok_button, "invoke"});
        EXPECT_TRUE(dlg->isOpen());
        tcl().call({dlg->cancel_button, "invoke"});
    });
    err.text();
    EXPECT_EQ(answerOf(*dlg), kNoAnswer);
}

}  // namespace
