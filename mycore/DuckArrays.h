// Columns moved whole between DuckDB and numpy: a query's result read into
// one numpy array per column (for frames read from Parquet or separated text),
// and numpy arrays appended chunk by chunk into a new temporary table (for
// frames written to Parquet). Types are kept exactly; nothing is guessed here.
//
// Type words (the same in both directions):
//   "bool", "int8", "int16", "int32", "int64", "uint8", "uint16", "uint32",
//   "uint64", "float32", "float64"     numpy arrays of that dtype
//   "str", "bytes"                     object arrays of str / bytes
//   "timestamp_ns", "timestamp_us", "timestamp_ms", "timestamp_s",
//   "timestamptz_us"                   int64 arrays: counts of the unit since
//                                      1970 (UTC for "timestamptz_us")
//   "date"                             int32 arrays: days since 1970
//
// A column travels as (type word, values, missing): `missing` is a bool
// array (True where the row has no value) or None when every row has one.
// Where a row has no value, `values` holds 0, False, NaN (float columns) or
// the object given for text.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>
#include <vector>

#include "mycore/DuckResult.h"

namespace py = pybind11;

namespace duckarrays {

// Reads the result to its end: a list of (name, type word, values, missing)
// tuples. `rows` is the result's row count (a result with more rows throws
// DuckError); `textMissing` fills text and bytes columns where a row has no
// value. A column of a type without a word throws DuckError naming it.
py::list readResult(DuckResult& result, int64_t rows, const py::object& textMissing);

// Python texts made from UTF-8 (bytes that are not UTF-8 replaced), equal
// texts sharing one object as pandas' own parser gives them: a column of a
// few distinct texts then costs one pointer a row. Bounded, so that a
// column of distinct texts stays cheap. Needs the interpreter's lock.
class TextCache {
public:
    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    // A new reference to the text's object; throws py::error_already_set.
    PyObject* text(std::string_view utf8);
    void clear();

private:
    static constexpr size_t kMax = 1 << 16;
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    struct Slot {
        size_t hash;
        uint32_t offset;
        uint32_t length;
        PyObject* object;  // a reference of the cache's own; null: free
    };
    std::vector<Slot> slots_;
    std::string bytes_;
    size_t used_ = 0;
    // once full, a column whose texts are mostly new is no longer looked up
    int64_t hits_ = 0, misses_ = 0;
};

// The arrays of a result's first `columns` columns, filled chunk by chunk
// while the result is read (each chunk may be dropped once added), for
// results whose row count is only estimated: the arrays grow when more rows
// come and are cut to the rows added at the end. Equal texts of a column
// share one object (as pandas' own parser gives them).
class ArrayFiller {
public:
    // `capacity`: the rows expected. A column of a type without a word
    // throws DuckError naming it.
    ArrayFiller(DuckResult& result, size_t columns, int64_t capacity, const py::object& textMissing);
    ~ArrayFiller();
    ArrayFiller(const ArrayFiller&) = delete;
    ArrayFiller& operator=(const ArrayFiller&) = delete;

    void add(const DuckChunk& chunk);
    int64_t rows() const { return rows_; }
    // Whether the column had a row without a value so far.
    bool anyMissing(size_t column) const;
    // The (name, type word, values, missing) tuples; the filler is spent.
    py::list finish();

private:
    struct Column;
    std::vector<Column> columns_;
    int64_t rows_ = 0;
    int64_t capacity_ = 0;
    py::object textMissing_;
    void grow(int64_t need);
};

// Creates the temporary table `table` (columns c0, c1, ...) in the run's
// database and appends the columns (a sequence of (type word, values,
// missing) tuples, all of one length). Text that is not str in a "str"
// column, or a length that differs, throws std::invalid_argument. The caller
// drops the table.
void createTable(const std::string& table, const py::handle& columns);

// The SQL type of a type word ("BIGINT", "VARCHAR", ...); throws
// std::invalid_argument for a word without one.
std::string sqlType(const std::string& word);

}  // namespace duckarrays
