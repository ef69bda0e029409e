// Reports on out-of-core frames: the basic information, the quick statistics
// (one pass of DuckDB's aggregates) and the plots, which run as commands so
// that the columns reach the text only as bound values.
#include "mycore/CsvVaex.h"

// Asks the frame only for its shape and column types. The answer is text alone: nothing is stored
// and no frame name is returned.
PyResult CsvVaex::BasicInfo(const std::string& filename, const py::dict&) {
    return guarded(filename, [&] {
        py::object df = frame(filename);
        py::object dtypes = df.attr("dtypes");
        py::object shape = df.attr("shape");
        return pyresult::make(pyresult::kOKStatus,
                              statusWord("basicinfo_result", "基本信息操作成功，信息为：") + "\n\n" +
                                  statusWord("basicinfo_result_1", "（行数，列数）为：") + "\n" + pyhost::str(shape) +
                                  "\n\n" + statusWord("basicinfo_result_2", "数据类型为：") + "\n" +
                                  pyhost::str(dtypes) + "\n");
    });
}

// The summary becomes a frame of its own beside the source: "a.csv" gives "a.csv(Describe)", and a
// repeated run uses that name again.
PyResult CsvVaex::RapidDescribe(const std::string& filename, const py::dict& params_dict) {
    py::object v = params_dict["v"];
    const std::string to_filename = filename + "(Describe)";
    // An empty choice is answered before the frame is looked up. v has to be a sequence of names:
    // a bare text "ab" has length 2, and py::list would split it into "a" and "b".
    if (py::len(v) == 0)
        return pyresult::exception(languageWord("Status", "describe_hint", "请选择需要快速统计的列名（可以多个）！"));
    return guarded(filename, [&] {
        py::object summary = frame(filename)[py::list(v)].attr("describe")();
        store(to_filename, summary);
        return pyresult::newFrame(
            statusWord("describe_result_v",
                       "快速统计操作成功，快速统计结果（总个数、均值、标准差、最小值、最大值）为：") +
                "\n" + pyhost::str(summary) + "\n",
            to_filename);
    });
}

PyResult CsvVaex::Plot1d(const std::string& filename, const py::dict& params_dict) {
    py::object key = params_dict["key"];
    // Python truth decides, so 0, None and an empty text give false, while the text "False" gives
    // true.
    const bool show = py::bool_(params_dict["show"]).cast<bool>();
    py::dict p;
    // With show = 0 the text ends in "show=False)". The column stays a lookup in params_dict.
    p["c_str"] = std::string("df.viz.histogram(df[params_dict['key']], show=") + (show ? "True" : "False") + ")";
    p["key_replace"] = "df";
    p["run_type"] = "eval";
    // Must keep the name that the command text looks up.
    p["key"] = key;
    return runCommand(filename, p);
}

PyResult CsvVaex::Plot2d(const std::string& filename, const py::dict& params_dict) {
    py::object key_1 = params_dict["key_1"];
    py::object key_2 = params_dict["key_2"];
    const bool show = py::bool_(params_dict["show"]).cast<bool>();
    py::dict p;
    p["c_str"] = std::string("df.viz.heatmap(df[params_dict['key_1']], df[params_dict['key_2']], show=") +
                 (show ? "True" : "False") + ")";
    p["key_replace"] = "df";
    p["run_type"] = "eval";
    // Both names must match the lookups in the text, where key_1 is heatmap's first argument.
    p["key_1"] = key_1;
    p["key_2"] = key_2;
    return runCommand(filename, p);
}
