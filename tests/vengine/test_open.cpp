// Opening files under the out-of-core engine: every type and failure in one
// table, the configurable CSV reader (detection, warnings, the "gbk" attempt,
// the conversion mode), several files as one frame, and pages of what was read
// against pandas' reading of the same file.
#include <filesystem>

#include "vengine_fixture.h"

namespace {

// The fixtures, written by pandas, xlwt and by hand (DBF).
constexpr const char* kMakeFixtures = R"PY(
import os, struct
import pandas as pd
import xlwt
def p(name): return os.path.join(folder, name)
cities = pd.DataFrame({'城市': ['北京', '上海', '广州'], '人口': [2189, 2487, 1868]})
text = '城市,人口\n北京,2189\n上海,2487\n广州,1868\n'
with open(p('cities.csv'), 'w', encoding='utf-8') as f: f.write(text)
with open(p('cities.txt'), 'w', encoding='utf-8') as f: f.write(text)
with open(p('cities_gbk.csv'), 'wb') as f: f.write(text.encode('gbk'))
with open(p('bad_lines.csv'), 'w', encoding='utf-8') as f: f.write('a,b\n1,2\n3,4,5\n6,7\n8,9,10,11\n')
with open(p('fixed.txt'), 'w', encoding='utf-8') as f: f.write('name   score\nann      1.5\nbob      2.0\n')
with open(p('undecodable.csv'), 'wb') as f: f.write(b'a,b\n1,\xff\x80\xff\n')
cities.to_json(p('cities.json'), force_ascii=False)
cities.to_hdf(p('cities.h5'), key='data', format='table')
vaex.from_pandas(cities).export_parquet(p('cities.parquet'))
with pd.ExcelWriter(p('book.xlsx'), engine='openpyxl') as w:
    cities.to_excel(w, sheet_name='A', index=False)
    pd.DataFrame({'x': [1]}).to_excel(w, sheet_name='B', index=False)
book = xlwt.Workbook()
for name, df in (('one', cities), ('two', pd.DataFrame({'x': [1]}))):
    sheet = book.add_sheet(name)
    for c, col in enumerate(df.columns):
        sheet.write(0, c, col)
        for r, v in enumerate(df[col].tolist()):
            sheet.write(r + 1, c, v)
book.save(p('book.xls'))
for name in ('x.arrow', 'x.feather', 'x.fits'):
    with open(p(name), 'wb') as f: f.write(b'not really')
def dbf(path, records, encoding):
    fields = [(b'NAME', b'C', 10, 0), (b'POP', b'N', 6, 0)]
    reclen = 1 + sum(f[2] for f in fields)
    hlen = 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack('<BBBBIHH20x', 3, 124, 1, 1, len(records), hlen, reclen))
    for name, kind, length, dec in fields:
        out += struct.pack('<11sc4xBB14x', name, kind, length, dec)
    out += b'\r'
    for name, pop in records:
        out += b' ' + name.encode(encoding).ljust(10) + str(pop).rjust(6).encode()
    out += b'\x1a'
    with open(path, 'wb') as f: f.write(out)
dbf(p('people_gbk.dbf'), [('张三', 12), ('李四', 7)] + [('王小明' if i % 2 else '赵丽华', i) for i in range(60)], 'gbk')
)PY";

}  // namespace

// Writes the fixture files anew for each test and adds helpers for looking at what an open printed
// and at the shape of the frame it left.
class VaexOpen : public VaexTest {
protected:
    // The base set-up must come first: the script uses folder and vaex without defining them, so
    // both have to be in the Python scope before it runs.
    void SetUp() override {
        VaexTest::SetUp();
        run(kMakeFixtures);
    }
    // Opens, answering what was printed on the standard output meanwhile.
    PyResult openPrinting(const std::string& p, const py::dict& params, std::string& printed) {
        // Built before the call so that what the open prints lands in it, and read while it is
        // still alive.
        GetPrint capture;
        PyResult r = eng().OpenDataFiles(p, params);
        printed = capture.getOutText();
        return r;
    }
    // The shape as Python prints the tuple, rows before columns, so that a table can state it as
    // "(3, 2)".
    std::string shape(const std::string& name) { return pyhost::repr(frame(name).attr("shape")); }
};

// Runs one table of opens through the same checks. A row that succeeds must give the exact status,
// the path as its name and the right shape; a row that fails must leave nothing registered under
// its path.
TEST_F(VaexOpen, EveryTypeAndFailure) {
    const std::string ok1 = "打开文件操作成功，文件名为：";
    struct Case {
        const char* file;
        const char* type;
        const char* segment;
        // "OK": the status is ok1 + path + "\n" unless `status` says more;
        // "Exception": the status is path + "错误，信息:\n" + a message holding `status`
        const char* kind;
        // Compared whole for "OK", but only searched for in an "Exception" message. An empty text
        // is found in any message, so the row that opens book.xlsx as json accepts whatever the
        // parser says.
        std::string status;
        const char* shape;
        // Left out by most rows, which then expect no detection message at all.
        bool detects = false;  // the encoding was detected
    };
    // " CSV " shows that padding and case in a type do not matter, and "whatever" that an unknown
    // type still opens a parquet file. Under "csv", cities.csv gives the bare status, while the
    // GBK file and the .txt file give the encoding and warning lines of the configurable reader.
    // The DBF shape is 62 rows because the script writes 2 named records and 60 generated ones.
    const std::vector<Case> cases = {
        {"cities.csv", "csv", ",", "OK", "", "(3, 2)"},
        {"cities.csv", " CSV ", ",", "OK", "", "(3, 2)"},
        {"cities_gbk.csv", "csv", ",", "OK", "\n文件编码为：gb18030\n警告行数为：0\n", "(3, 2)", true},
        {"cities.txt", "csv", ",", "OK", "\n文件编码为：utf-8\n警告行数为：0\n", "(3, 2)", true},
        {"cities.json", "json", ",", "OK", "", "(3, 2)"},
        {"cities.json", "from_json", ",", "OK", "", "(3, 2)"},
        {"fixed.txt", "ascii", " ", "OK", "", "(2, 2)"},
        {"cities.csv", "from_ascii", ",", "OK", "", "(3, 2)"},
        {"book.xlsx", "xlsx", ",", "OK", "", "(3, 2)"},
        {"book.xls", "xls", ",", "OK", "", "(3, 2)"},
        {"people_gbk.dbf", "dbf", ",", "OK", "", "(62, 2)", true},
        {"cities.h5", "hdf5", ",", "OK", "", "(3, 2)"},
        {"cities.parquet", "parquet", ",", "OK", "", "(3, 2)"},
        {"cities.parquet", "whatever", ",", "OK", "", "(3, 2)"},
        {"x.arrow", "arrow", ",", "Exception", "pyarrow", ""},
        {"x.feather", "feather", ",", "Exception", "pyarrow", ""},
        {"x.fits", "fits", ",", "Exception", "astropy", ""},
        {"missing.parquet", "parquet", ",", "Exception", "missing.parquet", ""},
        {"missing.csv", "csv", ",", "Exception", "No such file or directory", ""},
        {"book.xlsx", "json", ",", "Exception", "", ""},
    };
    for (const auto& c : cases) {
        const std::string p = path(c.file);
        py::dict params = settings(c.type);
        // Set for each row because the separator matters to the text readers: fixed.txt is split
        // on blanks, the others on commas.
        params["segment"] = c.segment;
        std::string printed;
        PyResult r = openPrinting(p, params, printed);
        const std::string what = std::string(c.file) + " as " + c.type + ": " + status(r);
        // Fatal on purpose: the checks below look the frame up by its path, which makes sense only
        // once the kind is as expected.
        ASSERT_EQ(kind(r), c.kind) << what;
        if (std::string(c.kind) == "OK") {
            // A status given in the table begins with its own line break, so it replaces the
            // single "\n" instead of following it.
            EXPECT_EQ(status(r), ok1 + p + (c.status.empty() ? "\n" : c.status)) << what;
            EXPECT_EQ(pyresult::infoName(r), p);
            EXPECT_EQ(shape(p), c.shape) << what;
        } else {
            // rfind with position 0 can match only at the start, so this checks a prefix without
            // scanning the rest of the message.
            EXPECT_EQ(status(r).rfind(p + "错误，信息:\n", 0), 0u) << what;
            EXPECT_NE(status(r).find(c.status), std::string::npos) << what;
            EXPECT_NE(status(r).back(), '\n') << what;
            EXPECT_FALSE(has(p)) << what;
        }
        // only the CSV and DBF readers detect the encoding
        EXPECT_EQ(printed.find("自动探测文件编码") != std::string::npos, c.detects) << what << printed;
        // Several rows share a path, so each must start with no frame open. Without this,
        // book.xlsx opened as xlsx would still be registered when the json row expects has(p) to
        // be false.
        eng().dataframe_dicts.clear();
    }
    // the first sheet of a workbook, the records of a DBF table in their encoding
    open(path("book.xlsx"), settings("xlsx"));
    // These are the headings of sheet A; the second sheet holds only a column x, so reading the
    // wrong sheet would show here.
    EXPECT_EQ(pyhost::repr(eng().getColumns(path("book.xlsx"))), "['城市', '人口']");
    open(path("people_gbk.dbf"), settings("dbf"));
    // The two named records come first, then the generated ones, whose number 0 is even and
    // therefore takes the second of the two alternating names.
    EXPECT_EQ(pyhost::repr(frame(path("people_gbk.dbf"))["NAME"].attr("tolist")()[py::slice(0, 3, 1)]),
              "['张三', '李四', '赵丽华']");
    // the caller's errors: a missing key
    py::dict partial = settings("csv");
    partial.attr("pop")("convert");
    // A missing setting is an error of the calling code, so it comes out as a Python exception and
    // not as an "Exception" answer with a status text.
    EXPECT_THROW(eng().OpenDataFiles(path("cities.csv"), partial), py::error_already_set);
}

// Covers the configurable reader's report on malformed lines, then the rules for opening a path
// that already has a frame.
TEST_F(VaexOpen, CsvReaderStatusWarningsAndReopening) {
    const std::string p = path("bad_lines.csv");
    py::dict params = settings("from_csv", py::str("utf-8"));
    // Lines with too many fields are dropped and reported instead of failing the whole read.
    params["on_bad_lines"] = "warn";
    PyResult r = open(p, params);
    ASSERT_EQ(kind(r), "OK") << status(r);
    EXPECT_EQ(status(r),
              "打开文件操作成功，文件名为：" + p + "\n文件编码为：utf-8\n警告行数为：2\n"
              "Skipping line 3: expected 2 fields, saw 3\nSkipping line 5: expected 2 fields, saw 4\n");
    // The rows 1,2 and 6,7 remain.
    EXPECT_EQ(pyhost::repr(frame(p).attr("shape")), "(2, 2)");

    // a name already open is not read again, whatever the type that leads here
    py::object before = frame(p);
    // The frame came from the configurable reader, and "csv" leads to that reader for this file
    // too, so both types must find it already open. Comparing identity, not content, shows that no
    // second read took place.
    for (const char* type : {"from_csv", "csv"}) {
        r = open(p, settings(type));
        EXPECT_EQ(status(r), "文件已打开，文件名为：" + p + "\n") << type;
        EXPECT_TRUE(frame(p).is(before)) << type;
    }
    // a file the general open takes is read again under "csv", and replaces the frame
    const std::string cities = path("cities.csv");
    ASSERT_EQ(kind(open(cities, settings("from_csv"))), "OK");
    before = frame(cities);
    // "csv" sends this well-formed file to the general open, which does not stop at the registered
    // frame. The status therefore has no encoding or warning lines, unlike one from "from_csv".
    r = open(cities, settings("csv"));
    EXPECT_EQ(status(r), "打开文件操作成功，文件名为：" + cities + "\n");
    // The old frame is still held in before, so a new frame cannot reuse its address and pass for
    // the same object.
    EXPECT_FALSE(frame(cities).is(before));
}

TEST_F(VaexOpen, GbkIsTriedOnceAfterADecodingFailure) {
    // utf-8 chosen for a GBK file: read as gbk, the map as the caller made it
    const std::string gbk = path("cities_gbk.csv");
    py::dict params = settings("from_csv", py::str("utf-8"));
    PyResult r = open(gbk, params);
    ASSERT_EQ(kind(r), "OK") << status(r);
    // The encoding reported is the one that worked, not the one asked for.
    EXPECT_EQ(status(r), "打开文件操作成功，文件名为：" + gbk + "\n文件编码为：gbk\n警告行数为：0\n");
    // A py::dict is a handle to a shared Python object, so the const reference does not stop the
    // engine from changing the caller's entries. The second attempt must leave this one as it was.
    EXPECT_EQ(pyhost::str(params["encoding"]), "utf-8");
    EXPECT_EQ(pyhost::repr(frame(gbk)["城市"].attr("tolist")()), "['北京', '上海', '广州']");

    // bytes neither encoding reads: the first failure is the one reported
    const std::string bad = path("undecodable.csv");
    r = open(bad, settings("from_csv", py::str("utf-8")));
    ASSERT_EQ(kind(r), "Exception");
    EXPECT_EQ(status(r).rfind(bad + "错误，信息:\n", 0), 0u);
    EXPECT_NE(status(r).find("utf"), std::string::npos) << status(r);
    // Together with the check above: the utf-8 error is kept although the gbk attempt failed as
    // well.
    EXPECT_EQ(status(r).find("gbk"), std::string::npos) << status(r);
    // "gbk" chosen: no second attempt
    r = open(bad, settings("from_csv", py::str("gbk")));
    ASSERT_EQ(kind(r), "Exception");
    EXPECT_NE(status(r).find("gbk"), std::string::npos) << status(r);
    // a missing file
    r = open(path("nothing.csv"), settings("from_csv", py::str("utf-8")));
    EXPECT_EQ(status(r), path("nothing.csv") + "错误，信息:\ncannot read " + path("nothing.csv"));
    EXPECT_FALSE(has(bad));
}

// With conversion on, a DuckDB file is written beside the CSV and used again by the next open.
// CloseCsv comes between the opens, because a path still open would be answered as already open
// and never reach the reader.
TEST_F(VaexOpen, ConversionModeKeepsACopyThatReopens) {
    const std::string p = path("cities.csv");
    // The suffix is added to the full name, giving cities.csv.duckdb.
    const std::string copy = p + ".duckdb";
    py::dict params = settings("from_csv", py::str("utf-8"));
    params["convert"] = "True";  // a text leaves the conversion off
    ASSERT_EQ(kind(open(p, params)), "OK");
    EXPECT_FALSE(std::filesystem::exists(copy));
    eng().CloseCsv(p);

    params["convert"] = true;
    PyResult r = open(p, params);
    ASSERT_EQ(kind(r), "OK") << status(r);
    EXPECT_TRUE(std::filesystem::exists(copy));
    eng().CloseCsv(p);
    // Taken after the first conversion. Rows made afresh from the same CSV would look the same, so
    // the write time is what tells reuse from a new conversion.
    const auto made = std::filesystem::last_write_time(copy);
    r = open(p, params);
    ASSERT_EQ(kind(r), "OK") << status(r);
    // The encoding and the warning count are reported on reopening too, in the same form as after
    // reading the CSV.
    EXPECT_EQ(status(r), "打开文件操作成功，文件名为：" + p + "\n文件编码为：utf-8\n警告行数为：0\n");
    EXPECT_EQ(std::filesystem::last_write_time(copy), made);  // read, not made again
    EXPECT_EQ(pyhost::repr(frame(p)["人口"].attr("tolist")()), "[2189, 2487, 1868]");
}

// Several paths become one frame registered under the first path, with rows in the order of the
// list; the other paths get no entry of their own.
TEST_F(VaexOpen, SeveralFilesAsOne) {
    const std::string a = file("a.csv", "k,名\n1,甲\n2,乙\n"), b = file("b.csv", "k,名\n3,丙\n");
    PyResult r = eng().OpenConcatDataFiles({a, b}, settings("open_concat_files"));
    ASSERT_EQ(kind(r), "OK") << status(r);
    EXPECT_EQ(status(r), "拼接打开文件操作成功，拼接的文件有：['" + a + "', '" + b + "']\n已经拼接到第一个的文件：" + a + "\n");
    EXPECT_EQ(pyresult::infoName(r), a);
    EXPECT_EQ(pyhost::repr(frame(a)["名"].attr("tolist")()), "['甲', '乙', '丙']");
    EXPECT_FALSE(has(b));

    // one path with a several-files type is a list of one; the frame is replaced
    for (const char* type : {"many", "export_many", "open_many", " Open_Concat_Files "}) {
        // The same path is opened four times in a row, and each time it must be read again instead
        // of being answered as already open.
        r = open(b, settings(type));
        ASSERT_EQ(kind(r), "OK") << type << status(r);
        EXPECT_EQ(status(r), "拼接打开文件操作成功，拼接的文件有：['" + b + "']\n已经拼接到第一个的文件：" + b + "\n");
    }
    r = eng().OpenConcatDataFiles({b, a}, settings("open_concat_files"));
    // Now b leads: its row 3 comes first, then 1 and 2 from a. The entry for b held one row before
    // and is replaced.
    EXPECT_EQ(pyhost::repr(frame(b)["k"].attr("tolist")()), "[3, 1, 2]");

    // a path that fails fails the whole
    const std::string fresh = file("c.csv", "k\n9\n");
    r = eng().OpenConcatDataFiles({fresh, path("missing.csv")}, settings("open_concat_files"));
    EXPECT_EQ(kind(r), "Exception");
    EXPECT_EQ(status(r).rfind(fresh + "错误，信息:\n", 0), 0u);
    // The first file was readable, yet it must not stay registered when a later one fails.
    EXPECT_FALSE(has(fresh));
    // An empty list has no first path to name in a status, so it throws instead of answering.
    EXPECT_THROW(eng().OpenConcatDataFiles({}, settings("open_concat_files")), std::exception);
}

namespace {

// Pages of the frame the engine read against the rows pandas reads.
constexpr const char* kComparePages = R"PY(
def compare_pages(engine_page, path, encoding, begin, end):
    want = pd.read_csv(path, encoding=encoding).iloc[begin:end].reset_index(drop=True)
    have = engine_page.to_pandas_df()
    pd.testing.assert_frame_equal(have, want, check_dtype=False)
    names = {'int64': 'int64', 'float64': 'float64', 'bool': 'bool', 'object': 'string'}
    return list(engine_page.dtypes) == [names[str(t)] for t in want.dtypes]
)PY";

}  // namespace

// Writes one CSV text in two encodings and compares pages from the start, middle and end with the
// same slices of pandas' own reading.
TEST_F(VaexOpen, PagesAreThoseOfPandas) {
    run(kComparePages);
    std::string text = "编号,姓名,城市,日期,金额,备注,标记\n";
    // Row 0 has an empty name, a quoted city with a comma, an empty amount and a quoted note with
    // a line break and doubled quotes. Row 1 is plain: 1,张1,北京,2024-02-11,1.500000,普通,True. Months
    // stay within 1 to 9 and days within 10 to 19, so every date is valid.
    for (int i = 0; i < 95; ++i) {
        text += std::to_string(i) + "," + (i % 7 == 0 ? "" : "张" + std::to_string(i)) + "," +
                (i % 2 ? "北京" : "\"上海,浦东\"") + ",2024-0" + std::to_string(1 + i % 9) + "-1" +
                std::to_string(i % 10) + "," + (i % 5 == 0 ? "" : std::to_string(i * 1.5)) + "," +
                (i % 11 == 0 ? "\"两行\n备注 \"\"引号\"\"\"" : "普通") + "," + (i % 3 ? "True" : "False") + "\n";
    }
    struct Variant {
        const char* name;
        const char* encoding;
    } variants[] = {{"utf8.csv", "utf-8"}, {"gbk.csv", "gbk"}};
    for (const auto& v : variants) {
        scope_["t"] = text;
        scope_["enc"] = v.encoding;
        scope_["p"] = path(v.name);
        // Written as encoded bytes in binary mode, so the line breaks inside quoted notes reach
        // the file unchanged on any platform.
        run("open(p, 'wb').write(t.encode(enc))");
        const std::string p = path(v.name);
        PyResult r = open(p, settings("from_csv"));
        ASSERT_EQ(kind(r), "OK") << status(r);
        // The page at 80 asks for 20 rows where 15 are left (80 to 94); the slice in compare_pages
        // is cut short in the same way.
        for (long long begin : {0LL, 40LL, 80LL}) {
            py::dict pp;
            pp["begin_row"] = begin;
            pp["show_rows"] = 20;
            pp["go"] = 0;
            r = eng().PandasPageShow(p, pp);
            ASSERT_EQ(kind(r), "OK");
            scope_["page"] = pyresult::get(r, pyresult::kInfo);
            scope_["b"] = begin;
            // Differing values raise inside compare_pages and surface as a Python exception, while
            // differing column types make it return False. Types are compared by name because
            // pandas' object columns, the dates among them, are expected as string.
            EXPECT_TRUE(py("compare_pages(page, p, enc, b, b + 20)").cast<bool>()) << v.name << " at " << begin;
        }
    }
}
