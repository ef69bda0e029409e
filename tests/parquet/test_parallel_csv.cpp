// The parser choice "pyarrow": DuckDB's parallel reader gives the frame the C
// parser gives, or leaves the file to the C parser; either way the open
// operation's frame equals the C parser's.
#include <fstream>

#include "mycore/CsvPandas_formats.h"
#include "mycore/DuckDatabase.h"
#include "myutil/cancel.h"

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
    // Texts met again in later chunks, more distinct texts than are looked
    // up (the later ones are made one by one), line breaks inside quotes.
    std::string repeated = "few,distinct,broken\n";
    for (int i = 0; i < 70000; ++i)
        repeated += std::string(i % 3 ? "甲乙" : "丙丁") + ",u" + std::to_string(i % 69000) + "," +
                    (i % 4 ? "\"a\r\nb\"" : "\"a\nb\"") + "\n";
    // A short file (typed at once by the C parser) whose column kinds change
    // after the first chunk of rows.
    std::string lateKinds = "n,f,w\n";
    for (int i = 0; i < 3000; ++i) lateKinds += std::to_string(i) + ",True," + std::to_string(i) + "\n";
    lateKinds += "x,,5.5\n";
    // A NUL byte in a field past the part of the file looked at for binary data.
    std::string nul = "a,b\n";
    for (int i = 0; i < 9000; ++i) nul += std::to_string(i) + ",text\n";
    nul += std::string("1,x\0y\n", 6) + "2,z\n";
    const std::vector<Case> cases = {
        {"many rows read on several threads", large, "utf-8", ",", true, true},
        {"texts met again in later chunks, more distinct texts than are looked up", repeated, "utf-8", ",", true,
         true},
        {"kinds changed after the first chunk of a short file", lateKinds, "utf-8", ",", true, true},
        {"emoji and other characters beyond the basic plane", "a,b\n😀,𠀀\n😀x,1\n𠀀,\"🎉\n\"\n", "utf-8", ",", true,
         true},
        {"a NUL byte inside a field", nul, "utf-8", ",", true, false},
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

// Equal texts share one object whose references are those of the cells
// holding it (a miscount frees a text still in the frame, or keeps it for
// ever), in frames read from separated text and from Parquet.
TEST_F(ParallelCsvTest, SharedTextsHoldOneReferencePerCell) {
    testutil::TempDir dir;
    const std::string csv = dir.file("shared.csv");
    {
        std::ofstream out(csv, std::ios::binary);
        out << "w,n\n";
        for (int i = 0; i < 6000; ++i) out << (i % 5 == 0 ? "" : i % 2 ? "alpha" : "beta") << "," << i << "\n";
    }
    std::string why;
    py::object fromCsv = duckpandascsv::read(csv, py::int_(0), "utf-8", ",", why);
    ASSERT_FALSE(fromCsv.is_none()) << why;
    const std::string pq = dir.file("shared.parquet");
    DuckDatabase::shared().execute("COPY (SELECT CASE WHEN i % 5 = 0 THEN NULL WHEN i % 2 = 1 THEN 'alpha' "
                                   "ELSE 'beta' END AS w, i AS n FROM range(6000) t(i)) TO " + sqlString(pq) +
                                   " (FORMAT parquet)");
    py::object fromParquet = pandasformats::readParquet(pq);
    // the missing value of text read from separated text is one NaN object too
    const std::vector<std::pair<py::object, std::string>> frames = {
        {fromCsv, "[('alpha', True), ('beta', True), (nan, True)]"},
        {fromParquet, "[('alpha', True), ('beta', True)]"}};
    for (const auto& [frame, expected] : frames) {
        bind("df", frame);
        pyExec(R"(
import sys
def _references(cells):
    counts = {}
    for v in cells:
        if v is not None:
            counts.setdefault(id(v), [v, 0])[1] += 1
    del v
    out = []
    for value, n in counts.values():
        # beside the cells: the list in counts, the loop's name, the call's argument
        r = sys.getrefcount(value) - 3
        out.append((value, n, r))
    return sorted(out, key=lambda t: repr(t[0]))
references = _references(df['w'].to_numpy())
)");
        // each value one object, with one reference per cell
        EXPECT_EQ(pyhost::str(py("[(t, n == r) for t, n, r in references]")), expected)
            << pyhost::str(py("references"));
    }
}

// A stop asked for the running operation ends the parallel reading; it is
// not taken for a file to leave to the C parser.
TEST_F(ParallelCsvTest, AStopEndsTheReading) {
    testutil::TempDir dir;
    const std::string path = dir.file("stop.csv");
    {
        std::ofstream out(path, std::ios::binary);
        out << "a,b\n";
        for (int i = 0; i < 5000; ++i) out << i << ",x" << i % 7 << "\n";
    }
    cancel::reset();
    cancel::request();
    std::string why;
    EXPECT_THROW(duckpandascsv::read(path, py::int_(0), "utf-8", ",", why), cancel::Stopped);
    cancel::reset();
    EXPECT_FALSE(duckpandascsv::read(path, py::int_(0), "utf-8", ",", why).is_none()) << why;
}

}  // namespace
