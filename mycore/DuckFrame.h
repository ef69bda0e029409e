// A frame of the out-of-core engine: named, typed columns over the rows of a
// DuckDB table. Rows keep their order; a frame never holds its data in memory.
//
// A frame is a row set (a table, a range of its row positions and an optional
// condition) and a list of columns, each an SQL expression over the table's
// columns: a plain column, a cast, or a computed ("virtual") column that DuckDB
// evaluates when the rows are read. Frames that share a row set read the same
// rows, so a column of one can be assigned into the other without copying.
// Operations that change the rows (concat, group) write a new table; sorting
// and joining make a table not written yet (DuckTable.h), whose pages are read
// through the sorted order or the matched pairs and which is written when a
// statement needs it whole; selections of rows stay views of the old one
// where positions allow.
//
// Everything here throws DuckError with DuckDB's message on failure.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mycore/DuckTable.h"

// The rows a frame reads: rows [begin, end) of a table by position, and of
// those the ones where `filter` holds (when there is one).
struct DuckRowSet {
    std::shared_ptr<DuckTable> table;
    int64_t begin = 0;
    int64_t end = 0;
    std::string filter;
    DuckParams filterParams;
};

// An SQL expression over a row set's table, with its parameters in the order
// of their "?" marks.
struct DuckExpr {
    std::string sql;
    DuckParams params;
    std::shared_ptr<const DuckRowSet> rows;
};

struct DuckColumn {
    std::string name;
    std::string sql;
    DuckParams params;
    duckdb_type type = DUCKDB_TYPE_INVALID;
};

// The type name a user sees for a DuckDB type ("int64", "float64", "bool",
// "string", "datetime64[ns]", ...).
std::string duckTypeName(duckdb_type type);
bool duckIsNumeric(duckdb_type type);
bool duckIsInteger(duckdb_type type);

// Whether `value` is in the list `list` (an SQL expression of a list type).
// DuckDB runs this as a join, whose rows come in any order when several
// threads read: frames whose rows or columns use it order their rows by
// position when they are read.
std::string duckInListSql(const std::string& value, const std::string& list);

class DuckFrame {
public:
    // Every column of the table, in order, named `names` (the table's own
    // column names when empty). Types that frames do not carry (decimals, huge
    // integers, nested values, ...) are read as numbers or text.
    //
    // Tables this layer writes name their columns c0, c1, ... and the frame
    // keeps the users' names: DuckDB compares names without regard to case and
    // gives "rowid" a meaning of its own, users' data does neither.
    explicit DuckFrame(std::shared_ptr<DuckTable> table, std::vector<std::string> names = {});
    DuckFrame(std::shared_ptr<const DuckRowSet> rows, std::vector<DuckColumn> columns);

    int64_t length() const;
    const std::vector<DuckColumn>& columns() const { return columns_; }
    std::vector<std::string> names() const;
    // The column's position, or -1.
    int find(const std::string& name) const;
    // The column's position; an unknown name throws DuckError.
    size_t at(const std::string& name) const;
    const std::shared_ptr<const DuckRowSet>& rowSet() const { return rows_; }

    // SELECT of the given columns (all when null) of the frame's rows, in row
    // order; with `position` the row's table position comes last as
    // "__zerav_pos". Parameters are appended to `params`.
    std::string selectSql(DuckParams& params, const std::vector<size_t>* cols = nullptr,
                          bool position = false) const;
    // SELECT of the given columns (all when null) with each row's table
    // position last as "__zerav_pos", rows in any order; with `test` (a test
    // of a position such as " IN (SELECT ...)", its parameters in
    // `testParams`) only the rows whose position passes it. A sorted frame
    // not written yet reads them through its order, and with a test reads
    // only the rows that pass.
    std::string positionedSql(DuckParams& params, const std::vector<size_t>* cols, const std::string& test = {},
                              const DuckParams& testParams = {}) const;
    // SELECT of the table positions "__zerav_pos" of one row of each group of
    // the frame's rows that agree on the columns `keys` (missing values agree
    // with each other; with no keys all rows are one group): the group's
    // first row in the frame's order (`which` "first"), its last ("last"), or
    // the row of each group of one row ("none"). Rows in any order. A sorted
    // frame not written yet judges the rows it was sorted from by its order.
    std::string groupHeadsSql(DuckParams& params, const std::vector<size_t>& keys, const std::string& which) const;
    // SELECT of the given columns (all when null) of the frame's rows in any
    // order, without positions, for work whose answer does not depend on the
    // rows' order (counts, order-free aggregates, bins): a sorted frame not
    // written yet reads the rows it was sorted from, not through its order.
    std::string anyOrderSql(DuckParams& params, const std::vector<size_t>* cols = nullptr) const;
    // Rows [begin, end) of the frame (clipped to its length), all columns.
    // The caller reads the result to its end before the next statement.
    DuckResult rows(int64_t begin, int64_t end) const;
    // One expression evaluated over rows [begin, end) of the frame.
    DuckResult values(const DuckExpr& e, int64_t begin, int64_t end) const;

    // ---- new frames ----
    // Rows [begin, end) by position; negative or too large ends are clipped.
    DuckFrame slice(int64_t begin, int64_t end) const;
    DuckFrame select(const std::vector<std::string>& names) const;
    // The rows where the expression (over this frame's rows) is true.
    DuckFrame where(const DuckExpr& mask) const;
    // A new table holding exactly the frame's rows and columns.
    DuckFrame materialised() const;
    // The rows ordered by the columns `by` (one ascending flag, or one per
    // column); missing values last, ties in their order here. The new frame's
    // table is not written yet: only the order is worked out (from the key
    // columns), pages read through it, and the table is written when a
    // statement needs it whole.
    DuckFrame sorted(const std::vector<std::string>& by, const std::vector<bool>& ascending) const;
    // Rows of every frame one after another; columns matched by name (a
    // column missing in a frame is empty there).
    static DuckFrame concat(const std::vector<DuckFrame>& frames);
    // Columns of both side by side, row by row (the shorter frame padded with
    // empty cells). Overlapping names take the suffixes; without suffixes an
    // overlap throws.
    DuckFrame joinedSideBySide(const DuckFrame& other, const std::string& lsuffix,
                               const std::string& rsuffix) const;
    // Rows matched on left_on == right_on; how is "left", "right", "inner" or
    // "outer". Left rows keep their order; a key column of the same name on
    // both sides appears once; other overlapping names take the suffixes.
    // Like sorted(), the new frame's table is not written yet: the matched
    // pairs of positions are worked out from the key columns alone.
    DuckFrame joinedOn(const DuckFrame& other, const std::string& left_on, const std::string& right_on,
                       const std::string& how, const std::string& lsuffix, const std::string& rsuffix) const;
    // One row per value of `by` (missing keys left out), ordered by the key,
    // with each (column, aggregation) as a column named after the column.
    // Aggregations: count, sum, mean, min, max, std, var, nunique, first, last.
    DuckFrame grouped(const std::vector<std::string>& by,
                      const std::vector<std::pair<std::string, std::string>>& aggs,
                      const std::vector<std::string>& outNames) const;

    // ---- in place ----
    void drop(const std::vector<std::string>& names);
    void rename(const std::string& from, const std::string& to);
    // Adds or replaces a column. An expression over the same rows becomes a
    // computed column; one over other rows of the same length makes the frame
    // a new table holding both.
    void assign(const std::string& name, const DuckExpr& e);
    // Puts the columns in this order (names must be the frame's own).
    void reorder(const std::vector<std::string>& names);

    // ---- expressions ----
    DuckExpr column(const std::string& name) const;
    DuckExpr literal(const DuckValue& v) const;
    // The DuckDB type of an expression over this frame's rows.
    duckdb_type typeOf(const DuckExpr& e) const;

    // ---- output ----
    // Writes the frame with COPY to `path` (made at once: callers write to a
    // temporary name and rename). `options` is the COPY option list, made by
    // the caller from fixed words and quoted texts, e.g. "FORMAT parquet".
    // withIndex puts the row positions first (as "index"); asText writes
    // flags as pandas writes them in text files (True, False).
    void copyTo(const std::string& path, const std::string& options, bool withIndex = false,
                bool asText = false) const;

private:
    // "SELECT <column> AS c0, ..." of the given columns (all when null), their
    // parameters appended to `params`.
    std::string selectList(DuckParams& params, const std::vector<size_t>* cols) const;

    std::shared_ptr<const DuckRowSet> rows_;
    std::vector<DuckColumn> columns_;
    mutable std::optional<int64_t> length_;
};
