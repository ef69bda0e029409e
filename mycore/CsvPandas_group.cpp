// Record filter and group-by: each derives a new frame from one frame.
#include <array>
#include <utility>

#include "mycore/CsvPandas.h"
#include "mycore/CsvPandas_opsupport.h"
#include "myutil/log.h"

PyResult CsvPandas::Select(const std::string& filename, const py::dict& params_dict) {
    const std::string c_str = py::object(params_dict["c_str"]).cast<std::string>();
    const std::string key_replace = py::object(params_dict["key_replace"]).cast<std::string>();
    const std::string to_filename = filename + "(Select)";
    // The placeholder is replaced where it stands as a whole name (a quoted
    // value that happens to contain it is left as typed).
    const std::string condition = replacePlaceholder(c_str, key_replace);
    zlog::info("Pandas Select构建的命令为：" + condition);
    try {
        py::object df = frame(filename);
        py::dict locals;
        locals["self"] = pySelf();
        locals["filename"] = filename;
        locals["params_dict"] = params_dict;
        locals["c_str_"] = condition;
        locals["key_replace_"] = key_replace;
        locals["to_filename"] = to_filename;
        py::object mask = pyhost::run(condition, "eval", engineGlobals(), locals);
        store(to_filename, df[mask]);
        return pyresult::newFrame(statusWord("select_result", "条件选取记录操作成功，选取条件为：") + condition + "\n",
                                  to_filename);
    } catch (const std::exception& e) {
        // These texts are the same in both interface languages.
        return pyresult::exception(filename + "错误，\n" + "选取条件:\n" + condition + "\n信息:\n" + errorText(e) +
                                   "\n");
    }
}

namespace {

// The aggregates offered: the text the group-by dialog sends, and the method.
constexpr std::array<std::pair<const char*, const char*>, 5> kAggregates{{
    {"count()", "count"},
    {"sum()", "sum"},
    {"mean()", "mean"},
    {"max()", "max"},
    {"min()", "min"},
}};

}  // namespace

PyResult CsvPandas::GroupbyKeys(const std::string& filename, const py::dict& params_dict) {
    py::object v = params_dict["v"];
    const std::string gtype = py::object(params_dict["gtype"]).cast<std::string>();
    const std::string to_filename = filename + "(GroupBy)";
    const std::string c_str = "self.dataframe_dicts[filename].groupby(v_)." + gtype;
    zlog::info("Pandas GroupbyKeys构建的命令为：" + c_str);

    // Only the five aggregates are run; any other text is refused (it is never
    // run as code).
    const char* method = nullptr;
    for (const auto& [text, name] : kAggregates)
        if (gtype == text) method = name;
    if (!method)
        return failure(filename, statusWord("groupbykeys_gtype_refused", "不支持的分组统计类型：") + gtype);

    return guarded(filename, [&] {
        // One pandas call on the registered frame. Every column takes part
        // (numeric_only=False): an aggregate a column cannot take fails rather
        // than dropping the column from the result.
        py::object grouped = frame(filename).attr("groupby")(v);
        py::dict kwargs;
        if (std::string(method) != "count") kwargs["numeric_only"] = false;
        py::object result = opsupport::callStrict(gtype, grouped.attr(method), py::tuple(), kwargs);
        store(to_filename, result);
        return pyresult::newFrame(statusWord("groupbykeys_result", "分组统计操作成功，分组统计关键字为：") +
                                      pyhost::str(v) + "\n" + statusWord("groupbykeys_result_1", "分组统计类型为：") +
                                      gtype + "\n",
                                  to_filename);
    });
}
