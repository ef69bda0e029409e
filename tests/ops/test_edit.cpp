// Column and row edits: the frame keeps its name.
#include "ops_fixture.h"

namespace ops {
namespace {

// Edits columns and rows of registered frames and checks that the result stands under the original
// name, so a successful answer has that name as info and no newname. Two tables go through
// runTable, which registers fresh data for each case. The other tests call the engine directly,
// where the log, a shared frame or a second call on the same frame matters. Everything meets in
// the registry, which Python code sees as reg; a refused edit must leave the frame there equal to
// its earlier copy.
const std::string P = "人口.csv";
const std::string T = "typed.csv";
// Stands for the frame in a command text and is exchanged for R before the command runs: PH +
// "['人口'] * 2" becomes self.dataframe_dicts[filename]['人口'] * 2. The edit helper in RowEditsTable
// spells the same text out again, so the two must change together.
const std::string PH = "__df_replace_key__";

class Edit : public OpsTest {};

TEST_F(Edit, ColumnEditsTable) {
    // These are only the openings of the statuses. Each case appends the keys as Python prints
    // them, and sorting adds a second line with the ascending flag.
    const std::string sorted = "排序操作成功，排序关键字为：";
    const std::string swapped = "交换操作成功，交换关键字为：";
    const std::string deleted = "删除列操作成功，删除关键字为：";
    const std::string renamed = "修改列名操作成功，修改关键字为：";
    // Sorting by 年份 then 人口 puts 10 (2189) before 20 and 40 (both 2487) within 2020, then 50
    // before 30, whose 人口 is missing. Rows 20 and 40 tie on both keys and keep their order; the
    // descending case needs that too, as it expects 20 first, and the missing value is still last.
    // Swapping works by position: twice.csv holds a, b, a with 1, 2, 3, and swapping b with a
    // moves only the first a, giving 2, 1, 3.
    runTable({
        {"sort by two keys: ties broken by the second, missing values last, labels kept", "SortbyValue", {P},
         "{'v': ['年份', '人口'], 'ascending': True}", "OK",
         sorted + "['年份', '人口']\n升降模式为:True\n", P, "", "list(src.index) == [10, 20, 40, 50, 30]"},
        {"descending", "SortbyValue", {P}, "{'v': ['人口'], 'ascending': False}", "OK",
         sorted + "['人口']\n升降模式为:False\n", P, "", "list(src.index)[:1] == [20] and list(src.index)[-1] == 30"},
        {"sort by a name that is not a column: frame unchanged", "SortbyValue", {P},
         "{'v': ['缺'], 'ascending': True}", "Exception", P + WRONG + "'缺'\n", "", "",
         "src is reg['人口.csv'] and src.equals(before) and list(src.index) == [10, 20, 30, 40, 50]"},
        {"sort: text and numbers cannot be compared", "SortbyValue", {"mixed.csv"},
         "{'v': ['m'], 'ascending': True}", "Exception", "mixed.csv" + WRONG + "…", "", "", "src.equals(before)"},
        {"swap two columns", "SwapTwoColumns", {P}, "{'v': ['城市', '人口']}", "OK", swapped + "['城市', '人口']\n",
         P, "", "list(src.columns) == ['人口', '年份', '城市', 'pdf_path'] and list(src['城市']) == list(before['城市'])"},
        {"swap: the order of the two names does not matter", "SwapTwoColumns", {P}, "{'v': ['人口', '城市']}", "OK",
         swapped + "['人口', '城市']\n", P, "", "list(src.columns) == ['人口', '年份', '城市', 'pdf_path']"},
        {"swap a name with itself", "SwapTwoColumns", {P}, "{'v': ['年份', '年份']}", "OK",
         swapped + "['年份', '年份']\n", P, "", "src.equals(before)"},
        {"swap: only the first two of three names", "SwapTwoColumns", {P}, "{'v': ['城市', '年份', '人口']}", "OK",
         swapped + "['城市', '年份', '人口']\n", P, "", "list(src.columns) == ['年份', '城市', '人口', 'pdf_path']"},
        {"swap where a name stands twice: each column once", "SwapTwoColumns", {"twice.csv"}, "{'v': ['b', 'a']}",
         "OK", swapped + "['b', 'a']\n", "twice.csv", "",
         "list(src.columns) == ['b', 'a', 'a'] and list(src.iloc[0]) == [2, 1, 3]"},
        {"swap: one name", "SwapTwoColumns", {P}, "{'v': ['城市']}", "Exception", P + WRONG + "list index out of range\n",
         "", "", "src.equals(before)"},
        {"swap: a name that is not a column", "SwapTwoColumns", {P}, "{'v': ['城市', '缺']}", "Exception",
         P + WRONG + "'缺' is not in list\n", "", "", "src.equals(before)"},
        {"delete columns", "DelColumns", {P}, "{'v': ['年份', 'pdf_path']}", "OK", deleted + "['年份', 'pdf_path']\n", P,
         "", "list(src.columns) == ['城市', '人口'] and list(src.index) == [10, 20, 30, 40, 50]"},
        {"delete: one unknown name deletes none", "DelColumns", {P}, "{'v': ['年份', '缺']}", "Exception",
         P + WRONG + "\"['缺'] not found in axis\"\n", "", "", "src.equals(before)"},
        {"rename in place", "RenameColumns", {P}, "{'name_dicts': {'城市': 'city', '人口': 'pop'}}", "OK",
         renamed + "{'城市': 'city', '人口': 'pop'}\n", P, "",
         "src is reg['人口.csv'] and list(src.columns) == ['city', '年份', 'pop', 'pdf_path']"},
        {"rename: an old name that is not a column is passed over", "RenameColumns", {P},
         "{'name_dicts': {'缺': 'x'}}", "OK", renamed + "{'缺': 'x'}\n", P, "", "src.equals(before)"},
        {"rename: an empty map", "RenameColumns", {P}, "{'name_dicts': {}}", "OK", renamed + "{}\n", P, "",
         "src.equals(before)"},
        {"rename onto another column's name leaves two of that name", "RenameColumns", {P},
         "{'name_dicts': {'城市': 'pdf_path'}}", "OK", renamed + "{'城市': 'pdf_path'}\n", P, "",
         "list(src.columns) == ['pdf_path', '年份', '人口', 'pdf_path']"},
        {"a frame that is not registered", "DelColumns", {"无.csv"}, "{'v': ['a']}", "Exception",
         "无.csv" + WRONG + "'无.csv'\n", "", "", ""},
    });
}

TEST_F(Edit, SortLogsTheRegistryBeforeItsWork) {
    // The key is not a column, so the sort cannot succeed; the log lines must be written all the
    // same.
    py::dict p = py("{'v': ['缺'], 'ascending': True}");
    // With the fixture's frames gone, the logged key list can be compared exactly with the two
    // names registered next.
    eng().dataframe_dicts.clear();
    pyExec("reg['x.csv'] = pd.DataFrame({'a': [2, 1]})\nreg['y.csv'] = reg['x.csv']");
    // Descriptor 2 is standard error. The capture has to exist before the call whose output it
    // collects.
    testutil::CaptureFd err(2);
    eng().SortbyValue("x.csv", p);
    const std::string text = err.text();
    EXPECT_NE(text.find("::INFO::传入的filename是：x.csv\ndataframe_dicts的key名字：dict_keys(['x.csv', 'y.csv'])\n"),
              std::string::npos)
        << text;
}

// One frame under two names: in-place changes show under both; sorting,
// swapping and deleting register a new frame under the one name only.
TEST_F(Edit, OneFrameUnderTwoNames) {
    // Both names hold the same Python object, not two copies, which is what lets an in-place
    // change show under the second name.
    pyExec("reg['x.csv'] = pd.DataFrame({'a': [2, 1], 'b': [3, 4]})\nreg['x.csv(Command)'] = reg['x.csv']");
    // The rename has to come before the sort: once the sort has put a new frame under x.csv, the
    // names no longer share one and a rename could not show under both.
    eng().RenameColumns("x.csv", py("{'name_dicts': {'b': 'c'}}"));
    EXPECT_TRUE(py("list(reg['x.csv(Command)'].columns) == ['a', 'c']").cast<bool>());
    eng().SortbyValue("x.csv", py("{'v': ['a'], 'ascending': True}"));
    // The sorted frame reads 1, 2 under x.csv, while the second name still holds the old order 2,
    // 1.
    EXPECT_TRUE(py("list(reg['x.csv'].a) == [1, 2] and list(reg['x.csv(Command)'].a) == [2, 1]").cast<bool>());
}

// Makes two calls on one frame with the same parameter map: a command that works, then one that
// cannot be parsed. The second keeps key_replace from the first.
TEST_F(Edit, NewColumn) {
    py::dict p;
    p["c_str"] = PH + "['人口2'] = " + PH + "['人口'] * 2";
    p["key_replace"] = PH;
    testutil::CaptureFd err(2);
    PyResult r = eng().NewColumn(P, p);
    const std::string log = err.text();
    EXPECT_EQ(pyresult::kind(r), "OK_Command");
    // The status shows the command after the placeholder was exchanged, whereas the log line
    // checked below still has the placeholder in it.
    EXPECT_EQ(pyresult::status(r), okCommand(R + "['人口2'] = " + R + "['人口'] * 2"));
    EXPECT_EQ(pyresult::infoName(r), P);
    EXPECT_NE(log.find("::INFO::Pandas NewColumn 构建的命令为：" + PH + "['人口2'] = " + PH + "['人口'] * 2\n"),
              std::string::npos)
        << log;
    // The first 人口 value is 2189.0, so the doubled column starts with 4378.0.
    EXPECT_TRUE(py("reg['人口.csv']['人口2'].iloc[0] == 4378.0").cast<bool>());

    // The open parenthesis makes this a syntax error, so no part of the assignment runs and column
    // x must not appear.
    p["c_str"] = PH + "['x'] = (";
    r = eng().NewColumn(P, p);
    EXPECT_EQ(pyresult::kind(r), "Exception");
    // The message is the Python parser's own wording, so this expectation is tied to the
    // interpreter in use.
    EXPECT_EQ(pyresult::status(r),
              commandFailed(P, R + "['x'] = (", "'(' was never closed (<string>, line 1)"));
    EXPECT_TRUE(py("'x' not in reg['人口.csv'].columns").cast<bool>());
}

// Row edits: each typed text becomes a value of its column's type; the cells
// the edit leaves out keep their values; a text that is no value of its
// column's type changes nothing.
TEST_F(Edit, RowEditsTable) {
    // A refused case appends the column name, its type in brackets and the rejected text, as in
    // '整数' (int64): 'abc'. The frame name is built in, so this prefix fits typed.csv only.
    const std::string refused = T + WRONG + "数值与列的类型不符，记录未修改：\n";
    // Lists the types in column order. Storing a text or a float without conversion could widen a
    // column, for example int8 to float64, and this check would catch it even where the cell
    // values still compare equal.
    const std::string kept = "list(src.dtypes.astype(str)) == "
                             "['int64', 'float64', 'object', 'bool', 'datetime64[ns]', 'int8']";
    // The row goes in without quotes and so becomes an integer label; values is the text of a
    // Python dict whose entries are the typed texts.
    auto edit = [](const std::string& row, const std::string& values) {
        return "{'row_number': " + row + ", 'row_value_dict': " + values + ", 'key_replace': '__df_replace_key__'}";
    };
    // Conversion follows the column: ' 7 ' becomes 7 in an integer column, but ' x ' keeps its
    // blanks in a text column. '3.0' is accepted as 3 and '2.5' refused; int8 ends at 127, so
    // '300' is refused while '-5' fits. One bad text stops the whole edit, so the valid 'y' beside
    // 'abc' is not stored. Values with a literal form appear in the command; a date makes the
    // whole list go through params_dict['values']. A new label leaves the cells not given missing,
    // which bool and int8 cannot hold, so those two columns are left out of the comparison.
    runTable({
        {"an integer column receiving '9' stores 9; the other cells keep their values", "EditRow", {T},
         edit("20", "{'整数': '9'}"), "OK_Command", okCommand(R + ".loc[20, ['整数']] = [9]"), T, "",
         kept + " and src.loc[20, '整数'] == 9 and np.isnan(src.loc[20, '小数']) and src.loc[20, '文本'] == 'b' "
                "and src.drop(index=20).equals(before.drop(index=20))"},
        {"every kind of column", "EditRow", {T},
         edit("10", "{'整数': ' 7 ', '小数': '2.25', '文本': ' x ', '真假': 'false', '日期': '2021-02-03', "
                    "'小整数': '-5'}"),
         "OK_Command", okCommand(R + ".loc[10, ['整数', '小数', '文本', '真假', '日期', '小整数']] = params_dict['values']"),
         T, "",
         kept + " and list(src.loc[10]) == [7, 2.25, ' x ', False, pd.Timestamp('2021-02-03'), -5]"},
        {"an integral number text fits an integer column", "EditRow", {T}, edit("10", "{'整数': '3.0', '真假': '1'}"),
         "OK_Command", okCommand(R + ".loc[10, ['整数', '真假']] = [3, True]"), T, "",
         kept + " and src.loc[10, '整数'] == 3"},
        {"an empty text is a missing value in a number column", "EditRow", {T}, edit("10", "{'小数': ''}"),
         "OK_Command", okCommand(R + ".loc[10, ['小数']] = [None]"), T, "",
         kept + " and np.isnan(src.loc[10, '小数']) and src.loc[10, '整数'] == 1"},
        {"an empty text stays an empty text in a text column", "EditRow", {T}, edit("10", "{'文本': ''}"),
         "OK_Command", okCommand(R + ".loc[10, ['文本']] = ['']"), T, "", kept + " and src.loc[10, '文本'] == ''"},
        {"quotes, backslashes and the placeholder in a text are stored as typed", "EditRow", {T},
         edit("30", "{'文本': 'it\\'s \"q\" \\\\ __df_replace_key__'}"), "OK_Command",
         okCommand(R + ".loc[30, ['文本']] = ['it\\'s \"q\" \\\\ __df_replace_key__']"), T, "",
         "src.loc[30, '文本'] == 'it\\'s \"q\" \\\\ __df_replace_key__'"},
        {"a text that is no integer: refused, nothing changes", "EditRow", {T}, edit("20", "{'文本': 'y', '整数': 'abc'}"),
         "Exception", refused + "'整数' (int64): 'abc'\n", "", "", "src.equals(before)"},
        {"a fraction does not fit an integer column", "EditRow", {T}, edit("20", "{'整数': '2.5'}"), "Exception",
         refused + "'整数' (int64): '2.5'\n", "", "", "src.equals(before)"},
        {"out of the column's range", "EditRow", {T}, edit("20", "{'小整数': '300'}"), "Exception",
         refused + "'小整数' (int8): '300'\n", "", "", "src.equals(before)"},
        {"not a truth value", "EditRow", {T}, edit("20", "{'真假': 'maybe'}"), "Exception",
         refused + "'真假' (bool): 'maybe'\n", "", "", "src.equals(before)"},
        {"not a date", "EditRow", {T}, edit("20", "{'日期': 'someday'}"), "Exception",
         refused + "'日期' (datetime64[ns]): 'someday'\n", "", "", "src.equals(before)"},
        {"not a number", "EditRow", {T}, edit("20", "{'小数': '1,5'}"), "Exception",
         refused + "'小数' (float64): '1,5'\n", "", "", "src.equals(before)"},
        {"a new label adds a row at the end; the columns given keep their types", "EditRow", {T},
         edit("99", "{'整数': '4', '文本': 'n'}"), "OK_Command", okCommand(R + ".loc[99] = {'整数': 4, '文本': 'n'}"), T,
         "",
         "list(src.index) == [10, 20, 30, 99] and str(src['整数'].dtype) == 'int64' and src.loc[99, '整数'] == 4 "
         "and np.isnan(src.loc[99, '小数']) and src.iloc[:3].drop(columns=['真假', '小整数'])"
         ".equals(before.drop(columns=['真假', '小整数']))"},
        {"a frame whose labels are texts gains the numbered row", "EditRow", {"城市.csv(GroupBy)"},
         edit("5", "{'年份': '2022'}"), "OK_Command", okCommand(R + ".loc[5] = {'年份': 2022}"), "城市.csv(GroupBy)",
         "", "src.index[-1] == 5 and src['年份'].iloc[-1] == 2022"},
        {"a frame that is not registered", "EditRow", {"无.csv"}, edit("1", "{'a': '1'}"), "Exception",
         commandFailed("无.csv", R + ".loc[1, ['a']] = ['1']", "'无.csv'"), "", "", ""},
    });
}

}  // namespace
}  // namespace ops
