// Record filter and group-by.
#include "ops_fixture.h"

namespace ops {
namespace group {
namespace {

const std::string P = "人口.csv";
const std::string SEL = "人口.csv(Select)";
const std::string GRP = "人口.csv(GroupBy)";
// Conditions are built with this text while select() and the later tests spell the same text out
// as key_replace, so changing it here alone leaves the placeholder unmatched and unreplaced.
const std::string PH = "__df_replace_key__";

std::string selected(const std::string& condition) { return "条件选取记录操作成功，选取条件为：" + condition + "\n"; }
// The condition shown is the one after replacement, and the message is Python's own exception
// text. A missing column 缺 therefore appears as '缺' with its quotes, as str() of a KeyError gives
// it.
std::string selectFailed(const std::string& name, const std::string& condition, const std::string& message) {
    return name + "错误，\n选取条件:\n" + condition + "\n信息:\n" + message + "\n";
}
std::string grouped(const std::string& keys, const std::string& gtype) {
    return "分组统计操作成功，分组统计关键字为：" + keys + "\n分组统计类型为：" + gtype + "\n";
}
// Builds Python source for the parameter dict. repr quotes the condition so that its own quotes
// survive: one holding '北京' in single quotes comes out in double quotes and still parses. The
// helper makes a Python string, so it needs a running interpreter and cannot initialise a constant
// like those above.
std::string select(const std::string& condition) {
    return "{'c_str': " + pyhost::repr(py::str(condition)) + ", 'key_replace': '__df_replace_key__'}";
}

class Group : public OpsTest {};

TEST_F(Group, SelectTable) {
    // The rows are labelled 10 to 50, so the mask with True in first and third place must answer
    // labels 10 and 30, not 0 and 2. In the quoted-value row the placeholder occurs twice and only
    // the one outside quotes may change, which a plain text replacement would get wrong. An empty
    // match still succeeds and keeps all four columns, whereas the failing rows expect both name
    // fields empty.
    runTable({
        {"conditions joined with & ", "Select", {P},
         select("(" + PH + "['年份'] == 2020) & (" + PH + "['城市'] == '北京')"), "OK",
         selected("(" + R + "['年份'] == 2020) & (" + R + "['城市'] == '北京')"), SEL, SEL,
         "list(reg['人口.csv(Select)'].index) == [10] and src.equals(before)"},
        {"conditions joined with |, rows in frame order with their labels", "Select", {P},
         select("(" + PH + "['人口'] < 2000) | (" + PH + "['城市'] == '上海')"), "OK",
         selected("(" + R + "['人口'] < 2000) | (" + R + "['城市'] == '上海')"), SEL, SEL,
         "list(reg['人口.csv(Select)'].index) == [20, 40, 50]"},
        {"a condition without the placeholder is evaluated as it stands", "Select", {P},
         select("[True, False, True, False, False]"), "OK", selected("[True, False, True, False, False]"), SEL, SEL,
         "list(reg['人口.csv(Select)'].index) == [10, 30]"},
        {"the placeholder inside a quoted value stays as typed; no match is an empty frame", "Select", {P},
         select(PH + "['pdf_path'] == '" + PH + "'"), "OK", selected(R + "['pdf_path'] == '" + PH + "'"), SEL, SEL,
         "reg['人口.csv(Select)'].shape == (0, 4)"},
        {"a column the frame does not have", "Select", {P}, select(PH + "['缺'] > 1"), "Exception",
         selectFailed(P, R + "['缺'] > 1", "'缺'"), "", "", "'人口.csv(Select)' not in reg"},
        {"a condition that does not parse", "Select", {P}, select(PH + "['年份'] >"), "Exception",
         selectFailed(P, R + "['年份'] >", "invalid syntax (<string>, line 1)"), "", "", ""},
        {"a frame that is not registered", "Select", {"无.csv"}, select("[True]"), "Exception",
         selectFailed("无.csv", "[True]", "'无.csv'"), "", "", ""},
        {"suffixes stack", "Select", {"城市.csv(GroupBy)"}, select(PH + "['年份'] >= 4040"), "OK",
         selected(R + "['年份'] >= 4040"), "城市.csv(GroupBy)(Select)", "城市.csv(GroupBy)(Select)",
         "list(reg[n].index) == ['上海', '北京']"},
    });
}

TEST_F(Group, GroupbyTable) {
    // The refusal repeats the gtype exactly as it was given, so each refused row appends its own
    // text to this prefix.
    const std::string refused = P + WRONG + "不支持的分组统计类型：";
    // 北京 has the years 2020 and 2021, hence 4041, and one missing 人口, so its sum stays 2189.0 and
    // its 2021 count is 0. Summing text joins it, hence 'bb' for the two rows of 上海. For c.csv the
    // mean of 20 and 21 is 20.5. The lambda row checks that the source frame is still registered,
    // which shows the text was not evaluated. Rows that expect no GroupBy result follow rows that
    // made one, so they rely on nothing being carried over from row to row.
    runTable({
        {"sum by one column: the key is the index; every other column summed", "GroupbyKeys", {P},
         "{'v': ['城市'], 'gtype': 'sum()'}", "OK", grouped("['城市']", "sum()"), GRP, GRP,
         "reg[n].index.name == '城市' and list(reg[n].columns) == ['年份', '人口', 'pdf_path'] and "
         "reg[n].loc['北京', '年份'] == 4041 and reg[n].loc['北京', '人口'] == 2189.0 and "
         "reg[n].loc['上海', 'pdf_path'] == 'bb' and src.equals(before)"},
        {"count by two columns: a two-level index; missing values not counted", "GroupbyKeys", {P},
         "{'v': ['城市', '年份'], 'gtype': 'count()'}", "OK", grouped("['城市', '年份']", "count()"), GRP, GRP,
         "reg[n].index.names == ['城市', '年份'] and reg[n].loc[('北京', 2021), '人口'] == 0 and "
         "reg[n].loc[('上海', 2020), 'pdf_path'] == 2"},
        {"mean over numbers", "GroupbyKeys", {"c.csv"}, "{'v': ['k'], 'gtype': 'mean()'}", "OK",
         grouped("['k']", "mean()"), "c.csv(GroupBy)", "c.csv(GroupBy)",
         "list(reg['c.csv(GroupBy)']['z']) == [10.0, 20.5]"},
        {"max and min take text columns too", "GroupbyKeys", {P}, "{'v': ['年份'], 'gtype': 'max()'}", "OK",
         grouped("['年份']", "max()"), GRP, GRP,
         "reg[n].loc[2021, '城市'] == '广州' and reg[n].loc[2020, '人口'] == 2487.0"},
        {"min", "GroupbyKeys", {P}, "{'v': ['年份'], 'gtype': 'min()'}", "OK", grouped("['年份']", "min()"), GRP, GRP,
         "reg[n].loc[2020, '城市'] == '上海' and reg[n].loc[2021, '人口'] == 1868.0"},
        {"mean over a text column fails instead of dropping the column", "GroupbyKeys", {P},
         "{'v': ['城市'], 'gtype': 'mean()'}", "Exception", P + WRONG + "mean() cannot be applied to every column (such as a text column); select only the columns it applies to\n", "", "",
         "'人口.csv(GroupBy)' not in reg"},
        {"an aggregate outside the five is refused and never run", "GroupbyKeys", {P},
         "{'v': ['城市'], 'gtype': 'apply(lambda g: reg.clear())'}", "Exception",
         refused + "apply(lambda g: reg.clear())\n", "", "", "'人口.csv' in reg and '人口.csv(GroupBy)' not in reg"},
        {"refused: without parentheses", "GroupbyKeys", {P}, "{'v': ['城市'], 'gtype': 'sum'}", "Exception",
         refused + "sum\n", "", "", ""},
        {"refused: another case", "GroupbyKeys", {P}, "{'v': ['城市'], 'gtype': 'SUM()'}", "Exception",
         refused + "SUM()\n", "", "", ""},
        {"refused: other arguments", "GroupbyKeys", {P}, "{'v': ['城市'], 'gtype': 'sum(numeric_only=True)'}",
         "Exception", refused + "sum(numeric_only=True)\n", "", "", ""},
        {"a grouping column the frame does not have", "GroupbyKeys", {P}, "{'v': ['缺'], 'gtype': 'sum()'}",
         "Exception", P + WRONG + "'缺'\n", "", "", ""},
        {"no grouping column", "GroupbyKeys", {P}, "{'v': [], 'gtype': 'count()'}", "Exception",
         P + WRONG + "No group keys passed!\n", "", "", ""},
        {"a frame that is not registered", "GroupbyKeys", {SEL}, "{'v': ['城市'], 'gtype': 'count()'}", "Exception",
         SEL + WRONG + "'人口.csv(Select)'\n", "", "", ""},
    });
}

TEST_F(Group, GroupingTwiceKeepsTheLaterResultAndStacksSuffixes) {
    eng().GroupbyKeys(P, py("{'v': ['城市'], 'gtype': 'sum()'}"));
    eng().GroupbyKeys(P, py("{'v': ['城市'], 'gtype': 'count()'}"));
    // The count is 1 because one of the two 人口 values of 北京 is missing. The earlier sum would hold
    // 2189 here, so the value tells which result was kept.
    EXPECT_TRUE(py("reg['人口.csv(GroupBy)'].loc['北京', '人口'] == 1").cast<bool>());
    // This has to run before the next grouping, because it registers the frame that SEL names. It
    // keeps the 2020 rows, two of them for 上海, which is the count checked at the end.
    eng().Select(P, py("{'c_str': \"__df_replace_key__['年份'] == 2020\", 'key_replace': '__df_replace_key__'}"));
    PyResult r = eng().GroupbyKeys(SEL, py("{'v': ['城市'], 'gtype': 'count()'}"));
    EXPECT_EQ(pyresult::text(r, "newname"), "人口.csv(Select)(GroupBy)");
    EXPECT_TRUE(py("reg['人口.csv(Select)(GroupBy)'].loc['上海', '年份'] == 2").cast<bool>());
}

TEST_F(Group, LogLinesAndCallersErrors) {
    // Descriptor 2 is standard error. The capture must exist before the calls whose log lines are
    // wanted, and the text is taken before the failing calls below, so their output is not in it.
    testutil::CaptureFd err(2);
    eng().GroupbyKeys(P, py("{'v': ['城市'], 'gtype': 'sum()'}"));
    eng().Select(P, py("{'c_str': \"__df_replace_key__['年份'] > 1\", 'key_replace': '__df_replace_key__'}"));
    const std::string log = err.text();
    // The logged command names the keys through the variable v_ and not by value; only the
    // aggregate is spelled out.
    EXPECT_NE(log.find("::INFO::Pandas GroupbyKeys构建的命令为：self.dataframe_dicts[filename].groupby(v_).sum()\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("::INFO::Pandas Select构建的命令为：" + R + "['年份'] > 1\n"), std::string::npos) << log;

    // Wrongly built parameters leave as a C++ exception, unlike a bad column or aggregate, which
    // comes back as an "Exception" result. Only std::exception is asked for here, so the exact
    // type for a gtype that is not text stays open.
    EXPECT_THROW(eng().GroupbyKeys(P, py("{'v': ['城市'], 'gtype': 5}")), std::exception);
    EXPECT_THROW(eng().GroupbyKeys(P, py("{'v': ['城市']}")), py::error_already_set);
    EXPECT_THROW(eng().Select(P, py("{'c_str': 'True'}")), py::error_already_set);
}

}  // namespace
}  // namespace group
}  // namespace ops
