// The typed requests of the engine's operations, one struct per parameter map,
// fields named after the map's keys. Each turns into the generic ParamMap the
// engine reads (params()), keys in the order listed here; an optional field
// left empty is left out of the map. A field typed ParamValue takes what its
// dialog may answer in more than one type (a number, a text or None).
#pragma once

#include <optional>
#include <string>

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

// The ticked columns a plot of the out-of-core engine draws (the first, or the
// first two), and whether it opens a window.
struct PlotRequest {
    ColumnLabels columns;
    bool show = true;
    ParamMap params() const;
};
