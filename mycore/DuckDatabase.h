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

    // What a budget is made for: each kind of statement keeps buffers of its
    // own per thread, outside the memory limit's reach.
    enum class Work { Reading, Heavy, WritingText, WritingParquet };

    // While it lives, the database's threads and limit suit one kind of
    // statement (restored when it ends):
    // - with a memory limit set by the user, every kind splits it: half of the
    //   limit goes to threads (one at least) of about 120 MB each for reading
    //   and heavy work, 80 MB for a Parquet writer and 60 MB for a text writer,
    //   and the database's own limit is lowered by what they take (for 1 GB:
    //   3 reading threads and about 620 MB, 5 Parquet writer threads);
    // - with no limit set, reading a text file keeps 3 threads, a text writer
    //   3 and a Parquet writer 6 (each of their threads keeps 30-120 MB, and
    //   more of them make these statements no faster, since rows are read or
    //   written in their order); heavy statements keep every thread.
    //
    // Budgets do not nest: one made while another lives changes nothing.
    class Budget {
    public:
        Budget(DuckDatabase& db, Work work);
        ~Budget();
        Budget(const Budget&) = delete;
        Budget& operator=(const Budget&) = delete;

    private:
        void lower(Work work);
        void restore();
        DuckDatabase& db_;
        int threads_;
        bool owner_ = false;    // the outermost budget
        bool changed_ = false;  // the settings were lowered
    };
    // A large text file read within the budget.
    class ReadingBudget : public Budget {
    public:
        explicit ReadingBudget(DuckDatabase& db) : Budget(db, Work::Reading) {}
    };
    // A sort, a join, a grouping.
    class HeavyWorkBudget : public Budget {
    public:
        explicit HeavyWorkBudget(DuckDatabase& db) : Budget(db, Work::Heavy) {}
    };
    // A COPY writer: Parquet, or text (CSV, JSON).
    class WritingBudget : public Budget {
    public:
        WritingBudget(DuckDatabase& db, bool parquet)
            : Budget(db, parquet ? Work::WritingParquet : Work::WritingText) {}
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
