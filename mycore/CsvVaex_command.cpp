// Typed commands on out-of-core frames, and the row and column take-outs
// that are built as commands.
//
// The text is run with two tables: the engine's global table (np, pd, vaex,
// DBF, logging, mydetect, get_text; shared by all runs) and a table of local
// names made afresh for each run (self, filename, params_dict, c_str_,
// key_replace_, run_type_, to_filename, result_type, the_new_column_name, and
// temp/c_str_exec_/e where they apply).
#include "mycore/CsvVaex.h"

#include "myutil/cancel.h"
#include "myutil/log.h"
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

PyResult CsvVaex::runCommand(const std::string& filename, const py::dict& params_dict) {
    const CommandText text = commandText(filename, params_dict);
    const std::string& run_type = text.run_type;
    const std::string& to_filename = text.to_filename;
    const std::string& c_str_ = text.command;
    zlog::info("Vaex runComand 构建的命令为：" + c_str_);

    std::string result_type = kShowInNewFile;
    std::string the_new_column_name;

    const std::string head_of_failure = commandFailureHead(filename, c_str_);

    try {
        py::dict globals = engineGlobals();
        auto locals = [&] { return commandLocals(filename, params_dict, text, result_type, the_new_column_name); };
        py::object DataFrame = pd().attr("DataFrame");
        py::object Series = pd().attr("Series");
        py::object Expression = vaex().attr("expression").attr("Expression");
        py::object value = py::none();

        // A column-shaped value becomes a column of the source frame: the
        // value as it was computed is stored (the command does not run twice).
        auto storeColumn = [&](const char* column) {
            the_new_column_name = column;
            const std::string c_str_exec_ = replacePlaceholder(std::string("df['") + column + "']=temp", text.key_replace);
            py::dict l = locals();
            l["temp"] = value;
            l["c_str_exec_"] = c_str_exec_;
            cancel::commitPoint();
            pyhost::run(c_str_exec_, "exec", globals, l);
            result_type = kExecReturn;
        };

        if (run_type == "auto" || run_type == "extract") {
            try {
                value = pyhost::run(c_str_, "eval", globals, locals());
                if (py::isinstance(value, DataFrame) || isLibraryFrame(value)) {
                    store(to_filename, value);
                    result_type = kShowInNewFile;
                } else if (py::isinstance(value, Series)) {
                    storeColumn(kSeriesResult);
                } else if (py::isinstance(value, Expression)) {
                    storeColumn(kExpressionResult);
                } else {
                    result_type = kShowInStatusWindow;
                }
            } catch (py::error_already_set& e) {
                // Not an expression: run as statements ("auto" only).
                if (run_type != "auto" || !e.matches(PyExc_SyntaxError)) throw;
                py::dict l = locals();
                l["e"] = e.value();
                pyhost::run(c_str_, "exec", globals, l);
                cancel::commitPoint();
                result_type = kNoReturn;
            }
        } else if (run_type == "eval") {
            value = pyhost::run(c_str_, "eval", globals, locals());
            if (py::isinstance(value, DataFrame) || isLibraryFrame(value)) {
                store(to_filename, value);
                result_type = kShowInNewFile;
            } else if (py::isinstance(value, Series)) {
                store(to_filename, value.attr("to_frame")());
                result_type = kShowInNewFile;
            } else {
                result_type = kShowInStatusWindow;
            }
        } else if (run_type == "exec") {
            pyhost::run(c_str_, "exec", globals, locals());
            cancel::commitPoint();
            result_type = kNoReturn;
        } else {
            result_type = kNoSupportTypeError;
        }

        return commandAnswer(result_type, {filename, c_str_, to_filename, the_new_column_name, value});
    } catch (const std::exception& e) {
        // Whatever the command did, SystemExit and KeyboardInterrupt included.
        return pyresult::exception(head_of_failure + errorText(e) + "\n");
    } catch (...) {
        return pyresult::exception(head_of_failure + "unknown error\n");
    }
}

PyResult CsvVaex::PandasRowsSelectedOut(const std::string& filename, const py::dict& params_dict) {
    const std::string rows = py::object(params_dict["rows"]).cast<std::string>();
    // Positions: "10:20" takes the rows at positions 10 to 19.
    return runCommand(filename, evalCommand("df[" + (pytext::isBlank(rows) ? std::string(":") : rows) + "]"));
}

PyResult CsvVaex::PandasColumnsSelectedOut(const std::string& filename, const py::dict& params_dict) {
    py::object columns = params_dict["columns"];
    if (py::len(columns) == 0) return runCommand(filename, evalCommand("df.get_column_names()"));
    // The names stand in the command as a list literal (texts in quotes),
    // which the placeholder replacement leaves alone.
    py::list names;
    for (py::handle c : columns) names.append(py::str(c));
    return runCommand(filename, evalCommand("df[" + pyhost::repr(names) + "]"));
}

PyResult CsvVaex::NewColumn(const std::string& filename, const py::dict& params_dict) {
    py::dict p;
    p["c_str"] = params_dict["c_str"];
    p["key_replace"] = params_dict["key_replace"];
    p["run_type"] = "exec";
    return runCommand(filename, p);
}

// The condition's value indexes the source frame: a condition over its columns
// keeps the matching rows as a view (DuckDB filters them when they are read).
PyResult CsvVaex::Select(const std::string& filename, const py::dict& params_dict) {
    const std::string c_str_ = py::object(params_dict["c_str"]).cast<std::string>();
    const std::string key_replace = py::object(params_dict["key_replace"]).cast<std::string>();
    const std::string to_filename = filename + "(Select)";
    const std::string c_str = replacePlaceholder(c_str_, key_replace, "self.dataframe_dicts[filename_]");
    zlog::info("Vaex Select构建的命令为：" + c_str);
    auto failed = [&](const std::string& message) {
        return pyresult::exception(filename + "错误，\n选取条件:\n" + c_str + "\n信息:\n" + message + "\n");
    };
    try {
        py::object df = frame(filename);
        py::dict l;
        l["self"] = pySelf();
        l["filename_"] = filename;
        l["params_dict"] = params_dict;
        l["c_str_"] = c_str_;
        l["key_replace_"] = key_replace;
        l["to_filename"] = to_filename;
        l["c_str"] = c_str;
        py::object condition = pyhost::run(c_str, "eval", engineGlobals(), l);
        store(to_filename, df[condition]);
        return pyresult::newFrame(statusWord("select_result", "条件选取记录操作成功，选取条件为：") + c_str + "\n",
                                  to_filename);
    } catch (const std::exception& e) {
        return failed(errorText(e));
    } catch (...) {
        return failed("unknown error");
    }
}
