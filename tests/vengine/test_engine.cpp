// The out-of-core engine's core: one instance with a registry of its own,
// the accessors, closing, the printed view, the display limits and paging.
#include "mycore/CsvPandas.h"
#include "vengine_fixture.h"

// Asking for the engine again must answer the same object, so a frame registered through one
// reference is seen through the other. The pandas engine keeps a separate registry and must not
// see it.
TEST_F(VaexTest, OneInstanceWithARegistryOfItsOwn) {
    CsvVaex& again = CsvVaex::construct();
    EXPECT_EQ(&again, &eng());
    EXPECT_FALSE(again.first_time_flag);
    putRange("a.csv", 3);
    EXPECT_TRUE(CsvVaex::construct().dataframe_dicts.contains(py::str("a.csv")));
    EXPECT_FALSE(CsvPandas::construct().dataframe_dicts.contains(py::str("a.csv")));
    // commands see the library, pandas, numpy and the engine's helpers
    py::dict globals = eng().engineGlobals();
    for (const char* name : {"np", "pd", "vaex", "DBF", "logging", "mydetect", "get_text"})
        EXPECT_TRUE(globals.contains(name)) << name;
}

TEST_F(VaexTest, AccessorsAnswerRawValues) {
    putRange("f", 3);
    EXPECT_EQ(pyhost::repr(eng().getColumns("f")), "['i', 'sq']");
    EXPECT_EQ(pyhost::repr(py::list(eng().getDtypes("f"))), "['int64', 'int64']");
    EXPECT_EQ(pyhost::repr(eng().getDtypes("f").attr("index").attr("tolist")()), "['i', 'sq']");

    // A row number outside the frame answers None instead of raising. With three rows, 3 is
    // already too large, and -1 does not count from the end. Text is accepted if it reads as a
    // number.
    struct {
        py::object row;
        const char* want;
    } rows[] = {{py::int_(0), "{'i': 0, 'sq': 0}"}, {py::int_(2), "{'i': 2, 'sq': 4}"},
                {py::int_(3), "None"},               {py::int_(-1), "None"},
                {py::str("1"), "{'i': 1, 'sq': 1}"}, {py::str("x"), "None"}};
    for (auto& c : rows) {
        py::dict p;
        p["row_number"] = c.row;
        EXPECT_EQ(pyhost::repr(eng().getLineValue("f", p)), c.want) << pyhost::repr(c.row);
    }
    // a name not registered
    EXPECT_EQ(pyhost::repr(eng().getColumns("nope")), "[]");
    // A frame that is not registered gives an empty list for its columns but None for its types
    // and its rows, so callers have to handle both.
    EXPECT_TRUE(eng().getDtypes("nope").is_none());
    py::dict p;
    p["row_number"] = 0;
    EXPECT_TRUE(eng().getLineValue("nope", p).is_none());
    // the row number is the caller's to give
    EXPECT_THROW(eng().getLineValue("f", py::dict()), py::error_already_set);

    // pandas frames kept by some operations answer their columns and rows too
    eng().dataframe_dicts["p"] = py("pd.DataFrame({'x': [1, 2], '名': ['甲', '乙']})");
    EXPECT_EQ(pyhost::repr(eng().getColumns("p")), "['x', '名']");
    p["row_number"] = 1;
    EXPECT_EQ(pyhost::repr(eng().getLineValue("p", p)), "{'x': 2, '名': '乙'}");
}

// The second close finds nothing registered and must give the same answer as the first, so a
// caller need not check beforehand.
TEST_F(VaexTest, ClosingTwiceAnswersOkBothTimes) {
    putRange("f", 2);
    for (int i = 0; i < 2; ++i) {
        PyResult r = eng().CloseCsv("f");
        EXPECT_EQ(kind(r), "OK");
        EXPECT_EQ(status(r), "f");
        EXPECT_EQ(pyresult::infoName(r), "f");
    }
    EXPECT_FALSE(has("f"));
}

TEST_F(VaexTest, PrintedViewHasOneRowPerLine) {
    putRange("f", 3);
    py::object view = eng().GetPrintText_DataFrameFromDicts("f");
    // The added line feed leaves an empty piece at the end when the text is split. That is why the
    // count starts at 1 and the last row of the view holds one empty string.
    const std::string printed = pyhost::str(frame("f")) + "\n";
    size_t lines = 1;
    for (char c : printed) lines += c == '\n';
    ASSERT_EQ(py::len(view), lines);
    // the header line starts with blanks: an empty first piece
    EXPECT_EQ(pyhost::repr(view.attr("iloc")[py::int_(0)].attr("tolist")()), "['', 'i', 'sq']");
    // The header is row 0 of the view, so row 2 is the line for frame row 1: its label, i and sq.
    // Missing cells are dropped first because lines with fewer pieces are filled up to the widest.
    EXPECT_EQ(pyhost::repr(view.attr("iloc")[py::int_(2)].attr("dropna")().attr("tolist")()), "['1', '1', '1']");
    EXPECT_EQ(pyhost::repr(view.attr("iloc")[py::int_(-1)].attr("dropna")().attr("tolist")()), "['']");
    EXPECT_TRUE(eng().GetPrintText_DataFrameFromDicts("nope").is_none());
}

TEST_F(VaexTest, DisplayLimitsAreTheLibrarysOwn) {
    auto& d = duckmodule::display();
    // The limits belong to the display and not to a frame, so a name that is not registered still
    // answers OK.
    PyResult r = eng().PandasAllShow("nope", py::dict());
    EXPECT_EQ(kind(r), "OK");
    EXPECT_EQ(status(r), "设置为查看所有数据方式。\n");
    EXPECT_EQ(pyresult::infoName(r), "nope");
    EXPECT_EQ(d.max_rows, 50);
    EXPECT_EQ(d.max_columns, 30);
    r = eng().PandasDefaultShow("nope", py::dict());
    EXPECT_EQ(status(r), "恢复为默认查看行方式。\n");
    EXPECT_EQ(d.max_rows, 30);
    EXPECT_EQ(d.max_columns, 20);
    // the printed form follows them
    putRange("f", 100);
    // With at most 30 rows shown, a frame of 100 prints its size, and a row from the middle such
    // as 50 must be left out.
    EXPECT_NE(pyhost::str(frame("f")).find("[100 rows x 2 columns]"), std::string::npos);
    EXPECT_EQ(pyhost::str(frame("f")).find(" 50 "), std::string::npos);
}

TEST_F(VaexTest, PagesMoveWithinTheFrame) {
    putRange("f", 100);
    auto& d = duckmodule::display();
    // One call and what it must leave. Parameters not listed keep the value an earlier step gave
    // them.
    struct Step {
        const char* what;
        std::vector<std::pair<const char*, long long>> params;
        long long position;
        const char* range;
        long long rows;  // -1: a failure
        std::string name = "f";
    };
    // The steps build on each other, so their order matters. From 80 a page of 20 moves to 100;
    // from 90 it would reach 110 but stops at the row count; back from 10 stops at 0. The last
    // step moves from 40 to 60 although its frame does not exist, as the position changes even
    // when the call fails.
    const std::vector<Step> steps = {
        {"the page form's defaults", {{"begin_row", 0}, {"show_rows", 20}, {"show_columns", 1000}, {"go", 0}}, 0, "0:20", 20},
        {"from 80, next", {{"begin_row", 80}, {"go", 1}}, 100, "100:120", 0},
        {"next at the end stays", {{"go", 1}}, 100, "100:120", 0},
        {"from 90, next stops at the count", {{"begin_row", 90}, {"go", 1}}, 100, "100:120", 0},
        {"from 10, back", {{"begin_row", 10}, {"go", -1}}, 0, "0:20", 20},
        {"back at 0 stays", {{"go", -1}}, 0, "0:20", 20},
        {"a position beyond the end is kept when staying", {{"begin_row", 500}, {"go", 0}}, 500, "500:520", 0},
        {"a partial last page", {{"begin_row", 95}, {"go", 0}}, 95, "95:115", 5},
        {"page size 0", {{"begin_row", 40}, {"show_rows", 0}, {"go", 1}}, 40, "40:40", 0},
        {"page size 0, back", {{"go", -1}}, 40, "40:40", 0},
        {"a name not registered after a move", {{"show_rows", 20}, {"go", 1}}, 60, "", -1, "nope"},
    };
    for (const auto& s : steps) {
        py::dict p;
        for (const auto& [k, v] : s.params) p[k] = v;
        PyResult r = eng().PandasPageShow(s.name, p);
        EXPECT_EQ(eng().row_number_current, s.position) << s.what;
        // A failed step has a message but no page, so the checks on range and rows are passed
        // over.
        if (s.rows < 0) {
            EXPECT_EQ(kind(r), "Exception") << s.what;
            EXPECT_EQ(status(r).rfind(s.name + "错误，信息:\n", 0), 0u) << status(r);
            continue;
        }
        EXPECT_EQ(kind(r), "OK") << s.what;
        EXPECT_EQ(status(r), std::string("分页查看行操作成功，显示行号范围是：") + s.range + "\n") << s.what;
        py::object page = pyresult::get(r, pyresult::kInfo);
        ASSERT_EQ(static_cast<long long>(py::len(page)), s.rows) << s.what;
        if (s.rows > 0) {
            // Column i holds the row's own number, so the first cell tells where the page really
            // begins.
            EXPECT_EQ(page[py::int_(0)].cast<py::list>()[0].cast<long long>(), s.position) << s.what;
        }
    }
    // the page form raised the limits; the displays set them again
    EXPECT_GE(d.max_rows, 20);
    // Still the 1000 given in the first step, as no later step passes a column count.
    EXPECT_EQ(d.max_columns, 1000);
    eng().PandasAllShow("f", py::dict());
    EXPECT_EQ(d.max_columns, 30);
    eng().PandasDefaultShow("f", py::dict());
    EXPECT_EQ(d.max_columns, 20);
    // the registered frame is left as it was
    EXPECT_EQ(py::len(frame("f")), 100u);
    // a page of 40 rows prints whole
    py::dict p;
    // Forty rows are more than the default limit of 30, so the page prints without dots only if
    // paging raises the limit to its own size.
    p["begin_row"] = 10;
    p["show_rows"] = 40;
    p["go"] = 0;
    const std::string printed = pyhost::str(pyresult::get(eng().PandasPageShow("f", p), pyresult::kInfo));
    EXPECT_EQ(printed.find("..."), std::string::npos) << printed;
    // the caller's errors: no go, or a size that is no number
    EXPECT_THROW(eng().PandasPageShow("f", py::dict()), py::error_already_set);
    // A new dict, so that the bad page size is the only thing wrong with the call.
    p = py::dict();
    p["show_rows"] = "many";
    p["go"] = 0;
    EXPECT_THROW(eng().PandasPageShow("f", p), py::error_already_set);
}

// An operation the engine does not offer answers with a failure result instead of throwing, and
// the message begins with the frame's name and then the operation.
TEST_F(VaexTest, OperationsNotOfferedSayWhichAndFailForThatFrame) {
    putRange("f", 3);
    PyResult r = eng().SplitFile("f", py::dict());
    EXPECT_EQ(kind(r), "Exception");
    EXPECT_EQ(status(r).rfind("f错误，信息:\nSplitFile", 0), 0u) << status(r);
}

TEST_F(VaexTest, CatalogueToolAddsANumberColumn) {
    putRange("f", 5);
    py::dict p;
    // Two statements in one command, with df standing for the frame. The array is as long as the
    // frame, and add_column changes it in place, so the new column is looked for under f, after
    // the existing ones.
    p["c_str"] = "temp_n=np.array(range(len(df)));df.add_column('_NO_',temp_n)";
    p["key_replace"] = "df";
    p["run_type"] = "auto";
    p["to_filename_extend"] = "增加序号";
    PyResult r = eng().runCommand("f", p);
    EXPECT_EQ(kind(r), "OK_Command") << status(r);
    EXPECT_EQ(pyhost::repr(eng().getColumns("f")), "['i', 'sq', '_NO_']");
}
