// The interface of a data engine: everything the window (the controller, the
// main window, the dialogs and the views) may ask of one. It speaks frame names,
// typed requests (mycore/requests.h), column labels, frame handles and results,
// never interpreter types: this header and those it includes need no Python.
// An engine that answers every pure virtual entry below is complete; the
// controller needs nothing else of it.
//
// ---- What an engine is
// An engine keeps the open frames in a registry (frame name -> frame) and runs
// operations on them. The window holds it as a CsvCore* and never sees what a
// frame is; it shows a frame by name or through a FrameHandle, and reads its
// column labels as ColumnLabel values.
//
// ---- How an engine is called
// - Every entry may be called from the interpreter's worker thread (the
//   controller wraps operations in engineCall, mymodule/enginecall.h) or from
//   the window's thread. Entries take the interpreter's lock themselves; the
//   caller holds none.
// - An operation takes the frame's name and its request: one struct of
//   mycore/requests.h per operation, whose fields are named after the keys of
//   the parameter map the engine reads (request.params() gives that map, in
//   the same order). Operations on the frames a dialog picked (concatenate,
//   merge) find the frame names in their request; saving operations take the
//   target path beside the request; a few take the name alone.
// - A request the engine cannot read (a required field of the wrong kind) is
//   the caller's error and throws; every failure of the data work itself is
//   answered with an Exception result (below).
// - Storing is the commit point: an operation stores its results in the
//   registry only when they are complete, and calls cancel::commitPoint()
//   (myutil/cancel.h) just before. Until then the user's Stop may end it (the
//   interpreter raises in its thread); from then on it is no longer stopped,
//   so it never ends half stored.
//
// ---- What an engine answers
// Every operation answers an OperationResult (mycore/OperationResult.h): its
// kind, the status text for the frame's history, and what to show. The
// controller acts on the kind alone, so an entry must answer the kinds listed
// at it:
//   in place    OK, info = the frame's name: the frame changed (or its display
//               did); the window shows it again.
//   new frame   OK, newname = info = the derived name, the frame registered
//               under it first. The derived name is the source name followed
//               by the operation's mark, as given at each entry: "a.csv" ->
//               "a.csv(Select)".
//   command     OK_Command, info = the frame's name: a statement changed the
//               frame (a new column, a written row).
//   status      OK_Status: only a text to add to the history.
//   failure     Exception, status = the frame's name, the text "wrong_info"
//               ("错误，信息:\n"), the failure's message and "\n", unless an
//               entry gives its own form. Nothing is registered or changed.
// Status texts are looked up through the TextLookup given to setgui, section
// "Status_Result", key as named at each entry, with the built-in Chinese text
// as default (statusWord below): a status is the key's text followed by what
// the operation worked on. The window shows these texts as they are: an
// engine keeps them byte for byte, so that the history of a frame reads the
// same under every engine.
//
// ---- Writing a new engine
// An engine whose frames are Python objects derives from PyCore
// (mycore/PyCore.h, engine side only): it writes each operation as a body of
// the same name over the interpreter's dict `params_dict` (the request's map)
// and answers a PyResult dict; PyCore turns the request into params_dict and
// the answer into an OperationResult, and keeps the registry
// (dataframe_dicts), the command scope (`self`, the engine's globals) and the
// column tools. The in-memory pandas engine (CsvPandas) is the model; the
// out-of-core engine ("V", on DuckDB) and the accelerated one ("X") are such
// classes. An engine of another kind derives from CsvCore directly and answers
// every pure virtual below.
//
// Each engine class is a single instance (Singleton<ItsOwnClass>, so that an
// engine derived from another still gets its own) constructed once by its
// letter in engines::create (mycore/engines.cpp), its settings handed over in
// engines::configure; an engine holding interpreter values registers its
// destroy() with pyhost::atShutdown. Nothing else in the window changes for a
// new engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mycore/ColumnLabel.h"
#include "mycore/ColumnTypes.h"
#include "mycore/FrameHandle.h"
#include "mycore/FrameWindow.h"
#include "mycore/OperationResult.h"
#include "mycore/ParamMap.h"
#include "mycore/requests.h"
#include "myutil/textlookup.h"

class CsvCore {
public:
    virtual ~CsvCore();
    CsvCore(const CsvCore&) = delete;
    CsvCore& operator=(const CsvCore&) = delete;

    // Keeps the main window, used only to look texts up.
    void setgui(const TextLookup* gui);

    // ---- the registry
    // The frame registered under name; an empty handle when there is none.
    virtual FrameHandle frameOf(const std::string& name) = 0;
    // Drops the frame; an unknown name is ignored.
    virtual void ReleaseDataFrameFromDicts(const std::string& name) = 0;
    // Moves the frame to a new name (the entry goes to the end of the registry);
    // false, changing nothing, when name is unknown or to_name is in use.
    virtual bool ModifyDataFrameKeyFromDict(const std::string& name, const std::string& to_name) = 0;
    // The frame's column labels in order; none when the name is unknown.
    virtual ColumnLabels columnLabels(const std::string& name) = 0;
    // The printed description of the data-frame library the engine uses.
    virtual std::string check_import_core() = 0;

    // ---- the data view's model (mycore/FrameWindow.h)
    // A window onto the frame registered under name, looked up now (onto no
    // frame when the name is unknown). Takes the interpreter's lock.
    virtual FrameWindow frameWindow(const std::string& name) const = 0;
    // A window onto a frame that is not registered (a page of rows, ...).
    virtual FrameWindow frameWindow(const FrameHandle& frame) const = 0;
    // The column chooser's view of column labels (as columnLabels gives them).
    virtual ColumnChoices columnChoices(const ColumnLabels& labels) const = 0;

    // ---- opening, closing, saving, splitting
    // Opens the file at path as the frame `path`, read by request.file_type (a
    // type word: "csv", "xlsx", ..., "auto_file_type" to go by the content,
    // "剪贴板" for the clipboard's text). OK with info = path and status
    // "opencsv_result_1" and the path; separated text adds "opencsv_result_2"
    // and the encoding used, "opencsv_result_3" and the count of lines warned
    // about, and answers "opencsv_result" when the path is open already (not
    // read again). OK_OpenFiles for a file holding several tables: one frame
    // each, named after path and the table. Exception for a file that cannot
    // be read or that openLimits() refuses.
    virtual OperationResult OpenDataFiles(const std::string& path, const OpenRequest& request) = 0;
    // Opens several files as one frame stored under the first path (file_type
    // "open_concat_files"); answers as OpenDataFiles. An engine that does not
    // offer it answers Exception.
    virtual OperationResult OpenConcatDataFiles(const std::vector<std::string>& paths, const OpenRequest& request) = 0;
    // Drops the frame: OK with info = status = the name (also for a name that
    // is not registered).
    virtual OperationResult CloseCsv(const std::string& name) = 0;
    // Writes the frame whole to path as request.file_type. OK with status
    // "savecsv_result" and path; a failed write leaves an existing target as
    // it was and answers Exception.
    virtual OperationResult SaveDataFiles(const std::string& name, const std::string& path,
                                          const SaveRequest& request) = 0;
    // Writes the frame as request.to_ext to files named from stem: one file
    // when cut is 1 and cut_key is empty; one file per value of the column
    // cut_key when cut is 1; else cut files of consecutive rows. OK with
    // status "savecsv_result" and the names' pattern ("_<cut_key>", or
    // "savecsv_result_1" for numbered files); Exception ("savecsv_cut_wrong",
    // "savecsv_cut_too_many") for a count that is not a positive whole number
    // or is too large.
    virtual OperationResult cutSavetoCsvorExcel(const std::string& name, const std::string& stem,
                                                const CutRequest& request) = 0;
    // Splits the text file at path into pieces of request.chunksize rows,
    // written beside it as <stem>_split_<N>.csv, and opens the first piece: OK
    // with newfilename = info = the first piece, status "splitfile_result" ..
    // "splitfile_result_4".
    // Exception for a file that is not a regular one ("splitfile_not_regular")
    // or a piece size too large ("splitfile_chunksize_too_large").
    virtual OperationResult SplitFile(const std::string& path, const SplitRequest& request) = 0;

    // ---- display and paging
    // The rows the Rows text selects (a label selector over the frame, "df"
    // standing for it; blank for every row) as a new frame, mark "(Command)";
    // answered as runCommand.
    virtual OperationResult PandasRowsSelectedOut(const std::string& name, const RowsRequest& request) = 0;
    // Print limits back to the default: in place, status "row_show_result_default".
    virtual OperationResult PandasDefaultShow(const std::string& name) = 0;
    // Print limits lifted: in place, status "row_show_result_all".
    virtual OperationResult PandasAllShow(const std::string& name) = 0;
    // One page of rows from the engine's paging position (one position for
    // all frames): fields left empty keep the engine's current values; go 0
    // stays, -1 moves one page back, other values one forward (never past the
    // ends). OK with the page as a FrameHandle (not registered), status
    // "row_show_result_page" and the range "begin:end".
    virtual OperationResult PandasPageShow(const std::string& name, const PagingRequest& request) = 0;
    // The ticked columns as a new frame, mark "(Command)"; answered as
    // runCommand. No column: the column labels, as a printed value.
    virtual OperationResult PandasColumnsSelectedOut(const std::string& name, const ColumnsRequest& request) = 0;
    // The frame's shape and column types: OK_Status, "basicinfo_result" ..
    // "basicinfo_result_2".
    virtual OperationResult BasicInfo(const std::string& name) = 0;
    // A statistical description of the frame: new frame "(Describe)", status
    // "describe_result" and the description printed.
    virtual OperationResult RapidDescribe(const std::string& name, const ColumnsOfRequest& request) = 0;

    // ---- column order and frame operations
    // Sorted by the columns v: in place (the sorted frame registered under the
    // same name), status "sort_result", "sort_result_1".
    virtual OperationResult SortbyValue(const std::string& name, const SortRequest& request) = 0;
    // The first two columns of v change places: in place, "swapcolumns_result".
    virtual OperationResult SwapTwoColumns(const std::string& name, const ColumnsOfRequest& request) = 0;
    // The columns v removed: in place, "delcolumns_result".
    virtual OperationResult DelColumns(const std::string& name, const ColumnsOfRequest& request) = 0;
    // Columns renamed (old label -> new name): in place, "renamecolumns_result".
    virtual OperationResult RenameColumns(const std::string& name, const RenameRequest& request) = 0;
    // Grouped by the columns v, the aggregate gtype applied: new frame
    // "(GroupBy)", "groupbykeys_result", "groupbykeys_result_1". An aggregate
    // other than the five offered is refused ("groupbykeys_gtype_refused")
    // and never run.
    virtual OperationResult GroupbyKeys(const std::string& name, const GroupbyRequest& request) = 0;
    // The frames of request.filenames put together along request.axis: new
    // frame "<first>(Concat)", answered as runCommand. No frame picked:
    // Exception "concat_no_files".
    virtual OperationResult ConcatDFs(const ConcatRequest& request) = 0;
    // The frames of request.filenames merged in turn into the first, on
    // request.keys, as request.how: new frame "<first>(Merge:<how>)",
    // "merge_result", "merge_result_1". Fewer than two frames: Exception
    // "merge_no_files"; a failure is reported under the frame names.
    virtual OperationResult MergeDFs(const MergeRequest& request) = 0;
    // A pivot table: new frame "(PivotTable)", "pivot_table_result" and the
    // first four items joined by "|".
    virtual OperationResult PivotTable(const std::string& name, const PivotRequest& request) = 0;
    // The frame without its duplicate rows (equal in subset; all columns when
    // empty), the keep rule applied: new frame "(Drop_Duplicates)",
    // "drop_duplicates_result", "drop_duplicates_result_1".
    virtual OperationResult Drop_Duplicates(const std::string& name, const DuplicatesRequest& request) = 0;
    // The duplicate rows only: new frame "(Duplicated)",
    // "find_duplicates_result", "find_duplicates_result_1".
    virtual OperationResult Find_Duplicated(const std::string& name, const DuplicatesRequest& request) = 0;
    // The rows for which the condition c_str (command text over the frame
    // placeholder) holds: new frame "(Select)", "select_result" and the
    // condition as run. A failure answers Exception with the condition.
    virtual OperationResult Select(const std::string& name, const FilterRequest& request) = 0;
    // The statement c_str run on the frame (it assigns a column): answered as
    // runCommand with run_type "exec", OK_Command when it ran.
    virtual OperationResult NewColumn(const std::string& name, const NewColumnRequest& request) = 0;
    // The row labelled row_number written with the typed texts, each converted
    // to its column's type (a label the frame lacks adds the row): OK_Command,
    // or OK in place ("edit_row_result") under an engine that writes rows
    // itself. A text its column cannot take: Exception
    // "edit_row_value_refused", the frame unchanged.
    virtual OperationResult EditRow(const std::string& name, const EditRowRequest& request) = 0;
    // Runs command text against the frame (the placeholder key_replace
    // standing for it) as run_type says: "eval", "exec", "extract" or "auto"
    // (evaluated, else executed). Answers by what the text gave:
    //   a frame         new frame "(Command)", or "(<to_filename_extend>)",
    //                   status "runCommand_result" and the command as run;
    //   a column        stored as the column "Series_Result": OK_Command,
    //                   "runCommand_result", the command,
    //                   "runcommand_result_key" and the column,
    //                   "runCommand_result_1";
    //   a statement     OK_Command, "runCommand_result", the command,
    //                   "runCommand_result_1";
    //   another value   OK_Status, "runCommand_result_2" ..
    //                   "runCommand_result_4" and the value printed;
    //   a failure       Exception: the name, "runCommand_result_5",
    //                   "runCommand_result_3", the command,
    //                   "runCommand_result_6" and the message; an unknown
    //                   run_type "runCommand_result_7".
    virtual OperationResult runCommand(const std::string& name, const CommandRequest& request) = 0;

    // ---- column tools: the pattern tools and the fuzzy mapping
    // Each cell of column_name run through the pattern regex by re_function
    // ("match", "search", "findall", "split", "replace"), the results stored
    // as the column result_name once every cell is done: in place with status
    // "super_filter_result" (filter), "super_get_result" (extract, separators
    // joining several hits), "super_replace_result" (replace, by regex_replace
    // and replace_type). A mode none of these: Exception, the frame unchanged.
    virtual OperationResult SuperFilter(const std::string& name, const PatternParams& request) = 0;
    virtual OperationResult SuperGet(const std::string& name, const PatternParams& request) = 0;
    virtual OperationResult SuperReplace(const std::string& name, const PatternParams& request) = 0;
    // Each text of col1 mapped onto the most similar text of col2, into the
    // columns "__SimilarStr__" and "__Similarity__": in place,
    // "super_mapping_result". A cell that is not a text: Exception, the frame
    // unchanged.
    virtual OperationResult SuperMapping(const std::string& name, const MappingRequest& request) = 0;

    // ---- what the row and column dialogs read of a frame
    // The frame's columns with their types, in frame order; nothing when the
    // frame is unknown or its types cannot be listed.
    virtual std::optional<ColumnTypes> columnTypes(const std::string& name) = 0;
    // The cells of the row that row_number (a whole number, any size) selects:
    // the row of that label, or under an engine of positions the row at that
    // position. Never fails: a missing row is Found::None.
    virtual RowCells rowCells(const std::string& name, const ParamValue& row_number) = 0;

    // ---- plots: a histogram of one column (Plot1d, key) or a heat map of two
    // (Plot2d, key_1 and key_2), drawn in a plot window of the engine's own
    // when show is true; the answer is the run's result. Only the out-of-core
    // engine draws them; every other engine answers Exception
    // ("plot_not_offered"), which is what this base class does.
    virtual OperationResult Plot1d(const std::string& name, const Plot1dRequest& request);
    virtual OperationResult Plot2d(const std::string& name, const Plot2dRequest& request);

    // ---- bounds of opening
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

    const TextLookup* mygui = nullptr;

protected:
    CsvCore() = default;

    // (section, key, default) through the main window; the default without one.
    std::string languageWord(const std::string& section, const std::string& key, const std::string& def) const;
    // A text of the section "Status_Result".
    std::string statusWord(const std::string& key, const std::string& def) const {
        return languageWord("Status_Result", key, def);
    }

private:
    OpenLimits open_limits_;
};
