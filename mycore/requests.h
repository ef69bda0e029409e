// The typed requests of the engine's operations, one struct per parameter map,
// fields named after the map's keys. Each turns into the generic ParamMap the
// engine reads (params()), keys in the order listed here; an optional field
// left empty is left out of the map. A field typed ParamValue takes what its
// dialog may answer in more than one type (a number, a text or None).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "mycore/ColumnLabel.h"
#include "mycore/ParamMap.h"

// Opening a file (the open-settings dialog, with the type settled per file).
struct OpenRequest {
    std::string file_type;  // a type word, "auto_file_type", "剪贴板" or "open_concat_files"
    std::string encoding;   // an encoding name or "auto_select"
    std::string segment;    // the separator or "auto_select"
    ParamValue header;      // 0 (the first line) or None (no header line)
    ParamValue on_bad_lines;  // "skip", "warn", "error"
    std::string engine;     // the text parser: "c", "python", "pyarrow"
    bool convert = false;   // convert the types after reading
    ParamMap params() const;
};

// Splitting a large text file (the split-settings dialog).
struct SplitRequest {
    std::string encoding;
    ParamValue header;
    std::string segment;
    ParamValue on_bad_lines;
    ParamValue chunksize;  // the rows per piece (a whole number)
    ParamMap params() const;
};

// Saving a frame whole (the Save button): the type by the target's extension.
struct SaveRequest {
    std::string file_type;
    std::string encoding = "gbk";
    int header = 1;
    bool index = true;
    std::string segment = ",";
    std::string lineterminator = "\n";
    ParamMap params() const;
};

// Saving a frame in pieces (the save-settings dialog).
struct CutRequest {
    std::string to_ext;   // the file type chosen
    int header = 1;
    std::string ext;      // the same type, as the dialog names it
    std::string encoding;
    ParamValue index;     // True, False, or 1
    ParamValue cut;       // the number of pieces (1: one file)
    std::string cut_key;  // the column that decides the pieces; "" for none
    ParamMap params() const;
};

// One page of rows: a field left empty keeps the engine's current value.
struct PagingRequest {
    std::optional<ParamValue> begin_row, show_rows, show_columns;
    int go = 0;  // 0 stay, -1 back, 1 forward
    ParamMap params() const;
};

// Command text run against a frame (the command line and the catalogue tools).
struct CommandRequest {
    std::string c_str;
    std::string key_replace = "df";
    std::string run_type;  // "auto", "eval", "exec", "extract"
    std::optional<std::string> to_filename_extend;  // the new frame's name part
    ParamMap params() const;
};

// Rows by the Rows text.
struct RowsRequest {
    std::string rows;
    ParamMap params() const;
};

// The ticked columns: what is extracted.
struct ColumnsRequest {
    ColumnLabels columns;
    ParamMap params() const;
};

// The ticked columns an operation works on (describe, swap, delete).
struct ColumnsOfRequest {
    ColumnLabels v;
    ParamMap params() const;
};

// Sorting by the ticked columns.
struct SortRequest {
    ColumnLabels v;
    bool ascending = true;
    ParamMap params() const;
};

// ---- the answers of the frame-picking dialogs and of the tool form

// Concatenating frames (the concatenate dialog): the picked frames' full names
// in the order of the file list, and the axis (0: one under another, the
// columns stay; 1: side by side, the rows stay). params() is the map of the
// engine's concatenation: {axis}.
struct ConcatRequest {
    std::vector<std::string> filenames;
    int axis = 0;
    ParamMap params() const;
};

// Merging frames (the merge dialog, and the two-key merge dialog with one key
// on each side): the main frame then the frames merged into it, the key
// columns' labels themselves (a numbered column of a file read without a row of
// field names stays the number 0, never the text '0'), the join kind ("left",
// "inner", "outer"). params() is the map of the engine's merge: {keys, how}.
struct MergeRequest {
    std::vector<std::string> filenames;
    ColumnLabels keys;
    std::string how = "left";
    ParamMap params() const;
};

// What the tool form (the parameter form of a catalogue tool, and the paging
// form) answers after OK, by the form it was asked for: `dict` the typed
// values by parameter name, `string` the parameter text; either or both.
struct ToolFormAnswer {
    std::optional<ParamMap> dict;
    std::optional<std::string> string;
};
// The interpreter's printed form of the answer: the text itself, the dict's
// printed form, or that of {'dict': ..., 'string': ...} when it holds both.
std::string printed(const ToolFormAnswer& answer);

// ---- the row and column dialogs

// The frame placeholder that dialog-built command text carries where the
// selected frame belongs.
inline constexpr const char* kFramePlaceholder = "__df_replace_key__";

// Records by a condition (the record filter dialog): c_str is a row mask over
// the placeholder. params(): {c_str, key_replace}.
struct FilterRequest {
    std::string c_str;
    std::string repalce_key = kFramePlaceholder;
    ParamMap params() const;
    // The dialog's answer as the log prints it: {'c_str': ..., 'repalce_key': ...}.
    std::string printedAnswer() const;
};

// A column computed by formula (the new-column dialog): c_str assigns it.
// newcolumnname is the name as typed, for the status line only.
// params(): {c_str, key_replace}.
struct NewColumnRequest {
    std::string c_str;
    std::string repalce_key = kFramePlaceholder;
    std::string newcolumnname;
    ParamMap params() const;
    // The dialog's answer as the log prints it: {c_str, repalce_key, newcolumnname}.
    std::string printedAnswer() const;
};

// One row written (the row editor): the row label, a whole number of any
// size (a WideInt beyond 64 bits); the typed texts by column label, columns
// left out becoming null. params(): {row_number, row_value_dict, key_replace}.
struct EditRowRequest {
    ParamValue row_number;
    std::string row_text;  // the row number in decimal, for the status line
    LabelTexts row_value_dict;
    std::string repalce_key = kFramePlaceholder;
    ParamMap params() const;
    // The dialog's answer as the log prints it: {row_number, row_value_dict, repalce_key}.
    std::string printedAnswer() const;
};

// Columns converted (the retype dialog): one statement per column, the
// column's label and the type text shown for it, all in the same order.
struct RetypeRequest {
    std::vector<std::string> c_str;
    std::string repalce_key = kFramePlaceholder;
    ColumnLabels column_name;
    std::vector<std::string> column_type;
    // The run of statement i: {c_str[i], key_replace, run_type "exec"}.
    CommandRequest statement(std::size_t i) const;
    // The dialog's answer as the log prints it: {c_str, repalce_key, column_name, column_type}.
    std::string printedAnswer() const;
};

// Columns renamed (the rename dialog): old label -> new name, in order.
// params(): {name_dicts}.
struct RenameRequest {
    LabelTexts name_dicts;
    ParamMap params() const;
};

// ---- combining and summarising frames

// Group-by: the frame grouped by the columns v, the aggregate call gtype
// ("count()", "sum()", "mean()", "max()" or "min()") applied.
struct GroupbyRequest {
    ColumnLabels v;
    std::string gtype;
    ParamMap params() const;
};

// The keep rule of the duplicate operations as the data-frame library takes
// it: "first", "last", or the boolean false (dropping keeps no row of a group
// of equal rows; finding shows every row of it). A dialog closed without OK
// gives no rule at all, which is never the same as False.
enum class KeepRule { First, Last, False };
// "first", "last" or false.
ParamValue keepValue(KeepRule rule);

// Dropping or finding duplicate rows: rows are equal when equal in the
// columns of subset, in all columns when subset is empty.
struct DuplicatesRequest {
    ColumnLabels subset;
    KeepRule keep = KeepRule::First;
    ParamMap params() const;
};

// A pivot table: eight items, of which the dialog chooses the first four
// (the column labels themselves, in the frame's order, and the aggregate
// names "count", "sum", "mean"); the last four are fixed.
struct PivotRequest {
    ColumnLabels index;
    ColumnLabels columns;
    ColumnLabels values;
    std::vector<std::string> aggfunc;
    ParamValue fill_value;  // None: empty cells stay empty
    bool margins = true;    // totals row and column
    bool dropna = true;     // columns whose entries are all empty left out
    std::string margins_name = "All";
    ParamMap params() const;
    // The eight items as the interpreter prints a list of them.
    std::string printed() const;
};

// Plots of the out-of-core engine, whose column names are texts.
struct Plot1dRequest {
    std::string key;
    bool show = true;
    ParamMap params() const;
};
struct Plot2dRequest {
    std::string key_1;
    std::string key_2;
    bool show = true;
    ParamMap params() const;
};

// The interpreter's printed form of one parameter value ('a', False, None, [1, 'b']).
std::string printed(const ParamValue& value);

// ---- the pattern tools and the fuzzy mapping

// A column label as a parameter value: a whole or real number stays a number
// (the numbered columns of a file read without a row of field names), any
// other label goes as its text.
ParamValue labelParam(const ColumnLabel& label);

// The answer of the pattern filter, extract and replace dialogs. Keys in this
// order: result_name, column_name, re_function, regex, then separators
// (extract), or regex_replace and replace_type (replace); a field left empty
// is left out of the map.
struct PatternParams {
    std::string result_name;  // the column that receives the results
    ParamValue column_name;   // the source column: its text, or a numbered column's number
    std::string re_function;  // "match", "search", "findall", "split", "replace" or as typed
    std::string regex;
    std::optional<ParamValue> separators;      // extract: the join text, or None for none
    std::optional<std::string> regex_replace;  // replace: the replacement
    std::optional<std::string> replace_type;   // replace: "sub", "times", "subn" or as typed
    ParamMap params() const;
};

// The fuzzy mapping: each value of col1 onto the most similar value of col2.
struct MappingRequest {
    ParamValue col1, col2;
    ParamMap params() const;
};
