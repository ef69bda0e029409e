// The editable grid on its own: its display settings and colours whatever the
// caller asks, empty frames, the window it holds over a large frame as the
// scroll bars move it, and cell edits written into the frame by type.
#include <gtest/gtest.h>

#include "mymodule/EditPandasTable.h"
#include "views/views_util.h"

using viewtest::frameOf;
using viewtest::pyEval;
using viewtest::pySet;
using viewtest::TestWindow;

namespace {

tk::Interp& tcl() { return tk::Interp::get(); }

// The suite names below are aliases of this one class, so gtest reports the groups separately
// while they share the same set-up.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no grid is built when
        // ensureTk() returns false.
        ASSERT_TRUE(testutil::ensureTk());
        viewtest::engineDisplayOptions();
    }
};
using GridSettings = GridTest;
using GridWindow = GridTest;
using GridEdits = GridTest;

// The grid is built inside win.frame, so callers declare win before the result: locals are
// destroyed in reverse order, and the grid goes before the window that holds it.
std::unique_ptr<EditPandasTable> shownGrid(const TestWindow& win, const py::object& df) {
    EditPandasTable::Options o;
    o.dataframe = frameOf(df);
    auto g = std::make_unique<EditPandasTable>(win.frame, std::move(o));
    g->show();
    TestWindow::settle();
    return g;
}

// Types text into the cell (row, col) of the window held, as the user does:
// the cell's editor opens, takes the text, and the edit ends with Return.
void typeInto(EditPandasTable& g, long long row, long long col, const std::string& text) {
    // Table column 0 holds the row labels, so frame column n is table column n + 1: row 1, column
    // 2 becomes "1,3". Rows need no such shift, but they count from the top of the window held,
    // not of the frame.
    const std::string cell = std::to_string(row) + "," + std::to_string(col + 1);
    tcl().call({g.table(), "editcell", cell});
    TestWindow::settle();
    const std::string entry = tcl().call({g.table(), "editwinpath"});
    // A failed ASSERT leaves this function only; the calling test runs on to its own checks.
    ASSERT_FALSE(entry.empty()) << "no editor opened on " << cell;
    // Emptying the editor first makes the text replace whatever it holds instead of joining it.
    // With an empty text, this is how a cell is cleared.
    tcl().call({entry, "delete", 0, "end"});
    tcl().call({entry, "insert", 0, text});
    tcl().call({g.table(), "finishediting"});
    TestWindow::settle();
}

std::string shapeText(const EditPandasTable& g) { return tcl().call({g.statusShape(), "cget", "-text"}); }
std::string messageText(const EditPandasTable& g) { return tcl().call({g.statusMessage(), "cget", "-text"}); }

// No case asks for what the grid ends with, a status bar and no tool bar, so each needs at least
// one of its two options overridden.
TEST_F(GridSettings, AppliedWhateverTheCallerAsks) {
    struct Case {
        bool toolbar, statusbar;
    } cases[] = {{true, false}, {false, false}, {true, true}};
    for (const auto& c : cases) {
        TestWindow win(700, 300);
        EditPandasTable::Options o;
        o.dataframe = frameOf(viewtest::numberFrame(5, 3));
        o.showtoolbar = c.toolbar;
        o.showstatusbar = c.statusbar;
        EditPandasTable g(win.frame, std::move(o));
        // The settings are read before show(), so the constructor must already have replaced what
        // the caller asked for.
        EXPECT_TRUE(g.autoresizecols);
        EXPECT_FALSE(g.showtoolbar);
        EXPECT_TRUE(g.showstatusbar);
        EXPECT_TRUE(g.showindex);

        // the widget's own colours, whatever they are, give way to the grid's
        tcl().call({g.table(), "configure", "-labelbackground", "red", "-labelforeground", "yellow", "-background", "blue"});
        bool called = false;
        // The odd colours were set after construction and before this call, so setting the grid's
        // colours in the constructor alone would fail the checks below. The callback must have run
        // by the time the events are settled.
        g.show([&] { called = true; });
        TestWindow::settle();
        EXPECT_TRUE(called);
        EXPECT_EQ(tcl().call({g.table(), "cget", "-labelbackground"}), "gray75");
        EXPECT_EQ(tcl().call({g.table(), "cget", "-labelforeground"}), "black");
        EXPECT_EQ(tcl().call({g.table(), "cget", "-background"}), "white");

        // a status bar and no tool bar: the table, its scroll bars and the status bar
        EXPECT_EQ(tcl().call({"winfo", "ismapped", g.statusbar()}), "1");
        EXPECT_EQ(tcl().callObj({"pack", "slaves", g.path()}).list().size(), 4u);
        // row labels shown; columns fitted to their content
        EXPECT_EQ(tcl().call({g.table(), "columncget", 0, "-hide"}), "0");
        EXPECT_EQ(tcl().call({g.table(), "columncget", 1, "-width"}), "0");
        EXPECT_EQ(g.rowLabel(4), "4");
        // A cell of numberFrame reads row * 1000 + column, so its text tells where it came from:
        // row 4, column 2 is 4002.
        EXPECT_EQ(g.cellText(4, 2), "4002");
        EXPECT_EQ(g.columnTitle(2), "c2");
    }
}

TEST_F(GridSettings, EmptyFramesShowAnEmptyGrid) {
    TestWindow win(700, 300);
    // One grid serves all the cases and starts with 20 rows and 4 columns, so rows or headers left
    // over from an earlier frame would show up in the checks.
    auto g = shownGrid(win, viewtest::numberFrame(20, 4));
    ASSERT_GT(g->rowsHeld(), 0);
    struct Case {
        const char* what;
        FrameWindow frame;
        long long columns;  // headers shown
        const char* shape;
    } cases[] = {
        {"no frame", FrameWindow(), 0, "[0 rows x 0 columns]"},
        {"empty frame", frameOf(pyEval("pd.DataFrame()")), 0, "[0 rows x 0 columns]"},
        {"columns without rows", frameOf(pyEval("pd.DataFrame(columns=['a', '名'])")), 2, "[0 rows x 2 columns]"},
    };
    for (const auto& c : cases) {
        // A new frame is put into the model first and drawn by redraw() afterwards.
        g->model.df = c.frame;
        g->redraw();
        TestWindow::settle();
        EXPECT_EQ(tcl().call({g->table(), "size"}), "0") << c.what;
        EXPECT_EQ(g->rowsHeld(), 0) << c.what;
        EXPECT_EQ(g->colsHeld(), c.columns) << c.what;
        EXPECT_NE(shapeText(*g).find(c.shape), std::string::npos) << c.what << ": " << shapeText(*g);
        // Table column 3 is frame column 2. The first frame used it, but none of the cases has
        // more than two columns, so it must be hidden again.
        EXPECT_EQ(tcl().call({g->table(), "columncget", 3, "-hide"}), "1") << c.what;
    }
}

// ---------------------------------------------------------------- the window over a large frame

// Every row held shows the frame's row (label 2 * position, cell "position").
void expectRowsOfLargeFrame(const EditPandasTable& g) {
    // Without this check a grid holding no rows would pass, since the loop would compare nothing.
    ASSERT_GT(g.rowsHeld(), 0);
    for (long long i = 0; i < g.rowsHeld(); ++i) {
        // Window row i is frame row start_row() + i. With a start of 5,000,000 and i = 3, the
        // position is 5,000,003, the label 10000006 and the second cell 行1, as 5,000,003 % 7 is 1.
        const long long at = g.start_row() + i;
        ASSERT_EQ(g.rowLabel(i), std::to_string(2 * at)) << "row " << i;
        ASSERT_EQ(g.cellText(i, 0), std::to_string(at)) << "row " << i;
        ASSERT_EQ(g.cellText(i, 1), "行" + std::to_string(at % 7)) << "row " << i;
    }
}

TEST_F(GridWindow, TenMillionRowsScrolledByTheDataViewsRules) {
    TestWindow win(700, 400);
    // The index counts in twos, so a label can't be mistaken for a position. The categorical
    // column stores a small code for each row and its seven texts once, which keeps ten million
    // rows affordable.
    py::object df = pyEval(
        "pd.DataFrame({'n': np.arange(10_000_000), '名': pd.Categorical.from_codes(np.arange(10_000_000) % 7, "
        "['行%d' % k for k in range(7)])}, index=np.arange(0, 20_000_000, 2))");
    auto g = shownGrid(win, df);
    EXPECT_EQ(g->start_row(), 0);
    const long long window = g->rowsHeld();
    ASSERT_GT(window, 5);
    ASSERT_LE(window, g->rowsSetting());
    expectRowsOfLargeFrame(*g);
    EXPECT_NE(shapeText(*g).find("[10000000 rows x 2 columns]"), std::string::npos) << shapeText(*g);

    // dragged to the middle
    viewtest::dragSlider(g->Yscrollbar(), 0.5);
    // A slider is dragged in whole pixels, each worth many rows here, so the start is only checked
    // to within 200,000 rows, 2% of the frame.
    EXPECT_NEAR(static_cast<double>(g->start_row()), 5e6, 2e5);
    expectRowsOfLargeFrame(*g);
    EXPECT_NE(shapeText(*g).find("rows " + std::to_string(g->start_row()) + "-"), std::string::npos) << shapeText(*g);

    // The steps run in order on the same grid, each from where the last one stopped. The unit step
    // after "moveto 1.0" expects 0 because the window is already at the end, and the last step
    // expects 0 because it is already at the top.
    struct Step {
        std::vector<std::string> words;
        long long moved;  // rows; LLONG_MIN: to the last window
    } steps[] = {
        {{"scroll", "1", "units"}, 1},        {{"scroll", "-1", "units"}, -1},   {{"scroll", "3", "units"}, 3},
        {{"scroll", "1", "pages"}, window},  {{"scroll", "-2", "pages"}, -2 * window},
        {{"moveto", "1.0"}, LLONG_MIN},       {{"scroll", "1", "units"}, 0},     {{"moveto", "0"}, -10'000'000},
        {{"scroll", "-1", "units"}, 0},
    };
    for (const auto& s : steps) {
        const long long before = g->start_row();
        g->set_yviews(s.words);
        TestWindow::settle();
        // The start is kept between 0 and 10,000,000 - window. With a window of 40, "moveto 0"
        // from 9,999,960 gives -40 before clamping and 0 after it.
        const long long expected = s.moved == LLONG_MIN ? 10'000'000 - window
                                                        : std::clamp(before + s.moved, 0LL, 10'000'000 - window);
        EXPECT_EQ(g->start_row(), expected) << s.words[0] << " " << s.words[1];
        // The last window is a full one: scrolling to the end stops while the same number of rows
        // is still held.
        EXPECT_EQ(g->rowsHeld(), window);
        expectRowsOfLargeFrame(*g);
    }
}

TEST_F(GridWindow, ColumnsBoundedByTheSettingAndScrolled) {
    TestWindow win(700, 300);
    EditPandasTable::Options o;
    o.dataframe = frameOf(viewtest::numberFrame(30, 80));
    o.columns = 50;
    EditPandasTable g(win.frame, std::move(o));
    g.show();
    TestWindow::settle();
    EXPECT_EQ(g.colsHeld(), 50);
    EXPECT_EQ(g.columnTitle(49), "c49");
    g.set_xviews({"scroll", "1", "units"});
    // Window column 0 is now frame column 1, so its title is c1 and row 2 reads 2 * 1000 + 1 =
    // 2001.
    EXPECT_EQ(g.start_col(), 1);
    EXPECT_EQ(g.columnTitle(0), "c1");
    EXPECT_EQ(g.cellText(2, 0), "2001");
    g.set_xviews({"moveto", "1.0"});
    // Columns end differently from rows: "moveto 1.0" puts the last column, 79, at the left edge,
    // so one column is held instead of a full window.
    EXPECT_EQ(g.start_col(), 79);
    EXPECT_EQ(g.colsHeld(), 1);
    EXPECT_EQ(g.cellText(0, 0), "79");
    EXPECT_EQ(tcl().call({g.table(), "columncget", 2, "-hide"}), "1");
    g.set_xviews({"scroll", "-1", "pages"});
    // How far a page goes to the left is left open; the title must agree with whatever start_col()
    // reports.
    EXPECT_LT(g.start_col(), 79);
    EXPECT_EQ(g.columnTitle(0), "c" + std::to_string(g.start_col()));
}

// ---------------------------------------------------------------- edits

const char* kTypedFrame =
    "pd.DataFrame({'整数': [1, 2, 3], '小数': [1.5, np.nan, 2.0], '名称': ['甲', '乙', None],"
    " '日期': pd.to_datetime(['2024-01-02', '2024-03-04', '2024-05-06']), '真假': [True, False, True]},"
    " index=['x', 'y', 'z'])";

TEST_F(GridEdits, CellsShowPrintedValuesAndMissingOnesEmpty) {
    TestWindow win(900, 300);
    auto g = shownGrid(win, pyEval(kTypedFrame));
    // drawn on screen, not only held (the body is a text widget)
    const std::string drawn = tcl().call({tcl().call({g->table(), "bodypath"}), "get", "1.0", "end"});
    for (const char* text : {"x", "甲", "乙", "1.5", "2024-05-06 00:00:00", "False"})
        EXPECT_NE(drawn.find(text), std::string::npos) << text << " not drawn:\n" << drawn;
    EXPECT_EQ(g->rowLabel(0), "x");
    EXPECT_EQ(g->rowLabel(2), "z");
    EXPECT_EQ(g->columnTitle(2), "名称");
    EXPECT_EQ(g->cellText(0, 1), "1.5");
    // A missing float, and the None in the text column checked below, both show as an empty cell,
    // not as "nan" or "None".
    EXPECT_EQ(g->cellText(1, 1), "");
    EXPECT_EQ(g->cellText(1, 2), "乙");
    EXPECT_EQ(g->cellText(2, 2), "");
    EXPECT_EQ(g->cellText(0, 3), "2024-01-02 00:00:00");
    EXPECT_EQ(g->cellText(1, 4), "False");
}

TEST_F(GridEdits, EachColumnKeepsItsType) {
    struct Case {
        long long row, col;
        const char* typed;
        const char* shown;
        const char* check;  // true of the frame df after the edit
    } cases[] = {
        {0, 0, "42", "42", "df.iat[0, 0] == 42 and str(df.dtypes.iloc[0]) == 'int64'"},
        {1, 0, " 7.0 ", "7", "df.iat[1, 0] == 7 and str(df.dtypes.iloc[0]) == 'int64'"},
        {1, 1, "2.25", "2.25", "df.iat[1, 1] == 2.25 and str(df.dtypes.iloc[1]) == 'float64'"},
        {0, 1, "", "", "pd.isna(df.iat[0, 1]) and str(df.dtypes.iloc[1]) == 'float64'"},
        {2, 2, "丙丁", "丙丁", "df.iat[2, 2] == '丙丁' and df.dtypes.iloc[2] == object"},
        {1, 3, "2025-12-31", "2025-12-31 00:00:00",
         "df.iat[1, 3] == pd.Timestamp('2025-12-31') and str(df.dtypes.iloc[3]) == 'datetime64[ns]'"},
        {1, 4, "true", "True", "df.iat[1, 4] is np.True_ and str(df.dtypes.iloc[4]) == 'bool'"},
    };
    for (const auto& c : cases) {
        TestWindow win(900, 300);
        // The checks below read this same object, so an edit that reached only a copy of the frame
        // would fail them.
        py::object df = pyEval(kTypedFrame);
        auto g = shownGrid(win, df);
        typeInto(*g, c.row, c.col, c.typed);
        // The cell shows the value as stored, not as typed: " 7.0 " becomes 7 in the integer
        // column, and "true" becomes True.
        EXPECT_EQ(g->cellText(c.row, c.col), c.shown) << c.typed;
        EXPECT_EQ(messageText(*g), "") << c.typed;
        pySet("df", df);
        EXPECT_TRUE(pyEval(c.check).cast<bool>()) << c.typed << "\n" << pyhost::str(df) << "\n" << pyhost::str(df.attr("dtypes"));
        // that cell alone changed
        pySet("ref", pyEval(kTypedFrame));
        // NaN differs from itself, so cells missing in both frames are masked out before counting.
        // A value cleared to missing still counts, because only one side is missing. The first sum
        // counts by column, the second adds the columns up.
        EXPECT_EQ(pyEval("int(((df != ref) & ~(df.isna() & ref.isna())).sum().sum())").cast<long long>(), 1) << c.typed;
    }
}

// Each case gets a fresh window and frame, so a message or value left by one refusal can't satisfy
// the next.
TEST_F(GridEdits, RefusedTextLeavesFrameAndCellAsTheyWere) {
    struct Case {
        long long row, col;
        const char* typed;
    } cases[] = {
        {0, 0, "abc"},       // not a number
        {0, 0, ""},          // an integer column holds no missing value
        {0, 0, "1.5"},       // not a whole number
        {0, 0, "1e30"},      // beyond the column's integers
        {1, 1, "x1"},        // not a float
        {0, 3, "not a date"},
        {2, 4, "maybe"},     // not a truth value
        {2, 4, ""},          // a boolean column holds no missing value
    };
    for (const auto& c : cases) {
        TestWindow win(900, 300);
        py::object df = pyEval(kTypedFrame);
        auto g = shownGrid(win, df);
        // Read before the edit, because the refused text must give way to this again; for the
        // missing float in row 1 it is the empty string.
        const std::string before = g->cellText(c.row, c.col);
        typeInto(*g, c.row, c.col, c.typed);
        EXPECT_EQ(g->cellText(c.row, c.col), before) << c.typed;
        EXPECT_NE(messageText(*g).find("数值与列的类型不符"), std::string::npos) << c.typed << ": " << messageText(*g);
        pySet("df", df);
        // equals() treats missing values in the same place as equal, so no masking is needed here.
        // The types are compared as well, so a column converted on the way to a refusal would be
        // noticed.
        EXPECT_TRUE(pyEval(std::string("df.equals(") + kTypedFrame + ") and list(df.dtypes) == list(" + kTypedFrame +
                           ".dtypes)")
                        .cast<bool>())
            << c.typed << "\n" << pyhost::str(df);
    }
}

TEST_F(GridEdits, RowLabelsAndHeadersAreNotEditable) {
    TestWindow win(900, 300);
    auto g = shownGrid(win, pyEval(kTypedFrame));
    tcl().call({g->table(), "editcell", "0,0"});
    TestWindow::settle();
    // The empty path means that no editor is open: the request on the label column was ignored.
    EXPECT_EQ(tcl().call({g->table(), "editwinpath"}), "");
    EXPECT_EQ(tcl().call({g->table(), "columncget", 0, "-editable"}), "0");
    EXPECT_EQ(g->rowLabel(0), "x");
}

TEST_F(GridEdits, AnEditOpenWhenTheFrameIsReplacedWritesNothing) {
    TestWindow win(700, 300);
    // Two separate frames with equal contents: the old one and its replacement are both checked
    // for the stray -1.
    py::object first = viewtest::numberFrame(10, 3);
    py::object second = viewtest::numberFrame(10, 3);
    auto g = shownGrid(win, first);
    tcl().call({g->table(), "editcell", "2,1"});
    TestWindow::settle();
    const std::string entry = tcl().call({g->table(), "editwinpath"});
    ASSERT_FALSE(entry.empty());
    tcl().call({entry, "delete", 0, "end"});
    tcl().call({entry, "insert", 0, "-1"});
    g->model.df = frameOf(second);
    g->redraw();
    // The edit is ended only after the swap, when the text belongs to a frame no longer shown. Row
    // 2, column 0 must stay 2000 in both frames and in the grid.
    tcl().call({g->table(), "finishediting"});
    TestWindow::settle();
    for (const auto& df : {first, second}) EXPECT_EQ(py::int_(df.attr("iat")[py::make_tuple(2, 0)]).cast<long long>(), 2000);
    EXPECT_EQ(g->cellText(2, 0), "2000");
}

TEST_F(GridEdits, EditOfAScrolledWindowReachesItsRow) {
    TestWindow win(700, 300);
    py::object df = viewtest::numberFrame(100'000, 3);
    auto g = shownGrid(win, df);
    g->set_yviews({"moveto", "0.5"});
    g->set_yviews({"scroll", "2", "units"});
    TestWindow::settle();
    // The edit names window row 1, but the value belongs at the frame's own position: with a start
    // of 50,002 that is row 50,003. Writing by window row would change frame row 1 instead.
    const long long at = g->start_row() + 1;
    typeInto(*g, 1, 2, "-5");
    EXPECT_EQ(py::int_(df.attr("iat")[py::make_tuple(at, 2)]).cast<long long>(), -5);
    EXPECT_EQ(g->cellText(1, 2), "-5");
}

}  // namespace
