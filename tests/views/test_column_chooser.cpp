// The column chooser: pages of check boxes, ticks kept across pages, the
// select-all / none / invert actions over columns never drawn, labels that
// are not text or occur twice, and its scroll bar.
#include <gtest/gtest.h>

#include <memory>

#include "mymodule/SlideScrollCanvas.h"
#include "views/views_util.h"

using viewtest::pyEval;
using viewtest::TestWindow;

namespace {

// Drives a column chooser through the same entry points as a user: labels are offered, boxes are
// invoked through Tk, and the scroll command gets words as a scroll bar sends them. Checks then
// read the drawn boxes from Tk and the selection from the chooser, so that the two cannot drift
// apart unnoticed. Positions are indices into the offered labels, not places on the page, so a
// number keeps its meaning when the page moves. Each test has its own window and chooser.
class ColumnChooser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testutil::ensureTk());
        // At this width a page of thirty boxes must not fit whole: the paging test looks for the
        // first box cut off at the right edge.
        window = std::make_unique<TestWindow>(900, 120);
        ColumnChooserCommands commands;
        // The lambda keeps a pointer to the fixture, which outlives the chooser that holds the
        // command.
        commands.action = [this] { ++extracted; };
        chooser = std::make_unique<ScrollWithCanvas>(window->frame, std::vector<std::string>{"选择操作列：", "全选", "不选", "反选"},
                                                     commands);
        TestWindow::settle();
    }
    // The chooser goes first, while the window that holds its widgets still exists.
    void TearDown() override { chooser.reset(); }

    // Offers labels as the engine gives them.
    void offer(const py::object& labels) { chooser->set_Columns(FrameAccess::columnChoices(labels)); }
    // Offers the labels "c0" .. "c<n-1>".
    void offer(int n) { offer(pyEval("['c%d' % k for k in range(" + std::to_string(n) + ")]")); }
    // Positions in drawing order; the widget paths are dropped.
    std::vector<long long> drawn() const {
        std::vector<long long> out;
        for (const auto& [pos, box] : chooser->drawnBoxes()) out.push_back(pos);
        return out;
    }
    // Half open like the pages themselves: b is not included, and a == b gives an empty list.
    static std::vector<long long> range(long long a, long long b) {
        std::vector<long long> out;
        for (long long i = a; i < b; ++i) out.push_back(i);
        return out;
    }
    // The position must be on the current page, so a test moves there first. A miss is reported
    // without stopping the test, because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    std::string box(long long position) const {
        for (const auto& [pos, path] : chooser->drawnBoxes())
            if (pos == position) return path;
        ADD_FAILURE() << "column " << position << " is not drawn";
        return "";
    }
    // "invoke" toggles the box and runs its command as a click does, so a second call for the same
    // position takes the tick away.
    void tick(long long position) { tk::call({box(position), "invoke"}); }
    // Compares the variable linked to the box with its "on" value, which is what Tk draws the tick
    // from. The chooser's own selection is not asked, so a stale box is noticed.
    bool shownTicked(long long position) {
        auto& tcl = tk::Interp::get();
        const std::string b = box(position);
        return tcl.getVar(tcl.call({b, "cget", "-variable"})) == tcl.call({b, "cget", "-onvalue"});
    }
    // The selection as text: "c2 c5 c9".
    std::string selected() {
        std::string out;
        for (long long i : chooser->selectedPositions())
            out += (out.empty() ? "" : " ") + chooser->cols()[static_cast<size_t>(i)];
        return out;
    }
    // Passes the words a Tk scroll bar sends when its slider is dragged; to_string gives six
    // decimals, 0.5 becoming "0.500000".
    void moveTo(double f) { chooser->set_xviews({"moveto", std::to_string(f)}); }

    int extracted = 0;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<ScrollWithCanvas> chooser;
};

// A page starts at the column count times the fraction, cut to a whole number and held at the last
// column, and ends 30 columns later or at the last one. So 100 columns at 0.75 give 75 to 100
// rather than 105, and at 1.0 just column 99.
TEST_F(ColumnChooser, PagesAtTheSliderPositions) {
    struct Case {
        int columns;
        double at;
        long long first, end;
    } cases[] = {
        {100, 0, 0, 30}, {100, 0.5, 50, 80}, {100, 1.0, 99, 100}, {100, 0.75, 75, 100},
        {10, 0, 0, 10},  {10, 0.5, 5, 10},   {10, 1.0, 9, 10},    {1, 0.6, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns at " + std::to_string(c.at));
        offer(c.columns);
        // Newly offered labels begin at column 0, although the case before left the slider
        // elsewhere.
        EXPECT_EQ(drawn(), range(0, std::min(c.columns, 30)));
        moveTo(c.at);
        EXPECT_EQ(drawn(), range(c.first, c.end));
        EXPECT_EQ(chooser->current_start_index(), c.first);
        // the boxes sit side by side at the top of the canvas, labelled with the columns
        auto& tcl = tk::Interp::get();
        // Canvas items come back in stacking order, which is the order of creation here, so item k
        // can be paired with box k.
        auto items = tcl.callObj({chooser->path(), "find", "withtag", "cols_names"}).list();
        ASSERT_EQ(items.size(), chooser->drawnBoxes().size());
        long long x = 0;
        for (size_t k = 0; k < items.size(); ++k) {
            const auto& [pos, path] = chooser->drawnBoxes()[k];
            EXPECT_EQ(tcl.call({chooser->path(), "itemcget", items[k], "-window"}), path);
            auto xy = tcl.callObj({chooser->path(), "coords", items[k]}).list();
            EXPECT_EQ(xy[0].toDouble(), static_cast<double>(x));
            EXPECT_EQ(xy[1].toDouble(), 0.0);
            EXPECT_EQ(tcl.call({path, "cget", "-text"}), "c" + std::to_string(pos));
            // The next box must start where this one ends. The requested width is used because it
            // does not depend on the box being mapped, and boxes beyond the right edge may not be.
            x += tcl.callObj({"winfo", "reqwidth", path}).toInt();
        }
        // no more boxes exist than are drawn
        size_t children = 0;
        // Boxes of earlier pages that were taken off the canvas but not destroyed would still be
        // its children and raise this count.
        for (const auto& w : tcl.callObj({"winfo", "children", chooser->path()}).list())
            if (tcl.call({"winfo", "class", w}) == "Checkbutton") ++children;
        EXPECT_EQ(children, chooser->drawnBoxes().size());
    }
}

// A page step depends on the width of the labels on screen, not on the thirty boxes drawn, so the
// expected target is measured from the widgets first.
TEST_F(ColumnChooser, ArrowsMoveByOneColumnAndTheTroughByTheBoxesThatFit) {
    offer(100);
    chooser->set_xviews({"scroll", "-1", "units"});
    EXPECT_EQ(chooser->current_start_index(), 0);
    chooser->set_xviews({"scroll", "1", "units"});
    EXPECT_EQ(chooser->current_start_index(), 1);
    // the first box after a page is the first that did not wholly fit
    auto& tcl = tk::Interp::get();
    // Box positions and widths are right only once Tk has worked off its pending layout.
    TestWindow::settle();
    // Border and focus ring lie inside the canvas width and cover what is under them, so they are
    // taken off the usable right edge.
    const long long inset = tcl.callObj({chooser->path(), "cget", "-bd"}).toInt() +
                            tcl.callObj({chooser->path(), "cget", "-highlightthickness"}).toInt();
    const long long right = tcl.callObj({"winfo", "width", chooser->path()}).toInt() - inset;
    long long firstCut = -1;
    for (const auto& [pos, path] : chooser->drawnBoxes()) {
        // A box that ends exactly on the edge counts as whole.
        if (tcl.callObj({"winfo", "x", path}).toInt() + tcl.callObj({"winfo", "width", path}).toInt() > right) {
            firstCut = pos;
            break;
        }
    }
    // Also catches -1, the case where nothing was cut. From start 1, a value above 3 makes the
    // page step differ clearly from an arrow step.
    ASSERT_GT(firstCut, 3);
    chooser->set_xviews({"scroll", "1", "pages"});
    EXPECT_EQ(chooser->current_start_index(), firstCut);
    chooser->set_xviews({"scroll", "-1", "units"});
    EXPECT_EQ(chooser->current_start_index(), firstCut - 1);
    // At the last column neither step has anywhere to go, and the page stays at that single box.
    moveTo(1.0);
    chooser->set_xviews({"scroll", "1", "pages"});
    EXPECT_EQ(chooser->current_start_index(), 99);
    chooser->set_xviews({"scroll", "1", "units"});
    EXPECT_EQ(drawn(), range(99, 100));

    // with the mouse: the right arrow, then the trough left of the slider
    moveTo(0);
    TestWindow::settle();
    long long x = 0, y = 0;
    ASSERT_TRUE(viewtest::findElement(chooser->Xscrollbar(), "arrow2", &x, &y));
    viewtest::click(chooser->Xscrollbar(), x, y);
    EXPECT_EQ(chooser->current_start_index(), 1);
    viewtest::dragSlider(chooser->Xscrollbar(), 0.5);
    // The slider moves in whole pixels, so the drag may land one column beside the middle.
    EXPECT_NEAR(static_cast<double>(chooser->current_start_index()), 50, 1);
    const long long before = chooser->current_start_index();
    ASSERT_TRUE(viewtest::findElement(chooser->Xscrollbar(), "trough1", &x, &y));
    viewtest::click(chooser->Xscrollbar(), x, y);
    // Just bounds, since the size of the step back depends on the font.
    EXPECT_LT(chooser->current_start_index(), before);
    EXPECT_GT(chooser->current_start_index(), 0);
}

// Equal positions and equal widget paths show that resizing leaves the page alone. Column 25 is on
// it because 0.2 of 100 starts the page at 20.
TEST_F(ColumnChooser, ResizingKeepsTheDrawnBoxes) {
    offer(100);
    moveTo(0.2);
    tick(25);
    auto boxes = chooser->drawnBoxes();
    window->resize(600, 140);
    window->resize(1100, 100);
    EXPECT_EQ(chooser->drawnBoxes(), boxes);
    EXPECT_TRUE(shownTicked(25));
}

TEST_F(ColumnChooser, TicksSurvivePaging) {
    offer(100);
    tick(5);
    moveTo(0.5);
    // Column 55 takes the same place on this page as column 5 did on the first, so a tick stored
    // by place would show here.
    EXPECT_FALSE(shownTicked(55));
    tick(60);
    moveTo(0);
    EXPECT_TRUE(shownTicked(5));
    EXPECT_FALSE(shownTicked(6));
    EXPECT_EQ(selected(), "c5 c60");
    tick(5);  // untick
    EXPECT_EQ(selected(), "c60");
}

// Ticked as 5, 2, 9 but returned as 2, 5, 9: the order of the clicks is not kept.
TEST_F(ColumnChooser, SelectionComesBackInFrameOrder) {
    offer(30);
    tick(5);
    tick(2);
    tick(9);
    EXPECT_EQ(selected(), "c2 c5 c9");
}

TEST_F(ColumnChooser, SelectAllCoversColumnsNeverDrawn) {
    offer(100);
    // Ticked beforehand to show that select-all sets ticks and does not toggle them.
    tick(3);
    chooser->SelectAllColumns();
    EXPECT_TRUE(shownTicked(0));
    moveTo(0.5);
    for (long long i = 50; i < 80; ++i) EXPECT_TRUE(shownTicked(i)) << i;
    EXPECT_EQ(chooser->selectedPositions(), range(0, 100));
    tick(51);
    EXPECT_EQ(chooser->selectedPositions().size(), 99u);
}

// Columns 30 to 59 have had no box when the selection is inverted. Without 1 and 3, 58 positions
// remain, and from index 2 on each value is its index plus 2, so index 57 holds 59.
TEST_F(ColumnChooser, InvertCoversColumnsNeverDrawn) {
    offer(60);
    tick(1);
    tick(3);
    chooser->SelectAntiColumns();
    EXPECT_FALSE(shownTicked(1));
    EXPECT_TRUE(shownTicked(0));
    std::vector<long long> l = chooser->selectedPositions();
    ASSERT_EQ(l.size(), 58u);
    EXPECT_EQ(l[0], 0);
    EXPECT_EQ(l[1], 2);
    EXPECT_EQ(l[2], 4);
    EXPECT_EQ(l[57], 59);
    moveTo(1.0);
    EXPECT_TRUE(shownTicked(59));
    // Inverting twice must give the first selection back.
    chooser->SelectAntiColumns();
    EXPECT_EQ(selected(), "c1 c3");
}

TEST_F(ColumnChooser, SelectNoneAndEmptyLists) {
    offer(100);
    chooser->SelectAllColumns();
    // Clearing is done from the last page, so both the boxes on show and those of the first page
    // are checked.
    moveTo(0.9);
    chooser->SelectNoneColumns();
    EXPECT_FALSE(shownTicked(95));
    EXPECT_EQ(selected(), "");
    moveTo(0);
    EXPECT_FALSE(shownTicked(0));

    offer(0);
    EXPECT_TRUE(chooser->drawnBoxes().empty());
    // With no columns, even inverting must select nothing.
    for (auto op : {&ScrollWithCanvas::SelectAllColumns, &ScrollWithCanvas::SelectAntiColumns,
                    &ScrollWithCanvas::SelectNoneColumns}) {
        (chooser.get()->*op)();
        EXPECT_EQ(selected(), "");
    }
    chooser->set_xviews({"scroll", "1", "pages"});
    EXPECT_TRUE(chooser->drawnBoxes().empty());
}

TEST_F(ColumnChooser, NewColumnsClearEverything) {
    offer(100);
    tick(2);
    chooser->SelectAllColumns();
    moveTo(0.5);
    // Equal labels must not be taken as "nothing changed": slider, page and ticks start afresh.
    offer(100);  // the same labels again
    EXPECT_EQ(tk::call({chooser->Xscrollbar(), "get"}), "0.0 0.0");
    EXPECT_EQ(drawn(), range(0, 30));
    EXPECT_FALSE(shownTicked(2));
    EXPECT_EQ(selected(), "");
    // the column labels of a frame, as the engine gives them
    offer(pyEval("list(pd.DataFrame(columns=['名称', '数量', '日期']).columns)"));
    EXPECT_EQ(tk::call({box(0), "cget", "-text"}), "名称");
    EXPECT_EQ(chooser->cols_len(), 3);
}

TEST_F(ColumnChooser, LabelsAreComparedAsPythonValues) {
    // equal labels share one tick; labels need not be text and come back at
    // their first positions
    py::object labels = pyEval("['a', 'b', 'a', 7, 7.0, ('x', 1), None, 'c']");
    offer(labels);
    EXPECT_EQ(tk::call({box(5), "cget", "-text"}), "('x', 1)");
    // Eight labels but six distinct values: positions 0 and 2 are equal, as are 3 and 4.
    tick(2);  // the second "a"
    EXPECT_TRUE(shownTicked(0));
    EXPECT_EQ(selected(), "a");
    tick(4);  // 7.0 == 7
    EXPECT_TRUE(shownTicked(3));
    EXPECT_EQ(chooser->selectedPositions(), (std::vector<long long>{0, 3}));  // the int 7, at its first position
    chooser->SelectAntiColumns();
    EXPECT_EQ(selected(), "b ('x', 1) None c");
    chooser->SelectAllColumns();
    EXPECT_EQ(chooser->selectedPositions().size(), 6u);
}

TEST_F(ColumnChooser, TitleRowButtons) {
    auto& tcl = tk::Interp::get();
    const auto& controls = chooser->columns_checkbox();
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(tcl.call({controls[0], "cget", "-text"}), "提取选定列：");
    EXPECT_EQ(tcl.call({controls[1], "cget", "-text"}), "全选");
    EXPECT_EQ(tcl.call({controls[2], "cget", "-text"}), "不选");
    EXPECT_EQ(tcl.call({controls[3], "cget", "-text"}), "反选");
    // Invoked before any columns are offered, so the action runs without a selection.
    tcl.call({controls[0], "invoke"});
    EXPECT_EQ(extracted, 1);
    offer(40);
    tcl.call({controls[1], "invoke"});  // all
    EXPECT_EQ(chooser->selectedPositions().size(), 40u);
    tcl.call({controls[3], "invoke"});  // invert
    EXPECT_EQ(selected(), "");
    tick(7);
    tcl.call({controls[3], "invoke"});
    EXPECT_EQ(chooser->selectedPositions().size(), 39u);
    tcl.call({controls[2], "invoke"});  // none
    EXPECT_EQ(selected(), "");
    // the default canvas colour is the system button face, known on every platform
    EXPECT_EQ(tcl.call({chooser->path(), "cget", "-bg"}), "#d9d9d9");
    EXPECT_EQ(tcl.call({chooser->path(), "cget", "-height"}), "20");
}

}  // namespace
