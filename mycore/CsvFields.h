// Fields of separated text read as pandas' C parser reads them with its
// defaults: its words for missing values, whole numbers (int64), numbers
// (float64, also whole numbers with missing values), the words True/TRUE/true
// and False/FALSE/false as flags (objects when values are missing), text
// otherwise, with line breaks inside quotes as the text stream gives them
// (CR LF and CR as LF). Numbers are only those both readers round alike: at
// most 15 significant digits without exponent, or one digit, up to 14
// decimals and an exponent below 9; other numbers are told apart so that
// the caller leaves such files to the C parser.
//
// The fields come as DuckDB's VARCHAR columns (NULL for an empty field).
// Everything here needs the interpreter's lock (FieldColumns hands the work
// that does not to threads of its own).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mycore/DuckArrays.h"
#include "mycore/DuckChunkQueue.h"
#include "mycore/DuckResult.h"

namespace py = pybind11;

namespace csvfields {

enum class Kind { Whole, Number, Flag, FlagObject, Text };

// pandas' words for a missing value (its STR_NA_VALUES).
class MissingWords {
public:
    explicit MissingWords(const py::handle& words);
    // Most fields are told apart by their length or first byte alone.
    bool has(std::string_view s) const {
        if (s.size() >= byLength_.size()) return false;
        if (!s.empty() && !first_[static_cast<unsigned char>(s[0])]) return false;
        for (const std::string& w : byLength_[s.size()])
            if (s == w) return true;
        return false;
    }

private:
    std::vector<std::vector<std::string>> byLength_;
    bool first_[256] = {};
};

enum class Whole { No, Yes, TooLarge };
// \s*[+-]?[0-9]+\s* (blanks: space, tab, LF, FF, CR) and its value when it fits int64.
Whole wholeOf(std::string_view s, int64_t& out);

enum class Number { No, Safe, Unsafe };
// A number as pandas reads it (\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*
// or [+-]?inf/infinity in any case), whether both readers round it alike,
// and its value then.
Number numberOf(std::string_view s, double& out);

// 1 for True/TRUE/true, 0 for False/FALSE/false, -1 otherwise.
int flagOf(std::string_view s);

// What the rows read so far make of each column.
class KindCounts {
public:
    KindCounts(size_t columns, const MissingWords& missing) : columns_(columns), missing_(missing) {}
    // The chunk's first `limit` rows (all by default).
    void add(const DuckChunk& chunk, int64_t limit = INT64_MAX);
    int64_t rows() const { return rows_; }
    // The fields' bytes per row (for an estimate of a file's rows).
    double bytesPerRow() const { return rows_ ? bytes_ / static_cast<double>(rows_) : 0; }
    // The columns' kinds, and whether a text column holds values a block of
    // the C parser could read as numbers or flags. Empty, with the reason in
    // `why`, when the C parser must read the file (no rows, whole numbers
    // beyond int64, numbers it would round its own way).
    std::vector<Kind> kinds(bool& numbersInText, std::string& why) const;

private:
    struct Counts {
        int64_t values = 0, whole = 0, tooLarge = 0, safe = 0, unsafe = 0, flags = 0;
    };
    std::vector<Counts> columns_;
    const MissingWords& missing_;
    int64_t rows_ = 0;
    double bytes_ = 0;
};

// The frame's columns filled from chunks of fields with kinds decided
// before; a field that does not fit its column's kind ends the pass. The
// fields are converted on worker threads of our own (each column's chunks on
// one worker, in the file's order): numbers and flags written straight into
// the arrays, texts numbered by their bytes; the interpreter's thread only
// makes an object for each new text and fills the text cells.
class FieldColumns {
public:
    // NulInText: a text holds a NUL byte, which the C parser reads its own way.
    enum class Outcome { Kept, KindBroken, NumberInText, NulInText };

    // `capacity`: the rows expected (the arrays grow past it).
    // `numbersInText`: whether a text column may hold numbers and flags (the
    // C parser types a short file at once); otherwise such a field ends the pass.
    FieldColumns(const std::vector<Kind>& kinds, int64_t capacity, const MissingWords& missing, bool numbersInText);
    ~FieldColumns();
    FieldColumns(const FieldColumns&) = delete;
    FieldColumns& operator=(const FieldColumns&) = delete;
    // Hands the chunk over (it is dropped once its rows are in the arrays);
    // the outcome of the chunks done so far.
    Outcome add(std::unique_ptr<DuckChunk> chunk);
    // Waits for every chunk handed over; their outcome.
    Outcome end();
    int64_t rows() const { return rows_; }
    // The kinds as the rows decided them: flags are objects only where a row had none.
    std::vector<Kind> kinds() const;
    // (name, type word, values, missing) for each column, cut to the rows
    // added (duckarrays' form), after end(); the filler is spent.
    py::list finish();

private:
    struct Column : duckarrays::FillColumn {
        Kind kind = Kind::Text;
    };
    struct Batch;
    // A column's fields of a chunk, on its worker.
    void convert(Batch& batch, size_t column);
    // The rows of the oldest chunk handed over, once its workers are done.
    Outcome placeOldest();
    Outcome drain();
    void grow(int64_t need);

    const MissingWords& missing_;
    bool numbersInText_;
    int64_t capacity_;
    int64_t rows_ = 0;       // rows in the arrays
    int64_t submitted_ = 0;  // rows handed to the workers
    Outcome outcome_ = Outcome::Kept;
    std::vector<Column> columns_;
    std::vector<std::vector<size_t>> laneColumns_;
    std::deque<std::unique_ptr<Batch>> pending_;
    py::object nan_;
    std::unique_ptr<LaneWorkers> workers_;  // last: its threads end before the rest goes
};

}  // namespace csvfields
