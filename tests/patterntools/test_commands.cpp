// The pattern filter, extract and replace and the fuzzy mapping from the real
// window with the in-memory engine, in both languages, on a frame of Chinese
// texts, numbers and a missing value; the pattern-tool link's addresses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "controller/controller_fixture.h"
#include "mycore/DuckFrameModule.h"
#include "mycore/PyCore.h"
#include "mymodule/poppatterns.h"
#include "myregex/regex_server.h"
#include "myutil/browser.h"
#include "myutil/log.h"

using namespace ctltest;

namespace {

// Drives the pattern tools and the mapping through the main window as a user would: a Frame puts a
// small table into the engine and the file list, a test ticks columns and presses a tool's button,
// and a callback fills in the dialog that comes up. Outcomes are read back from the engine's
// frame, the status window and the captured log. The callback has to be registered before the
// button is pressed, and the seen flag it leaves shows that its checks ran at all. Window and
// controller settings that a test changes are put back at its end.
const char* const kFrame = "/d/客户.csv";

// The process's standard error (where the log goes) written to a file while it lives.
class StderrToFile {
public:
    // Text still buffered is flushed to the old target first; dup then keeps that target under a
    // second descriptor, because dup2 is about to replace descriptor 2.
    explicit StderrToFile(const std::string& path) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        // O_TRUNC starts the log empty. The extra descriptor can be closed after dup2, since
        // descriptor 2 keeps the file open by itself.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // The flush comes before the swap back, so that the last buffered lines still land in the file
    // and not on the restored standard error.
    ~StderrToFile() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

// The frame: 城市 and 名称 are texts (名称 with a missing value), 编号 numbers.
struct Frame {
    // The member order matters: capture builds its path from logDir, and it has to be in place
    // before the window so that the window's start is logged too. Destruction runs backwards, so
    // standard error is restored while logDir still exists.
    testutil::TempDir logDir;
    StderrToFile capture{logDir.file("log.txt")};
    AppWindow w;
    Boxes boxes;
    // lang is the interface language the window starts in (0 Chinese, 1 English) and core the
    // engine letter. No file is read: the path is only the key under which the table is stored.
    explicit Frame(int lang = 0, const std::string& core = "P") : w(Options{lang, core}) {
        auto& ctl = controller();
        // The cast reaches dataframe_dicts, the engine's own store of frames; it is used for "P"
        // and "V" alike.
        auto* engine = dynamic_cast<PyCore*>(ctl.mycsv);
        py::object df = pyhost::run(
            "__import__('pandas').DataFrame({'城市': ['北京市', '上海', '广州市', '北京'],"
            " '名称': ['北京分公司101', '上海2号店', float('nan'), 'abc-9'], '编号': [12, 345, 6, 78]})",
            "eval", py::dict(), py::dict());
        // the out-of-core engine keeps frames of its own kind
        if (core == "V") df = duckmodule::import().attr("from_pandas")(df);
        // The data goes in before the name is listed and shown, so that the window finds a frame
        // behind the name.
        engine->dataframe_dicts[py::str(kFrame)] = df;
        filedatas::construct().savetoFilenameList(kFrame);
        ctl.UpdateData(kFrame, opresult::make(ResultKind::OK, "opened\n", std::string(kFrame)));
    }

    // Looks the text up in the window's current language, so the same test body can find buttons,
    // titles and messages in either language.
    std::string word(const char* sec, const char* key, const char* def) {
        return w.gui().getLanguageWord(sec, key, def);
    }
    std::string log() { return testutil::readFile(logDir.file("log.txt")); }
    py::object frame() { return pyvalues::object(controller().mycsv->frameOf(kFrame)); }
    std::string columns() { return printed(controller().mycsv->columnLabels(kFrame)); }
    // Compares through Python's repr, which keeps the quotes: the filter's 'True' is a text, and a
    // boolean True would not match it.
    std::string column(const std::string& c) {
        return pyhost::repr(frame()[py::str(c)].attr("tolist")());
    }
    // The status window's newest entry, without its marker.
    std::string lastStatus() {
        // With ">>>new\n\n>>>old" the leading marker goes, the cut at the next "\n>>>" leaves
        // "new\n", and the loop strips the newline to give "new". With a single entry find returns
        // npos and the whole text is kept.
        std::string s = w.statusText();
        if (s.rfind(">>>", 0) == 0) s = s.substr(3);
        s = s.substr(0, s.find("\n>>>"));
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // Ticks the columns, presses the tool's button, and acts on its dialog.
    std::shared_ptr<Expect> run(const char* buttonKey, const char* buttonDef, const std::vector<std::string>& ticks,
                                const char* titleKey, const char* titleDef,
                                std::function<void(const std::string&)> act) {
        w.pick(0);
        for (const auto& t : ticks) w.tick(t);
        // Registered before the press, because the dialog is answered during the press and callers
        // check the outcome as soon as run returns. They also check seen: if the dialog never came
        // up, none of the expectations inside act would have run.
        auto seen = onDialog(word("Pop_Window", titleKey, titleDef), std::move(act));
        w.press(w.buttonLabelled(word("Supper_Tools", buttonKey, buttonDef)));
        return seen;
    }
};

// The combo boxes of a pattern dialog, in row order: column, [operation],
// pattern, then separator or replacement and result kind.
std::vector<std::string> combos(const std::string& top) { return widgets(top, "TCombobox"); }

// The line of the catalogue list holding the pattern of the catalogue key.
int lineOf(const myGUI& gui, const std::string& key) {
    // Searches by pattern text and not by the displayed name, which changes with the language. If
    // two entries share a pattern the first line wins, which fills in the same pattern anyway.
    const auto list = patterns::catalogueList(gui.regex_map, gui.ui_language);
    const std::string pattern = gui.regex_map.at(key).at("Regex").get<std::string>();
    for (size_t i = 0; i < list.patterns.size(); ++i)
        if (list.patterns[i] == pattern) return static_cast<int>(i);
    ADD_FAILURE() << "no line for " << key;
    return 0;
}

void pickLine(const std::string& top, int line) {
    const std::string lb = widgets(top, "Listbox").at(0);
    // "selection set" adds to what is already selected, so the old selection is cleared first.
    tcl().call({lb, "selection", "clear", 0, "end"});
    tcl().call({lb, "selection", "set", line});
    // Tk sends this event for user actions only, not for a selection made by a script, so it is
    // generated by hand to make the dialog take over the pattern.
    tcl().call({"event", "generate", lb, "<<ListboxSelect>>"});
}

void ok(const std::string& top, Frame& f) { tcl().call({button(top, f.word("Pop_Window", "ok_hint", "确定")), "invoke"}); }

}  // namespace

// All cases of one language run on the same frame, so their columns pile up in case order; the
// last check relies on that order and on each case having its own result name.
TEST(PatternCommands, FilterExtractReplaceEndToEndInBothLanguages) {
    for (int lang : {0, 1}) {
        Frame f(lang);
        // Looked up anew for each window, since the list is built for that window's language; the
        // catalogue key itself is the same in both.
        const int chinese = lineOf(f.w.gui(), "中文");
        const std::string name = f.word("Pop_Window", "superget_name", "抽取结果");
        // What each run sets in its dialog (after the defaults), and the column it leaves.
        struct Case {
            const char *button, *buttonDef, *title, *titleDef;
            std::string result;  // the result column's name typed, "" keeps the default
            // The index of the pattern box depends on the tool: c[2] for filter and extract, but
            // c[1] for replace, which has no operation box. There c[2] is the replacement and c[3]
            // the result kind.
            std::function<void(const std::vector<std::string>&)> set;  // on the combo boxes
            int pick;            // catalogue line picked, -1 none
            std::string want;
        };
        // Operations, result kinds and the "no separator" choice are set by their displayed text,
        // so they have to be in the language of the window.
        auto wordOf = [&](const char* key, const char* def) { return f.word("Pop_Window", key, def); };
        const std::vector<Case> cases = {
            // filter: "包含" (the default) with a typed pattern; "开头匹配"; a catalogue pick
            {"super_filter", "超级筛选", "superfilter_title", "筛选设置", "flag",
             [&](auto& c) { tcl().call({c[2], "set", "\\d+"}); }, -1, "['True', 'True', 'False', 'True']"},
            {"super_filter", "超级筛选", "superfilter_title", "筛选设置", "flag2",
             [&](auto& c) {
                 // Matches at the start of the text only, so just 北京分公司101 is True; the missing
                 // value counts as False.
                 tcl().call({c[1], "set", wordOf("superfilter_type1", "开头匹配")});
                 tcl().call({c[2], "set", "北京"});
             },
             -1, "['True', 'False', 'False', 'False']"},
            {"super_filter", "超级筛选", "superfilter_title", "筛选设置", "flag3", [&](auto&) {}, chinese,
             "['True', 'True', 'False', 'False']"},
            // extract: found parts joined by "-", by nothing, split, and a catalogue pick
            {"super_get", "超级抽取", "superget_title", "抽取设置", "",
             [&](auto& c) {
                 // The pattern takes one digit at a time, so 101 gives three parts and "1-0-1". A
                 // missing value and a text without digits would both give the empty text here.
                 tcl().call({c[2], "set", "\\d"});
                 tcl().call({c[3], "set", "-"});
             },
             -1, "['1-0-1', '2', '', '9']"},
            {"super_get", "超级抽取", "superget_title", "抽取设置", "digits",
             [&](auto& c) {
                 tcl().call({c[2], "set", "\\d"});
                 // This choice is a word that stands for joining with nothing: the parts 1, 0, 1
                 // become "101", and the word itself does not appear in the result.
                 tcl().call({c[3], "set", wordOf("super_separators_type1", "无分割符")});
             },
             -1, "['101', '2', '', '9']"},
            {"super_get", "超级抽取", "superget_title", "抽取设置", "pieces",
             [&](auto& c) {
                 // Splitting keeps what lies between the matches: 北京分公司101 falls into 北京分公司 and an
                 // empty tail, joined as "北京分公司|". The missing value is treated as the text nan
                 // here, unlike in the extract by finding, where it gives "".
                 tcl().call({c[1], "set", wordOf("superget_type2", "分割内容")});
                 tcl().call({c[2], "set", "\\d+"});
                 tcl().call({c[3], "set", "|"});
             },
             -1, "['北京分公司|', '上海|号店', 'nan', 'abc-|']"},
            {"super_get", "超级抽取", "superget_title", "抽取设置", "words", [&](auto&) {}, chinese,
             "['北京分公司', '上海,号店', '', '']"},
            // replace: each result kind, and a catalogue pick
            {"super_replace", "超级替换", "superreplace_title", "替换设置", "sub",
             [&](auto& c) {
                 // With the plus sign 101 is one match and becomes a single "#".
                 tcl().call({c[1], "set", "\\d+"});
                 tcl().call({c[2], "set", "#"});
             },
             -1, "['北京分公司#', '上海#号店', 'nan', 'abc-#']"},
            {"super_replace", "超级替换", "superreplace_title", "替换设置", "times",
             [&](auto& c) {
                 // Without the plus sign each digit counts, so 101 gives '3'. The counts are
                 // stored as texts, and the missing value gives '0'.
                 tcl().call({c[1], "set", "\\d"});
                 tcl().call({c[2], "set", "#"});
                 tcl().call({c[3], "set", wordOf("superreplace_type2", "展示次数")});
             },
             -1, "['3', '1', '0', '1']"},
            {"super_replace", "超级替换", "superreplace_title", "替换设置", "both",
             [&](auto& c) {
                 // The group makes the found number available as \1 in the replacement. Text and
                 // count are stored together as the text of a Python tuple, such as "('上海<2>号店',
                 // 1)".
                 tcl().call({c[1], "set", "(\\d+)"});
                 tcl().call({c[2], "set", "<\\1>"});
                 tcl().call({c[3], "set", wordOf("superreplace_type3", "展示内容和次数")});
             },
             -1, "[\"('北京分公司<101>', 1)\", \"('上海<2>号店', 1)\", \"('nan', 0)\", \"('abc-<9>', 1)\"]"},
            {"super_replace", "超级替换", "superreplace_title", "替换设置", "cn",
             [&](auto& c) { tcl().call({c[2], "set", "X"}); }, chinese, "['X101', 'X2X', 'nan', 'abc-9']"},
        };
        for (const auto& c : cases) {
            const std::string resultName = c.result.empty() ? name : c.result;
            // Capturing by reference works because the callback runs inside f.run, while c and f
            // are still alive.
            auto seen = f.run(c.button, c.buttonDef, {"名称"}, c.title, c.titleDef, [&](const std::string& top) {
                auto cb = combos(top);
                EXPECT_EQ(tcl().call({cb[0], "get"}), "名称");
                // The combo boxes have the class TCombobox, so the first widget of class Entry is
                // the field for the result name.
                if (!c.result.empty()) setText(widgets(top, "Entry").at(0), c.result);
                c.set(cb);
                // The pick fills the pattern box only, so the "X" typed by the last case stays and
                // 上海2号店 becomes X2X.
                if (c.pick >= 0) pickLine(top, c.pick);
                ok(top, f);
            });
            // Stops here if no dialog came up, since the result column read next would not exist.
            ASSERT_TRUE(seen->seen) << c.title;
            EXPECT_EQ(f.column(resultName), c.want) << lang << " " << c.title << " " << resultName;
            // the success text names the result column
            const char* key = std::string(c.button) == "super_filter" ? "super_filter_result"
                              : std::string(c.button) == "super_get"  ? "super_get_result"
                                                                      : "super_replace_result";
            const char* def = std::string(c.button) == "super_filter"
                                  ? "超级筛选操作成功，结果保存在本表新列中，真为True，假为False，列名为："
                              : std::string(c.button) == "super_get" ? "超级抽取操作成功，结果保存在本表新列中，列名为："
                                                                     : "超级替换操作成功，结果保存在本表新列中，列名为：";
            EXPECT_EQ(f.lastStatus(), f.word("Status_Result", key, def) + resultName) << lang << " " << resultName;
        }
        // every run wrote its own column; the extract default name once
        EXPECT_EQ(f.columns(), "['城市', '名称', '编号', 'flag', 'flag2', 'flag3', '" + name +
                                   "', 'digits', 'pieces', 'words', 'sub', 'times', 'both', 'cn']");
    }
}

// The steps build on each other: each filter run keeps the default result name, and the later
// checks compare with the column the second run left.
TEST(PatternCommands, SecondRunOverwritesInvalidPatternCancelAndClose) {
    Frame f;
    auto filter = [&](const std::string& pattern) {
        return f.run("super_filter", "超级筛选", {}, "superfilter_title", "筛选设置", [&](const std::string& top) {
            // nothing ticked: every column offered, the first shown
            auto cb = combos(top);
            // Searching backwards from position 0 can match at the start only, so this checks that
            // the offered values begin with the three columns.
            EXPECT_EQ(tcl().call({cb[0], "cget", "-values"}).rfind("城市 名称 编号", 0), 0u);
            // The box starts on 城市, so the column to filter has to be chosen by hand.
            tcl().call({cb[0], "set", "名称"});
            tcl().call({cb[2], "set", pattern});
            ok(top, f);
        });
    };
    ASSERT_TRUE(filter("上海")->seen);
    EXPECT_EQ(f.column("筛选结果"), "['False', 'True', 'False', 'False']");
    ASSERT_TRUE(filter("\\d")->seen);
    EXPECT_EQ(f.column("筛选结果"), "['True', 'True', 'False', 'True']");
    EXPECT_EQ(f.columns(), "['城市', '名称', '编号', '筛选结果']");

    // an invalid pattern: the engine's message, the frame unchanged
    ASSERT_TRUE(filter("(")->seen);
    // The dialog accepts the broken pattern; the text comes from Python's re module, which refuses
    // it when the engine compiles it.
    EXPECT_NE(f.lastStatus().find("missing ), unterminated subpattern at position 0"), std::string::npos)
        << f.lastStatus();
    EXPECT_EQ(f.column("筛选结果"), "['True', 'True', 'False', 'True']");

    // Cancel and the close box: no engine call, no status, one log line with the empty map
    const std::string status = f.w.statusText();
    // A usable pattern is typed before cancelling, so a cancel that was not honoured would show up
    // as a new column.
    auto cancel = f.run("super_get", "超级抽取", {"名称"}, "superget_title", "抽取设置", [&](const std::string& top) {
        tcl().call({combos(top)[2], "set", "\\d"});
        tcl().call({button(top, "取消"), "invoke"});
    });
    ASSERT_TRUE(cancel->seen);
    auto closed = f.run("super_replace", "超级替换", {"名称"}, "superreplace_title", "替换设置",
                        [&](const std::string& top) {
                            tcl().call({combos(top)[1], "set", "\\d"});
                            closeByWindowManager(top);
                        });
    ASSERT_TRUE(closed->seen);
    EXPECT_EQ(f.columns(), "['城市', '名称', '编号', '筛选结果']");
    EXPECT_EQ(f.w.statusText(), status);
    const std::string log = f.log();
    EXPECT_NE(log.find("超级抽取的条件为：{}"), std::string::npos) << log;
    EXPECT_NE(log.find("超级替换的条件为：{}"), std::string::npos) << log;
    // The log holds the parameters as the engine gets them: the operation chosen by its displayed
    // text has become the name search.
    EXPECT_NE(log.find("筛选的条件为：{'result_name': '筛选结果', 'column_name': '名称', 're_function': 'search', "
                       "'regex': '上海'}"),
              std::string::npos)
        << log;
}

TEST(PatternCommands, GuardAndAFrameClosedWhileItsDialogIsOpen) {
    Frame f;
    auto& ctl = controller();

    // the engine does not hold the frame: the guard's text, no dialog
    filedatas::construct().savetoFilenameList("/d/ghost");
    // The name is listed although dataframe_dicts has no entry for it, so asking for its column
    // types fails.
    ctl.UpdateData("/d/ghost", opresult::exception("listed\n"));
    f.w.pick(0);
    // a dialog that opened anyway is closed (so the test goes on) and noted
    bool opened = false;
    const std::string closer = tcl().createCommand([&](const tk::Args&) -> std::string {
        // The children of the root include plain widgets. The toplevel comparison has to come
        // first, because Tk raises an error when asked for the title of a widget that is not a
        // window.
        for (const auto& c : tcl().callObj({"winfo", "children", "."}).list())
            if (tcl().call({"winfo", "toplevel", c.str()}) == c.str() && tcl().call({"wm", "title", c.str()}) == "筛选设置") {
                opened = true;
                closeByWindowManager(c.str());
            }
        return {};
    });
    // If the dialog did open, the press would wait in its event loop; the timer still fires there
    // and closes it.
    const std::string pending = tcl().call({"after", 300, closer});
    f.w.press(f.w.buttonLabelled("超级筛选"));
    // The timer is cancelled before its command is deleted, otherwise it could later call a
    // command that no longer exists.
    tcl().call({"after", "cancel", pending});
    tcl().deleteCommand(closer);
    EXPECT_FALSE(opened);
    EXPECT_EQ(f.lastStatus(), "/d/ghost获取各列的类型时出错，请检查各列的数据，请删除出错的列！");
    filedatas::construct().removeFilenameList("/d/ghost");
    ctl.UpdateData(kFrame, opresult::make(ResultKind::OK, "back\n", std::string(kFrame)));

    // closed while the dialog waits: OK calls no engine and shows nothing
    f.w.pick(0);
    // The file is closed from inside the callback, so OK delivers a complete answer for a frame
    // that is already gone.
    auto seen = onDialog("抽取设置", [&](const std::string& top) {
        Selection s;
        s.frame = kFrame;
        ctl.CloseFile(s);
        ok(top, f);
    });
    f.w.press(f.w.buttonLabelled("超级抽取"));
    ASSERT_TRUE(seen->seen);
    EXPECT_TRUE(controller().mycsv->frameOf(kFrame).empty());
    const std::string log = f.log();
    EXPECT_NE(log.find("对话框打开期间文件已关闭，命令未执行：/d/客户.csv"), std::string::npos) << log;
    // This other message would mean that the engine had been called and its result dropped
    // afterwards; its absence shows the command stopped earlier.
    EXPECT_EQ(log.find("结果所属的文件已关闭"), std::string::npos) << log;
}

// The mapping has no dialog of its own: the ticked columns are its whole input, and with too few
// of them a message box explains what it does.
TEST(PatternCommands, MappingWithOneTwoAndThreeTickedColumns) {
    for (int lang : {0, 1}) {
        Frame f(lang);
        const std::string button = f.w.buttonLabelled(f.word("Supper_Tools", "super_mapping", "超级映射"));
        // one column: the hint box, nothing else
        const std::string status = f.w.statusText();
        f.w.pick(0);
        f.w.tick("城市");
        f.w.press(button);
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        EXPECT_EQ(f.boxes.shown[0].title, f.word("Pop_Window", "super_mapping_hint", "功能提示"));
        EXPECT_EQ(f.boxes.shown[0].message,
                  f.word("Pop_Window", "super_mapping_hint_1",
                         "请选择两列，功能为：根据两列字符串数据的相似度，将第一列的数据归到第二列，返回结果。"));
        EXPECT_EQ(f.w.statusText(), status);
        EXPECT_EQ(f.columns(), "['城市', '名称', '编号']");

        // two, then three: the first two in frame order; the second run overwrites
        for (const std::vector<std::string>& ticks :
             {std::vector<std::string>{"名称", "城市"}, std::vector<std::string>{"编号", "名称", "城市"}}) {
            f.w.pick(0);
            // Ticked in an order other than the frame's, to show that the frame's order decides
            // which column is mapped onto which.
            for (const auto& t : ticks) f.w.tick(t);
            f.w.press(button);
            EXPECT_EQ(f.columns(), "['城市', '名称', '编号', '__SimilarStr__', '__Similarity__']");
            // 城市 is mapped onto 名称, so 北京市 becomes 北京分公司101 and 上海 becomes 上海2号店; in ticking order
            // the result would hold city names. Only the first two rows are compared.
            EXPECT_EQ(f.column("__SimilarStr__").rfind("['北京分公司101', '上海2号店', ", 0), 0u)
                << f.column("__SimilarStr__");
            EXPECT_EQ(f.lastStatus(), f.word("Status_Result", "super_mapping_result",
                                             "超级替映射作成功，结果保存在本表新列中，列名为：") +
                                          "__SimilarStr__");
        }
        // The list keeps growing over the whole test, so one entry means that only the first press
        // showed a box.
        EXPECT_EQ(f.boxes.shown.size(), 1u);
    }
}

TEST(PatternCommands, ToolButtonOpensTheAddressOfTheSettingAndLanguage) {
    Frame f;
    auto& ctl = controller();
    std::vector<std::string> opened;
    // Collects the addresses instead of starting a browser.
    browser::setOpener([&](const std::string& url) { opened.push_back(url); });
    const bool savedLocal = ctl.regexLocalServer;
    const int savedLang = f.w.gui().ui_language, savedPort = f.w.gui().regex_port;
    f.w.gui().regex_port = 8080;
    const std::string online = mySettingConfig::regex_zerav_url;
    // The local address depends on the port alone. Online, language 1 gets the "_en" suffix, while
    // 0 and the further value 2 get the plain address.
    struct Case {
        bool local;
        int lang;
        std::string url;
    } cases[] = {
        {true, 0, "http://127.0.0.1:8080"}, {true, 1, "http://127.0.0.1:8080"}, {false, 1, online + "_en"},
        {false, 0, online},                 {false, 2, online},
    };
    for (const auto& c : cases) {
        ctl.regexLocalServer = c.local;
        f.w.gui().ui_language = c.lang;
        opened.clear();
        ctl.jumpRegexServer();
        EXPECT_EQ(opened, std::vector<std::string>{c.url}) << c.local << " " << c.lang;
        // The function is also checked directly, with the port passed in and no window state
        // involved.
        EXPECT_EQ(regexEditorUrl(c.local, c.lang, 8080), c.url);
    }
    // The last case left the language at 2, while the dialog steps below look for Chinese titles
    // and labels.
    f.w.gui().ui_language = savedLang;

    // from the dialog's button: the address opens, the dialog stays
    ctl.regexLocalServer = false;
    opened.clear();
    auto seen = f.run("super_filter", "超级筛选", {"名称"}, "superfilter_title", "筛选设置", [&](const std::string& top) {
        tcl().call({button(top, "Regex.zerav 在线图像生成正则表达式"), "invoke"});
        EXPECT_TRUE(tcl().windowExists(top));
        tcl().call({button(top, "取消"), "invoke"});
    });
    ASSERT_TRUE(seen->seen);
    EXPECT_EQ(opened, std::vector<std::string>{online});

    ctl.regexLocalServer = savedLocal;
    f.w.gui().regex_port = savedPort;
    // The opener refers to the local list opened, so it has to be removed before the test returns.
    browser::setOpener(nullptr);
}

TEST(PatternCommands, UnderTheOutOfCoreEngine) {
    Frame f(0, "V");
    // The expected values are those of the other engine too, so without this check the test could
    // pass without running under "V".
    ASSERT_EQ(controller().engineLetter(), "V");
    const int chinese = lineOf(f.w.gui(), "中文");
    auto filter = f.run("super_filter", "超级筛选", {"名称"}, "superfilter_title", "筛选设置", [&](const std::string& top) {
        tcl().call({combos(top)[2], "set", "\\d+"});
        ok(top, f);
    });
    ASSERT_TRUE(filter->seen);
    EXPECT_EQ(f.column("筛选结果"), "['True', 'True', 'False', 'True']");
    auto get = f.run("super_get", "超级抽取", {"名称"}, "superget_title", "抽取设置", [&](const std::string& top) {
        // Operation and separator keep their defaults: all parts are found and joined by a comma,
        // hence 上海,号店.
        pickLine(top, chinese);
        ok(top, f);
    });
    ASSERT_TRUE(get->seen);
    EXPECT_EQ(f.column("抽取结果"), "['北京分公司', '上海,号店', '', '']");
    EXPECT_EQ(f.lastStatus(), "超级抽取操作成功，结果保存在本表新列中，列名为：抽取结果");
    f.w.pick(0);
    f.w.tick("城市");
    f.w.tick("名称");
    f.w.press(f.w.buttonLabelled("超级映射"));
    EXPECT_EQ(f.columns(), "['城市', '名称', '编号', '筛选结果', '抽取结果', '__SimilarStr__', '__Similarity__']");
}

TEST(PatternCommands, NumberedColumnsOfAFileWithoutFieldNames) {
    Frame f;
    auto& ctl = controller();
    const std::string raw = "/d/raw.csv";
    // Without column names pandas numbers the columns with the integers 0 and 1.
    dynamic_cast<PyCore*>(ctl.mycsv)->dataframe_dicts[py::str(raw)] =
        pyhost::run("__import__('pandas').DataFrame([['北京1', 'x'], ['上海', 'y']])", "eval", py::dict(), py::dict());
    filedatas::construct().savetoFilenameList(raw);
    ctl.UpdateData(raw, opresult::make(ResultKind::OK, "opened\n", raw));
    f.w.pick(0);
    auto seen = onDialog("筛选设置", [&](const std::string& top) {
        // The box can only show the label as text; the engine has to find the integer column 0
        // again from "0".
        EXPECT_EQ(tcl().call({combos(top)[0], "get"}), "0");
        tcl().call({combos(top)[2], "set", "\\d"});
        ok(top, f);
    });
    f.w.press(f.w.buttonLabelled("超级筛选"));
    ASSERT_TRUE(seen->seen);
    // Read directly, because the helpers of Frame look at kFrame only. The numbered labels must
    // still be integers beside the new text label.
    py::object df = pyvalues::object(ctl.mycsv->frameOf(raw));
    EXPECT_EQ(pyhost::repr(df.attr("columns").attr("tolist")()), "[0, 1, '筛选结果']");
    EXPECT_EQ(pyhost::repr(df[py::str("筛选结果")].attr("tolist")()), "['True', 'False']");
}
