/*
 * Keeps one DuckDB database for the process, stored in a temporary folder of its own, and sends
 * SQL to it over one connection. The first call to shared() opens it with the settings last given
 * to configure(), and an exit handler closes it and deletes the folder. Each query() first runs
 * the statements queued by later(), then prepares, binds and starts its own and hands back a
 * result to read; execute() reads that result to its end. Thread and memory limits belong to the
 * whole database, so nested budgets share one flag and the outermost decides.
 */
#include "mycore/DuckDatabase.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "myutil/cancel.h"

namespace fs = std::filesystem;

namespace {

DuckDatabase* g_db = nullptr;
// Goes up with each database constructed, so a database opened after a shutdown has another number
// than the one before it.
unsigned long long g_generation = 0;
// Names are never used twice in a process, even across databases.
unsigned long long g_names = 0;
// Kept apart from the database so that settings can be given before it opens and still hold when
// it is opened again after a shutdown.
DuckSettings& pendingSettings() {
    static DuckSettings s;
    return s;
}
constexpr const char* kFolderPrefix = "datazerav-duck-";

std::string tempBase() {
    const char* t = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset; otherwise the run's folder would land in the
    // file system's root.
    return t && *t ? t : "/tmp";
}

// Folders left by runs that ended without removing them (a crash, a kill).
void removeStaleFolders(const std::string& base) {
    std::error_code ec;
    // With the error code given, a base folder that cannot be opened yields an empty loop instead
    // of an exception.
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) != 0) continue;
        std::string rest = name.substr(std::char_traits<char>::length(kFolderPrefix));
        // strtol stops at the dash after the process number: "4711-Ab12Cd" gives 4711. A rest
        // without leading digits gives 0 and is passed over.
        long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == getpid()) continue;
        // Signal 0 sends nothing and tests whether the process exists. ESRCH means it is gone;
        // another error, such as EPERM for another user's process, means it may be running, so its
        // folder stays.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        fs::remove_all(entry.path(), ec);
    }
}

void setConfig(duckdb_config config, const char* name, const std::string& value) {
    if (duckdb_set_config(config, name, value.c_str()) != DuckDBSuccess)
        throw DuckError(std::string("DuckDB does not accept the setting ") + name + " = " + value);
}

void atExit() { DuckDatabase::shutdown(); }

}  // namespace

// Quotes a name for use in SQL, doubling the quotes inside it: a"b becomes "a""b". The argument
// must be one bare name, since a dot in it becomes part of the name.
std::string sqlIdent(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string sqlString(const std::string& text) {
    // Statements reach DuckDB as C strings, so a NUL would cut the SQL short in the middle of the
    // literal.
    if (text.find('\0') != std::string::npos) throw DuckError("a text holding a NUL character cannot be used here");
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

DuckDatabase& DuckDatabase::shared() {
    if (!g_db) {
        // If the constructor throws, g_db stays null and the next call tries again.
        g_db = new DuckDatabase(pendingSettings());
        static bool registered = false;
        if (!registered) {
            std::atexit(atExit);
            registered = true;
        }
    }
    return *g_db;
}

bool DuckDatabase::isOpen() { return g_db != nullptr; }

void DuckDatabase::configure(const DuckSettings& settings) {
    // An open database takes the settings first: if it refuses one, the exception leaves the
    // pending settings as they were.
    if (g_db) g_db->apply(settings);
    pendingSettings() = settings;
}

void DuckDatabase::shutdown() {
    delete g_db;
    g_db = nullptr;
}

DuckDatabase::DuckDatabase(const DuckSettings& settings) : settings_(settings), generation_(++g_generation) {
    std::string base = tempBase();
    removeStaleFolders(base);
    // The process number in the name is what removeStaleFolders() reads in later runs. mkdtemp
    // replaces the six X's in place, so the pattern must be a writable string.
    std::string pattern = base + "/" + kFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw DuckError("cannot make a temporary folder in " + base);
    folder_ = pattern;

    duckdb_config config = nullptr;
    if (duckdb_create_config(&config) != DuckDBSuccess) throw DuckError("cannot make a DuckDB configuration");
    char* error = nullptr;
    try {
        setConfig(config, "threads", std::to_string(settings.effectiveThreads()));
        setConfig(config, "memory_limit", settings.effectiveMemoryLimit());
        setConfig(config, "temp_directory",
                  settings.temp_directory.empty() ? folder_ + "/spill" : settings.temp_directory);
        // Rows keep the order they were read or written in: frames are ordered.
        setConfig(config, "preserve_insertion_order", "true");
        // Nothing is fetched from the network at run time.
        setConfig(config, "autoinstall_known_extensions", "false");
        setConfig(config, "autoload_known_extensions", "false");
        std::string path = folder_ + "/run.duckdb";
        if (duckdb_open_ext(path.c_str(), &db_, config, &error) != DuckDBSuccess) {
            std::string msg = error ? error : "cannot open the database";
            duckdb_free(error);
            throw DuckError(msg);
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the configuration and the folder
        // are released here.
        duckdb_destroy_config(&config);
        std::error_code ec;
        fs::remove_all(folder_, ec);
        throw;
    }
    duckdb_destroy_config(&config);
    if (duckdb_connect(db_, &con_) != DuckDBSuccess) {
        duckdb_close(&db_);
        std::error_code ec;
        fs::remove_all(folder_, ec);
        throw DuckError("cannot connect to the database");
    }
    // The lambda holds the connection handle by value, so the hook must be gone before the
    // connection closes; the destructor resets it first.
    stopHook_ = std::make_unique<cancel::StopHook>([con = con_] { duckdb_interrupt(con); });
}

DuckDatabase::~DuckDatabase() {
    stopHook_.reset();  // no stop reaches the connection once it closes
    if (con_) duckdb_disconnect(&con_);
    if (db_) duckdb_close(&db_);
    std::error_code ec;
    // The folder goes last, because the database file in it is in use until duckdb_close.
    fs::remove_all(folder_, ec);
}

void DuckDatabase::apply(const DuckSettings& settings) {
    execute("SET threads = " + std::to_string(settings.effectiveThreads()));
    execute("SET memory_limit = " + sqlString(settings.effectiveMemoryLimit()));
    execute("SET temp_directory = " +
            sqlString(settings.temp_directory.empty() ? folder_ + "/spill" : settings.temp_directory));
    // Recorded once all three statements have succeeded, so a refused setting leaves the old
    // record in place.
    settings_ = settings;
}

namespace {

void bindAll(duckdb_prepared_statement st, const DuckParams& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        // DuckDB counts parameters from 1, so params[0] fills the first question mark.
        idx_t at = i + 1;
        duckdb_state s = DuckDBSuccess;
        const DuckValue& v = params[i];
        if (std::holds_alternative<std::monostate>(v)) s = duckdb_bind_null(st, at);
        else if (auto* b = std::get_if<bool>(&v)) s = duckdb_bind_boolean(st, at, *b);
        else if (auto* n = std::get_if<int64_t>(&v)) s = duckdb_bind_int64(st, at, *n);
        else if (auto* d = std::get_if<double>(&v)) s = duckdb_bind_double(st, at, *d);
        else if (auto* t = std::get_if<std::string>(&v)) s = duckdb_bind_varchar_length(st, at, t->data(), t->size());
        else {
            // A list is bound as one VARCHAR[] value, as the CSV import does for names = ?. The
            // item values, the list value and the type are separate handles, all destroyed before
            // the state is checked, so a failed bind leaks none.
            const DuckTextList& list = std::get<DuckTextList>(v);
            std::vector<duckdb_value> items;
            for (const auto& item : list) items.push_back(duckdb_create_varchar_length(item.data(), item.size()));
            duckdb_logical_type text = duckdb_create_logical_type(DUCKDB_TYPE_VARCHAR);
            duckdb_value value = duckdb_create_list_value(text, items.data(), items.size());
            s = duckdb_bind_value(st, at, value);
            duckdb_destroy_value(&value);
            for (auto& item : items) duckdb_destroy_value(&item);
            duckdb_destroy_logical_type(&text);
        }
        if (s != DuckDBSuccess) {
            const char* e = duckdb_prepare_error(st);
            throw DuckError(e ? e : "cannot bind a parameter");
        }
    }
}

}  // namespace

void DuckDatabase::later(const std::string& sql) { later_.push_back(sql); }

// Takes the newest statement first and removes it before running it, so one that fails is not
// tried again. It calls duckdb_query directly, since query() would come back here.
void DuckDatabase::runLater() {
    while (!later_.empty()) {
        std::string sql = std::move(later_.back());
        later_.pop_back();
        duckdb_result r;
        // a table that cannot be dropped goes with the run's folder at exit
        duckdb_query(con_, sql.c_str(), &r);
        duckdb_destroy_result(&r);
    }
}

DuckResult DuckDatabase::query(const std::string& sql, const DuckParams& params) {
    runLater();
    duckdb_prepared_statement st = nullptr;
    if (duckdb_prepare(con_, sql.c_str(), &st) != DuckDBSuccess) {
        // The message belongs to the prepared statement, so it is copied before the statement is
        // destroyed.
        std::string msg = duckdb_prepare_error(st) ? duckdb_prepare_error(st) : "cannot prepare the statement";
        duckdb_destroy_prepare(&st);
        throwStatementError(msg.c_str());
    }
    duckdb_pending_result pending = nullptr;
    try {
        if (duckdb_nparams(st) != params.size())
            throw DuckError("the statement takes " + std::to_string(duckdb_nparams(st)) + " parameters, not " +
                            std::to_string(params.size()));
        bindAll(st, params);
        if (duckdb_pending_prepared_streaming(st, &pending) != DuckDBSuccess) {
            std::string msg = duckdb_pending_error(pending) ? duckdb_pending_error(pending) : "cannot run";
            // Destroying sets the handle to null, so the second destroy in the catch block below
            // does nothing.
            duckdb_destroy_pending(&pending);
            throwStatementError(msg.c_str());
        }
        // A stop asked before this point found no statement to interrupt
        // (starting one withdraws an earlier interrupt); one asked from here
        // on interrupts this statement.
        cancel::check();
    } catch (...) {
        duckdb_destroy_pending(&pending);
        duckdb_destroy_prepare(&st);
        throw;
    }
    duckdb_result r;
    duckdb_state state = duckdb_execute_pending(pending, &r);
    duckdb_destroy_pending(&pending);
    duckdb_destroy_prepare(&st);
    if (state != DuckDBSuccess) {
        std::string msg = duckdb_result_error(&r) ? duckdb_result_error(&r) : "the statement failed";
        duckdb_destroy_result(&r);
        throwStatementError(msg.c_str());
    }
    return DuckResult(r);
}

void DuckDatabase::execute(const std::string& sql, const DuckParams& params) {
    DuckResult r = query(sql, params);
    // The result is a streaming one: work may still be done while rows are fetched, so reading to
    // the end completes the statement and brings out late errors.
    while (r.next()) {
    }
}

// One counter serves all prefixes: rejects_7 is followed by scans_8.
std::string DuckDatabase::newName(const char* prefix) { return std::string(prefix) + "_" + std::to_string(++g_names); }

std::string DuckDatabase::attach(const std::string& path, bool readOnly) {
    std::string alias = newName("attached");
    // The path is written into the statement as a literal, and sqlString() doubles any apostrophe
    // in it. The alias is returned bare, so callers quote it with sqlIdent().
    execute("ATTACH " + sqlString(path) + " AS " + sqlIdent(alias) + (readOnly ? " (READ_ONLY)" : ""));
    return alias;
}

void DuckDatabase::detach(const std::string& alias) { execute("DETACH " + sqlIdent(alias)); }

void DuckDatabase::interrupt() { duckdb_interrupt(con_); }

DuckDatabase::Appender::Appender(DuckDatabase& db, const std::string& table) {
    // The table is given as a plain name, not quoted by sqlIdent(); the null schema means the
    // default one.
    if (duckdb_appender_create(db.con_, nullptr, table.c_str(), &app_) != DuckDBSuccess) {
        std::string msg = duckdb_appender_error(app_) ? duckdb_appender_error(app_) : "cannot append to " + table;
        duckdb_appender_destroy(&app_);
        throw DuckError(msg);
    }
}

DuckDatabase::Appender::~Appender() {
    // The outcome is not looked at here, so a caller who must know that the rows arrived calls
    // close() first.
    if (app_) duckdb_appender_destroy(&app_);
}

void DuckDatabase::Appender::check(duckdb_state s) {
    if (s != DuckDBSuccess) {
        const char* e = duckdb_appender_error(app_);
        throw DuckError(e ? e : "cannot append a value");
    }
}

void DuckDatabase::Appender::null() { check(duckdb_append_null(app_)); }
void DuckDatabase::Appender::flag(bool v) { check(duckdb_append_bool(app_, v)); }
void DuckDatabase::Appender::whole(int64_t v) { check(duckdb_append_int64(app_, v)); }
void DuckDatabase::Appender::number(double v) { check(duckdb_append_double(app_, v)); }
void DuckDatabase::Appender::text(std::string_view v) {
    check(duckdb_append_varchar_length(app_, v.data(), v.size()));
}
// Counted in microseconds from 1970-01-01, as DuckDB stores timestamps.
void DuckDatabase::Appender::timestamp(int64_t micros) { check(duckdb_append_timestamp(app_, duckdb_timestamp{micros})); }
void DuckDatabase::Appender::endRow() { check(duckdb_appender_end_row(app_)); }
void DuckDatabase::Appender::close() {
    // Rows are buffered, so an error in earlier ones may first show here.
    check(duckdb_appender_flush(app_));
    check(duckdb_appender_close(app_));
}

long long DuckDatabase::memoryLimitBytes() {
    std::string text = duckText(query("SELECT current_setting('memory_limit')").scalar());
    double number = std::strtod(text.c_str(), nullptr);
    // The setting comes back as text: "12.5 GiB" splits into 12.5 and "GiB" and gives 13421772800
    // bytes.
    std::string unit = text.substr(text.find_first_not_of("0123456789. "));
    static const std::pair<const char*, double> units[] = {
        {"KiB", 1024.0}, {"MiB", 1048576.0}, {"GiB", 1073741824.0}, {"TiB", 1099511627776.0},
        {"KB", 1e3}, {"MB", 1e6}, {"GB", 1e9}, {"TB", 1e12}, {"bytes", 1.0}};
    for (const auto& [name, factor] : units)
        if (unit.rfind(name, 0) == 0) return static_cast<long long>(number * factor);
    return static_cast<long long>(number);
}

DuckDatabase::Budget::Budget(DuckDatabase& db, Work work) : db_(db), threads_(db.settings().effectiveThreads()) {
    lower(work);
}

void DuckDatabase::Budget::lower(Work work) {
    // A budget inside another returns without becoming owner, so its end neither restores settings
    // nor clears the flag.
    if (db_.budgeted_) return;
    // the outermost budget decides, also when it keeps the settings
    owner_ = true;
    db_.budgeted_ = true;
    int threads = threads_;
    long long limit = -1;  // -1: the limit in force stays
    if (!db_.settings().memory_limit.empty()) {
        // What a thread keeps, measured on wide rows (reading, sorting and
        // writing a 5 GB file) with a margin: the writers keep less.
        const long long kPerThread = (work == Work::WritingText      ? 60LL
                                      : work == Work::WritingParquet ? 80LL
                                                                     : 120LL)
                                     << 20;
        const long long users = db_.memoryLimitBytes();
        // At most half the user's limit is set aside for the threads, and DuckDB gets the rest.
        // Reading under 1 GiB: 512 / 120 gives 4 threads, and the limit becomes 1024 - 480 = 544
        // MiB. Under 100 MiB the division gives 0, raised to 1 thread, and the limit is the half,
        // 50 MiB.
        threads = static_cast<int>(std::clamp<long long>(users / 2 / kPerThread, 1, threads_));
        limit = std::max(users / 2, users - threads * kPerThread);
    } else {
        // Measured on a 300 MB file of 2M rows x 10 (one per core, 15, against
        // these): reading kept ~100 MB per thread and took as long with 3;
        // the text writer kept ~30 MB per thread, a little slower with 3; the
        // Parquet writer ~40 MB per thread, 0.93 s with 15 and ~1.4 s with 6.
        switch (work) {
            case Work::Reading: threads = std::min(threads_, 3); break;
            case Work::WritingText: threads = std::min(threads_, 3); break;
            case Work::WritingParquet: threads = std::min(threads_, 6); break;
            case Work::Heavy: break;
        }
        // Nothing to set or restore, yet this budget stays the owner, so inner ones still change
        // nothing.
        if (threads == threads_) return;
    }
    // Set before the statements run, so that if the second fails, restore() also undoes the first.
    // The catch block calls it because no destructor follows a constructor that throws.
    changed_ = true;
    try {
        db_.execute("SET threads = " + std::to_string(threads));
        if (limit >= 0) db_.execute("SET memory_limit = " + sqlString(std::to_string(limit / 1024) + "KiB"));
    } catch (...) {
        restore();
        throw;
    }
}

DuckDatabase::Budget::~Budget() { restore(); }

// Both flags are cleared before the statements, so a second call does nothing. DuckDB's errors are
// swallowed because this also runs in the destructor, where an exception would end the program.
void DuckDatabase::Budget::restore() {
    if (owner_) db_.budgeted_ = false;
    owner_ = false;
    if (!changed_) return;
    changed_ = false;
    try {
        db_.execute("SET threads = " + std::to_string(threads_));
        db_.execute("SET memory_limit = " + sqlString(db_.settings().effectiveMemoryLimit()));
    } catch (const DuckError&) {
    }
}
