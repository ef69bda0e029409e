#include "mycore/DuckTable.h"

#include "mycore/DuckDatabase.h"

std::string duckNewTableName() { return DuckDatabase::shared().newName("frame"); }

DuckTable::DuckTable(std::string sql, std::string dropSql) : sql_(std::move(sql)), drop_(std::move(dropSql)) {
    DuckDatabase& db = DuckDatabase::shared();
    generation_ = db.generation();
    {
        DuckResult r = db.query("SELECT * FROM " + sql_ + " LIMIT 0");
        for (idx_t c = 0; c < r.columnCount(); ++c) {
            names_.push_back(r.columnName(c));
            types_.push_back(r.columnType(c));
        }
        while (r.next()) {
        }
    }
    rows_ = std::get<int64_t>(db.query("SELECT count(*) FROM " + sql_).scalar());
}

std::shared_ptr<DuckTable> DuckTable::owned(const std::string& name) {
    std::string q = sqlIdent(name);
    try {
        return std::shared_ptr<DuckTable>(new DuckTable(q, "DROP TABLE IF EXISTS " + q));
    } catch (...) {
        DuckDatabase::shared().execute("DROP TABLE IF EXISTS " + q);
        throw;
    }
}

std::shared_ptr<DuckTable> DuckTable::attached(const std::string& alias, const std::string& table) {
    return std::shared_ptr<DuckTable>(
        new DuckTable(sqlIdent(alias) + ".main." + sqlIdent(table), "DETACH " + sqlIdent(alias)));
}

DuckTable::~DuckTable() {
    if (!DuckDatabase::isOpen() || DuckDatabase::shared().generation() != generation_) return;
    DuckDatabase::shared().later(drop_);
}
