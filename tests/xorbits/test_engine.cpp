// The accelerated engine's own parts: its start, its reading of separated
// text (in parallel blocks, as pandas reads the whole file), its pivot table
// and advanced save, and the layer's frames and fall-backs.
#include <fstream>

#include "xorbits_fixture.h"

namespace {

class Accelerated : public BothEngines {
protected:
    // Opens path under both engines with the same settings; answers both results.
    std::pair<PyResult, PyResult> openBoth(const std::string& path, const py::dict& params) {
        pEng().dataframe_dicts.clear();
        xEng().dataframe_dicts.clear();
        PyResult p = pEng().OpenDataFiles(path, params.attr("copy")());
        PyResult x = xEng().OpenDataFiles(path, params.attr("copy")());
        return {p, x};
    }
    void expectSameFrame(const std::string& name) {
        ASSERT_TRUE(xEng().dataframe_dicts.contains(py::str(name)));
        ASSERT_TRUE(pEng().dataframe_dicts.contains(py::str(name)));
        bind("x", xEng().dataframe_dicts[py::str(name)]);
        bind("p", pEng().dataframe_dicts[py::str(name)]);
        try {
            pyExec("pd.testing.assert_frame_equal(pd.DataFrame(x), p)");
        } catch (const py::error_already_set& e) {
            ADD_FAILURE() << pyhost::errorMessage(e);
        }
        EXPECT_EQ(pyhost::str(py("type(x).__module__")), "zerav.xorbits_layer");
    }
    testutil::TempDir dir_;
};

TEST_F(Accelerated, OneInstanceStartedOnce) {
    CsvXorbits& again = CsvXorbits::construct();
    EXPECT_EQ(&again, &xEng());
    EXPECT_NE(static_cast<PyCore*>(&again), static_cast<PyCore*>(&pEng()));
    // pd, np and the library in the command scope are the layer's.
    py::dict g = xEng().engineGlobals();
    EXPECT_EQ(pyhost::str(g["pd"].attr("__name__")), "xorbits.pandas");
    EXPECT_EQ(pyhost::str(g["np"].attr("__name__")), "xorbits.numpy");
    EXPECT_EQ(pyhost::str(g["xorbits"].attr("__name__")), "xorbits");
    EXPECT_EQ(pyhost::str(pEng().engineGlobals()["pd"].attr("__name__")), "pandas");
    EXPECT_NE(pyhost::str(py("xo.describe_runtime()")).find("threaded scheduler"), std::string::npos);
    // The display options as the in-memory engine sets them.
    EXPECT_EQ(pyhost::str(py("pd.get_option('display.max_rows')")), "50");
    EXPECT_EQ(pyhost::str(py("pd.get_option('display.unicode.east_asian_width')")), "True");
}

// Files the parallel reader cuts into blocks (every few lines here) and
// reads exactly as pandas reads them whole, and files it leaves to pandas.
TEST_F(Accelerated, ReadsSeparatedTextAsPandasDoes) {
    std::string rows = "id,名称,值,备注\n";
    for (int i = 0; i < 300; ++i)
        rows += std::to_string(i) + ",名" + std::to_string(i % 7) + "," + (i % 11 ? std::to_string(i * 0.5) : "") +
                "," + (i % 13 ? "plain" : "\"quoted, with a comma\nand a line break\"") + "\n";
    struct File {
        const char* label;
        std::string name, text, encoding, sep;
        py::object header;
    };
    std::string gbk = py::str(rows).attr("encode")("gbk").cast<std::string>();
    std::string noHeader = rows.substr(rows.find('\n') + 1);
    std::string tabs = rows;
    for (char& ch : tabs)
        if (ch == ',') ch = ';';
    std::string mixed = "a,b\n";
    for (int i = 0; i < 200; ++i) mixed += std::to_string(i) + "," + (i < 150 ? std::to_string(i) : "x") + "\n";
    // (The library reads the file's bytes: a line break inside a quoted text
    // keeps its CR there, where the in-memory engine's text stream reads LF.)
    std::string crlf;
    for (char ch : noHeader.substr(0, 2000)) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    crlf = "id,名称,值,备注\r\n" + crlf.substr(0, crlf.rfind("\r\n") + 2);
    for (std::size_t at; (at = crlf.find("\"quoted, with a comma\r\nand a line break\"")) != std::string::npos;)
        crlf.replace(at, 40, "plain");
    std::string truth = "n,t,x\n";
    for (int i = 0; i < 40; ++i) truth += std::to_string(i) + "," + (i % 3 ? "True" : "False") + ",2020\n";
    const File files[] = {
        {"utf-8 with quoted line breaks", "u.csv", rows, "utf-8", ",", py::int_(0)},
        {"gbk", "g.csv", gbk, "gbk", ",", py::int_(0)},
        {"no header row", "n.csv", noHeader, "utf-8", ",", py::none()},
        {"another separator", "s.csv", tabs, "utf-8", ";", py::int_(0)},
        {"numbers, then texts in one column", "m.csv", mixed, "utf-8", ",", py::int_(0)},
        {"CR LF line ends", "c.csv", crlf, "utf-8", ",", py::int_(0)},
        {"truth values and whole numbers", "t.csv", truth, "utf-8", ",", py::int_(0)},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.label);
        const std::string path = dir_.file(f.name);
        testutil::writeFile(path, f.text);
        py::dict params = openParams("csv", f.encoding);
        params["segment"] = f.sep;
        params["header"] = f.header;
        auto [p, x] = openBoth(path, params);
        ASSERT_EQ(pyresult::kind(x), "OK") << pyresult::status(x);
        EXPECT_EQ(pyresult::status(x), pyresult::status(p));
        expectSameFrame(path);
    }
}

TEST_F(Accelerated, OwnReadingStatusesAndFailures) {
    const std::string path = dir_.file("bad.csv");
    testutil::writeFile(path, "a,b\n1,2\n3,4,5\n6,7\n");
    // Bad lines skipped with a warning: the warning summary counts them.
    py::dict params = openParams();
    params["on_bad_lines"] = "warn";
    pEng().dataframe_dicts.clear();
    xEng().dataframe_dicts.clear();
    PyResult r = xEng().OpenCsv(path, params);
    EXPECT_EQ(pyresult::status(r).substr(0, std::string("打开文件操作成功，文件名为：").size()),
              "打开文件操作成功，文件名为：");
    EXPECT_NE(pyresult::status(r).find("\n文件编码为：utf-8\n警告行数为：1\n"), std::string::npos)
        << pyresult::status(r);
    EXPECT_EQ(py::len(xEng().dataframe_dicts[py::str(path)]), 2u);
    // A name already open is not read again.
    testutil::writeFile(path, "z\n1\n");
    r = xEng().OpenCsv(path, params);
    EXPECT_EQ(pyresult::status(r), "文件已打开，文件名为：" + path + "\n");
    EXPECT_EQ(pyhost::str(py::list(xEng().dataframe_dicts[py::str(path)].attr("columns"))), "['a', 'b']");
    // A bad line under "error": the same failure as the in-memory engine, no entry.
    testutil::writeFile(path, "a,b\n1,2\n3,4,5\n6,7\n");
    auto [pe, xe] = openBoth(path, openParams());
    EXPECT_EQ(pyresult::kind(xe), "Exception");
    EXPECT_EQ(pyresult::status(xe), pyresult::status(pe));
    EXPECT_FALSE(xEng().dataframe_dicts.contains(py::str(path)));
    // OpenCsv itself passes failures on and leaves no entry.
    EXPECT_THROW(xEng().OpenCsv(dir_.file("missing.csv"), openParams()), py::error_already_set);
    EXPECT_FALSE(xEng().dataframe_dicts.contains(py::str(dir_.file("missing.csv"))));
}

TEST_F(Accelerated, PivotLeavesMarginsToTheLibrary) {
    xEng().dataframe_dicts[py::str("t")] =
        py("xo.pandas.DataFrame({'k': ['a', 'b', 'a'], 'c': ['x', 'x', 'y'], 'v': [1, 2, 3]})");
    std::string status[2];
    py::object tables[2];
    for (int margins = 0; margins < 2; ++margins) {
        py::dict p = py("{'index': ['k'], 'columns': ['c'], 'values': ['v'], 'aggfunc': 'sum', 'fill_value': None, "
                        "'margins': " + std::string(margins ? "True" : "False") +
                        ", 'dropna': True, 'margins_name': 'All'}");
        PyResult r = xEng().PivotTable("t", p);
        ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
        status[margins] = pyresult::status(r);
        tables[margins] = xEng().dataframe_dicts[py::str("t(PivotTable)")];
    }
    EXPECT_EQ(status[1], "数据透视操作成功，透视参数信息为：['k']|['c']|['v']|sum\n");
    EXPECT_TRUE(tables[0].attr("equals")(tables[1]).cast<bool>());
    EXPECT_EQ(py::len(tables[1]), 2u);  // no "All" row
    // A failure registers nothing.
    py::dict bad = py("{'index': ['缺'], 'columns': ['c'], 'values': ['v'], 'aggfunc': 'sum', 'fill_value': None, "
                      "'margins': True, 'dropna': True, 'margins_name': 'All'}");
    xEng().dataframe_dicts.attr("pop")("t(PivotTable)");
    PyResult r = xEng().PivotTable("t", bad);
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(pyresult::status(r), "t错误，信息:\n'缺'\n");
    EXPECT_FALSE(xEng().dataframe_dicts.contains(py::str("t(PivotTable)")));
}

TEST_F(Accelerated, AdvancedSaveOfOtherTypesSetsTheCallersMap) {
    xEng().dataframe_dicts[py::str("t")] = py("xo.pandas.DataFrame({'k': [1, 2]})");
    py::dict p = py("{'to_ext': 'json', 'header': 1, 'encoding': 'utf-8', 'index': True, 'cut': 1, 'cut_key': '', "
                    "'ext': 'json'}");
    PyResult r = xEng().cutSavetoCsvorExcel("t", dir_.file("w"), p);
    ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
    EXPECT_EQ(pyresult::status(r), "保存文件操作成功，文件信息为：" + dir_.file("w") + ".json\n");
    EXPECT_EQ(pyhost::repr(p["file_type"]), "'json'");
    EXPECT_EQ(pyhost::repr(p["segment"]), "','");
    EXPECT_EQ(pyhost::repr(p["lineterminator"]), "'\\n'");
    EXPECT_EQ(testutil::readFile(dir_.file("w.json")), "{\"k\":{\"0\":1,\"1\":2}}");
    // A failure of the general save is answered as it is.
    const std::string nowhere = dir_.file("no/such/folder/w");
    py::dict q = py("{'to_ext': 'pkl', 'header': 1, 'encoding': 'utf-8', 'index': False, 'cut': 1, 'cut_key': ''}");
    py::dict q2 = q.attr("copy")();
    PyResult failed = xEng().cutSavetoCsvorExcel("t", nowhere, q);
    q2["file_type"] = "pkl";
    q2["segment"] = ",";
    q2["lineterminator"] = "\n";
    PyResult general = xEng().SaveDataFiles("t", nowhere + ".pkl", q2);
    EXPECT_EQ(pyresult::kind(failed), "Exception");
    EXPECT_EQ(pyresult::status(failed), pyresult::status(general));
}

// Large-frame roads: a group-by over very many groups and an outer merge go
// to pandas, logged once per operation; results stay frames of the layer.
TEST_F(Accelerated, FallbacksAreLoggedOnceAndStayInTheLayer) {
    pyExec(R"PY(
import logging, io, sys
sys.modules['zerav.xorbits_layer']._noted.clear()
stream = io.StringIO()
handler = logging.StreamHandler(stream)
root = logging.getLogger()
old_level = root.level
root.setLevel(logging.INFO)
root.addHandler(handler)
try:
    xo.options.group_share = 0.05
    big = xo.pandas.DataFrame({'k': np.arange(2000) % 1000, 'u': np.arange(2000), 'v': np.ones(2000)})
    few = big.groupby('k').sum(numeric_only=False)
    many = big.groupby('u').sum(numeric_only=False)
    many_again = big.groupby('u').sum(numeric_only=False)
    outer = xo.pandas.merge(big, big[['k']].drop_duplicates(), how='outer', on='k')
    res_types = {type(r).__module__ for r in (few, many, outer, big.sort_values(['k', 'u']), big.iloc[10:20])}
    same = few.equals(pd.DataFrame(big).groupby('k').sum()) and many.equals(pd.DataFrame(big).groupby('u').sum())
finally:
    root.removeHandler(handler)
    root.setLevel(old_level)
log = stream.getvalue()
)PY");
    EXPECT_TRUE(py("same").cast<bool>());
    EXPECT_EQ(pyhost::str(py("sorted(res_types)")), "['zerav.xorbits_layer']");
    const std::string log = pyhost::str(py("log"));
    EXPECT_NE(log.find("xorbits: groupby.sum runs on pandas (many groups)"), std::string::npos) << log;
    EXPECT_EQ(log.find("groupby.sum runs"), log.rfind("groupby.sum runs")) << log;
    EXPECT_NE(log.find("xorbits: merge runs on pandas (how=outer)"), std::string::npos) << log;
    EXPECT_NE(log.find("xorbits: DataFrame.sort_values runs on pandas"), std::string::npos) << log;
}

}  // namespace
