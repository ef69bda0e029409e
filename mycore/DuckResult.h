// Values handed to DuckDB as statement parameters, and the results it answers,
// read chunk by chunk (a result of a million rows is never held whole unless
// the caller asks for it).
#pragma once

#include <duckdb.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A failure reported by DuckDB; what() is DuckDB's own message.
struct DuckError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A statement failed with `message`: throws DuckError, or cancel::Stopped when
// the user asked to stop the running operation (a stop interrupts the running
// statement, whose message then only says it was interrupted).
[[noreturn]] void throwStatementError(const char* message, const char* otherwise = "the statement failed");

// One statement parameter: NULL, a flag, a whole number, a number, a text or
// a list of texts. Values that come from users (column values, file paths,
// column names) always travel this way and are never written into SQL text.
using DuckTextList = std::vector<std::string>;
using DuckValue = std::variant<std::monostate, bool, int64_t, double, std::string, DuckTextList>;
using DuckParams = std::vector<DuckValue>;

// One chunk of rows of a result (at most 2048 rows). Valid until the next
// chunk is fetched from the same result.
class DuckChunk {
public:
    explicit DuckChunk(duckdb_data_chunk chunk) : chunk_(chunk) {}
    ~DuckChunk();
    DuckChunk(const DuckChunk&) = delete;
    DuckChunk& operator=(const DuckChunk&) = delete;

    idx_t size() const { return duckdb_data_chunk_get_size(chunk_); }
    bool isNull(idx_t col, idx_t row) const;
    // The column's validity bits (bit r of word r / 64 set: row r has a
    // value), or null when every row has one.
    const uint64_t* validity(idx_t col) const {
        return duckdb_vector_get_validity(duckdb_data_chunk_get_vector(chunk_, col));
    }
    // The raw column data, laid out as DuckDB's physical type of the column.
    template <typename T>
    const T* data(idx_t col) const {
        return static_cast<const T*>(duckdb_vector_get_data(duckdb_data_chunk_get_vector(chunk_, col)));
    }
    // A VARCHAR (or BLOB) cell; empty for NULL.
    std::string_view text(idx_t col, idx_t row) const;

private:
    duckdb_data_chunk chunk_;
};

class DuckResult {
public:
    explicit DuckResult(duckdb_result r) : result_(r) {}
    ~DuckResult();
    DuckResult(DuckResult&& other) noexcept;
    DuckResult& operator=(DuckResult&&) = delete;
    DuckResult(const DuckResult&) = delete;

    idx_t columnCount();
    std::string columnName(idx_t col);
    duckdb_type columnType(idx_t col);
    // The next chunk, or nullptr at the end.
    DuckChunk* next();
    // The next chunk owned by the caller (who may keep several, and may
    // fetch on another thread than the one that ran the statement), or
    // nullptr at the end. Throws as next() does.
    duckdb_data_chunk take();
    // Rows changed by an INSERT, UPDATE or CREATE TABLE AS.
    idx_t rowsChanged();

    // Convenience for small results: every row, each cell as a DuckValue
    // (numbers of any width as int64_t or double, dates and times as text).
    std::vector<std::vector<DuckValue>> all();
    // The first cell of the first row (NULL when there is none).
    DuckValue scalar();

private:
    duckdb_result result_;
    bool moved_ = false;
    DuckChunk* current_ = nullptr;
};

// A cell of a chunk as a DuckValue (the conversion all() uses).
DuckValue duckCell(DuckChunk& chunk, duckdb_type type, idx_t col, idx_t row);
// The text form of a value, for messages and keys ("" for NULL).
std::string duckText(const DuckValue& v);
