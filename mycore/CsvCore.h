// The engine base: the frame registry, the paging state, the text look-up and
// the column tools shared by every engine, plus the interface every engine
// answers (the command controller holds the engine as a CsvCore*).
//
// Single instance: CsvCore holds the state but is not itself a Singleton; each
// concrete engine class derives from Singleton<ItsOwnClass>, so that an engine
// derived from another one still gets an instance of its own:
//
//     class CsvPandas : public CsvCore, public Singleton<CsvPandas> { ... };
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

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mycore/FrameWindow.h"
#include "mycore/OperationResult.h"
#include "myutil/pyhost.h"
#include "myutil/textlookup.h"

class FrameAccess;

class CsvCore {
public:
    virtual ~CsvCore();
    CsvCore(const CsvCore&) = delete;
    CsvCore& operator=(const CsvCore&) = delete;

    // ---- registry and text look-up (the same for every engine) ----

    // Keeps the main window, used only to look texts up.
    void setgui(const TextLookup* gui);
    // The frame registered under filename, or None.
    py::object GetDataFrameFromDicts(const std::string& filename) const;
    // Drops the frame; an unknown name is ignored.
    void ReleaseDataFrameFromDicts(const std::string& filename);
    // Moves the frame to a new name (the entry goes to the end of the registry);
    // false, changing nothing, when filename is unknown or to_filename is in use.
    bool ModifyDataFrameKeyFromDict(const std::string& filename, const std::string& to_filename);
    // Registers value under filename: the operation's commit point
    // (cancel::commitPoint), then the registry's entry. An operation that
    // stores calls this once its results are complete; from here on it is no
    // longer stopped, so it cannot end half stored.
    void store(const std::string& filename, const py::object& value);
    // The condensed display view of the frame (select_data), or None when the
    // name is unknown.
    py::object GetPrintText_DataFrameFromDicts(const std::string& filename);

    // ---- the data view's model (mycore/FrameWindow.h) ----
    // A window onto the frame registered under filename, looked up now (onto
    // no frame when the name is unknown). Takes the interpreter's lock.
    FrameWindow frameWindow(const std::string& filename) const;
    // A window onto a frame that is not registered (a page of rows, ...).
    FrameWindow frameWindow(const py::object& frame) const;
    // The column chooser's view of column labels (as getColumns gives them).
    ColumnChoices columnChoices(const py::list& labels) const;
    // How this engine reads its frames for the data view. The plain access
    // (pandas frames, and out-of-core frames by column names) serves unless
    // an engine whose frames need other calls answers its own.
    virtual const FrameAccess& frameAccess() const;

    // ---- column tools of every engine ----
    // Pattern tools (CsvCore_patterns.cpp): the per-cell pattern switch
    // (myutil/re_switch.h) over params_dict["column_name"], the texts stored as
    // the column params_dict["result_name"] once every cell is done. The mode
    // in re_function decides the work; an unknown mode is an "Exception".
    // Fuzzy mapping (CsvCore_mapping.cpp): col1 onto col2 by difflib's ratio
    // (mycore/similarity.h) into "__SimilarStr__" and "__Similarity__".
    OperationResult SuperFilter(const std::string& filename, const py::dict& params_dict);
    OperationResult SuperGet(const std::string& filename, const py::dict& params_dict);
    OperationResult SuperReplace(const std::string& filename, const py::dict& params_dict);
    OperationResult SuperMapping(const std::string& filename, const py::dict& params_dict);

    // ---- what every engine answers ----
    // Operations on one frame take (filename, params_dict); saving operations
    // (filename, to_filename, params_dict); operations on several frames
    // (filenames, params_dict). Keys an operation reads before its guarded part
    // are required: a missing one throws to the caller. Failures of the data work
    // are answered with an "Exception" result.
    virtual std::string check_import_core() = 0;
    virtual py::object select_data(const py::object& df) = 0;
    virtual OperationResult OpenDataFiles(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult OpenCsv(const std::string& filename, const py::dict& params_dict) = 0;
    // Opens several files as one frame stored under the first path (file_type
    // "open_concat_files"). Only the out-of-core engine offers it; the others
    // answer "Exception".
    virtual OperationResult OpenConcatDataFiles(const std::vector<std::string>& filenames,
                                                const py::dict& params_dict);
    virtual OperationResult CloseCsv(const std::string& filename, const py::dict& params_dict = py::dict()) = 0;
    virtual OperationResult SaveDataFiles(const std::string& filename, const std::string& to_filename,
                                          const py::dict& params_dict) = 0;
    virtual OperationResult cutSavetoCsvorExcel(const std::string& filename, const std::string& to_filename,
                                                const py::dict& params_dict) = 0;
    virtual OperationResult SplitFile(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult PandasRowsSelectedOut(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult PandasDefaultShow(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult PandasAllShow(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult PandasPageShow(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult PandasColumnsSelectedOut(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult BasicInfo(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult RapidDescribe(const std::string& filename, const py::dict& params_dict) = 0;
    // The frame's dtypes (a Series keyed by column name), or None.
    virtual py::object getDtypes(const std::string& filename, const py::dict& params_dict = py::dict()) = 0;
    // The frame's column labels in order (labels keep their type); [] on failure.
    virtual py::list getColumns(const std::string& filename, const py::dict& params_dict = py::dict()) = 0;
    // The row(s) labelled params_dict["row_number"], or None.
    virtual py::object getLineValue(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult SortbyValue(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult SwapTwoColumns(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult DelColumns(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult RenameColumns(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult GroupbyKeys(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult ConcatDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) = 0;
    virtual OperationResult MergeDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) = 0;
    virtual OperationResult PivotTable(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult Drop_Duplicates(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult Find_Duplicated(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult Select(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult NewColumn(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult EditRow(const std::string& filename, const py::dict& params_dict) = 0;
    virtual OperationResult runCommand(const std::string& filename, const py::dict& params_dict) = 0;

    // ---- bounds of opening ----
    // What opening refuses before any reader runs: a workbook whose members
    // unpack to more than workbookUnpacked bytes (as its zip directory states
    // them), and separated or fixed-width text with a line longer than
    // textLine bytes.
    struct OpenLimits {
        std::uint64_t workbookUnpacked = std::uint64_t(2048) << 20;
        std::uint64_t textLine = std::uint64_t(256) << 20;
    };
    void setOpenLimits(const OpenLimits& limits) { open_limits_ = limits; }
    const OpenLimits& openLimits() const { return open_limits_; }

    // ---- state ----

    // The frame registry: frame name -> frame. Commands reach it as
    // self.dataframe_dicts and may read, assign and replace entries.
    py::dict dataframe_dicts;
    // Paging (one position for all frames).
    long long row_number_current = 0;
    long long row_show_numbers = 20;
    long long column_show_numbers = 50;
    const TextLookup* mygui = nullptr;

    // ---- command scope, shared with the operations that evaluate text ----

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
    CsvCore();

    // (section, key, default) through the main window; the default without one.
    std::string languageWord(const std::string& section, const std::string& key, const std::string& def) const;
    // A text of the section "Status_Result".
    std::string statusWord(const std::string& key, const std::string& def) const {
        return languageWord("Status_Result", key, def);
    }
    // The message of a failure: str() of a Python exception, what() otherwise.
    static std::string errorText(const std::exception& e);
    // {"result": "Exception", "status": filename + wrong_info + message + "\n"}
    OperationResult failure(const std::string& filename, const std::string& message) const;
    // Runs work, answering failure(filename, its message) for a failure of any
    // kind (Python exceptions, SystemExit and KeyboardInterrupt included).
    OperationResult guarded(const std::string& filename, const std::function<OperationResult()>& work) const;
    // The answer of an operation this engine does not offer yet.
    OperationResult notAvailable(const char* operation, const std::string& filename) const;
    // The registered frame; a KeyError (its message the quoted name) when unknown.
    py::object frame(const std::string& filename) const;

    // Writes a diagnostic line to the interpreter's standard output (so that a
    // printed-output capture sees it).
    static void printLine(const std::string& line);

    py::dict module_globals_;

private:
    // The pattern filter, extract and replace share one body; a row of their
    // table (CsvCore_patterns.cpp) tells them apart.
    struct PatternOperation;
    OperationResult runPatternOperation(const std::string& filename, const py::dict& params_dict,
                                        const PatternOperation& op);

    OpenLimits open_limits_;
    py::object self_;
};
