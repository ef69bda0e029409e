/*
 * Turns a DuckDB result into one numpy array per column, splitting the work between worker
 * threads, which handle raw bytes, and the calling thread, which does everything that touches
 * Python objects. A chunk given to add() gets a fixed row range and is queued. On the lanes,
 * convert() then writes numbers straight into the arrays or leaves numbered texts in the batch,
 * and placeOldest() later makes those into cells. Batches are placed in the order they were added,
 * because the text numbers match the objects only in that order. finish() must come last: it
 * drains the queue, settles the reference counts and cuts the arrays to the rows read.
 */
#include "mycore/DuckArrays.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mycore/DuckChunkQueue.h"
#include "mycore/DuckDatabase.h"

namespace duckarrays {
namespace {

// One row ties a type word to its DuckDB type, SQL name and numpy layout. convert() copies whole
// vectors with width, so it has to equal the element size on both sides.
struct Word {
    const char* word;
    duckdb_type type;
    const char* sql;
    const char* dtype;  // numpy dtype of the values; nullptr: objects
    size_t width;       // bytes per value in DuckDB's vectors and in numpy
};

// Timestamps and dates are listed with plain integer dtypes, so their counts are copied unchanged
// and the type word alone carries the unit. Each word and each DuckDB type occurs once, so the
// first match of a lookup is the only one.
constexpr Word kWords[] = {
    {"bool", DUCKDB_TYPE_BOOLEAN, "BOOLEAN", "bool", 1},
    {"int8", DUCKDB_TYPE_TINYINT, "TINYINT", "int8", 1},
    {"int16", DUCKDB_TYPE_SMALLINT, "SMALLINT", "int16", 2},
    {"int32", DUCKDB_TYPE_INTEGER, "INTEGER", "int32", 4},
    {"int64", DUCKDB_TYPE_BIGINT, "BIGINT", "int64", 8},
    {"uint8", DUCKDB_TYPE_UTINYINT, "UTINYINT", "uint8", 1},
    {"uint16", DUCKDB_TYPE_USMALLINT, "USMALLINT", "uint16", 2},
    {"uint32", DUCKDB_TYPE_UINTEGER, "UINTEGER", "uint32", 4},
    {"uint64", DUCKDB_TYPE_UBIGINT, "UBIGINT", "uint64", 8},
    {"float32", DUCKDB_TYPE_FLOAT, "FLOAT", "float32", 4},
    {"float64", DUCKDB_TYPE_DOUBLE, "DOUBLE", "float64", 8},
    {"str", DUCKDB_TYPE_VARCHAR, "VARCHAR", nullptr, 0},
    {"bytes", DUCKDB_TYPE_BLOB, "BLOB", nullptr, 0},
    {"timestamp_ns", DUCKDB_TYPE_TIMESTAMP_NS, "TIMESTAMP_NS", "int64", 8},
    {"timestamp_us", DUCKDB_TYPE_TIMESTAMP, "TIMESTAMP", "int64", 8},
    {"timestamp_ms", DUCKDB_TYPE_TIMESTAMP_MS, "TIMESTAMP_MS", "int64", 8},
    {"timestamp_s", DUCKDB_TYPE_TIMESTAMP_S, "TIMESTAMP_S", "int64", 8},
    {"timestamptz_us", DUCKDB_TYPE_TIMESTAMP_TZ, "TIMESTAMPTZ", "int64", 8},
    {"date", DUCKDB_TYPE_DATE, "DATE", "int32", 4},
};

// Answers null for a type not in the table; the ArrayFiller constructor turns that into an error
// naming the column.
const Word* byType(duckdb_type t) {
    for (const Word& w : kWords)
        if (w.type == t) return &w;
    return nullptr;
}

const Word& byWord(const std::string& word) {
    for (const Word& w : kWords)
        if (word == w.word) return w;
    throw std::invalid_argument("no column type " + word);
}

py::array emptyArray(const char* dtype, int64_t rows) {
    // numpy leaves the cells of a new object array null until it is given
    // values (np.empty would first fill them with None)
    if (!dtype) return py::array(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows)});
    return py::module_::import("numpy").attr("empty")(rows, py::arg("dtype") = dtype);
}

// Takes over the reference in value; a null value means a Python call has just failed, and its
// error is thrown. The old object is released only after the cell holds the new one, since
// releasing can run other Python code that might look at the array.
void putObject(PyObject** cells, int64_t at, PyObject* value) {
    if (!value) throw py::error_already_set();
    PyObject* old = cells[at];
    cells[at] = value;
    Py_XDECREF(old);
}

}  // namespace

std::string sqlType(const std::string& word) { return byWord(word).sql; }

// Open addressing over a table whose size is a power of two, with the text bytes kept end to end
// in bytes_. The texts a, b, a give the numbers 0, 1, 0, with added true, true, false.
int32_t TextIndex::number(std::string_view utf8, bool& added) {
    added = false;
    // This path leaves both counters alone, so once a full index has seen more misses than hits,
    // it stops looking texts up for good.
    if (used_ >= kMax && hits_ < misses_) return kFresh;
    const size_t hash = std::hash<std::string_view>{}(utf8);
    if (!slots_.empty()) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            // Slots are never freed, so the first free one proves that the text is absent. One is
            // always found, as at most half of the slots are in use.
            if (s.number < 0) break;
            if (s.hash == hash && s.length == utf8.size() &&
                std::memcmp(bytes_.data() + s.offset, utf8.data(), utf8.size()) == 0) {
                ++hits_;
                return s.number;
            }
        }
    }
    ++misses_;
    // A full index still finds the texts it knows; only new ones become kFresh. The byte limit
    // also keeps offset and length within 32 bits.
    if (used_ >= kMax || bytes_.size() + utf8.size() > kMaxBytes) return kFresh;
    // Doubles the table before it gets more than half full: the 129th text moves it from 256 to
    // 512 slots. The stored hashes place the old entries again without reading their bytes.
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(std::max<size_t>(slots_.size() * 2, 256), Slot{0, 0, 0, -1});
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.number < 0) continue;
            size_t i = s.hash & mask;
            while (slots_[i].number >= 0) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].number >= 0) i = (i + 1) & mask;
    const auto number = static_cast<int32_t>(used_++);
    slots_[i] = Slot{hash, static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(utf8.size()), number};
    bytes_.append(utf8);
    added = true;
    return number;
}

// New objects are appended first, so that objects_[n] is the text numbered n; this holds only if
// parts arrive in the order the worker numbered them. Numbered and missing cells get a pointer
// without a reference until settle() runs, while a fresh text's cell owns its new object at once.
void TextObjects::place(const TextPart& part, PyObject** cells, int64_t at) {
    for (std::string_view t : part.added) {
        PyObject* made = PyUnicode_DecodeUTF8(t.data(), static_cast<Py_ssize_t>(t.size()), "replace");
        if (!made) throw py::error_already_set();
        objects_.push_back(made);
        uses_.push_back(0);
    }
    size_t fresh = 0;
    const auto rows = static_cast<int64_t>(part.numbers.size());
    for (int64_t r = 0; r < rows; ++r) {
        const int32_t n = part.numbers[r];
        if (n >= 0) {
            cells[at + r] = objects_[n];
            ++uses_[n];
        } else if (n == TextIndex::kMissing) {
            cells[at + r] = missing_;
            ++missingUses_;
        } else {
            const std::string_view t = part.fresh[fresh++];
            PyObject* made = PyUnicode_DecodeUTF8(t.data(), static_cast<Py_ssize_t>(t.size()), "replace");
            if (!made) throw py::error_already_set();
            cells[at + r] = made;
        }
    }
}

// The use counts go back to zero, so a second call adds nothing and more parts can be placed
// afterwards.
void TextObjects::settle() {
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (uses_[i]) Py_SET_REFCNT(objects_[i], Py_REFCNT(objects_[i]) + uses_[i]);
        uses_[i] = 0;
    }
    if (missingUses_) Py_SET_REFCNT(missing_, Py_REFCNT(missing_) + missingUses_);
    missingUses_ = 0;
}

// Settling comes first: dropping our own references before the cells' are counted could free
// objects that the array still points to.
TextObjects::~TextObjects() {
    settle();
    for (PyObject* o : objects_) Py_DECREF(o);
    Py_DECREF(missing_);
}

void emptyCells(PyObject** cells, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        if (!cells[i]) continue;  // written only where needed: the pages of a new array stay untouched
        Py_DECREF(cells[i]);
        cells[i] = nullptr;
    }
}

py::array objectArray(int64_t rows) {
    py::array a = emptyArray(nullptr, rows);
    emptyCells(static_cast<PyObject**>(a.mutable_data()), rows);
    return a;
}

namespace {

// Worker threads for a result's columns, and the chunks handed over and not
// yet placed (see csvfields::FieldColumns).
constexpr size_t kFillerLanes = 8;
constexpr size_t kFillerPending = 24;

}  // namespace

// Ten columns on eight lanes put columns 0 and 8 on lane 0, and 1 and 9 on lane 1. No columns
// still give one empty lane.
std::vector<std::vector<size_t>> spreadColumns(size_t columns, size_t maxLanes) {
    std::vector<std::vector<size_t>> lanes(std::max<size_t>(std::min(maxLanes, columns), 1));
    for (size_t i = 0; i < columns; ++i) lanes[i % lanes.size()].push_back(i);
    return lanes;
}

// The jobs keep a reference to laneColumns and a pointer to this object, so both must outlive
// them; convert is copied. After a failure a lane skips its remaining columns but still counts
// down, so wait() cannot hang.
void ChunkWork::post(LaneWorkers& workers, const std::vector<std::vector<size_t>>& laneColumns,
                     const std::function<void(size_t)>& convert) {
    for (size_t lane = 0; lane < laneColumns.size(); ++lane) {
        workers.post(lane, [this, &laneColumns, convert, lane] {
            try {
                for (size_t c : laneColumns[lane]) convert(c);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorMutex_);
                if (!error_) error_ = std::current_exception();
            }
            done_.count_down();
        });
    }
}

// Once the latch opens no lane writes error_ any more, so it is read without the mutex.
void ChunkWork::wait() {
    done_.wait();
    if (error_) std::rethrow_exception(error_);
}

// Calls numpy when the first gap appears, so it belongs on the interpreter's thread; workers only
// list their gaps in the batch.
void FillColumn::markMissing(int64_t row, int64_t capacity) {
    if (!gaps) {
        missing = py::module_::import("numpy").attr("zeros")(capacity, py::arg("dtype") = "bool");
        gaps = static_cast<bool*>(missing.mutable_data());
    }
    gaps[row] = true;
}

// The arrays may move, so data and gaps are fetched again, and no worker may be writing meanwhile.
// The reference check is turned off because numpy would otherwise refuse when it counts other
// references to the array.
void FillColumn::resize(int64_t rows) {
    // numpy enlarges an array it owns in place where the allocator can
    values.attr("resize")(rows, py::arg("refcheck") = false);
    data = static_cast<char*>(values.mutable_data());
    if (gaps) {
        missing.attr("resize")(rows, py::arg("refcheck") = false);
        gaps = static_cast<bool*>(missing.mutable_data());
    }
}

// Settling must precede the cut, which releases one reference per cell. Dropping the objects at
// the end leaves the cells as owners: a text in three cells goes from 1 reference to 4, then to 3.
void FillColumn::finish(int64_t rows, int64_t capacity, bool objectCells) {
    if (objects) objects->settle();
    if (rows < capacity) {
        if (objectCells) {
            // numpy drops the cut cells without releasing their objects
            auto** cells = reinterpret_cast<PyObject**>(data);
            for (int64_t r = rows; r < capacity; ++r) {
                Py_XDECREF(cells[r]);
                cells[r] = nullptr;
            }
        }
        resize(rows);
    }
    objects.reset();
}

struct ArrayFiller::Column : FillColumn {
    std::string name;
    const Word* word = nullptr;
};

struct ArrayFiller::Batch : ChunkWork {
    using ChunkWork::ChunkWork;
};

// A capacity of zero is raised to one row, and finish() cuts it off again. Only text columns get a
// TextObjects; bytes columns are filled by placeOldest() itself.
ArrayFiller::ArrayFiller(DuckResult& result, size_t columns, int64_t capacity, const py::object& textMissing)
    : columns_(columns), capacity_(std::max<int64_t>(capacity, 1)), textMissing_(textMissing) {
    if (columns > result.columnCount()) throw DuckError("the result has fewer columns than asked for");
    for (size_t c = 0; c < columns; ++c) {
        Column& col = columns_[c];
        col.name = result.columnName(c);
        col.word = byType(result.columnType(c));
        if (!col.word)
            throw DuckError("the column " + col.name + " has a type that is not read (DuckDB type " +
                            std::to_string(static_cast<int>(result.columnType(c))) + ")");
        col.values = col.word->dtype ? emptyArray(col.word->dtype, capacity_) : objectArray(capacity_);
        col.data = static_cast<char*>(col.values.mutable_data());
        if (col.word->type == DUCKDB_TYPE_VARCHAR) col.objects = std::make_unique<TextObjects>(textMissing_);
    }
    laneColumns_ = spreadColumns(columns_.size(), kFillerLanes);
    workers_ = std::make_unique<LaneWorkers>(laneColumns_.size());
}

ArrayFiller::~ArrayFiller() {
    // the workers finish what they were given before the arrays go
    workers_.reset();
    pending_.clear();
}

// A flag array exists only after a placed row lacked a value. Ask before finish(), which clears
// the columns and makes at() throw.
bool ArrayFiller::anyMissing(size_t column) const { return columns_.at(column).gaps != nullptr; }

// Grows by half, or to need if that is more: from 1000 rows, a need of 1001 gives 1500 and a need
// of 2048 gives 2048.
void ArrayFiller::grow(int64_t need) {
    const int64_t to = std::max(need, capacity_ + capacity_ / 2);
    for (Column& col : columns_) col.resize(to);
    capacity_ = to;
}

// Runs on a lane without the interpreter's lock, so it must not touch Python objects. Lanes need
// no lock between them, as each column belongs to one lane and each batch has its own rows.
void ArrayFiller::convert(Batch& b, size_t c) {
    Column& t = columns_[c];
    const DuckChunk& chunk = *b.chunk;
    const int64_t size = static_cast<int64_t>(chunk.size());
    const uint64_t* validity = chunk.validity(c);
    // One validity bit per row, set where there is a value: row 70 is bit 6 of word 1. A null mask
    // means that no row is missing.
    auto isNull = [validity](int64_t r) { return validity && !((validity[r >> 6] >> (r & 63)) & 1); };
    if (t.word->dtype) {
        const int64_t at = b.at;
        // Copies the cells of missing rows too, whatever they hold; the loop below overwrites them
        // with NaN or zero.
        std::memcpy(t.data + at * static_cast<int64_t>(t.word->width), chunk.data<char>(c),
                    static_cast<size_t>(size) * t.word->width);
        if (!validity) return;
        // rows without a value, 64 rows at a time
        for (int64_t w = 0; w * 64 < size; ++w) {
            const uint64_t bits = validity[w];
            if (bits == ~uint64_t(0)) continue;
            // The last word may be partly used: with 100 rows, only 36 bits of the second word
            // count.
            const int64_t last = std::min<int64_t>(64, size - w * 64);
            for (int64_t k = 0; k < last; ++k) {
                if ((bits >> k) & 1) continue;
                const int64_t r = w * 64 + k;
                b.gaps[c].push_back(static_cast<int32_t>(r));
                const int64_t row = at + r;
                if (t.word->type == DUCKDB_TYPE_DOUBLE)
                    reinterpret_cast<double*>(t.data)[row] = NAN;
                else if (t.word->type == DUCKDB_TYPE_FLOAT)
                    reinterpret_cast<float*>(t.data)[row] = NAN;
                else
                    std::memset(t.data + row * static_cast<int64_t>(t.word->width), 0, t.word->width);
            }
        }
        return;
    }
    if (t.word->type != DUCKDB_TYPE_VARCHAR) return;  // bytes: made on the interpreter's thread
    auto* strings = const_cast<duckdb_string_t*>(chunk.data<duckdb_string_t>(c));
    TextPart& part = b.texts[c];
    part.numbers.resize(static_cast<size_t>(size));
    for (int64_t r = 0; r < size; ++r) {
        if (isNull(r)) {
            part.numbers[r] = TextIndex::kMissing;
            b.gaps[c].push_back(static_cast<int32_t>(r));
            continue;
        }
        // Points at the element in the chunk rather than a copy, because DuckDB keeps short texts
        // inside the struct and the view would otherwise outlive its bytes.
        duckdb_string_t* s = &strings[r];
        const std::string_view text(duckdb_string_t_data(s), duckdb_string_t_length(*s));
        bool added = false;
        const int32_t n = t.index.number(text, added);
        if (added) part.added.push_back(text);
        else if (n == TextIndex::kFresh) part.fresh.push_back(text);
        part.numbers[r] = n;
    }
}

void ArrayFiller::add(std::unique_ptr<DuckChunk> chunk) {
    const int64_t size = static_cast<int64_t>(chunk->size());
    // With a capacity of 4096, 4000 rows submitted and a chunk of 2048, the queue is drained and
    // the arrays grow to 6144 rows.
    if (submitted_ + size > capacity_) {
        // the arrays move when they grow: no worker may be writing then
        end();
        grow(submitted_ + size);
    }
    auto batch = std::make_unique<Batch>(std::move(chunk), submitted_, columns_.size(),
                                         static_cast<ptrdiff_t>(laneColumns_.size()));
    Batch* b = batch.get();
    // Queued before it is posted, so the batch has an owner while the lanes use its plain pointer.
    // The loop at the end limits how many chunks stay in memory by placing the oldest.
    pending_.push_back(std::move(batch));
    submitted_ += size;
    b->post(*workers_, laneColumns_, [this, b](size_t c) { convert(*b, c); });
    while (pending_.size() > kFillerPending) placeOldest();
}

// The batch is held here while waiting, so its chunk, which the text views point into, lives until
// the cells are filled. If a conversion failed, wait() throws only after its lanes are done with
// the batch.
void ArrayFiller::placeOldest() {
    std::unique_ptr<Batch> b = std::move(pending_.front());
    pending_.pop_front();
    b->wait();
    const DuckChunk& chunk = *b->chunk;
    for (size_t c = 0; c < columns_.size(); ++c) {
        Column& t = columns_[c];
        for (int32_t r : b->gaps[c]) t.markMissing(b->at + r, capacity_);
        if (t.word->dtype) continue;
        auto** cells = reinterpret_cast<PyObject**>(t.data);
        if (t.objects) {
            t.objects->place(b->texts[c], cells, b->at);
            continue;
        }
        // bytes
        const uint64_t* validity = chunk.validity(c);
        auto* strings = const_cast<duckdb_string_t*>(chunk.data<duckdb_string_t>(c));
        const auto size = static_cast<int64_t>(chunk.size());
        for (int64_t r = 0; r < size; ++r) {
            if (validity && !((validity[r >> 6] >> (r & 63)) & 1)) {
                t.markMissing(b->at + r, capacity_);
                // putObject takes over a reference, so each missing cell needs one of its own.
                Py_INCREF(textMissing_.ptr());
                putObject(cells, b->at + r, textMissing_.ptr());
                continue;
            }
            duckdb_string_t* s = &strings[r];
            putObject(cells, b->at + r,
                      PyBytes_FromStringAndSize(duckdb_string_t_data(s), static_cast<Py_ssize_t>(duckdb_string_t_length(*s))));
        }
    }
    rows_ = b->at + static_cast<int64_t>(chunk.size());
}

void ArrayFiller::end() {
    while (!pending_.empty()) placeOldest();
}

py::list ArrayFiller::finish() {
    end();
    workers_.reset();
    py::list out;
    for (Column& t : columns_) {
        t.finish(rows_, capacity_, !t.word->dtype);
        out.append(py::make_tuple(t.name, t.word->word, t.values, t.gaps ? py::object(t.missing) : py::object(py::none())));
    }
    columns_.clear();
    return out;
}

// The filler reads the column names and types before the queue's thread starts fetching from the
// same result. Rows are checked before each add(), so the arrays never grow here; a wrong count
// throws in either direction.
py::list readResult(DuckResult& result, int64_t rows, const py::object& textMissing) {
    ArrayFiller filler(result, result.columnCount(), rows, textMissing);
    DuckChunkQueue queue(result);
    while (std::unique_ptr<DuckChunk> chunk = queue.next()) {
        if (filler.rows() + static_cast<int64_t>(chunk->size()) > rows)
            throw DuckError("the result has more rows than counted");
        filler.add(std::move(chunk));
    }
    if (filler.rows() != rows) throw DuckError("the result has fewer rows than counted");
    return filler.finish();
}

}  // namespace duckarrays
