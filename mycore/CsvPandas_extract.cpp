// Taking rows or columns out into a new frame, basic information and quick
// statistics. None of them changes the source frame.
#include "mycore/CsvPandas.h"
#include "mycore/CsvPandas_opsupport.h"
#include "myutil/pytext.h"

namespace {

py::dict evalCommand(const std::string& c_str) {
    py::dict p;
    p["c_str"] = c_str;
    p["key_replace"] = "df";
    p["run_type"] = "eval";
    return p;
}

}  // namespace

PyResult CsvPandas::PandasRowsSelectedOut(const std::string& filename, const py::dict& params_dict) {
    const std::string rows = py::object(params_dict["rows"]).cast<std::string>();
    // The Rows text is a label selector for loc; "df" inside it stands for the
    // frame as in a typed command.
    // A blank text (white space of any kind, an ideographic space typed by an
    // input method too) selects every row.
    const std::string selector = pytext::isBlank(rows) ? ":" : rows;
    return runCommand(filename, evalCommand("df.loc[" + selector + "]"));
}

PyResult CsvPandas::PandasColumnsSelectedOut(const std::string& filename, const py::dict& params_dict) {
    py::object columns = params_dict["columns"];
    if (py::len(columns) == 0) return runCommand(filename, evalCommand("df.columns"));
    // The names stand in the command as a list literal, which the placeholder
    // replacement leaves alone. Labels without a literal form (a date, NaN)
    // reach the command as a bound value instead.
    py::list names(columns);
    const std::string printed = opsupport::literal(names);
    if (!printed.empty()) return runCommand(filename, evalCommand("df[" + printed + "]"));
    py::dict p = evalCommand("df[params_dict['columns']]");
    p["columns"] = names;
    return runCommand(filename, p);
}

PyResult CsvPandas::BasicInfo(const std::string& filename, const py::dict&) {
    return guarded(filename, [&] {
        py::object df = frame(filename);
        const std::string types = pyhost::str(df.attr("dtypes"));
        const std::string shape = pyhost::str(df.attr("shape"));
        return pyresult::make(pyresult::kOKStatus,
                              statusWord("basicinfo_result", "基本信息操作成功，信息为：") + "\n\n" +
                                  statusWord("basicinfo_result_1", "（行数，列数）为：") + "\n" + shape + "\n\n" +
                                  statusWord("basicinfo_result_2", "数据类型为：") + "\n" + types + "\n");
    });
}

PyResult CsvPandas::RapidDescribe(const std::string& filename, const py::dict&) {
    const std::string to_filename = filename + "(Describe)";
    return guarded(filename, [&] {
        py::object described = frame(filename).attr("describe")();
        store(to_filename, described);
        const std::string status =
            statusWord("describe_result",
                       "快速统计操作成功，快速统计结果（总个数、均值、标准差、最小值、四分数、二分数、四分三数、最大值）为：") +
            "\n" + pyhost::str(described) + "\n";
        return pyresult::newFrame(status, to_filename);
    });
}
