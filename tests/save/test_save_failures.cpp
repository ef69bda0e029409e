// Saves that cannot succeed: each answers "Exception", every file that existed
// before is unchanged byte for byte, and no temporary file is left.
//
// A read-only folder and a full disk are real: a tmpfs is mounted for the test
// (and remounted read-only for the first). That needs root, which the test
// command has; elsewhere those cases are skipped.
#include "save_fixture.h"

namespace {

using savetest::saveParams;
using savetest::snapshot;

// The types that write a file, with the name of an old file of that type.
const std::vector<std::pair<std::string, std::string>> kFileTypes = {
    {"csv", "old.csv"},   {"xlsx", "old.xlsx"}, {"xls", "old.xls"},   {"json", "old.json"},
    {"html", "old.html"}, {"xml", "old.xml"},   {"latex", "old.tex"}, {"h5", "old.h5"},
    {"pkl", "old.pkl"},   {"dta", "old.dta"},   {"sqlite", "old.db"},
};

class SaveFailure : public SaveTest {
protected:
    // Old files of every type in dir, written by the library itself.
    void writeOldFiles(const std::filesystem::path& dir) {
        bind("d", py::str(dir.string()));
        pyExec(
            "import os, sqlite3\n"
            "o = pd.DataFrame({'old': [1, 2]})\n"
            "o.to_csv(os.path.join(d, 'old.csv'))\n"
            "o.to_excel(os.path.join(d, 'old.xlsx'))\n"
            "open(os.path.join(d, 'old.xls'), 'wb').write(b'old xls bytes')\n"
            "o.to_json(os.path.join(d, 'old.json'))\n"
            "o.to_html(os.path.join(d, 'old.html'))\n"
            "o.to_xml(os.path.join(d, 'old.xml'))\n"
            "open(os.path.join(d, 'old.tex'), 'w').write('old tex')\n"
            "o.to_hdf(os.path.join(d, 'old.h5'), key='zerav')\n"
            "o.to_pickle(os.path.join(d, 'old.pkl'))\n"
            "o.to_stata(os.path.join(d, 'old.dta'))\n"
            "con = sqlite3.connect(os.path.join(d, 'old.db'))\n"
            "o.to_sql('big', con)\n"
            "con.close()\n");
    }
    // Saves frame over each old file; each must fail and change nothing.
    void expectEveryTypeFails(const std::string& frame, const std::filesystem::path& dir, const std::string& why) {
        const auto before = snapshot(dir);
        for (const auto& [type, file] : kFileTypes) {
            PyResult r = eng().SaveDataFiles(frame, (dir / file).string(), saveParams(type, "utf-8"));
            EXPECT_EQ(pyresult::kind(r), "Exception") << why << ", " << type;
            EXPECT_EQ(pyresult::status(r).rfind(frame + "错误，信息:\n", 0), 0u) << pyresult::status(r);
        }
        EXPECT_EQ(savetest::changed(before, snapshot(dir)), "") << why;
    }
};

TEST_F(SaveFailure, AFolderThatDoesNotExistOrCannotHoldFiles) {
    testutil::TempDir dir;
    put("f", "pd.DataFrame({'v': [1, 2]})");
    const std::vector<std::pair<std::string, std::string>> targets = {
        {"missing folder", dir.file("none/x.csv")},
        {"missing folder, sqlite", dir.file("none/x.db")},
        {"missing folder, hdf5", dir.file("none/x.h5")},
        {"a folder of the kernel's", "/proc/zerav-save-test.csv"},
    };
    for (const auto& [why, target] : targets) {
        const std::string ext = target.substr(target.rfind('.') + 1);
        PyResult r = eng().SaveDataFiles("f", target, saveParams(ext == "db" ? "sqlite" : ext));
        EXPECT_EQ(pyresult::kind(r), "Exception") << why;
        EXPECT_FALSE(std::filesystem::exists(target)) << why;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
    // A folder where the file should be.
    std::filesystem::create_directory(dir.file("taken.csv"));
    EXPECT_EQ(pyresult::kind(eng().SaveDataFiles("f", dir.file("taken.csv"), saveParams("csv"))), "Exception");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.csv")));
    expectNoTemps(dir.path());
}

TEST_F(SaveFailure, AReadOnlyFolderKeepsItsFiles) {
    savetest::SmallDisk disk("4m");
    if (!disk.ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
    writeOldFiles(disk.path());
    ASSERT_TRUE(disk.makeReadOnly());
    put("f", "pd.DataFrame({'v': [1, 2]})");
    expectEveryTypeFails("f", disk.path(), "read-only folder");
}

TEST_F(SaveFailure, AFullDiskKeepsTheOldFiles) {
    savetest::SmallDisk disk("128k");
    if (!disk.ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
    writeOldFiles(disk.path());
    // Far more than the space left, in texts that do not compress away.
    put("big",
        "pd.DataFrame({'v': np.arange(300.0), 't': [np.random.default_rng(i).bytes(800).hex() + '文字'"
        " for i in range(300)]})");
    expectEveryTypeFails("big", disk.path(), "full disk");
    expectNoTemps(disk.path());
    // The pieces of a cut save: none is written when the disk fills on the way.
    const auto before = snapshot(disk.path());
    PyResult r = eng().cutSavetoCsvorExcel("big", disk.file("old"), savetest::cutParams("csv", 3));
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(savetest::changed(before, snapshot(disk.path())), "");
}

TEST_F(SaveFailure, ADatabaseSaveOnAFullDiskLeavesNoJournal) {
    savetest::SmallDisk disk("4m");
    if (!disk.ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
    // Far more than the disk holds: the database writes its journal on the way.
    put("big",
        "pd.DataFrame({'v': np.arange(4000.0), 't': [np.random.default_rng(i).bytes(800).hex() for i in range(4000)]})");
    bind("d", py::str(disk.path().string()));
    pyExec(
        "import os, sqlite3\n"
        "con = sqlite3.connect(os.path.join(d, 'old.db'))\n"
        "pd.DataFrame({'old': range(300)}).to_sql('t', con)\n"
        "con.close()\n");
    const auto before = snapshot(disk.path());
    for (const char* target : {"new.db", "old.db"}) {
        PyResult r = eng().SaveDataFiles("big", disk.file(target), saveParams("sqlite"));
        EXPECT_EQ(pyresult::kind(r), "Exception") << target;
        EXPECT_EQ(savetest::names(disk.path()), std::vector<std::string>{"old.db"}) << target;
    }
    EXPECT_EQ(savetest::changed(before, snapshot(disk.path())), "");
}

TEST_F(SaveFailure, TextTheEncodingCannotHoldFailsCleanly) {
    testutil::TempDir dir;
    writeOldFiles(dir.path());
    put("euro", "pd.DataFrame({'price': ['12 €', '5 ¥'], 'n': [1, 2]})");
    const auto before = snapshot(dir.path());
    // The plain save's GBK: the euro sign has no GBK form.
    PyResult r = eng().SaveDataFiles("euro", dir.file("old.csv"), saveParams("csv", "gbk"));
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_NE(pyresult::status(r).find("'gbk' codec can't encode character '\\u20ac'"), std::string::npos)
        << pyresult::status(r);
    // It says where the first such value is: row label, column, value.
    EXPECT_NE(pyresult::status(r).find("\n所选编码无法保存的第一个值（行、列、值）： 0, 'price', '12 €'\n"),
              std::string::npos)
        << pyresult::status(r);
    EXPECT_EQ(pyresult::kind(eng().SaveDataFiles("euro", dir.file("old.tex"), saveParams("latex", "gbk"))),
              "Exception");
    EXPECT_EQ(pyresult::kind(eng().SaveDataFiles("euro", dir.file("old.csv"), saveParams("csv", "ascii"))),
              "Exception");
    // Stata's default format holds Latin-1 text only.
    EXPECT_EQ(pyresult::kind(eng().SaveDataFiles("euro", dir.file("old.dta"), saveParams("dta"))), "Exception");
    EXPECT_EQ(savetest::changed(before, snapshot(dir.path())), "");
    // The same frame in an encoding that holds it.
    ASSERT_EQ(pyresult::kind(eng().SaveDataFiles("euro", dir.file("old.csv"), saveParams("csv", "utf-8"))), "OK");
    EXPECT_EQ(testutil::readFile(dir.file("old.csv")), ",price,n\n0,12 €,1\n1,5 ¥,2\n");
}

TEST_F(SaveFailure, AValueAWorkbookCannotHoldIsNamed) {
    // Control characters have no place in a worksheet: the writer's own
    // exception carries no text, so the message names it and the first value.
    testutil::TempDir dir;
    writeOldFiles(dir.path());
    const auto before = snapshot(dir.path());
    put("ctl", "pd.DataFrame({'t': ['ok', 'a\\x01b'], 'n': [1, 2]}, index=[10, 11])");
    put("label", "pd.DataFrame({'t\\x02': ['ok']})");
    const std::string where = "IllegalCharacterError\n工作表无法保存的第一个值（行、列、值）： ";
    PyResult r = eng().SaveDataFiles("ctl", dir.file("old.xlsx"), saveParams("xlsx"));
    EXPECT_EQ(pyresult::status(r), "ctl错误，信息:\n" + where + "11, 't', 'a\\x01b'\n");
    r = eng().SaveDataFiles("label", dir.file("old.xlsx"), saveParams("xlsx"));
    EXPECT_EQ(pyresult::status(r), "label错误，信息:\n" + where + "'', 't\\x02', 't\\x02'\n");
    // the pieces of a cut save into workbooks
    r = eng().cutSavetoCsvorExcel("ctl", dir.file("old"), savetest::cutParams("xlsx", 2));
    EXPECT_EQ(pyresult::status(r), "ctl错误，信息:\n" + where + "11, 't', 'a\\x01b'\n");
    EXPECT_EQ(savetest::changed(before, snapshot(dir.path())), "");
    expectNoTemps(dir.path());
}

TEST_F(SaveFailure, AWriterThatFailsHalfwayOrAnUnfitOldFileChangesNothing) {
    testutil::TempDir dir;
    writeOldFiles(dir.path());
    const auto before = snapshot(dir.path());
    // A cell the pickle writer cannot hold: it fails after writing part of the file.
    put("lambda", "pd.DataFrame({'v': [1] * 50000 + [lambda: 0]})");
    EXPECT_EQ(pyresult::kind(eng().SaveDataFiles("lambda", dir.file("old.pkl"), saveParams("pkl"))), "Exception");
    // A workbook too large for the xls format.
    put("tall", "pd.DataFrame({'v': range(70000)})");
    EXPECT_EQ(pyresult::kind(eng().SaveDataFiles("tall", dir.file("old.xls"), saveParams("xls"))), "Exception");
    // Appending to, or adding a table to, a file of another kind.
    put("f", "pd.DataFrame({'v': [1, 2]})");
    EXPECT_EQ(pyresult::kind(eng().SaveDataFiles("f", dir.file("old.csv"), saveParams("h5"))), "Exception");
    EXPECT_EQ(pyresult::kind(eng().SaveDataFiles("f", dir.file("old.csv"), saveParams("sqlite"))), "Exception");
    // A frame that is not open.
    PyResult r = eng().SaveDataFiles("nothing", dir.file("old.csv"), saveParams("csv"));
    EXPECT_EQ(pyhost::repr(r), pyhost::repr(py::dict(py::arg("result") = "Exception",
                                                     py::arg("status") = "nothing错误，信息:\n'nothing'\n")));
    EXPECT_EQ(savetest::changed(before, snapshot(dir.path())), "");
}

TEST_F(SaveFailure, ADatabaseInUseIsNotReplaced) {
    testutil::TempDir dir;
    const std::string db = dir.file("live.db");
    bind("db", py::str(db));
    // Another connection holds the database in write-ahead-log mode with a
    // committed change still in its log.
    pyExec(
        "import sqlite3\n"
        "live = sqlite3.connect(db)\n"
        "live.execute('PRAGMA journal_mode=WAL')\n"
        "live.execute('PRAGMA wal_autocheckpoint=0')\n"
        "live.execute('CREATE TABLE t (a)')\n"
        "live.execute('INSERT INTO t VALUES (1)')\n"
        "live.commit()\n");
    const auto before = snapshot(dir.path());
    put("f", "pd.DataFrame({'v': [1, 2]})");
    PyResult r = eng().SaveDataFiles("f", db, saveParams("sqlite"));
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_NE(pyresult::status(r).find("in use"), std::string::npos) << pyresult::status(r);
    EXPECT_EQ(savetest::changed(before, snapshot(dir.path())), "");
    pyExec("live.close()");
    // Once the other program has let go, the table is added and t stays.
    r = eng().SaveDataFiles("f", db, saveParams("sqlite"));
    ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
    pyExec(
        "def q(sql):\n"
        "    con = sqlite3.connect(db)\n"
        "    try:\n"
        "        return con.execute(sql).fetchall()\n"
        "    finally:\n"
        "        con.close()\n");
    EXPECT_EQ(pyhost::str(py("sorted(q('SELECT name FROM sqlite_master'))")), "[('f',), ('t',)]");
    EXPECT_EQ(pyhost::str(py("q('SELECT a FROM t')")), "[(1,)]");
    EXPECT_EQ(savetest::names(dir.path()), std::vector<std::string>{"live.db"});
}

}  // namespace
