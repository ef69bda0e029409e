// The base of every engine whose frames are Python objects (engine side only:
// mycore/ and its tests include this header, the window never does).
//
// It keeps the frame registry and the command scope, answers the typed
// interface of CsvCore for its engine: each entry takes the interpreter's
// lock, turns its typed request into the dict `params_dict` (the request's
// params(), then pyvalues::pyParams: the one place where that happens; an
// entry without a request gives an empty dict), runs the body of the same
// name over it
// and turns the PyResult dict the body answers into an OperationResult. An
// engine (CsvPandas, and engines derived from it) writes the bodies.
//
// Single instance: PyCore holds the state but is not itself a Singleton; each
// concrete engine class derives from Singleton<ItsOwnClass>, so that an engine
// derived from another one still gets an instance of its own:
//
//     class CsvPandas : public PyCore, public Singleton<CsvPandas> { ... };
//     class CsvXorbits : public CsvPandas, public Singleton<CsvXorbits> {
//         friend class Singleton<CsvXorbits>;
//     public:
//         using Singleton<CsvXorbits>::instance;
//         using Singleton<CsvXorbits>::construct;
//         using Singleton<CsvXorbits>::destroy;
//         using Singleton<CsvXorbits>::first_time_flag;
//         void setUp();  // binds its library, then CsvPandas::bindCore("xorbits")
//     };
//
// Every engine object holds Python values, so it must be dropped before the
// interpreter ends: each engine's set-up registers its destroy() with
// pyhost::atShutdown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mycore/CsvCore.h"
#include "mycore/PyValues.h"
#include "myutil/pyhost.h"

class FrameAccess;

class PyCore : public CsvCore {
public:
    ~PyCore() override;

    // ---- the typed interface (CsvCore), over the bodies below
    FrameHandle frameOf(const std::string& name) override;
    void ReleaseDataFrameFromDicts(const std::string& filename) override;
    bool ModifyDataFrameKeyFromDict(const std::string& filename, const std::string& to_filename) override;
    ColumnLabels columnLabels(const std::string& name) override;

    // ---- the data view's model (mycore/FrameWindow.h)
    FrameWindow frameWindow(const std::string& name) const override;
    FrameWindow frameWindow(const FrameHandle& frame) const override;
    ColumnChoices columnChoices(const ColumnLabels& labels) const override;
    // A window onto a frame that is not registered, given as the object.
    FrameWindow frameWindow(const py::object& frame) const;
    // The chooser's view of a list of column labels (as getColumns gives them).
    ColumnChoices columnChoices(const py::list& labels) const;
    // How this engine reads its frames for the data view. The plain access
    // (pandas frames, and out-of-core frames by column names) serves unless
    // an engine whose frames need other calls answers its own.
    virtual const FrameAccess& frameAccess() const;

    // Over getDtypes and getLineValue.
    std::optional<ColumnTypes> columnTypes(const std::string& name) override;
    RowCells rowCells(const std::string& name, const ParamValue& row_number) override;

    OperationResult OpenDataFiles(const std::string& f, const OpenRequest& p) final;
    OperationResult OpenConcatDataFiles(const std::vector<std::string>& fs, const OpenRequest& p) final;
    OperationResult CloseCsv(const std::string& f) final;
    OperationResult SaveDataFiles(const std::string& f, const std::string& to, const SaveRequest& p) final;
    OperationResult cutSavetoCsvorExcel(const std::string& f, const std::string& to, const CutRequest& p) final;
    OperationResult SplitFile(const std::string& f, const SplitRequest& p) final;
    OperationResult PandasRowsSelectedOut(const std::string& f, const RowsRequest& p) final;
    OperationResult PandasDefaultShow(const std::string& f) final;
    OperationResult PandasAllShow(const std::string& f) final;
    OperationResult PandasPageShow(const std::string& f, const PagingRequest& p) final;
    OperationResult PandasColumnsSelectedOut(const std::string& f, const ColumnsRequest& p) final;
    OperationResult BasicInfo(const std::string& f) final;
    OperationResult RapidDescribe(const std::string& f, const ColumnsOfRequest& p) final;
    OperationResult SortbyValue(const std::string& f, const SortRequest& p) final;
    OperationResult SwapTwoColumns(const std::string& f, const ColumnsOfRequest& p) final;
    OperationResult DelColumns(const std::string& f, const ColumnsOfRequest& p) final;
    OperationResult RenameColumns(const std::string& f, const RenameRequest& p) final;
    OperationResult GroupbyKeys(const std::string& f, const GroupbyRequest& p) final;
    OperationResult ConcatDFs(const ConcatRequest& p) final;
    OperationResult MergeDFs(const MergeRequest& p) final;
    OperationResult PivotTable(const std::string& f, const PivotRequest& p) final;
    OperationResult Drop_Duplicates(const std::string& f, const DuplicatesRequest& p) final;
    OperationResult Find_Duplicated(const std::string& f, const DuplicatesRequest& p) final;
    OperationResult Select(const std::string& f, const FilterRequest& p) final;
    OperationResult NewColumn(const std::string& f, const NewColumnRequest& p) final;
    OperationResult EditRow(const std::string& f, const EditRowRequest& p) final;
    OperationResult runCommand(const std::string& f, const CommandRequest& p) final;
    OperationResult SuperFilter(const std::string& f, const PatternParams& p) final;
    OperationResult SuperGet(const std::string& f, const PatternParams& p) final;
    OperationResult SuperReplace(const std::string& f, const PatternParams& p) final;
    OperationResult SuperMapping(const std::string& f, const MappingRequest& p) final;
    OperationResult Plot1d(const std::string& f, const Plot1dRequest& p) override;
    OperationResult Plot2d(const std::string& f, const Plot2dRequest& p) override;

    // ---- the registry
    // The frame registered under filename, or None.
    py::object GetDataFrameFromDicts(const std::string& filename) const;
    // Registers value under filename: the operation's commit point
    // (cancel::commitPoint), then the registry's entry. An operation that
    // stores calls this once its results are complete; from here on it is no
    // longer stopped, so it cannot end half stored.
    void store(const std::string& filename, const py::object& value);
    // The condensed display view of the frame (select_data), or None when the
    // name is unknown.
    py::object GetPrintText_DataFrameFromDicts(const std::string& filename);

    // ---- column tools of every engine
    // Pattern tools (CsvCore_patterns.cpp): the per-cell pattern switch
    // (myutil/re_switch.h) over params_dict["column_name"], the texts stored as
    // the column params_dict["result_name"] once every cell is done. The mode
    // in re_function decides the work; an unknown mode is an "Exception".
    // Fuzzy mapping (CsvCore_mapping.cpp): col1 onto col2 by difflib's ratio
    // (mycore/similarity.h) into "__SimilarStr__" and "__Similarity__".
    PyResult SuperFilter(const std::string& filename, const py::dict& params_dict);
    PyResult SuperGet(const std::string& filename, const py::dict& params_dict);
    PyResult SuperReplace(const std::string& filename, const py::dict& params_dict);
    PyResult SuperMapping(const std::string& filename, const py::dict& params_dict);

    // ---- the bodies every Python engine writes
    // Operations on one frame take (filename, params_dict); saving operations
    // (filename, to_filename, params_dict); operations on several frames
    // (filenames, params_dict). Keys an operation reads before its guarded part
    // are required: a missing one throws to the caller. Failures of the data work
    // are answered with an "Exception" result.
    virtual py::object select_data(const py::object& df) = 0;
    virtual PyResult OpenDataFiles(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult OpenCsv(const std::string& filename, const py::dict& params_dict) = 0;
    // Only the out-of-core engine offers it; the others answer "Exception".
    virtual PyResult OpenConcatDataFiles(const std::vector<std::string>& filenames, const py::dict& params_dict);
    virtual PyResult CloseCsv(const std::string& filename, const py::dict& params_dict = py::dict()) = 0;
    virtual PyResult SaveDataFiles(const std::string& filename, const std::string& to_filename,
                                   const py::dict& params_dict) = 0;
    virtual PyResult cutSavetoCsvorExcel(const std::string& filename, const std::string& to_filename,
                                         const py::dict& params_dict) = 0;
    virtual PyResult SplitFile(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult PandasRowsSelectedOut(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult PandasDefaultShow(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult PandasAllShow(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult PandasPageShow(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult PandasColumnsSelectedOut(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult BasicInfo(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult RapidDescribe(const std::string& filename, const py::dict& params_dict) = 0;
    // The frame's dtypes (a Series keyed by column name), or None.
    virtual py::object getDtypes(const std::string& filename, const py::dict& params_dict = py::dict()) = 0;
    // The frame's column labels in order (labels keep their type); [] on failure.
    virtual py::list getColumns(const std::string& filename, const py::dict& params_dict = py::dict()) = 0;
    // The row(s) labelled params_dict["row_number"], or None.
    virtual py::object getLineValue(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult SortbyValue(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult SwapTwoColumns(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult DelColumns(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult RenameColumns(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult GroupbyKeys(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult ConcatDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) = 0;
    virtual PyResult MergeDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) = 0;
    virtual PyResult PivotTable(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult Drop_Duplicates(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult Find_Duplicated(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult Select(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult NewColumn(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult EditRow(const std::string& filename, const py::dict& params_dict) = 0;
    virtual PyResult runCommand(const std::string& filename, const py::dict& params_dict) = 0;
    // Plots: keys key (Plot1d) or key_1 and key_2 (Plot2d), and show. Only the
    // out-of-core engine draws them; the others answer "Exception".
    virtual PyResult Plot1d(const std::string& filename, const py::dict& params_dict);
    virtual PyResult Plot2d(const std::string& filename, const py::dict& params_dict);

    // ---- state

    // The frame registry: frame name -> frame. Commands reach it as
    // self.dataframe_dicts and may read, assign and replace entries.
    py::dict dataframe_dicts;
    // Paging (one position for all frames).
    long long row_number_current = 0;
    long long row_show_numbers = 20;
    long long column_show_numbers = 50;

    // ---- command scope, shared with the operations that evaluate text

    // The text that stands for the source frame in command text after the
    // placeholder is replaced.
    static constexpr const char* kFrameReference = "self.dataframe_dicts[filename]";
    // Replaces the placeholder key wherever it stands as a whole Python name
    // (not inside longer names, numbers, string literals, comments, attribute
    // names or keyword-argument names; inside f-string fields it is replaced).
    // An empty key leaves the text as it is; a key that is not a Python name is
    // replaced as plain text.
    static std::string replacePlaceholder(const std::string& text, const std::string& key,
                                          const std::string& ref = kFrameReference);
    // The engine unit's global table: the built-ins, pd, np and the other
    // names commands may use. Shared by all runs.
    py::dict engineGlobals() const { return module_globals_; }
    // What commands see as `self`: an object whose dataframe_dicts is the registry.
    py::object pySelf();

protected:
    PyCore();

    // The message of a failure: str() of a Python exception, what() otherwise.
    static std::string errorText(const std::exception& e);
    // {"result": "Exception", "status": filename + wrong_info + message + "\n"}
    PyResult failure(const std::string& filename, const std::string& message) const;
    // Runs work, answering failure(filename, its message) for a failure of any
    // kind (Python exceptions, SystemExit and KeyboardInterrupt included).
    PyResult guarded(const std::string& filename, const std::function<PyResult()>& work) const;
    // The answer of an operation this engine does not offer yet.
    PyResult notAvailable(const char* operation, const std::string& filename) const;
    // The registered frame; a KeyError (its message the quoted name) when unknown.
    py::object frame(const std::string& filename) const;

    // Writes a diagnostic line to the interpreter's standard output (so that a
    // printed-output capture sees it).
    static void printLine(const std::string& line);

    // ---- the answer of a typed command (every engine's runCommand)
    // How a run ended.
    static constexpr const char* kShowInNewFile = "ShowInNewFile";
    static constexpr const char* kShowInStatusWindow = "ShowInStatusWindow";
    static constexpr const char* kNoReturn = "ShowInStatusWindow_NoReturn";
    static constexpr const char* kExecReturn = "ShowInStatusWindow_ExecReturn";
    static constexpr const char* kNoSupportTypeError = "NoSupportTypeError";
    // The column that receives a column-shaped command value.
    static constexpr const char* kSeriesResult = "Series_Result";
    // What a run of `command` (the text as run) on the frame `filename` left.
    struct CommandRun {
        std::string filename;
        std::string command;
        std::string to_filename;       // the new frame (kShowInNewFile)
        std::string new_column;        // the column written (kExecReturn)
        py::object value = py::none();  // the value shown (kShowInStatusWindow)
    };
    // What a typed command's map asks for, read before anything runs (a missing
    // key, or one that is not a text, is the caller's error): the run type, the
    // new frame's name, and the text as run (the placeholder replaced where it
    // is a whole name only: df['pdf'] keeps its column name, pdf stays pdf).
    struct CommandText {
        std::string key_replace, run_type, to_filename, command;
    };
    CommandText commandText(const std::string& filename, const py::dict& params_dict) const;
    // The local names a run of `text` sees, made afresh for each run.
    py::dict commandLocals(const std::string& filename, const py::dict& params_dict, const CommandText& text,
                           const std::string& result_type, const std::string& new_column);
    // The first lines of a failed run's status; the failure's text follows.
    std::string commandFailureHead(const std::string& filename, const std::string& command) const;
    // The result for a run that ended as `outcome` (one of the five above).
    PyResult commandAnswer(const std::string& outcome, const CommandRun& run) const;

    py::dict module_globals_;

private:
    // The pattern filter, extract and replace share one body; a row of their
    // table (CsvCore_patterns.cpp) tells them apart.
    struct PatternOperation;
    PyResult runPatternOperation(const std::string& filename, const py::dict& params_dict,
                                 const PatternOperation& op);

    py::object self_;
};
