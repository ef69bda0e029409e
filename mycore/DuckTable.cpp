/*
 * Gives frames a table they can name in SQL, with its columns, types and row count fixed at
 * construction. A written table has its name from the start; a pending one carries the statements
 * that produce its rows and becomes a written one at the first sql() call. From then on rangeSql()
 * and anyOrderSql() return empty text, so callers have to go through sql(). The destructor hands
 * the clean-up statement to the database it was made for.
 */
#include "mycore/DuckTable.h"

#include "mycore/DuckDatabase.h"

std::string duckNewTableName() { return DuckDatabase::shared().newName("frame"); }

DuckTable::DuckTable(std::string sql, std::string dropSql) : sql_(std::move(sql)), drop_(std::move(dropSql)) {
    DuckDatabase& db = DuckDatabase::shared();
    generation_ = db.generation();
    {
        // LIMIT 0 yields the names and types without any rows. The inner scope ends this result
        // before the count query starts.
        DuckResult r = db.query("SELECT * FROM " + sql_ + " LIMIT 0");
        for (idx_t c = 0; c < r.columnCount(); ++c) {
            names_.push_back(r.columnName(c));
            types_.push_back(r.columnType(c));
        }
        while (r.next()) {
        }
    }
    // count(*) is a BIGINT, which scalar() returns as int64_t; std::get would throw for any other
    // alternative.
    rows_ = std::get<int64_t>(db.query("SELECT count(*) FROM " + sql_).scalar());
}

std::shared_ptr<DuckTable> DuckTable::owned(const std::string& name) {
    std::string q = sqlIdent(name);
    try {
        return std::shared_ptr<DuckTable>(new DuckTable(q, "DROP TABLE IF EXISTS " + q));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the caller's table must be dropped
        // here.
        DuckDatabase::shared().execute("DROP TABLE IF EXISTS " + q);
        throw;
    }
}

DuckTable::DuckTable(DuckPendingRows how) : pending_(std::make_unique<DuckPendingRows>(std::move(how))) {
    DuckDatabase& db = DuckDatabase::shared();
    generation_ = db.generation();
    rows_ = pending_->rows;
    // the columns as an empty range reads them; "rowid" comes last
    DuckParams params;
    DuckResult r = db.query("SELECT * FROM " + rangeSql(0, 0, params) + " LIMIT 0", params);
    // Writing c + 1 keeps the unsigned comparison right even for zero columns, where count - 1
    // would wrap.
    for (idx_t c = 0; c + 1 < r.columnCount(); ++c) {
        names_.push_back(r.columnName(c));
        types_.push_back(r.columnType(c));
    }
    while (r.next()) {
    }
}

std::shared_ptr<DuckTable> DuckTable::pending(DuckPendingRows how) {
    return std::shared_ptr<DuckTable>(new DuckTable(std::move(how)));
}

const std::string& DuckTable::sql() const {
    if (pending_) {
        std::string name = duckNewTableName();
        std::string q = sqlIdent(name);
        DuckDatabase& db = DuckDatabase::shared();
        try {
            DuckDatabase::HeavyWorkBudget budget(db);
            db.execute("CREATE TABLE " + q + " AS " + pending_->write, pending_->writeParams);
        } catch (...) {
            db.execute("DROP TABLE IF EXISTS " + q);
            throw;
        }
        // The name and drop statement are set only after the write succeeded. On failure pending_
        // is untouched, and a later call tries again under a new name.
        sql_ = q;
        drop_ = "DROP TABLE IF EXISTS " + q;
        // what it was made of may go now
        pending_.reset();
    }
    return sql_;
}

std::string DuckTable::rangeSql(int64_t begin, int64_t end, DuckParams& params) const {
    if (!pending_) return {};
    // Begin and end must precede rangeParams to match the order of the "?" marks. Everything is
    // appended, so parameters already in the list must belong to marks earlier in the caller's
    // statement.
    params.emplace_back(std::in_place_type<int64_t>, begin);
    params.emplace_back(std::in_place_type<int64_t>, end);
    params.insert(params.end(), pending_->rangeParams.begin(), pending_->rangeParams.end());
    return "(" + pending_->range + ")";
}

std::string DuckTable::anyOrderSql(DuckParams& params) const {
    if (!pending_ || pending_->anyOrder.empty()) return {};
    params.insert(params.end(), pending_->anyOrderParams.begin(), pending_->anyOrderParams.end());
    return "(" + pending_->anyOrder + ")";
}

std::shared_ptr<DuckTable> DuckTable::attached(const std::string& alias, const std::string& table) {
    return std::shared_ptr<DuckTable>(
        new DuckTable(sqlIdent(alias) + ".main." + sqlIdent(table), "DETACH " + sqlIdent(alias)));
}

DuckTable::~DuckTable() {
    // A pending table that was not written has no drop statement. After the database is closed or
    // replaced, the generation check keeps an old name from dropping something in the new one.
    if (drop_.empty() || !DuckDatabase::isOpen() || DuckDatabase::shared().generation() != generation_) return;
    DuckDatabase::shared().later(drop_);
}
