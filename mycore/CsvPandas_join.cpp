// Concatenation, merge and pivot table: a new frame from several frames, or a
// reshaped one. No source frame changes.
#include "mycore/CsvPandas.h"
#include "mycore/CsvPandas_opsupport.h"
#include "myutil/log.h"

PyResult CsvPandas::ConcatDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) {
    py::object axis = params_dict["axis"];
    if (filenames.empty())
        return failure("", statusWord("concat_no_files", "没有选择要拼接的文件。"));

    // The names travel beside the command as a bound list; the command takes
    // each frame from the registry by its position in that list, the last name
    // first.
    py::list names;
    for (const auto& n : filenames) names.append(n);
    std::string frames = "[";
    for (size_t i = filenames.size(); i-- > 0;) {
        frames += "self.dataframe_dicts[params_dict['filenames'][" + std::to_string(i) + "]]";
        if (i) frames += ", ";
    }
    frames += "]";
    zlog::info("ConcatDFs rebuild the df string:" + frames);
    std::string axis_text = opsupport::literal(axis);
    if (axis_text.empty()) axis_text = "params_dict['axis']";
    const std::string c_str = "pd.concat(" + frames + ", axis=" + axis_text + ")";
    zlog::info("Pandas ConcatDFs 构建的命令为：" + c_str);

    py::dict p;
    p["c_str"] = c_str;
    p["key_replace"] = "";
    p["run_type"] = "auto";
    p["to_filename_extend"] = "Concat";
    p["filenames"] = names;
    p["axis"] = axis;
    return runCommand(filenames.front(), p);
}

// The first frame is the left side; each further frame is merged into the
// result in turn, on the same keys and with the same join kind (the merge
// dialog offers only keys that every chosen frame has).
PyResult CsvPandas::MergeDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) {
    py::object keys = params_dict["keys"];
    const std::string how = py::object(params_dict["how"]).cast<std::string>();
    if (filenames.size() < 2)
        return failure(filenames.empty() ? std::string() : filenames.front(),
                       statusWord("merge_no_files", "请选择主文件和至少一个被合并文件。"));
    const std::string to_filename = filenames.front() + "(Merge:" + how + ")";
    try {
        py::object merge = pd().attr("merge");
        py::object merged = frame(filenames[0]);
        for (size_t i = 1; i < filenames.size(); ++i)
            merged = merge(merged, frame(filenames[i]), py::arg("how") = how, py::arg("on") = keys);
        store(to_filename, merged);
        return pyresult::newFrame(statusWord("merge_result", "连接操作成功，连接方式为：") + how + "\n" +
                                      statusWord("merge_result_1", "连接关键字为：") + pyhost::str(keys) + "\n",
                                  to_filename);
    } catch (const std::exception& e) {
        std::string names;
        for (const auto& n : filenames) names += (names.empty() ? "" : "\n") + n;
        return failure(names, errorText(e));
    }
}

PyResult CsvPandas::PivotTable(const std::string& filename, const py::dict& params_dict) {
    py::dict kwargs;
    for (const char* key :
         {"index", "columns", "values", "aggfunc", "fill_value", "margins", "dropna", "margins_name"})
        kwargs[key] = params_dict[key];
    const std::string to_filename = filename + "(PivotTable)";
    return guarded(filename, [&] {
        py::object table = opsupport::callStrict(pyhost::str(kwargs["aggfunc"]), pd().attr("pivot_table"),
                                                 py::make_tuple(frame(filename)), kwargs);
        store(to_filename, table);
        return pyresult::newFrame(statusWord("pivot_table_result", "数据透视操作成功，透视参数信息为：") +
                                      pyhost::str(kwargs["index"]) + "|" + pyhost::str(kwargs["columns"]) + "|" +
                                      pyhost::str(kwargs["values"]) + "|" + pyhost::str(kwargs["aggfunc"]) + "\n",
                                  to_filename);
    });
}
