// Log lines, single instances, the open-file registry and the interpreter host.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "common/testutil.h"
#include "mainprogram/controller.h"
#include "mainprogram/filedatas.h"
#include "mainprogram/logger.h"
#include "myutil/log.h"
#include "myutil/singleton.h"
#include "myutil/pyhost.h"
#include "myutil/pysources.h"

namespace {

TEST(Log, LineFormat) {
    // The expected text is in UTC while the line shows local time, so the zone is fixed first;
    // tzset makes the C library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-05-01 09:30:05.123 UTC
    EXPECT_EQ(zlog::formatLine(zlog::Level::Info, "打开文件", 1714555805123LL),
              "2024-05-01 09:30:05,123::INFO::打开文件");
    // Milliseconds are padded to three digits: the remainder 7 of 1714555805007 is written as 007.
    EXPECT_EQ(zlog::formatLine(zlog::Level::Warning, "w", 1714555805007LL), "2024-05-01 09:30:05,007::WARNING::w");
    unsetenv("TZ");
    tzset();
}

TEST(Log, CppAndPythonLinesGoToStandardErrorAtInfo) {
    testutil::CaptureFd err(2);
    // Must come before the Python lines: Python's logging by default lets through only warnings
    // and above, so the info line below would be missing without a set-up.
    logger();
    zlog::info("来自C++");
    zlog::write(zlog::Level::Debug, "dropped");
    py::exec("import logging; logging.info('来自Python'); logging.debug('dropped too')");
    // Flushed before the text is read, so that nothing Python still holds in its buffer is missed.
    py::exec("import sys; sys.stderr.flush()");
    std::string text = err.text();
    std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3}::INFO::来自C\+\+\n)");
    EXPECT_TRUE(std::regex_search(text, line)) << text;
    EXPECT_NE(text.find("::INFO::来自Python"), std::string::npos) << text;
    // One search covers both debug lines, since "dropped too" contains "dropped".
    EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
}

// Counts the calls of setUp and keeps the argument, so the test can tell a second set-up from a
// second call of construct.
struct Counted : Singleton<Counted> {
    friend class Singleton<Counted>;
    int setups = 0;
    int value = 0;
    void setUp(int v) {
        ++setups;
        value = v;
    }
};

TEST(Singleton, OneInstanceAndSetUpOnce) {
    Counted& a = Counted::construct(5);
    // The 9 must be ignored: construct hands out the existing object without calling setUp again,
    // so setups stays 1 and value stays 5.
    Counted& b = Counted::construct(9);
    Counted& c = Counted::instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(&a, &c);
    EXPECT_EQ(a.setups, 1);
    EXPECT_EQ(a.value, 5);
    EXPECT_FALSE(a.first_time_flag);
}

TEST(Singleton, ControllerKeepsItsFirstSetUp) {
    MainFunctions m;
    m.lasttime = 42;
    auto& first = GuiPandasDataCreator::construct(m);
    // Once the controller is set up, construct needs no argument; the 42 seen below can therefore
    // come only from the first call.
    auto& again = GuiPandasDataCreator::construct();
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(again.my_mainfunctions.lasttime, 42);
    EXPECT_EQ(again.mydata, &filedatas::instance());
    // The instance belongs to the whole test program, so it is removed here; otherwise a later
    // test would meet a controller that is already set up with these values.
    GuiPandasDataCreator::destroy();
}

// The registry is a singleton, so it is destroyed before and after each test; reg() then builds it
// on first use and returns the same one for the rest of the test.
class Registry : public testing::Test {
protected:
    void SetUp() override { filedatas::destroy(); }
    void TearDown() override { filedatas::destroy(); }
    filedatas& reg() { return filedatas::construct(); }
    // Returns a copy, so comparing names never touches the live list that getFilenameList hands
    // out.
    std::vector<std::string> names() { return reg().getFilenameList(); }
};

TEST_F(Registry, NewestFirstWithoutDuplicates) {
    EXPECT_TRUE(reg().savetoFilenameList("a"));
    EXPECT_TRUE(reg().savetoFilenameList("b"));
    EXPECT_TRUE(reg().savetoFilenameList("c"));
    // A name already listed is refused and keeps its place; it does not move to the front.
    EXPECT_FALSE(reg().savetoFilenameList("b"));
    EXPECT_EQ(names(), (std::vector<std::string>{"c", "b", "a"}));
    // the list handed out is the live list
    reg().getFilenameList().erase(reg().getFilenameList().begin());
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(Registry, RenameCases) {
    for (auto n : {"a", "b", "c"}) reg().savetoFilenameList(n);
    // Listing a name makes no entry; this call does. So of the three names only b has one at
    // first, which is what separates the first two renames.
    reg().refreshFileInfoDicts("b", "open_status", std::string("s"));
    // listed with an entry: both change, the name keeps its place
    EXPECT_TRUE(reg().changetoFilenameList("b", "x"));
    EXPECT_EQ(names(), (std::vector<std::string>{"c", "x", "a"}));
    EXPECT_TRUE(reg().getFileInfoDict().contains("x"));
    EXPECT_FALSE(reg().getFileInfoDict().contains("b"));
    // listed without an entry: the list changes, the answer is false
    EXPECT_FALSE(reg().changetoFilenameList("a", "y"));
    EXPECT_EQ(names(), (std::vector<std::string>{"c", "x", "y"}));
    // not listed but with an entry: the entry moves, the answer is false
    reg().refreshFileInfoDicts("ghost", "open_status", std::string("g"));
    EXPECT_FALSE(reg().changetoFilenameList("ghost", "z"));
    EXPECT_TRUE(reg().getFileInfoDict().contains("z"));
    // onto a name that has an entry: the list changes, entries stay
    reg().refreshFileInfoDicts("c", "open_status", std::string("c"));
    EXPECT_FALSE(reg().changetoFilenameList("c", "x"));
    // The list was c, x, y, and c is renamed although x is already there. Renaming does not look
    // for duplicates, unlike savetoFilenameList.
    EXPECT_EQ(names(), (std::vector<std::string>{"x", "x", "y"}));
    EXPECT_TRUE(reg().getFileInfoDict().contains("c"));
}

TEST_F(Registry, EntriesAndClosing) {
    reg().savetoFilenameList("f.csv");
    testutil::CaptureFd err(2);
    zlog::configure(zlog::Level::Info, "");
    reg().refreshFileInfoDicts("f.csv", "open_status", std::string("读取成功"));
    std::string log = err.text();
    // A new entry also holds the file's name under that same name as key, and the log writes the
    // map the way Python shows a dict.
    EXPECT_NE(log.find("::INFO::更新文件信息字典:{'f.csv': 'f.csv', 'open_status': '读取成功'}"), std::string::npos)
        << log;
    const ParamMap& e = reg().getFileInfoFromDicts("f.csv");
    EXPECT_FALSE(e.contains("open_info"));
    reg().refreshFileInfoDicts("f.csv", "open_info", std::string("f.csv"));
    EXPECT_TRUE(reg().getFileInfoFromDicts("f.csv").contains("open_info"));
    EXPECT_TRUE(reg().removeFileInfoDicts("f.csv"));
    EXPECT_THROW(reg().removeFileInfoDicts("f.csv"), std::out_of_range);
    EXPECT_THROW(reg().getFileInfoFromDicts("f.csv"), std::out_of_range);
    // Names and entries are kept apart: the entry is already gone, yet the name is still listed
    // and can be removed. Each second removal throws std::out_of_range instead of returning false.
    EXPECT_TRUE(reg().removeFilenameList("f.csv"));
    EXPECT_THROW(reg().removeFilenameList("f.csv"), std::out_of_range);
    EXPECT_TRUE(names().empty());
}

TEST(Interpreter, HostedAsDebiansInUtf8Mode) {
    py::module_ sys = py::module_::import("sys");
    EXPECT_EQ(sys.attr("executable").cast<std::string>(), "/usr/bin/python3.11");
    EXPECT_EQ(sys.attr("flags").attr("utf8_mode").cast<int>(), 1);
    EXPECT_EQ(py::module_::import("pandas").attr("__version__").cast<std::string>().substr(0, 3), "1.5");
    // Neither the empty entry nor the working folder may be on the search path, because a file
    // lying there with the name of a module could then be imported in its place.
    for (auto p : sys.attr("path")) {
        std::string s = py::str(p);
        EXPECT_NE(s, "");
        EXPECT_NE(s, std::filesystem::current_path().string());
    }
}

TEST(Interpreter, RunsCommandTextLikeEvalAndExec) {
    // Globals and locals are separate on purpose: x = 4 is read from g, while the assignment to y
    // lands in l.
    py::dict g, l;
    g["x"] = 4;
    EXPECT_EQ(pyhost::run("  x * 2  ", "eval", g, l).cast<int>(), 8);
    pyhost::run("y = x + 1", "exec", g, l);
    EXPECT_EQ(l["y"].cast<int>(), 5);
    // The message is the exception's own text, even when that is only "3" or "None"; empty or
    // blank text, as in Quiet(' '), gives way to the type's name.
    struct Case {
        const char* text;
        const char* mode;
        const char* message;
    } cases[] = {
        {"1/0", "eval", "division by zero"},
        {"a = (", "exec", "'(' was never closed (<string>, line 1)"},
        {"x = 1\nundefined_name", "exec", "name 'undefined_name' is not defined"},
        {"raise SystemExit(3)", "exec", "3"},
        {"exit()", "eval", "None"},
        {"raise KeyboardInterrupt('k')", "exec", "k"},
        // an exception without text of its own is named by its type
        {"raise KeyboardInterrupt", "exec", "KeyboardInterrupt"},
        {"raise MemoryError()", "exec", "MemoryError"},
        {"raise SystemExit", "exec", "SystemExit"},
        {"class Quiet(Exception): pass\nraise Quiet(' ')", "exec", "Quiet"},
    };
    for (const auto& c : cases) {
        try {
            pyhost::run(c.text, c.mode, g, l);
            ADD_FAILURE() << c.text << " did not fail";
        } catch (py::error_already_set& e) {
            EXPECT_EQ(pyhost::errorMessage(e), c.message) << c.text;
        }
    }
    // still alive after SystemExit
    EXPECT_EQ(pyhost::run("y * 10", "eval", g, l).cast<int>(), 50);
}

TEST(Interpreter, ErrorsNameTheStringAndLine) {
    py::dict g;
    try {
        pyhost::run("a = 1\nb = (\n", "exec", g, g);
        FAIL();
    } catch (py::error_already_set& e) {
        // The bracket is opened on the second line and never closed; the error must name that
        // line, not the end of the text.
        std::string m = pyhost::errorMessage(e);
        EXPECT_NE(m.find("<string>, line 2"), std::string::npos) << m;
    }
}

// The program's own modules: each one loaded once, under the package "zerav",
// and importable by that name afterwards.
TEST(Interpreter, ProgramModulesLoadOnceUnderTheirPackage) {
    py::dict modules = py::module_::import("sys").attr("modules");
    // With an empty table the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(pyhost::moduleSources().empty());
    for (const auto& source : pyhost::moduleSources()) {
        const std::string name(source.name);
        py::module_ m = pyhost::helperModule(name);
        EXPECT_EQ(m.attr("__name__").cast<std::string>(), "zerav." + name);
        EXPECT_EQ(m.attr("__file__").cast<std::string>(), std::string(source.file));
        // These checks compare identity, not equality: a second request, sys.modules and a plain
        // import must all give the same object, or state kept in a module would exist twice.
        EXPECT_TRUE(m.is(pyhost::helperModule(name))) << name;
        EXPECT_TRUE(m.is(modules[("zerav." + name).c_str()])) << name;
        EXPECT_TRUE(m.is(py::module_::import(("zerav." + name).c_str()))) << name;
    }
    EXPECT_THROW(pyhost::helperModule("no_such_module"), std::out_of_range);
}

TEST(Interpreter, TracesFromProgramModulesNameFileLineAndText) {
    // The line of sas_format that opens the file, counted in the built-in text.
    const std::string statement = "with open(path, 'rb') as f:";
    std::string text;
    // The line number is worked out from the built-in text, one more than the line breaks before
    // the statement, so edits above it do not break the test. The first match is taken, so no
    // earlier function in that module may hold the same statement.
    for (const auto& source : pyhost::moduleSources())
        if (source.name == "open_helpers") text = std::string(source.text);
    const std::size_t at = text.find(statement);
    ASSERT_NE(at, std::string::npos);
    const long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    try {
        // The folder does not exist, so Python's open fails on exactly the statement searched for
        // above.
        pyhost::helperModule("open_helpers").attr("sas_format")("/no/such/folder/data.bin");
        FAIL();
    } catch (py::error_already_set& e) {
        const std::string trace = pyhost::errorTrace(e);
        // The trace must also quote the source line, indented by four blanks, and name the
        // module's file by its path within the program.
        const std::string expected = "File \"mycore/python/open_helpers.py\", line " + std::to_string(line) +
                                     ", in sas_format\n    " + statement + "\n";
        EXPECT_NE(trace.find(expected), std::string::npos) << trace;
    }
}

}  // namespace
