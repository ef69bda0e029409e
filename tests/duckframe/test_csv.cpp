// CSV through DuckDB's reader against pandas' reader with the same settings:
// the same rows in the same order, the same column names and types, the same
// warning lines and refusals.
#include "duckframe/duck_fixture.h"

namespace {

// Reads `path` with both readers under the keyword text `kw` and answers
// what differs ("" when nothing does). Warnings are compared line by line.
constexpr const char* kCompare = R"PY(
def compare(path, kw):
    import io, contextlib
    args = eval('dict(' + kw + ')')
    e1, e2 = io.StringIO(), io.StringIO()
    with contextlib.redirect_stderr(e1):
        want = pd.read_csv(path, **args)
    with contextlib.redirect_stderr(e2):
        got = vaex.from_csv(path, **args)
    have = got.to_pandas_df()
    if not isinstance(want.index, pd.RangeIndex):
        # the first field labels the rows: a column of the frame here
        want = want.reset_index()
    want.columns = [str(c) for c in want.columns]
    try:
        pd.testing.assert_frame_equal(have, want)
    except AssertionError as e:
        return 'rows differ: ' + str(e) + '\n' + repr(have) + '\n' + repr(want)
    names = {'int64': 'int64', 'float64': 'float64', 'bool': 'bool', 'object': 'string'}
    # flags with missing values are objects in pandas, flags here
    expected = ['bool' if str(want[c].dtype) == 'object' and
                pd.api.types.infer_dtype(want[c], skipna=True) == 'boolean' else names[str(want[c].dtype)]
                for c in want.columns]
    if list(got.dtypes) != expected:
        return 'types differ: %r, pandas %r' % (list(got.dtypes), expected)
    w1 = [l for l in e1.getvalue().splitlines() if l.strip()]
    w2 = [l for l in e2.getvalue().splitlines() if l.strip()]
    if w1 != w2:
        return 'warnings differ: %r, pandas %r' % (w2, w1)
    return ''
)PY";

// The kwargs are Python keyword text that compare places inside dict(...), so both readers get the
// same settings; "" means the defaults.
struct CsvCase {
    const char* name;
    std::string bytes;
    const char* kwargs;
};

// Joins the texts of row(0) to row(n - 1). Each must bring its own line end, and n = 0 gives an
// empty string.
std::string rows(int n, const std::function<std::string(int)>& row) {
    std::string out;
    for (int i = 0; i < n; ++i) out += row(i);
    return out;
}

}  // namespace

// Holds the Python function compare in the scope of the test and calls it for each file, so that
// pandas itself is the expected result and no table of values has to be kept up to date.
class CsvDifferential : public DuckTest {
protected:
    void SetUp() override {
        // The base goes first because it fills the scope that compare is defined in and from which
        // it takes pd and vaex.
        DuckTest::SetUp();
        run(kCompare);
    }
    std::string compare(const std::string& p, const std::string& kw) {
        // Path and settings go in as variables, so quotes or backslashes in them need no escaping
        // in the expression. An error raised by either reader is not caught in compare and fails
        // the test.
        scope_["p"] = p;
        scope_["kw"] = kw;
        return str("compare(p, kw)");
    }
};

TEST_F(CsvDifferential, ReadsWhatPandasReads) {
    // The long cases put 30000 plain rows before the odd ones, so a type guessed from the head of
    // the file is wrong: whole numbers are followed by 1.5 and abc, which makes the column text,
    // or by a gap, which makes it floating point.
    const std::vector<CsvCase> cases = {
        {"chinese, quotes and line breaks in quotes",
         "id,名字,备注\n1,张三,\"含,逗号\"\n2,\"李\"\"四\",\"多\n行\"\n3,王五,\"\"\n4,赵六,普通\n", ""},
        {"missing values in numbers and text, an empty column",
         "a,b,c,d\n1,x,,1.5\nNA,null,,nan\n3,N/A,,\n4,y,,2\n", ""},
        {"dates and times stay text", "d,t\n2023-01-05,2023-01-05 10:00:00\n2024-02-29,2024-02-29 23:59:59\n", ""},
        {"flags", "f,g\nTrue,false\nFalse,TRUE\ntrue,False\n", ""},
        {"words DuckDB would take for flags stay text", "a,b,c\nt,yes,y\nf,no,n\n", ""},
        {"a byte order mark and CR LF line ends", "\xEF\xBB\xBFk,v\r\n1,一\r\n2,二\r\n", ""},
        {"tab separated", "a\tb\n1\t甲\n2\t乙\n", "sep='\\t'"},
        {"no header: columns by number", "1,a\n2,b\n", "header=None"},
        {"repeated and empty header names", "a,a,,b,a\n1,2,3,4,5\n", ""},
        {"blank lines between rows", "a,b\n1,2\n\n3,4\n\n\n5,6\n", ""},
        {"the header on the second row", "title line\na,b\n1,2\n", "header=1"},
        {"short rows filled, long rows skipped", "a,b,c\n1,2,3\n4,5\n6,7,8,9\n10,11,12\n", "on_bad_lines='skip'"},
        {"long rows warned in pandas' words", "a,b\n1,2\n3,4,5\n6,7\n8,9,10,11\n", "on_bad_lines='warn'"},
        {"numbers with leading zeros and exponents", "a,b\n007,1e3\n-5,2.5E-1\n", ""},
        {"a value past the sampled rows widens the column",
         "n,m\n" + rows(30000, [](int i) { return std::to_string(i) + ",x\n"; }) + "1.5,y\nabc,z\n", ""},
        {"whole numbers with a gap far down",
         "n,m\n" + rows(30000, [](int i) { return std::to_string(i) + ",x\n"; }) + ",y\n7,z\n", ""},
        {"a header one field short: the first field labels the row", "a,b\nx,1,2\ny,3,4\n", ""},
        {"flags with missing values", "f,g,n\nTrue,,1\n,false,2\nFalse,TRUE,3\n", ""},
        {"flags with missing words", "f\nTrue\nNA\nFalse\nnull\n", ""},
    };
    for (const auto& c : cases) {
        // The cases share one file name. That works because compare has turned both results into
        // frames before the next case overwrites the file.
        std::string p = file("case.csv", c.bytes);
        EXPECT_EQ(compare(p, c.kwargs), "") << c.name;
    }
}

TEST_F(CsvDifferential, ReadsGbkThroughUtf8) {
    // Python does the encoding, as the literals here are UTF-8. The file object is not kept, so
    // CPython closes it at once and the bytes are on disk before they are read.
    run("open(folder + '/g.csv', 'wb').write('名字,城市,值\\n张三,北京,1\\n李四,\"上海,浦东\",2\\n'.encode('gbk'))");
    EXPECT_EQ(compare(path("g.csv"), "encoding='gbk'"), "");
    run("open(folder + '/b.csv', 'wb').write('名字,值\\n陳大文,1\\n'.encode('big5'))");
    EXPECT_EQ(compare(path("b.csv"), "encoding='big5'"), "");
    // the same bytes read as UTF-8 fail as a decoding failure in both
    EXPECT_EQ(errorType("pd.read_csv(folder + '/g.csv')"), "UnicodeDecodeError");
    EXPECT_EQ(errorType("vaex.from_csv(folder + '/g.csv')"), "DecodeError");
    // Code that catches UnicodeError thus handles this failure as it does the UnicodeDecodeError
    // of pandas.
    EXPECT_TRUE(py("issubclass(vaex.DecodeError, UnicodeError)").cast<bool>());
    // and a name that is no encoding fails as in pandas
    EXPECT_EQ(errorType("vaex.from_csv(folder + '/g.csv', encoding='no-such-codec')"), "LookupError");
}

TEST_F(CsvDifferential, RefusesBadLinesAsPandasDoes) {
    std::string p = file("bad.csv", "a,b\n1,2\n3,4,5\n");
    // The wording is taken from the installed pandas rather than written out here, so the test
    // follows it when it changes.
    std::string want = error("pd.read_csv('" + p + "')");
    std::string got = error("vaex.from_csv('" + p + "')");
    // An empty text would mean that pandas accepted the file, and there would be no refusal to
    // compare.
    ASSERT_FALSE(want.empty());
    // pandas ends its message with a line break
    EXPECT_EQ(got + "\n", want);
    EXPECT_EQ(errorType("vaex.from_csv('" + p + "')"), "ParserError");
}

TEST_F(CsvDifferential, PagesAtStartMiddleAndEnd) {
    // 3000 rows with Chinese text, gaps, dates, quoted separators and line breaks
    std::string body = "id,名字,金额,日期,备注\n";
    // Row 0 reads 0, 名0, a gap, 2023-01-10 and a quoted text with a comma and a line break; row 1
    // reads 1, 名1, 1.25, 2023-01-11, 普通. As every fifth row spans two lines, a row's position
    // cannot be found by counting line ends.
    for (int i = 0; i < 3000; ++i) {
        body += std::to_string(i) + ",名" + std::to_string(i % 7) + "," +
                (i % 11 == 0 ? std::string() : std::to_string(i) + ".25") + ",2023-01-" +
                std::to_string(10 + i % 19) + "," + (i % 5 == 0 ? "\"第" + std::to_string(i) + "行,\n续\"" : "普通") +
                "\n";
    }
    scope_["p"] = file("pages.csv", body);
    run("want = pd.read_csv(p); df = vaex.from_csv(p)");
    // The ranges leave out their end. The last one runs past row 2999, and both sides must then
    // give the ten rows that exist.
    for (auto [a, b] : std::vector<std::pair<int, int>>{{0, 20}, {1490, 1510}, {2980, 3000}, {2990, 3010}}) {
        scope_["a"] = a;
        scope_["b"] = b;
        // A pandas slice keeps its old row labels, such as 1490, while a page counts from 0, hence
        // the reset. The equals call also compares column types and takes missing values in the
        // same place as equal.
        EXPECT_TRUE(py("df[a:b].to_pandas_df().equals(want.iloc[a:b].reset_index(drop=True))").cast<bool>())
            << a << ":" << b;
        // a row by position holds the same values
        EXPECT_EQ(str("[None if v != v else v for v in df[a]]"),
                  str("[None if v != v else v for v in want.iloc[a].tolist()]"))
            << a;
    }
    // The gaps in 金额 do not turn it into text, and the dates stay text.
    EXPECT_EQ(str("list(df.dtypes)"), "['int64', 'string', 'float64', 'string', 'string']");
}

TEST_F(CsvDifferential, ConvertedCopyIsKeptAndReopened) {
    std::string p = file("conv.csv", "a,b\n1,甲\n2,乙\n");
    scope_["p"] = p;
    run("df = vaex.from_csv(p, convert=True, chunk_size=500000)");
    // The copy lies beside the source, under its full name with .duckdb added.
    EXPECT_TRUE(py("__import__('os').path.exists(p + '.duckdb')").cast<bool>());
    EXPECT_EQ(str("df.to_pandas_df().values.tolist()"), "[[1, '甲'], [2, '乙']]");
    // the copy is used while the file is unchanged: bytes swapped under the
    // same size and time are not read again
    run("import os; st = os.stat(p); open(p, 'w').write('a,b\\n3,丙\\n4,丁\\n'); os.utime(p, ns=(st.st_atime_ns, st.st_mtime_ns))");
    // 丙 and 丁 take as many bytes as 甲 and 乙, and the times were put back, so the old rows prove
    // that the copy was read. Leaving out chunk_size does not count as other settings.
    EXPECT_EQ(str("vaex.from_csv(p, convert=True).to_pandas_df().values.tolist()"), "[[1, '甲'], [2, '乙']]");
    // a changed file, or other settings, make a new copy
    run("os.utime(p, ns=(st.st_atime_ns, st.st_mtime_ns + 10**9))");
    // One second added to the file's time is enough to make the copy out of date, though the size
    // is the same.
    EXPECT_EQ(str("vaex.from_csv(p, convert=True).to_pandas_df().values.tolist()"), "[[3, '丙'], [4, '丁']]");
    // The header line is now a row, which makes the columns text: '3' instead of 3. A copy found
    // by file alone would have given the earlier rows.
    EXPECT_EQ(str("vaex.from_csv(p, convert=True, header=None).to_pandas_df().values.tolist()"),
              "[['a', 'b'], ['3', '丙'], ['4', '丁']]");
    // a failed conversion leaves no copy behind
    std::string bad = file("bad.csv", "a,b\n1,2\n3,4,5\n");
    EXPECT_FALSE(error("vaex.from_csv('" + bad + "', convert=True)").empty());
    // Uses the os module that an earlier step of this test imported into the scope.
    EXPECT_FALSE(py("os.path.exists('" + bad + ".duckdb')").cast<bool>());
    // Listing the whole folder also shows that no temporary file is left under another name.
    EXPECT_EQ(str("sorted(os.listdir(folder))"), "['bad.csv', 'conv.csv', 'conv.csv.duckdb']");
}

TEST_F(CsvDifferential, SeparatorsThatArePatterns) {
    // The gaps are of unlike kinds, two spaces, a tab with a space, a single space or tab, so no
    // fixed separator would fit. The backslashes pass through C++ and then Python, which leaves
    // the pattern \s+.
    std::string p = file("re.csv", "a  b\t c\n1 甲  2\n3\t乙 4\n");
    EXPECT_EQ(compare(p, "sep='\\\\s+'"), "");
    p = file("two.csv", "a||b\n1||甲\n");
    // Pandas takes a separator longer than one character as a regular expression, where a bar
    // means "or". Whatever it makes of this one, both readers must agree on it.
    EXPECT_EQ(compare(p, "sep='||', engine='python'"), "");
}
