// Under "V", the commands that make a new frame, through the window's buttons
// and their dialogs' widgets, on files opened through the open dialog: the
// record filter, group-by, concatenation, the two-key merge, duplicates and
// the pivot table. Each new frame is listed on top and shown with its status;
// where the in-memory engine promises the same rows, it is the judge.
#include <gtest/gtest.h>

#include <functional>

#include "vwindow_fixture.h"

using namespace ctltest;
using namespace vwindow;
using combinetest::choose;
using combinetest::framesClicks;
using combinetest::pivotClicks;

namespace {

// The same CSV text read by pandas, registered in the in-memory engine, then
// op run there: the frame it makes, as CSV with its row labels.
std::string inMemory(const std::string& csvText, const std::function<PyResult(CsvPandas&)>& op,
                     const std::string& newName) {
    py::gil_scoped_acquire gil;
    CsvPandas& p = CsvPandas::construct();
    p.dataframe_dicts.clear();
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    scope["pd"] = py::module_::import("pandas");
    scope["io"] = py::module_::import("io");
    scope["text"] = csvText;
    p.dataframe_dicts[py::str("t")] = pyhost::run("pd.read_csv(io.StringIO(text))", "eval", scope, scope);
    PyResult r = op(p);
    EXPECT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
    std::string out = csvOf(p.GetDataFrameFromDicts(newName), true);
    p.dataframe_dicts.clear();
    return out;
}

py::dict dupParams(const std::vector<std::string>& subset, const py::object& keep) {
    py::dict d;
    py::list s;
    for (const auto& c : subset) s.append(c);
    d["subset"] = s;
    d["keep"] = keep;
    return d;
}

}  // namespace

TEST(VaexWindowRoad, TheRecordFilterKeepsTheMatchingRows) {
    Road r;
    // city is 上海 (a text column: the value quoted) or n above 9
    auto dialog = onDialog("设置条件", [](const std::string& top) {
        setText(top + ".rows.r0.column", "城市");
        setText(top + ".rows.r0.value", "上海");
        tcl().call({button(top, "增加条件"), "invoke"});
        setText(top + ".rows.r1.andor", "或者");
        setText(top + ".rows.r1.column", "n");
        setText(top + ".rows.r1.op", "大于");
        setText(top + ".rows.r1.value", "9");
        tcl().call({button(top, "确定"), "invoke"});
    });
    r.run("sales.csv", {}, "筛选记录");
    ASSERT_TRUE(dialog->seen);
    r.expectShownOnTop("sales.csv(Select)");
    EXPECT_EQ(newestStatus(r.w).rfind("条件选取记录操作成功，选取条件为：", 0), 0u) << newestStatus(r.w);
    EXPECT_EQ(csvOf(r.sales + "(Select)"), "key,城市,n,note\n1,北京,10.0,a\n2,上海,20.0,b\n2,上海,20.0,b\n");
    EXPECT_NE(r.w.dataText().find("上海"), std::string::npos) << r.w.dataText();
    EXPECT_EQ(r.w.dataText().find("广州"), std::string::npos) << r.w.dataText();

    // the filtered frame filters again: the suffix twice
    auto again = onDialog("设置条件", [](const std::string& top) {
        setText(top + ".rows.r0.column", "key");
        setText(top + ".rows.r0.op", "大于");
        setText(top + ".rows.r0.value", "1");
        tcl().call({button(top, "确定"), "invoke"});
    });
    r.run("sales.csv(Select)", {}, "筛选记录");
    ASSERT_TRUE(again->seen);
    r.expectShownOnTop("sales.csv(Select)(Select)");
    EXPECT_EQ(csvOf(r.sales + "(Select)(Select)"), "key,城市,n,note\n2,上海,20.0,b\n2,上海,20.0,b\n");
    EXPECT_TRUE(r.boxes.shown.empty());
}

TEST(VaexWindowRoad, GroupingConcatenatingAndMerging) {
    Road r;
    struct Case {
        const char* what;
        std::string listed;                 // the frame selected
        std::vector<std::string> ticks;
        std::string caption, title;
        std::function<void(const std::string&)> answer;
        std::string made;                   // the new frame as listed
        std::string status;                 // its newest status
        std::string csv;                    // its rows
    } cases[] = {
        // groups in key order, the row without a city in none
        {"group by the city, sum of n", "sales.csv", {"城市", "n"}, "分组统计", "分组统计设置", choose(1),
         "sales.csv(GroupBy)", "分组统计操作成功，分组统计关键字为：['城市', 'n']\n分组统计类型为：sum",
         "城市,n\n上海,40.0\n北京,10.0\n广州,7.0\n"},
        {"group by the key, count of the notes", "sales.csv", {"key", "note"}, "分组统计", "分组统计设置", choose(0),
         "sales.csv(GroupBy)", "分组统计操作成功，分组统计关键字为：['key', 'note']\n分组统计类型为：count",
         "key,note\n1,1\n2,2\n3,1\n4,1\n"},
        // the frames in the file list's order; the last one's rows first
        {"rows of two files", "sales.csv", {}, "拼接文件", "文件拼接", framesClicks({{"sales.csv", "more.csv"}}),
         "more.csv(Concat)", "执行命令操作成功，命令为：",
         "key,城市,n,note\n1,北京,10.0,a\n2,上海,20.0,b\n2,上海,20.0,b\n3,,5.5,c\n4,广州,7.0,\"x,y\"\n8,深圳,1.0,m\n9,北京,2.0,n\n"},
        // a key of each side, with names of their own
        {"left join on two keys", "sales.csv", {}, "合并文件", "文件合并",
         framesClicks({{"sales.csv"}, {"key"}, {"rates.csv"}, {"id"}}, 0), "sales.csv(Merge:left)",
         "连接操作成功，连接方式为：left\n连接关键字为：['key', 'id']",
         "key,城市,n,note,id,rate\n1,北京,10.0,a,,\n2,上海,20.0,b,2.0,0.5\n2,上海,20.0,b,2.0,0.5\n3,,5.5,c,3.0,0.25\n"
         "4,广州,7.0,\"x,y\",,\n"},
        {"inner join on two keys", "rates.csv", {}, "合并文件", "文件合并",
         framesClicks({{"rates.csv"}, {"id"}, {"sales.csv"}, {"key"}}, 1), "rates.csv(Merge:inner)",
         "连接操作成功，连接方式为：inner\n连接关键字为：['id', 'key']",
         "id,rate,key,城市,n,note\n2,0.5,2,上海,20.0,b\n2,0.5,2,上海,20.0,b\n3,0.25,3,,5.5,c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto seen = onDialog(c.title, c.answer);
        r.run(c.listed, c.ticks, c.caption);
        EXPECT_TRUE(seen->seen);
        EXPECT_TRUE(r.boxes.shown.empty()) << r.boxes.shown[0].message;
        r.expectShownOnTop(c.made);
        EXPECT_EQ(newestStatus(r.w).rfind(c.status, 0), 0u) << newestStatus(r.w);
        const std::string full = r.w.dir() + "/" + c.made;
        EXPECT_EQ(csvOf(full), c.csv);
    }
}

TEST(VaexWindowRoad, DuplicatesAndThePivotAsTheInMemoryEngineMakesThem) {
    Road r;
    const py::object first = py::str("first"), last = py::str("last"), none = py::bool_(false);
    struct Case {
        const char* what;
        std::vector<std::string> ticks;
        std::string caption, title;
        int line;            // the dialog's choice
        std::string suffix;  // of the new frame
        std::string status;
        std::function<PyResult(CsvPandas&)> same;  // the in-memory engine's run
    } cases[] = {
        {"drop, whole rows, keep the first", {}, "剔除重复", "设置剔除参数", 0, "(Drop_Duplicates)",
         "剔除重复操作成功，剔除关键字为：None\n剔除方式为：first",
         [&](CsvPandas& p) { return p.Drop_Duplicates("t", dupParams({}, first)); }},
        {"drop on the key, keep the last", {"key"}, "剔除重复", "设置剔除参数", 1, "(Drop_Duplicates)",
         "剔除重复操作成功，剔除关键字为：['key']\n剔除方式为：last",
         [&](CsvPandas& p) { return p.Drop_Duplicates("t", dupParams({"key"}, last)); }},
        {"drop on city and n, keep none", {"城市", "n"}, "剔除重复", "设置剔除参数", 2, "(Drop_Duplicates)",
         "剔除重复操作成功，剔除关键字为：['城市', 'n']\n剔除方式为：False",
         [&](CsvPandas& p) { return p.Drop_Duplicates("t", dupParams({"城市", "n"}, none)); }},
        {"find on the key, show all", {"key"}, "找出重复", "找出重复设置", 0, "(Duplicated)",
         "寻找重复操作成功，寻找关键字为：['key']\n保留方式为：False",
         [&](CsvPandas& p) { return p.Find_Duplicated("t", dupParams({"key"}, none)); }},
        {"find whole rows, all but the first", {}, "找出重复", "找出重复设置", 1, "(Duplicated)",
         "寻找重复操作成功，寻找关键字为：None\n保留方式为：first",
         [&](CsvPandas& p) { return p.Find_Duplicated("t", dupParams({}, first)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto seen = onDialog(c.title, choose(c.line));
        r.run("sales.csv", c.ticks, c.caption);
        EXPECT_TRUE(seen->seen);
        r.expectShownOnTop("sales.csv" + c.suffix);
        EXPECT_EQ(newestStatus(r.w), c.status);
        // the same rows under the same labels
        EXPECT_EQ(csvOf(r.sales + c.suffix, true), inMemory(kSales, c.same, "t" + c.suffix));
    }

    // The window offers no pivot button under this engine; the command is
    // still the window's by name, with its dialog: index city, columns key,
    // values n, aggregate sum.
    for (const auto& b : widgets(r.w.gui().root, "Button")) EXPECT_NE(tcl().call({b, "cget", "-text"}), "数据透视");
    r.w.pick(r.rowOf("sales.csv"));
    auto pivot = onDialog("数据透视", pivotClicks({{1}, {0}, {2}, {1}}));
    r.w.gui().FunctionButtonsClick("PandasPivotTable");
    ASSERT_TRUE(pivot->seen);
    r.expectShownOnTop("sales.csv(PivotTable)");
    EXPECT_EQ(newestStatus(r.w), "数据透视操作成功，透视参数信息为：['城市']|['key']|['n']|['sum']");
    py::dict p;
    {
        py::gil_scoped_acquire gil;
        py::list index, columns, values, agg;
        index.append("城市");
        columns.append("key");
        values.append("n");
        agg.append("sum");
        p["index"] = index;
        p["columns"] = columns;
        p["values"] = values;
        p["aggfunc"] = agg;
        p["fill_value"] = py::none();
        p["margins"] = true;
        p["dropna"] = true;
        p["margins_name"] = "All";
    }
    EXPECT_EQ(csvOf(r.sales + "(PivotTable)", true),
              inMemory(kSales, [&](CsvPandas& e) { return e.PivotTable("t", p); }, "t(PivotTable)"));
    EXPECT_NE(r.w.dataText().find("All"), std::string::npos) << r.w.dataText();
    EXPECT_TRUE(r.boxes.shown.empty());
}
