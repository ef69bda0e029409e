// Concatenation, merge and pivot table.
#include "ops_fixture.h"

namespace ops {
namespace {

// Frames are written into the expected command by their position in the name list: frameAt(1)
// gives self.dataframe_dicts[params_dict['filenames'][1]]. The file name itself is not part of the
// text.
std::string frameAt(int i) { return "self.dataframe_dicts[params_dict['filenames'][" + std::to_string(i) + "]]"; }
std::string merged(const std::string& how, const std::string& keys) {
    return "连接操作成功，连接方式为：" + how + "\n连接关键字为：" + keys + "\n";
}
// The argument is the four lists in the order index, columns, values, aggfunc, each as Python
// prints it and parted by a bar; an empty columns list shows as [].
std::string pivot(const std::string& lists) { return "数据透视操作成功，透视参数信息为：" + lists + "\n"; }
// A piece of a Python dict literal without braces or a trailing comma: the tests put it after
// their own entries and close the brace themselves.
const std::string PIVOT_ARGS = "'fill_value': None, 'margins': True, 'dropna': True, 'margins_name': 'All'";

class Join : public OpsTest {};

TEST_F(Join, ConcatTable) {
    const std::string NEW = "a.csv(Concat)";
    // The frames are joined in reverse order of the names, but the result is named after the first
    // one. With a.csv and b.csv the row of b, labelled 7, comes first and has no x. Side by side,
    // c.csv has three rows and a.csv two, so x is missing in row 2, and both k columns stay. The
    // name made of Python code must give the same command as an ordinary name, and b.csv still
    // being registered shows that its reg.clear() did not run.
    runTable({
        {"rows: the last name's frame first; the union of the columns", "ConcatDFs", {"a.csv", "b.csv"},
         "{'axis': 0}", "OK", okNew("pd.concat([" + frameAt(1) + ", " + frameAt(0) + "], axis=0)"), NEW, NEW,
         "list(reg[n].index) == [7, 0, 1] and list(reg[n].columns) == ['k', 'y', 'x'] and "
         "list(reg[n]['k']) == [3, 1, 2] and reg[n]['x'].isna().tolist() == [True, False, False]"},
        {"side by side, aligned by row label", "ConcatDFs", {"a.csv", "c.csv"}, "{'axis': 1}", "OK",
         okNew("pd.concat([" + frameAt(1) + ", " + frameAt(0) + "], axis=1)"), NEW, NEW,
         "list(reg[n].columns) == ['k', 'z', 'k', 'x'] and list(reg[n].index) == [0, 1, 2] and "
         "reg[n]['x'].isna().tolist() == [False, False, True]"},
        {"one name: a copy of that frame", "ConcatDFs", {"a.csv"}, "{'axis': 0}", "OK",
         okNew("pd.concat([" + frameAt(0) + "], axis=0)"), NEW, NEW,
         "reg[n].equals(src) and reg[n] is not src"},
        {"an axis pandas refuses", "ConcatDFs", {"a.csv", "b.csv"}, "{'axis': 2}", "Exception",
         commandFailed("a.csv", "pd.concat([" + frameAt(1) + ", " + frameAt(0) + "], axis=2)",
                       "No axis named 2 for object type DataFrame"),
         "", "", "'a.csv(Concat)' not in reg"},
        {"a name that is not registered", "ConcatDFs", {"a.csv", "无.csv"}, "{'axis': 0}", "Exception",
         commandFailed("a.csv", "pd.concat([" + frameAt(1) + ", " + frameAt(0) + "], axis=0)", "'无.csv'"), "", "",
         ""},
        {"names travel as data, never as command text", "ConcatDFs", {"a.csv", "x'] + 1; reg.clear(); ['.csv"},
         "{'axis': 0}", "OK", okNew("pd.concat([" + frameAt(1) + ", " + frameAt(0) + "], axis=0)"), NEW, NEW,
         "list(reg[n]['k']) == [5, 1, 2] and 'b.csv' in reg"},
        {"no name", "ConcatDFs", {}, "{'axis': 0}", "Exception", WRONG + "没有选择要拼接的文件。\n", "", "", ""},
    });
}

TEST_F(Join, MergeTable) {
    // The result is named after the first frame plus the join kind, and failures list the given
    // names, one to a line. Key 2 occurs once in a.csv and twice in c.csv, so a left join answers
    // three rows with z 10, 20 and 21. With three names, b.csv is merged into the result of the
    // first two, which is why the columns run k, x, z, y. In the missing-key row x exists in a.csv
    // but not in b.csv: the key has to be in both.
    runTable({
        {"left join on a key; sources unchanged", "MergeDFs", {"a.csv", "c.csv"}, "{'keys': ['k'], 'how': 'left'}",
         "OK", merged("left", "['k']"), "a.csv(Merge:left)", "a.csv(Merge:left)",
         "list(reg[n]['k']) == [1, 2, 2] and list(reg[n]['z']) == [10, 20, 21] and src.equals(before)"},
        {"inner join", "MergeDFs", {"c.csv", "a.csv"}, "{'keys': ['k'], 'how': 'inner'}", "OK",
         merged("inner", "['k']"), "c.csv(Merge:inner)", "c.csv(Merge:inner)", "len(reg[n]) == 3"},
        {"outer join", "MergeDFs", {"a.csv", "b.csv"}, "{'keys': ['k'], 'how': 'outer'}", "OK",
         merged("outer", "['k']"), "a.csv(Merge:outer)", "a.csv(Merge:outer)",
         "list(reg[n]['k']) == [1, 2, 3] and list(reg[n].columns) == ['k', 'x', 'y']"},
        {"every further frame is merged in turn", "MergeDFs", {"a.csv", "c.csv", "b.csv"},
         "{'keys': ['k'], 'how': 'left'}", "OK", merged("left", "['k']"), "a.csv(Merge:left)", "a.csv(Merge:left)",
         "list(reg[n].columns) == ['k', 'x', 'z', 'y'] and len(reg[n]) == 3"},
        {"a key one frame does not have", "MergeDFs", {"a.csv", "b.csv"}, "{'keys': ['x'], 'how': 'left'}",
         "Exception", "a.csv\nb.csv" + WRONG + "'x'\n", "", "", "'a.csv(Merge:left)' not in reg"},
        {"a join kind merge refuses", "MergeDFs", {"a.csv", "c.csv"}, "{'keys': ['k'], 'how': 'sideways'}",
         "Exception", "a.csv\nc.csv" + WRONG + "…", "", "", "'a.csv(Merge:sideways)' not in reg"},
        {"a name that is not registered", "MergeDFs", {"a.csv", "无.csv"}, "{'keys': ['k'], 'how': 'left'}",
         "Exception", "a.csv\n无.csv" + WRONG + "'无.csv'\n", "", "", ""},
        {"one name: nothing to merge", "MergeDFs", {"a.csv"}, "{'keys': ['k'], 'how': 'left'}", "Exception",
         "a.csv" + WRONG + "请选择主文件和至少一个被合并文件。\n", "", "", "'a.csv(Merge:left)' not in reg"},
    });
}

TEST_F(Join, PivotTable) {
    const std::string NEW = "人口.csv(PivotTable)";
    // The grand total 9031 is 2189 for 北京, 4974 for the two rows of 上海 and 1868 for 广州;
    // margins_name labels both the extra row and the extra column. Because aggfunc is a list, the
    // aggregate is the first level of the column labels, as in ('count', '人口'). That count is 1
    // for 北京, since its second value is missing.
    runTable({
        {"sum with margins", "PivotTable", {"人口.csv"},
         "{'index': ['城市'], 'columns': ['年份'], 'values': ['人口'], 'aggfunc': ['sum'], " + PIVOT_ARGS + "}", "OK",
         pivot("['城市']|['年份']|['人口']|['sum']"), NEW, NEW,
         "reg[n].loc['All', ('sum', '人口', 'All')] == 9031.0 and reg[n].loc['上海', ('sum', '人口', 2020)] == 4974.0 "
         "and list(reg[n].index) == ['上海', '北京', '广州', 'All'] and src.equals(before)"},
        {"several aggregates, a fill value, no margins", "PivotTable", {"人口.csv"},
         "{'index': ['城市'], 'columns': [], 'values': ['人口'], 'aggfunc': ['count', 'mean'], 'fill_value': 0, "
         "'margins': False, 'dropna': True, 'margins_name': 'All'}",
         "OK", pivot("['城市']|[]|['人口']|['count', 'mean']"), NEW, NEW,
         "list(reg[n].columns) == [('count', '人口'), ('mean', '人口')] and reg[n].loc['北京', ('count', '人口')] == 1"},
        {"mean over a text column fails instead of dropping it", "PivotTable", {"人口.csv"},
         "{'index': ['城市'], 'columns': [], 'values': ['pdf_path', '人口'], 'aggfunc': ['mean'], " + PIVOT_ARGS + "}",
         "Exception",
         "人口.csv" + WRONG +
             "['mean'] cannot be applied to every column (such as a text column); select only the columns it "
             "applies to\n",
         "", "", "'人口.csv(PivotTable)' not in reg"},
        {"a column the frame does not have", "PivotTable", {"人口.csv"},
         "{'index': ['缺'], 'columns': [], 'values': ['人口'], 'aggfunc': ['sum'], " + PIVOT_ARGS + "}", "Exception",
         "人口.csv" + WRONG + "'缺'\n", "", "", "'人口.csv(PivotTable)' not in reg"},
    });
}

TEST_F(Join, RepeatingReplacesAndMissingKeysAreTheCallersError) {
    py::dict p = py("{'index': ['城市'], 'columns': [], 'values': ['人口'], 'aggfunc': ['sum'], " + PIVOT_ARGS + "}");
    eng().PivotTable("人口.csv", p);
    // The same dict is used again with another aggregate, so both calls yield the same result name
    // and the second has to replace the first.
    p["aggfunc"] = py("['count']");
    eng().PivotTable("人口.csv", p);
    // A leftover from the first call would show as a ('sum', '人口') column. The margins add no
    // column here, because the columns list is empty.
    EXPECT_TRUE(py("list(reg['人口.csv(PivotTable)'].columns) == [('count', '人口')]").cast<bool>());

    // The key is there to delete because PIVOT_ARGS supplied it. Nothing else in the dict changes,
    // so the throw below can only come from the missing entry.
    PyDict_DelItemString(p.ptr(), "margins_name");
    EXPECT_THROW(eng().PivotTable("人口.csv", p), py::error_already_set);
    EXPECT_THROW(eng().MergeDFs({"a.csv", "c.csv"}, py("{'keys': ['k']}")), py::error_already_set);
    // The name is registered and one name is enough for ConcatDFs, which leaves the absent axis as
    // the reason for the error. It is thrown to the caller, while an axis pandas refuses is
    // answered as an "Exception" result.
    EXPECT_THROW(eng().ConcatDFs({"a.csv"}, py::dict()), py::error_already_set);
}

TEST_F(Join, ConcatLogsItsCommand) {
    testutil::CaptureFd err(2);
    eng().ConcatDFs({"a.csv", "b.csv"}, py("{'axis': 0}"));
    const std::string log = err.text();
    // The list is logged already reversed, with the frame of the last name in front.
    EXPECT_NE(log.find("::INFO::ConcatDFs rebuild the df string:[" + frameAt(1) + ", " + frameAt(0) + "]\n"),
              std::string::npos)
        << log;
    // Only the start of the command is compared, as the list that follows it was checked above.
    EXPECT_NE(log.find("::INFO::Pandas ConcatDFs 构建的命令为：pd.concat(["), std::string::npos) << log;
}

}  // namespace
}  // namespace ops
