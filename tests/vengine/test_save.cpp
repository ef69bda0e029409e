// Saving out-of-core frames: every offered type read back by pandas equal to
// the frame, and the cut saves (whole, by key, by count) with their names.
#include <filesystem>
#include <functional>

#include "vengine_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFrame =
    "pd.DataFrame({'id': [3, 1, 2, 1, 5], 'key': ['乙', '甲', 'a/b', None, '甲'], 'val': [1.5, None, 2.5, 0.5, 4.0]})";

py::dict saveParams(const std::string& type) {
    py::dict p;
    p["file_type"] = type;
    p["header"] = 1;
    p["encoding"] = "gbk";
    p["index"] = true;
    p["segment"] = ",";
    p["lineterminator"] = "\n";
    return p;
}

py::dict cutParams(const std::string& ext, const py::object& cut, const std::string& key) {
    py::dict p;
    p["to_ext"] = ext;
    p["ext"] = ext;
    p["encoding"] = "utf-8";
    p["header"] = 1;
    p["index"] = false;
    p["cut"] = cut;
    p["cut_key"] = key;
    return p;
}

}  // namespace

class VaexSave : public VaexTest {
protected:
    void SetUp() override {
        VaexTest::SetUp();
        eng().dataframe_dicts["t"] = py(std::string("vaex.from_pandas(") + kFrame + ")");
        scope_["want"] = py(kFrame);
    }
    // The file read back, compared with the frame as pandas holds it.
    void expectSame(const std::string& readBack, const std::string& what) {
        run("got = " + readBack);
        EXPECT_EQ(pyhost::repr(py("got.columns.tolist()")), "['id', 'key', 'val']") << what;
        EXPECT_EQ(pyhost::repr(py("got.fillna('-').values.tolist()")), pyhost::repr(py("want.fillna('-').values.tolist()")))
            << what;
    }
};

TEST_F(VaexSave, EveryTypeReadsBackEqual) {
    struct Case {
        const char* type;
        const char* file;
        const char* read;  // {p} is the path
    };
    const Case cases[] = {
        {"csv", "a.csv", "pd.read_csv(p)"},
        {" CSV ", "b.csv", "pd.read_csv(p)"},
        {"parquet", "c.parquet", "vaex.open(p).to_pandas_df()"},
        {"json", "d.json", "pd.read_json(p, orient='records')"},
        {"hdf5", "e.hdf5", "pd.read_hdf(p)"},
        {"xlsx", "f.xlsx", "pd.read_excel(p, index_col=0)"},
        {"xls", "g.xls", "pd.read_excel(p, index_col=0)"},
        {"export_csv", "h.export_csv", "pd.read_csv(p, encoding='gbk', index_col=0)"},
        {"export_csv_pandas", "i.csv", "pd.read_csv(p)"},
        {"export_parquet", "j.parquet", "vaex.open(p).to_pandas_df()"},
        {"export_json", "k.json", "pd.read_json(p, orient='records')"},
        {"export_hdf5", "l.h5", "pd.read_hdf(p)"},
    };
    for (const auto& c : cases) {
        const std::string p = path(c.file);
        PyResult r = eng().SaveDataFiles("t", p, saveParams(c.type));
        ASSERT_EQ(kind(r), "OK") << c.type << "\n" << status(r);
        EXPECT_EQ(status(r), "保存文件操作成功，文件信息为：" + p + "\n");
        EXPECT_EQ(pyresult::infoName(r), "t");
        scope_["p"] = p;
        expectSame(c.read, c.type);
    }
    // nothing but the files themselves is left in the folder
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir_.str())) files += entry.is_regular_file();
    EXPECT_EQ(files, std::size(cases));
}

TEST_F(VaexSave, TypesTheLibraryCannotWriteFailAndLeaveTheTargetAlone) {
    const std::string kept = file("old.arrow", "old content");
    for (const char* type : {"arrow", "export_feather", "fits", "xyz"}) {
        PyResult r = eng().SaveDataFiles("t", kept, saveParams(type));
        EXPECT_EQ(kind(r), "Exception") << type;
        EXPECT_EQ(status(r).rfind("t错误，信息:\n", 0), 0u) << status(r);
        EXPECT_EQ(testutil::readFile(kept), "old content") << type;
    }
    EXPECT_NE(status(eng().SaveDataFiles("t", kept, saveParams("arrow"))).find("pyarrow"), std::string::npos);
    // a pandas frame of the registry cannot go through the library's writers
    eng().dataframe_dicts["p"] = py(kFrame);
    EXPECT_EQ(kind(eng().SaveDataFiles("p", path("p.csv"), saveParams("csv"))), "Exception");
}

TEST_F(VaexSave, CutSavesWholeByKeyAndByCount) {
    const std::string stem = path("out");
    // whole
    PyResult r = eng().cutSavetoCsvorExcel("t", stem, cutParams("csv", py::int_(1), ""));
    ASSERT_EQ(kind(r), "OK") << status(r);
    EXPECT_EQ(status(r), "保存文件操作成功，文件信息为：" + stem + ".csv\n");
    scope_["p"] = stem + ".csv";
    expectSame("pd.read_csv(p)", "whole");

    // by key: one file per value; a separator in a value stays in the folder;
    // rows without a key get a file of their own
    r = eng().cutSavetoCsvorExcel("t", stem, cutParams("txt", py::int_(1), "key"));
    ASSERT_EQ(kind(r), "OK") << status(r);
    EXPECT_EQ(status(r), "保存文件操作成功，文件信息为：" + stem + "_key.txt\n");
    struct Piece {
        const char* file;
        const char* ids;
    };
    for (const Piece& piece : {Piece{"out_甲.txt", "[1, 5]"}, Piece{"out_乙.txt", "[3]"}, Piece{"out_a_b.txt", "[2]"},
                               Piece{"out_None.txt", "[1]"}}) {
        scope_["p"] = path(piece.file);
        ASSERT_TRUE(fs::exists(path(piece.file))) << piece.file;
        EXPECT_EQ(pyhost::repr(py("pd.read_csv(p)['id'].tolist()")), piece.ids) << piece.file;
    }
    EXPECT_FALSE(fs::exists(path("out_a")));

    // by count, the last piece taking the rest; a key is ignored
    r = eng().cutSavetoCsvorExcel("t", stem, cutParams("parquet", py::int_(2), "key"));
    ASSERT_EQ(kind(r), "OK") << status(r);
    EXPECT_EQ(status(r), "保存文件操作成功，文件信息为：" + stem + "_序号.parquet\n");
    scope_["p"] = path("out_0.parquet");
    EXPECT_EQ(pyhost::repr(py("vaex.open(p)['id'].tolist()")), "[3, 1]");
    scope_["p"] = path("out_1.parquet");
    EXPECT_EQ(pyhost::repr(py("vaex.open(p)['id'].tolist()")), "[2, 1, 5]");

    // more pieces than rows: the first pieces have no rows, the last all of them
    r = eng().cutSavetoCsvorExcel("t", path("many"), cutParams("csv", py::int_(7), ""));
    ASSERT_EQ(kind(r), "OK") << status(r);
    scope_["p"] = path("many_0.csv");
    EXPECT_EQ(pyhost::repr(py("len(pd.read_csv(p))")), "0");
    scope_["p"] = path("many_6.csv");
    EXPECT_EQ(pyhost::repr(py("len(pd.read_csv(p))")), "5");

    // workbooks
    r = eng().cutSavetoCsvorExcel("t", path("book"), cutParams("xlsx", py::int_(1), ""));
    ASSERT_EQ(kind(r), "OK") << status(r);
    scope_["p"] = path("book.xlsx");
    expectSame("pd.read_excel(p)", "workbook");
}

TEST_F(VaexSave, CountsBelowOneWriteNothingAndFail) {
    for (int cut : {0, -2}) {
        PyResult r = eng().cutSavetoCsvorExcel("t", path("none"), cutParams("csv", py::int_(cut), ""));
        EXPECT_EQ(kind(r), "Exception") << cut;
        EXPECT_EQ(status(r).rfind("t错误，信息:\n分割文件的数量必须是正整数：", 0), 0u) << status(r);
    }
    EXPECT_TRUE(fs::is_empty(dir_.str()));
    // the keys are the caller's to give
    py::dict p = cutParams("csv", py::int_(1), "");
    p.attr("pop")("cut_key");
    EXPECT_THROW(eng().cutSavetoCsvorExcel("t", path("x"), p), py::error_already_set);
}
