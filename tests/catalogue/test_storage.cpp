// Catalogue storage: the written text is exactly the interpreter's json.dumps,
// key order survives at every level, a failed save leaves the old file, and a
// missing or malformed catalogue stops the main window's construction.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "common/guitest.h"
#include "common/testutil.h"
#include "mainprogram/mygui.h"
#include "myutil/default_catalogues.h"
#include "myutil/dict_save_and_load.h"

using testutil::TempDir;
namespace fs = std::filesystem;

namespace {

// What the interpreter writes for the same data: json.dumps of the text read
// back in order.
std::string pythonDumps(const std::string& text) {
    // The text goes in as a variable, not pasted into the source, so its quotes and backslashes
    // reach Python unchanged. The same dict serves as globals and locals in both calls, which lets
    // the eval see the modules imported by the exec.
    py::dict g;
    g["text"] = text;
    pyhost::run("import json, collections", "exec", g, g);
    return pyhost::run("json.dumps(json.loads(text, object_pairs_hook=collections.OrderedDict))", "eval", g, g)
        .cast<std::string>();
}

TEST(CatalogueStorage, DefaultCataloguesAreWrittenAsTheInterpreterWritesThem) {
    for (const auto& cat : {catalogue::defaultToolsMap(), catalogue::defaultRegexMap()}) {
        std::string ours = OrderedDict_Json::dumps(cat);
        EXPECT_EQ(ours, pythonDumps(ours));
        // The loop variable is unsigned because plain char may be signed, and a byte such as 0xE6
        // would then be negative and pass the check.
        for (unsigned char c : ours) ASSERT_LT(c, 128u) << "non-ASCII byte written";
        EXPECT_EQ(ours.find('\n'), std::string::npos);
    }
}

TEST(CatalogueStorage, ShippedFilesAreWhatTheWritersWrite) {
    // tools/make_catalogues regenerates them; this fails when they drift apart
    TempDir d;
    tools_map_creator(d.file("tools_map.json"));
    regex_map_creator(d.file("regex_map.json"));
    // Whole files are compared as bytes, so a change in spacing or key order fails as well. A
    // change to the default catalogues therefore needs the files in mydata written again.
    for (const char* name : {"tools_map.json", "regex_map.json"})
        EXPECT_EQ(testutil::readFile(testutil::sourceDir() + "/mydata/" + name), testutil::readFile(d.file(name)))
            << name << " differs from what the writer makes: run build/make_catalogues";
}

TEST(CatalogueStorage, ValuesOfEveryKindMatchTheInterpreter) {
    ordered_json j = ordered_json::object();
    j["zeta"] = 1;  // keys stay in insertion order, not sorted
    // The last character lies above U+FFFF and must be written as a surrogate pair: 0x1D11E minus
    // 0x10000 is 0xD11E, whose upper bits give d834 and lower ten bits dd1e.
    j["数字"] = "中文\u00e9\U0001D11E";
    j["ctl"] = std::string("a\x01\x1f\x7f\b\f\n\r\t\"\\/ end");
    j["seps"] = "\u2028\u2029\ufeff";
    // The values sit around the points where Python changes notation: 1e15 is written out in full
    // but 1e16 becomes 1e+16, and 0.0001 stays while 1.5e-5 becomes 1.5e-05. Whole floats keep
    // their .0, and negative zero keeps its sign.
    j["floats"] = ordered_json::array({0.3, 0.32, 0.1, 100.0, 1e16, 1e15, 1.5e-5, 0.0001, -0.0, 1e300, 5e-324,
                                       123456789.123, 2.5e-7, 1.0 / 3.0});
    // The largest unsigned value does not fit a signed 64-bit integer, so it must be kept and
    // written as unsigned to come out with all its digits.
    j["ints"] = ordered_json::array({0, -5, std::numeric_limits<std::int64_t>::max(),
                                     std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::uint64_t>::max()});
    j["flags"] = ordered_json::array({true, false, nullptr});
    j["empty"] = ordered_json::object();
    j["emptylist"] = ordered_json::array();
    j["nested"] = ordered_json::object();
    // Inside the nested object b comes before a, so sorting at an inner level would show up too.
    j["nested"]["b"] = ordered_json::array({ordered_json::object(), ordered_json::array({1, "x"})});
    j["nested"]["a"] = "";
    std::string ours = OrderedDict_Json::dumps(j);
    EXPECT_EQ(ours, pythonDumps(ours));
    // pythonDumps() reads our own text back, so equality proves the form but not that the values
    // were right to begin with. These literal searches tie the output to the characters put in.
    EXPECT_NE(ours.find(R"("\u6570\u5b57": "\u4e2d\u6587\u00e9\ud834\udd1e")"), std::string::npos) << ours;
    EXPECT_NE(ours.find(R"(a\u0001\u001f\u007f\b\f\n\r\t\"\\/ end)"), std::string::npos) << ours;
}

TEST(CatalogueStorage, SaveAndLoadKeepOrderAtEveryLevel) {
    TempDir d;
    OrderedDict_Json odj;
    ordered_json tools = catalogue::defaultToolsMap();
    odj.dict_save_to_json_file(tools, d.file("t.json"));
    ordered_json back = odj.dict_load_from_json_file(d.file("t.json"));
    // Both sides are dumped to text, so a changed order of members at any depth makes them differ.
    EXPECT_EQ(back.dump(), tools.dump());  // ordered_json's own dump lists members in their order
    std::vector<std::string> keys;
    for (auto it = back.begin(); it != back.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"ToolsMap_Version", "DF_Tools", "Column_Tools", "Row_Tools"}));
    // a file that is already in the written form is written again unchanged
    odj.dict_save_to_json_file(back, d.file("t2.json"));
    EXPECT_EQ(testutil::readFile(d.file("t.json")), testutil::readFile(d.file("t2.json")));
}

TEST(CatalogueStorage, FailedSaveLeavesTheOldFileAndNoLitter) {
    TempDir d;
    OrderedDict_Json odj;
    const std::string path = d.file("cat.json");
    testutil::writeFile(path, "{\"old\": 1}");
    ordered_json bad = ordered_json::object();
    // The bytes 0xff and 0xfe never occur in UTF-8, so this value cannot be written as JSON text.
    // The error must reach the caller as a std::runtime_error, and the old file must still be
    // whole.
    bad["text"] = std::string("\xff\xfe not UTF-8");
    EXPECT_THROW(odj.dict_save_to_json_file(bad, path), std::runtime_error);
    EXPECT_EQ(testutil::readFile(path), "{\"old\": 1}");
    EXPECT_THROW(odj.dict_save_to_json_file(ordered_json::object(), d.file("no/such/folder/cat.json")),
                 std::runtime_error);
    // Only cat.json may remain. The count covers both failed saves: a temporary file from the
    // first or a folder created by the second would raise it.
    size_t n = 0;
    for (auto& e : fs::directory_iterator(d.path())) {
        (void)e;
        ++n;
    }
    EXPECT_EQ(n, 1u) << "a temporary file was left behind";
}

TEST(CatalogueStorage, LoadFailuresNameTheFile) {
    TempDir d;
    OrderedDict_Json odj;
    try {
        odj.dict_load_from_json_file(d.file("missing.json"));
        // FAIL records the failure and returns from the test, so the catch below sees only what
        // the load throws. An exception of another type is not caught here and fails the test.
        FAIL() << "a missing file loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.json"), std::string::npos) << e.what();
    }
    testutil::writeFile(d.file("page.json"), "<html><body>Not found</body></html>");
    try {
        odj.dict_load_from_json_file(d.file("page.json"));
        FAIL() << "an HTML page loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("page.json is not valid JSON"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------- start-up

struct WindowDir {
    // Declared before cwd so that it is destroyed after it: the working directory is let go before
    // its folder is.
    TempDir dir;
    std::unique_ptr<testutil::ScopedCwd> cwd;
    WindowDir() {
        fs::copy_file(testutil::sourceDir() + "/config.ini", dir.file("config.ini"));
        fs::copy(testutil::sourceDir() + "/mydata", dir.file("mydata"), fs::copy_options::recursive);
        // Entered only once config.ini and mydata are in place. The window is then built from
        // these copies, so a test can edit or remove them without touching the source tree.
        cwd = std::make_unique<testutil::ScopedCwd>(dir.path());
    }
};

TEST(CatalogueStartUp, ShippedCataloguesLoadIntoTheWindow) {
    WindowDir w;
    myGUI gui(".", {});
    // The versions are numbers in the JSON but strings in the window, and 0.3 must not turn into
    // something like 0.30 or 0.299999.
    EXPECT_EQ(gui.tools_map_version, "0.3");
    EXPECT_EQ(gui.regex_map_version, "0.32");
    EXPECT_EQ(gui.tools_map["DF_Tools"].size(), 23u);
    // The version is a member like the others, so 93 entries means the version and 92 more.
    EXPECT_EQ(gui.regex_map.size(), 93u);
    EXPECT_EQ(gui.regex_map.begin().key(), "RegexMap_Version");
}

// The shipped tools catalogue as the main window offers it under each engine:
// the tool panels' buttons after each panel's close button.
TEST(CatalogueStartUp, ShippedToolsOfferedPerEngine) {
    ASSERT_TRUE(testutil::ensureTk());
    struct Case {
        const char* core;
        size_t dataframe, column, row;
        const char* someTool;  // a tool of the frame panel, in Chinese
    } cases[] = {{"P", 20, 12, 4, "小数显示"}, {"X", 20, 12, 4, "小数显示"}, {"V", 5, 4, 1, nullptr}};
    auto& tcl = tk::Interp::get();
    for (const auto& c : cases) {
        WindowDir w;
        std::string config = testutil::readFile("config.ini");
        // The text must match the copied config.ini exactly. The assertion stops the test if that
        // line changes, since replace() with npos as its position would throw.
        const std::string line = "core = P,V,X";
        ASSERT_NE(config.find(line), std::string::npos);
        // Puts the wanted engine first and keeps the rest of the list, so for V the line becomes
        // "core = V,P,V,X".
        config.replace(config.find(line), line.size(), std::string("core = ") + c.core + ",P,V,X");
        testutil::writeFile("config.ini", config);
        const std::string root = tcl.newPath(".", "tools");
        auto gui = testutil::buildMainWindow(testutil::testController(false), root, false);
        // The extra one is the panel's close button at index 0, so the first tool is at index 1.
        EXPECT_EQ(gui->dataframe_buttons.size(), c.dataframe + 1) << c.core;
        EXPECT_EQ(gui->column_buttons.size(), c.column + 1) << c.core;
        EXPECT_EQ(gui->row_buttons.size(), c.row + 1) << c.core;
        // A failed EXPECT does not stop the test, so the size is checked again before index 1 is
        // used. V has no name to compare.
        if (c.someTool && gui->dataframe_buttons.size() > 1) {
            EXPECT_EQ(tcl.call({gui->dataframe_buttons[1], "cget", "-text"}), c.someTool) << c.core;
        }
        // The window object goes first, then its Tk widgets, and update() lets Tk work off pending
        // events before the next engine's window is built.
        gui.reset();
        tcl.tryCall({"destroy", root});
        tcl.update();
    }
}

TEST(CatalogueStartUp, MissingOrMalformedCatalogueStopsTheWindow) {
    struct Case {
        const char* file;
        const char* content;  // nullptr: the file is removed
        const char* expected;
    } cases[] = {
        {"tools_map.json", nullptr, "tools_map.json"},
        {"regex_map.json", nullptr, "regex_map.json"},
        {"tools_map.json", "{\"ToolsMap_Version\": 0.3, \"DF_Tools\": {", "tools_map.json is not valid JSON"},
        {"regex_map.json", "[1, 2]", "regex_map.json does not hold a JSON object"},
        {"tools_map.json", "{\"DF_Tools\": {}, \"Column_Tools\": {}, \"Row_Tools\": {}}", "has no key ToolsMap_Version"},
        {"regex_map.json", "{\"数字\": {}}", "has no key RegexMap_Version"},
        {"regex_map.json", "{\"RegexMap_Version\": \"0.32\"}", "RegexMap_Version is not a number"},
        {"tools_map.json", "{\"ToolsMap_Version\": 0.3, \"DF_Tools\": {}, \"Column_Tools\": {}}", "has no group Row_Tools"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh copy of the catalogues, so the file damaged or removed by one
        // case is whole again in the next.
        WindowDir w;
        std::string path = w.dir.file(std::string("mydata/") + c.file);
        if (c.content)
            testutil::writeFile(path, c.content);
        else
            fs::remove(path);
        try {
            myGUI gui(".", {});
            ADD_FAILURE() << "the window was built with " << c.file << " = " << (c.content ? c.content : "(missing)");
        } catch (const std::exception& e) {
            // The expected text is only a part of the message, and the catch takes any
            // std::exception, so the cases fix what the user is told rather than the exception
            // type.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // a catalogue holding only its version is accepted (an empty pattern list)
    WindowDir w;
    testutil::writeFile(w.dir.file("mydata/regex_map.json"), "{\"RegexMap_Version\": 0.4}");
    myGUI gui(".", {});
    EXPECT_EQ(gui.regex_map_version, "0.4");
    EXPECT_EQ(gui.regex_map.size(), 1u);
}

}  // namespace
