// Parquet files written and read back with every pandas type kept, files of
// other writers read with the types their metadata names, refused frames
// writing nothing; Feather version 1; SPSS files written by PSPP itself.
#include <filesystem>
#include <fstream>

#include "engine/engine_fixture.h"
#include "mycore/DuckDatabase.h"
#include "myutil/getPrintText.h"

namespace {

namespace fs = std::filesystem;

// The index flag decides whether row labels are written. With false the file holds the columns
// alone, and reading it gives the labels 0, 1, 2 and so on.
py::dict saveParams(const std::string& type, bool index = true) {
    py::dict p;
    p["file_type"] = type;
    p["header"] = 1;
    p["encoding"] = "utf-8";
    p["index"] = index;
    p["segment"] = ",";
    p["lineterminator"] = "\n";
    return p;
}

py::dict openParams(const std::string& type) {
    py::dict p;
    p["file_type"] = type;
    p["encoding"] = "utf-8";
    p["segment"] = ",";
    p["header"] = 0;
    p["on_bad_lines"] = "skip";
    p["engine"] = "c";
    p["convert"] = false;
    return p;
}

// The helpers share the engine's registry: a frame made from a Python expression is put under a
// short name, saved from there, and the opened file is registered under its path, where get()
// finds it.
class ParquetTest : public EngineTest {
protected:
    PyResult open(const std::string& path, const std::string& type) {
        GetPrint quiet;
        return eng().OpenDataFiles(path, openParams(type));
    }
    // Takes a Python expression, unlike the engine method of the same name, which takes a
    // registered name. Each call puts its frame under "w" again. The result is handed back
    // unchecked so that tests of refused frames can look at it.
    PyResult SaveDataFiles(const std::string& expr, const std::string& path) {
        put("w", expr);
        return eng().SaveDataFiles("w", path, saveParams("parquet"));
    }
    // Saves the frame made by expr, opens the file again and answers the frame read.
    py::object roundTrip(const std::string& expr, const std::string& path, bool index = true) {
        // The frame stays registered as "src" after the call, and the tests fetch it from there as
        // the expected value.
        put("src", expr);
        PyResult w = eng().SaveDataFiles("src", path, saveParams("parquet", index));
        // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and so cannot
        // stand in a function that answers an object.
        EXPECT_EQ(pyresult::kind(w), "OK") << expr << ": " << pyresult::status(w);
        PyResult r = open(path, "parquet");
        EXPECT_EQ(pyresult::kind(r), "OK") << expr << ": " << pyresult::status(r);
        // Without this there would be no frame under the path to fetch. The failure is already
        // recorded above, and the caller takes None as a sign to go on to the next case.
        if (pyresult::kind(r) != "OK") return py::none();
        return get(path);
    }
    // Empty when equal in values, dtypes, labels and index; else what differs.
    std::string differences(const py::object& back, const py::object& expected) {
        bind("back", back);
        bind("expected", expected);
        // assert_frame_equal takes -0.0 and 0.0 for equal, so the sign bits of float columns are
        // compared apart. That step is limited to NumPy dtypes, since a nullable Float64 column
        // has a pandas dtype with no plain array behind its missing values. Categories are
        // compared as lists, so their order and the unused ones count too. check_freq is off, so
        // the frequency of a datetime index is not compared.
        pyExec(R"(
def _diff(a, b):
    try:
        pd.testing.assert_frame_equal(a, b, check_exact=True, check_index_type=True, check_column_type=True,
                                      check_categorical=True, check_freq=False)
    except AssertionError as e:
        return str(e)
    if list(a.dtypes.astype(str)) != list(b.dtypes.astype(str)):
        return 'dtypes ' + repr(list(a.dtypes)) + ' != ' + repr(list(b.dtypes))
    if not a.equals(b):
        return 'equals() is False'
    for c in range(a.shape[1]):
        x, y = a.iloc[:, c], b.iloc[:, c]
        if isinstance(x.dtype, np.dtype) and x.dtype.kind == 'f' and not (np.signbit(x.to_numpy()) == np.signbit(y.to_numpy())).all():
            return 'the sign of zero differs in column %r' % a.columns[c]
        if isinstance(x.dtype, pd.CategoricalDtype) and list(x.cat.categories) != list(y.cat.categories):
            return 'categories differ'
    return ''
diff = _diff(back, expected)
)");
        return py::str(scope_["diff"]).cast<std::string>();
    }
};

TEST_F(ParquetTest, EveryTypeRoundTripsWithItsDtypeAndRowLabels) {
    testutil::TempDir dir;
    struct Case {
        const char* what;
        std::string frame;
        bool index = true;
        // A Python expression in which src is the saved frame. It is needed only where the file is
        // meant to give back something else, as when the row labels are not written.
        std::string expected = "";  // when not the frame itself
    };
    // Many values sit at an edge. 1677-09-22 and 2262-04-11 lie next to the ends of what 64-bit
    // nanoseconds can hold, 1e-310 is below the smallest normal double, and 3.4e38 is just under
    // the float32 maximum. A single nanosecond in the time-zone and time-span cases would be lost
    // if times went through microseconds. RangeIndex(5, 11, 2) stands for the labels 5, 7, 9. In
    // the large case the four short texts repeated 75,000 times make up the same 300,000 rows as
    // the other columns.
    const std::vector<Case> cases = {
        {"integers of every width at their limits",
         "pd.DataFrame({f'{k}{w}': np.array([np.iinfo(f'{k}{w}').min, 0, np.iinfo(f'{k}{w}').max], dtype=f'{k}{w}') "
         "for k in ('int', 'uint') for w in (8, 16, 32, 64)})"},
        {"floats with NaN, infinities and -0.0",
         "pd.DataFrame({'f64': [np.nan, np.inf, -np.inf, -0.0, 1e-310, 0.1], "
         "'f32': np.array([np.nan, np.inf, -np.inf, -0.0, 1.5, 3.4e38], dtype='float32')})"},
        {"flags", "pd.DataFrame({'b': [True, False, True]})"},
        {"text: Chinese, emoji, empty, missing",
         "pd.DataFrame({'t': ['北京', '😀 emoji', '', None, 'a\\nb,\"c\"']})"},
        {"datetimes with NaT and nanoseconds",
         "pd.DataFrame({'d': pd.to_datetime(['2020-01-01 00:00:00.123456789', None, '1677-09-22', '2262-04-11'])})"},
        {"categories with unused ones, their order and missing values",
         "pd.DataFrame({'c': pd.Categorical(['lo', None, 'hi', 'lo'], categories=['hi', 'mid', 'lo'], ordered=True), "
         "'n': pd.Categorical([3, 1, None, 3], categories=[3, 2, 1]), "
         "'e': pd.Categorical([None] * 4, categories=['x'])})"},
        {"nullable integers, flags and numbers",
         "pd.DataFrame({'i': pd.array([1, None, -(2**63)], dtype='Int64'), 'u': pd.array([None, 255, 0], dtype='UInt8'), "
         "'b': pd.array([True, None, False], dtype='boolean'), 'f': pd.array([0.5, None, 2.0], dtype='Float64'), "
         "'s': pd.array(['a', None, '字'], dtype='string')})"},
        {"time-zone-aware datetimes, whole microseconds and finer",
         "pd.DataFrame({'sh': pd.to_datetime(['2021-03-04 05:06:07', None, '1999-12-31 23:59:59.5'])"
         ".tz_localize('Asia/Shanghai'), 'ny': pd.to_datetime(['2021-03-14 01:00:00.000000001', '2021-11-07 01:30', None])"
         ".tz_localize('UTC').tz_convert('America/New_York')})"},
        {"time spans", "pd.DataFrame({'td': pd.to_timedelta(['1 days 00:00:00.000000001', None, '-3h'])})"},
        {"text row labels with a name",
         "pd.DataFrame({'v': [1, 2, 3]}, index=pd.Index(['x', '行', 'z'], name='key'))"},
        {"row labels of two levels",
         "pd.DataFrame({'v': [1.5, 2.5]}, index=pd.MultiIndex.from_tuples([('a', 1), ('b', 2)], names=['k', None]))"},
        {"a range of row labels that does not start at 0",
         "pd.DataFrame({'v': ['a', 'b', 'c']}, index=pd.RangeIndex(5, 11, 2))"},
        {"datetime row labels named like a column",
         "pd.DataFrame({'v': [1, 2]}, index=pd.DatetimeIndex(['2020-01-01', '2020-01-02'], name='v'))"},
        {"whole-number column labels", "pd.DataFrame({0: [1], 1: ['x']})"},
        {"no rows", "pd.DataFrame({'a': pd.Series([], dtype='int16'), 't': pd.Series([], dtype=object)})"},
        {"row labels not written: 0, 1, 2 come back",
         "pd.DataFrame({'v': [1, 2]}, index=['p', 'q'])", false, "src.reset_index(drop=True)"},
        {"bytes with missing values, short and long",
         "pd.DataFrame({'b': [b'\\x00\\xff', None, b'x' * 20, b'']})"},
        {"one text object in many rows, equal texts in separate objects",
         "pd.DataFrame({'t': [('长文本 ' * 5)] * 3 + [('long ' * 20)] * 2 + ['长文本 ' * 5, 'long ' * 20]})"},
        // rows in several batches and long texts in several blocks: every
        // batch starts inside the columns' missing marks, flags and texts
        {"300,000 rows: missing values, flags and distinct long texts across batches",
         "pd.DataFrame({'i': pd.array(np.where(np.arange(300000) % 7 == 0, None, np.arange(300000)), dtype='Int64'), "
         "'b': np.arange(300000) % 3 == 0, "
         "'t': pd.Series(np.arange(300000)).astype(str).str.pad(60, fillchar='x')"
         ".where(np.arange(300000) % 5 != 0, None), "
         "'z': ('字' * 20 + pd.Series(np.arange(300000) % 1000).astype(str)), "
         "'s': pd.Series(['短', 'short', '', '12345678901234'] * 75000)}, "
         "index=pd.RangeIndex(300000, 0, -1))"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a file of its own, so a failed save cannot be hidden by the file of an
        // earlier case.
        const std::string path = dir.file("t" + std::to_string(n++) + ".parquet");
        py::object back = roundTrip(c.frame, path, c.index);
        if (back.is_none()) continue;
        // get() reads the registry, while the expected expressions are evaluated in the Python
        // scope, so the frame has to be bound there under the name they use.
        bind("src", get("src"));
        py::object expected = c.expected.empty() ? get("src") : py(c.expected);
        EXPECT_EQ(differences(back, expected), "");
        // A Parquet file (magic at both ends), in the frame's column order.
        std::ifstream f(path, std::ios::binary);
        // The buffer must have its four characters before read() fills it. If the file is shorter,
        // NUL bytes remain and the comparison fails.
        std::string head(4, '\0');
        f.read(head.data(), 4);
        EXPECT_EQ(head, "PAR1");
    }
}

TEST_F(ParquetTest, FilesOfOtherWritersReadWithTheTypesTheirMetadataNames) {
    testutil::TempDir dir;
    const std::string path = dir.file("other.parquet");
    // The "pandas" metadata as other writers for pandas put it: an index
    // column, a categorical, a nullable integer, a time zone.
    const std::string meta =
        R"({"index_columns": ["__index_level_0__"], "column_indexes": [{"name": null, "field_name": null, )"
        R"("pandas_type": "unicode", "numpy_type": "object", "metadata": {"encoding": "UTF-8"}}], "columns": [)"
        R"({"name": "c", "field_name": "c", "pandas_type": "categorical", "numpy_type": "int8", )"
        R"("metadata": {"num_categories": 2, "ordered": true}}, )"
        R"({"name": "n", "field_name": "n", "pandas_type": "int64", "numpy_type": "Int64", "metadata": null}, )"
        R"({"name": "t", "field_name": "t", "pandas_type": "datetimetz", "numpy_type": "datetime64[ns]", )"
        R"("metadata": {"timezone": "Europe/Paris"}}, )"
        R"({"name": "plain", "field_name": "plain", "pandas_type": "int64", "numpy_type": "float64", "metadata": null}, )"
        R"({"name": "key", "field_name": "__index_level_0__", "pandas_type": "unicode", "numpy_type": "object", )"
        R"("metadata": null}], "creator": {"library": "pyarrow", "version": "12.0.0"}, "pandas_version": "1.5.3"})";
    // The stored columns are plain text, numbers and a timestamp; only the JSON under the key
    // pandas says what they were in pandas. Each column has a missing value in the second row
    // except the index column. sqlString turns the path and the JSON into SQL literals.
    DuckDatabase::shared().execute(
        "COPY (SELECT * FROM (VALUES ('b', 1, TIMESTAMPTZ '2020-01-01 00:00:00+00', 1, 'r1'), "
        "('a', NULL, NULL, NULL, 'r2')) v(c, n, t, plain, __index_level_0__)) TO " + sqlString(path) +
        " (FORMAT parquet, KV_METADATA {'pandas': " + sqlString(meta) + "})");
    PyResult r = open(path, "parquet");
    ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
    bind("df", get(path));
    // n and plain hold the same numbers and the same gap, yet n comes back as Int64 and plain as
    // float64, because their numpy_type entries differ. The text column c becomes a category for
    // the same reason.
    EXPECT_EQ(pyhost::str(py("[str(t) for t in df.dtypes]")),
              "['category', 'Int64', 'datetime64[ns, Europe/Paris]', 'float64']");
    // The index column is stored as __index_level_0__, but its labels take the name key from the
    // metadata.
    EXPECT_EQ(pyhost::str(py("(df.c.cat.ordered, list(df.index), df.index.name, df.n.isna().tolist())")),
              "(True, ['r1', 'r2'], 'key', [False, True])");
    // The instant was written as midnight UTC. Paris is one hour ahead in January, so the same
    // instant reads 01:00 there.
    EXPECT_EQ(pyhost::str(py("str(df.t.iloc[0])")), "2020-01-01 01:00:00+01:00");
}

TEST_F(ParquetTest, ColumnNamesOfOtherWritersThatDifferOnlyInCaseAreKept) {
    testutil::TempDir dir;
    const std::string path = dir.file("case.parquet");
    // DuckDB writes no such file: the second name is patched in
    DuckDatabase::shared().execute("COPY (SELECT * FROM (VALUES (1, 'x'), (2, 'y')) v(\"Name\", QQQQ)) TO " +
                                   sqlString(path) + " (FORMAT parquet)");
    std::string bytes = testutil::readFile(path);
    // Every occurrence has to be exchanged, since a Parquet file repeats a column's name in its
    // schema and in its column chunks. Searching on from the same place ends, because the text now
    // there no longer matches.
    for (size_t at = bytes.find("QQQQ"); at != std::string::npos; at = bytes.find("QQQQ", at)) bytes.replace(at, 4, "name");
    testutil::writeFile(path, bytes);
    PyResult r = open(path, "parquet");
    ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
    bind("df", get(path));
    EXPECT_EQ(pyhost::str(py("(list(df.columns), df.values.tolist())")), "(['Name', 'name'], [[1, 'x'], [2, 'y']])");
}

TEST_F(ParquetTest, AColumnAParquetFileCannotHoldIsRefusedAndNothingIsWritten) {
    testutil::TempDir dir;
    const std::string path = dir.file("old.parquet");
    // A good file is put in place first, so that the refusals below can be shown to leave an
    // existing file as it was.
    ASSERT_EQ(pyresult::kind(SaveDataFiles("pd.DataFrame({'keep': [1, 2]})", path)), "OK");
    const std::string before = testutil::readFile(path);
    struct Case {
        std::string frame, words;
    };
    // The names a and A are refused on saving although a file holding such a pair can be read, as
    // the test above shows. The lone surrogate is in the second value and reported as row 2, so
    // rows are counted from 1 in that message. Its doubled backslash lets Python, not C++, read
    // the escape. Some frames have a good column before the bad one, so a writer that stopped
    // halfway would be noticed.
    const std::vector<Case> cases = {
        {"pd.DataFrame({'ok': [1, 2], 'mix': [1, 'a']})", "the column 'mix' holds values of several types (int, str)"},
        {"pd.DataFrame({'p': pd.period_range('2020-01', periods=2, freq='M')})", "the column 'p' has the type period[M]"},
        {"pd.DataFrame([[1, 2]], columns=['a', 'A'])", "'A' occur more than once"},
        {"pd.DataFrame({'o': [object(), object()]})", "the column 'o' holds values of the type object"},
        // no UTF-8 form: a file that no reader takes
        {"pd.DataFrame({'ok': ['x', 'y'], 'bad': ['长', 'a\\ud800b']})",
         "the column 'bad' holds a text with a lone surrogate (row 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        PyResult r = SaveDataFiles(c.frame, path);
        EXPECT_EQ(pyresult::kind(r), "Exception");
        EXPECT_NE(pyresult::status(r).find(c.words), std::string::npos) << pyresult::status(r);
        EXPECT_EQ(testutil::readFile(path), before);
        // Counts the directory's entries: the old file must be the only one, so no half-written or
        // temporary file is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
    // A file that is not Parquet answers "Exception" and registers nothing.
    std::ofstream(dir.file("fake.parquet")) << "a,b\n1,2\n";
    // The stream that wrote this file was a temporary, closed at the end of its statement, so the
    // text is complete on disk before it is opened.
    PyResult r = open(dir.file("fake.parquet"), "parquet");
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_NE(pyresult::status(r).find("The file cannot be read as a Parquet file"), std::string::npos)
        << pyresult::status(r);
    EXPECT_FALSE(has(dir.file("fake.parquet")));
}

TEST_F(ParquetTest, FeatherVersionOneRoundTripsAndVersionTwoNamesWhatItNeeds) {
    testutil::TempDir dir;
    const std::string path = dir.file("a.feather");
    // The row labels are the default 0, 1, 2 on purpose, as the format keeps no others. The
    // columns have a missing text beside an empty one, a missing date and a missing number, which
    // must come back distinct.
    put("src", "pd.DataFrame({'i': [1, 2, 3], 't': ['北京', None, ''], 'c': pd.Categorical(['x', 'y', 'x']), "
               "'d': pd.to_datetime(['2020-01-01', None, '2021-05-06']), 'f': [0.5, np.nan, -1.0]})");
    ASSERT_EQ(pyresult::kind(eng().SaveDataFiles("src", path, saveParams("feather"))), "OK");
    // The first four bytes mark version 1; version 2 files start with ARROW1 instead.
    EXPECT_EQ(testutil::readFile(path).substr(0, 4), "FEA1");
    ASSERT_EQ(pyresult::kind(open(path, "feather")), "OK");
    EXPECT_EQ(differences(get(path), get("src")), "");

    // The label 'a' cannot be stored, so the save must fail and not quietly drop it, and no file
    // may appear.
    put("labelled", "pd.DataFrame({'v': [1]}, index=['a'])");
    PyResult w = eng().SaveDataFiles("labelled", dir.file("b.feather"), saveParams("feather"));
    EXPECT_EQ(pyresult::kind(w), "Exception");
    EXPECT_NE(pyresult::status(w).find("holds no row labels"), std::string::npos) << pyresult::status(w);
    EXPECT_FALSE(fs::exists(dir.file("b.feather")));

    std::ofstream(dir.file("v2.feather"), std::ios::binary) << "ARROW1\0\0rest";
    PyResult r = open(dir.file("v2.feather"), "feather");
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_NE(pyresult::status(r).find("version 2"), std::string::npos) << pyresult::status(r);
    EXPECT_NE(pyresult::status(r).find("pyarrow"), std::string::npos) << pyresult::status(r);
}

TEST_F(ParquetTest, SpssFilesWrittenByPsppReadWithTypesLabelsAndMissingValues) {
    testutil::TempDir dir;
    bind("folder", py::str(dir.path()));
    // This needs the pspp program on the path; without it subprocess.run raises instead of giving
    // a return code. It runs with the test's folder as working directory, because the syntax names
    // its output files without a path. The data cover a declared missing value (99 and 9), a blank
    // one written as a point, an empty text, and a grp value 5 that has no label.
    pyExec(R"(
import subprocess
syntax = '''DATA LIST FREE /id (F8.0) name (A10) score (F8.2) born (DATE11) grp (F2.0).
BEGIN DATA
1 '张三' 3.5 01-JAN-2001 1
2 'b,c' 4.25 15-MAR-1999 2
3 '' 99 . 9
4 'x' . 31-DEC-2020 5
END DATA.
VALUE LABELS grp 1 'low' 2 'high' 9 'unknown'.
MISSING VALUES score (99) grp (9).
SAVE OUTFILE='data.sav'.
EXPORT OUTFILE='data.por'.
'''
open(folder + '/make.sps', 'w', encoding='utf-8').write(syntax)
made = subprocess.run(['pspp', 'make.sps'], cwd=folder, capture_output=True).returncode
)");
    // Everything below reads the files PSPP wrote, so the test stops here if it reported an error.
    ASSERT_EQ(py("made").cast<int>(), 0);
    for (const char* type : {"sav", "spss"}) {
        SCOPED_TRACE(type);
        const std::string path = dir.file("data.sav");
        // Both rounds open the same path, so the frame of the first is removed, or the second
        // could pass by finding it.
        eng().dataframe_dicts.clear();
        PyResult r = open(path, type);
        ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
        bind("df", get(path));
        // SPSS stores numbers as doubles, so id is float64 although its format shows no decimals.
        // Only grp has value labels, and it becomes a category; its unlabelled value stays the
        // number 5.0 among the texts.
        EXPECT_EQ(pyhost::str(py("[str(t) for t in df.dtypes]")),
                  "['float64', 'object', 'float64', 'datetime64[ns]', 'category']");
        // User-missing values (99, 9) are missing; labels replace their values.
        EXPECT_EQ(pyhost::str(py("df.astype(object).where(df.notna(), None).values.tolist()")),
                  "[[1.0, '张三', 3.5, Timestamp('2001-01-01 00:00:00'), 'low'], "
                  "[2.0, 'b,c', 4.25, Timestamp('1999-03-15 00:00:00'), 'high'], "
                  "[3.0, '', None, None, None], [4.0, 'x', None, Timestamp('2020-12-31 00:00:00'), 5.0]]");
    }
    // The portable format reads too (its names in capitals).
    ASSERT_EQ(pyresult::kind(open(dir.file("data.por"), "sav")), "OK");
    // The portable file was opened under the type "sav" too, so that type is not tied to one of
    // the two formats.
    bind("df", get(dir.file("data.por")));
    EXPECT_EQ(pyhost::str(py("(list(df.columns), df.GRP.tolist()[:2])")),
              "(['ID', 'NAME', 'SCORE', 'BORN', 'GRP'], ['low', 'high'])");
    // A file PSPP refuses answers "Exception" with PSPP's message.
    const std::string bad = dir.file("make.sps");
    // The syntax file written above serves as the bad input: it exists and can be read, so the
    // failure comes from its content and not from a missing file.
    PyResult r = open(bad, "sav");
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_NE(pyresult::status(r).find("is not a system or portable file"), std::string::npos) << pyresult::status(r);
    EXPECT_FALSE(has(bad));
}

}  // namespace
