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

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mycore/DuckChunkQueue.h"
#include "mycore/DuckResult.h"

namespace py = pybind11;

namespace duckarrays {

// Reads the result to its end: a list of (name, type word, values, missing)
// tuples. `rows` is the result's row count (a result with more rows throws
// DuckError); `textMissing` fills text and bytes columns where a row has no
// value. A column of a type without a word throws DuckError naming it.
py::list readResult(DuckResult& result, int64_t rows, const py::object& textMissing);

// Texts of a column numbered by their bytes on a worker thread (no
// interpreter needed): equal texts get one number, so that the interpreter's
// thread makes one object per distinct text (as pandas' own parser shares
// them: a column of a few distinct texts costs one pointer a row) and fills
// the cells from the numbers. Bounded (65536 texts, 64 MB), so that a column
// of distinct texts stays cheap: once full, a column whose texts are mostly
// new is no longer looked up. One thread at a time.
class TextIndex {
public:
    static constexpr int32_t kMissing = -1;  // a row without a value
    static constexpr int32_t kFresh = -2;    // a text not numbered: an object of its own
    // The text's number (numbers count up from 0 in the order texts are
    // first seen; `added` tells a new one), or kFresh.
    int32_t number(std::string_view bytes, bool& added);

private:
    static constexpr size_t kMax = 1 << 16;
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    struct Slot {
        size_t hash;
        uint32_t offset;
        uint32_t length;
        int32_t number;  // -1: free
    };
    std::vector<Slot> slots_;
    std::string bytes_;
    size_t used_ = 0;
    int64_t hits_ = 0, misses_ = 0;
};

// A chunk's rows of one text column as a worker numbered them. The views
// point into the chunk (kept until the rows are placed) or into `own`.
struct TextPart {
    std::vector<int32_t> numbers;          // per row: a number, kMissing or kFresh
    std::vector<std::string_view> added;   // the texts of the new numbers, in order
    std::vector<std::string_view> fresh;   // the texts of the kFresh rows, in order
    std::deque<std::string> own;           // texts changed from the field's bytes
    void clear() {
        numbers.clear();
        added.clear();
        fresh.clear();
        own.clear();
    }
};

// Columns 0 .. columns-1 spread over at most maxLanes lanes (one at least),
// in turn.
std::vector<std::vector<size_t>> spreadColumns(size_t columns, size_t maxLanes);

// A chunk handed to the lanes of workers that convert its columns: each lane
// converts its own columns and counts `done` down once; the first failure is
// kept in `error`. wait() answers when every lane is done, and throws that
// failure.
struct ChunkWork {
    std::unique_ptr<DuckChunk> chunk;
    int64_t at = 0;
    std::vector<TextPart> texts;             // text columns: the rows numbered
    std::vector<std::vector<int32_t>> gaps;  // the rows without a value
    ChunkWork(std::unique_ptr<DuckChunk> c, int64_t row, size_t columns, ptrdiff_t lanes)
        : chunk(std::move(c)), at(row), texts(columns), gaps(columns), done_(lanes) {}
    // Posts to each lane the conversion of its columns (laneColumns[lane]).
    void post(LaneWorkers& workers, const std::vector<std::vector<size_t>>& laneColumns,
              const std::function<void(size_t column)>& convert);
    void wait();

private:
    std::exception_ptr error_;
    std::mutex errorMutex_;
    std::latch done_;
};

// The interpreter's side of a TextIndex: one object per number (Python texts
// made from UTF-8, bytes that are not UTF-8 replaced), and the cells of an
// object array filled from the numbers. The references of the
// cells filled are counted and added to the objects at once by settle()
// (a row costs no write to its object): settle() must run before the array
// is used or dropped (the destructor does it). Needs the interpreter's lock.
class TextObjects {
public:
    explicit TextObjects(const py::handle& missing) : missing_(missing.ptr()) { Py_INCREF(missing_); }
    ~TextObjects();
    TextObjects(const TextObjects&) = delete;
    TextObjects& operator=(const TextObjects&) = delete;
    // The part's rows into cells[at], cells[at + 1], ... (cells that hold no
    // reference); throws py::error_already_set.
    void place(const TextPart& part, PyObject** cells, int64_t at);
    // Adds the references of the cells filled so far.
    void settle();

private:
    std::vector<PyObject*> objects_;  // references of our own
    std::vector<Py_ssize_t> uses_;
    PyObject* missing_;
    Py_ssize_t missingUses_ = 0;
};

// Releases each of `count` cells of an object array's data and leaves it
// null (the state TextObjects fills).
void emptyCells(PyObject** cells, int64_t count);
// A new object array of `rows` null cells.
py::array objectArray(int64_t rows);

// One column's values being filled, with the flags of its rows without a
// value (made at the first such row) and, for texts, their numbering.
struct FillColumn {
    py::array values;
    py::array missing;
    char* data = nullptr;
    bool* gaps = nullptr;
    TextIndex index;                       // the worker's (texts)
    std::unique_ptr<TextObjects> objects;  // the interpreter's (texts)
    // Flags `row` as without a value; `capacity`: the arrays' length.
    void markMissing(int64_t row, int64_t capacity);
    // Enlarges the arrays to `rows` (new object cells are null, new flags False).
    void resize(int64_t rows);
    // At the end of the reading: adds the texts' references and cuts the
    // arrays of `capacity` rows to the `rows` filled, releasing the cut cells
    // of an object array (`objectCells`).
    void finish(int64_t rows, int64_t capacity, bool objectCells);
};

// The arrays of a result's first `columns` columns, filled chunk by chunk
// while the result is read (each chunk is dropped once its rows are in the
// arrays), for results whose row count is only estimated: the arrays grow
// when more rows come and are cut to the rows added at the end. The chunks
// are converted on worker threads of our own (each column's chunks on one
// worker, in order): numbers copied into the arrays, texts numbered there
// (TextIndex); the interpreter's thread makes an object for each new text
// and fills the cells. Equal texts of a column share one object (as pandas'
// own parser gives them).
class ArrayFiller {
public:
    // `capacity`: the rows expected. A column of a type without a word
    // throws DuckError naming it.
    ArrayFiller(DuckResult& result, size_t columns, int64_t capacity, const py::object& textMissing);
    ~ArrayFiller();
    ArrayFiller(const ArrayFiller&) = delete;
    ArrayFiller& operator=(const ArrayFiller&) = delete;

    // Hands the chunk over.
    void add(std::unique_ptr<DuckChunk> chunk);
    // Waits for every chunk handed over.
    void end();
    // The rows handed over.
    int64_t rows() const { return submitted_; }
    // Whether the column had a row without a value (after end()).
    bool anyMissing(size_t column) const;
    // The (name, type word, values, missing) tuples, after end(); the filler is spent.
    py::list finish();

private:
    struct Column;
    struct Batch;
    void convert(Batch& batch, size_t column);
    void placeOldest();
    void grow(int64_t need);
    std::vector<Column> columns_;
    int64_t rows_ = 0;       // rows in the arrays
    int64_t submitted_ = 0;  // rows handed to the workers
    int64_t capacity_ = 0;
    py::object textMissing_;
    std::vector<std::vector<size_t>> laneColumns_;
    std::deque<std::unique_ptr<Batch>> pending_;
    std::unique_ptr<LaneWorkers> workers_;  // last: its threads end before the rest goes
};

// The SQL type of a type word ("BIGINT", "VARCHAR", ...); throws
// std::invalid_argument for a word without one.
std::string sqlType(const std::string& word);

}  // namespace duckarrays
