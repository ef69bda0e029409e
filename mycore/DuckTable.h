// A table frames read their rows from: a table of the run's database (dropped
// when the last frame over it goes), the data table of an attached database
// file such as a converted copy (detached then), or a table not written yet.
//
// A table not written yet ("pending") knows its columns and its number of
// rows, can read any range of its rows from what it is made of (a sorted
// order over another table, the matched pairs of a join), and is written the
// first time a statement needs it whole: sql() writes it. Reading a page of a
// sorted or joined frame then costs the page, not the whole table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mycore/DuckResult.h"

class DuckTable;

// Rows of another row set in an order of their own: row i of the table is the
// row of `base` whose position is the value "p" in row i of `order` (a written
// table, one row per row of the table). `base` is a SELECT of the columns c0,
// c1, ... and each row's position "__zerav_pos", rows in any order; it holds
// exactly the rows `order` names.
struct DuckOrderedRows {
    std::shared_ptr<DuckTable> order;
    std::string base;
    DuckParams baseParams;
    // An ORDER BY list over `base`'s columns that puts its rows in the order
    // (it ends with "__zerav_pos", so no two rows tie), with its parameters.
    std::string rank;
    DuckParams rankParams;
    // What `base` reads (tables, row sets).
    std::vector<std::shared_ptr<const void>> reads;
};

// How a pending table is read and written. Both statements see the same rows
// with the same columns, named c0, c1, ...
struct DuckPendingRows {
    // The table's rows in order (written as CREATE TABLE ... AS this).
    std::string write;
    DuckParams writeParams;
    // The rows at positions [begin, end) of the table, in any order, with
    // their position last as "rowid". Its first two "?" marks are begin and
    // end; `rangeParams` follow them.
    std::string range;
    DuckParams rangeParams;
    int64_t rows = 0;
    // The table's rows in any order, with the same columns and no position
    // (empty when there is no cheaper way than writing the table): work whose
    // answer does not depend on the rows' order reads this instead.
    std::string anyOrder;
    DuckParams anyOrderParams;
    // What the statements read (tables, row sets), kept until written.
    std::vector<std::shared_ptr<const void>> reads;
    // Set when the table is other rows in an order of their own (a sort):
    // further sorts, conditions and duplicates work through that order.
    std::shared_ptr<const DuckOrderedRows> ordered;
};

class DuckTable {
public:
    // A table of the run's database made by the caller under `name`; owned:
    // dropped with the last reference.
    static std::shared_ptr<DuckTable> owned(const std::string& name);
    // Table `table` of the database attached as `alias`; detached with the last
    // reference.
    static std::shared_ptr<DuckTable> attached(const std::string& alias, const std::string& table);
    // A table written only when a statement first needs it whole.
    static std::shared_ptr<DuckTable> pending(DuckPendingRows how);
    ~DuckTable();
    DuckTable(const DuckTable&) = delete;
    DuckTable& operator=(const DuckTable&) = delete;

    // The qualified, quoted name to write in SQL. A pending table is written
    // first (throws DuckError when that fails; it stays pending then).
    const std::string& sql() const;
    bool written() const { return !pending_; }
    // A pending table's rows [begin, end) as a subquery "(SELECT ...)" with
    // the columns c0, c1, ... and "rowid", the position (rows in any order);
    // its parameters are appended. Empty for a written table.
    std::string rangeSql(int64_t begin, int64_t end, DuckParams& params) const;
    // A pending table's rows in any order as a subquery "(SELECT ...)" with
    // the columns c0, c1, ... and no position; its parameters are appended.
    // Empty for a written table or one with no such form.
    std::string anyOrderSql(DuckParams& params) const;
    // A pending table's order over other rows, when it is made so; null
    // for a written table.
    std::shared_ptr<const DuckOrderedRows> ordered() const { return pending_ ? pending_->ordered : nullptr; }
    int64_t rowCount() const { return rows_; }
    // The table's own columns and their DuckDB types, in order.
    const std::vector<std::string>& columnNames() const { return names_; }
    const std::vector<duckdb_type>& columnTypes() const { return types_; }

private:
    DuckTable(std::string sql, std::string dropSql);
    explicit DuckTable(DuckPendingRows how);
    mutable std::string sql_;
    mutable std::string drop_;
    mutable std::unique_ptr<DuckPendingRows> pending_;
    int64_t rows_ = 0;
    unsigned long long generation_ = 0;
    std::vector<std::string> names_;
    std::vector<duckdb_type> types_;
};

// A fresh table name of the run's database (unquoted) with its quoted form.
std::string duckNewTableName();
