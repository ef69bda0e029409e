// Pattern filter, extract and replace on a column: one regular expression over
// every cell of a column, one text per row into a result column of the same
// frame. The three operations differ only in their success text and in the
// key SuperReplace requires up front (a row of PatternOperation each); the
// mode in the map decides the work.
//
// The result column is assigned only after the last cell is done, so any
// failure leaves the frame as it was. A mode that is none of the five is
// refused with an "Exception" result (it would only fill the column with
// empty texts).
#include <stdexcept>

#include "mycore/PyCore.h"
#include "myutil/cancel.h"
#include "myutil/re_switch.h"

namespace {

// params_dict[key], raising the interpreter's KeyError when it is missing.
py::object requireKey(const py::dict& params, const char* key) { return params.attr("__getitem__")(key); }

struct PatternRequest {
    py::object result_name;
    py::object column_name;
    py::object re_function;
    py::object regex;
};

// The keys every operation requires before its guarded part (a missing one is
// the caller's error).
PatternRequest readRequest(const py::dict& params, bool needsReplacement) {
    PatternRequest r;
    r.result_name = requireKey(params, "result_name");
    r.column_name = requireKey(params, "column_name");
    r.re_function = requireKey(params, "re_function");
    r.regex = requireKey(params, "regex");
    if (needsReplacement) requireKey(params, "regex_replace");
    return r;
}

std::string textOf(const py::object& v, const char* what) {
    if (!py::isinstance<py::str>(v))
        throw std::invalid_argument(std::string(what) + " must be a text, not " + pyhost::repr(v));
    return v.cast<std::string>();
}

// The column of the frame named exactly by label (its type included); a label
// that names several columns is refused.
py::object columnOf(const py::object& df, const py::object& label) {
    py::object col = df[label];
    py::object series = py::module_::import("pandas").attr("Series");
    // The out-of-core engine's frames answer a column as an expression: its
    // values are read as a series of the same rows.
    if (!py::isinstance(col, series) && py::hasattr(col, "to_pandas_series"))
        col = col.attr("to_pandas_series")();
    if (!py::isinstance(col, series))
        throw std::invalid_argument("the column name " + pyhost::repr(label) + " does not name a single column");
    return col;
}

// The work itself; throws on any failure, leaving the frame unchanged.
void runPatternTool(const py::dict& registry, const std::string& filename, const py::dict& params,
                    const PatternRequest& req) {
    reSwitch sw(textOf(req.re_function, "the pattern mode"), textOf(req.regex, "the pattern"), params);
    if (!sw.knownMode())
        throw std::invalid_argument("unknown pattern mode " + pyhost::repr(req.re_function) +
                                    " (expected 'match', 'search', 'findall', 'split' or 'replace')");
    py::object df = registry[py::str(filename)];
    py::object source = columnOf(df, req.column_name);
    // The cells as the frame's apply hands them over (Python scalars, Timestamps).
    py::object cells = source.attr("astype")(py::module_::import("builtins").attr("object"));
    py::list texts = sw.switch_column(cells.attr("to_numpy")());
    py::object pd = py::module_::import("pandas");
    py::dict kw;
    kw["index"] = source.attr("index");
    kw["dtype"] = py::module_::import("builtins").attr("object");
    py::object result = pd.attr("Series")(texts, **kw);
    // The frame changes in place: from here on the work is not stopped half way.
    cancel::commitPoint();
    df.attr("__setitem__")(req.result_name, result);
}

}  // namespace

// What tells the three operations apart: their success text and the keys they
// require up front. One row each.
struct PyCore::PatternOperation {
    const char* statusKey;
    const char* statusDefault;
    bool needsReplacement;  // "regex_replace" is required before the work starts

    static const PatternOperation filter, get, replace;
};

const PyCore::PatternOperation PyCore::PatternOperation::filter{"super_filter_result",
                                                                  "超级筛选成功，结果存取在列：", false};
const PyCore::PatternOperation PyCore::PatternOperation::get{"super_get_result", "超级抽取成功，结果存取在列：",
                                                               false};
const PyCore::PatternOperation PyCore::PatternOperation::replace{
    "super_replace_result", "超级替换操作成功，结果保存在本表新列中，列名为：", true};

PyResult PyCore::runPatternOperation(const std::string& filename, const py::dict& params_dict,
                                             const PatternOperation& op) {
    PatternRequest req = readRequest(params_dict, op.needsReplacement);
    return guarded(filename, [&] {
        runPatternTool(dataframe_dicts, filename, params_dict, req);
        return pyresult::make(pyresult::kOK,
                              statusWord(op.statusKey, op.statusDefault) + pyhost::str(req.result_name) + "\n",
                              filename);
    });
}

PyResult PyCore::SuperFilter(const std::string& filename, const py::dict& params_dict) {
    return runPatternOperation(filename, params_dict, PatternOperation::filter);
}

PyResult PyCore::SuperGet(const std::string& filename, const py::dict& params_dict) {
    return runPatternOperation(filename, params_dict, PatternOperation::get);
}

PyResult PyCore::SuperReplace(const std::string& filename, const py::dict& params_dict) {
    return runPatternOperation(filename, params_dict, PatternOperation::replace);
}
