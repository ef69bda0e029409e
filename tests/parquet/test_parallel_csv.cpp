// The parser choice "pyarrow": DuckDB's parallel reader gives the frame the C
// parser gives, or leaves the file to the C parser; either way the open
// operation's frame equals the C parser's.
#include <fstream>

#include "engine/engine_fixture.h"
#include "mycore/DuckPandasCsv.h"
#include "myutil/getPrintText.h"

namespace {

class ParallelCsvTest : public EngineTest {
protected:
    std::string differences(const py::object& a, const py::object& b) {
        bind("a", a);
        bind("b", b);
        pyExec(R"(
def _diff(a, b):
    try:
        pd.testing.assert_frame_equal(a, b, check_exact=True)
    except AssertionError as e:
        return str(e)
    if list(a.dtypes.astype(str)) != list(b.dtypes.astype(str)):
        return 'dtypes differ'
    for c in range(a.shape[1]):
        x, y = a.iloc[:, c].tolist(), b.iloc[:, c].tolist()
        if [type(v) for v in x] != [type(v) for v in y]:
            return 'value types differ in column %r' % a.columns[c]
    return ''
diff = _diff(a, b)
)");
        return py::str(scope_["diff"]).cast<std::string>();
    }
};

struct Case {
    const char* what;
    std::string text;       // the file's text (UTF-8 here)
    std::string encoding;   // the file is written in this encoding
    std::string sep;
    bool header;
    bool parallel;          // read by DuckDB (else left to the C parser)
};

TEST_F(ParallelCsvTest, FramesEqualTheCParsersOverEdgeFiles) {
    testutil::TempDir dir;
    std::string many = "id,code,amount,flag,day,note\n";
    for (int i = 0; i < 3000; ++i)
        many += std::to_string(i) + ",C" + std::to_string(i % 7) + "," + std::to_string(i * 0.25) + "," +
                (i % 3 ? "True" : "False") + ",2024-01-" + std::to_string(10 + i % 20) + ",\"备注 " +
                std::to_string(i) + "\"\n";
    // enough rows for every reading thread to take a part: the rows keep
    // the file's order
    std::string large = "id,flag,word\n";
    // (long rows: the reader gives each thread tens of megabytes)
    const std::string filler(48, 'x');
    for (int i = 0; i < 800000; ++i)
        large += std::to_string(i) + "," + (i % 5 == 0 ? "" : i % 2 ? "True" : "false") + "," +
                 (i % 7 == 0 ? "NA" : filler + std::to_string(i % 1000)) + "\n";
    // Files longer than the first rows the kinds are taken from, whose
    // later rows change a column's kind.
    auto longFile = [](const std::string& head, const std::string& row, const std::string& late) {
        std::string text = head;
        for (int i = 0; i < 140000; ++i) text += row;
        return text + late + row;
    };
    const std::vector<Case> cases = {
        {"many rows read on several threads", large, "utf-8", ",", true, true},
        {"a late decimal among whole numbers", longFile("a,b\n", "7,x\n", "2.5,y\n"), "utf-8", ",", true, true},
        {"a late missing whole number", longFile("a,b\n", "7,x\n", ",y\n"), "utf-8", ",", true, true},
        {"late missing flags, numbers first missing, a late missing decimal",
         longFile("a,b,c,d\n", "True,,1.5,x\n", ",3,,y\nfalse,,NA,z\n"), "utf-8", ",", true, true},
        {"falls back: a late text among numbers in a long file", longFile("a,b\n", "7,x\n", "seven,y\n"), "utf-8",
         ",", true, false},
        {"falls back: a late number in a text column of a long file", longFile("a,b\n", "7,x\n", "8,9\n"), "utf-8",
         ",", true, false},
        {"types: whole numbers, numbers, flags, text", "a,b,c,d\n1,1.5,True,x\n-2,2,false,y\n+3,.5,TRUE,z\n", "utf-8",
         ",", true, true},
        {"quotes, doubled quotes, separators and line breaks inside quotes",
         "a,b\n\"x,1\",\"say \"\"hi\"\"\"\n\"line\nbreak\",\"cr\r\nlf\"\n", "utf-8", ",", true, true},
        {"CR LF line ends", "a,b\r\n1,x\r\n2,y\r\n", "utf-8", ",", true, true},
        {"a byte-order mark", "\xEF\xBB\xBF" "a,b\n1,2\n", "utf-8", ",", true, true},
        {"gbk text", "城市,人口\n北京,2189\n上海,2487\n", "gbk", ",", true, true},
        {"UTF-16 text", "城市,人口\n北京,2189\n", "utf_16", ",", true, true},
        {"missing values in every column kind",
         "i,f,b,t,e\n1,,True,x,\n,2.5,,NA,\n3,nan,False,,\nNULL,#N/A,,n/a,\n", "utf-8", ",", true, true},
        {"quoted missing words and empty quotes", "a,b\n\"NA\",\"\"\n\"x\",1\n", "utf-8", ",", true, true},
        {"blank lines", "a,b\n1,2\n\n3,4\n\n", "utf-8", ",", true, true},
        {"numbers in their shortest form beside other forms of the same numbers",
         "a,b,c,d,e\n12,1.5,3,0.1,-0\n-7,100.0,,1.10,5\n0,-2.25,123456789012345,12345678901234.5,+6\n", "utf-8", ",",
         true, true},
        {"falls back: a 16-digit whole number in a column with missing values",
         "a,b\n1234567890123456,1\n,2\n", "utf-8", ",", true, false},
        {"number forms at the edges: bare points, short exponents, signs and blanks, near-numbers as text",
         "a,b,c,d\n1.,1e5,  -3 ,1e\n.5,1.5e08,+4,.\n+.5,-2E-3,007,+\n-0.,5E+0,-0,1.2.3\n", "utf-8", ",", true, true},
        {"falls back: an exponent of 9", "a,b\n5e9,1\n", "utf-8", ",", true, false},
        {"leading zeros and signs read as numbers", "a,b\n007,x\n-0012,y\n", "utf-8", ",", true, true},
        {"spaces around numbers", "a,b\n 5,1\n6 ,2\n", "utf-8", ",", true, true},
        {"infinity words and exponents", "a,b\ninf,1e5\n-Infinity,2.5E-3\n+INF,1.000000e+08\n", "utf-8", ",", true, true},
        {"numbers and text mixed in a short file", "a,b\n1,x\nabc,y\n", "utf-8", ",", true, true},
        {"no header", "1,x\n2,y\n", "utf-8", ",", false, true},
        {"tab-separated", "a\tb\n1\tx y\n", "utf-8", "\t", true, true},
        {"semicolons", "a;b\n1,5;x\n", "utf-8", ";", true, true},
        {"many rows with text, dates and Chinese", many, "utf-8", ",", true, true},
        {"falls back: whole numbers beyond int64", "a,b\n99999999999999999999,1\n", "utf-8", ",", true, false},
        {"falls back: long decimals", "a,b\n0.12345678901234567,1\n", "utf-8", ",", true, false},
        {"falls back: duplicate header names", "a,a\n1,2\n", "utf-8", ",", true, false},
        {"falls back: empty header name", "a,\n1,2\n", "utf-8", ",", true, false},
        {"falls back: ragged rows", "a,b\n1,2\n3,4,5\n6\n", "utf-8", ",", true, false},
        {"falls back: one column", "a\n1\n\n2\n", "utf-8", ",", true, false},
        {"falls back: a quote inside a field", "a,b\nx\"y,1\n\"q\"r,2\n", "utf-8", ",", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("f" + std::to_string(n++) + ".csv");
        bind("path", py::str(path));
        bind("text", py::bytes(c.text));
        bind("enc", py::str(c.encoding));
        pyExec("open(path, 'wb').write(text.decode('utf-8').encode(enc))");
        py::object header = c.header ? py::object(py::int_(0)) : py::object(py::none());
        std::string why;
        py::object df = duckpandascsv::read(path, header, c.encoding, c.sep, why);
        EXPECT_EQ(!df.is_none(), c.parallel) << why;
        // The open operation with either parser choice gives the C parser's frame.
        py::dict p;
        p["file_type"] = "csv";
        p["encoding"] = c.encoding;
        p["segment"] = c.sep;
        p["header"] = header;
        p["on_bad_lines"] = "skip";
        p["convert"] = false;
        p["engine"] = "c";
        PyResult rc;
        {
            GetPrint quiet;
            rc = eng().OpenDataFiles(path, p);
        }
        ASSERT_EQ(pyresult::kind(rc), "OK") << pyresult::status(rc);
        py::object byC = get(path);
        eng().dataframe_dicts.clear();
        p["engine"] = "pyarrow";
        PyResult rp;
        {
            GetPrint quiet;
            rp = eng().OpenDataFiles(path, p);
        }
        ASSERT_EQ(pyresult::kind(rp), "OK") << pyresult::status(rp);
        EXPECT_EQ(differences(get(path), byC), "");
        if (!df.is_none()) {
            EXPECT_EQ(differences(df, byC), "");
        }
        eng().dataframe_dicts.clear();
    }
}

TEST_F(ParallelCsvTest, BytesTheEncodingDoesNotReadFailAsWithTheCParser) {
    testutil::TempDir dir;
    const std::string path = dir.file("bad.csv");
    std::ofstream(path, std::ios::binary) << "a,b\n\xff\xfe,1\n";
    std::string why;
    EXPECT_TRUE(duckpandascsv::read(path, py::int_(0), "gbk", ",", why).is_none());
    py::dict p;
    p["file_type"] = "csv";
    p["encoding"] = "utf-8";
    p["segment"] = ",";
    p["header"] = 0;
    p["on_bad_lines"] = "skip";
    p["convert"] = false;
    p["engine"] = "pyarrow";
    GetPrint quiet;
    PyResult r = eng().OpenDataFiles(path, p);
    // The decoding failure is tried once more as gbk, which fails too: the first failure is reported.
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_NE(pyresult::status(r).find("codec can't decode"), std::string::npos) << pyresult::status(r);
    EXPECT_FALSE(has(path));
}

}  // namespace
