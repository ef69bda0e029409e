// The dialog base: centring, sizes and titles, the result protocol (no
// values, answered or not, closing by the window manager), nested waits, and
// the yes/no question.
#include <gtest/gtest.h>

#include "dialog_helpers.h"

using namespace dlgtest;

namespace {

// Pure arithmetic, so this test needs no display. Each offset is (screen - window) / 2 in C++
// integer division: (1366 - 300) / 2 = 533, and (1365 - 300) / 2 = 532 with the half dropped. A
// window larger than the screen gives a negative offset, written after the plus sign as "+-50". Tk
// reads that as 50 pixels beyond the left or top edge, whereas a bare "-50" would count from the
// right or bottom edge.
TEST(PopWindowBase, CentringCutsTowardZeroAndKeepsNegativeOffsets) {
    struct Case {
        int sw, sh, w, h;
        const char* expected;
    } cases[] = {
        {1366, 768, 300, 220, "300x220+533+274"},
        {1365, 768, 300, 220, "300x220+532+274"},
        {400, 400, 500, 500, "500x500+-50+-50"},
        {400, 401, 500, 500, "500x500+-50+-49"},  // -99 / 2 is -49, not -50
    };
    for (const auto& c : cases) EXPECT_EQ(basePopWindow::centredGeometry(c.sw, c.sh, c.w, c.h), c.expected);
    EXPECT_STREQ(basePopWindow::replace_key, "__df_replace_key__");
}

// One row of the table that the two tests over all these dialogs share. The factory takes the
// owner by reference, so the caller keeps the owner alive as long as the dialog. The size serves
// twice: as the exact geometry expected, and as the upper limit for what the widgets request.
struct Family {
    const char* name;
    std::function<std::shared_ptr<basePopWindow>(StandInOwner&)> make;
    int w, h;
    const char* title;
};

// The titles are the Chinese ones, so they can be compared only with an owner of language 0; the
// test that also runs in English leaves them out.
std::vector<Family> family() {
    return {
        {"asknoyes", [](StandInOwner&) { return basePopWindow::create<asknoyes>("问题", "内容"); }, 500, 200, "问题"},
        {"openFileSetting", [](StandInOwner& o) { return basePopWindow::create<openFileSetting>(o); }, 300, 338,
         "文件参数"},
        {"splitFileSetting", [](StandInOwner& o) { return basePopWindow::create<splitFileSetting>(o); }, 350, 250,
         "文件参数"},
        {"saveFileSetting",
         [](StandInOwner& o) {
             // This dialog takes the columns of the frame being saved ahead of the owner, so a
             // single text label stands for them.
             return basePopWindow::create<saveFileSetting>(ColumnLabels{pyvalues::label(py::str("a"))}, o);
         },
         300, 220, "保存文件设置"},
        {"ConcatFilesDialog", [](StandInOwner& o) { return basePopWindow::create<ConcatFilesDialog>(o); }, 500, 300,
         "文件拼接"},
        {"MultiFilesDialog", [](StandInOwner& o) { return basePopWindow::create<MultiFilesDialog>(o); }, 500, 500,
         "文件合并"},
        {"VaexFilesDialog", [](StandInOwner& o) { return basePopWindow::create<VaexFilesDialog>(o); }, 700, 500,
         "文件合并"},
    };
}

// Covers the state before the wait, the placement during it and what remains after it. The shared
// pointer keeps the dialog object alive once its window is gone, so its answer can still be read
// at the end.
TEST(PopWindowBase, EveryDialogIsCentredTitledAndClosingLeavesNoAnswer) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner owner("P");
    owner.addFrame("/data/a.csv", {"id"});
    // The expected offsets depend on the display the test runs on, so they are computed from its
    // real size and not written as constants.
    int sw = static_cast<int>(tcl().callObj({"winfo", "screenwidth", "."}).toInt());
    int sh = static_cast<int>(tcl().callObj({"winfo", "screenheight", "."}).toInt());
    for (const auto& f : family()) {
        SCOPED_TRACE(f.name);
        auto dlg = f.make(owner);
        ASSERT_TRUE(dlg->isOpen());
        // A fresh dialog must hold no result. If defaults were stored at construction, closing the
        // window could not be told from pressing OK.
        EXPECT_EQ(answerOf(*dlg), kNoAnswer);
        EXPECT_EQ(tcl().call({"wm", "title", dlg->window()}), f.title);
        // a top-level window of its own, holding no grab
        EXPECT_EQ(tcl().call({"winfo", "toplevel", dlg->window()}), dlg->window());
        // Without a grab the other windows keep receiving input while the dialog waits.
        EXPECT_EQ(tcl().call({"grab", "current"}), "");
        drive(*dlg, [&] {
            // Lets Tk carry out the pending geometry request, so that the position read next is
            // that of the placed window.
            tcl().call({"update"});
            EXPECT_EQ(tcl().call({"wm", "geometry", dlg->window()}), basePopWindow::centredGeometry(sw, sh, f.w, f.h));
            closeByWindowManager(dlg->window());
        });
        EXPECT_FALSE(dlg->isOpen());
        EXPECT_FALSE(dlg->answered());
        EXPECT_EQ(answerOf(*dlg), kNoAnswer);
    }
}

// Builds 2 engine letters x 2 languages x 7 dialogs = 28 windows. None is waited on: each is
// measured, then dropped at the end of its loop pass.
TEST(PopWindowBase, EveryDialogFitsItsWindowInBothLanguages) {
    ASSERT_TRUE(testutil::ensureTk());
    for (const char* letter : {"P", "V"}) {
        for (int lang : {0, 1}) {
            StandInOwner owner(letter, lang);
            owner.addFrame("/data/2024/销售明细表.csv", {"订单编号", "customer_name"});
            for (const auto& f : family()) {
                SCOPED_TRACE(std::string(f.name) + " " + letter + " " + std::to_string(lang));
                auto dlg = f.make(owner);
                // Requested sizes settle when Tk's idle handlers run the packer; read earlier,
                // they would not yet reflect the contents.
                tcl().call({"update"});
                // what the packed widgets ask for fits the fixed size: nothing is cut off
                EXPECT_LE(tcl().callObj({"winfo", "reqwidth", dlg->window()}).toInt(), f.w);
                EXPECT_LE(tcl().callObj({"winfo", "reqheight", dlg->window()}).toInt(), f.h);
            }
        }
    }
}

// The result is an optional bool with three states. "No" stores false, which counts as an answer;
// closing stores nothing. Code that tested just the value would mix the two up.
TEST(YesNoQuestion, YesIsTrueNoIsAnAnsweredFalseAndClosingIsNoAnswer) {
    ASSERT_TRUE(testutil::ensureTk());
    struct Case {
        const char* act;
        bool answered;
        const std::string answer;
    } cases[] = {{"yes", true, "True"}, {"no", true, "False"}, {"close", false, kNoAnswer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.act);
        auto q =
            basePopWindow::create<asknoyes>("选择排序方式", "请选择排序方式：\n 1、从大到小选降序；", "降序", "升序");
        drive(*q, [&] {
            // Copied into a string so that the comparisons below compare text; on the plain char
            // pointer they would compare addresses.
            std::string act = c.act;
            if (act == "close")
                closeByWindowManager(q->window());
            else
                tcl().call({act == "yes" ? q->yes_button : q->no_button, "invoke"});
        });
        EXPECT_EQ(q->answered(), c.answered);
        EXPECT_EQ(answerOf(*q), c.answer);
    }
}

// Leaving out the last two arguments gives the default captions. The question starts with 60
// letters without a space, so word breaks alone cannot wrap it; the wrap length of 400 must keep
// the label within the window's 500.
TEST(YesNoQuestion, DefaultCaptionsAndLayout) {
    ASSERT_TRUE(testutil::ensureTk());
    std::string longText(60, 'x');
    longText += "\n第二行";
    auto q = basePopWindow::create<asknoyes>("标题", longText);
    drive(*q, [&] {
        tcl().call({"update"});
        EXPECT_EQ(tcl().call({q->yes_button, "cget", "-text"}), "确定");
        EXPECT_EQ(tcl().call({q->no_button, "cget", "-text"}), "取消");
        EXPECT_EQ(tcl().call({q->label, "cget", "-text"}), longText);
        EXPECT_EQ(tcl().call({q->label, "cget", "-wraplength"}), "400");
        // yes stands left of no
        EXPECT_LT(tcl().callObj({"winfo", "rootx", q->yes_button}).toInt(),
                  tcl().callObj({"winfo", "rootx", q->no_button}).toInt());
        // the question fits inside the window
        EXPECT_LE(tcl().callObj({"winfo", "reqwidth", q->label}).toInt(), 500);
        tcl().call({q->yes_button, "invoke"});
    });
}

// The inner wait runs wholly inside the outer dialog's callback, so "inner done" is recorded
// before the outer dialog is answered. The outer one then gets "no", which checks that an answered
// false survives the nesting.
TEST(PopWindowBase, ADialogOpenedInsideAnotherOnesWaitEndsFirst) {
    ASSERT_TRUE(testutil::ensureTk());
    std::vector<std::string> order;
    auto outer = basePopWindow::create<asknoyes>("外", "外");
    drive(*outer, [&] {
        auto inner = basePopWindow::create<asknoyes>("内", "内");
        drive(*inner, [&] {
            EXPECT_TRUE(outer->isOpen());  // the first dialog stays usable
            tcl().call({inner->yes_button, "invoke"});
        });
        order.push_back("inner done");
        EXPECT_TRUE(inner->answered());
        tcl().call({outer->no_button, "invoke"});
    });
    order.push_back("outer done");
    EXPECT_EQ(order, (std::vector<std::string>{"inner done", "outer done"}));
    EXPECT_TRUE(outer->answered());
    EXPECT_EQ(outer->choice(), false);
}

TEST(PopWindowBase, DroppingTheDialogClosesItsWindowAndSilencesItsButtons) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner owner;
    auto dlg = basePopWindow::create<openFileSetting>(owner);
    std::string win = dlg->window();
    // Read while the button still exists, because the script can no longer be asked for once the
    // window is destroyed.
    std::string okCommand = tcl().call({dlg->ok_button, "cget", "-command"});
    dlg.reset();
    EXPECT_FALSE(tcl().windowExists(win));
    // a click already queued for the dead dialog does nothing
    tcl().tryCall({okCommand});
    tcl().call({"update"});
}

TEST(PopWindowBase, RegexBuilderJumpGoesToTheOwner) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner owner;
    struct Probe : basePopWindow {
        // Stores the owner's plain address, so the owner must outlive the probe; being declared
        // first, it is destroyed last.
        Probe(Key k, PopOwner& o) : basePopWindow(k) { root = &o; }
        void setup_UI() override {}
    };
    auto p = basePopWindow::create<Probe>(owner);
    p->jump_to_regex_zerav();
    EXPECT_EQ(owner.jumps, 1);
}

}  // namespace
