// Column and row edits of out-of-core frames: the frame keeps its name.
// Deleting and renaming change the registered frame itself; swapping, sorting
// and row edits register the library's new frame under the old name, last, so
// that a failure leaves the entry as it was. Sorting is DuckDB's (it spills to
// the run's temporary folder when the rows do not fit in memory).
#include "mycore/CsvVaex.h"
#include "mycore/CsvPandas_opsupport.h"
#include "myutil/cancel.h"
#include "myutil/log.h"

PyResult CsvVaex::DelColumns(const std::string& filename, const py::dict& params_dict) {
    py::object v = params_dict["v"];
    return guarded(filename, [&] {
        py::object df = frame(filename);
        cancel::commitPoint();
        df.attr("drop")(v, py::arg("inplace") = true, py::arg("check") = true);
        return pyresult::make(pyresult::kOK,
                              statusWord("delcolumns_result", "删除列操作成功，删除关键字为：") + pyhost::str(v) + "\n",
                              filename);
    });
}

PyResult CsvVaex::SwapTwoColumns(const std::string& filename, const py::dict& params_dict) {
    py::object v = params_dict["v"];
    return guarded(filename, [&] {
        py::object df = frame(filename);
        py::list names = py::list(df);
        // The first position of each name; an unknown name or fewer than two
        // names fail here, before anything is stored.
        py::object first = names.attr("index")(v[py::int_(0)]);
        py::object second = names.attr("index")(v[py::int_(1)]);
        py::object a = names[first];
        names[first] = names[second];
        names[second] = a;
        store(filename, df[names]);
        return pyresult::make(pyresult::kOK,
                              statusWord("swapcolumns_result", "交换操作成功，交换关键字为：") + pyhost::str(v) + "\n",
                              filename);
    });
}

PyResult CsvVaex::RenameColumns(const std::string& filename, const py::dict& params_dict) {
    py::object name_dicts = params_dict["name_dicts"];
    return guarded(filename, [&] {
        py::object df = frame(filename);
        cancel::commitPoint();
        for (auto item : py::dict(name_dicts)) df.attr("rename")(item.first, item.second);
        return pyresult::make(
            pyresult::kOK,
            statusWord("renamecolumns_result", "修改列名操作成功，修改关键字为：") + pyhost::str(name_dicts) + "\n",
            filename);
    });
}

PyResult CsvVaex::SortbyValue(const std::string& filename, const py::dict& params_dict) {
    py::object v = params_dict["v"];
    py::object ascending = params_dict["ascending"];
    zlog::info("传入的filename是：" + filename + "\ndataframe_dicts的key名字：" +
               pyhost::repr(py::list(dataframe_dicts.attr("keys")())));
    return guarded(filename, [&] {
        py::object sorted = frame(filename).attr("sort")(py::arg("by") = v, py::arg("ascending") = ascending);
        store(filename, sorted);
        return pyresult::make(pyresult::kOK,
                              statusWord("sort_result", "排序操作成功，排序关键字为：") + pyhost::str(v) + "\n" +
                                  statusWord("sort_result_1", "升降模式为:") + pyhost::str(ascending) + "\n",
                              filename);
    });
}

// The edited row is taken out of its place and the new row goes last: the
// rows before it, the rows after it, then the new row (a row number at or past
// the end only adds the row). The pieces are written as one new table at once,
// so a failure leaves the frame as it was.
PyResult CsvVaex::EditRow(const std::string& filename, const py::dict& params_dict) {
    py::object row_number = params_dict["row_number"];
    py::object row_value_dict = params_dict["row_value_dict"];
    return guarded(filename, [&] {
        py::object df = frame(filename);
        if (!isLibraryFrame(df)) throw py::type_error("this frame is kept in memory by pandas: edit it as a command");
        const long long n = py::int_(row_number).cast<long long>();
        if (n < 0) throw py::value_error("the row number must not be negative: " + pyhost::str(row_number));
        const long long count = static_cast<long long>(py::len(df));
        // Typed texts take the types of their columns, read from a frame of the
        // same columns with no rows.
        py::object model = df[py::slice(0, 0, 1)].attr("to_pandas_df")();
        opsupport::RowValues typed = opsupport::convertRow(
            model, row_value_dict, statusWord("edit_row_value_refused", "数值与列的类型不符，记录未修改：") + "\n");
        py::dict row;
        for (size_t i = 0; i < typed.columns.size(); ++i) row[typed.columns[i]] = typed.values[i];
        py::object one = vaex().attr("from_pandas")(pyhost::helperModule("vaex_rows").attr("one_row")(model, row));
        py::list pieces;
        if (n < count) {
            if (n > 0) pieces.append(df[py::slice(0, n, 1)]);
            if (n + 1 < count) pieces.append(df[py::slice(n + 1, count, 1)]);
        } else {
            pieces.append(df);
        }
        pieces.append(one);
        store(filename, vaex().attr("concat")(pieces));
        return pyresult::make(
            pyresult::kOK,
            statusWord("edit_row_result", "编辑记录操作成功，原序号为（已重新排序）：") + pyhost::str(row_number) + "\n",
            filename);
    });
}
