#include "mycore/DuckArrays.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mycore/DuckChunkQueue.h"
#include "mycore/DuckDatabase.h"

namespace duckarrays {
namespace {

struct Word {
    const char* word;
    duckdb_type type;
    const char* sql;
    const char* dtype;  // numpy dtype of the values; nullptr: objects
    size_t width;       // bytes per value in DuckDB's vectors and in numpy
};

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
    return py::module_::import("numpy").attr("empty")(rows, py::arg("dtype") = dtype ? dtype : "object");
}

void putObject(PyObject** cells, int64_t at, PyObject* value) {
    if (!value) throw py::error_already_set();
    PyObject* old = cells[at];
    cells[at] = value;
    Py_XDECREF(old);
}

}  // namespace

std::string sqlType(const std::string& word) { return byWord(word).sql; }

PyObject* TextCache::text(std::string_view utf8) {
    const bool look = used_ < kMax || hits_ >= misses_;
    if (!look) {
        PyObject* made = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
        if (!made) throw py::error_already_set();
        return made;
    }
    const size_t hash = std::hash<std::string_view>{}(utf8);
    if (!slots_.empty()) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (!s.object) break;
            if (s.hash == hash && s.length == utf8.size() &&
                std::memcmp(bytes_.data() + s.offset, utf8.data(), utf8.size()) == 0) {
                ++hits_;
                Py_INCREF(s.object);
                return s.object;
            }
        }
    }
    ++misses_;
    PyObject* made = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
    if (!made) throw py::error_already_set();
    if (used_ >= kMax || bytes_.size() + utf8.size() > kMaxBytes) return made;
    // the table starts small (a column of few texts stays in the processor's
    // caches) and doubles at half full
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(std::max<size_t>(slots_.size() * 2, 256));
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (!s.object) continue;
            size_t i = s.hash & mask;
            while (slots_[i].object) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].object) i = (i + 1) & mask;
    // the cache holds a reference of its own
    Py_INCREF(made);
    slots_[i] = Slot{hash, static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(utf8.size()), made};
    bytes_.append(utf8);
    ++used_;
    return made;
}

void TextCache::clear() {
    for (Slot& s : slots_) Py_XDECREF(s.object);
    slots_.clear();
    bytes_.clear();
    used_ = 0;
}

TextCache::~TextCache() { clear(); }

int32_t TextIndex::number(std::string_view utf8, bool& added) {
    added = false;
    if (used_ >= kMax && hits_ < misses_) return kFresh;
    const size_t hash = std::hash<std::string_view>{}(utf8);
    if (!slots_.empty()) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.number < 0) break;
            if (s.hash == hash && s.length == utf8.size() &&
                std::memcmp(bytes_.data() + s.offset, utf8.data(), utf8.size()) == 0) {
                ++hits_;
                return s.number;
            }
        }
    }
    ++misses_;
    if (used_ >= kMax || bytes_.size() + utf8.size() > kMaxBytes) return kFresh;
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

void TextObjects::settle() {
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (uses_[i]) Py_SET_REFCNT(objects_[i], Py_REFCNT(objects_[i]) + uses_[i]);
        uses_[i] = 0;
    }
    if (missingUses_) Py_SET_REFCNT(missing_, Py_REFCNT(missing_) + missingUses_);
    missingUses_ = 0;
}

TextObjects::~TextObjects() {
    settle();
    for (PyObject* o : objects_) Py_DECREF(o);
    Py_DECREF(missing_);
}

void emptyCells(PyObject** cells, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        Py_XDECREF(cells[i]);
        cells[i] = nullptr;
    }
}

struct ArrayFiller::Column {
    std::string name;
    const Word* word = nullptr;
    TextCache cache;
    py::array values;
    py::array missing;  // created at the first row without a value
    char* data = nullptr;
    bool* gaps = nullptr;
};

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
        col.values = emptyArray(col.word->dtype, capacity_);
        col.data = static_cast<char*>(col.values.mutable_data());
    }
}

ArrayFiller::~ArrayFiller() = default;

bool ArrayFiller::anyMissing(size_t column) const { return columns_.at(column).gaps != nullptr; }

void ArrayFiller::grow(int64_t need) {
    const int64_t to = std::max(need, capacity_ + capacity_ / 2);
    for (Column& col : columns_) {
        // numpy enlarges an array it owns in place where the allocator can
        // (new object cells hold 0, new flags are False)
        col.values.attr("resize")(to, py::arg("refcheck") = false);
        col.data = static_cast<char*>(col.values.mutable_data());
        if (col.gaps) {
            col.missing.attr("resize")(to, py::arg("refcheck") = false);
            col.gaps = static_cast<bool*>(col.missing.mutable_data());
        }
    }
    capacity_ = to;
}

void ArrayFiller::add(const DuckChunk& chunk) {
    const int64_t size = static_cast<int64_t>(chunk.size());
    if (rows_ + size > capacity_) grow(rows_ + size);
    const int64_t at = rows_;
    for (size_t c = 0; c < columns_.size(); ++c) {
        Column& t = columns_[c];
        const void* src = chunk.data<char>(c);
        const uint64_t* validity = chunk.validity(c);
        auto isNull = [validity](int64_t r) { return validity && !((validity[r >> 6] >> (r & 63)) & 1); };
        auto markMissing = [&](int64_t row) {
            if (!t.gaps) {
                t.missing = py::module_::import("numpy").attr("zeros")(capacity_, py::arg("dtype") = "bool");
                t.gaps = static_cast<bool*>(t.missing.mutable_data());
            }
            t.gaps[row] = true;
        };
        if (t.word->dtype) {
            std::memcpy(t.data + at * static_cast<int64_t>(t.word->width), src,
                        static_cast<size_t>(size) * t.word->width);
            if (!validity) continue;
            // rows without a value, 64 rows at a time
            for (int64_t w = 0; w * 64 < size; ++w) {
                const uint64_t bits = validity[w];
                if (bits == ~uint64_t(0)) continue;
                const int64_t last = std::min<int64_t>(64, size - w * 64);
                for (int64_t b = 0; b < last; ++b) {
                    if ((bits >> b) & 1) continue;
                    const int64_t row = at + w * 64 + b;
                    markMissing(row);
                    if (t.word->type == DUCKDB_TYPE_DOUBLE)
                        reinterpret_cast<double*>(t.data)[row] = NAN;
                    else if (t.word->type == DUCKDB_TYPE_FLOAT)
                        reinterpret_cast<float*>(t.data)[row] = NAN;
                    else
                        std::memset(t.data + row * static_cast<int64_t>(t.word->width), 0, t.word->width);
                }
            }
            continue;
        }
        auto** cells = reinterpret_cast<PyObject**>(t.data);
        auto* strings = const_cast<duckdb_string_t*>(static_cast<const duckdb_string_t*>(src));
        const bool text = t.word->type == DUCKDB_TYPE_VARCHAR;
        for (int64_t r = 0; r < size; ++r) {
            if (isNull(r)) {
                markMissing(at + r);
                // numpy fills a new object array with None; the missing value replaces it
                Py_INCREF(textMissing_.ptr());
                putObject(cells, at + r, textMissing_.ptr());
                continue;
            }
            duckdb_string_t* s = &strings[r];
            const char* p = duckdb_string_t_data(s);
            const auto len = static_cast<Py_ssize_t>(duckdb_string_t_length(*s));
            if (!text) {
                putObject(cells, at + r, PyBytes_FromStringAndSize(p, len));
                continue;
            }
            putObject(cells, at + r, t.cache.text(std::string_view(p, static_cast<size_t>(len))));
        }
    }
    rows_ += size;
}

py::list ArrayFiller::finish() {
    py::list out;
    for (Column& t : columns_) {
        if (rows_ < capacity_) {
            if (!t.word->dtype) {
                // numpy drops the cut cells without releasing their objects
                auto** cells = reinterpret_cast<PyObject**>(t.data);
                for (int64_t r = rows_; r < capacity_; ++r) {
                    Py_XDECREF(cells[r]);
                    cells[r] = nullptr;
                }
            }
            t.values.attr("resize")(rows_, py::arg("refcheck") = false);
            if (t.gaps) t.missing.attr("resize")(rows_, py::arg("refcheck") = false);
        }
        t.cache.clear();
        out.append(py::make_tuple(t.name, t.word->word, t.values, t.gaps ? py::object(t.missing) : py::object(py::none())));
    }
    columns_.clear();
    return out;
}

py::list readResult(DuckResult& result, int64_t rows, const py::object& textMissing) {
    ArrayFiller filler(result, result.columnCount(), rows, textMissing);
    DuckChunkQueue queue(result);
    while (std::unique_ptr<DuckChunk> chunk = queue.next()) {
        if (filler.rows() + static_cast<int64_t>(chunk->size()) > rows)
            throw DuckError("the result has more rows than counted");
        filler.add(*chunk);
    }
    if (filler.rows() != rows) throw DuckError("the result has fewer rows than counted");
    return filler.finish();
}

namespace {

struct Source {
    const Word* word;
    py::array values;
    const bool* gaps = nullptr;
    py::object keepMissing;
};

// Each text as UTF-8: ASCII text is read in place; other text is encoded
// into a temporary, so that no encoded copy stays attached to the frame's
// strings.
void putText(duckdb_vector vec, idx_t row, PyObject* value, const Word& w, const std::string& column) {
    if (w.type == DUCKDB_TYPE_BLOB) {
        if (!PyBytes_Check(value)) throw std::invalid_argument("the column " + column + " holds a value that is no bytes");
        duckdb_vector_assign_string_element_len(vec, row, PyBytes_AS_STRING(value),
                                                static_cast<idx_t>(PyBytes_GET_SIZE(value)));
        return;
    }
    if (!PyUnicode_Check(value)) throw std::invalid_argument("the column " + column + " holds a value that is no text");
    if (PyUnicode_IS_COMPACT_ASCII(value)) {
        duckdb_vector_assign_string_element_len(vec, row, static_cast<const char*>(PyUnicode_DATA(value)),
                                                static_cast<idx_t>(PyUnicode_GET_LENGTH(value)));
        return;
    }
    py::object bytes = py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(value, "utf-8", "surrogatepass"));
    if (!bytes) throw py::error_already_set();
    duckdb_vector_assign_string_element_len(vec, row, PyBytes_AS_STRING(bytes.ptr()),
                                            static_cast<idx_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

struct ChunkHolder {
    duckdb_data_chunk chunk = nullptr;
    ~ChunkHolder() {
        if (chunk) duckdb_destroy_data_chunk(&chunk);
    }
};

struct AppenderHolder {
    duckdb_appender app = nullptr;
    ~AppenderHolder() {
        if (app) duckdb_appender_destroy(&app);
    }
    void check(duckdb_state s) {
        if (s != DuckDBSuccess) {
            const char* e = duckdb_appender_error(app);
            throw DuckError(e ? e : "cannot append the rows");
        }
    }
};

}  // namespace

void createTable(const std::string& table, const py::handle& columns) {
    py::object ascontiguous = py::module_::import("numpy").attr("ascontiguousarray");
    std::vector<Source> sources;
    int64_t rows = -1;
    for (py::handle item : columns) {
        py::tuple t = py::reinterpret_borrow<py::tuple>(item);
        Source s;
        s.word = &byWord(t[0].cast<std::string>());
        s.values = ascontiguous(t[1], py::arg("dtype") = s.word->dtype ? s.word->dtype : "object");
        if (!t[2].is_none()) {
            s.keepMissing = ascontiguous(t[2], py::arg("dtype") = "bool");
            s.gaps = static_cast<const bool*>(py::array(s.keepMissing).data());
            if (py::len(s.keepMissing) != py::len(s.values)) throw std::invalid_argument("a mask of another length");
        }
        const auto len = static_cast<int64_t>(py::len(s.values));
        if (rows >= 0 && len != rows) throw std::invalid_argument("columns of different lengths");
        rows = len;
        sources.push_back(std::move(s));
    }
    DuckDatabase& db = DuckDatabase::shared();
    std::string create = "CREATE TEMP TABLE " + sqlIdent(table) + " (";
    for (size_t i = 0; i < sources.size(); ++i)
        create += (i ? ", c" : "c") + std::to_string(i) + " " + sources[i].word->sql;
    db.execute(create + ")");
    if (sources.empty() || rows <= 0) return;

    AppenderHolder app;
    if (duckdb_appender_create_ext(db.connection(), "temp", "main", table.c_str(), &app.app) != DuckDBSuccess)
        app.check(DuckDBError);
    std::vector<duckdb_logical_type> types;
    for (const Source& s : sources) types.push_back(duckdb_create_logical_type(s.word->type));
    ChunkHolder holder;
    holder.chunk = duckdb_create_data_chunk(types.data(), types.size());
    for (auto& t : types) duckdb_destroy_logical_type(&t);
    const auto block = static_cast<int64_t>(duckdb_vector_size());
    for (int64_t at = 0; at < rows; at += block) {
        const int64_t size = std::min(block, rows - at);
        duckdb_data_chunk_reset(holder.chunk);
        for (size_t c = 0; c < sources.size(); ++c) {
            const Source& s = sources[c];
            duckdb_vector vec = duckdb_data_chunk_get_vector(holder.chunk, c);
            uint64_t* validity = nullptr;
            if (s.gaps) {
                duckdb_vector_ensure_validity_writable(vec);
                validity = duckdb_vector_get_validity(vec);
            }
            const char* src = static_cast<const char*>(s.values.data());
            if (s.word->dtype) {
                std::memcpy(duckdb_vector_get_data(vec), src + at * static_cast<int64_t>(s.word->width),
                            static_cast<size_t>(size) * s.word->width);
                if (validity)
                    for (int64_t r = 0; r < size; ++r)
                        duckdb_validity_set_row_validity(validity, static_cast<idx_t>(r), !s.gaps[at + r]);
                continue;
            }
            auto* const* cells = reinterpret_cast<PyObject* const*>(src);
            const std::string column = "c" + std::to_string(c);
            for (int64_t r = 0; r < size; ++r) {
                if (validity) {
                    duckdb_validity_set_row_validity(validity, static_cast<idx_t>(r), !s.gaps[at + r]);
                    if (s.gaps[at + r]) continue;
                }
                putText(vec, static_cast<idx_t>(r), cells[at + r], *s.word, column);
            }
        }
        duckdb_data_chunk_set_size(holder.chunk, static_cast<idx_t>(size));
        app.check(duckdb_append_data_chunk(app.app, holder.chunk));
    }
    app.check(duckdb_appender_close(app.app));
}

}  // namespace duckarrays
