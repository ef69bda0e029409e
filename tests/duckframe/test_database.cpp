// The run's database: its settings from config.ini, its folder, and what it
// leaves behind.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "duckframe/duck_fixture.h"
#include "mycore/DuckDatabase.h"
#include "myutil/cancel.h"
#include "myutil/settings.h"

namespace fs = std::filesystem;

namespace {

// Every call fills a fresh store, so nothing carries over from one case to the next. The text
// passed in must bring its own heading, or its keys would fall under [Core]. An exception from
// fromStore passes straight to the caller, which the tests for bad values rely on.
DuckSettings settingsFrom(const std::string& section) {
    SettingsStore store;
    store.readString("[Core]\ncore = V\n" + section);
    return DuckSettings::fromStore(store);
}

// Asks the live database what is in force instead of trusting the DuckSettings object handed to
// configure(). The answer comes back as text, so numbers are compared as strings such as "2".
std::string setting(const char* name) {
    return duckText(DuckDatabase::shared().query("SELECT current_setting(?)", {std::string(name)}).scalar());
}

}  // namespace

TEST(DuckSettingsTest, ReadsTheOutOfCoreSection) {
    DuckSettings none = settingsFrom("");
    EXPECT_EQ(none.threads, 0);
    // The field keeps the 0 it was read with; only effectiveThreads() turns it into the machine's
    // thread count.
    EXPECT_EQ(none.effectiveThreads(), static_cast<int>(std::thread::hardware_concurrency()));
    // An unset limit still gives an amount. Only its unit is checked, not the number.
    EXPECT_NE(none.effectiveMemoryLimit().find("MiB"), std::string::npos);
    DuckSettings set = settingsFrom("[OutOfCore]\nthreads = 3\nmemory_limit = 300MB\ntemp_directory = /tmp/x\n");
    EXPECT_EQ(set.effectiveThreads(), 3);
    EXPECT_EQ(set.effectiveMemoryLimit(), "300MB");
    EXPECT_EQ(set.temp_directory, "/tmp/x");
    // All three must be refused while the settings are read. A parser that stops at the first odd
    // character would take "1.5" as 1, which is why that value is in the list.
    for (const char* bad : {"threads = -1\n", "threads = two\n", "threads = 1.5\n"})
        EXPECT_THROW(settingsFrom(std::string("[OutOfCore]\n") + bad), std::invalid_argument) << bad;
}

TEST(DuckSettingsTest, ShippedConfigKeepsTheDefaults) {
    SettingsStore store;
    // This reads the real config.ini of the source tree, so giving any of these three keys a value
    // there makes the test fail.
    store.read(testutil::sourceDir() + "/config.ini");
    DuckSettings s = DuckSettings::fromStore(store);
    EXPECT_EQ(s.threads, 0);
    EXPECT_EQ(s.memory_limit, "");
    EXPECT_EQ(s.temp_directory, "");
}

TEST(DuckDatabaseTest, RunsWithTheSettingsGiven) {
    DuckSettings s;
    s.threads = 2;
    s.memory_limit = "300MB";
    DuckDatabase::configure(s);
    EXPECT_EQ(setting("threads"), "2");
    // The limit is given in decimal megabytes and reported in binary ones: 300,000,000 / 1,048,576
    // is about 286.1.
    EXPECT_EQ(setting("memory_limit"), "286.1 MiB");
    // spilling goes to the run's own folder, not the working folder
    EXPECT_EQ(setting("temp_directory"), DuckDatabase::shared().runFolder() + "/spill");
    // A limit that cannot be understood has to fail in configure() itself, not at some later
    // query. The call after it shows that good settings are still accepted.
    EXPECT_THROW(DuckDatabase::configure(DuckSettings{0, "lots", ""}), DuckError);
    DuckDatabase::configure(DuckSettings{});
    EXPECT_EQ(setting("threads"), std::to_string(std::thread::hardware_concurrency()));
}

// Each kind of work gets its threads and limit: with no limit set, reading and
// the writers keep a few threads and heavy work every one; under the user's
// limit every kind splits it. A budget inside another changes nothing, and
// the user's settings come back after both.
TEST(DuckDatabaseTest, EachKindOfWorkIsBudgeted) {
    using Work = DuckDatabase::Work;
    // The first two fields are the user's settings. "during" is the thread count expected while
    // the budget is held, as text because setting() returns text, and "limitLowered" says whether
    // the memory limit must then differ from the user's.
    struct Case {
        int threads;
        const char* limit;
        Work work;
        const char* during;
        bool limitLowered;
    };
    // The row with 2 threads shows that a budget does not raise the count: Parquet gets 6 of 8
    // threads, but 2 of 2. A smaller limit means fewer threads, so Parquet drops from 5 at 1GB to
    // 3 at 640MB. A limit does not always cut threads, though: writing text gets 3 without one and
    // 7 under 1GB.
    const Case cases[] = {
        {8, "", Work::Reading, "3", false},       {8, "", Work::Heavy, "8", false},
        {8, "", Work::WritingText, "3", false},   {8, "", Work::WritingParquet, "6", false},
        {2, "", Work::WritingParquet, "2", false}, {8, "1GB", Work::Reading, "3", true},
        {8, "1GB", Work::Heavy, "3", true},       {8, "1GB", Work::WritingText, "7", true},
        {8, "1GB", Work::WritingParquet, "5", true}, {8, "640MB", Work::WritingParquet, "3", true},
        {8, "200MB", Work::Heavy, "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + " " + std::to_string(static_cast<int>(c.work)));
        DuckDatabase::configure(DuckSettings{c.threads, c.limit, ""});
        // Both values are read back from the database because an empty limit becomes a real amount
        // there, and "1GB" is reported in other units than it was given. They are what must return
        // once the budgets end.
        const std::string threads = setting("threads");
        const std::string limit = setting("memory_limit");
        {
            // A budget holds for the lifetime of its object, so the braces decide when the
            // settings change and when they come back.
            DuckDatabase::Budget outer(DuckDatabase::shared(), c.work);
            EXPECT_EQ(setting("threads"), c.during);
            const std::string lowered = setting("memory_limit");
            EXPECT_EQ(lowered != limit, c.limitLowered) << lowered;
            {
                // Reading on its own would get 3 of 8 threads. Inside a Heavy budget without a
                // limit the count must stay 8, so an inner budget that took effect would show up
                // here.
                DuckDatabase::Budget inner(DuckDatabase::shared(), Work::Reading);
                EXPECT_EQ(setting("threads"), c.during);
                EXPECT_EQ(setting("memory_limit"), lowered);
            }
            // The end of the inner budget must not bring back the user's settings while the outer
            // one is still held.
            EXPECT_EQ(setting("threads"), c.during);
        }
        EXPECT_EQ(setting("threads"), threads);
        EXPECT_EQ(setting("memory_limit"), limit);
    }
    // a sort and the saves, with and without the user's limit, leave the
    // settings in force and write the rows in their order
    for (const char* limit : {"", "1GB"}) {
        SCOPED_TRACE(limit);
        DuckDatabase::configure(DuckSettings{8, limit, ""});
        const std::string usersLimit = setting("memory_limit");
        py::object frame = duckmodule::import().attr("from_pandas")(
            py::module_::import("pandas").attr("DataFrame")(py::dict(py::arg("a") = py::make_tuple(3, 1, 2))));
        py::object sorted = frame.attr("sort")("a");
        EXPECT_EQ(py::str(sorted.attr("to_pandas_df")().attr("values").attr("tolist")()).cast<std::string>(),
                  "[[1], [2], [3]]");
        const std::string folder = DuckDatabase::shared().runFolder();
        for (const char* kind : {"csv", "parquet"}) {
            const std::string path = folder + "/budget." + kind;
            // The method name is put together from the kind, giving export_csv and export_parquet.
            sorted.attr((std::string("export_") + kind).c_str())(path);
            py::object back = duckmodule::import().attr("open")(path).attr("to_pandas_df")();
            EXPECT_EQ(py::str(back.attr("values").attr("tolist")()).cast<std::string>(), "[[1], [2], [3]]") << kind;
            fs::remove(path);
        }
        // By now a sort, two saves and two reads have run, so a budget that any of them failed to
        // give back would show here.
        EXPECT_EQ(setting("threads"), "8");
        EXPECT_EQ(setting("memory_limit"), usersLimit);
    }
    // The database is shared by the whole process, so the defaults go back for whatever test runs
    // next.
    DuckDatabase::configure(DuckSettings{});
}

TEST(DuckDatabaseTest, KeepsItsFilesInAFolderRemovedAtTheEnd) {
    // a folder of a run that ended without cleaning up
    std::string stale = fs::temp_directory_path().string() + "/datazerav-duck-999999999-XXXXXX";
    // Made at the start but looked for only after a shutdown and a new start, since the shared
    // database may already be open from an earlier test.
    fs::create_directories(stale);
    {
        // a frame alive across the end of one database and the start of the next
        py::object frame = duckmodule::import().attr("from_pandas")(
            py::module_::import("pandas").attr("DataFrame")(py::dict(py::arg("a") = py::make_tuple(1, 2))));
        // The path has to be kept before the shutdown, because the next shared() call starts a
        // database with another folder.
        std::string folder = DuckDatabase::shared().runFolder();
        EXPECT_TRUE(fs::exists(folder + "/run.duckdb"));
        DuckDatabase::shutdown();
        EXPECT_FALSE(fs::exists(folder));
        std::string next = DuckDatabase::shared().runFolder();
        EXPECT_NE(next, folder);
        EXPECT_FALSE(fs::exists(stale));
        // the old frame's tables went with the old database; dropping it
        // touches nothing of the new one
        py::object fresh = duckmodule::import().attr("from_pandas")(
            py::module_::import("pandas").attr("DataFrame")(py::dict(py::arg("b") = py::make_tuple(3))));
        // Letting go of the last reference here makes the old frame clean up while the new
        // database is open. Reading the fresh frame afterwards shows that its table was left
        // alone.
        frame = py::none();
        EXPECT_EQ(py::str(fresh.attr("to_pandas_df")().attr("values").attr("tolist")()).cast<std::string>(), "[[3]]");
    }
}

namespace {

// Asks to stop the running operation after `delay`, from another thread, as
// the busy window's Stop does.
class StopLater {
public:
    // The delay is captured by value because the thread goes on after the constructor has
    // returned.
    explicit StopLater(std::chrono::milliseconds delay)
        : thread_([delay] {
              std::this_thread::sleep_for(delay);
              cancel::request();
          }) {}
    // The join has to come first. A reset before it could be followed by a late request, which
    // would then stop the next, unrelated statement.
    ~StopLater() {
        thread_.join();
        cancel::reset();
    }

private:
    std::thread thread_;
};

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Minutes of work on every core when nothing stops it.
constexpr const char* kLong = "SELECT sum(hash(i) % 7) FROM range(400000000000) t(i)";

}  // namespace

TEST(DuckDatabaseTest, StopEndsTheRunningStatementAndTheDatabaseGoesOn) {
    using namespace std::chrono_literals;
    DuckDatabase& db = DuckDatabase::shared();
    struct Case {
        const char* name;
        std::function<void()> work;
    };
    const std::vector<Case> cases = {
        {"a statement computing its answer", [&] { db.execute(kLong); }},
        {"a result read chunk by chunk",
         [&] {
             // Few rows pass the filter, so the stop has to be noticed while the result is still
             // being searched for more. The exception may come from query() or from next().
             DuckResult r = db.query("SELECT hash(i) FROM range(400000000000) t(i) WHERE hash(i) % 1000 = 0");
             while (r.next()) {
             }
         }},
        {"a statement started after the stop was asked",
         [&] {
             // Sleeping 400 ms outlasts the 150 ms delay, so the request is already pending when
             // this tiny statement starts.
             std::this_thread::sleep_for(400ms);
             db.execute("SELECT 1");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = std::chrono::steady_clock::now();
        {
            // The inner braces end the StopLater before the next query. Its destructor clears the
            // request, which would otherwise stop that query too.
            StopLater stop(150ms);
            EXPECT_THROW(c.work(), cancel::Stopped);
        }
        EXPECT_LT(secondsSince(start), 10.0) << "the statement ends soon after the stop";
        // The same database must still answer after a stop: 0 + 1 + 2 + 3 + 4 = 10.
        EXPECT_EQ(duckText(db.query("SELECT sum(i) FROM range(5) t(i)").scalar()), "10");
    }
}

TEST(DuckDatabaseTest, StopAfterTheCommitPointLetsTheStatementEnd) {
    using namespace std::chrono_literals;
    cancel::reset();
    // Set on a clean state and before the stop is asked for, so the request that arrives 20 ms
    // later finds the commit point already passed and must not throw.
    cancel::commitPoint();
    {
        StopLater stop(20ms);
        std::string sum = duckText(
            DuckDatabase::shared().query("SELECT count(*) FROM range(60000000) t(i) WHERE hash(i) % 3 = 0").scalar());
        // The count depends on DuckDB's hash function, so only the arrival of an answer is
        // checked.
        EXPECT_FALSE(sum.empty());
    }
    EXPECT_EQ(duckText(DuckDatabase::shared().query("SELECT 2 + 2").scalar()), "4");
}

TEST_F(DuckTest, StopReachesTheInterpreterAsItsOwnInterrupt) {
    run("df = vaex.from_pandas(pd.DataFrame({'a': [1, 2, 3]}))");
    cancel::reset();
    // The request is made on this same thread before the call, so the result does not hang on
    // timing.
    cancel::request();
    std::string type = errorType("df.to_pandas_df()");
    // Cleared before the last check, which reads the same frame again and would otherwise be
    // interrupted as well.
    cancel::reset();
    EXPECT_EQ(type, "KeyboardInterrupt");
    EXPECT_EQ(str("df.to_pandas_df()['a'].tolist()"), "[1, 2, 3]");
}
