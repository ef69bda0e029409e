// The run's DuckDB database: one database file in a temporary folder of this
// run (removed at exit), one connection, and the settings it runs with.
// Everything runs on the calling thread, one statement at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mycore/DuckResult.h"
#include "mycore/DuckSettings.h"

namespace cancel {
class StopHook;
}

class DuckDatabase {
public:
    // The database of this run, opened on first use with the settings given
    // to configure() (the defaults when none were). Throws DuckError when it
    // cannot be opened.
    static DuckDatabase& shared();
    // The settings to run with. Before the first use they are taken at
    // opening; afterwards they are applied at once. A size DuckDB cannot read
    // throws DuckError (the settings in force stay).
    static void configure(const DuckSettings& settings);
    static bool isOpen();
    // Closes the database and removes the run's folder (also done at exit).
    static void shutdown();

    // Runs one statement with its parameters bound in order to its "?" marks.
    // The result is read as it is fetched. Throws DuckError with DuckDB's message.
    DuckResult query(const std::string& sql, const DuckParams& params = {});
    void execute(const std::string& sql, const DuckParams& params = {});
    // Runs a statement that drops or detaches something before the next
    // statement, never in the middle of reading a result (a frame released by
    // the interpreter while a result is being read must not end that result).
    void later(const std::string& sql);
    // A name of the form prefix_N not used before in this run.
    std::string newName(const char* prefix);
    // Attaches another database file under a new alias and answers the alias.
    std::string attach(const std::string& path, bool readOnly);
    void detach(const std::string& alias);
    // Asks the running statement to stop (from another thread). The user's
    // stop of the running operation (cancel::request) does this too, and the
    // statement then throws cancel::Stopped.
    void interrupt();
    // The memory limit in force, in bytes.
    long long memoryLimitBytes();

    // While it lives, a large text file is read within the memory limit:
    // each reading thread keeps about 120 MB of buffers outside the limit's
    // reach, which on a machine with many cores would take several times the
    // limit. Half of the limit goes to reading threads (one at least), and the
    // database's own limit is lowered by what they take.
    //
    // Budgets do not nest: one made while another lives changes nothing.
    class ReadingBudget {
    public:
        explicit ReadingBudget(DuckDatabase& db);
        ~ReadingBudget();
        ReadingBudget(const ReadingBudget&) = delete;
        ReadingBudget& operator=(const ReadingBudget&) = delete;

    protected:
        struct OnlyWithUsersLimit {};
        // The same split, made only when the user set a memory limit.
        ReadingBudget(DuckDatabase& db, OnlyWithUsersLimit);

    private:
        void lower();
        void restore();
        DuckDatabase& db_;
        int threads_;
        bool changed_ = false;
    };

    // While it lives, a heavy statement (a sort, a join, a grouping, a COPY
    // writer) runs within the user's memory limit: like reading, these keep
    // buffers per thread outside the limit's reach, so the same split of
    // threads and limit holds. Only when the user set a memory limit: with
    // the default one the statements keep every thread.
    class HeavyWorkBudget : public ReadingBudget {
    public:
        explicit HeavyWorkBudget(DuckDatabase& db) : ReadingBudget(db, OnlyWithUsersLimit{}) {}
    };

    // Rows appended to a table of the run's database, one value at a time in
    // column order; close() (or the destructor) writes them.
    class Appender {
    public:
        Appender(DuckDatabase& db, const std::string& table);
        ~Appender();
        Appender(const Appender&) = delete;
        Appender& operator=(const Appender&) = delete;
        void null();
        void flag(bool v);
        void whole(int64_t v);
        void number(double v);
        void text(std::string_view v);
        // microseconds since 1970
        void timestamp(int64_t micros);
        void endRow();
        void close();

    private:
        void check(duckdb_state s);
        duckdb_appender app_ = nullptr;
    };

    // The connection, for appending whole chunks (DuckArrays.h); used on the
    // calling thread only, like every statement.
    duckdb_connection connection() { return con_; }
    const std::string& runFolder() const { return folder_; }
    // Counts the databases opened in this process: things made in one are
    // not touched in a later one (after shutdown() and a new shared()).
    unsigned long long generation() const { return generation_; }
    const DuckSettings& settings() const { return settings_; }
    ~DuckDatabase();

private:
    explicit DuckDatabase(const DuckSettings& settings);
    void apply(const DuckSettings& settings);

    std::string folder_;
    DuckSettings settings_;
    duckdb_database db_ = nullptr;
    duckdb_connection con_ = nullptr;
    unsigned long long generation_ = 0;
    bool budgeted_ = false;  // a budget lives
    std::vector<std::string> later_;
    std::unique_ptr<cancel::StopHook> stopHook_;
    void runLater();
};

// A quoted SQL identifier ("name", inner quotes doubled): column and table
// names from users' data are written only this way.
std::string sqlIdent(const std::string& name);
// A quoted SQL text literal ('text', inner quotes doubled; DuckDB gives the
// backslash no meaning there). Only for the few statements that take no
// parameters (ATTACH, COPY ... TO, SET); a text holding a NUL byte throws.
std::string sqlString(const std::string& text);
