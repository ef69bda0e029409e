// Saving a frame by type word: each written file reads back equal with the
// library's own reader; the formats that need a missing library answer
// "Exception" naming it; the clipboard gets the library's clipboard text; the
// SQLite table name cannot change what the SQL does.
#include "save_fixture.h"
// After the test headers: the window system's headers define short macro names.
#include "myutil/tk.h"

// A namespace of its own: the test program is compiled as one unit.
namespace save_types_test {

namespace {

using savetest::saveParams;

// One row per save. `read` and `expected` are Python expressions evaluated after `path` is bound
// to the written file, so a new format needs a row and no C++ code. `expected` also picks the
// frame to save: exactly "ascii" saves the frame of that name, any other text saves the sample.
struct RoundTrip {
    std::string type;      // the type word as the caller passes it
    std::string file;      // target file name
    std::string encoding;  // encoding given
    // When false the file holds no row labels, so `expected` has to drop them from `df` as well.
    bool index;
    std::string read;      // expression reading `path` back
    std::string expected;  // expression of what must be read: over `df`
    std::string options;   // options of assert_frame_equal
};

TEST_F(SaveTest, EveryTypeWritesAFileThatReadsBackEqual) {
    testutil::TempDir dir;
    const std::string name = dir.file("源.csv");
    putSample(name);
    bind("df", get(name));
    bind("src", py::str(name));  // the table a frame without "---" becomes
    // Stata's default format holds Latin-1 text only, so the sample with its Chinese column name
    // cannot go there; this frame stands in for the dta row.
    put("ascii", "pd.DataFrame({'city': ['Paris', 'Rome', 'Oslo'], 'n': [1, 2, 3], 'x': [1.5, 2.0, -3.25]})");
    bind("ascii", get("ascii"));

    // " CSV " and "XLS" check that blanks and letter case in the type word do not matter, and ""
    // must give a CSV. The html row passes gbk but reads UTF-8, so the given encoding must not
    // reach that file; its droplevel removes the second header row, which pandas adds for the
    // labels' name. The dta row ignores dtypes because Stata has no 64-bit integers. The sqlite
    // row drops the labels, since the table does not store them.
    const std::vector<RoundTrip> table = {
        {"csv", "a.csv", "utf-8", true, "pd.read_csv(path, index_col=0, encoding='utf-8')", "df", ""},
        {"csv", "b.csv", "gbk", true, "pd.read_csv(path, index_col=0, encoding='gbk')", "df", ""},
        {" CSV ", "c.csv", "utf-8", true, "pd.read_csv(path, index_col=0)", "df", ""},
        {"csv", "d.csv", "utf-8", false, "pd.read_csv(path)", "df.reset_index(drop=True)", ""},
        {"txt", "e.txt", "utf-8", true, "pd.read_csv(path, index_col=0)", "df", ""},
        {"", "noext", "utf-8", true, "pd.read_csv(path, index_col=0)", "df", ""},
        {"csv", "f.csv.gz", "utf-8", true, "pd.read_csv(path, index_col=0, compression='gzip')", "df", ""},
        {"xlsx", "g.xlsx", "gbk", true, "pd.read_excel(path, index_col=0, engine='openpyxl')", "df", ""},
        {"XLS", "h.xls", "gbk", true, "pd.read_excel(path, index_col=0, engine='xlrd')", "df", ""},
        {"json", "i.json", "gbk", true, "pd.read_json(path)", "df", "check_names=False"},
        {"html", "j.html", "gbk", true, "pd.read_html(path, encoding='utf-8', index_col=0)[0].droplevel(1, axis=1)",
         "df", "check_names=False"},
        {"xml", "k.xml", "utf-8", true, "pd.read_xml(path).set_index('id')", "df", ""},
        {"h5", "l.h5", "gbk", true, "pd.read_hdf(path, 'zerav')", "df", ""},
        {"hdf5", "m.hdf5", "gbk", true, "pd.read_hdf(path, 'zerav')", "df", ""},
        {"hdf", "n.hdf", "gbk", true, "pd.read_hdf(path, 'zerav')", "df", ""},
        {"pkl", "o.pkl", "gbk", true, "pd.read_pickle(path)", "df", ""},
        {"dta", "p.dta", "gbk", true, "pd.read_stata(path, index_col='index')", "ascii",
         "check_names=False, check_dtype=False"},
        {"sqlite", "q.sqlite", "gbk", true,
         "pd.read_sql('SELECT * FROM \"' + src + '\"', __import__('sqlite3').connect(path))",
         "df.reset_index(drop=True)", ""},
    };
    for (const RoundTrip& c : table) {
        const std::string path = dir.file(c.file);
        const std::string frameName = c.expected == "ascii" ? "ascii" : name;
        PyResult r = eng().SaveDataFiles(frameName, path, saveParams(c.type, c.encoding, c.index));
        // Stops the whole test, since the checks below need the file; a frame that merely reads
        // back different is reported by expectFrameEqual and the loop goes on.
        ASSERT_EQ(pyresult::kind(r), "OK") << c.type << ": " << pyresult::status(r);
        EXPECT_EQ(pyresult::status(r), "保存文件操作成功，文件信息为：" + path + "\n");
        EXPECT_EQ(pyresult::infoName(r), frameName);
        bind("path", py::str(path));
        expectFrameEqual(c.read, c.expected, c.options, "type '" + c.type + "'");
    }
    // ".xls" holds a real xls workbook (an OLE2 container), ".xlsx" a zip.
    EXPECT_EQ(testutil::readFile(dir.file("h.xls")).substr(0, 4), "\xD0\xCF\x11\xE0");
    EXPECT_EQ(testutil::readFile(dir.file("g.xlsx")).substr(0, 2), "PK");
    // The gzip signature. The type word was plain "csv", so the compression can come only from the
    // ".gz" in the file name.
    EXPECT_EQ(testutil::readFile(dir.file("f.csv.gz")).substr(0, 2), "\x1f\x8b");
    // The plain CSV: "," whatever the segment, "\n" line ends, the labels' name first.
    EXPECT_EQ(testutil::readFile(dir.file("a.csv")).rfind("id,城市,n,x\n10,北京,1,1.5\n", 0), 0u);
    // LaTeX: a table in the chosen encoding, long texts whole.
    put("long", "pd.DataFrame({'t': ['北京' + 'x' * 300]})");
    // The text is 302 characters, far past the 50 at which pandas shortens a column for display by
    // default, so a writer that followed the display limit would cut it.
    ASSERT_EQ(pyresult::kind(eng().SaveDataFiles("long", dir.file("r.tex"), saveParams("latex", "gbk"))), "OK");
    bind("path", py::str(dir.file("r.tex")));
    // The backslash is escaped once for C++ and once for Python: four here become the single one
    // of \begin in the file.
    EXPECT_TRUE(py("'\\\\begin{tabular}' in open(path, encoding='gbk').read() and "
                   "'北京' + 'x' * 300 in open(path, encoding='gbk').read()")
                    .cast<bool>());
    // The frame and the registry are untouched.
    EXPECT_EQ(py::len(eng().dataframe_dicts), 3u);
    // Spelled out in full because comparing `df` with the registry's entry could pass even if a
    // save had altered both. Keep it in step with putSample.
    expectFrameEqual("df",
                     "pd.DataFrame({'城市': ['北京', '上海', np.nan, 'a,b \"q\"'], 'n': [1, 2, 3, 4],"
                     " 'x': [1.5, np.nan, -2.25, 0.0]}, index=pd.Index([10, 11, 12, 13], name='id'))");
    expectNoTemps(dir.path());
}

// A temporary name made by adding a suffix to a 255-byte name would itself be too long, so a save
// that wrote its temporary file that way would fail here although the target name is valid.
TEST_F(SaveTest, NamesUpToTheLongestTheFolderTakesAreSaved) {
    // File names of 244 to 255 bytes, the longest the file system allows,
    // ending in whole characters of three bytes or in plain letters.
    testutil::TempDir dir;
    put("f", "pd.DataFrame({'城市': ['北京', '上海'], 'n': [1, 2]})");
    const std::vector<std::pair<std::string, std::string>> types = {
        {"csv", "csv"}, {"xlsx", "xlsx"}, {"json", "json"}, {"h5", "h5"}, {"pkl", "pkl"}, {"sqlite", "db"}};
    int saved = 0;
    for (std::size_t length : {244u, 250u, 255u}) {
        for (const auto& [type, ext] : types) {
            // "数" takes three bytes in UTF-8, so shortening such a name at an arbitrary byte could
            // split a character; "x" gives the same lengths without that risk.
            for (const std::string unit : {"x", "数"}) {
                std::string stem;
                while (stem.size() + unit.size() + 1 + ext.size() <= length) stem += unit;
                // Fills the bytes too few for another whole unit. For length 255 and "csv" the
                // stem needs 251 bytes: 83 times "数" gives 249, then two "y" follow; with "x"
                // nothing is left to fill.
                stem += std::string(length - stem.size() - 1 - ext.size(), 'y');
                const std::string path = dir.file(stem + "." + ext);
                ASSERT_EQ(stem.size() + 1 + ext.size(), length);
                PyResult r = eng().SaveDataFiles("f", path, saveParams(type, "utf-8"));
                EXPECT_EQ(pyresult::kind(r), "OK") << length << " " << type << ": " << pyresult::status(r);
                EXPECT_TRUE(std::filesystem::is_regular_file(path)) << length << " " << type;
                // saved again: the file is replaced
                r = eng().SaveDataFiles("f", path, saveParams(type, "utf-8"));
                EXPECT_EQ(pyresult::kind(r), "OK") << length << " " << type << ": " << pyresult::status(r);
                ++saved;
            }
        }
    }
    // Each combination has its own name, so 3 lengths, 6 types and 2 units must leave exactly 36
    // files. A failed save is counted in `saved` too and would show up as a missing file.
    EXPECT_EQ(savetest::names(dir.path()).size(), static_cast<std::size_t>(saved));
    expectNoTemps(dir.path());
}

TEST_F(SaveTest, HdfKeepsTheOtherKeysAndReplacesItsOwn) {
    testutil::TempDir dir;
    const std::string path = dir.file("store.h5");
    bind("path", py::str(path));
    // to_hdf appends by default, so the second call adds its key beside the first instead of
    // starting a new store.
    pyExec(
        "pd.DataFrame({'k': [7]}).to_hdf(path, key='other')\n"
        "pd.DataFrame({'old': [1, 2]}).to_hdf(path, key='zerav')");
    put("f", "pd.DataFrame({'v': [3.5, 4.5]})");
    ASSERT_EQ(pyresult::kind(eng().SaveDataFiles("f", path, saveParams("hdf5"))), "OK");
    // The column is now `v`, not `old`, so rows left from the earlier frame under this key could
    // not pass.
    expectFrameEqual("pd.read_hdf(path, 'zerav')", "pd.DataFrame({'v': [3.5, 4.5]})");
    expectFrameEqual("pd.read_hdf(path, 'other')", "pd.DataFrame({'k': [7]})");
    expectNoTemps(dir.path());
}

// Renaming a finished temporary file onto the given path would replace the link itself and leave
// real.csv old. The save has to reach the file behind the link and carry its mode over to the new
// content.
TEST_F(SaveTest, AReplacedFileKeepsItsPermissionsAndALinkStaysALink) {
    testutil::TempDir dir;
    namespace fs = std::filesystem;
    put("f", "pd.DataFrame({'v': [1]})");
    testutil::writeFile(dir.file("real.csv"), "old\n");
    fs::permissions(dir.file("real.csv"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(dir.file("sub"));
    // The target is relative to the link's own folder, so resolving it against the working
    // directory would miss real.csv.
    fs::create_symlink("../real.csv", dir.file("sub/link.csv"));
    ASSERT_EQ(pyresult::kind(eng().SaveDataFiles("f", dir.file("sub/link.csv"), saveParams("csv"))), "OK");
    EXPECT_TRUE(fs::is_symlink(dir.file("sub/link.csv")));
    EXPECT_EQ(testutil::readFile(dir.file("real.csv")), ",v\n0,1\n");
    EXPECT_EQ(fs::status(dir.file("real.csv")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    expectNoTemps(dir.path());
    // expectNoTemps does not look into sub-folders, and a temporary file could lie beside the link
    // as well as beside the real file.
    expectNoTemps(dir.file("sub"));
}

// Holds only where Python has no pyarrow installed; with it the orc save could succeed.
TEST_F(SaveTest, FormatsNeedingPyarrowAnswerExceptionNamingIt) {
    testutil::TempDir dir;
    put("f", "pd.DataFrame({'v': [1]})");
    for (const std::string type : {"orc"}) {
        const std::string path = dir.file("x." + type);
        PyResult r = eng().SaveDataFiles("f", path, saveParams(type));
        EXPECT_EQ(pyresult::kind(r), "Exception") << type;
        EXPECT_EQ(pyresult::status(r).rfind("f错误，信息:\n", 0), 0u) << pyresult::status(r);
        EXPECT_NE(pyresult::status(r).find("pyarrow"), std::string::npos) << pyresult::status(r);
        EXPECT_FALSE(pyresult::has(r, "info"));
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Stricter than the check on the target: a leftover temporary file would fail here too.
    EXPECT_TRUE(savetest::names(dir.path()).empty());
}

TEST_F(SaveTest, ClipboardGetsTheLibrarysClipboardText) {
    if (!testutil::ensureTk()) return;
    putSample("f");
    bind("df", get("f"));
    struct Case {
        std::string segment;
        bool index;
        std::string expected;
    };
    // `expected` is evaluated by pandas in the same process, so the clipboard is compared with the
    // library's own text for the same separator and index choice.
    const std::vector<Case> cases = {
        {",", true, "df.to_csv(sep=',', index=True)"},
        {"\t", false, "df.to_csv(sep='\\t', index=False)"},
        // A separator of several characters: the printed table, as the library does.
        {"::", false, "df.to_string(index=False)"},
    };
    for (const Case& c : cases) {
        PyResult r = eng().SaveDataFiles("f", "ignored.txt", saveParams("剪贴板", "gbk", c.index, c.segment));
        ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
        EXPECT_EQ(pyresult::status(r), "保存文件操作成功，文件信息为：ignored.txt\n");
        EXPECT_EQ(tk::call({"clipboard", "get"}), py(c.expected).cast<std::string>()) << c.segment;
    }
    // The name is relative, so a file written by mistake would land in the working directory,
    // where this looks.
    EXPECT_FALSE(std::filesystem::exists("ignored.txt"));
}

TEST_F(SaveTest, SqliteTableNamesAreQuotedAndOtherTablesStay) {
    testutil::TempDir dir;
    const std::string db = dir.file("data.db");
    bind("db", py::str(db));
    // The helpers open a connection per call and close it even when the query fails, so none of
    // them still holds the database when the next save starts. table() doubles any quote in the
    // name, as SQL requires inside a quoted identifier.
    pyExec(
        "import sqlite3\n"
        "con = sqlite3.connect(db)\n"
        "con.execute('CREATE TABLE t (a INTEGER)')\n"
        "con.execute('INSERT INTO t VALUES (42)')\n"
        "con.commit()\n"
        "con.close()\n"
        "def tables():\n"
        "    con = sqlite3.connect(db)\n"
        "    try:\n"
        "        return sorted(r[0] for r in con.execute(\"SELECT name FROM sqlite_master WHERE type='table'\"))\n"
        "    finally:\n"
        "        con.close()\n"
        "def table(name):\n"
        "    con = sqlite3.connect(db)\n"
        "    try:\n"
        "        return pd.read_sql('SELECT * FROM \"' + name.replace('\"', '\"\"') + '\"', con)\n"
        "    finally:\n"
        "        con.close()\n");
    struct Case {
        std::string frame;  // frame name
        std::string table;  // the table it becomes
    };
    // Text after "---" names the table; without "---" the whole frame name does, path included.
    // With nothing after it, the row expects the last path part, dashes kept. In the last two rows
    // a quote or a bracket would end a carelessly quoted name and let the rest run as SQL against
    // t.
    const std::vector<Case> cases = {
        {"C:/d/shop.sqlite---orders", "orders"},
        {"C:/d/shop.sqlite---orders(Select)", "orders(Select)"},
        {"/home/u/sales.csv", "/home/u/sales.csv"},
        {"C:\\d\\book.xlsx---", "book.xlsx---"},
        {"x---t\"; DROP TABLE t; --", "t\"; DROP TABLE t; --"},
        {"x---t]; DELETE FROM t; --", "t]; DELETE FROM t; --"},
    };
    for (const Case& c : cases) {
        // A column name with a quote and a cell with SQL in it put the same strain on the column
        // list and the values.
        put(c.frame, "pd.DataFrame({'a b': [1, 2], '值\"': ['x', \"y'); DROP TABLE t; --\"]})");
        PyResult r = eng().SaveDataFiles(c.frame, db, saveParams("sql"));
        ASSERT_EQ(pyresult::kind(r), "OK") << c.frame << ": " << pyresult::status(r);
        bind("name", py::str(c.table));
        expectFrameEqual("table(name)", "pd.DataFrame({'a b': [1, 2], '值\"': ['x', \"y'); DROP TABLE t; --\"]})", "",
                         c.frame);
    }
    // Saving again replaces the table; the table t and its row are still there.
    put("C:/d/shop.sqlite---orders", "pd.DataFrame({'z': [9]})");
    ASSERT_EQ(pyresult::kind(eng().SaveDataFiles("C:/d/shop.sqlite---orders", db, saveParams("sqlite3"))), "OK");
    expectFrameEqual("table('orders')", "pd.DataFrame({'z': [9]})");
    expectFrameEqual("table('t')", "pd.DataFrame({'a': [42]})");
    // Six cases plus t make seven: saving "orders" a second time must not have added a table.
    EXPECT_EQ(pyhost::str(py("len(tables())")), std::to_string(cases.size() + 1));
    // A name the database cannot hold is refused, and the file stays as it was.
    const std::string before = testutil::readFile(db);
    // The explicit length keeps the zero byte; built from the bare literal the name would end at
    // "x---a", which is a valid table name.
    put(std::string("x---a\0b", 7), "pd.DataFrame({'z': [1]})");
    PyResult r = eng().SaveDataFiles(std::string("x---a\0b", 7), db, saveParams("sqlite"));
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(testutil::readFile(db), before);
    expectNoTemps(dir.path());
}

}  // namespace

}  // namespace save_types_test
