// Under "V", the plain save and the advanced (cut) save from the tool bar:
// the file picker and the save-settings dialog answered through their
// widgets, the files read back, the status the window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "vwindow_fixture.h"

using namespace ctltest;
using namespace vwindow;

namespace {

// A written file read back as CSV text (no row labels): the types by the
// reader named.
std::string readBack(const std::string& reader, const std::string& path) {
    py::gil_scoped_acquire gil;
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    scope["pd"] = py::module_::import("pandas");
    scope["vaex"] = duckmodule::import();
    scope["path"] = path;
    return pyhost::str(pyhost::run(reader + ".to_csv(index=False)", "eval", scope, scope));
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The save-settings dialog answered: type, pieces, key column (shown texts).
std::shared_ptr<Expect> cutSettings(const std::string& type, const std::string& pieces, const std::string& key) {
    return onDialog("保存文件设置", [=](const std::string& top) {
        const auto boxes = widgets(top, "TCombobox");
        setText(boxes.at(0), type);
        setText(boxes.at(3), pieces);
        setText(boxes.at(4), key);
        tcl().call({button(top, "确定"), "invoke"});
    });
}

}  // namespace

TEST(VaexWindowRoad, SavesByTheChosenNamesTypeAndReadsBack) {
    Road r;
    const std::string all = "key,城市,n,note\n1,北京,10.0,a\n2,上海,20.0,b\n2,上海,20.0,b\n3,,5.5,c\n4,广州,7.0,\"x,y\"\n";
    struct Case {
        const char* file;
        std::string reader;  // an expression over path
    } cases[] = {
        {"out.csv", "pd.read_csv(path)"},
        {"out.parquet", "vaex.open(path).to_pandas_df()"},
        {"out.hdf5", "pd.read_hdf(path)"},
        {"out.xlsx", "pd.read_excel(path, index_col=0)"},
        {"out.export_json", "pd.read_json(path, orient='records')"},
    };
    std::filesystem::create_directories(r.w.file("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = r.w.file(std::string("out/") + c.file);
        r.pickers.answers = {{path}};
        r.w.pick(r.rowOf("sales.csv"));
        r.w.press(r.w.gui().top_save_button);
        // the frame stays shown, the status names the file
        EXPECT_EQ(r.w.rows().size(), 3u);
        EXPECT_EQ(r.w.selected(), std::vector<int>{r.rowOf("sales.csv")});
        EXPECT_EQ(newestStatus(r.w), "保存文件操作成功，文件信息为：" + path);
        EXPECT_EQ(readBack(c.reader, path), all);
    }
    // only the files asked for: no temporary file left beside them
    EXPECT_EQ(filesIn(r.w.file("out")), (std::vector<std::string>{"out.csv", "out.export_json", "out.hdf5",
                                                                   "out.parquet", "out.xlsx"}));

    // a filtered frame saves its rows only
    auto dialog = onDialog("设置条件", [](const std::string& top) {
        setText(top + ".rows.r0.column", "key");
        setText(top + ".rows.r0.value", "2");
        tcl().call({button(top, "确定"), "invoke"});
    });
    r.run("sales.csv", {}, "筛选记录");
    ASSERT_TRUE(dialog->seen);
    const std::string part = r.w.file("out/part.csv");
    r.pickers.answers = {{part}};
    r.w.press(r.w.gui().top_save_button);
    EXPECT_EQ(readBack("pd.read_csv(path)", part), "key,城市,n,note\n2,上海,20.0,b\n2,上海,20.0,b\n");
    EXPECT_TRUE(r.boxes.shown.empty());
}

TEST(VaexWindowRoad, CutSavesWholeByCountAndByKey) {
    Road r;
    struct Case {
        const char* what;
        std::string type, pieces, key;
        std::string status;  // after the chosen stem
        std::vector<std::pair<std::string, std::string>> files;  // name, rows as read back by pandas
    } cases[] = {
        {"whole", "csv", "不启用", "不启用", ".csv",
         {{"piece.csv", "key,城市,n,note\n1,北京,10.0,a\n2,上海,20.0,b\n2,上海,20.0,b\n3,,5.5,c\n4,广州,7.0,\"x,y\"\n"}}},
        // 5 rows in 2 pieces: 2, then the remaining 3
        {"by count", "csv", "2", "不启用", "_序号.csv",
         {{"piece_0.csv", "key,城市,n,note\n1,北京,10.0,a\n2,上海,20.0,b\n"},
          {"piece_1.csv", "key,城市,n,note\n2,上海,20.0,b\n3,,5.5,c\n4,广州,7.0,\"x,y\"\n"}}},
        // the row without a city gets a piece of its own
        {"by key", "csv", "不启用", "城市", "_城市.csv",
         {{"piece_None.csv", "key,城市,n,note\n3,,5.5,c\n"},
          {"piece_上海.csv", "key,城市,n,note\n2,上海,20.0,b\n2,上海,20.0,b\n"},
          {"piece_北京.csv", "key,城市,n,note\n1,北京,10.0,a\n"},
          {"piece_广州.csv", "key,城市,n,note\n4,广州,7.0,\"x,y\"\n"}}},
        {"by count as parquet", "parquet", "3", "不启用", "_序号.parquet",
         {{"piece_0.parquet", "key,城市,n,note\n1,北京,10.0,a\n"},
          {"piece_1.parquet", "key,城市,n,note\n2,上海,20.0,b\n"},
          {"piece_2.parquet", "key,城市,n,note\n2,上海,20.0,b\n3,,5.5,c\n4,广州,7.0,\"x,y\"\n"}}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = r.w.file("cut" + std::to_string(round++));
        std::filesystem::create_directories(dir);
        // an extension typed with the name is dropped: the dialog's type holds
        r.pickers.answers = {{dir + "/piece.txt"}};
        auto dialog = cutSettings(c.type, c.pieces, c.key);
        r.w.pick(r.rowOf("sales.csv"));
        r.w.press(r.w.gui().top_cut_button);
        ASSERT_TRUE(dialog->seen);
        EXPECT_EQ(newestStatus(r.w), "保存文件操作成功，文件信息为：" + dir + "/piece" + c.status);
        std::vector<std::string> names;
        for (const auto& [name, rows] : c.files) {
            names.push_back(name);
            const std::string path = dir + "/" + name;
            const bool parquet = name.size() > 8 && name.substr(name.size() - 8) == ".parquet";
            // the CSV writer of the cut save keeps the dialog's encoding (gbk)
            EXPECT_EQ(readBack(parquet ? "vaex.open(path).to_pandas_df()" : "pd.read_csv(path, encoding='gbk')", path),
                      rows)
                << name;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(filesIn(dir), names);
    }
    EXPECT_TRUE(r.boxes.shown.empty());
}
