// Cut saving: whole, by a number of pieces, by a key column. File names, piece
// sizes, key values that are not safe as names, rows without a key, counts
// that are refused, and a cut that fails on the way.
#include "save_fixture.h"

namespace {

using savetest::cutParams;
using savetest::names;

class CutSave : public SaveTest {
protected:
    // Row labels of a CSV piece written with its labels.
    std::string labels(const std::string& path) {
        bind("path", py::str(path));
        return pyhost::str(py("pd.read_csv(path, index_col=0).index.tolist()"));
    }
};

TEST_F(CutSave, ByCountNamesPiecesFromZeroAndGivesTheRestToTheLast) {
    struct Case {
        long long rows, cut;
        std::vector<long long> sizes;
    };
    const std::vector<Case> cases = {
        {10, 3, {3, 3, 4}},
        {11, 4, {2, 2, 2, 5}},
        {100, 30, std::vector<long long>(29, 3)},
        {3, 3, {1, 1, 1}},
    };
    for (Case c : cases) {
        if (c.rows == 100) c.sizes.push_back(13);
        testutil::TempDir dir;
        put("f", "pd.DataFrame({'v': range(" + std::to_string(c.rows) + ")}, index=range(100, " +
                     std::to_string(100 + c.rows) + "))");
        const std::string stem = dir.file("sales");
        PyResult r = eng().cutSavetoCsvorExcel("f", stem, cutParams("csv", c.cut));
        ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
        EXPECT_EQ(pyresult::status(r), "保存文件操作成功，文件信息为：" + stem + "_序号.csv\n");
        EXPECT_EQ(pyresult::infoName(r), "f");
        EXPECT_EQ(names(dir.path()).size(), c.sizes.size());
        long long first = 100;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            const std::string piece = stem + "_" + std::to_string(i) + ".csv";
            ASSERT_TRUE(std::filesystem::exists(piece)) << piece;
            // Consecutive rows, with the frame's own labels.
            std::string expected = "[";
            for (long long k = 0; k < c.sizes[i]; ++k) expected += (k ? ", " : "") + std::to_string(first + k);
            EXPECT_EQ(labels(piece), expected + "]") << c.rows << "/" << c.cut << " piece " << i;
            first += c.sizes[i];
        }
    }
}

TEST_F(CutSave, AZeroOrNegativeCountIsRefusedAndWritesNothing) {
    testutil::TempDir dir;
    put("f", "pd.DataFrame({'v': range(10)})");
    for (long long cut : {0LL, -1LL, -3LL}) {
        PyResult r = eng().cutSavetoCsvorExcel("f", dir.file("s"), cutParams("csv", cut));
        EXPECT_EQ(pyhost::repr(r),
                  pyhost::repr(py::dict(
                      py::arg("result") = "Exception",
                      py::arg("status") = "f错误，信息:\n分割文件的数量必须是正整数：" + std::to_string(cut) + "\n")));
    }
    EXPECT_TRUE(names(dir.path()).empty());
}

TEST_F(CutSave, MorePiecesThanRowsAreRefusedAndWriteNothing) {
    testutil::TempDir dir;
    struct Case {
        long long rows;
        std::string cut;  // the count as the dialog reads it: any whole number
    };
    for (const Case& c : std::vector<Case>{{2, "3"}, {0, "2"}, {10, "11"}, {10, "10**30"}}) {
        put("f", "pd.DataFrame({'v': range(" + std::to_string(c.rows) + ")})");
        py::dict p = cutParams("csv", 1);
        p["cut"] = py(c.cut);
        PyResult r = eng().cutSavetoCsvorExcel("f", dir.file("s"), p);
        EXPECT_EQ(pyresult::status(r), "f错误，信息:\n分割文件的数量多于数据的行数（行数、分割数量）：" +
                                           std::to_string(c.rows) + ", " + pyhost::str(py(c.cut)) + "\n");
        EXPECT_EQ(pyresult::kind(r), "Exception");
    }
    // a count below 1 that no whole number type holds
    put("f", "pd.DataFrame({'v': range(10)})");
    py::dict p = cutParams("csv", 1);
    p["cut"] = py("-10**30");
    EXPECT_EQ(pyresult::status(eng().cutSavetoCsvorExcel("f", dir.file("s"), p)),
              "f错误，信息:\n分割文件的数量必须是正整数：-" + std::string("1") + std::string(30, '0') + "\n");
    EXPECT_TRUE(names(dir.path()).empty());
}

TEST_F(CutSave, KeyValuesBecomeSafeNamesInTheChosenFolder) {
    testutil::TempDir dir;
    const std::filesystem::path out = dir.path() / "out";
    std::filesystem::create_directory(out);
    put("f",
        "pd.DataFrame({'city': ['Beijing', 'Shanghai', np.nan, '../x', 'a/b', 'CON', 'a_b', 'Beijing', '..', None,"
        " 'c:d*e?', ''], 'v': range(12)})");
    const std::string stem = (out / "sales").string();
    PyResult r = eng().cutSavetoCsvorExcel("f", stem, cutParams("csv", 1, "city"));
    ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
    EXPECT_EQ(pyresult::status(r), "保存文件操作成功，文件信息为：" + stem + "_city.csv\n");
    // Nothing outside the chosen folder, no sub-folder; one piece per value,
    // "a/b" and "a_b" kept apart, the rows without a city in a piece of their own.
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"out"});
    EXPECT_EQ(names(out), (std::vector<std::string>{"sales_...csv", "sales_.._x.csv", "sales_.csv", "sales_Beijing.csv",
                                                    "sales_CON.csv", "sales_Shanghai.csv", "sales_a_b.csv",
                                                    "sales_a_b_2.csv", "sales_c_d_e_.csv", "sales_nan.csv"}));
    EXPECT_EQ(labels((out / "sales_Beijing.csv").string()), "[0, 7]");
    EXPECT_EQ(labels((out / "sales_nan.csv").string()), "[2, 9]");
    EXPECT_EQ(labels((out / "sales_a_b.csv").string()), "[4]");
    EXPECT_EQ(labels((out / "sales_a_b_2.csv").string()), "[6]");
    // Every row is in exactly one piece.
    bind("out", py::str(out.string()));
    pyExec("import os");
    EXPECT_EQ(pyhost::str(py("sorted(sum((pd.read_csv(os.path.join(out, n), index_col=0).index.tolist()"
                             " for n in os.listdir(out)), []))")),
              "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]");
}

TEST_F(CutSave, KeyCutNamesNumbersAsTheyPrintAndWritesWorkbooks) {
    testutil::TempDir dir;
    put("f", "pd.DataFrame({'k': [1.5, 2.0, 1.5], 'v': ['a', 'b', 'c']})");
    ASSERT_EQ(pyresult::kind(eng().cutSavetoCsvorExcel("f", dir.file("s"), cutParams("csv", 1, "k"))), "OK");
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"s_1.5.csv", "s_2.0.csv"}));
    // Workbooks: real xls content under .xls, read back equal.
    ASSERT_EQ(pyresult::kind(eng().cutSavetoCsvorExcel("f", dir.file("w"), cutParams("xls", 1, "k"))), "OK");
    EXPECT_EQ(testutil::readFile(dir.file("w_1.5.xls")).substr(0, 4), "\xD0\xCF\x11\xE0");
    bind("path", py::str(dir.file("w_1.5.xls")));
    expectFrameEqual("pd.read_excel(path, index_col=0, engine='xlrd')",
                     "pd.DataFrame({'k': [1.5, 1.5], 'v': ['a', 'c']}, index=[0, 2])");
    ASSERT_EQ(pyresult::kind(eng().cutSavetoCsvorExcel("f", dir.file("x"), cutParams("xlsx", 2))), "OK");
    bind("path", py::str(dir.file("x_1.xlsx")));
    expectFrameEqual("pd.read_excel(path, index_col=0)",
                     "pd.DataFrame({'k': [2.0, 1.5], 'v': ['b', 'c']}, index=[1, 2])");
    // A count other than 1 cuts by count whatever the key.
    testutil::TempDir other;
    ASSERT_EQ(pyresult::kind(eng().cutSavetoCsvorExcel("f", other.file("c"), cutParams("csv", 2, "k"))), "OK");
    EXPECT_EQ(names(other.path()), (std::vector<std::string>{"c_0.csv", "c_1.csv"}));
    // A key column that does not exist.
    PyResult r = eng().cutSavetoCsvorExcel("f", other.file("c"), cutParams("csv", 1, "nope"));
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(names(other.path()), (std::vector<std::string>{"c_0.csv", "c_1.csv"}));
}

TEST_F(CutSave, WholeFrameWritesOneFileOrHandsOtherTypesToTheSave) {
    testutil::TempDir dir;
    put("f", "pd.DataFrame({'v': [1, 2]}, index=['a', 'b'])");
    bind("d", py::str(dir.str()));
    // csv: exactly stem + ".csv", with the platform's line ending.
    ASSERT_EQ(pyresult::kind(eng().cutSavetoCsvorExcel("f", dir.file("s"), cutParams("csv", 1))), "OK");
    EXPECT_EQ(testutil::readFile(dir.file("s.csv")), ",v\na,1\nb,2\n");
    // Other words go to the save by type: JSON here, in the dialog's encoding.
    PyResult r = eng().cutSavetoCsvorExcel("f", dir.file("s"), cutParams("json", 1));
    EXPECT_EQ(pyresult::status(r), "保存文件操作成功，文件信息为：" + dir.file("s.json") + "\n");
    expectFrameEqual("pd.read_json(d + '/s.json')", "pd.DataFrame({'v': [1, 2]}, index=['a', 'b'])");
    // "CSV" is not "csv" here: the save by type writes it (comma-separated).
    ASSERT_EQ(pyresult::kind(eng().cutSavetoCsvorExcel("f", dir.file("u"), cutParams("CSV", 1, "", "gbk"))), "OK");
    EXPECT_EQ(testutil::readFile(dir.file("u.CSV")), ",v\na,1\nb,2\n");
    // With a cut, any other word still writes comma-separated pieces.
    ASSERT_EQ(pyresult::kind(eng().cutSavetoCsvorExcel("f", dir.file("j"), cutParams("json", 2))), "OK");
    EXPECT_EQ(testutil::readFile(dir.file("j_1.json")), ",v\nb,2\n");
}

TEST_F(CutSave, AFailureOnTheWayWritesNoPieceAndKeepsEarlierOnes) {
    testutil::TempDir dir;
    // An earlier cut left these.
    testutil::writeFile(dir.file("s_Paris.csv"), "old Paris\n");
    testutil::writeFile(dir.file("s_Rome.csv"), "old Rome\n");
    const auto before = savetest::snapshot(dir.path());
    // The second piece cannot be written in GBK.
    put("f", "pd.DataFrame({'city': ['Paris', 'Rome', 'Oslo'], 'price': ['1 ¥', '2 €', '3']})");
    PyResult r = eng().cutSavetoCsvorExcel("f", dir.file("s"), cutParams("csv", 1, "city", "gbk"));
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(savetest::changed(before, savetest::snapshot(dir.path())), "");
    r = eng().cutSavetoCsvorExcel("f", dir.file("s"), cutParams("csv", 3, "", "gbk"));
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(savetest::changed(before, savetest::snapshot(dir.path())), "");
    // A frame that is not open.
    EXPECT_EQ(pyresult::kind(eng().cutSavetoCsvorExcel("none", dir.file("s"), cutParams("csv", 2))), "Exception");
    EXPECT_EQ(savetest::changed(before, savetest::snapshot(dir.path())), "");
    // The same cut in UTF-8 replaces them.
    ASSERT_EQ(pyresult::kind(eng().cutSavetoCsvorExcel("f", dir.file("s"), cutParams("csv", 1, "city"))), "OK");
    EXPECT_EQ(testutil::readFile(dir.file("s_Rome.csv")), ",city,price\n1,Rome,2 €\n");
    expectNoTemps(dir.path());
}

}  // namespace
