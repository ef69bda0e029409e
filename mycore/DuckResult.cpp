/*
 * Wraps results of DuckDB's C API and converts their cells to DuckValue. A DuckResult is a
 * forward-only stream: next(), take(), all() and scalar() draw from the same sequence of chunks,
 * so rows fetched by one are not seen by another. next() keeps ownership of its chunk and frees it
 * on the following call, while take() passes ownership to the caller. Decoding goes through
 * duckCell, and failed fetches go through throwStatementError.
 */
#include "mycore/DuckResult.h"

#include <cstdio>
#include <cstring>

#include "myutil/cancel.h"

void throwStatementError(const char* message, const char* otherwise) {
    // This must come before the throw, or a statement interrupted by the user's stop would be
    // reported as a database failure.
    cancel::check();
    throw DuckError(message ? message : otherwise);
}

DuckChunk::~DuckChunk() { duckdb_destroy_data_chunk(&chunk_); }

bool DuckChunk::isNull(idx_t col, idx_t row) const {
    uint64_t* validity = duckdb_vector_get_validity(duckdb_data_chunk_get_vector(chunk_, col));
    // DuckDB leaves the validity mask null when the column has no NULL in this chunk, so a missing
    // mask means every row has a value.
    return validity != nullptr && !duckdb_validity_row_is_valid(validity, row);
}

std::string_view DuckChunk::text(idx_t col, idx_t row) const {
    if (isNull(col, row)) return {};
    auto* strings = const_cast<duckdb_string_t*>(data<duckdb_string_t>(col));
    // The pointer must go to the cell itself, not to a local copy: DuckDB stores short strings
    // inline, and the returned view would then point into a dead variable. The view lasts as long
    // as the chunk.
    duckdb_string_t* s = &strings[row];
    return {duckdb_string_t_data(s), duckdb_string_t_length(*s)};
}

DuckResult::~DuckResult() {
    delete current_;
    if (!moved_) duckdb_destroy_result(&result_);
}

// Both objects hold the same DuckDB handle after the copy, so the source is marked moved and gives
// up its chunk; otherwise both destructors would free them.
DuckResult::DuckResult(DuckResult&& other) noexcept : result_(other.result_), current_(other.current_) {
    other.moved_ = true;
    other.current_ = nullptr;
}

idx_t DuckResult::columnCount() { return duckdb_column_count(&result_); }
std::string DuckResult::columnName(idx_t col) { return duckdb_column_name(&result_, col); }
duckdb_type DuckResult::columnType(idx_t col) { return duckdb_column_type(&result_, col); }
idx_t DuckResult::rowsChanged() { return duckdb_rows_changed(&result_); }

DuckChunk* DuckResult::next() {
    delete current_;
    // Cleared before the fetch, because a throw below would otherwise leave the destructor to
    // delete the old chunk a second time.
    current_ = nullptr;
    duckdb_data_chunk c = duckdb_fetch_chunk(result_);
    if (!c) {
        // A null chunk means either the end or a failure, and only the result's error text tells
        // them apart.
        if (duckdb_result_error(&result_)) throwStatementError(duckdb_result_error(&result_));
        return nullptr;
    }
    current_ = new DuckChunk(c);
    return current_;
}

duckdb_data_chunk DuckResult::take() {
    // current_ is left alone, so a chunk obtained earlier from next() stays valid. The caller must
    // destroy the chunk returned here.
    duckdb_data_chunk c = duckdb_fetch_chunk(result_);
    if (!c && duckdb_result_error(&result_)) throwStatementError(duckdb_result_error(&result_));
    return c;
}

namespace {

std::string dateText(duckdb_date d) {
    duckdb_date_struct s = duckdb_from_date(d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", s.year, s.month, s.day);
    return buf;
}

std::string timestampText(duckdb_timestamp t) {
    duckdb_timestamp_struct s = duckdb_from_timestamp(t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", s.date.year, s.date.month, s.date.day,
                  s.time.hour, s.time.min, s.time.sec);
    std::string out = buf;
    // The fraction appears only when it is not zero, padded to six digits: 1500 microseconds give
    // ".001500".
    if (s.time.micros) {
        std::snprintf(buf, sizeof buf, ".%06d", s.time.micros);
        out += buf;
    }
    return out;
}

}  // namespace

// `type` must be the column's own type, since it decides how the raw vector is read. NULL is
// tested first because the data slot of a NULL row holds no meaningful value.
DuckValue duckCell(DuckChunk& chunk, duckdb_type type, idx_t col, idx_t row) {
    if (chunk.isNull(col, row)) return std::monostate{};
    switch (type) {
        case DUCKDB_TYPE_BOOLEAN: return chunk.data<bool>(col)[row];
        case DUCKDB_TYPE_TINYINT: return static_cast<int64_t>(chunk.data<int8_t>(col)[row]);
        case DUCKDB_TYPE_SMALLINT: return static_cast<int64_t>(chunk.data<int16_t>(col)[row]);
        case DUCKDB_TYPE_INTEGER: return static_cast<int64_t>(chunk.data<int32_t>(col)[row]);
        case DUCKDB_TYPE_BIGINT: return chunk.data<int64_t>(col)[row];
        case DUCKDB_TYPE_UTINYINT: return static_cast<int64_t>(chunk.data<uint8_t>(col)[row]);
        case DUCKDB_TYPE_USMALLINT: return static_cast<int64_t>(chunk.data<uint16_t>(col)[row]);
        case DUCKDB_TYPE_UINTEGER: return static_cast<int64_t>(chunk.data<uint32_t>(col)[row]);
        // The upper half of this range does not fit int64_t, so every value becomes a double, and
        // those above 2^53 may be rounded.
        case DUCKDB_TYPE_UBIGINT: return static_cast<double>(chunk.data<uint64_t>(col)[row]);
        case DUCKDB_TYPE_HUGEINT: {
            duckdb_hugeint h = chunk.data<duckdb_hugeint>(col)[row];
            // The value is upper * 2^64 + lower. It fits int64_t when upper merely extends the
            // sign of lower: -5 is stored as upper -1 and lower 2^64 - 5, and the cast gives -5
            // back.
            if ((h.upper == 0 && h.lower <= uint64_t(INT64_MAX)) || (h.upper == -1 && h.lower > uint64_t(INT64_MAX)))
                return static_cast<int64_t>(h.lower);
            // Outside int64_t the result is approximate: upper 1 and lower 0 give 2^64 as a
            // double.
            return static_cast<double>(h.upper) * 18446744073709551616.0 + static_cast<double>(h.lower);
        }
        case DUCKDB_TYPE_FLOAT: return static_cast<double>(chunk.data<float>(col)[row]);
        case DUCKDB_TYPE_DOUBLE: return chunk.data<double>(col)[row];
        case DUCKDB_TYPE_VARCHAR:
        // The bytes are copied into a string, so the value outlives the chunk.
        case DUCKDB_TYPE_BLOB: return std::string(chunk.text(col, row));
        case DUCKDB_TYPE_DATE: return dateText(chunk.data<duckdb_date>(col)[row]);
        case DUCKDB_TYPE_TIMESTAMP:
        case DUCKDB_TYPE_TIMESTAMP_TZ: return timestampText(chunk.data<duckdb_timestamp>(col)[row]);
        // Types not listed, DECIMAL among them, throw rather than being read with the wrong
        // layout.
        default: throw DuckError("a value of this column type cannot be read here (DuckDB type " +
                                 std::to_string(static_cast<int>(type)) + ")");
    }
}

std::vector<std::vector<DuckValue>> DuckResult::all() {
    std::vector<std::vector<DuckValue>> rows;
    idx_t n = columnCount();
    std::vector<duckdb_type> types(n);
    for (idx_t c = 0; c < n; ++c) types[c] = columnType(c);
    while (DuckChunk* chunk = next()) {
        for (idx_t r = 0; r < chunk->size(); ++r) {
            std::vector<DuckValue> row(n);
            for (idx_t c = 0; c < n; ++c) row[c] = duckCell(*chunk, types[c], c, r);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Fetches just the first chunk and leaves the rest unread. No columns, no chunk and an empty chunk
// all give NULL.
DuckValue DuckResult::scalar() {
    if (columnCount() == 0) return std::monostate{};
    duckdb_type type = columnType(0);
    DuckChunk* chunk = next();
    if (!chunk || chunk->size() == 0) return std::monostate{};
    return duckCell(*chunk, type, 0, 0);
}

std::string duckText(const DuckValue& v) {
    struct {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            char buf[40];
            // Seventeen significant digits let a double be read back exactly, at the price of
            // forms such as 0.10000000000000001 for 0.1.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            return buf;
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const DuckTextList& l) const {
            std::string out;
            for (const auto& s : l) out += (out.empty() ? "" : ", ") + s;
            return out;
        }
    } visit;
    // The visitor has one overload per alternative of DuckValue; a new alternative needs its own
    // here.
    return std::visit(visit, v);
}
