// Separated text into a frame through DuckDB's parallel CSV reader, set up to
// read what pandas' reader reads with the same settings: the dialect given in
// full (separator, double quote as quote and escape, no comment character, the
// header row), pandas' words for missing values, column names made unique the
// way pandas makes them, types limited to flags, whole numbers, numbers and
// text (dates stay text), and whole numbers with missing values as numbers.
// Encodings DuckDB does not read are converted to UTF-8 first.
//
// Bad lines (more fields than the header) are skipped, reported as warning
// lines in pandas' words ("Skipping line 7: expected 3 fields, saw 4") or
// refused, as `on_bad_lines` says; short lines are filled with missing values.
// Rows one field longer than the header (pandas then makes their first field
// the row labels) keep that field as a first column named "index".
#pragma once

#include <string>
#include <vector>

#include "mycore/DuckFrame.h"
#include "mycore/DuckRecode.h"

// A text the reader refuses (a bad line under "error", a field it cannot
// parse): the message says what and where.
struct DuckParseError : DuckError {
    using DuckError::DuckError;
};

struct DuckCsvOptions {
    std::string delimiter = ",";
    // The header's row among the file's rows (0: the first); -1: no header,
    // the columns are named "0", "1", ...
    int header = 0;
    // A codec name as Python writes it.
    std::string encoding = "utf-8";
    // "error", "warn" or "skip".
    std::string on_bad_lines = "error";
};

class DuckCsvReader {
public:
    // Reads the file into a new table of the run's database. Warning lines
    // (without line breaks) are appended to `warnings`.
    static DuckFrame read(const std::string& path, const DuckCsvOptions& options, std::vector<std::string>& warnings);
    // The conversion mode: the file's rows are kept in a database file beside
    // it (path + ".duckdb"), which later calls open at once while the file's
    // size, time and the options are unchanged. Where that folder cannot be
    // written, the copy goes to the run's folder and lasts for the run only.
    static DuckFrame convert(const std::string& path, const DuckCsvOptions& options,
                             std::vector<std::string>& warnings);
    // The converted copy's path for a file.
    static std::string copyPath(const std::string& path) { return path + ".duckdb"; }
};
