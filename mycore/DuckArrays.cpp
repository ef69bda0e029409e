#include "mycore/DuckArrays.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Texts already made for a column, so that equal texts share one object (as
// pandas' own parser does): a column of a few distinct texts then costs one
// pointer a row. Bounded, so that a column of distinct texts stays cheap.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct TextCache {
    static constexpr size_t kMax = 1 << 16;
    std::unordered_map<std::string, PyObject*, TextHash, std::equal_to<>> made;
    int64_t hits = 0, misses = 0;
    // Once full, a column whose texts are mostly new is no longer looked up.
    bool worthLooking() const { return made.size() < kMax || hits >= misses; }
};

// One column being filled.
struct Target {
    TextCache cache;
    const Word* word;
    py::array values;
    py::array missing;  // created at the first row without a value
    char* data = nullptr;
    bool* gaps = nullptr;
};

void markMissing(Target& t, int64_t rows, int64_t at) {
    if (!t.gaps) {
        t.missing = py::module_::import("numpy").attr("zeros")(rows, py::arg("dtype") = "bool");
        t.gaps = static_cast<bool*>(t.missing.mutable_data());
    }
    t.gaps[at] = true;
}

void putObject(PyObject** cells, int64_t at, PyObject* value) {
    if (!value) throw py::error_already_set();
    PyObject* old = cells[at];
    cells[at] = value;
    Py_XDECREF(old);
}

}  // namespace

std::string sqlType(const std::string& word) { return byWord(word).sql; }

py::list readResult(DuckResult& result, int64_t rows, const py::object& textMissing) {
    const idx_t n = result.columnCount();
    std::vector<Target> targets(n);
    for (idx_t c = 0; c < n; ++c) {
        const Word* w = byType(result.columnType(c));
        if (!w)
            throw DuckError("the column " + result.columnName(c) + " has a type that is not read (DuckDB type " +
                            std::to_string(static_cast<int>(result.columnType(c))) + ")");
        targets[c].word = w;
        targets[c].values = emptyArray(w->dtype, rows);
        targets[c].data = static_cast<char*>(targets[c].values.mutable_data());
        if (!w->dtype) {
            // numpy fills a new object array with None; the missing value replaces it
            auto** cells = reinterpret_cast<PyObject**>(targets[c].data);
            for (int64_t i = 0; i < rows; ++i) {
                Py_INCREF(textMissing.ptr());
                putObject(cells, i, textMissing.ptr());
            }
        }
    }
    int64_t at = 0;
    while (DuckChunk* chunk = result.next()) {
        const int64_t size = static_cast<int64_t>(chunk->size());
        if (at + size > rows) throw DuckError("the result has more rows than counted");
        for (idx_t c = 0; c < n; ++c) {
            Target& t = targets[c];
            const void* src = chunk->data<char>(c);
            const uint64_t* validity = chunk->validity(c);
            auto isNull = [validity](int64_t r) { return validity && !((validity[r >> 6] >> (r & 63)) & 1); };
            if (t.word->dtype) {
                std::memcpy(t.data + at * static_cast<int64_t>(t.word->width), src,
                            static_cast<size_t>(size) * t.word->width);
                for (int64_t r = 0; r < size; ++r) {
                    if (!isNull(r)) continue;
                    markMissing(t, rows, at + r);
                    if (t.word->type == DUCKDB_TYPE_DOUBLE)
                        reinterpret_cast<double*>(t.data)[at + r] = NAN;
                    else if (t.word->type == DUCKDB_TYPE_FLOAT)
                        reinterpret_cast<float*>(t.data)[at + r] = NAN;
                    else
                        std::memset(t.data + (at + r) * static_cast<int64_t>(t.word->width), 0, t.word->width);
                }
                continue;
            }
            auto** cells = reinterpret_cast<PyObject**>(t.data);
            auto* strings = const_cast<duckdb_string_t*>(static_cast<const duckdb_string_t*>(src));
            const bool text = t.word->type == DUCKDB_TYPE_VARCHAR;
            for (int64_t r = 0; r < size; ++r) {
                if (isNull(r)) {
                    markMissing(t, rows, at + r);
                    continue;
                }
                duckdb_string_t* s = &strings[r];
                const char* p = duckdb_string_t_data(s);
                const auto len = static_cast<Py_ssize_t>(duckdb_string_t_length(*s));
                if (!text) {
                    putObject(cells, at + r, PyBytes_FromStringAndSize(p, len));
                    continue;
                }
                const std::string_view key(p, static_cast<size_t>(len));
                const bool look = t.cache.worthLooking();
                if (look) {
                    auto found = t.cache.made.find(key);
                    if (found != t.cache.made.end()) {
                        ++t.cache.hits;
                        Py_INCREF(found->second);
                        putObject(cells, at + r, found->second);
                        continue;
                    }
                    ++t.cache.misses;
                }
                PyObject* made = PyUnicode_DecodeUTF8(p, len, "replace");
                putObject(cells, at + r, made);
                // the array holds the object as long as the cache lives
                if (t.cache.made.size() < TextCache::kMax) t.cache.made.emplace(std::string(key), made);
            }
        }
        at += size;
    }
    if (at != rows) throw DuckError("the result has fewer rows than counted");
    py::list out;
    for (idx_t c = 0; c < n; ++c) {
        Target& t = targets[c];
        out.append(py::make_tuple(result.columnName(c), t.word->word, t.values,
                                  t.gaps ? py::object(t.missing) : py::object(py::none())));
    }
    return out;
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
