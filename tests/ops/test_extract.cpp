// Taking rows and columns out, basic information and quick statistics.
#include "ops_fixture.h"

namespace ops {
namespace extract {
namespace {

// Takes rows or columns out of a frame, and describes frames by shape, types and statistics.
// Extractions register their result under a derived name and answer with the command that was run;
// basic information and a selection without columns answer in the status alone. The extraction
// table goes through runTable on fresh data, while the other tests call the engine directly and
// replace registry entries where they need a special shape.
const std::string P = "人口.csv";
// Row and column extraction both write to this name, so the later result replaces the earlier one.
const std::string NEW = "人口.csv(Command)";

class Extract : public OpsTest {};

TEST_F(Extract, RowsAndColumnsTable) {
    // In the rows text df is exchanged for the frame, so df['年份'] > 2020 keeps rows 30 and 50, the
    // two from 2021; in column names it is not, or pdf_path would be damaged. The text is pasted
    // into .loc[...], so 20:40 is a label range and yields 20, 30 and 40. A single label gives a
    // series, which is registered as a one-column frame. A failed extraction must leave the
    // derived name unregistered.
    runTable({
        {"blank rows text: every row", "PandasRowsSelectedOut", {P}, "{'rows': ''}", "OK", okNew(R + ".loc[:]"), NEW,
         NEW, "reg['人口.csv(Command)'].equals(src)"},
        {"white space only (an ideographic space too): every row", "PandasRowsSelectedOut", {P},
         "{'rows': ' \\u3000\\t'}", "OK", okNew(R + ".loc[:]"), NEW, NEW, "reg['人口.csv(Command)'].equals(src)"},
        {"a list of labels, in the order given", "PandasRowsSelectedOut", {P}, "{'rows': '[50,10]'}", "OK",
         okNew(R + ".loc[[50,10]]"), NEW, NEW, "list(reg['人口.csv(Command)'].index) == [50, 10]"},
        {"a label range includes both ends", "PandasRowsSelectedOut", {P}, "{'rows': '20:40'}", "OK",
         okNew(R + ".loc[20:40]"), NEW, NEW, "list(reg['人口.csv(Command)'].index) == [20, 30, 40]"},
        {"one label: a one-column frame named by the label", "PandasRowsSelectedOut", {P}, "{'rows': '30'}", "OK",
         okNew(R + ".loc[30]"), NEW, NEW,
         "list(reg['人口.csv(Command)'].columns) == [30] and "
         "list(reg['人口.csv(Command)'].index) == ['城市', '年份', '人口', 'pdf_path']"},
        {"df inside the rows text stands for the frame", "PandasRowsSelectedOut", {P},
         "{'rows': \"df['年份'] > 2020\"}", "OK", okNew(R + ".loc[" + R + "['年份'] > 2020]"), NEW, NEW,
         "list(reg['人口.csv(Command)'].index) == [30, 50]"},
        {"a label the frame does not have", "PandasRowsSelectedOut", {P}, "{'rows': '[99]'}", "Exception",
         P + "错误:\n命令:\n" + R + ".loc[[99]]\n信息:\n…",
         "", "", "'人口.csv(Command)' not in reg"},
        {"a frame that is not registered", "PandasRowsSelectedOut", {"无.csv"}, "{'rows': ''}", "Exception",
         commandFailed("无.csv", R + ".loc[:]", "'无.csv'"), "", "", ""},
        {"no column ticked: the column names in the status", "PandasColumnsSelectedOut", {P}, "{'columns': []}",
         "OK_Status",
         okStatus(P, R + ".columns", "Index(['城市', '年份', '人口', 'pdf_path'], dtype='object')"), "", "",
         "'人口.csv(Command)' not in reg"},
        {"one name gives a frame", "PandasColumnsSelectedOut", {P}, "{'columns': ['人口']}", "OK",
         okNew(R + "[['人口']]"), NEW, NEW,
         "list(reg['人口.csv(Command)'].columns) == ['人口'] and reg['人口.csv(Command)'].ndim == 2"},
        {"names in the order ticked; 'df' inside a name is left alone", "PandasColumnsSelectedOut", {P},
         "{'columns': ['pdf_path', '城市']}", "OK", okNew(R + "[['pdf_path', '城市']]"), NEW, NEW,
         "list(reg['人口.csv(Command)'].columns) == ['pdf_path', '城市'] and "
         "list(reg['人口.csv(Command)'].index) == [10, 20, 30, 40, 50]"},
        {"a name the frame does not have", "PandasColumnsSelectedOut", {P}, "{'columns': ['缺']}", "Exception",
         P + "错误:\n命令:\n" + R + "[['缺']]\n信息:\n…", "", "", "'人口.csv(Command)' not in reg"},
        {"a name with quotes and a backslash", "PandasColumnsSelectedOut", {"q.csv"},
         "{'columns': ['it\\'s \"q\" \\\\']}", "OK", okNew(R + "[['it\\'s \"q\" \\\\']]"), "q.csv(Command)",
         "q.csv(Command)", "list(reg['q.csv(Command)'].columns) == ['it\\'s \"q\" \\\\']"},
    });
}

TEST_F(Extract, ColumnLabelsWithoutALiteralFormAreBound) {
    // A pivot over dates has Timestamp column labels; such a label has no
    // literal form the command could read back.
    pyExec("reg['t.csv'] = pd.DataFrame([[1, 2, 3]], columns=['x', pd.Timestamp('2020-01-01'), 'y'])");
    // One label without a literal form is enough: the plain 'y' beside it is bound along with it,
    // and the command refers to the whole list.
    py::dict p = py("{'columns': [pd.Timestamp('2020-01-01'), 'y']}");
    PyResult r = eng().PandasColumnsSelectedOut("t.csv", p);
    EXPECT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
    EXPECT_EQ(pyresult::status(r), okNew(R + "[params_dict['columns']]"));
    bind("got", get("t.csv(Command)"));
    // The columns hold 1, 2, 3, so picking the date and y must give 2, 3 in that order.
    EXPECT_TRUE(py("got.shape == (1, 2) and list(got.iloc[0]) == [2, 3]").cast<bool>());
}

TEST_F(Extract, BasicInfo) {
    // The operation needs no parameters, so an empty map will do.
    PyResult r = eng().BasicInfo(P, py::dict());
    EXPECT_EQ(pyresult::kind(r), "OK_Status");
    EXPECT_FALSE(pyresult::has(r, "info"));
    // The type listing is text printed by pandas, so the padding between names and types is part
    // of the expectation.
    EXPECT_EQ(pyresult::status(r),
              "基本信息操作成功，信息为：\n\n（行数，列数）为：\n(5, 4)\n\n数据类型为：\n"
              "城市         object\n年份          int64\n人口        float64\npdf_path     object\ndtype: object\n");

    // Replaces the fixture's empty.csv, which has two columns, by a frame with neither rows nor
    // columns; its type listing is an empty series.
    pyExec("reg['empty.csv'] = pd.DataFrame()");
    r = eng().BasicInfo("empty.csv", py::dict());
    EXPECT_EQ(pyresult::kind(r), "OK_Status");
    EXPECT_EQ(pyresult::status(r), "基本信息操作成功，信息为：\n\n（行数，列数）为：\n(0, 0)\n\n数据类型为：\n"
                                   "Series([], dtype: object)\n");

    // More columns than the print limit: the type listing is shortened.
    pyExec("reg['wide.csv'] = pd.DataFrame([list(range(60))], columns=[f'c{i}' for i in range(60)])");
    const std::string wide = pyresult::status(eng().BasicInfo("wide.csv", py::dict()));
    EXPECT_NE(wide.find("c0 "), std::string::npos);
    EXPECT_NE(wide.find("..."), std::string::npos);
    EXPECT_NE(wide.find("Length: 60, dtype: object\n"), std::string::npos);
    // The shortened listing keeps both ends and drops the middle, so c30 of the 60 columns must be
    // absent.
    EXPECT_EQ(wide.find("c30 "), std::string::npos);

    r = eng().BasicInfo("无.csv", py::dict());
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(pyresult::status(r), "无.csv" + WRONG + "'无.csv'\n");
}

TEST_F(Extract, RapidDescribe) {
    py::dict p;
    p["v"] = py::list();  // the controller passes the ticked columns; the whole frame is described
    PyResult r = eng().RapidDescribe(P, p);
    EXPECT_EQ(pyresult::kind(r), "OK");
    EXPECT_EQ(pyresult::infoName(r), "人口.csv(Describe)");
    EXPECT_EQ(pyresult::text(r, "newname"), "人口.csv(Describe)");
    bind("d", get("人口.csv(Describe)"));
    // By default describe covers only the number columns, so 城市 and pdf_path are left out. The
    // count for 人口 is 4 because one of its five values is missing.
    EXPECT_TRUE(py("d.equals(reg['人口.csv'].describe()) and list(d.columns) == ['年份', '人口'] and "
                   "d.loc['count', '人口'] == 4")
                    .cast<bool>());
    EXPECT_EQ(pyresult::status(r),
              "快速统计操作成功，快速统计结果（总个数、均值、标准差、最小值、四分数、二分数、四分三数、最大值）为：\n" +
                  pyhost::str(py("d")) + "\n");
    // Equal first and last positions mean the word stands once in the list of names, so the call
    // registered a single statistics frame.
    EXPECT_EQ(pyhost::str(py("list(reg)")).find("Describe"), pyhost::str(py("list(reg)")).rfind("Describe"));

    // A frame without columns cannot be described: nothing is registered.
    pyExec("reg['empty.csv'] = pd.DataFrame(index=[1, 2])");
    r = eng().RapidDescribe("empty.csv", p);
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(pyresult::status(r), "empty.csv" + WRONG + "Cannot describe a DataFrame without columns\n");
    EXPECT_FALSE(has("empty.csv(Describe)"));
}

// The second call names the source again, not the extracted frame. Five rows in the result show
// that it read the source; reading the one-row frame left by the first call would give a shape of
// (1, 1).
TEST_F(Extract, RowsThenColumnsReplaceTheCommandFrame) {
    py::dict rows;
    rows["rows"] = "[10]";
    eng().PandasRowsSelectedOut(P, rows);
    py::dict cols;
    cols["columns"] = py("['城市']");
    eng().PandasColumnsSelectedOut(P, cols);
    bind("got", get(NEW));
    EXPECT_TRUE(py("got.shape == (5, 1)").cast<bool>());
}

// A missing parameter key leaves the call as a Python exception, unlike an unknown frame or label,
// which comes back as an Exception result with a status.
TEST_F(Extract, MissingKeysAreTheCallersError) {
    EXPECT_THROW(eng().PandasRowsSelectedOut(P, py::dict()), py::error_already_set);
    EXPECT_THROW(eng().PandasColumnsSelectedOut(P, py::dict()), py::error_already_set);
}

}  // namespace
}  // namespace extract
}  // namespace ops
