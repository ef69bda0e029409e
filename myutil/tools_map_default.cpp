// The default tools catalogue. Each tool: its labels and notes in both
// languages, what it works on, the command template over the name "df", the
// parameters its form asks for (in form order) and the run type under each
// engine letter that offers it.
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "myutil/default_catalogues.h"

namespace {

// Neither pointer may be null, as each is turned into a string. The two keys are what a reader
// looks the text up by, and ordered_json keeps them in the order of insertion, Chinese first.
ordered_json texts(const char* zh, const char* en) {
    ordered_json o = ordered_json::object();
    o["中文"] = zh;
    o["English"] = en;
    return o;
}

// Builds the JSON object member by member, so even a single pair such as {"r", param(...)} surely
// becomes {"r": {...}} and not an array. Members keep the order given, which sets the form order
// of the parameters. A key given twice keeps its first place but takes the last value.
ordered_json object(std::initializer_list<std::pair<const char*, ordered_json>> members) {
    ordered_json o = ordered_json::object();
    for (const auto& [k, v] : members) o[k] = v;
    return o;
}

// The JSON type of value is kept as passed: param(5, ...) stores the number 5,
// param(std::string("10"), ...) the text "10". valueType is a separate label; nothing here checks
// that the two agree.
ordered_json param(ordered_json value, const char* valueType, const char* noteZh, const char* noteEn) {
    ordered_json p = ordered_json::object();
    p["value"] = std::move(value);
    p["value_type"] = valueType;
    p["value_note"] = texts(noteZh, noteEn);
    return p;
}

// Run type per engine letter, in the order P, X, V; nullptr: not offered.
ordered_json runs(const char* p, const char* x, const char* v) {
    // Starting from object() means that three null pointers still give {} and not null. An engine
    // that is not offered has no key at all: runs("auto", "auto", nullptr) gives
    // {"P":"auto","X":"auto"}.
    ordered_json o = ordered_json::object();
    if (p) o["P"] = p;
    if (x) o["X"] = x;
    if (v) o["V"] = v;
    return o;
}

// Gives every catalogue entry the same six keys in the same order. The key strings, including the
// spelling "Excute_type", are part of the saved data, so changing one changes the format for
// whoever reads it. params and excute are taken by value and moved in, which spares a copy of the
// nested objects.
ordered_json tool(const char* nameZh, const char* nameEn, const char* noteZh, const char* noteEn, const char* type,
                  const char* command, ordered_json params, ordered_json excute) {
    ordered_json t = ordered_json::object();
    t["Name"] = texts(nameZh, nameEn);
    t["Note"] = texts(noteZh, noteEn);
    t["Type"] = type;
    t["Command"] = command;
    t["Params"] = std::move(params);
    t["Excute_type"] = std::move(excute);
    return t;
}

}  // namespace

namespace catalogue {

// Fills one group at a time and moves it into the map under its group key. A tool is identified by
// its key within the group, not by its labels, and assigning to a key already used replaces the
// earlier tool. Groups and tools stay in the order in which they are added here.
ordered_json defaultToolsMap() {
    ordered_json m = ordered_json::object();
    m["ToolsMap_Version"] = 0.3;
    ordered_json group;
    group = ordered_json::object();
    // Sets a pandas option, so it affects the display of every frame and leaves the data of df
    // alone. '{:}' formats a float as Python's str does: 1234567.0 is shown in full.
    group["小数显示"] = tool("小数显示", "FractionalMode", "小数显示", "FractionalMode", "DataFrame",
                    "pd.set_option('display.float_format','{:}'.format)",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    // With '{:.2f}' 3.14159 is shown as 3.14. The default of r is the very text that stands in the
    // command, while the name r is no keyword there.
    group["小数显示设置"] = tool("设置小数", "SetFractional", "设置小数", "SetFractional", "DataFrame",
                    "pd.set_option('display.float_format','{:.2f}'.format)",
                    object({
                 {"r", param(std::string("{:.2f}"), "justvalue", "修改数字显示小数点位数", "Change the number")}}),
                    runs("auto", "auto", nullptr));
    // Returns the option to the pandas default, which undoes either of the two tools above.
    group["科学显示"] = tool("科学显示", "ScientificlMode", "科学显示", "ScientificlMode", "DataFrame",
                    "pd.reset_option('display.float_format')",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    group["序号排序"] = tool("序号排序", "sort_index", "序号排序", "sort_index", "DataFrame",
                    "df.sort_index(axis=0,ascending=False)",
                    object({
                 {"axis", param(0, "int", "0为行，1为列", "0 sort row, 1 sort column.")},
                 // "ascending" is true for the ascending order: the hint says so.
                 {"ascending", param(true, "bool", "升序True，降序False", "True for Ascending, False for Descending.")}}),
                    runs("auto", "auto", nullptr));
    // The braces belong to the template and are not Python. Without them,
    // sorted(df.columns,reverse=False) yields the names in order and reindex with axis=1 lays the
    // columns out accordingly.
    group["列名排序"] = tool("列名排序", "SortColName", "列名排序", "SortColName", "DataFrame",
                    "df = df.reindex(sorted(df.columns,{reverse=False}), axis=1)",
                    object({
                 {"reverse", param(true, "bool", "升序False，降序True", "False for Ascending, True for Descending.")}}),
                    runs("auto", "auto", nullptr));
    // Compares each row with the first one and keeps a column when any cell differs: [5,6,5]
    // stays, [5,5,5] goes. NaN never equals NaN, so a column of only NaN stays. The frame needs at
    // least one row, or iloc[0] raises an error.
    group["除同内容列"] = tool("除同内容列", "drop same", "除去那些内容全部相同的列", "drop same", "DataFrame",
                    "df = df.loc[:,(df != df.iloc[0]).any()]",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    // With inplace=True pandas changes df itself and returns None, so the command has no result to
    // assign. how="all" drops a column only when all its cells are empty; with "any" one empty
    // cell is enough.
    group["除空行空列"] = tool("除空行空列", "drop nan", "除去那些内容全为空的行或列", "drop nan", "DataFrame",
                    R"~(df.dropna(how="all", axis=1, inplace=True))~",
                    object({
                 {"how", param(std::string("all"), "string", "类型有any（行列任何空值则去除），all（行列所有空值则去除）", "any or all")},
                 {"axis", param(1, "int", "1为除空列，0为除空行", "1 for column, 0 for row.")},
                 {"inplace", param(true, "int", "True为替换原表，False为生成新表", "Inplace or not")}}),
                    runs("auto", "auto", nullptr));
    // pandas reads the argument of str.contains as a regular expression by default, so characters
    // such as "." or "(" in the searched text are not taken literally.
    group["找列名特殊列"] = tool("找列名特殊列", "find columns", "找出那些列名含特定行或列", "find columns", "DataFrame",
                    R"~(df.loc[:, df.columns.str.contains("{time}")])~",
                    object({
                 {"value", param(std::string("time"), "justvalue", "列名含有的特殊内容", "content in column names")}}),
                    runs("auto", "auto", nullptr));
    // The complement of the tool above: ~ inverts the mask, so the columns that match are the ones
    // left out.
    group["除列名特殊列"] = tool("除列名特殊列", "drop columns", "除去那些列名含特定行或列", "drop columns", "DataFrame",
                    R"~(df.loc[:, ~df.columns.str.contains("{time}")])~",
                    object({
                 {"value", param(std::string("time"), "justvalue", "列名含有的特殊内容", "content in column names")}}),
                    runs("auto", "auto", nullptr));
    group["增加序号"] = tool("增加序号", "IndexCol", "增加序号", "IndexCol", "DataFrame",
                    "df['_NO_']=df.index",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    // An entry holds one command for all its engines, so an engine that needs other code gets an
    // entry of its own. The labels may repeat, but the key must differ, here by its final V, or
    // this entry would replace the one before. For three rows the new column is 0, 1, 2.
    group["增加序号V"] = tool("增加序号", "IndexCol", "增加序号", "IndexCol", "DataFrame",
                    "temp_n=np.array(range(len(df)));df.add_column('_NO_',temp_n)",
                    ordered_json::object(),
                    runs(nullptr, nullptr, "auto"));
    group["重置序号"] = tool("重置序号", "ResetIndex", "重置序号", "ResetIndex", "DataFrame",
                    "df.reset_index()",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    // set_option takes names and values in turn. Both limits are raised because pandas cuts a
    // frame longer than max_rows down to min_rows; with max_rows alone, a longer frame would
    // shrink to a few rows.
    group["显示行数直接"] = tool("显示万行", "DisplayRows", "显示万行", "DisplayRows", "DataFrame",
                    R"~(pd.set_option("display.min_rows",10000,"display.max_rows",10000))~",
                    ordered_json::object(),
                    runs("exec", "exec", nullptr));
    group["显示列数直接"] = tool("显示万列", "DisplayColumns", "显示万列", "DisplayColumns", "DataFrame",
                    R"~(pd.set_option("display.max_columns",10000))~",
                    ordered_json::object(),
                    runs("exec", "exec", nullptr));
    // Python allows no for statement after a semicolon, hence the loop inside a string given to
    // exec. The list runs in order: the def must precede its calls, and the names and values must
    // precede set_option. The number travels through the default argument: r=1000 makes
    // temp_myfuntion_() return 1000, which becomes both limits. The raw string needs its ~
    // delimiter because the text contains )" itself.
    group["显示行数"] = tool("显示行数", "DisplayRows", "显示行数", "DisplayRows", "DataFrame",
                    R"~(temp_exec_commands=["def temp_myfuntion_(r=1000):return r","temp_k_min='display.min_rows'","temp_v_min=temp_myfuntion_()","temp_k_max='display.max_rows'","temp_v_max=temp_myfuntion_()","pd.set_option(temp_k_min,temp_v_min,temp_k_max,temp_v_max)"]; exec("for c in temp_exec_commands:exec(c)"))~",
                    object({
                 {"r", param(100, "int", "显示多少行记录", "The Number of DisplayRows.")}}),
                    runs("exec", "exec", nullptr));
    // Same scheme as the pandas entry, but vaex keeps the limit as an attribute of its settings,
    // so the value is assigned directly.
    group["显示行数V"] = tool("显示行数", "DisplayRows", "显示行数", "DisplayRows", "DataFrame",
                    R"~(temp_exec_commands=["def temp_myfuntion_(r=1000):return r","vaex.settings.display.max_rows=temp_myfuntion_()"]; exec("for c in temp_exec_commands:exec(c)"))~",
                    object({
                 {"r", param(100, "int", "显示多少行记录", "The Number of DisplayRows.")}}),
                    runs(nullptr, nullptr, "auto"));
    group["显示列数"] = tool("显示列数", "DisplayColumns", "显示列数", "DisplayColumns", "DataFrame",
                    R"~(temp_exec_commands=["def temp_myfuntion_(v=100):return v","temp_k_max='display.max_columns'","temp_v_max=temp_myfuntion_()","pd.set_option(temp_k_max,temp_v_max)"]; exec("for c in temp_exec_commands:exec(c)"))~",
                    object({
                 {"v", param(50, "int", "显示多少列", "The Number of DisplayColumns.")}}),
                    runs("exec", "exec", nullptr));
    group["显示列数V"] = tool("显示列数", "DisplayColumns", "显示列数", "DisplayColumns", "DataFrame",
                    R"~(temp_exec_commands=["def temp_myfuntion_(v=100):return v","vaex.settings.display.max_columns=temp_myfuntion_()"]; exec("for c in temp_exec_commands:exec(c)"))~",
                    object({
                 {"v", param(50, "int", "显示多少列", "The Number of DisplayColumns.")}}),
                    runs(nullptr, nullptr, "auto"));
    // A single expression, which Python's eval can take; a command with an assignment or several
    // statements could not run that way. pandas samples without replacement here, so n may not
    // exceed the number of rows.
    group["抽样记录"] = tool("抽样记录", "Sample", "随机抽样", "Sample", "DataFrame",
                    "df.sample(n=5)",
                    object({
                 {"n", param(5, "int", "抽样多少个记录。", "The Number of Sample.")}}),
                    runs("eval", "eval", "eval"));
    group["填空数据"] = tool("填空数据", "fillna", "对表格进行空数据填充", "fillna", "DataFrame",
                    "df.fillna(value=0)",
                    object({
                 {"value", param(0, "int", "使用整数填充，比如0", "fillna with integer value")}}),
                    runs("eval", "eval", nullptr));
    group["除空数据"] = tool("除空数据", "dropna", "对表格进行空行去除", "dropna", "DataFrame",
                    R"~(df.dropna(how="any"))~",
                    object({
                 {"how", param(std::string("any"), "string", "类型有any（任何空值去除），all（所有空值去除）", "any or all")}}),
                    runs("eval", "eval", "eval"));
    // float is a bare Python name in the command, not a quoted text. If a cell cannot be
    // converted, astype raises before the assignment, and df keeps its old contents.
    group["转换类型"] = tool("转换类型", "astype", "对表格进行类型转换，转换为float类型", "astype", "DataFrame",
                    "df=df.astype(dtype=float)",
                    object({
                 {"dtype", param(std::string("float"), "nostring", "类型，如float, int, str, bool, datetime等", "astype")}}),
                    runs("auto", "auto", nullptr));
    group["转置表格"] = tool("转置表格", "Transform", "对表格数据进行转置，行变列，列变行", "Transform", "DataFrame",
                    "df.T",
                    ordered_json::object(),
                    runs("eval", "eval", nullptr));
    m["DF_Tools"] = std::move(group);
    // group was moved from just above, so it is set to an empty object again before the next group
    // is filled.
    group = ordered_json::object();
    group["去除空列"] = tool("去除空列", "dropna", "对列进行空数据去除", "dropna", "Column",
                    R"~(df["column_name"].dropna())~",
                    ordered_json::object(),
                    runs("eval", "eval", "eval"));
    // str(x) lets strip work on numbers too, but it also turns an empty cell (NaN) into the text
    // "nan". strip() without an argument removes whitespace only.
    group["多列去除特殊字符"] = tool("去除多列特殊", "MultiColStrip", "对多列列的字符串进行头尾特殊字符去除", "Multi Columns Strip", "Column",
                    R"~(df[["column_name1,column_name2"]].applymap(lambda x:str(x).strip()))~",
                    ordered_json::object(),
                    runs("eval", "eval", nullptr));
    // expand=True spreads the parts over columns: "a,b" gives a in column 0 and b in column 1.
    // Rows with fewer parts are filled up with empty cells.
    group["一列分割"] = tool("一列分割", "split", "对列的字符串进行分列操作", "split", "Column",
                    R"~(df["column_name1,column_name2"].str.split(pat=",",expand=True))~",
                    object({
                 {"pat", param(std::string(","), "string", "分割符号", "split symbol")},
                 {"expand", param(std::string("True"), "bool", "True为扩展", "expand")}}),
                    runs("eval", "eval", nullptr));
    // Calls the string method on the cell directly, so a cell that is not a string, such as NaN,
    // raises an error. The strip tool below converts with str(x) first.
    group["大写字母"] = tool("大写字母", "Upper", "对一列字符串列的英文字符转大写", "Upper", "Column",
                    R"~(df["column_name1"].apply(lambda x:x.upper()))~",
                    ordered_json::object(),
                    runs("auto", "auto", "auto"));
    group["小写字母"] = tool("小写字母", "Lower", "对一列字符串列的英文字符转小写", "Lower", "Column",
                    R"~(df["column_name1"].apply(lambda x:x.lower()))~",
                    ordered_json::object(),
                    runs("auto", "auto", "auto"));
    group["去除特殊"] = tool("去除特殊", "strip", "去除一列的前后特殊字符", "strip", "Column",
                    R"~(df["column_name1"].apply(lambda x:str(x).strip()))~",
                    ordered_json::object(),
                    runs("auto", "auto", "auto"));
    // There must be one label fewer than edges: five edges make four intervals. Each is open on
    // the left and closed on the right, so 20 gets label 0 and 21 gets label 1, while 0 itself and
    // anything above 80 become NaN.
    group["数据分段"] = tool("数据分段", "cut", "将一列的数据进行分段", "cut", "Column",
                    R"~(pd.cut(x=df["column_name"], bins=[0, 20, 40, 60, 80], labels=[0, 1, 2, 3]))~",
                    object({
                 {"x", param(std::string(R"~(df["column_name"])~"), "nostring", "用列名替换column_name", "column name")},
                 {"bins", param(std::string("[0, 20, 40, 60, 80]"), "list", "分段的数值", "cut bins")},
                 {"labels", param(std::string("[0, 1, 2, 3]"), "list", "分段后的名称", "name after cut")}}),
                    runs("auto", "auto", nullptr));
    // unit="s" reads the numbers as seconds since the Unix epoch, so 86400 is exactly one day
    // after it. Values in milliseconds would need another unit.
    group["转为日期"] = tool("转为日期", "to_datetime", "转为日期", "to_datetime", "Column",
                    R"~(df["column_name1"] = pd.to_datetime(df["column_name2"], unit="s"))~",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    group["转为序号"] = tool("转为序号", "set_index", "转为序号", "set_index", "Column",
                    R"~(df.set_index(keys=["column_name1"], inplace=True))~",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    // transform returns one value per row instead of one per group, so the result fits back into
    // df: a, a, b gives 2, 2, 1. The loop adds a separate "_Count" column for each listed name.
    group["该类总数"] = tool("该类总数", "groupby_count", "该类总数", "groupby_count", "Column",
                    R"~(for c in ["column_name1"]: df[c+"_Count"] = df.groupby(c)[c].transform("count"))~",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    group["替换最大为零"] = tool("替换最大为零", "replace_max_to_zero", "替换最大为零", "replace_max_to_zero", "Column",
                    R"~( df["column_name"].replace(to_replace=df["column_name"].max(),value=0,inplace=True))~",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    group["两列是否相等"] = tool("两列是否相等", "column_equal", "两列是否相等", "column_equal", "Column",
                    R"~(df["__Result__"] = df[["column_name1"][0]] == df[["column_name2"][1]])~",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    m["Column_Tools"] = std::move(group);
    group = ordered_json::object();
    // labels refers to the index label, not the position: after a sort, label 10 may stand
    // anywhere. pandas raises an error for a label that does not exist, and the result is a new
    // frame.
    group["删除一行"] = tool("删除一行", "drop", "删除选定行", "drop", "Row",
                    "df.drop(labels=10, axis=0)",
                    object({
                 {"labels", param(std::string("10"), "int", "填写行号", "NO.")},
                 {"axis", param(std::string("0"), "int", "0 按行删除", "0")}}),
                    runs("eval", "eval", nullptr));
    // The comma stands inside the braces, so the command stays valid Python with or without the
    // how argument: dropna(how="all",axis=0) or dropna(axis=0).
    group["多行去空"] = tool("多行去空", "DropRowsNa", "对选定的行去空", "dropna in selected rows", "Row",
                    // the selected rows only (the rows text replaces "[:]")
                    R"~(df.loc[:].dropna({how="all",}axis=0))~",
                    object({
                 {"how", param(std::string("all"), "string", "类型有any（一行任何空值去除），all（一行所有空值去除）", "any or all")}}),
                    runs("auto", "auto", nullptr));
    group["多行去空V"] = tool("多行去空", "DropRowsNa", "对选定的行去空", "dropna in selected rows", "Row",
                    "df[:].dropna()",
                    ordered_json::object(),
                    runs(nullptr, nullptr, "eval"));
    // Listed with the row tools but typed "Column", because the columns named in subset decide
    // which rows go. Without how, one empty cell among those columns is enough to drop the row.
    group["去除空行"] = tool("去除空行", "dropna axis=0", "根据列为空来去除该行", "dropna axis=0", "Column",
                    R"~(df.dropna(axis=0,subset=["column_name1","column_name2"]))~",
                    ordered_json::object(),
                    runs("eval", "eval", nullptr));
    // Assigning to a label not yet in the index appends a row. With the default index 0 to 4,
    // len(df) is 5 and the new row gets label 5; this relies on that label being free. The list
    // needs exactly one NaN per column.
    group["增加空行"] = tool("增加空行", "Add Empty Row", "增加一行空行，序号为总行数", "Add Empty Row", "Row",
                    "df.loc[len(df)]=[np.nan for i in range(len(df.columns))]",
                    ordered_json::object(),
                    runs("auto", "auto", nullptr));
    m["Row_Tools"] = std::move(group);
    return m;
}

}  // namespace catalogue

// Writes the default catalogue to path, then reads the file again and reports on what came back,
// so the output reflects the file and not the object in memory.
void tools_map_creator(const std::string& path) {
    OrderedDict_Json odj;
    odj.dict_save_to_json_file(catalogue::defaultToolsMap(), path);
    ordered_json back = odj.dict_load_from_json_file(path);
    // The group is tested first because operator[] on a non-const JSON object would insert a
    // missing key.
    if (back.contains("DF_Tools") && back["DF_Tools"].contains("抽样记录")) std::printf("DF_Tools 已经存在 抽样记录\n");
    // Prints the JSON kind of what was read, "object" for a catalogue.
    std::printf("%s\n", back.type_name());
    // Pushes the lines out at once, as stdout is usually buffered when it goes to a pipe or file.
    std::fflush(stdout);
}
