// The condensed view of a frame, the print limits and paging.
#include "engine_fixture.h"

namespace {

class Display : public EngineTest {
protected:
    // {rows, columns} of a value, as the interpreter prints the shape.
    std::string shape(const py::object& df) { return pyhost::str(df.attr("shape")); }
    std::string labels(const py::object& index) { return pyhost::str(index.attr("tolist")()); }
    PyResult page(const std::string& name, py::dict p) { return eng().PandasPageShow(name, p); }
    PyResult go(const std::string& name, int where) {
        py::dict p;
        p["go"] = where;
        return page(name, p);
    }
    std::string pageStatus(long long begin, long long end) {
        return "分页查看行操作成功，显示行号范围是：" + std::to_string(begin) + ":" + std::to_string(end) + "\n";
    }
};

TEST_F(Display, CondensedViewAtTheLimits) {
    // 50 x 50: the frame itself.
    py::object small = py("pd.DataFrame(np.arange(2500).reshape(50, 50))");
    EXPECT_TRUE(eng().select_data(small).is(small));

    // 51 rows: 25 rows, the marker row (label 25), 25 rows.
    py::object df51 = py("pd.DataFrame({'a': range(51), 'b': [x * 0.5 for x in range(51)]})");
    py::object v = eng().select_data(df51);
    EXPECT_EQ(shape(v), "(51, 2)");
    EXPECT_EQ(labels(v.attr("index")), labels(py("pd.Index(list(range(26)) + list(range(26, 51)))")));
    EXPECT_EQ(pyhost::str(v.attr("iloc")[py::int_(25)].attr("tolist")()), "['...', '...']");
    EXPECT_EQ(pyhost::str(v.attr("iloc")[py::int_(24)].attr("tolist")()), "[24, 12.0]");
    EXPECT_EQ(pyhost::str(v.attr("iloc")[py::int_(26)].attr("tolist")()), "[26, 13.0]");
    // The registered frame is not changed.
    EXPECT_EQ(pyhost::str(df51.attr("dtypes").attr("tolist")()), "[dtype('int64'), dtype('float64')]");
    EXPECT_EQ(pyhost::str(df51.attr("iloc")[py::int_(25)].attr("tolist")()), "[25.0, 12.5]");

    // 1000 x 80: rows 0-24, marker, 975-999; columns 0-24, "...", 55-79.
    py::object big = py("pd.DataFrame(np.arange(80000).reshape(1000, 80))");
    v = eng().select_data(big);
    EXPECT_EQ(shape(v), "(51, 51)");
    EXPECT_EQ(labels(v.attr("index")), labels(py("pd.Index(list(range(26)) + list(range(975, 1000)))")));
    EXPECT_EQ(labels(v.attr("columns")), labels(py("pd.Index(list(range(25)) + ['...'] + list(range(55, 80)))")));
    EXPECT_EQ(pyhost::str(v.attr("iloc")[py::make_tuple(50, 50)]), "79999");
    EXPECT_EQ(pyhost::str(v.attr("iloc")[py::make_tuple(3, 25)]), "...");
}

TEST_F(Display, CondensedViewWithAnOddLimitAndAwkwardFrames) {
    py::module_::import("pandas").attr("set_option")("display.max_rows", 21);
    py::object v = eng().select_data(py("pd.DataFrame({'a': range(100)})"));
    // 10 rows, the marker row, the last 11 rows.
    EXPECT_EQ(labels(v.attr("index")), labels(py("pd.Index(list(range(11)) + list(range(89, 100)))")));
    EXPECT_EQ(pyhost::str(v.attr("iloc")[py::make_tuple(10, 0)]), "...");
    eng().PandasDefaultShow("", py::dict());

    // Repeated row labels, repeated column names and a categorical column.
    py::object odd = py(
        "pd.DataFrame(np.zeros((60, 60)), index=[0] * 60, columns=['c'] * 30 + list(range(30)))"
        ".assign(k=pd.Categorical(['x'] * 60))");
    v = eng().select_data(odd);
    EXPECT_EQ(shape(v), "(51, 51)");
    EXPECT_EQ(pyhost::str(v.attr("columns")[py::int_(25)]), "...");
    EXPECT_EQ(pyhost::str(v.attr("iloc")[py::make_tuple(25, 50)]), "...");
    EXPECT_EQ(pyhost::str(v.attr("iloc")[py::make_tuple(0, 50)]), "x");
}

TEST_F(Display, PrintTextOfARegisteredFrame) {
    put("a.csv", "pd.DataFrame({'a': range(1000)})");
    py::object v = eng().GetPrintText_DataFrameFromDicts("a.csv");
    EXPECT_EQ(shape(v), "(51, 1)");
    EXPECT_EQ(pyhost::str(v.attr("iloc")[py::int_(25)].attr("tolist")()), "['...']");
}

TEST_F(Display, DefaultAndAllSetTheLimitsBack) {
    put("a.csv", "pd.DataFrame({'a': range(10)})");
    py::dict p;
    p["begin_row"] = 0;
    p["show_rows"] = 100;
    p["show_columns"] = 1000;
    p["go"] = 0;
    page("a.csv", p);
    EXPECT_EQ(option("display.max_rows"), "100");
    EXPECT_EQ(option("display.max_columns"), "1000");
    PyResult r = eng().PandasAllShow("a.csv", py::dict());
    EXPECT_EQ(pyhost::repr(r), "{'result': 'OK', 'status': '设置为查看所有数据方式。\\n', 'info': 'a.csv'}");
    EXPECT_EQ(option("display.max_rows"), "50");
    EXPECT_EQ(option("display.max_columns"), "50");
    page("a.csv", p);
    r = eng().PandasDefaultShow("a.csv", py::dict());
    EXPECT_EQ(pyhost::repr(r), "{'result': 'OK', 'status': '恢复为默认查看行方式。\\n', 'info': 'a.csv'}");
    EXPECT_EQ(option("display.max_rows"), "50");
    EXPECT_EQ(option("display.max_columns"), "50");
    // A smaller page leaves the limits where they are.
    p["show_rows"] = 10;
    p["show_columns"] = 5;
    page("a.csv", p);
    EXPECT_EQ(option("display.max_rows"), "50");
    EXPECT_EQ(option("display.max_columns"), "50");
}

TEST_F(Display, PagingAtBothEnds) {
    put("a.csv", "pd.DataFrame({'n': range(45)}, index=range(100, 145))");
    py::dict p;
    p["begin_row"] = "0";  // texts of whole numbers are taken as the form gives them
    p["show_rows"] = 20.7;
    p["show_columns"] = 1000;
    p["go"] = 0;
    PyResult r = page("a.csv", p);
    EXPECT_EQ(pyresult::kind(r), "OK");
    EXPECT_EQ(pyresult::status(r), pageStatus(0, 20));
    EXPECT_EQ(labels(pyresult::get(r, "info").attr("index")), labels(py("pd.RangeIndex(100, 120)")));
    EXPECT_EQ(pyhost::repr(py::list(r.attr("keys")())), "['result', 'status', 'info']");

    struct Step {
        int go;
        long long begin;
        long long rows;
    } steps[] = {
        {1, 20, 20}, {1, 40, 5}, {1, 45, 0}, {1, 45, 0},  // forward stops at the row count
        {-1, 25, 20}, {-1, 5, 20}, {-1, 0, 20}, {-1, 0, 20},  // back stops at 0
        {0, 0, 20},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.go) + " -> " + std::to_string(s.begin));
        r = go("a.csv", s.go);
        EXPECT_EQ(pyresult::status(r), pageStatus(s.begin, s.begin + 20));
        EXPECT_EQ(py::len(pyresult::get(r, "info")), static_cast<size_t>(s.rows));
        EXPECT_EQ(eng().row_number_current, s.begin);
    }

    // A first row beyond the end: an empty page; the next move brings it back.
    p["begin_row"] = 100;
    r = page("a.csv", p);
    EXPECT_EQ(pyresult::status(r), pageStatus(100, 120));
    EXPECT_EQ(py::len(pyresult::get(r, "info")), 0u);
    EXPECT_EQ(pyresult::status(go("a.csv", 1)), pageStatus(45, 65));

    // A negative first row counts from the end, as positions do.
    p["begin_row"] = -5;
    p["show_rows"] = 50;
    r = page("a.csv", p);
    EXPECT_EQ(pyresult::status(r), pageStatus(-5, 45));
    EXPECT_EQ(labels(pyresult::get(r, "info").attr("index")), labels(py("pd.RangeIndex(140, 145)")));
}

TEST_F(Display, OnePagingPositionForAllFrames) {
    put("long.csv", "pd.DataFrame({'n': range(80)})");
    put("short.csv", "pd.DataFrame({'n': range(45)})");
    go("long.csv", 1);
    go("long.csv", 1);
    go("long.csv", 1);
    EXPECT_EQ(eng().row_number_current, 60);
    // The other frame continues from there, limited by its own row count.
    EXPECT_EQ(pyresult::status(go("short.csv", 1)), pageStatus(45, 65));
}

TEST_F(Display, PagingFailures) {
    put("a.csv", "pd.DataFrame({'n': range(5)})");
    // Bad values and a missing "go" are the caller's error.
    py::dict p;
    p["show_rows"] = "x";
    p["go"] = 0;
    EXPECT_THROW(page("a.csv", p), py::error_already_set);
    EXPECT_THROW(page("a.csv", py::dict()), py::error_already_set);
    // An unknown frame is answered; a move made stays.
    eng().row_number_current = 40;
    PyResult r = go("nofile", -1);
    EXPECT_EQ(pyhost::repr(r), "{'result': 'Exception', 'status': \"nofile错误，信息:\\n'nofile'\\n\"}");
    EXPECT_EQ(eng().row_number_current, 20);
}

TEST_F(Display, LargeFramePagesAreViewsOfTheFrame) {
    py::object df = put("big.csv", "pd.DataFrame({'i': np.arange(1_000_000), 'f': np.arange(1_000_000) * 0.5})");
    py::dict p;
    p["begin_row"] = 999'990;
    p["show_rows"] = 20;
    p["go"] = 0;
    PyResult r = page("big.csv", p);
    py::object pg = pyresult::get(r, "info");
    EXPECT_EQ(pyresult::status(r), pageStatus(999'990, 1'000'010));
    EXPECT_EQ(py::len(pg), 10u);
    EXPECT_EQ(pyhost::str(pg.attr("iloc")[py::make_tuple(-1, 0)]), "999999");
    // The page shares the frame's data: nothing was copied.
    bind("pg", pg);
    bind("big", df);
    EXPECT_TRUE(py("np.shares_memory(pg['f'].values, big['f'].values)").cast<bool>());
    // The condensed view of the large frame.
    py::object v = eng().GetPrintText_DataFrameFromDicts("big.csv");
    EXPECT_EQ(shape(v), "(51, 2)");
    EXPECT_EQ(pyhost::str(v.attr("index")[py::int_(50)]), "999999");
}

}  // namespace
