// The data view: which rows, columns, lines and characters it draws for a
// frame size, a widget size, slider positions and a mode; full-width
// alignment; scroll-bar actions; resizes; empty content.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "mymodule/SlideScrollText.h"
#include "views/views_util.h"

using namespace slidescroll;
using viewtest::pyEval;
using viewtest::pySet;
using viewtest::TestWindow;

namespace {

// ---------------------------------------------------------------- rules without a widget

TEST(DataViewRules, ClampedStart) {
    // Start is n times f cut to a whole number, held at n - r so that r rows stay in view, and not
    // below 0. For 1000 rows, 0.9999 gives 999 and is held at 997. For 2 rows with r = 3 the limit
    // would be -1, so the start is 0.
    struct Case {
        long long n, r;
        double f;
        long long start;
    } cases[] = {
        {1000, 3, 0.0, 0},   {1000, 3, 0.5, 500}, {1000, 3, 1.0, 997}, {1000, 3, 0.9999, 997},
        {100, 1, 1.0, 99},   {100, 1, 0.75, 75},  {2, 3, 0.5, 0},      {2, 3, 1.0, 0},
        {0, 3, 0.7, 0},      {10, 1, 0.5, 5},     {61, 3, 0.5, 30},    {61, 3, 1.0, 58},
    };
    for (const auto& c : cases) EXPECT_EQ(clampStart(c.n, c.r, c.f), c.start) << c.n << " " << c.r << " " << c.f;
}

// A plain s / n is not enough, because the product is cut down: in doubles 1.0 / 49 * 49 is just
// under 1 and would give row 0 instead of 1. With r = 0 the limit at the end stays out of the way,
// so the last row can be tested too.
TEST(DataViewRules, FractionForStartGivesThatStartBack) {
    for (long long n : {3LL, 7LL, 49LL, 61LL, 1000LL, 9'999'999LL, 10'000'000LL})
        for (long long s : {0LL, 1LL, 2LL, n / 3, n / 2, n - 2, n - 1})
            if (s >= 0 && s < n) {
                EXPECT_EQ(clampStart(n, 0, fractionForStart(s, n)), s) << n << " " << s;
            }
}

TEST(DataViewRules, TextWindowOfTheWidget) {
    // 800 x 400 pixels, "a" 8 pixels wide, lines 16 pixels apart, 61 lines.
    auto w = textWindow(61, 100, 800, 400, 8, 16, 0, 0, 1, 3);
    // 400 / 16 gives 25 lines and 800 / 8 gives 100 characters; the end values are exclusive.
    EXPECT_EQ(w.start_row, 0);
    EXPECT_EQ(w.end_row, 25);
    EXPECT_EQ(w.start_index, 0);
    EXPECT_EQ(w.end_index, 100);
    // 61 * 0.5 is 30.5, cut to 30.
    w = textWindow(61, 100, 800, 400, 8, 16, 0, 0.5, 1, 3);
    EXPECT_EQ(w.start_row, 30);
    EXPECT_EQ(w.end_row, 55);
    // Three lines stay in view at the bottom, and the end is held at the 61 lines that exist.
    w = textWindow(61, 100, 800, 400, 8, 16, 0, 1.0, 1, 3);
    EXPECT_EQ(w.start_row, 58);
    EXPECT_EQ(w.end_row, 61);
    // One character stays in view at the right. Unlike the rows, the end index is not held at the
    // line length: 99 + 100 gives 199.
    w = textWindow(61, 100, 800, 400, 8, 16, 1.0, 0, 1, 3);
    EXPECT_EQ(w.start_index, 99);
    EXPECT_EQ(w.end_index, 199);
}

// The start counts display columns, of which a full-width character takes two. In "中中ab" the
// second 中 covers columns 2 and 3, so a view from column 3 cuts it and needs one space to keep
// "ab" in line with the other rows.
TEST(DataViewRules, FullWidthRealignment) {
    struct Case {
        std::u32string line;
        long long start;
        std::u32string drawn;
    } cases[] = {
        {U"中中ab", 3, U" ab"},      // the second 中 straddles the edge
        {U"abcdef", 3, U"def"},      // narrow only
        {U"中ab", 2, U"ab"},         // prefix "a": one display column for one full-width character
        {U"ab", 5, U""},             // shorter than the first visible position
        {U"中中", 5, U""},           // hidden full-width characters beyond a short line
        {U"ＡＢcd", 2, U"Ｂcd"},     // hidden "ＡＢ" (c = 2): the prefix "Ｂ" is two columns wide
        {U"中ab", 1, U" ab"},        // 中 cut by the edge: one space
    };
    // The end lies far beyond these lines, so just the left edge is tested. UTF-8 makes a failure
    // readable, where gtest would print char32_t strings as numbers.
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(drawnLine(c.line, c.start, c.start + 100)), toUtf8(c.drawn)) << toUtf8(c.line) << " @" << c.start;
    EXPECT_EQ(count_fullwidth_characters(U"中文，。カ한　Ａ～"), 5);  // 中 文 ， Ａ ～; not 。 カ 한 or the ideographic space
}

// Reference for the alignment: the line laid out in display cells; what a
// widget scrolled to display column `start` shows, a full-width character
// cut by the edge shown as one space.
std::u32string fromDisplayColumn(const std::u32string& line, long long start) {
    std::u32string out;
    long long col = 0;
    for (char32_t c : line) {
        const long long w = isFullWidth(c) ? 2 : 1;
        // Three cases: a character that begins at or after the start is kept, one that begins
        // before but ends after it becomes a space, and one that ends at or before it is dropped.
        if (col >= start)
            out.push_back(c);
        else if (col + w > start)
            out.push_back(U' ');
        col += w;
    }
    return out;
}

// Compares drawnLine with the plain cell-by-cell layout above for 24 starts, with lines that mix
// narrow and full-width text in different places.
TEST(DataViewRules, EveryLineStartsAtTheSameDisplayColumn) {
    const std::u32string lines[] = {U"   城市   名称  数量", U"0  北京   产品A   12", U"1  乌鲁木齐市  ＡＢＣ   7",
                                    U"2  mixed混合text  3"};
    for (long long start = 0; start < 24; ++start)
        for (const auto& l : lines) {
            // Starts from the character count of a line onwards are not compared. The count is
            // smaller than the width on screen when the line has full-width text: the second line
            // has 16 characters but fills 20 columns.
            if (start >= static_cast<long long>(l.size())) continue;
            EXPECT_EQ(toUtf8(drawnLine(l, start, 1000)), toUtf8(fromDisplayColumn(l, start))) << toUtf8(l) << " @" << start;
        }
}

// ---------------------------------------------------------------- the widget

class DataView : public ::testing::Test {
protected:
    // The expected texts are printed by pandas in this same interpreter, so the display options
    // must be in place before a test prints anything. No window is made here, as each test picks
    // its own size through make().
    void SetUp() override {
        ASSERT_TRUE(testutil::ensureTk());
        viewtest::engineDisplayOptions();
    }
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<ScrollWithText> view;

    // May be called again within a test. The old view goes before the window it lives in is
    // replaced, and settling lets Tk give the widget its real size, on which the number of lines
    // and characters drawn depends.
    void make(int width, int height, const std::string& mode = "Text") {
        view.reset();
        window = std::make_unique<TestWindow>(width, height);
        view = std::make_unique<ScrollWithText>(window->frame, mode);
        TestWindow::settle();
    }
    // Works before any content is set as well; the content that follows is then drawn at these
    // positions.
    void moveTo(double x, double y) {
        view->set_xviews({"moveto", std::to_string(x)});
        view->set_yviews({"moveto", std::to_string(y)});
    }
    // For Tk commands that answer with a single whole number, such as "winfo width" or "font
    // measure".
    long long metric(const std::vector<tk::Arg>& words) { return tk::Interp::get().callObj(words).toInt(); }
};

// What the table mode must show: pandas' printing of the slice, two line
// breaks and the whole frame's size.
std::string tableText(const py::object& df, long long r0, long long r1, long long c0, long long c1) {
    pySet("df", df);
    // In Python % binds tighter than +, so the frame's shape is filled into the last line alone
    // and a percent sign in a cell does no harm.
    return pyEval("str(df.iloc[" + std::to_string(r0) + ":" + std::to_string(r1) + ", " + std::to_string(c0) + ":" +
                  std::to_string(c1) + "]) + '\\n\\n\\n[%d rows x %d columns]' % df.shape")
        .cast<std::string>();
}

// The slice is at most 50 rows by 30 columns, whatever the window size. At the far ends three rows
// and one column remain: 1000 rows at 1.0 give 997 to 1000, 100 columns at 1.0 give 99 to 100. Two
// rows are fewer than three, so any slider position starts at 0.
TEST_F(DataView, TableModeShowsTheSliceAtTheSliders) {
    struct Case {
        long long rows, cols;
        int width, height;
        double x, y;
        long long row0, row1, col0, col1;
    } cases[] = {
        {1000, 100, 800, 400, 0, 0, 0, 50, 0, 30},       {1000, 100, 800, 400, 0, 0.5, 500, 550, 0, 30},
        {1000, 100, 800, 400, 0, 1.0, 997, 1000, 0, 30}, {1000, 100, 300, 200, 1.0, 0, 0, 50, 99, 100},
        {1000, 100, 800, 400, 0.75, 0.5, 500, 550, 75, 100}, {2, 5, 800, 400, 0, 0.5, 0, 2, 0, 5},
        {2, 5, 800, 400, 1.0, 1.0, 0, 2, 4, 5},          {10'000'000, 3, 500, 300, 0, 0.5, 5'000'000, 5'000'050, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        make(c.width, c.height, "Table");
        // The sliders are moved while the view is still empty, so the frame set next has to pick
        // up their positions.
        moveTo(c.x, c.y);
        py::object df = viewtest::numberFrame(c.rows, c.cols);
        view->set_and_show_Data(viewtest::frameOf(df));
        EXPECT_EQ(view->current_start_row(), c.row0);
        EXPECT_EQ(view->current_start_col(), c.col0);
        EXPECT_EQ(view->shownText(), tableText(df, c.row0, c.row1, c.col0, c.col1));
    }
}

TEST_F(DataView, TextModeShowsTheLinesThatFit) {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        // Starting at 1000 keeps four digits throughout, so each line has 9 + 40 = 49 characters.
        // The slider at 0.5 then gives character 24 and at 1.0 character 48.
        std::string l = "line" + std::to_string(1000 + i) + ":";
        // The letters shift by one from line to line, so a slice taken at the wrong line or
        // character cannot match by chance.
        for (int k = 0; k < 40; ++k) l += static_cast<char>('a' + (i + k) % 26);
        lines.push_back(l);
    }
    struct Case {
        int width, height;
        double x, y;
        long long firstLine, firstChar;
    } cases[] = {
        {600, 300, 0, 0, 0, 0}, {600, 300, 0, 0.5, 100, 0}, {600, 300, 0, 1.0, 197, 0},
        {400, 500, 0.5, 0.25, 50, 24}, {400, 500, 1.0, 0, 0, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        make(c.width, c.height, "Text");
        moveTo(c.x, c.y);
        view->set_and_show_Text(lines);
        // Window size and font differ between platforms, so the expected lines are worked out from
        // what Tk reports after drawing.
        const long long W = metric({"winfo", "width", view->path()}), H = metric({"winfo", "height", view->path()});
        const long long aw = metric({"font", "measure", view->default_font(), "a"});
        const long long lh = metric({"font", "metrics", view->default_font(), "-linespace"});
        // Near the end fewer lines are left than would fit: at 1.0 there are three, 197 to 199.
        const long long count = std::min<long long>(H / lh, 200 - c.firstLine);
        std::string expected;
        // substr throws when its start lies beyond the string, hence the limit at the length of
        // 49; a count that runs past the end is merely cut.
        for (long long i = c.firstLine; i < c.firstLine + count; ++i)
            expected += lines[static_cast<size_t>(i)].substr(static_cast<size_t>(std::min<long long>(c.firstChar, 49)),
                                                             static_cast<size_t>(W / aw)) +
                        "\n";
        EXPECT_EQ(view->shownText(), expected + "");
    }
}

TEST_F(DataView, TextModeOfAFramePrintsItUnwrapped) {
    make(700, 400, "Text");
    py::object df = viewtest::numberFrame(1000, 40);
    view->set_and_show_Data(viewtest::frameOf(df));
    pySet("df", df);
    // The added line break makes the last line empty, and that empty line counts in text_rows().
    auto printed = viewtest::splitLines(pyEval("str(df) + '\\n'").cast<std::string>());
    EXPECT_EQ(view->text_rows(), static_cast<long long>(printed.size()));
    EXPECT_EQ(view->textLine(0), printed[0]);
    // one line per row: the 40 columns are not broken into blocks
    EXPECT_NE(printed[0].find("c39"), std::string::npos);
    EXPECT_EQ(printed.back(), "");
    EXPECT_EQ(printed[printed.size() - 2], "[1000 rows x 40 columns]");
    auto shown = viewtest::splitLines(view->shownText());
    // rfind with position 0 tests for a prefix: the window shows the header line cut at its right
    // edge.
    EXPECT_EQ(printed[0].rfind(shown[0], 0), 0u) << shown[0];
}

TEST_F(DataView, ChineseCellsLineUpOnScreen) {
    // Table mode: in every row, the column "城市" ends at the same pixel.
    make(1000, 500, "Table");
    py::object df = pyEval(
        "pd.DataFrame({'城市': ['北京', '乌鲁木齐市', 'x', '上海', 'ＡＢ'] * 4, '名称': ['产品A', 'mixed混合text', "
        "'全角ＡＢＣ', 'b', '普通商品名称'] * 4, 'n': range(20)})");
    view->set_and_show_Data(viewtest::frameOf(df));
    auto& tcl = tk::Interp::get();
    auto lines = viewtest::splitLines(view->shownText());
    // the header's "城市" ends at display column d; find, per row, the character that ends there
    std::u32string header = fromUtf8(lines[0]);
    // Adds the two characters of "城市" to where it was found, so d is the display column just after
    // the label.
    const long long d = displayWidth(header.substr(0, header.find(U"城市") + 2));
    // Collects the right edge in pixels for each line; a single value in the set means that all of
    // them agree.
    std::set<long long> rightEdges;
    // The header and the 20 rows of the frame.
    for (size_t i = 0; i < 21; ++i) {
        std::u32string l = fromUtf8(lines[i]);
        long long col = 0;
        for (size_t k = 0; k < l.size(); ++k) {
            col += isFullWidth(l[k]) ? 2 : 1;
            // pandas right-aligns the cells, so each row has a character that ends exactly at d,
            // whatever the mix of widths before it.
            if (col == d) {
                // Tk counts text lines from 1 but characters from 0. The answer is x, y, width and
                // height, and it is empty for a character that is not on screen, which the size
                // check catches.
                auto box = tcl.callObj({view->path(), "bbox", std::to_string(i + 1) + "." + std::to_string(k)}).list();
                ASSERT_EQ(box.size(), 4u);
                rightEdges.insert(box[0].toInt() + box[2].toInt());
                break;
            }
        }
    }
    EXPECT_EQ(rightEdges.size(), 1u) << "the column's right edge moves from row to row";

    // Text mode, scrolled into the Chinese columns: every line starts at the
    // same display column.
    view->set_show_type("Text");
    pySet("df", df);
    auto printed = viewtest::splitLines(pyEval("str(df) + '\\n'").cast<std::string>());
    for (double x : {0.1, 0.2, 0.3, 0.45}) {
        view->set_xviews({"moveto", std::to_string(x)});
        // The first character position follows from the slider by the same rule as the rows, but
        // with one character kept in view instead of three.
        const long long start = clampStart(view->text_col_letters(), 1, x);
        auto shown = viewtest::splitLines(view->shownText());
        ASSERT_GE(shown.size(), 21u);
        // The reference does not cut at the right, so the window has to be wide enough to show the
        // rest of each line.
        for (size_t i = 0; i < 21; ++i)
            EXPECT_EQ(shown[i], toUtf8(fromDisplayColumn(fromUtf8(printed[i]), start))) << "line " << i << " @" << start;
    }
}

// The steps build on one another: each expected position starts from where the one before left the
// view, so their order matters.
TEST_F(DataView, ScrollBarActions) {
    make(800, 400, "Table");
    py::object df = viewtest::numberFrame(1000, 100);
    view->set_and_show_Data(viewtest::frameOf(df));
    auto& tcl = tk::Interp::get();
    const std::string y = view->Yscrollbar(), x = view->Xscrollbar();

    // An arrow moves by one row or column; at the ends it stays.
    view->set_yviews({"scroll", "-1", "units"});
    // A step back from the first row is held at 0, so the two steps that follow end at row 2 and
    // not at 1.
    EXPECT_EQ(view->current_start_row(), 0);
    view->set_yviews({"scroll", "1", "units"});
    view->set_yviews({"scroll", "1", "units"});
    EXPECT_EQ(view->current_start_row(), 2);
    view->set_yviews({"scroll", "-1", "units"});
    EXPECT_EQ(view->current_start_row(), 1);
    view->set_xviews({"scroll", "1", "units"});
    EXPECT_EQ(view->current_start_col(), 1);
    EXPECT_EQ(view->shownText(), tableText(df, 1, 51, 1, 31));

    // A click in the trough moves by the rows that are fully visible.
    auto opt = [&](const char* o) { return tcl.callObj({view->path(), "cget", o}).toInt(); };
    // Both lie inside the widget's own size on each side, so they take away from the space for
    // text.
    const long long frameWidth = opt("-borderwidth") + opt("-highlightthickness");
    const long long lh = tcl.callObj({"font", "metrics", view->default_font(), "-linespace"}).toInt();
    auto fullyVisibleLines = [&](int firstLine) {  // lines shown whole (dlineinfo clips the last one)
        long long n = 0;
        const long long bottom = tcl.callObj({"winfo", "height", view->path()}).toInt() - frameWidth - opt("-pady");
        for (int line = firstLine; line < 200; ++line) {
            // For a line on display Tk answers with x, y, width, height and baseline, otherwise
            // with nothing. A last line that is partly hidden has a reduced height, so it fails
            // the comparison with the font's line height and ends the count.
            auto info = tcl.callObj({view->path(), "dlineinfo", std::to_string(line) + ".0"}).list();
            if (info.size() != 5 || info[3].toInt() != lh || info[1].toInt() + info[3].toInt() > bottom) break;
            ++n;
        }
        return n;
    };
    const long long page = fullyVisibleLines(2);  // below the header line
    // Makes sure that a page step can be told apart from a few arrow steps.
    ASSERT_GT(page, 5);
    view->set_yviews({"scroll", "1", "pages"});
    EXPECT_EQ(view->current_start_row(), 1 + page);
    view->set_yviews({"scroll", "-1", "pages"});
    EXPECT_EQ(view->current_start_row(), 1);
    // One page back from row 1 would be negative and is held at 0.
    view->set_yviews({"scroll", "-1", "pages"});
    EXPECT_EQ(view->current_start_row(), 0);

    // Columns: the first column after the page is the first that did not fit.
    auto header = [&] { return tcl.call({view->path(), "get", "1.0", "1.end"}); };
    const long long aw = tcl.callObj({"font", "measure", view->default_font(), "a"}).toInt();
    // The leading space finds a whole label start, and its position plus the label's length is the
    // index of the last character. That character may be clipped, so its width must equal that of
    // a full one and its right edge must lie within the text area.
    auto fits = [&](const std::string& label) {  // the label's last character wholly on screen
        std::string h = header();
        size_t at = h.find(" " + label);
        if (at == std::string::npos) return false;
        const std::string last = "1." + std::to_string(at + label.size());
        auto box = tcl.callObj({view->path(), "bbox", last}).list();
        const long long right = tcl.callObj({"winfo", "width", view->path()}).toInt() - frameWidth - opt("-padx");
        return box.size() == 4 && box[2].toInt() == aw && box[0].toInt() + box[2].toInt() <= right;
    };
    // With column 0 first, the number in a label is also its place in the slice, so the count of
    // labels that fit is the number of the first hidden column.
    view->set_xviews({"moveto", "0"});
    long long firstHidden = 0;
    while (firstHidden < 30 && fits("c" + std::to_string(firstHidden))) ++firstHidden;
    ASSERT_GT(firstHidden, 2);
    // The slice ends after 30 columns; below that, the count stopped at the window's edge and not
    // for want of columns.
    ASSERT_LT(firstHidden, 30);
    view->set_xviews({"scroll", "1", "pages"});
    EXPECT_EQ(view->current_start_col(), firstHidden);

    // Dragging reaches any position; at the ends the last rows and column stay.
    view->set_yviews({"moveto", "0.4321"});
    EXPECT_EQ(view->current_start_row(), 432);
    view->set_yviews({"moveto", "1.7"});
    // A fraction above 1 is held at 1, and the slider stands at the very end although the first
    // row shown is 997: the last three rows stay in view.
    EXPECT_EQ(tcl.call({y, "get"}), "1.0 1.0");
    EXPECT_EQ(view->current_start_row(), 997);
    view->set_yviews({"scroll", "1", "units"});
    EXPECT_EQ(view->current_start_row(), 997);
    view->set_xviews({"moveto", "1"});
    // The last column stays on show, so a further page has no effect, and one step back gives 98.
    view->set_xviews({"scroll", "1", "pages"});
    EXPECT_EQ(view->current_start_col(), 99);
    view->set_xviews({"scroll", "-1", "units"});
    EXPECT_EQ(view->current_start_col(), 98);
    view->set_yviews({"moveto", "-0.3"});
    EXPECT_EQ(view->current_start_row(), 0);

    // Text mode: a line per arrow, the visible lines per page.
    std::vector<std::string> lines;
    // The lines differ in number and length, so the first line on show tells exactly how far the
    // view moved.
    for (int i = 0; i < 300; ++i) lines.push_back("L" + std::to_string(i) + std::string(static_cast<size_t>(i % 50), '.'));
    view->set_show_type("Text");
    // Content is drawn where the sliders stand, so they go back to the start before the lines are
    // set.
    view->set_yviews({"moveto", "0"});
    view->set_xviews({"moveto", "0"});
    view->set_and_show_Text(lines);
    view->set_yviews({"scroll", "1", "units"});
    EXPECT_EQ(viewtest::splitLines(view->shownText())[0], lines[1]);
    const long long visibleLines = fullyVisibleLines(1);
    ASSERT_GT(visibleLines, 5);
    view->set_yviews({"scroll", "1", "pages"});
    EXPECT_EQ(viewtest::splitLines(view->shownText())[0], lines[static_cast<size_t>(1 + visibleLines)]);
    // The count in the scroll words is honoured: 3 units move by three characters.
    view->set_xviews({"scroll", "3", "units"});
    EXPECT_EQ(viewtest::splitLines(view->shownText())[0], lines[static_cast<size_t>(1 + visibleLines)].substr(3));
}

// Sends real mouse events to the scroll bar, so its link to the view is tested too and not just
// the view's own commands. "trough2" is the part below the slider, "arrow1" and "arrow2" are its
// two ends.
TEST_F(DataView, MouseOnTheScrollBars) {
    make(800, 400, "Table");
    view->set_and_show_Data(viewtest::frameOf(viewtest::numberFrame(1'000'000, 40)));
    const std::string y = view->Yscrollbar();
    long long px = 0, py = 0;
    ASSERT_TRUE(viewtest::findElement(y, "arrow2", &px, &py));
    viewtest::click(y, px, py);
    EXPECT_EQ(view->current_start_row(), 1);
    ASSERT_TRUE(viewtest::findElement(y, "trough2", &px, &py));
    viewtest::click(y, px, py);
    // The step is the number of rows that fit into the window, which depends on the font but stays
    // below the 50 rows of a slice.
    EXPECT_GT(view->current_start_row(), 10);
    EXPECT_LT(view->current_start_row(), 50);
    const long long afterPage = view->current_start_row();
    ASSERT_TRUE(viewtest::findElement(y, "arrow1", &px, &py));
    viewtest::click(y, px, py);
    EXPECT_EQ(view->current_start_row(), afterPage - 1);

    view->set_yviews({"moveto", "0"});
    viewtest::dragSlider(y, 0.5);
    // With a million rows one pixel of the slider stands for many rows. The expected row is
    // therefore worked out from the fraction the scroll bar reports, not from the 0.5 asked for.
    const double at = tk::Interp::get().callObj({y, "get"}).list()[0].toDouble();
    EXPECT_NEAR(at, 0.5, 0.01);
    EXPECT_EQ(view->current_start_row(), clampStart(1'000'000, 3, at));
    // The line below the header must begin with the index label of the start row; the space after
    // it keeps 50 from matching 500.
    EXPECT_EQ(viewtest::splitLines(view->shownText())[1].rfind(std::to_string(view->current_start_row()) + " ", 0), 0u);
}

TEST_F(DataView, ResizeRedrawsTextButNotAnUnmovedTable) {
    make(600, 300, "Table");
    view->set_and_show_Data(viewtest::frameOf(viewtest::numberFrame(1000, 10)));
    auto& tcl = tk::Interp::get();
    // The mark is put into the widget behind the view's back, so any redraw would wipe it out.
    tcl.call({view->path(), "insert", "1.0", "MARK"});
    window->resize(700, 350);
    EXPECT_EQ(view->shownText().substr(0, 4), "MARK");  // the slice stays

    view->set_show_type("Text");
    const size_t before = viewtest::splitLines(view->shownText()).size();
    // The number of text lines depends on the height, so here the mark must vanish and fewer lines
    // remain.
    tcl.call({view->path(), "insert", "1.0", "MARK"});
    window->resize(700, 150);
    EXPECT_NE(view->shownText().substr(0, 4), "MARK");
    EXPECT_LT(viewtest::splitLines(view->shownText()).size(), before);
}

TEST_F(DataView, ANewFrameIsDrawnAtTheSlidersPositions) {
    make(600, 300, "Table");
    view->set_and_show_Data(viewtest::frameOf(viewtest::numberFrame(1000, 10)));
    view->set_yviews({"moveto", "0.5"});
    EXPECT_EQ(view->current_start_row(), 500);
    py::object other = viewtest::numberFrame(200, 10);
    view->set_and_show_Data(viewtest::frameOf(other));
    // The slider's fraction is kept, not the row number: 0.5 of 200 rows is row 100, where the
    // first frame stood at 500.
    EXPECT_EQ(view->current_start_row(), 100);
    EXPECT_EQ(view->shownText(), tableText(other, 100, 150, 0, 10));
    // a mode change draws the same content in the other mode at once
    view->set_show_type("Text");
    pySet("df", other);
    // Reads the first line of the whole printed text, which need not be on show, as the slider
    // still stands at the middle.
    EXPECT_EQ(view->textLine(0), viewtest::splitLines(pyEval("str(df)").cast<std::string>())[0]);
    EXPECT_NE(view->shownText().find("[200 rows x 10 columns]"), std::string::npos);
    view->set_show_type("Table");
    // Switching back finds the same slice, since the slider kept its place through the change of
    // mode.
    EXPECT_EQ(view->shownText(), tableText(other, 100, 150, 0, 10));
    view->set_show_type("Something");  // drawn as text
    EXPECT_NE(view->shownText().find("[200 rows x 10 columns]"), std::string::npos);
}

// pandas prints a text of its own for an empty frame, so an empty widget shows that the view does
// not pass such frames on to it. Each kind of content is set in one mode and then looked at in the
// other.
TEST_F(DataView, EmptyContentShowsNothingInBothModes) {
    make(600, 300, "Text");
    struct Content {
        const char* what;
        std::function<void()> show;
    };
    std::vector<Content> contents = {
        {"no frame", [&] { view->set_and_show_Data(viewtest::frameOf(py::none())); }},
        {"no rows", [&] { view->set_and_show_Data(viewtest::frameOf(pyEval("pd.DataFrame({'a': [], 'b': []})"))); }},
        {"no columns", [&] { view->set_and_show_Data(viewtest::frameOf(pyEval("pd.DataFrame(index=range(5))"))); }},
        {"one empty line", [&] { view->set_and_show_Text({""}); }},
        {"no lines", [&] { view->set_and_show_Text({}); }},
    };
    for (const auto& c : contents) {
        for (const char* mode : {"Text", "Table"}) {
            // Without earlier content an empty widget would prove nothing; this way the old text
            // must have been cleared.
            view->set_and_show_Data(viewtest::frameOf(viewtest::numberFrame(10, 3)));  // something on show first
            view->set_show_type(mode);
            c.show();
            EXPECT_EQ(view->shownText(), "") << c.what << " in " << mode;
            // The change of mode draws again and must not bring the earlier frame back.
            view->set_show_type(std::string(mode) == "Text" ? "Table" : "Text");
            EXPECT_EQ(view->shownText(), "") << c.what << " switched from " << mode;
        }
    }
    // lines given as text show in text mode only
    view->set_show_type("Text");
    view->set_and_show_Text({"hello", "world"});
    // Each line given is shown with a line break after it, the last one too.
    EXPECT_EQ(view->shownText(), "hello\nworld\n");
    view->set_show_type("Table");
    EXPECT_EQ(view->shownText(), "");
}

TEST_F(DataView, TheFrameIsNeitherCopiedNorChanged) {
    make(600, 300, "Table");
    py::object df = viewtest::numberFrame(100, 5);
    // Python gets the same object that the view is given, so the later change through "df" reaches
    // the frame on show.
    pySet("df", df);
    const std::string before = pyEval("df.to_csv()").cast<std::string>();
    view->set_and_show_Data(viewtest::frameOf(df));
    view->set_yviews({"moveto", "0.3"});
    view->set_show_type("Text");
    // The comparison covers the cells, the labels and the index after a slice and a full print
    // have been drawn.
    EXPECT_EQ(pyEval("df.to_csv()").cast<std::string>(), before);
    // the window reads the frame itself, not a copy: a change made to it
    // shows at the next slice drawn
    pyEval("df.iloc.__setitem__((0, 0), -7)");
    view->set_show_type("Table");
    // The changed cell is in row 0. Moving away and back makes the view cut a new slice, since one
    // already on show need not be drawn again.
    view->set_yviews({"moveto", "0.5"});
    view->set_yviews({"moveto", "0"});
    EXPECT_NE(view->shownText().find("-7"), std::string::npos);
}

// Tk destroys child widgets with their parent, so the view object outlives its widget. Settling
// runs what was still pending, which must not touch the widget any more.
TEST_F(DataView, DestroyedWithItsParent) {
    make(400, 200, "Table");
    view->set_and_show_Data(viewtest::frameOf(viewtest::numberFrame(100, 5)));
    const std::string path = view->path();
    tk::call({"destroy", window->frame});
    TestWindow::settle();
    EXPECT_FALSE(tk::Interp::get().windowExists(path));
    view.reset();  // no widget left to destroy: must not fail
}

}  // namespace
