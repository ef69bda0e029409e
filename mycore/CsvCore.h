// The interface of a data engine: everything the window (the controller, the
// main window, the dialogs and the views) may ask of one. It speaks frame names,
// parameter maps, column labels, frame handles and results, never interpreter
// types: this header and those it includes need no Python.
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
// - Operations on one frame take (frame name, parameters); saving operations
//   (frame name, target path, parameters); operations on several frames
//   (frame names, parameters). The parameters are a ParamMap (mycore/ParamMap.h)
//   keyed as listed at each entry. A required key that is missing is the
//   caller's error and throws; every failure of the data work itself is
//   answered with an Exception result whose status is the frame name, the
//   text "wrong_info" of [Status_Result] and the failure's message.
// - Every operation answers an OperationResult (mycore/OperationResult.h):
//   what kind, the status text for the frame's history, and what to show.
// - Storing is the commit point: an operation stores its results in the
//   registry only when they are complete, and calls cancel::commitPoint()
//   (myutil/cancel.h) just before. Until then the user's Stop may end it (the
//   interpreter raises in its thread); from then on it is no longer stopped,
//   so it never ends half stored.
// - Texts of results are looked up through the TextLookup given to setgui
//   (section "Status_Result"), with the built-in Chinese text as default.
//
// ---- Writing a new engine
// An engine whose frames are Python objects derives from PyCore
// (mycore/PyCore.h, engine side only): it writes each operation as a body of
// the same name over the interpreter's dict `params_dict` and answers a
// PyResult dict; PyCore turns the ParamMap into params_dict and the answer into
// an OperationResult, and keeps the registry (dataframe_dicts), the command
// scope (`self`, the engine's globals) and the column tools. The in-memory
// pandas engine (CsvPandas) is the model; the out-of-core engine ("V", on
// DuckDB) and the accelerated one ("X") are such classes. An engine of another
// kind derives from CsvCore directly and answers every pure virtual below.
//
// Each engine class is a single instance (Singleton<ItsOwnClass>, so that an
// engine derived from another still gets its own) constructed once by its
// letter in engines::create (mycore/engines.cpp), its settings handed over in
// engines::configure;
// an engine holding interpreter values registers its destroy() with
// pyhost::atShutdown. Nothing else in the window changes for a new engine.
//
// Kinds an entry answers, unless it says otherwise: OK with the frame name as
// info when the frame changed in place; OK with newname (a frame registered
// under a derived name) for operations that make a new frame; Exception on
// failure.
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
    // Opens the file at path as the frame `path`. Keys: file_type (a type
    // word: "csv", "xlsx", ..., "auto_file_type", "剪贴板" for the clipboard),
    // encoding, segment, header, on_bad_lines, engine, convert. OK, or
    // OK_OpenFiles for a file holding several tables (one frame each).
    virtual OperationResult OpenDataFiles(const std::string& path, const OpenRequest& request) = 0;
    // Opens several files as one frame stored under the first path (file_type
    // "open_concat_files"). An engine that does not offer it answers Exception.
    virtual OperationResult OpenConcatDataFiles(const std::vector<std::string>& paths, const OpenRequest& request) = 0;
    // Drops the frame: OK with info = status = the name (also for a name that
    // is not registered).
    virtual OperationResult CloseCsv(const std::string& name) = 0;
    // Writes the frame to path by file_type (keys file_type, encoding, header,
    // index, segment, lineterminator). OK_Status; a failed write leaves an
    // existing target as it was.
    virtual OperationResult SaveDataFiles(const std::string& name, const std::string& path,
                                          const SaveRequest& request) = 0;
    // Writes the frame in pieces (keys to_ext, header, ext, encoding, index,
    // cut, cut_key) to files named from stem. OK_Status.
    virtual OperationResult cutSavetoCsvorExcel(const std::string& name, const std::string& stem,
                                                const CutRequest& request) = 0;
    // Splits the text file at path into pieces of chunksize rows (keys
    // encoding, header, segment, on_bad_lines, chunksize) and opens the first
    // piece: OK with newfilename.
    virtual OperationResult SplitFile(const std::string& path, const SplitRequest& request) = 0;

    // ---- display and paging
    // Rows by the Rows text (key rows): a new frame.
    virtual OperationResult PandasRowsSelectedOut(const std::string& name, const RowsRequest& request) = 0;
    // Print limits back to the default; OK with info = name.
    virtual OperationResult PandasDefaultShow(const std::string& name) = 0;
    // Print limits lifted; OK with info = name.
    virtual OperationResult PandasAllShow(const std::string& name) = 0;
    // One page of rows: keys begin_row, show_rows, show_columns (optional) and
    // go (0 stay, -1 back, other forward). OK with the page as a frame handle.
    virtual OperationResult PandasPageShow(const std::string& name, const PagingRequest& request) = 0;
    // The ticked columns (key columns): a new frame.
    virtual OperationResult PandasColumnsSelectedOut(const std::string& name, const ColumnsRequest& request) = 0;
    // The frame's basic facts: OK_Status.
    virtual OperationResult BasicInfo(const std::string& name) = 0;
    // A description of the columns of key v: a new frame.
    virtual OperationResult RapidDescribe(const std::string& name, const ColumnsOfRequest& request) = 0;

    // ---- column order and frame operations
    virtual OperationResult SortbyValue(const std::string& name, const SortRequest& request) = 0;
    virtual OperationResult SwapTwoColumns(const std::string& name, const ColumnsOfRequest& request) = 0;
    virtual OperationResult DelColumns(const std::string& name, const ColumnsOfRequest& request) = 0;
    virtual OperationResult RenameColumns(const std::string& name, const RenameRequest& request) = 0;
    virtual OperationResult GroupbyKeys(const std::string& name, const GroupbyRequest& request) = 0;
    virtual OperationResult ConcatDFs(const ConcatRequest& request) = 0;
    virtual OperationResult MergeDFs(const MergeRequest& request) = 0;
    virtual OperationResult PivotTable(const std::string& name, const PivotRequest& request) = 0;
    virtual OperationResult Drop_Duplicates(const std::string& name, const DuplicatesRequest& request) = 0;
    virtual OperationResult Find_Duplicated(const std::string& name, const DuplicatesRequest& request) = 0;
    virtual OperationResult Select(const std::string& name, const FilterRequest& request) = 0;
    virtual OperationResult NewColumn(const std::string& name, const NewColumnRequest& request) = 0;
    virtual OperationResult EditRow(const std::string& name, const EditRowRequest& request) = 0;
    // Runs command text against the frame. Keys: c_str, key_replace, run_type
    // ("auto", "eval", "exec", "extract"), optionally to_filename_extend. OK
    // with newname (a new frame), OK_Command (the frame changed, or a column
    // was added), OK_Status (a printed value) or Exception.
    virtual OperationResult runCommand(const std::string& name, const CommandRequest& request) = 0;

    // ---- column tools: the pattern tools and the fuzzy mapping
    virtual OperationResult SuperFilter(const std::string& name, const PatternParams& request) = 0;
    virtual OperationResult SuperGet(const std::string& name, const PatternParams& request) = 0;
    virtual OperationResult SuperReplace(const std::string& name, const PatternParams& request) = 0;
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
    // engine draws them; every other engine answers Exception.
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
