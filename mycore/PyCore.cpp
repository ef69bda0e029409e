/*
 * Keeps the registry of named frames and answers typed requests about them as plain values. A
 * typed entry takes the interpreter's lock, turns its request into a Python dict, calls the
 * overload of the same name that does the work, and converts its answer. Python commands reach the
 * engine through a small reference object, which the destructor disconnects before the frames are
 * released. The helpers at the end prepare a command's text and local names and turn its outcome
 * into an answer.
 */
#include "mycore/PyCore.h"

#include <stdexcept>

#include "mycore/FrameAccess.h"
#include "myutil/cancel.h"
#include "myutil/log.h"

namespace {

// What commands see as `self`. It refers to the engine while the engine lives;
// a reference kept beyond that (in a frame's attributes, say) fails cleanly.
struct EngineRef {
    // Not owned. The engine's destructor sets it to null, and from then on get() throws.
    PyCore* engine = nullptr;
    PyCore& get() const {
        if (!engine) throw std::runtime_error("the data engine has been closed");
        return *engine;
    }
};

// Placeholders are replaced as whole names only (by the interpreter's tokenizer).
py::object replaceFunction() { return pyhost::helperModule("placeholders").attr("replace_placeholder"); }

}  // namespace

// The dict is handed out as the registry itself, not a copy, so a command that assigns into it
// changes the engine's frames. The properties and the lookup go through get() and raise once the
// engine is closed; only the printed form reads the pointer directly and still works.
PYBIND11_EMBEDDED_MODULE(zerav_engine, m) {
    py::class_<EngineRef>(m, "Engine")
        .def_property_readonly("dataframe_dicts", [](const EngineRef& r) { return r.get().dataframe_dicts; })
        .def_property_readonly("row_number_current", [](const EngineRef& r) { return r.get().row_number_current; })
        .def_property_readonly("row_show_numbers", [](const EngineRef& r) { return r.get().row_show_numbers; })
        .def_property_readonly("column_show_numbers",
                               [](const EngineRef& r) { return r.get().column_show_numbers; })
        .def("GetDataFrameFromDicts",
             [](const EngineRef& r, const std::string& filename) { return r.get().GetDataFrameFromDicts(filename); })
        .def("__repr__", [](const EngineRef& r) {
            return std::string(r.engine ? "<data engine>" : "<data engine (closed)>");
        });
}

PyCore::PyCore() {
    // Code run with this dict as its globals finds names such as len and print through this entry.
    module_globals_["__builtins__"] = py::module_::import("builtins");
}

PyCore::~PyCore() {
    if (!Py_IsInitialized()) {
        // The interpreter has gone: the Python values can no longer be released.
        dataframe_dicts.release();
        module_globals_.release();
        self_.release();
        return;
    }
    py::gil_scoped_acquire gil;
    // Python code may still hold this object. Cutting the pointer first makes a later use raise an
    // error instead of reaching a destroyed engine.
    if (self_) self_.cast<EngineRef&>().engine = nullptr;
    // The engine owns its frames: they go with it (released here, under the GIL).
    dataframe_dicts.clear();
    // Moved into locals so that the references are dropped while the lock is held: locals go in
    // reverse order, and gil was declared first. The members are left null, so their own
    // destructors, which run after the lock is given back, have nothing to release.
    py::object registry(std::move(dataframe_dicts));
    py::object globals(std::move(module_globals_));
    py::object self(std::move(self_));
}

// Gives the registered object itself, or None for an unknown name. It takes no lock, so the caller
// must hold it.
py::object PyCore::GetDataFrameFromDicts(const std::string& filename) const {
    py::str key(filename);
    if (!dataframe_dicts.contains(key)) return py::none();
    return dataframe_dicts[key];
}

void PyCore::ReleaseDataFrameFromDicts(const std::string& filename) {
    py::gil_scoped_acquire gil;
    py::str key(filename);
    // pop raises KeyError for a missing key; the test makes releasing an unknown name do nothing.
    if (dataframe_dicts.contains(key)) dataframe_dicts.attr("pop")(key);
}

bool PyCore::ModifyDataFrameKeyFromDict(const std::string& filename, const std::string& to_filename) {
    py::gil_scoped_acquire gil;
    py::str from(filename), to(to_filename);
    // A name already taken is refused, so a rename never overwrites another frame. Renaming a
    // frame to its own name is refused as well, since that key exists.
    if (!dataframe_dicts.contains(from) || dataframe_dicts.contains(to)) return false;
    // df keeps the frame alive between leaving the old key and entering the new one. The renamed
    // frame moves to the end of the dict's order.
    py::object df = dataframe_dicts.attr("pop")(from);
    dataframe_dicts[to] = df;
    return true;
}

py::object PyCore::GetPrintText_DataFrameFromDicts(const std::string& filename) {
    py::object df = GetDataFrameFromDicts(filename);
    if (df.is_none()) return df;
    return select_data(df);
}

std::string PyCore::replacePlaceholder(const std::string& text, const std::string& key, const std::string& ref) {
    // With no placeholder there is nothing to replace, and the helper module is not needed.
    if (key.empty()) return text;
    return replaceFunction()(text, key, ref).cast<std::string>();
}

// Made on first use and then kept, so later calls return the same object, the one the destructor
// disconnects. The import has to come before the cast, which throws for a type that is not
// registered.
py::object PyCore::pySelf() {
    if (!self_) {
        py::module_::import("zerav_engine");  // registers the Engine type
        self_ = py::cast(EngineRef{this});
    }
    return self_;
}

std::string PyCore::errorText(const std::exception& e) {
    if (auto* pe = dynamic_cast<const py::error_already_set*>(&e)) return pyhost::errorMessage(*pe);
    return e.what();
}

PyResult PyCore::failure(const std::string& filename, const std::string& message) const {
    return pyresult::exception(filename + statusWord("wrong_info", "错误，信息:\n") + message + "\n");
}

// Turns whatever work throws into an Exception answer headed by the frame's name. Python errors
// arrive in the first branch, because py::error_already_set derives from std::exception; the
// second takes thrown values of other types.
PyResult PyCore::guarded(const std::string& filename, const std::function<PyResult()>& work) const {
    try {
        return work();
    } catch (const std::exception& e) {
        return failure(filename, errorText(e));
    } catch (...) {
        return failure(filename, "unknown error");
    }
}

PyResult PyCore::OpenConcatDataFiles(const std::vector<std::string>& filenames, const py::dict&) {
    // front() must not be called on an empty list, so the message then starts without a name.
    return notAvailable("OpenDataFiles (open_concat_files)", filenames.empty() ? std::string() : filenames.front());
}

PyResult PyCore::notAvailable(const char* operation, const std::string& filename) const {
    return failure(filename, std::string(operation) + ": this operation is not available yet");
}

// Unlike GetDataFrameFromDicts, an unregistered name raises KeyError here. Use it where the frame
// is known to exist, or where the error is caught.
py::object PyCore::frame(const std::string& filename) const {
    return dataframe_dicts[py::str(filename)];
}

void PyCore::store(const std::string& filename, const py::object& value) {
    // Comes before the assignment: should it throw, the registry still holds what it held before.
    cancel::commitPoint();
    dataframe_dicts[py::str(filename)] = value;
}

// Looks up sys.stdout at each call, so a redirection made by Python code applies to this line too.
void PyCore::printLine(const std::string& line) {
    py::module_::import("sys").attr("stdout").attr("write")(line + "\n");
}

// ---------------------------------------------------------------- the typed interface

FrameHandle PyCore::frameOf(const std::string& name) {
    py::gil_scoped_acquire gil;
    return pyvalues::handle(GetDataFrameFromDicts(name));
}

ColumnLabels PyCore::columnLabels(const std::string& name) {
    py::gil_scoped_acquire gil;
    // Nothing is caught here: an error in getColumns reaches the caller, while columnTypes below
    // logs its errors and answers with nothing.
    return pyvalues::labels(getColumns(name, py::dict()));
}

std::optional<ColumnTypes> PyCore::columnTypes(const std::string& name) {
    // Taken outside the try, so the lock is still held when the handler reads the Python error.
    py::gil_scoped_acquire gil;
    try {
        py::object dtypes = getDtypes(name, py::dict());
        // An empty answer has two causes: None from getDtypes, which is not logged, and an error,
        // which is.
        if (dtypes.is_none()) return std::nullopt;
        ColumnTypes out;
        for (py::handle item : dtypes.attr("items")()) {
            // items() yields (label, type) tuples. For a column "a" of 64-bit integers the entry
            // gets the label "a" and the text "int64".
            py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
            out.push_back({pyvalues::label(pair[0]), pyhost::str(pair[1])});
        }
        return out;
    } catch (const std::exception& e) {
        zlog::warning("获取各列的类型时出错：" + name + "：" + errorText(e));
        return std::nullopt;
    }
}

namespace {

// A cell's printed form, or nothing when the data-frame library counts it as
// null (a value that is not a scalar is never null here).
std::optional<std::string> cellText(const py::object& isna, const py::handle& value) {
    py::object null = isna(value);
    // For a scalar, isna gives a Python bool or a NumPy one, which is no Python bool but has ndim
    // 0. For a cell holding a list such as [1, None] it gives an array with ndim 1, which has no
    // single truth value, so that cell is printed as it is.
    const bool scalar = py::isinstance<py::bool_>(null) ||
                        (py::hasattr(null, "ndim") && null.attr("ndim").cast<int>() == 0);
    if (scalar && null.cast<bool>()) return std::nullopt;
    return pyhost::str(value);
}

}  // namespace

RowCells PyCore::rowCells(const std::string& name, const ParamValue& row_number) {
    py::gil_scoped_acquire gil;
    RowCells out;
    try {
        py::dict p;
        p["row_number"] = pyvalues::pyValue(row_number);
        py::object row = getLineValue(name, p);
        // No such row: out goes back as it was constructed, without cells.
        if (row.is_none()) return out;
        if (py::hasattr(row, "columns") && py::hasattr(row, "iloc")) {
            // a frame: the number labels several rows
            if (py::len(row) != 1) {
                out.found = RowCells::Found::Several;
                return out;
            }
            // Reduces the one-row frame to that row, so the loop below meets (label, value) pairs
            // in both cases.
            row = row.attr("iloc")[py::int_(0)];
        }
        py::object isna = py::module_::import("pandas").attr("isna");
        for (py::handle item : row.attr("items")()) {
            py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
            // Appended in column order; columns that share a label each keep their own entry.
            out.cells.emplace_back(pyvalues::label(pair[0]), cellText(isna, pair[1]));
        }
        // Set only after the last cell was read, so One means that the row is complete.
        out.found = RowCells::Found::One;
    } catch (const std::exception& e) {
        zlog::warning("读取记录时出错：" + name + "：" + errorText(e));
        // Drops the cells gathered before the error, so a caller never sees half a row.
        out = RowCells{};
    }
    return out;
}

const FrameAccess& PyCore::frameAccess() const {
    // One stateless reader shared by the engines that do not supply their own. Being static, it
    // outlives the engine, as a window keeps a pointer to its access.
    static const FrameAccess plain;
    return plain;
}

FrameWindow PyCore::frameWindow(const std::string& name) const {
    py::gil_scoped_acquire gil;
    // An unknown name arrives as None, which makes an empty window rather than an error.
    return frameAccess().window(GetDataFrameFromDicts(name));
}

FrameWindow PyCore::frameWindow(const py::object& frame) const {
    py::gil_scoped_acquire gil;
    return frameAccess().window(frame);
}

FrameWindow PyCore::frameWindow(const FrameHandle& frame) const {
    py::gil_scoped_acquire gil;
    return frameAccess().window(pyvalues::object(frame));
}

ColumnChoices PyCore::columnChoices(const py::list& labels) const {
    py::gil_scoped_acquire gil;
    return FrameAccess::columnChoices(labels);
}

ColumnChoices PyCore::columnChoices(const ColumnLabels& labels) const {
    py::gil_scoped_acquire gil;
    // The labels go back to Python values first, since they are compared as the frame's library
    // compares them.
    return FrameAccess::columnChoices(pyvalues::list(labels));
}

// Each entry: the lock, the request as params_dict, the body, the answer as a value.
#define ZERAV_ONE_FRAME(Op, Request)                                     \
    OperationResult PyCore::Op(const std::string& f, const Request& p) { \
        py::gil_scoped_acquire gil;                                      \
        return pyresult::result(Op(f, pyvalues::pyParams(p.params())));  \
    }
// An entry that takes no request: its body gets an empty params_dict.
#define ZERAV_NAME_ONLY(Op)                            \
    OperationResult PyCore::Op(const std::string& f) { \
        py::gil_scoped_acquire gil;                    \
        return pyresult::result(Op(f, py::dict()));    \
    }
// As for one frame, with the target name to passed between the source name and the request.
#define ZERAV_SAVING(Op, Request)                                                               \
    OperationResult PyCore::Op(const std::string& f, const std::string& to, const Request& p) { \
        py::gil_scoped_acquire gil;                                                             \
        return pyresult::result(Op(f, to, pyvalues::pyParams(p.params())));                     \
    }
// As for one frame, but the body gets the whole list of names.
#define ZERAV_MANY_FRAMES(Op, Request)                                                 \
    OperationResult PyCore::Op(const std::vector<std::string>& fs, const Request& p) { \
        py::gil_scoped_acquire gil;                                                    \
        return pyresult::result(Op(fs, pyvalues::pyParams(p.params())));               \
    }
// The frames picked by a dialog travel in its request (filenames); the body
// gets them apart from its map.
#define ZERAV_PICKED_FRAMES(Op, Request)                                          \
    OperationResult PyCore::Op(const Request& p) {                                \
        py::gil_scoped_acquire gil;                                               \
        return pyresult::result(Op(p.filenames, pyvalues::pyParams(p.params()))); \
    }

// Inside an entry the call is no recursion: the body is the overload that takes a py::dict, the
// entry the one that takes a request or only a name. The entries catch nothing, so an exception
// from a body or from converting the request reaches the caller, with the lock given back on the
// way.
ZERAV_ONE_FRAME(OpenDataFiles, OpenRequest)
ZERAV_MANY_FRAMES(OpenConcatDataFiles, OpenRequest)
ZERAV_NAME_ONLY(CloseCsv)
ZERAV_SAVING(SaveDataFiles, SaveRequest)
ZERAV_SAVING(cutSavetoCsvorExcel, CutRequest)
ZERAV_ONE_FRAME(SplitFile, SplitRequest)
ZERAV_ONE_FRAME(PandasRowsSelectedOut, RowsRequest)
ZERAV_NAME_ONLY(PandasDefaultShow)
ZERAV_NAME_ONLY(PandasAllShow)
ZERAV_ONE_FRAME(PandasPageShow, PagingRequest)
ZERAV_ONE_FRAME(PandasColumnsSelectedOut, ColumnsRequest)
ZERAV_NAME_ONLY(BasicInfo)
ZERAV_ONE_FRAME(RapidDescribe, ColumnsOfRequest)
ZERAV_ONE_FRAME(SortbyValue, SortRequest)
ZERAV_ONE_FRAME(SwapTwoColumns, ColumnsOfRequest)
ZERAV_ONE_FRAME(DelColumns, ColumnsOfRequest)
ZERAV_ONE_FRAME(RenameColumns, RenameRequest)
ZERAV_ONE_FRAME(GroupbyKeys, GroupbyRequest)
ZERAV_PICKED_FRAMES(ConcatDFs, ConcatRequest)
ZERAV_PICKED_FRAMES(MergeDFs, MergeRequest)
ZERAV_ONE_FRAME(PivotTable, PivotRequest)
ZERAV_ONE_FRAME(Drop_Duplicates, DuplicatesRequest)
ZERAV_ONE_FRAME(Find_Duplicated, DuplicatesRequest)
ZERAV_ONE_FRAME(Select, FilterRequest)
ZERAV_ONE_FRAME(NewColumn, NewColumnRequest)
ZERAV_ONE_FRAME(EditRow, EditRowRequest)
ZERAV_ONE_FRAME(runCommand, CommandRequest)
ZERAV_ONE_FRAME(SuperFilter, PatternParams)
ZERAV_ONE_FRAME(SuperGet, PatternParams)
ZERAV_ONE_FRAME(SuperReplace, PatternParams)
ZERAV_ONE_FRAME(SuperMapping, MappingRequest)

ZERAV_ONE_FRAME(Plot1d, Plot1dRequest)
ZERAV_ONE_FRAME(Plot2d, Plot2dRequest)

// Only the out-of-core engine draws; the others say so.
PyResult PyCore::Plot1d(const std::string& filename, const py::dict&) {
    return pyresult::exception(filename + statusWord("wrong_info", "错误，信息:\n") +
                               statusWord("plot_not_offered", "当前的核心不支持图像显示。") + "\n");
}
PyResult PyCore::Plot2d(const std::string& filename, const py::dict& params_dict) {
    return Plot1d(filename, params_dict);
}

#undef ZERAV_ONE_FRAME
#undef ZERAV_SAVING
#undef ZERAV_MANY_FRAMES

PyCore::CommandText PyCore::commandText(const std::string& filename, const py::dict& params_dict) const {
    CommandText t;
    // c_str, key_replace and run_type must be present and be texts: a missing key raises KeyError
    // and another type fails the cast. Only to_filename_extend may be absent.
    const std::string c_str = py::object(params_dict["c_str"]).cast<std::string>();
    t.key_replace = py::object(params_dict["key_replace"]).cast<std::string>();
    t.run_type = py::object(params_dict["run_type"]).cast<std::string>();
    // For the frame "a.csv", an extension "x" gives "a.csv(x)"; without one the name is
    // "a.csv(Command)".
    t.to_filename = params_dict.contains("to_filename_extend")
                        ? filename + "(" + py::object(params_dict["to_filename_extend"]).cast<std::string>() + ")"
                        : filename + "(Command)";
    // From here on only the text with its placeholder replaced is kept, so answers quote the
    // command in that form.
    t.command = replacePlaceholder(c_str, t.key_replace);
    return t;
}

py::dict PyCore::commandLocals(const std::string& filename, const py::dict& params_dict, const CommandText& text,
                               const std::string& result_type, const std::string& new_column) {
    // The keys are the names a command's text can use, so renaming one breaks the commands that
    // use it. params_dict is shared, not copied: a command that changes it changes the caller's
    // dict.
    py::dict l;
    l["self"] = pySelf();
    l["filename"] = filename;
    l["params_dict"] = params_dict;
    l["c_str_"] = text.command;
    l["key_replace_"] = text.key_replace;
    l["run_type_"] = text.run_type;
    l["to_filename"] = text.to_filename;
    l["result_type"] = result_type;
    l["the_new_column_name"] = new_column;
    return l;
}

// Ends after the information heading and a line break, ready for the caller to append the reason.
std::string PyCore::commandFailureHead(const std::string& filename, const std::string& command) const {
    return filename + statusWord("runCommand_result_5", "错误:") + "\n" + statusWord("runCommand_result_3", "命令:") +
           "\n" + command + "\n" + statusWord("runCommand_result_6", "信息:") + "\n";
}

PyResult PyCore::commandAnswer(const std::string& outcome, const CommandRun& run) const {
    const std::string commandDone = statusWord("runCommand_result", "执行命令操作成功，命令为：");
    const std::string sourceNote = statusWord("runCommand_result_1", "变化请查看源文件，若无赋值命令，则源文件无变化。");
    PyResult r;
    if (outcome == kShowInNewFile) {
        r[pyresult::kResult] = pyresult::kOK;
        r[pyresult::kStatus] = commandDone + run.command + "\n";
        // The same name goes into both entries: newname has the caller register the frame before
        // info shows it.
        r[pyresult::kInfo] = run.to_filename;
        r[pyresult::kNewname] = run.to_filename;
    } else if (outcome == kShowInStatusWindow) {
        // This kind carries no info, so the frame's content stays as it is and the printed value
        // appears only in the status.
        r[pyresult::kResult] = pyresult::kOKStatus;
        r[pyresult::kStatus] = run.filename + "\n" + statusWord("runCommand_result_2", "运行成功：") + "\n" +
                               statusWord("runCommand_result_3", "命令:") + "\n" + run.command + "\n" +
                               statusWord("runCommand_result_4", "执行结果为:") + "\n" + pyhost::str(run.value) + "\n";
    } else if (outcome == kNoReturn) {
        // info names the source frame, so its content is shown again, with any change the command
        // made; without a newname nothing is registered.
        r[pyresult::kResult] = pyresult::kOKCommand;
        r[pyresult::kStatus] = commandDone + run.command + "\n" + sourceNote + "\n";
        r[pyresult::kInfo] = run.filename;
    } else if (outcome == kExecReturn) {
        // The same kind as without a return value; only the status differs, naming the column that
        // holds the result.
        r[pyresult::kResult] = pyresult::kOKCommand;
        r[pyresult::kStatus] = commandDone + run.command + "\n" + statusWord("runcommand_result_key", "结果存在新列：") +
                               run.new_column + "\n" + sourceNote + "\n";
        r[pyresult::kInfo] = run.filename;
    } else {
        // An outcome that matches none of the four is answered as a failure quoting the command,
        // so the caller stores only the status.
        r[pyresult::kResult] = pyresult::kException;
        r[pyresult::kStatus] = commandFailureHead(run.filename, run.command) +
                               statusWord("runCommand_result_7", "不支持的运行类型:") + "\n";
    }
    return r;
}
