// Frame operations: the engine fixture, the shared data and a table runner.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace ops {

inline const std::string R = "self.dataframe_dicts[filename]";
inline const std::string WRONG = "错误，信息:\n";

// The statuses runCommand builds (the extraction, new-column, row-edit and
// concatenation operations answer with them).
inline std::string okNew(const std::string& cmd) { return "执行命令操作成功，命令为：" + cmd + "\n"; }
inline std::string okCommand(const std::string& cmd) {
    return "执行命令操作成功，命令为：" + cmd + "\n变化请查看源文件，若无赋值命令，则源文件无变化。\n";
}
inline std::string okStatus(const std::string& name, const std::string& cmd, const std::string& printed) {
    return name + "\n运行成功：\n命令:\n" + cmd + "\n执行结果为:\n" + printed + "\n";
}
inline std::string commandFailed(const std::string& name, const std::string& cmd, const std::string& message) {
    return name + "错误:\n命令:\n" + cmd + "\n信息:\n" + message + "\n";
}

// One row of an operation table.
struct Case {
    const char* label;
    std::string op;                  // the operation's name
    std::vector<std::string> names;  // the frame name (or names, for concatenation and merge)
    std::string params;              // the parameter map: a Python expression
    std::string result;              // the expected kind
    std::string status;              // the expected status; a trailing "…" compares its beginning only
    std::string info;                // "" when the result has no info
    std::string newname;             // "" when the result has no newname
    std::string check;               // Python condition over reg (the registry), src (the first frame),
                                     // before (a copy of it made before the operation) and n (the newname)
};

// The data the tables run on (every name is registered afresh for each case):
//   人口.csv  城市 (text), 年份 (int64), 人口 (float64, a NaN), pdf_path (text);
//             labels 10..50; row 40 repeats row 20.
//   typed.csv one column of each kind a row edit converts to; labels 10, 20, 30.
//   dup.csv   rows 10, 13 and 15 equal (a NaN in c included); row 14 repeats
//             only column a of row 11.
//   a.csv, b.csv, c.csv small frames to concatenate and merge.
//   q.csv     one column whose name holds quotes and a backslash.
//   mixed.csv one column of texts and numbers.
//   empty.csv two columns, no rows.
//   twice.csv the name a on two columns.
//   x'] + 1; reg.clear(); ['.csv   a name that would change a command it was pasted into.
//   城市.csv(GroupBy)  labelled by text (the cities).
inline const char* kFixture = R"PY(
reg['人口.csv'] = pd.DataFrame({
    '城市': ['北京', '上海', '北京', '上海', '广州'],
    '年份': [2020, 2020, 2021, 2020, 2021],
    '人口': [2189.0, 2487.0, np.nan, 2487.0, 1868.0],
    'pdf_path': ['a', 'b', 'c', 'b', 'e']}, index=[10, 20, 30, 40, 50])
reg['typed.csv'] = pd.DataFrame({
    '整数': [1, 2, 3],
    '小数': [1.5, np.nan, 3.5],
    '文本': ['a', 'b', 'c'],
    '真假': [True, False, True],
    '日期': pd.to_datetime(['2020-01-01', '2020-01-02', '2020-01-03']),
    '小整数': np.array([1, 2, 3], dtype='int8')}, index=[10, 20, 30])
reg['dup.csv'] = pd.DataFrame({
    'a': [1, 2, 3, 1, 2, 1],
    'b': ['x', 'y', 'z', 'x', 'w', 'x'],
    'c': [np.nan, 1.0, 2.0, np.nan, 3.0, np.nan]}, index=[10, 11, 12, 13, 14, 15])
reg['a.csv'] = pd.DataFrame({'k': [1, 2], 'x': ['a', 'b']})
reg['b.csv'] = pd.DataFrame({'k': [3], 'y': [9.5]}, index=[7])
reg['c.csv'] = pd.DataFrame({'k': [2, 1, 2], 'z': [20, 10, 21]})
reg['q.csv'] = pd.DataFrame({'it\'s "q" \\': [1]})
reg['mixed.csv'] = pd.DataFrame({'m': [1, 'a', 2.5]})
reg['empty.csv'] = pd.DataFrame({'a': [], 'b': []})
reg['twice.csv'] = pd.DataFrame([[1, 2, 3]], columns=['a', 'b', 'a'])
reg["x'] + 1; reg.clear(); ['.csv"] = pd.DataFrame({'k': [5]})
reg['城市.csv(GroupBy)'] = reg['人口.csv'].groupby('城市')[['年份']].sum()
)PY";

class OpsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        bind("reg", eng().dataframe_dicts);
        pyExec(kFixture);
    }

    PyResult call(const std::string& op, const std::vector<std::string>& names, const py::dict& p) {
        CsvPandas& e = eng();
        const std::string first = names.empty() ? std::string() : names.front();
        if (op == "ConcatDFs") return e.ConcatDFs(names, p);
        if (op == "MergeDFs") return e.MergeDFs(names, p);
        using Op = PyResult (CsvPandas::*)(const std::string&, const py::dict&);
        static const std::vector<std::pair<std::string, Op>> kOps = {
            {"PandasRowsSelectedOut", &CsvPandas::PandasRowsSelectedOut},
            {"PandasColumnsSelectedOut", &CsvPandas::PandasColumnsSelectedOut},
            {"BasicInfo", &CsvPandas::BasicInfo},
            {"RapidDescribe", &CsvPandas::RapidDescribe},
            {"SortbyValue", &CsvPandas::SortbyValue},
            {"SwapTwoColumns", &CsvPandas::SwapTwoColumns},
            {"DelColumns", &CsvPandas::DelColumns},
            {"RenameColumns", &CsvPandas::RenameColumns},
            {"NewColumn", &CsvPandas::NewColumn},
            {"EditRow", &CsvPandas::EditRow},
            {"Select", &CsvPandas::Select},
            {"GroupbyKeys", &CsvPandas::GroupbyKeys},
            {"PivotTable", &CsvPandas::PivotTable},
            {"Drop_Duplicates", &CsvPandas::Drop_Duplicates},
            {"Find_Duplicated", &CsvPandas::Find_Duplicated},
        };
        for (const auto& [name, fn] : kOps)
            if (name == op) return (e.*fn)(first, p);
        ADD_FAILURE() << "unknown operation " << op;
        return PyResult();
    }

    // Runs every case on fresh data and compares the whole answer.
    void runTable(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            eng().dataframe_dicts.clear();
            pyExec(kFixture);
            py::object first = get(c.names.empty() ? std::string() : c.names.front());
            bind("src", first);
            bind("before", first.is_none() ? first : first.attr("copy")());
            py::dict p = py(c.params);
            PyResult r = call(c.op, c.names, p);

            EXPECT_EQ(pyresult::kind(r), c.result);
            const std::string status = pyresult::status(r);
            const std::string ellipsis = "…";
            if (c.status.size() >= ellipsis.size() &&
                c.status.compare(c.status.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
                const std::string head = c.status.substr(0, c.status.size() - ellipsis.size());
                EXPECT_EQ(status.substr(0, head.size()), head) << status;
            } else {
                EXPECT_EQ(status, c.status);
            }
            EXPECT_EQ(pyresult::has(r, "info"), !c.info.empty());
            EXPECT_EQ(pyresult::infoName(r), c.info);
            EXPECT_EQ(pyresult::has(r, "newname"), !c.newname.empty());
            EXPECT_EQ(pyresult::text(r, "newname"), c.newname);
            bind("n", py::str(pyresult::text(r, "newname")));
            py::list keys = py::list(r.attr("keys")());
            ASSERT_GE(keys.size(), 2u);
            EXPECT_EQ(pyhost::str(keys[0]), "result");
            EXPECT_EQ(pyhost::str(keys[1]), "status");
            if (!c.check.empty()) {
                bind("src", get(c.names.empty() ? std::string() : c.names.front()));
                bool ok = false;
                try {
                    ok = py(c.check).cast<bool>();
                } catch (const py::error_already_set& e) {
                    ADD_FAILURE() << c.check << ": " << pyhost::errorMessage(e);
                    continue;
                }
                EXPECT_TRUE(ok) << c.check;
            }
        }
    }
};

}  // namespace ops
