// A table frames read their rows from: a table of the run's database (dropped
// when the last frame over it goes) or the data table of an attached database
// file such as a converted copy (detached then).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mycore/DuckResult.h"

class DuckTable {
public:
    // A table of the run's database made by the caller under `name`; owned:
    // dropped with the last reference.
    static std::shared_ptr<DuckTable> owned(const std::string& name);
    // Table `table` of the database attached as `alias`; detached with the last
    // reference.
    static std::shared_ptr<DuckTable> attached(const std::string& alias, const std::string& table);
    ~DuckTable();
    DuckTable(const DuckTable&) = delete;
    DuckTable& operator=(const DuckTable&) = delete;

    // The qualified, quoted name to write in SQL.
    const std::string& sql() const { return sql_; }
    int64_t rowCount() const { return rows_; }
    // The table's own columns and their DuckDB types, in order.
    const std::vector<std::string>& columnNames() const { return names_; }
    const std::vector<duckdb_type>& columnTypes() const { return types_; }

private:
    DuckTable(std::string sql, std::string dropSql);
    std::string sql_;
    std::string drop_;
    int64_t rows_ = 0;
    unsigned long long generation_ = 0;
    std::vector<std::string> names_;
    std::vector<duckdb_type> types_;
};

// A fresh table name of the run's database (unquoted) with its quoted form.
std::string duckNewTableName();
