// Frames made of other frames: grouping, concatenation, joining, pivot
// tables and duplicates.
//
// Grouping, concatenation and joins stay in the library (DuckDB writes the new
// table). Duplicates are judged by DuckDB too, and only the rows kept come
// back, as the pandas frame the user expects (labelled by their positions in
// the source frame). A pivot table is pandas' own: only the columns it names
// are read into memory for it.
#include <algorithm>

#include "mycore/CsvVaex.h"
#include "mycore/DuckDatabase.h"
#include "mycore/DuckFrameModule.h"
#include "mycore/DuckPandas.h"
#include "myutil/log.h"

namespace {

// The list as the interpreter prints it.
std::string printed(const py::handle& v) { return pyhost::str(v); }

}  // namespace

PyResult CsvVaex::GroupbyKeys(const std::string& filename, const py::dict& params_dict) {
    py::object v = params_dict["v"];
    const std::string gtype = py::object(params_dict["gtype"]).cast<std::string>();
    const std::string to_filename = filename + "(GroupBy)";
    std::string gtype_ = gtype;
    for (size_t at; (at = gtype_.find("()")) != std::string::npos;) gtype_.erase(at, 2);
    if (py::len(v) < 2)
        return pyresult::exception(filename + statusWord("wrong_info", "错误，信息:\n") +
                                   statusWord("groupbykeys_v_select_two", "请选择两个关键字。"));
    // The column names and the aggregation reach the text as bound values.
    const std::string c_str = "self.dataframe_dicts[filename].groupby(by=v_[0]).agg({v_[1]: gtype_})";
    zlog::info("Vaex GroupbyKeys构建的命令为：" + c_str);
    return guarded(filename, [&] {
        py::dict l;
        l["self"] = pySelf();
        l["filename"] = filename;
        l["params_dict"] = params_dict;
        l["v_"] = v;
        l["gtype_"] = gtype_;
        py::object grouped = pyhost::run(c_str, "eval", engineGlobals(), l);
        store(to_filename, grouped);
        return pyresult::newFrame(statusWord("groupbykeys_result", "分组统计操作成功，分组统计关键字为：") +
                                      printed(v) + "\n" + statusWord("groupbykeys_result_1", "分组统计类型为：") +
                                      gtype_ + "\n",
                                  to_filename);
    });
}

PyResult CsvVaex::ConcatDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) {
    py::object axis = params_dict["axis"];
    if (filenames.empty())
        return pyresult::exception(statusWord("wrong_info", "错误，信息:\n") + "no frame was chosen\n");
    // A frame is referred to by its position in the bound list of names.
    auto ref = [](size_t i) { return "self.dataframe_dicts[params_dict['filenames'][" + std::to_string(i) + "]]"; };
    std::string c_str;
    if (py::int_(0).equal(axis)) {
        std::string frames;
        for (size_t i = 0; i < filenames.size(); ++i) frames = ref(i) + "," + frames;
        zlog::info("ConcatDFs rebuild the df string:" + frames);
        c_str = "vaex.concat([" + frames + "])";
    } else {
        c_str = ref(0);
        for (size_t i = 1; i < filenames.size(); ++i) c_str += ".join(" + ref(i) + ")";
    }
    py::dict p;
    p["c_str"] = c_str;
    p["key_replace"] = "";
    p["run_type"] = "auto";
    p["to_filename_extend"] = "Concat";
    p["filenames"] = py::cast(filenames);
    zlog::info("Pandas ConcatDFs 构建的命令为：" + c_str);
    return runCommand(filenames.front(), p);
}

PyResult CsvVaex::MergeDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) {
    py::object keys = params_dict["keys"];
    const std::string how = py::object(params_dict["how"]).cast<std::string>();
    const std::string first = filenames.empty() ? std::string() : filenames[0];
    const std::string second = filenames.size() > 1 ? filenames[1] : std::string();
    const std::string to_filename = first + "(Merge:" + how + ")";
    try {
        if (filenames.size() < 2) throw py::value_error("a join needs a second frame: none was chosen");
        py::object joined = frame(first).attr("join")(
            frame(second), py::arg("left_on") = keys[py::int_(0)], py::arg("right_on") = keys[py::int_(1)],
            py::arg("how") = how, py::arg("allow_duplication") = true);
        store(to_filename, joined);
        return pyresult::newFrame(statusWord("merge_result", "连接操作成功，连接方式为：") + how + "\n" +
                                      statusWord("merge_result_1", "连接关键字为：") + printed(keys) + "\n",
                                  to_filename);
    } catch (const std::exception& e) {
        return pyresult::exception(first + "\n" + second + statusWord("wrong_info", "错误，信息:\n") + errorText(e) +
                                   "\n");
    }
}

PyResult CsvVaex::PivotTable(const std::string& filename, const py::dict& params_dict) {
    py::object index = params_dict["index"];
    py::object columns = params_dict["columns"];
    py::object values = params_dict["values"];
    py::object aggfunc = params_dict["aggfunc"];
    py::object fill_value = params_dict["fill_value"];
    py::object margins = params_dict["margins"];
    py::object dropna = params_dict["dropna"];
    py::object margins_name = params_dict["margins_name"];
    const std::string to_filename = filename + "(PivotTable)";
    return guarded(filename, [&] {
        py::object df = frame(filename).attr("extract")();
        // With values named, the table reads no other column: only those come
        // into memory. Without, pandas takes every other column as values.
        py::object data;
        if (py::len(values) > 0) {
            py::list needed;
            for (const py::object& list : {index, columns, values})
                for (py::handle n : list)
                    if (!needed.contains(n)) needed.append(n);
            data = df.attr("to_pandas_df")(needed);
        } else {
            data = df.attr("to_pandas_df")();
        }
        py::object table = pd().attr("pivot_table")(
            data, py::arg("index") = index, py::arg("columns") = columns, py::arg("values") = values,
            py::arg("aggfunc") = aggfunc, py::arg("fill_value") = fill_value, py::arg("margins") = margins,
            py::arg("dropna") = dropna, py::arg("margins_name") = margins_name);
        store(to_filename, table);
        return pyresult::newFrame(statusWord("pivot_table_result", "数据透视操作成功，透视参数信息为：") +
                                      printed(index) + "|" + printed(columns) + "|" + printed(values) + "|" +
                                      printed(aggfunc) + "\n",
                                  to_filename);
    });
}

// ---------------------------------------------------------------- duplicates

namespace {

enum class Duplicates { Drop, Find };

// The rows of the frame that `which` keeps, judged on the subset (every
// column when None), as a pandas frame labelled by the rows' positions in the
// frame. Rows that agree on the subset form a group (missing values agree with
// each other); "first" spares each group's first row, "last" its last, False
// none: Drop keeps the spared rows, Find the others.
py::object duplicateRows(const DuckFrame& f, const py::object& subset, const py::object& keep, Duplicates which) {
    std::vector<size_t> keys;
    if (subset.is_none()) {
        for (size_t i = 0; i < f.columns().size(); ++i) keys.push_back(i);
    } else {
        py::list missing;
        for (py::handle n : subset) {
            int at = py::isinstance<py::str>(n) ? f.find(n.cast<std::string>()) : -1;
            if (at < 0) missing.append(n);
            else keys.push_back(static_cast<size_t>(at));
        }
        if (py::len(missing) > 0) throw py::key_error(pyhost::repr(missing));
    }
    std::string mode;
    if (py::isinstance<py::str>(keep) && (keep.cast<std::string>() == "first" || keep.cast<std::string>() == "last"))
        mode = keep.cast<std::string>();
    else if (py::isinstance<py::bool_>(keep) && !keep.cast<bool>())
        mode = "none";
    else
        throw py::value_error("keep must be either \"first\", \"last\" or False");

    // The rows spared are found per group (the first or last position, or
    // the position of a group of one); the frame's rows are then kept or left
    // out by position, in their order. Only the group keys are aggregated.
    // The spared positions come from the key columns alone (a narrow read);
    // the rows themselves are read once, and only those kept come back.
    std::string cols;
    for (size_t i = 0; i < f.columns().size(); ++i) cols += "c" + std::to_string(i) + ", ";
    DuckParams keyParams;
    // a sorted frame not written yet judges the rows through its order, and
    // then reads only the kept rows through it
    const std::string spared = f.groupHeadsSql(keyParams, keys, mode);
    const std::string test = which == Duplicates::Drop ? "IN" : "NOT IN";
    // a row's label is its position in the frame: its table position less the
    // first one, unless a condition leaves rows out (then it is counted)
    const auto& rs = *f.rowSet();
    DuckParams params;
    std::string sql;
    if (rs.filter.empty()) {
        const std::string kept = f.positionedSql(params, nullptr, " " + test + " (" + spared + ")", keyParams);
        sql = "SELECT " + cols + "__zerav_pos - " + std::to_string(rs.begin) + " AS __zerav_at FROM (" + kept +
              ") ORDER BY __zerav_pos";
    } else {
        const std::string inner = f.selectSql(params, nullptr, true);
        sql = "SELECT " + cols + "__zerav_at FROM (SELECT *, row_number() OVER (ORDER BY __zerav_pos) - 1 AS __zerav_at FROM (" +
              inner + ")) WHERE __zerav_pos " + test + " (" + spared + ") ORDER BY __zerav_pos";
        params.insert(params.end(), keyParams.begin(), keyParams.end());
    }
    std::vector<std::string> names = f.names();
    names.push_back("__zerav_at");
    py::object pdf;
    {
        // the grouping keeps buffers per thread: within the user's limit
        DuckDatabase::HeavyWorkBudget budget(DuckDatabase::shared());
        DuckResult r = DuckDatabase::shared().query(sql, params);
        pdf = duckpandas::toPandas(r, names, 0);
    }
    // the positions become the row labels, unnamed as the in-memory engine's are
    py::object at = pdf.attr("pop")("__zerav_at");
    pdf.attr("index") = py::module_::import("pandas").attr("Index")(at.attr("astype")("int64").attr("to_numpy")());
    return pdf;
}

}  // namespace

PyResult CsvVaex::Drop_Duplicates(const std::string& filename, const py::dict& params_dict) {
    py::object subset = params_dict["subset"];
    py::object keep = params_dict["keep"];
    if (subset.equal(py::list())) subset = py::none();
    const std::string to_filename = filename + "(Drop_Duplicates)";
    return guarded(filename, [&] {
        py::object df = frame(filename);
        DuckFrame* f = duckmodule::unwrap(df);
        if (!f) throw py::type_error("this frame is kept in memory by pandas and offers no to_pandas_df");
        store(to_filename, duplicateRows(*f, subset, keep, Duplicates::Drop));
        return pyresult::newFrame(statusWord("drop_duplicates_result", "剔除重复操作成功，剔除关键字为：") +
                                      pyhost::str(subset) + "\n" +
                                      statusWord("drop_duplicates_result_1", "剔除方式为：") + pyhost::str(keep) +
                                      "\n",
                                  to_filename);
    });
}

PyResult CsvVaex::Find_Duplicated(const std::string& filename, const py::dict& params_dict) {
    py::object subset = params_dict["subset"];
    py::object keep = params_dict["keep"];
    if (subset.equal(py::list())) subset = py::none();
    const std::string to_filename = filename + "(Duplicated)";
    return guarded(filename, [&] {
        py::object df = frame(filename);
        DuckFrame* f = duckmodule::unwrap(df);
        if (!f) throw py::type_error("this frame is kept in memory by pandas and offers no to_pandas_df");
        store(to_filename, duplicateRows(*f, subset, keep, Duplicates::Find));
        return pyresult::newFrame(statusWord("find_duplicates_result", "寻找重复操作成功，寻找关键字为：") +
                                      pyhost::str(subset) + "\n" +
                                      statusWord("find_duplicates_result_1", "保留方式为：") + pyhost::str(keep) +
                                      "\n",
                                  to_filename);
    });
}
