// The settings file: reading rules, the failures that stop start-up, the
// written form, and the text look-up in both languages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "common/testutil.h"
#include "mainprogram/mygui.h"
#include "myutil/log.h"
#include "myutil/settings.h"

using testutil::TempDir;

namespace {

// A template, not a finished file: settingsText puts the language number in place of %LANG%.
// Paired values read Chinese|English, and the widths all differ within each language (10 to 15, 14
// to 19), so a setting read under the wrong key or from the wrong field shows up as a wrong
// number.
const char* kSettings = R"([Version]
version = 0.3.0,2026
[Core]
core = P,V,X
edit_mode = ScrollWithText,EditPandasTable
[Language]
lang = %LANG%
language = 中文|English
[GUI]
basic_button_width = 10|14
tools_map_button_width = 11|15
select_row_col_width = 12|16
execute_command_width = 13|17
reward_button_width = 14|18
display_mode_button_width = 15|19
[Regex]
port = 8080
[Test]
test = True
)";

// The 6 is the length of "%LANG%". Text in extra lands after the [Test] section, so it must open a
// section of its own or its keys would belong to [Test].
std::string settingsText(int lang, const std::string& extra = "") {
    std::string s = kSettings;
    s.replace(s.find("%LANG%"), 6, std::to_string(lang));
    return s + extra;
}

struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the look-up fails
};

class SettingsReading : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReading, ValueOrFailure) {
    const auto& c = GetParam();
    SettingsStore s;
    // Reading stands outside the failure check, so even the failing cases must be read without an
    // exception. "k = 50%" is accepted here and throws only when get resolves the value.
    s.readString(c.text);
    if (c.expected) {
        EXPECT_EQ(s.get(c.section, c.key), c.expected);
    } else {
        EXPECT_ANY_THROW(s.get(c.section, c.key));
    }
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsReading,
    testing::Values(
        ReadCase{"plain", "[A]\nk = v\n", "A", "k", "v"},
        ReadCase{"colon", "[A]\nk : v w \n", "A", "k", "v w"},
        ReadCase{"key_case_insensitive", "[A]\nMyKey = 1\n", "A", "mykey", "1"},
        ReadCase{"lookup_any_case", "[A]\nmykey = 1\n", "A", "MYKEY", "1"},
        ReadCase{"section_case_sensitive", "[Core]\nk = 1\n", "core", "k", nullptr},
        ReadCase{"continuation", "[A]\nk = one\n  two\n", "A", "k", "one\ntwo"},
        ReadCase{"comment_line", "[A]\n# k = 1\n; j = 2\nk = 3\n", "A", "k", "3"},
        ReadCase{"hash_inside_value", "[A]\nk = a # b\n", "A", "k", "a # b"},
        ReadCase{"default_lends", "[DEFAULT]\nd = 7\n[A]\nk = 1\n", "A", "d", "7"},
        ReadCase{"double_percent", "[A]\nk = 50%%\n", "A", "k", "50%"},
        ReadCase{"reference", "[A]\nbase = x\nk = %(base)s/y\n", "A", "k", "x/y"},
        ReadCase{"reference_default", "[DEFAULT]\nbase = d\n[A]\nk = %(base)s\n", "A", "k", "d"},
        ReadCase{"single_percent_fails", "[A]\nk = 50%\n", "A", "k", nullptr},
        ReadCase{"missing_key", "[A]\nk = 1\n", "A", "j", nullptr},
        ReadCase{"missing_section", "[A]\nk = 1\n", "B", "k", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, UnreadableFilesStopReading) {
    // Unlike the failing look-ups above, these texts must be refused by read itself, before any
    // key is asked for.
    const char* bad[] = {
        "k = 1\n[A]\n",                 // key before the first section
        "[A]\nk = 1\n[A]\nj = 2\n",     // section twice
        "[A]\nk = 1\nK = 2\n",          // key twice (case-insensitive)
        "[A]\nthis line has no sign\n",  // no form
        "\xEF\xBB\xBF[A]\nk = 1\n",     // byte-order mark
    };
    for (const char* text : bad) {
        // A new folder and a new store for each text, so nothing read from one bad file can cause
        // the failure of the next.
        TempDir d;
        testutil::writeFile(d.file("config.ini"), text);
        SettingsStore s;
        EXPECT_ANY_THROW(s.read(d.file("config.ini"))) << text;
    }
    SettingsStore s;
    TempDir d;
    EXPECT_ANY_THROW(s.read(d.file("missing.ini")));
}

TEST(SettingsFile, WrittenFormReplacesTheWholeFile) {
    TempDir d;
    std::string path = d.file("config.ini");
    // The old file must be longer than the new one: a save that wrote over it without cutting it
    // would leave old text at the end, which the exact comparison below would catch. The
    // mixed-case keys, the comment and the space-indented second line are there to show what
    // changes on writing.
    std::string original =
        "# a long comment that makes the old file longer than the new one ......................\n"
        "[DEFAULT]\nShared = s\n\n[Core]\nCore = P,V,X\nNote = first\n  second\n\n[Language]\nlang = 0\n";
    testutil::writeFile(path, original);
    SettingsStore s;
    s.read(path);
    s.set("Core", "core", "X");
    s.save(path);
    // The comment is gone, keys are in lower case, the continuation line starts with a tab, and a
    // blank line follows every section, the last one included.
    EXPECT_EQ(testutil::readFile(path),
              "[DEFAULT]\nshared = s\n\n[Core]\ncore = X\nnote = first\n\tsecond\n\n[Language]\nlang = 0\n\n");
    // Reading back shows that the tab form is still a continuation: "first\n\tsecond" in the file
    // is again "first\nsecond" as a value.
    SettingsStore again;
    again.read(path);
    EXPECT_EQ(again.get("Core", "note"), "first\nsecond");
    // no temporary file left behind
    int files = 0;
    // Counts what is in the folder; config.ini itself is the one expected entry.
    for (auto& e : std::filesystem::directory_iterator(d.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
}

TEST(SettingsFile, SaveFailsWhenFileIsGoneOrReadOnly) {
    TempDir d;
    std::string path = d.file("config.ini");
    testutil::writeFile(path, "[A]\nk = 1\n");
    SettingsStore s;
    // The store is filled and changed while the file is still writable, so that save is the only
    // step that can fail.
    s.read(path);
    s.set("A", "k", "2");
    chmod(path.c_str(), 0444);
    if (geteuid() != 0) {  // root may write anything
        EXPECT_ANY_THROW(s.save(path));
        // A failed save must leave the old content whole, not an emptied or half-written file.
        EXPECT_EQ(testutil::readFile(path), "[A]\nk = 1\n");
    }
    chmod(path.c_str(), 0644);
    std::filesystem::remove(path);
    // Saving replaces an existing file and does not create one: with config.ini removed it throws,
    // and the path stays absent.
    EXPECT_ANY_THROW(s.save(path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ------------------------------------------------------------ main window settings

struct GuiFixture {
    // Members are destroyed in reverse order, so cwd goes before dir. Keep this order: the folder
    // must outlive the object that made it the working directory.
    TempDir dir;
    std::unique_ptr<testutil::ScopedCwd> cwd;
    explicit GuiFixture(const std::string& text) {
        testutil::writeFile(dir.file("config.ini"), text);
        // the window reads the shipped catalogues too
        std::filesystem::copy(testutil::sourceDir() + "/mydata", dir.file("mydata"),
                              std::filesystem::copy_options::recursive);
        // Entered last, once the settings and catalogues are in place. myGUI is given no path to
        // them, so the fixture must exist before the window object is built.
        cwd = std::make_unique<testutil::ScopedCwd>(dir.path());
    }
};

TEST(MainWindowSettings, ReadsEverySetting) {
    // Language 1 takes the second field of each pair, so 10|14 gives 14. From the comma lists the
    // first item is kept: "P,V,X" gives "P" and "0.3.0,2026" gives "0.3.0".
    GuiFixture f(settingsText(1));
    myGUI gui(".", {{"showADButton", true}});
    EXPECT_EQ(gui.version, "0.3.0");
    EXPECT_EQ(gui.core, "P");
    EXPECT_EQ(gui.edit_mode, "ScrollWithText");
    EXPECT_EQ(gui.ui_language, 1);
    EXPECT_EQ(gui.ui_language_name, "English");
    EXPECT_EQ(gui.basic_button_width, 14);
    EXPECT_EQ(gui.tools_map_button_width, 15);
    EXPECT_EQ(gui.select_row_col_width, 16);
    EXPECT_EQ(gui.execute_command_width, 17);
    EXPECT_EQ(gui.reward_button_width, 18);
    EXPECT_EQ(gui.display_mode_button_width, 19);
    EXPECT_EQ(gui.regex_port, 8080);
    EXPECT_TRUE(gui.show_test_buttons);
}

TEST(MainWindowSettings, TestFlagIsTrueOnlyForExactTrue) {
    // The second case removes the whole section: here that means false, while a missing [Regex]
    // section stops start-up in the test below.
    struct Case {
        std::string from, to;
        bool expected;
    } cases[] = {{"test = True", "test = true", false},
                 {"[Test]\ntest = True\n", "", false},
                 {"test = True", "test = True", true}};
    for (const auto& c : cases) {
        std::string text = settingsText(0);
        text.replace(text.find(c.from), c.from.size(), c.to);
        GuiFixture f(text);
        myGUI gui(".", {});
        EXPECT_EQ(gui.show_test_buttons, c.expected) << c.to;
    }
}

TEST(MainWindowSettings, FailuresThatStopStartUp) {
    // lang is part of the case because some faults show in one language only: "14" alone has no
    // second field for English to read. The case "80a" shows that a number must fill the whole
    // value; reading just its leading 80 would not do.
    struct Case {
        const char* why;
        std::string from, to;
        int lang;
    } cases[] = {
        {"missing key", "port = 8080\n", "", 0},
        {"missing section", "[Regex]\nport = 8080\n", "", 0},
        {"lang not a number", "lang = 1", "lang = one", 1},
        {"port not a number", "port = 8080", "port = 80a", 0},
        {"width with one field in English", "reward_button_width = 14|18", "reward_button_width = 14", 1},
        {"width not a number", "basic_button_width = 10|14", "basic_button_width = x|14", 0},
        {"language name missing", "language = 中文|English", "language = 中文", 1},
        {"single percent in a setting", "version = 0.3.0,2026", "version = 5%", 0},
    };
    for (const auto& c : cases) {
        std::string text = settingsText(c.lang);
        auto p = text.find(c.from);
        // Without this check a from text that no longer occurs in kSettings would make replace
        // throw, and the test would break off without saying which case was to blame.
        ASSERT_NE(p, std::string::npos) << c.why;
        text.replace(p, c.from.size(), c.to);
        GuiFixture f(text);
        EXPECT_ANY_THROW(myGUI(".", {})) << c.why;
    }
    TempDir empty;
    testutil::ScopedCwd cwd(empty.path());
    EXPECT_ANY_THROW(myGUI(".", {})) << "missing config.ini";
}

TEST(MainWindowSettings, WidthFieldAllowsBlanks) {
    std::string text = settingsText(1);
    // The first "10|14" in the text is basic_button_width. The English field becomes " 21 ", and
    // the blanks on both sides must not hinder its conversion to 21.
    text.replace(text.find("10|14"), 5, "10| 21 ");
    GuiFixture f(text);
    myGUI gui(".", {});
    EXPECT_EQ(gui.basic_button_width, 21);
}

// ------------------------------------------------------------ text look-up

const char* kTexts = R"(
[Title]
title = Data.zerav数据助手|Data Assistant
[Menu]
langhint = 语言文件|Language
file = 文件|File
[Pop_Window]
twolines = 第一\n第二|first\nsecond
trailing = 尾|end\n
emptyen = 中|
onefield = 只有中文
percent = 百分|50%%
badpercent = 百分|50%
ideographic = 　中　|　English　
)";

struct LookCase {
    int lang;
    const char* sec;
    const char* item;
    const char* def;
    const char* expected;
    bool logs;  // a failed look-up writes one INFO line
};

class LanguageWord : public testing::TestWithParam<LookCase> {};

// The window object is built before standard error is captured, so the captured text holds just
// what the look-up wrote. It is fetched before the checks, whose messages print it.
TEST_P(LanguageWord, Resolves) {
    const auto& c = GetParam();
    GuiFixture f(settingsText(c.lang, kTexts));
    myGUI gui(".", {});
    testutil::CaptureFd err(2);
    zlog::configure(zlog::Level::Info, "");
    std::string got = gui.getLanguageWord(c.sec, c.item, c.def);
    std::string log = err.text();
    EXPECT_EQ(got, c.expected);
    if (c.logs) {
        EXPECT_NE(log.find("::INFO::读取语言内容出现异常:"), std::string::npos) << log;
    }
}

// In language 0 a given default wins over the file ("file" gives "文件默认"), except for langhint; an
// empty default brings the file's text. In language 1 the second field is used, and the default
// steps in when the look-up fails: "onefield" has no second field, "badpercent" has a lone percent
// sign. An empty second field is not a failure, so "emptyen" gives "". A written \n becomes a line
// break and the ends are trimmed, ideographic blanks included, so "end\n" gives "end".
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageWord,
    testing::Values(
        LookCase{0, "Menu", "file", "文件默认", "文件默认", false},
        LookCase{0, "Menu", "langhint", "选择语言", "语言文件", false},
        LookCase{0, "Nope", "langhint", "选择语言", "选择语言", true},
        LookCase{0, "Menu", "file", "", "文件", false},
        LookCase{0, "Menu", "missing", "", "", true},
        LookCase{1, "Menu", "file", "文件", "File", false},
        LookCase{1, "Menu", "langhint", "选择语言", "Language", false},
        LookCase{1, "Menu", "missing", "默认", "默认", true},
        LookCase{1, "Pop_Window", "onefield", "默认", "默认", true},
        LookCase{1, "Pop_Window", "twolines", "x", "first\nsecond", false},
        LookCase{0, "Pop_Window", "twolines", "", "第一\n第二", false},
        LookCase{1, "Pop_Window", "trailing", "x", "end", false},
        LookCase{1, "Pop_Window", "emptyen", "默认", "", false},
        LookCase{1, "Pop_Window", "percent", "x", "50%", false},
        LookCase{1, "Pop_Window", "badpercent", "默认", "默认", true},
        LookCase{1, "Pop_Window", "ideographic", "x", "English", false},
        LookCase{1, "Title", "title", "Data.zerav数据助手", "Data Assistant", false}));

}  // namespace
