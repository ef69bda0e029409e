// Typed commands: command text run against one frame of the registry.
//
// The text is run with two tables: the engine's global table (pd, np, ...,
// shared by all runs) and a table of local names made afresh for each run
// (self, filename, params_dict, c_str_, key_replace_, run_type_, to_filename,
// result_type, the_new_column_name, and temp/c_str_exec_/e where they apply).
#include "mycore/CsvPandas.h"

#include "myutil/cancel.h"
#include "myutil/log.h"

PyResult CsvPandas::runCommand(const std::string& filename, const py::dict& params_dict) {
    const CommandText text = commandText(filename, params_dict);
    const std::string& run_type = text.run_type;
    const std::string& to_filename = text.to_filename;
    const std::string& c_str_ = text.command;
    zlog::info("Pandas runComand 构建的命令为：" + c_str_);

    std::string result_type = kShowInNewFile;
    std::string the_new_column_name;

    const std::string head_of_failure = commandFailureHead(filename, c_str_);

    try {
        py::dict globals = engineGlobals();
        auto locals = [&] { return commandLocals(filename, params_dict, text, result_type, the_new_column_name); };
        py::object DataFrame = pd().attr("DataFrame");
        py::object Series = pd().attr("Series");
        py::object value = py::none();

        if (run_type == "auto" || run_type == "extract") {
            try {
                value = pyhost::run(c_str_, "eval", globals, locals());
                if (py::isinstance(value, DataFrame)) {
                    store(to_filename, value);
                    result_type = kShowInNewFile;
                } else if (py::isinstance(value, Series)) {
                    // The value is stored as it was computed: the command is not
                    // run a second time.
                    the_new_column_name = kSeriesResult;
                    const std::string c_str_exec_ =
                        replacePlaceholder(std::string("df['") + kSeriesResult + "']=temp", text.key_replace);
                    py::dict l = locals();
                    l["temp"] = value;
                    l["c_str_exec_"] = c_str_exec_;
                    // The source frame gains the column in place: not stopped half way.
                    cancel::commitPoint();
                    pyhost::run(c_str_exec_, "exec", globals, l);
                    result_type = kExecReturn;
                } else {
                    result_type = kShowInStatusWindow;
                }
            } catch (py::error_already_set& e) {
                // Not an expression: run as statements ("auto" only).
                if (run_type != "auto" || !e.matches(PyExc_SyntaxError)) throw;
                py::dict l = locals();
                l["e"] = e.value();
                pyhost::run(c_str_, "exec", globals, l);
                // The statements have run: what is left is the answer.
                cancel::commitPoint();
                result_type = kNoReturn;
            }
        } else if (run_type == "eval") {
            value = pyhost::run(c_str_, "eval", globals, locals());
            if (py::isinstance(value, DataFrame)) {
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
