/*
 * Builds and runs the DuckDB SQL behind a data frame: a frame pairs a shared, immutable row set (a
 * table, a rowid range and a filter) with a list of named SQL expressions over that table.
 * selectList and fromWhere turn the two halves into text, and the other methods wrap that text
 * into pages, new tables or an exported file. Placeholders are positional, so every piece of SQL
 * must be added in the same order as its parameters. Slicing, selecting and many filters only
 * change the description, while sorts and joins store row positions and leave the wide table
 * pending until it is needed. Expressions carry the row set they were made from, and that pointer
 * decides whether they can be used directly or must first be aligned by position.
 */
#include "mycore/DuckFrame.h"

#include <algorithm>
#include <set>

#include "mycore/DuckDatabase.h"

namespace {

DuckDatabase& db() { return DuckDatabase::shared(); }

// Selected columns are named by place, not by frame name: the third one is "c2". Frame names can
// then hold characters or clashes that SQL would refuse, and joins can refer to columns by number.
std::string physical(size_t i) { return "c" + std::to_string(i); }

// Must be called in the order in which the placeholders appear in the finished statement, since
// each ? takes the next parameter in the list.
void append(DuckParams& to, const DuckParams& from) { to.insert(to.end(), from.begin(), from.end()); }

// The SQL type a column of this type is stored as in tables this layer makes.
std::string sqlType(duckdb_type t) {
    switch (t) {
        case DUCKDB_TYPE_BOOLEAN: return "BOOLEAN";
        case DUCKDB_TYPE_TINYINT: return "TINYINT";
        case DUCKDB_TYPE_SMALLINT: return "SMALLINT";
        case DUCKDB_TYPE_INTEGER: return "INTEGER";
        case DUCKDB_TYPE_BIGINT: return "BIGINT";
        case DUCKDB_TYPE_UTINYINT: return "UTINYINT";
        case DUCKDB_TYPE_USMALLINT: return "USMALLINT";
        case DUCKDB_TYPE_UINTEGER: return "UINTEGER";
        case DUCKDB_TYPE_UBIGINT: return "UBIGINT";
        case DUCKDB_TYPE_FLOAT: return "FLOAT";
        case DUCKDB_TYPE_DOUBLE: return "DOUBLE";
        case DUCKDB_TYPE_DATE: return "DATE";
        case DUCKDB_TYPE_TIMESTAMP: return "TIMESTAMP";
        // A type with no case above is stored as text, so concat casts such a column to VARCHAR
        // before inserting it.
        default: return "VARCHAR";
    }
}

// How a table column of this type is read into a frame column.
std::string readAs(const std::string& ident, duckdb_type t, duckdb_type& outType) {
    // Returns the SQL to read the column with and sets outType to the type that SQL yields, so the
    // two must be changed together.
    switch (t) {
        case DUCKDB_TYPE_BOOLEAN: case DUCKDB_TYPE_TINYINT: case DUCKDB_TYPE_SMALLINT:
        case DUCKDB_TYPE_INTEGER: case DUCKDB_TYPE_BIGINT: case DUCKDB_TYPE_UTINYINT:
        case DUCKDB_TYPE_USMALLINT: case DUCKDB_TYPE_UINTEGER: case DUCKDB_TYPE_UBIGINT:
        case DUCKDB_TYPE_FLOAT: case DUCKDB_TYPE_DOUBLE: case DUCKDB_TYPE_VARCHAR:
        case DUCKDB_TYPE_DATE: case DUCKDB_TYPE_TIMESTAMP:
            outType = t;
            return ident;
        // DOUBLE holds 53 significant bits, so whole numbers beyond 2^53 may be rounded here.
        case DUCKDB_TYPE_DECIMAL: case DUCKDB_TYPE_HUGEINT: case DUCKDB_TYPE_UHUGEINT:
            outType = DUCKDB_TYPE_DOUBLE;
            return "CAST(" + ident + " AS DOUBLE)";
        case DUCKDB_TYPE_TIMESTAMP_S: case DUCKDB_TYPE_TIMESTAMP_MS: case DUCKDB_TYPE_TIMESTAMP_NS:
        case DUCKDB_TYPE_TIMESTAMP_TZ:
            outType = DUCKDB_TYPE_TIMESTAMP;
            return "CAST(" + ident + " AS TIMESTAMP)";
        default:
            outType = DUCKDB_TYPE_VARCHAR;
            return "CAST(" + ident + " AS VARCHAR)";
    }
}

// The cast fixes the type DuckDB gives the placeholder, which it could not infer from a bare ?.
// NULL is written out without a placeholder, and DuckFrame::literal adds no parameter for it; the
// two must agree or later parameters shift by one.
std::string literalSql(const DuckValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return "NULL";
    if (std::holds_alternative<bool>(v)) return "CAST(? AS BOOLEAN)";
    if (std::holds_alternative<int64_t>(v)) return "CAST(? AS BIGINT)";
    if (std::holds_alternative<double>(v)) return "CAST(? AS DOUBLE)";
    if (std::holds_alternative<DuckTextList>(v)) return "CAST(? AS VARCHAR[])";
    return "CAST(? AS VARCHAR)";
}

// FROM and WHERE of a row set; its parameters are appended. With anyOrder
// the rows may come in any order and without their positions: a table not
// written yet is then read from what it is made of when it can be (all its
// rows, a condition that does not use positions), and stays unwritten.
std::string fromWhere(const DuckRowSet& rs, DuckParams& params, bool anyOrder = false) {
    if (anyOrder && !rs.table->written() && rs.begin == 0 && rs.end == rs.table->rowCount() &&
        rs.filter.find("rowid") == std::string::npos) {
        // Collected apart from params, because anyOrderSql may answer an empty string; the
        // ordinary path below then starts with params untouched.
        DuckParams own;
        std::string from = rs.table->anyOrderSql(own);
        if (!from.empty()) {
            append(params, own);
            std::string sql = " FROM " + from;
            if (!rs.filter.empty()) {
                sql += " WHERE (" + rs.filter + ")";
                append(params, rs.filterParams);
            }
            return sql;
        }
    }
    std::string sql = " FROM " + rs.table->sql();
    std::vector<std::string> conds;
    // Rowids are taken as row positions, which needs a table whose rowids run from 0 without gaps.
    // A slice of rows 10 to 19 out of 100 becomes rowid >= 10 AND rowid < 20; a row set spanning
    // the whole table gets no range test.
    if (rs.begin != 0 || rs.end != rs.table->rowCount()) {
        conds.push_back("rowid >= ? AND rowid < ?");
        params.push_back(rs.begin);
        params.push_back(rs.end);
    }
    if (!rs.filter.empty()) {
        // The parentheses keep an OR inside the filter from escaping the range test it is joined
        // to with AND.
        conds.push_back("(" + rs.filter + ")");
        append(params, rs.filterParams);
    }
    for (size_t i = 0; i < conds.size(); ++i) sql += (i ? " AND " : " WHERE ") + conds[i];
    return sql;
}

// Shared by duckInListSql, which writes this text, and rowOrder, which searches for it. Writing
// such a test by hand with other spacing would lose the ordering.
constexpr const char* kInList = " IN (SELECT unnest(";

// " ORDER BY rowid" when a statement reading a row set uses a test of
// duckInListSql (rows in any order otherwise), else nothing.
std::string rowOrder(const std::string& sql) {
    // The whole statement is searched, select list included. The added clause needs rowid to be
    // visible in the FROM part, so this only fits statements that read a row set's table directly.
    return sql.find(kInList) == std::string::npos ? "" : " ORDER BY rowid";
}

// Runs CREATE TABLE <new> AS <select> and answers the owned table.
std::shared_ptr<DuckTable> createTable(const std::string& select, const DuckParams& params) {
    // The budget object lives until the function returns, so it covers the whole statement. If
    // execute throws, no DuckTable has been made for the name.
    std::string name = duckNewTableName();
    DuckDatabase::HeavyWorkBudget budget(db());
    db().execute("CREATE TABLE " + sqlIdent(name) + " AS " + select, params);
    return DuckTable::owned(name);
}

// The order over other rows a frame reads all of, when its table is not
// written yet and was made so, and no condition leaves rows out; else null.
std::shared_ptr<const DuckOrderedRows> orderedView(const DuckRowSet& rs) {
    // A slice or a filter disqualifies the view: its stored order covers the whole table, and
    // reading through it would bring back the rows that were left out.
    if (rs.table->written() || rs.begin != 0 || rs.end != rs.table->rowCount() || !rs.filter.empty()) return nullptr;
    return rs.table->ordered();
}

// "s.c0, s.c1, ..." of n columns.
std::string sideColumns(size_t n) {
    std::string cols;
    for (size_t i = 0; i < n; ++i) cols += (i ? ", s." : "s.") + physical(i);
    return cols;
}

// A table not written yet holding `o`'s rows in its order, with the columns
// c0 .. c(n-1) of its base (n > 0). A page reads only its rows' positions
// from the order and those rows of the base; order-free work reads the base.
// `write` makes the whole table (empty: the base's rows through the order).
std::shared_ptr<DuckTable> orderedTable(std::shared_ptr<const DuckOrderedRows> o, size_t n, std::string write = {},
                                        DuckParams writeParams = {}) {
    // The order table has one column, p, the row's position in the base; its own rowid is the
    // row's place in the result. For base values 30, 10, 20 sorted upwards it holds p = 1, 2, 0,
    // so the page [0, 2) needs only base rows 1 and 2.
    const std::string& order = o->order->sql();
    const std::string cols = sideColumns(n);
    DuckPendingRows how;
    if (write.empty()) {
        write = "SELECT " + cols + " FROM (SELECT rowid AS k, p FROM " + order + ") o JOIN (" + o->base +
                ") s ON s.__zerav_pos = o.p ORDER BY o.k";
        // The write statement built here holds only the base's placeholders, so the base's
        // parameters are its full list. A caller passing its own write must pass matching
        // writeParams.
        writeParams = o->baseParams;
    }
    how.write = std::move(write);
    how.writeParams = std::move(writeParams);
    // The two range bounds stand before the base's placeholders in the text, while rangeParams
    // carries only the base's own. The result exposes o.k as rowid, so a reader can sort on rowid
    // just as on a written table; the join itself promises no order.
    how.range = "WITH o AS (SELECT rowid AS k, p FROM " + order + " WHERE rowid >= ? AND rowid < ?) SELECT " + cols +
                ", o.k AS rowid FROM o JOIN (SELECT * FROM (" + o->base +
                ") WHERE __zerav_pos IN (SELECT p FROM o)) s ON s.__zerav_pos = o.p";
    how.rangeParams = o->baseParams;
    // The helper position is removed so that SELECT * gives the same columns as the written table.
    // No rowid in the frame's order exists here, which is why fromWhere refuses this route when a
    // filter mentions rowid.
    how.anyOrder = "SELECT * EXCLUDE (__zerav_pos) FROM (" + o->base + ")";
    how.anyOrderParams = o->baseParams;
    how.rows = o->order->rowCount();
    how.reads = {o};
    // Moved last because the order reference and the lines above still use o; the text they refer
    // to stays alive through the moved pointer.
    how.ordered = std::move(o);
    return DuckTable::pending(std::move(how));
}

// A frame over every row of `table`, with the given columns.
DuckFrame wholeTable(std::shared_ptr<DuckTable> table, std::vector<DuckColumn> columns) {
    // Only end is set; begin keeps the default of DuckRowSet. The columns given must be SQL over
    // this table's own column names.
    auto rs = std::make_shared<DuckRowSet>();
    rs->table = std::move(table);
    rs->end = rs->table->rowCount();
    return DuckFrame(rs, std::move(columns));
}

std::string joinKind(const std::string& how) {
    if (how == "left") return "LEFT";
    if (how == "right") return "RIGHT";
    if (how == "inner") return "INNER";
    if (how == "outer") return "FULL OUTER";
    throw DuckError("the join kind must be left, right, inner or outer, not " + how);
}

}  // namespace

// For value c0 and list CAST(? AS VARCHAR[]) this gives (c0 IN (SELECT unnest(CAST(? AS
// VARCHAR[])))). The whole list travels as one parameter, so the text does not grow with the
// number of entries.
std::string duckInListSql(const std::string& value, const std::string& list) {
    return "(" + value + kInList + list + ")))";
}

// The names follow pandas dtypes. DATE and TIMESTAMP share one name, so a name cannot be turned
// back into the exact DuckDB type.
std::string duckTypeName(duckdb_type t) {
    switch (t) {
        case DUCKDB_TYPE_BOOLEAN: return "bool";
        case DUCKDB_TYPE_TINYINT: return "int8";
        case DUCKDB_TYPE_SMALLINT: return "int16";
        case DUCKDB_TYPE_INTEGER: return "int32";
        case DUCKDB_TYPE_BIGINT: return "int64";
        case DUCKDB_TYPE_UTINYINT: return "uint8";
        case DUCKDB_TYPE_USMALLINT: return "uint16";
        case DUCKDB_TYPE_UINTEGER: return "uint32";
        case DUCKDB_TYPE_UBIGINT: return "uint64";
        case DUCKDB_TYPE_FLOAT: return "float32";
        case DUCKDB_TYPE_DOUBLE: return "float64";
        case DUCKDB_TYPE_VARCHAR: return "string";
        case DUCKDB_TYPE_DATE:
        case DUCKDB_TYPE_TIMESTAMP: return "datetime64[ns]";
        default: return "object";
    }
}

// BOOLEAN does not count as an integer, so callers that want to add up flags, such as grouped,
// treat it as a case of its own.
bool duckIsInteger(duckdb_type t) {
    switch (t) {
        case DUCKDB_TYPE_TINYINT: case DUCKDB_TYPE_SMALLINT: case DUCKDB_TYPE_INTEGER: case DUCKDB_TYPE_BIGINT:
        case DUCKDB_TYPE_UTINYINT: case DUCKDB_TYPE_USMALLINT: case DUCKDB_TYPE_UINTEGER: case DUCKDB_TYPE_UBIGINT:
            return true;
        default: return false;
    }
}

// BOOLEAN is left out here too, so in concat a flag column meeting a number column becomes text
// rather than a number.
bool duckIsNumeric(duckdb_type t) {
    return duckIsInteger(t) || t == DUCKDB_TYPE_FLOAT || t == DUCKDB_TYPE_DOUBLE;
}

// Wraps a table as it stands, one column expression per table column. With no names given the
// table's own are used; otherwise there must be exactly one per column, matched by place.
DuckFrame::DuckFrame(std::shared_ptr<DuckTable> table, std::vector<std::string> names) {
    const auto& own = table->columnNames();
    const auto& types = table->columnTypes();
    if (names.empty()) names = own;
    if (names.size() != own.size()) throw DuckError("the table has another number of columns than names");
    for (size_t i = 0; i < own.size(); ++i) {
        DuckColumn c;
        c.name = names[i];
        c.sql = readAs(sqlIdent(own[i]), types[i], c.type);
        columns_.push_back(std::move(c));
    }
    auto rs = std::make_shared<DuckRowSet>();
    // The table pointer is empty after this move, so the row count is asked through rs->table. The
    // references own and types still point into the same table object.
    rs->table = std::move(table);
    rs->begin = 0;
    rs->end = rs->table->rowCount();
    rows_ = rs;
}

// Shares the row set without any check: each column's SQL must make sense over the table in rows.
DuckFrame::DuckFrame(std::shared_ptr<const DuckRowSet> rows, std::vector<DuckColumn> columns)
    : rows_(std::move(rows)), columns_(std::move(columns)) {}

// The result is kept in length_. It cannot go stale, because the row set is const and a frame
// changes its rows only by being assigned as a whole.
int64_t DuckFrame::length() const {
    if (!length_) {
        if (rows_->filter.empty()) {
            length_ = rows_->end - rows_->begin;
        } else {
            DuckParams p;
            // A count does not depend on order, so the any-order form is asked for, and a pending
            // table can be counted without being written.
            std::string sql = "SELECT count(*)" + fromWhere(*rows_, p, true);
            length_ = std::get<int64_t>(db().query(sql, p).scalar());
        }
    }
    return *length_;
}

std::vector<std::string> DuckFrame::names() const {
    std::vector<std::string> out;
    for (const auto& c : columns_) out.push_back(c.name);
    return out;
}

// Answers -1 when the name is absent and the first match when a name occurs more than once, as it
// can after select was given a repeated name.
int DuckFrame::find(const std::string& name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == name) return static_cast<int>(i);
    return -1;
}

size_t DuckFrame::at(const std::string& name) const {
    int i = find(name);
    if (i < 0) throw DuckError("no column named " + name);
    return static_cast<size_t>(i);
}

// Output columns are numbered by their place in cols, not in the frame: cols {4, 2} gives column 4
// AS c0 and column 2 AS c1. With no columns the text stops after SELECT, so the caller has to add
// something.
std::string DuckFrame::selectList(DuckParams& params, const std::vector<size_t>* cols) const {
    std::string sql = "SELECT ";
    size_t n = cols ? cols->size() : columns_.size();
    for (size_t k = 0; k < n; ++k) {
        const DuckColumn& c = columns_[cols ? (*cols)[k] : k];
        sql += (k ? ", " : "") + c.sql + " AS " + physical(k);
        append(params, c.params);
    }
    return sql;
}

// Without the in-list test no ORDER BY is added, and the frame's order rests on DuckDB keeping
// insertion order, which its preserve_insertion_order setting controls.
std::string DuckFrame::selectSql(DuckParams& params, const std::vector<size_t>* cols, bool position) const {
    std::string sql = selectList(params, cols);
    size_t n = cols ? cols->size() : columns_.size();
    // These are table rowids, so in a slice that starts at 10 the first position is 10, and a
    // filter leaves gaps. They serve to identify and order rows, not to count them.
    if (position) sql += std::string(n ? ", " : "") + "rowid AS __zerav_pos";
    // A frame without columns still has rows; the NULL column keeps the statement valid and its
    // row count right.
    if (n == 0 && !position) sql += "NULL AS c0";
    sql += fromWhere(*rows_, params);
    return sql + rowOrder(sql);
}

namespace {

// The positions in `o`'s base of the heads of the groups of its rows that
// agree on `keys` (columns over the base), as groupHeadsSql chooses them:
// the first or last by the order's keys, or the row of a group of one.
std::string headsInBase(const DuckOrderedRows& o, const std::vector<const DuckColumn*>& keys, const std::string& which,
                        DuckParams& params) {
    // For "none" only groups of one row survive the HAVING below, so min simply picks that single
    // position.
    std::string agg = "min(__zerav_pos)";
    if (which != "none") {
        // The choice is pasted in as the aggregate's name, so callers must have checked it. The
        // text here comes before the key columns and the base, and so the rank parameters are
        // appended first.
        agg = which + "(__zerav_pos ORDER BY " + o.rank + ")";
        append(params, o.rankParams);
    }
    std::string keyCols, group;
    for (size_t k = 0; k < keys.size(); ++k) {
        // The keys get names of their own because the base is selected with *, and its columns are
        // already called c0, c1 and so on.
        keyCols += ", " + keys[k]->sql + " AS __zerav_g" + std::to_string(k);
        group += (k ? ", " : "") + std::string("__zerav_g") + std::to_string(k);
        append(params, keys[k]->params);
    }
    std::string heads = "SELECT " + agg + " FROM (SELECT *" + keyCols + " FROM (" + o.base + "))";
    append(params, o.baseParams);
    // Without keys all rows form one group. GROUP BY treats NULLs as equal, so rows with a NULL
    // key share a group.
    if (!group.empty()) heads += " GROUP BY " + group;
    if (which == "none") heads += " HAVING count(*) = 1";
    return heads;
}

}  // namespace

// Gives a query for one position per group. For keys a, b, a at positions 0, 1, 2, "first" yields
// 0 and 1, "last" yields 2 and 1, and "none" yields only 1.
std::string DuckFrame::groupHeadsSql(DuckParams& params, const std::vector<size_t>& keys,
                                     const std::string& which) const {
    if (which != "first" && which != "last" && which != "none") throw DuckError("no such choice of rows: " + which);
    if (auto o = orderedView(*rows_)) {
        // judged on the rows the frame was sorted from, then their positions
        // looked up in the order
        std::vector<const DuckColumn*> keyCols;
        for (size_t k : keys) keyCols.push_back(&columns_[k]);
        const std::string heads = headsInBase(*o, keyCols, which, params);
        return "SELECT rowid AS __zerav_pos FROM " + o->order->sql() + " WHERE p IN (" + heads + ")";
    }
    // Positions rise in frame order on this path, so the first row of a group is the one with the
    // smallest position. Through an ordered view that does not hold for base positions, which is
    // why the branch above compares by rank instead.
    std::string agg = which == "last" ? "max(__zerav_pos)" : "min(__zerav_pos)";
    std::string group;
    // selectSql renumbers the keys from c0, so keys {3, 1} are grouped as c0, c1.
    for (size_t k = 0; k < keys.size(); ++k) group += (k ? ", " : "") + physical(k);
    std::string sql = "SELECT " + agg + " AS __zerav_pos FROM (" + selectSql(params, &keys, true) + ")";
    if (!group.empty()) sql += " GROUP BY " + group;
    if (which == "none") sql += " HAVING count(*) = 1";
    return sql;
}

// Gives the whole rows that are heads of their group, or with heads false all the others, each
// with its frame position as __zerav_pos. There is no final sort, so a reader wanting frame order
// must sort on that column.
std::string DuckFrame::groupHeadRowsSql(DuckParams& params, const std::vector<size_t>& keys, const std::string& which,
                                        bool heads) const {
    const std::string test = heads ? " IN (" : " NOT IN (";
    if (auto o = orderedView(*rows_)) {
        if (which != "first" && which != "last" && which != "none") throw DuckError("no such choice of rows: " + which);
        // the heads are found among the rows the frame was sorted from; only
        // the chosen rows' positions are taken from the order, and only
        // their rows read
        std::vector<const DuckColumn*> keyCols;
        for (size_t k : keys) keyCols.push_back(&columns_[k]);
        // The placeholders run in the order heads, select list, base, and the calls that fill
        // params follow the same order.
        std::string sql = "WITH kept AS (SELECT rowid AS k, p FROM " + o->order->sql() + " WHERE p" + test +
                          headsInBase(*o, keyCols, which, params) + ")) ";
        // kept offers only k and p, so the unqualified c0, c1 and so on in the column SQL resolve
        // to the base rows in s. Reporting kept.k turns the base position back into the frame's
        // position.
        sql += selectList(params, nullptr) + (columns_.empty() ? "" : ", ") +
               "kept.k AS __zerav_pos FROM kept JOIN (SELECT * FROM (" + o->base +
               ") WHERE __zerav_pos IN (SELECT p FROM kept)) s ON s.__zerav_pos = kept.p";
        append(params, o->baseParams);
        return sql;
    }
    // Done in two statements so that the frame's parameters are surely appended before those of
    // the heads; C++ does not fix the order in which the operands of + are evaluated.
    std::string sql = "SELECT * FROM (" + selectSql(params, nullptr, true) + ") WHERE __zerav_pos" + test;
    return sql + groupHeadsSql(params, keys, which) + ")";
}

// The same columns as selectSql, but with neither positions nor order. Use it only for work whose
// result does not depend on row order, such as most of the aggregations in grouped.
std::string DuckFrame::anyOrderSql(DuckParams& params, const std::vector<size_t>* cols) const {
    std::string sql = selectList(params, cols);
    size_t n = cols ? cols->size() : columns_.size();
    if (n == 0) sql += "NULL AS c0";
    return sql + fromWhere(*rows_, params, true);
}

namespace {

// [begin, end) clipped to [0, length).
void clip(int64_t& begin, int64_t& end, int64_t length) {
    // The first line ensures begin <= length, which std::clamp needs for its bounds in the second.
    // With length 5, (-5, 8) becomes (0, 5) and (7, 3) becomes the empty (5, 5); negative numbers
    // do not count from the end.
    begin = std::clamp<int64_t>(begin, 0, length);
    end = std::clamp<int64_t>(end, begin, length);
}

}  // namespace

// Reads one page, with begin and end counted in the frame's rows. On a filtered frame the clipping
// may first run a count query through length().
DuckResult DuckFrame::rows(int64_t begin, int64_t end) const {
    DuckParams params;
    clip(begin, end, length());
    if (rows_->filter.empty() && !rows_->table->written()) {
        // a table not written yet reads the range from what it is made of
        std::string sql = "SELECT ";
        for (size_t k = 0; k < columns_.size(); ++k) {
            sql += (k ? ", " : "") + columns_[k].sql + " AS " + physical(k);
            append(params, columns_[k].params);
        }
        if (columns_.empty()) sql += "NULL AS c0";
        // rangeSql adds its parameters after those of the columns, as the text requires. Adding
        // rows_->begin turns frame positions into table positions: in a slice starting at 100,
        // rows 10 to 20 are read from 110 to 120.
        sql += " FROM " + rows_->table->rangeSql(rows_->begin + begin, rows_->begin + end, params) +
               " ORDER BY rowid";
        return db().query(sql, params);
    }
    if (rows_->filter.empty()) {
        // The page becomes a narrower copy of the row set, so DuckDB gets a test on rowid rather
        // than an OFFSET that counts through the rows before it.
        auto rs = *rows_;
        rs.begin = rows_->begin + begin;
        rs.end = rows_->begin + end;
        DuckFrame window(std::make_shared<DuckRowSet>(rs), columns_);
        std::string sql = window.selectSql(params);
        // the range is on the table's own positions: never past its end
        return db().query(sql, params);
    }
    // Rows that pass a filter have gaps in their rowids, so the page has to be counted off. The
    // parameters follow the text: first the number of rows, then how many to skip.
    std::string sql = selectSql(params) + " LIMIT ? OFFSET ?";
    params.push_back(end - begin);
    params.push_back(begin);
    return db().query(sql, params);
}

// The expression is evaluated over this frame's rows whatever its own rows pointer says, so it
// must have been made from the same row set.
DuckResult DuckFrame::values(const DuckExpr& e, int64_t begin, int64_t end) const {
    DuckFrame one(rows_, {DuckColumn{"value", e.sql, e.params, DUCKDB_TYPE_INVALID}});
    return one.rows(begin, end);
}

// Without a filter this only narrows the range and copies no rows: slice(10, 20).slice(2, 5)
// covers table rows 12 to 14.
DuckFrame DuckFrame::slice(int64_t begin, int64_t end) const {
    int64_t n = length();
    clip(begin, end, n);
    if (rows_->filter.empty()) {
        auto rs = std::make_shared<DuckRowSet>(*rows_);
        rs->begin = rows_->begin + begin;
        rs->end = rows_->begin + end;
        return DuckFrame(rs, columns_);
    }
    // A row set applies its range to table positions before filtering, so it cannot express "rows
    // 2 to 5 of those that pass"; the chosen rows are written to a table of their own.
    DuckParams params;
    std::string sql = selectSql(params) + " LIMIT ? OFFSET ?";
    params.push_back(end - begin);
    params.push_back(begin);
    return DuckFrame(createTable(sql, params), names());
}

// Shares the row set, so expressions made from this frame also fit the result. Columns come in the
// order wanted, and an unknown name throws.
DuckFrame DuckFrame::select(const std::vector<std::string>& wanted) const {
    std::vector<DuckColumn> cols;
    for (const auto& n : wanted) cols.push_back(columns_[at(n)]);
    return DuckFrame(rows_, std::move(cols));
}

// Column expressions are evaluated once and become plain table columns. The result has a new row
// set, so expressions made from the old frame reach it only through alignment by position.
DuckFrame DuckFrame::materialised() const {
    DuckParams params;
    std::string sql = selectSql(params);
    return DuckFrame(createTable(sql, params), names());
}

namespace {

// A frame over a new table holding `frame`'s columns followed by the value of
// `e` (an expression over other rows of the same count), row by row.
std::pair<DuckFrame, DuckExpr> alignedWith(const DuckFrame& frame, const DuckExpr& e) {
    // POSITIONAL JOIN fills the shorter side with NULLs instead of failing, so unequal lengths
    // have to be refused beforehand.
    DuckFrame other(e.rows, {DuckColumn{"value", e.sql, e.params, DUCKDB_TYPE_INVALID}});
    if (other.length() != frame.length())
        throw DuckError("the values have " + std::to_string(other.length()) + " rows, the frame " +
                        std::to_string(frame.length()));
    DuckParams params;
    std::string left = frame.selectSql(params);
    std::string right = other.selectSql(params);
    size_t n = frame.columns().size();
    std::string sql = "SELECT ";
    // With two frame columns this gives l.c0 AS c0, l.c1 AS c1, and the value follows as r.c0 AS
    // c2.
    for (size_t i = 0; i < n; ++i) sql += "l.c" + std::to_string(i) + " AS c" + std::to_string(i) + ", ";
    sql += "r.c0 AS c" + std::to_string(n) + " FROM (" + left + ") l POSITIONAL JOIN (" + right + ") r";
    std::vector<std::string> names = frame.names();
    names.push_back("__zerav_value");
    std::string tableName = duckNewTableName();
    {
        DuckDatabase::HeavyWorkBudget budget(db());
        db().execute("CREATE TABLE " + sqlIdent(tableName) + " AS " + sql, params);
    }
    DuckFrame joined(DuckTable::owned(tableName), names);
    // The expression keeps its own copy of the SQL, so it outlives the drop on the next line,
    // which removes the column from the frame but not from the table. It also shares joined's row
    // set, so where and assign take their direct path on the second call.
    DuckExpr value = joined.column("__zerav_value");
    joined.drop({"__zerav_value"});
    return {joined, value};
}

}  // namespace

DuckFrame DuckFrame::where(const DuckExpr& mask) const {
    if (mask.rows != rows_) {
        auto [joined, value] = alignedWith(*this, mask);
        return joined.where(value);
    }
    // A mask that is NULL for a row counts as false, so that row is left out.
    std::string cond = "coalesce(CAST(" + mask.sql + " AS BOOLEAN), false)";
    // The width is that of the table, not of the frame: columns_ may use table columns in any
    // number, and the filtered view has to keep offering them all.
    const size_t width = rows_->table->columnNames().size();
    if (auto o = orderedView(*rows_); o && width > 0 && mask.sql.find("rowid") == std::string::npos) {
        // A sorted frame not written yet: the rows it was sorted from that
        // pass are put in its order (a narrow sort of those rows), and the
        // new frame is read through that order in turn.
        auto view = std::make_shared<DuckOrderedRows>(*o);
        // The mask's SQL uses the table's column names, which the base offers too. Rows keep their
        // old __zerav_pos, so positions now have gaps, which is harmless since they are matched by
        // value. The mask's parameters go after the base's, as in the text.
        view->base = "SELECT * FROM (" + o->base + ") WHERE " + cond;
        append(view->baseParams, mask.params);
        DuckParams params = view->baseParams;
        append(params, view->rankParams);
        view->order = createTable("SELECT __zerav_pos AS p FROM (" + view->base + ") ORDER BY " + view->rank, params);
        return wholeTable(orderedTable(view, width), columns_);
    }
    // No query runs here; the condition is only recorded, and the new frame counts its rows when
    // first asked.
    auto rs = std::make_shared<DuckRowSet>(*rows_);
    if (rs->filter.empty()) {
        rs->filter = cond;
        rs->filterParams = mask.params;
    } else {
        // Older conditions stand first in the text, so their parameters stay ahead of the new
        // mask's.
        rs->filter = "(" + rs->filter + ") AND " + cond;
        append(rs->filterParams, mask.params);
    }
    return DuckFrame(rs, columns_);
}

// Sorts by several columns, the first being the most significant, with NULLs last in both
// directions. A single ascending flag applies to all columns.
DuckFrame DuckFrame::sorted(const std::vector<std::string>& by, const std::vector<bool>& ascending) const {
    if (by.empty()) throw DuckError("no column to sort by");
    if (ascending.size() != 1 && ascending.size() != by.size())
        throw DuckError("give one ascending flag, or one per sort column");
    // The sorted frame is a table not written yet: the order alone (the
    // rows' positions, sorted on the key columns; ties keep their order) is
    // worked out now, and a page reads its rows through it. The whole sorted
    // table is written when something needs it.
    std::vector<size_t> keys;
    std::string order, keyOrder;
    for (size_t i = 0; i < by.size(); ++i) {
        bool asc = ascending.size() == 1 ? ascending[0] : ascending[i];
        keys.push_back(at(by[i]));
        // order numbers a key by its place in the frame and keyOrder by its place among the keys:
        // sorting by the fourth and then the second column gives c3, c1 in one and c0, c1 in the
        // other. Both end in a comma because __zerav_pos follows, which makes ties keep their
        // order.
        order += physical(keys.back()) + (asc ? " ASC" : " DESC") + " NULLS LAST, ";
        keyOrder += physical(i) + (asc ? " ASC" : " DESC") + " NULLS LAST, ";
    }
    auto view = std::make_shared<DuckOrderedRows>();
    if (auto o = orderedView(*rows_)) {
        // A sorted frame not written yet sorted again: the rows it was sorted
        // from are sorted on the new keys, then on the old order (ties keep
        // their order there); the old sorted table is never written. The
        // columns read as they would from a written table.
        view->base = o->base;
        view->baseParams = o->baseParams;
        view->reads = o->reads;
        for (size_t i = 0; i < by.size(); ++i) {
            bool asc = ascending.size() == 1 ? ascending[0] : ascending[i];
            const DuckColumn& c = columns_[keys[i]];
            view->rank += "(" + c.sql + ")" + (asc ? " ASC" : " DESC") + " NULLS LAST, ";
            append(view->rankParams, c.params);
        }
        // The old rank already ends in __zerav_pos, so the new one still decides every tie.
        // Sorting by a and then by b ranks by b, then a, then position.
        view->rank += o->rank;
        append(view->rankParams, o->rankParams);
        DuckParams params = view->baseParams;
        append(params, view->rankParams);
        view->order = createTable("SELECT __zerav_pos AS p FROM (" + view->base + ") ORDER BY " + view->rank, params);
        std::vector<DuckColumn> cols;
        for (const DuckColumn& c : columns_) {
            // readAs needs a real type to choose the right cast, so a column whose type is still
            // unknown is probed first.
            duckdb_type t = c.type != DUCKDB_TYPE_INVALID ? c.type : typeOf(column(c.name));
            DuckColumn read{c.name, "", c.params, DUCKDB_TYPE_INVALID};
            read.sql = readAs("(" + c.sql + ")", t, read.type);
            cols.push_back(std::move(read));
        }
        // The base is reused unchanged, so the pending table has the old table's columns, and the
        // frame's columns remain expressions over them.
        return wholeTable(orderedTable(view, rows_->table->columnNames().size()), std::move(cols));
    }
    DuckParams keyParams;
    // Only the key columns and the position go through this sort, which keeps it narrow however
    // wide the frame is.
    std::string keyRows = selectSql(keyParams, &keys, true);
    view->order =
        createTable("SELECT __zerav_pos AS p FROM (" + keyRows + ") ORDER BY " + keyOrder + "__zerav_pos", keyParams);
    view->base = selectSql(view->baseParams, nullptr, true);
    view->rank = order + "__zerav_pos";
    // Holds on to the row set whose table the base text names, for as long as the view exists.
    view->reads = {rows_};
    // written whole, the table is the very sort of every column
    DuckParams writeParams;
    std::string inner = selectSql(writeParams, nullptr, true);
    std::string write = "SELECT * EXCLUDE (__zerav_pos) FROM (" + inner + ") ORDER BY " + order + "__zerav_pos";
    return DuckFrame(orderedTable(view, columns_.size(), std::move(write), std::move(writeParams)), names());
}

// Columns are the union of all frames' names in order of first appearance; a frame lacking one
// supplies NULLs. Types are settled over all frames before any row is copied.
DuckFrame DuckFrame::concat(const std::vector<DuckFrame>& frames) {
    if (frames.empty()) throw DuckError("no frames to concatenate");
    std::vector<std::string> names;
    std::vector<duckdb_type> types;
    for (const auto& f : frames) {
        for (const auto& c : f.columns()) {
            auto it = std::find(names.begin(), names.end(), c.name);
            duckdb_type t = c.type != DUCKDB_TYPE_INVALID ? c.type : f.typeOf(f.column(c.name));
            if (it == names.end()) {
                names.push_back(c.name);
                types.push_back(t);
                continue;
            }
            duckdb_type& have = types[it - names.begin()];
            if (have == t) continue;
            // Folds the types pairwise: INTEGER with BIGINT gives BIGINT, INTEGER with FLOAT gives
            // DOUBLE, DATE with TIMESTAMP gives TIMESTAMP, and BOOLEAN with INTEGER gives VARCHAR.
            // Once a column has become VARCHAR it stays so.
            if (duckIsInteger(have) && duckIsInteger(t)) have = DUCKDB_TYPE_BIGINT;
            else if (duckIsNumeric(have) && duckIsNumeric(t)) have = DUCKDB_TYPE_DOUBLE;
            else if ((have == DUCKDB_TYPE_DATE || have == DUCKDB_TYPE_TIMESTAMP) &&
                     (t == DUCKDB_TYPE_DATE || t == DUCKDB_TYPE_TIMESTAMP)) have = DUCKDB_TYPE_TIMESTAMP;
            else have = DUCKDB_TYPE_VARCHAR;
        }
    }
    std::string tableName = duckNewTableName();
    std::string create = "CREATE TABLE " + sqlIdent(tableName) + " (";
    for (size_t i = 0; i < names.size(); ++i) create += (i ? ", " : "") + physical(i) + " " + sqlType(types[i]);
    db().execute(create + ")");
    // Until the end no DuckTable owns the new table, so a failing insert has to drop it here
    // before the error is passed on.
    try {
        for (const auto& f : frames) {
        DuckParams params;
        std::string sql = "SELECT ";
        for (size_t i = 0; i < names.size(); ++i) {
            int at = f.find(names[i]);
            if (i) sql += ", ";
            if (at < 0) {
                sql += "NULL";
            } else {
                const DuckColumn& c = f.columns()[at];
                sql += "CAST(" + c.sql + " AS " + sqlType(types[i]) + ")";
                append(params, c.params);
            }
        }
        sql += fromWhere(*f.rowSet(), params);
        sql += rowOrder(sql);
        // one insert after the other: the rows keep the frames' order
        db().execute("INSERT INTO " + sqlIdent(tableName) + " " + sql, params);
        }
    } catch (...) {
        db().execute("DROP TABLE IF EXISTS " + sqlIdent(tableName));
        throw;
    }
    return DuckFrame(DuckTable::owned(tableName), names);
}

// Pairs rows by position alone. When the frames differ in length, the shorter one is filled up
// with NULLs by POSITIONAL JOIN.
DuckFrame DuckFrame::joinedSideBySide(const DuckFrame& other, const std::string& lsuffix,
                                      const std::string& rsuffix) const {
    std::vector<std::string> left = names(), right = other.names();
    // Both sets are taken before any suffix is added, so each side is tested against the other's
    // original names. Left a, b and right b, c with suffixes _l and _r give a, b_l, b_r, c.
    std::set<std::string> l(left.begin(), left.end()), r(right.begin(), right.end());
    for (auto& n : left)
        if (r.count(n)) {
            if (lsuffix.empty() && rsuffix.empty())
                throw DuckError("both frames have a column named " + n + ": give a suffix for either side");
            n += lsuffix;
        }
    for (auto& n : right)
        if (l.count(n)) n += rsuffix;
    DuckParams params;
    std::string ls = selectSql(params), rs = other.selectSql(params);
    std::string sql = "SELECT ";
    size_t k = 0;
    // k runs on across both sides while i restarts, so with two columns each the right side's c0
    // becomes c2.
    for (size_t i = 0; i < left.size(); ++i, ++k) sql += (k ? ", l." : "l.") + physical(i) + " AS " + physical(k);
    for (size_t i = 0; i < right.size(); ++i, ++k) sql += (k ? ", r." : "r.") + physical(i) + " AS " + physical(k);
    if (k == 0) throw DuckError("no columns to join");
    sql += " FROM (" + ls + ") l POSITIONAL JOIN (" + rs + ") r";
    std::vector<std::string> all = left;
    all.insert(all.end(), right.begin(), right.end());
    return DuckFrame(createTable(sql, params), all);
}

DuckFrame DuckFrame::joinedOn(const DuckFrame& other, const std::string& left_on, const std::string& right_on,
                              const std::string& how, const std::string& lsuffix,
                              const std::string& rsuffix) const {
    std::string kind = joinKind(how);
    size_t lk = at(left_on), rk = other.at(right_on);
    // When both keys have the same name the result has a single key column, placed where the left
    // one was; otherwise both key columns are kept.
    bool oneKey = left_on == right_on;
    std::vector<std::string> left = names(), right = other.names();
    std::set<std::string> l(left.begin(), left.end()), r(right.begin(), right.end());
    std::vector<std::string> out;
    std::string cols;
    size_t k = 0;
    for (size_t i = 0; i < left.size(); ++i, ++k) {
        std::string name = left[i];
        std::string expr = "l." + physical(i);
        // In a right or outer join a row may have no left partner, and its key then comes from the
        // right side.
        if (oneKey && i == lk) expr = "coalesce(l." + physical(i) + ", r." + physical(rk) + ")";
        else if (r.count(name)) name += lsuffix;
        cols += (k ? ", " : "") + expr + " AS " + physical(k);
        out.push_back(name);
    }
    for (size_t i = 0; i < right.size(); ++i) {
        // Only i moves on here, so the output numbering stays without a gap. Left id, x and right
        // id, y give c0 for id, c1 for x and c2 for y.
        if (oneKey && i == rk) continue;
        std::string name = right[i];
        if (l.count(name)) name += rsuffix;
        cols += (k ? ", r." : "r.") + physical(i) + " AS " + physical(k);
        out.push_back(name);
        ++k;
    }
    // Checked after the suffixes are applied, since a suffix may be empty or may produce a name
    // that already exists.
    std::set<std::string> seen;
    for (const auto& n : out)
        if (!seen.insert(n).second) throw DuckError("the joined frame would have two columns named " + n);
    // The joined frame is a table not written yet: the matched pairs of row
    // positions are worked out now from the key columns alone, in the order
    // of the joined rows, and a page reads its rows from both frames through
    // them. The whole joined table is written when something needs it.
    std::string order = how == "right" ? "r.__zerav_pos, l.__zerav_pos" : "l.__zerav_pos NULLS LAST, r.__zerav_pos";
    DuckParams keyParams;
    std::vector<size_t> lkeys{lk}, rkeys{rk};
    std::string lks = selectSql(keyParams, &lkeys, true), rks = other.selectSql(keyParams, &rkeys, true);
    // Each side selects only its key, so both are called c0 here, unlike in the full statement
    // below. NULL keys do not equal each other, so they match nothing. The rowid of a pair is the
    // joined row's position, and a missing partner leaves lp or rp NULL.
    auto pairs = createTable("SELECT l.__zerav_pos AS lp, r.__zerav_pos AS rp FROM (" + lks + ") l " + kind +
                                 " JOIN (" + rks + ") r ON l.c0 = r.c0 ORDER BY " + order,
                             keyParams);

    DuckPendingRows pending;
    // The sides are built anew for each of the three statements, because every call also fills
    // that statement's own parameter list. cols holds only column references, so all parameters
    // come from the two sides.
    std::string ls = selectSql(pending.writeParams, nullptr, true);
    std::string rs = other.selectSql(pending.writeParams, nullptr, true);
    pending.write = "SELECT " + cols + " FROM (" + ls + ") l " + kind + " JOIN (" + rs + ") r ON l." +
                    physical(lk) + " = r." + physical(rk) + " ORDER BY " + order;
    // each side is cut down to the range's positions before it is matched
    ls = selectSql(pending.rangeParams, nullptr, true);
    rs = other.selectSql(pending.rangeParams, nullptr, true);
    // The pairs already settle which rows exist, so LEFT JOIN from them serves every join kind: a
    // NULL lp or rp finds no row and leaves that side's columns NULL.
    pending.range = "WITH o AS (SELECT rowid AS k, lp, rp FROM " + pairs->sql() +
                    " WHERE rowid >= ? AND rowid < ?) SELECT " + cols + ", o.k AS rowid FROM o LEFT JOIN (SELECT * FROM (" +
                    ls + ") WHERE __zerav_pos IN (SELECT lp FROM o)) l ON l.__zerav_pos = o.lp LEFT JOIN (SELECT * FROM (" +
                    rs + ") WHERE __zerav_pos IN (SELECT rp FROM o)) r ON r.__zerav_pos = o.rp";
    // order-free work reads the matched pairs joined to both frames, unsorted
    ls = selectSql(pending.anyOrderParams, nullptr, true);
    rs = other.selectSql(pending.anyOrderParams, nullptr, true);
    pending.anyOrder = "SELECT " + cols + " FROM " + pairs->sql() + " o LEFT JOIN (" + ls +
                       ") l ON l.__zerav_pos = o.lp LEFT JOIN (" + rs + ") r ON r.__zerav_pos = o.rp";
    pending.rows = pairs->rowCount();
    pending.reads = {pairs, rows_, other.rows_};
    return DuckFrame(DuckTable::pending(std::move(pending)), out);
}

// Makes one row per distinct combination of keys, sorted by the keys, with key columns first and
// aggregations after them. Rows with a NULL in any key are left out.
DuckFrame DuckFrame::grouped(const std::vector<std::string>& by,
                             const std::vector<std::pair<std::string, std::string>>& aggs,
                             const std::vector<std::string>& outNames) const {
    if (by.empty()) throw DuckError("no column to group by");
    if (outNames.size() != aggs.size()) throw DuckError("one name is needed for each aggregation");
    std::string keys, where, cols, order;
    // whether an aggregation takes the rows in their order
    bool ordered = false;
    std::vector<std::string> names;
    size_t k = 0;
    for (const auto& b : by) {
        std::string c = physical(at(b));
        // The output aliases start with g so that GROUP BY c0 still means the input column. The
        // new frame reads them by the table's own column names.
        std::string alias = "g" + std::to_string(k);
        keys += (k ? ", " : "") + c;
        where += (k ? " AND " : "") + c + " IS NOT NULL";
        cols += (k ? ", " : "") + c + " AS " + alias;
        order += (k ? ", " : "") + alias;
        names.push_back(b);
        ++k;
    }
    for (size_t i = 0; i < aggs.size(); ++i, ++k) {
        size_t ci = at(aggs[i].first);
        std::string c = physical(ci);
        duckdb_type t = columns_[ci].type != DUCKDB_TYPE_INVALID ? columns_[ci].type : typeOf(column(aggs[i].first));
        const std::string& a = aggs[i].second;
        std::string e;
        if (a == "count") e = "count(" + c + ")";
        else if (a == "sum") {
            // Adds up flags as 0 and 1, so true, true, false gives 2. The coalesce makes the sum
            // of an all-NULL group 0 instead of NULL, as it does for the numeric sums below.
            if (t == DUCKDB_TYPE_BOOLEAN) e = "CAST(coalesce(sum(CAST(" + c + " AS BIGINT)), 0) AS BIGINT)";
            else if (duckIsInteger(t)) e = "CAST(coalesce(sum(" + c + "), 0) AS BIGINT)";
            else if (duckIsNumeric(t)) e = "coalesce(sum(" + c + "), 0.0)";
            else {
                // The sum of anything not boolean or numeric joins the values as text in row
                // order, without a separator and skipping NULLs.
                e = "string_agg(" + c + ", '' ORDER BY __zerav_pos)";
                ordered = true;
            }
        } else if (a == "mean") e = "avg(" + c + ")";
        else if (a == "min" || a == "max") e = a + "(" + c + ")";
        else if (a == "std") e = "stddev_samp(" + c + ")";
        else if (a == "var") e = "var_samp(" + c + ")";
        else if (a == "nunique") e = "count(DISTINCT " + c + ")";
        else if (a == "first" || a == "last") {
            // The filter skips NULLs, so this is the first or last value present, and NULL only if
            // the group has none.
            e = a + "(" + c + " ORDER BY __zerav_pos) FILTER (WHERE " + c + " IS NOT NULL)";
            ordered = true;
        }
        else throw DuckError("unknown aggregation: " + a);
        cols += ", " + e + " AS g" + std::to_string(k);
        names.push_back(outNames[i]);
    }
    DuckParams params;
    // anyOrderSql offers no __zerav_pos, so an aggregation that mentions it must set ordered, or
    // the statement will not run.
    std::string inner = ordered ? selectSql(params, nullptr, true) : anyOrderSql(params);
    std::string sql = "SELECT " + cols + " FROM (" + inner + ") WHERE " + where + " GROUP BY " + keys +
                      " ORDER BY " + order;
    return DuckFrame(createTable(sql, params), names);
}

// Looks up every name first, so an unknown one throws before any column is gone. Only the frame's
// list changes; the table keeps its columns, and filters or expressions using them still work.
void DuckFrame::drop(const std::vector<std::string>& names) {
    for (const auto& n : names) at(n);
    for (const auto& n : names) columns_.erase(columns_.begin() + at(n));
}

void DuckFrame::rename(const std::string& from, const std::string& to) {
    size_t i = at(from);
    if (from == to) return;
    if (find(to) >= 0) throw DuckError("there is already a column named " + to);
    columns_[i].name = to;
}

// select throws on an unknown name before the assignment, leaving the frame as it was. The row set
// is kept, so earlier expressions still fit.
void DuckFrame::reorder(const std::vector<std::string>& order) {
    if (order.size() != columns_.size()) throw DuckError("the new order must name every column once");
    *this = select(order);
}

// Adds a column, or replaces one in its place. An expression over other rows first moves this
// frame to a new table, after which expressions made from it earlier no longer share its row set.
void DuckFrame::assign(const std::string& name, const DuckExpr& e) {
    if (e.rows != rows_) {
        auto [joined, value] = alignedWith(*this, e);
        *this = joined;
        assign(name, value);
        return;
    }
    DuckColumn c{name, e.sql, e.params, DUCKDB_TYPE_INVALID};
    // Asked before columns_ is touched, so an expression DuckDB rejects throws and leaves the
    // frame unchanged. An expression may use the column it replaces, as its SQL already contains
    // that column's old definition.
    c.type = typeOf(e);
    int i = find(name);
    if (i >= 0) columns_[i] = std::move(c);
    else columns_.push_back(std::move(c));
}

// The parentheses let callers build larger expressions around the SQL without changing its
// precedence. The row set pointer is what where and assign compare.
DuckExpr DuckFrame::column(const std::string& name) const {
    const DuckColumn& c = columns_[at(name)];
    return DuckExpr{"(" + c.sql + ")", c.params, rows_};
}

DuckExpr DuckFrame::literal(const DuckValue& v) const {
    DuckExpr e{literalSql(v), {}, rows_};
    if (!std::holds_alternative<std::monostate>(v)) e.params.push_back(v);
    return e;
}

// The filter is ignored because it cannot change the type. The expression's parameters come first,
// since it stands before the FROM part.
duckdb_type DuckFrame::typeOf(const DuckExpr& e) const {
    DuckParams params = e.params;
    const DuckTable& table = *e.rows->table;
    // no row is read: a table not written yet stays so
    std::string from = table.written() ? table.sql() : table.rangeSql(0, 0, params);
    DuckResult r = db().query("SELECT " + e.sql + " FROM " + from + " LIMIT 0", params);
    duckdb_type t = r.columnType(0);
    // Reads the empty result through to its end; the type has been taken before that.
    while (r.next()) {
    }
    return t;
}

void DuckFrame::copyTo(const std::string& path, const std::string& options, bool withIndex, bool asText) const {
    DuckParams params;
    std::string sql = "SELECT ";
    if (withIndex) {
        if (rows_->filter.empty()) {
            // Makes the index of a slice start at 0: with begin 10, rowid 10 is written as 0. Rows
            // behind a filter have gaps, so the other branch numbers them instead.
            sql += "rowid - ? AS \"index\"";
            params.push_back(rows_->begin);
        } else {
            sql += "row_number() OVER (ORDER BY rowid) - 1 AS \"index\"";
        }
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
        const DuckColumn& c = columns_[i];
        std::string v = c.sql;
        bool flagText = asText && c.type == DUCKDB_TYPE_BOOLEAN;
        // With no ELSE, a NULL flag stays NULL and is not written as 'False'. The expression
        // appears twice in the text, so its parameters are appended a second time below.
        if (flagText) v = "CASE WHEN " + v + " THEN 'True' WHEN NOT " + v + " THEN 'False' END";
        // The frame's names are used here instead of c0, c1 and so on, because they become the
        // column names in the file.
        sql += (withIndex || i ? ", " : "") + v + " AS " + sqlIdent(c.name);
        append(params, c.params);
        if (flagText) append(params, c.params);
    }
    if (columns_.empty() && !withIndex) throw DuckError("a frame without columns cannot be written");
    sql += fromWhere(*rows_, params);
    sql += rowOrder(sql);
    // True only when options begins with exactly "FORMAT parquet", case included. The options go
    // into the COPY statement unquoted, so they must be valid DuckDB syntax.
    DuckDatabase::WritingBudget budget(db(), options.rfind("FORMAT parquet", 0) == 0);
    db().execute("COPY (" + sql + ") TO " + sqlString(path) + " (" + options + ")", params);
}
