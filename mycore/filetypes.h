// The file types of the in-memory engine: what a reader and a writer are given.
//
// Opening (CsvPandas_open.cpp) and saving (CsvPandas_save.cpp) each keep one
// table with a row per file type: the type codes the row answers and the
// function that does the work. A new file type is a new function (in a file of
// its own where it is large) and one row in each table; everything around the
// call (the checks before reading, storing the frames and the statuses, the
// staged write and the failure answers) is the table's caller's and is the
// same for every row.
//
// Engine-internal: only mycore/ and tests include this header.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "myutil/pyhost.h"

class CsvPandas;

namespace filetypes {

// ---------------------------------------------------------------- reading

// What a reader is given for one attempt at opening one file.
struct ReadSource {
    CsvPandas& engine;
    const std::string& filename;
    // This attempt's copy of the open settings (header, segment, ...).
    py::dict& settings;
    py::object pd;
    // The encoding as chosen, or as detected for the automatic choice (None
    // when nothing was detected).
    py::object encoding;
    // The encoding for readers of text that take one: "utf-8" where the
    // encoding is None.
    py::object textEncoding;
    // True when the automatic choice ("auto_select") was taken.
    bool encodingDetected = false;

    // A text of the section "Status_Result" in the interface language.
    std::string word(const std::string& key, const std::string& def) const;
};

// Frames a reader answers under names of their own (path---sheet, path---table).
using NamedFrames = std::vector<std::pair<std::string, py::object>>;

// ---------------------------------------------------------------- writing

// What a writer is given for one save of one frame.
struct WriteTarget {
    py::object df;
    // Where the writer writes: a temporary file beside the target, renamed
    // over it once complete (empty for the clipboard).
    std::string tmp;
    // The target the user chose; the compression a name asks for is taken
    // from it, never from tmp.
    std::string target;
    // The frame's name (the SQLite writer takes its table name from it).
    std::string frameName;
    // True when the target existed before (for the writers that add to it).
    bool existed = false;
    py::object header, index, encoding, segment, lineterminator;
    // The opening words of the message that names the first value the chosen
    // encoding cannot write.
    std::string encodingCellText;
    py::object pd;
    // A text of the section "Status_Result" in the interface language (asked
    // for only by the writers that use it).
    std::function<std::string(const std::string& key, const std::string& def)> word;
};

}  // namespace filetypes
