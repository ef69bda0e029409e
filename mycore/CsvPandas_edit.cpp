// Column and row edits: the frame keeps its name. Sorting, swapping and
// deleting register pandas' new frame under the old name; renaming changes the
// frame itself; new columns and row edits run a statement through runCommand.
#include "mycore/CsvPandas.h"
#include "mycore/CsvPandas_opsupport.h"
#include "myutil/cancel.h"
#include "myutil/log.h"

PyResult CsvPandas::SortbyValue(const std::string& filename, const py::dict& params_dict) {
    py::object v = params_dict["v"];
    py::object ascending = params_dict["ascending"];
    zlog::info("传入的filename是：" + filename + "\ndataframe_dicts的key名字：" +
               pyhost::repr(dataframe_dicts.attr("keys")()));
    return guarded(filename, [&] {
        py::object sorted = frame(filename).attr("sort_values")(py::arg("by") = v, py::arg("ascending") = ascending);
        store(filename, sorted);
        return pyresult::make(pyresult::kOK,
                              statusWord("sort_result", "排序操作成功，排序关键字为：") + pyhost::str(v) + "\n" +
                                  statusWord("sort_result_1", "升降模式为:") + pyhost::str(ascending) + "\n",
                              filename);
    });
}

PyResult CsvPandas::SwapTwoColumns(const std::string& filename, const py::dict& params_dict) {
    py::object v = params_dict["v"];
    return guarded(filename, [&] {
        py::object df = frame(filename);
        py::list names = df.attr("columns").attr("tolist")();
        // The first position holding each name; an unknown name or fewer than
        // two names fail here.
        const size_t first = names.attr("index")(v[py::int_(0)]).cast<size_t>();
        const size_t second = names.attr("index")(v[py::int_(1)]).cast<size_t>();
        // The columns are taken by position, so that a name the frame holds
        // twice still gives each column once.
        py::list order;
        for (size_t i = 0; i < names.size(); ++i) order.append(i == first ? second : i == second ? first : i);
        store(filename, df.attr("iloc")[py::make_tuple(py::slice(py::none(), py::none(), py::none()), order)]);
        return pyresult::make(pyresult::kOK,
                              statusWord("swapcolumns_result", "交换操作成功，交换关键字为：") + pyhost::str(v) + "\n",
                              filename);
    });
}

PyResult CsvPandas::DelColumns(const std::string& filename, const py::dict& params_dict) {
    py::object v = params_dict["v"];
    return guarded(filename, [&] {
        store(filename, frame(filename).attr("drop")(v, py::arg("axis") = 1));
        return pyresult::make(pyresult::kOK,
                              statusWord("delcolumns_result", "删除列操作成功，删除关键字为：") + pyhost::str(v) + "\n",
                              filename);
    });
}

PyResult CsvPandas::RenameColumns(const std::string& filename, const py::dict& params_dict) {
    py::object name_dicts = params_dict["name_dicts"];
    return guarded(filename, [&] {
        py::object df = frame(filename);
        // The frame changes in place: from here on the work is not stopped half way.
        cancel::commitPoint();
        df.attr("rename")(py::arg("columns") = name_dicts, py::arg("inplace") = true);
        return pyresult::make(
            pyresult::kOK,
            statusWord("renamecolumns_result", "修改列名操作成功，修改关键字为：") + pyhost::str(name_dicts) + "\n",
            filename);
    });
}

PyResult CsvPandas::NewColumn(const std::string& filename, const py::dict& params_dict) {
    const std::string c_str = py::object(params_dict["c_str"]).cast<std::string>();
    py::object key_replace = params_dict["key_replace"];
    zlog::info("Pandas NewColumn 构建的命令为：" + c_str);
    py::dict p;
    p["c_str"] = c_str;
    p["key_replace"] = key_replace;
    p["run_type"] = "exec";
    return runCommand(filename, p);
}

// The row takes the typed values, each converted to its column's type.
// For a row the frame has, only the named cells change:
//     <placeholder>.loc[<row>, [<columns>]] = [<values>]
// A label the frame does not have adds a row at the end, from the map of the
// values (cells of columns left out are missing):
//     <placeholder>.loc[<row>] = {<column>: <value>, ...}
// Parts without a literal form (a date, say) reach the statement as bound
// values (params_dict['row_number'|'columns'|'values']).
PyResult CsvPandas::EditRow(const std::string& filename, const py::dict& params_dict) {
    py::object row_number = params_dict["row_number"];
    py::object row_value_dict = params_dict["row_value_dict"];
    const std::string key_replace = py::object(params_dict["key_replace"]).cast<std::string>();

    py::list columns, values;
    bool new_row = false;
    py::object df = GetDataFrameFromDicts(filename);
    if (df.is_none()) {
        // Nothing to convert against: the statement then fails on the unknown
        // frame name like any command.
        py::dict items(row_value_dict);
        columns = py::list(items.attr("keys")());
        values = py::list(items.attr("values")());
    } else {
        try {
            opsupport::RowValues typed = opsupport::convertRow(
                df, row_value_dict, statusWord("edit_row_value_refused", "数值与列的类型不符，记录未修改：") + "\n");
            columns = typed.columns;
            values = typed.values;
            new_row = !df.attr("index").contains(row_number);
        } catch (const std::exception& e) {
            return failure(filename, errorText(e));
        }
    }

    py::dict p;
    p["c_str"] = "";
    p["key_replace"] = key_replace;
    p["run_type"] = "exec";
    auto part = [&p](const py::object& value, const char* key) {
        std::string text = opsupport::literal(value);
        if (!text.empty()) return text;
        p[key] = value;
        return "params_dict['" + std::string(key) + "']";
    };
    std::string statement = key_replace + ".loc[" + part(row_number, "row_number");
    if (new_row) {
        py::dict row;
        for (size_t i = 0; i < columns.size(); ++i) row[columns[i]] = values[i];
        statement += "] = " + part(row, "values");
    } else {
        statement += ", " + part(columns, "columns") + "] = " + part(values, "values");
    }
    p["c_str"] = statement;
    // One row changes in place, by a statement of ours: it is not stopped half way.
    cancel::commitPoint();
    return runCommand(filename, p);
}
