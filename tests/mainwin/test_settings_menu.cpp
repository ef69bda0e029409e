// Engine, language and display-mode changes as the user makes them, the exit
// entry, and the developer self-test buttons.
#include <algorithm>
#include <filesystem>

#include "common/testutil.h"
#include "mainwin_fixture.h"
#include "mainprogram/catalogue_update.h"
#include "recorder.h"

using namespace mainwin_test;

namespace {

// Presses menu entries and buttons of a real main window and checks what the user would notice:
// the boxes shown, the saved config.ini, and which windows and views still exist. In most tests a
// Boxes object stands between the window and the user: it hands out the queued answers and records
// what was shown, so it has to exist before the press. A test that expects no change reads
// config.ini before the press and compares the whole text after it. Where a change is expected,
// configLine picks out the one saved line. Options sets the starting engine, language or mode and
// is filled in before the window is built.
std::string configLine(const MainWindow& w, const std::string& key) {
    std::string text = testutil::readFile(w.dir() + "/config.ini");
    // The newline in front ties the key to the start of a line, and the " = " behind it keeps a
    // longer key with the same beginning from matching. A key on the very first line of the file
    // is therefore not found and gives "".
    auto p = text.find("\n" + key + " = ");
    if (p == std::string::npos) return "";
    // p is the newline before the key, so the search for the line's end starts one further on;
    // from p it would find that same newline again. With "\ncore = V\n" p is 0 and e is 9, and the
    // 8 characters from 1 are "core = V".
    auto e = text.find('\n', p + 1);
    // On a last line without a newline e is npos; the length is then far too large and substr cuts
    // it at the end of the text.
    return text.substr(p + 1, e - p - 1);
}

// Covers the three outcomes of an engine entry: the current engine gives one notice and no
// question, a cancelled question leaves file and window alone, and a confirmed one saves the
// engine and closes the window.
TEST(SettingsMenu, EngineEntries) {
    struct Case {
        int entry;             // 1 P, 2 V, 3 X (0 is the tear-off)
        std::vector<std::string> answers;
        std::string savedCore;  // "" = the file is not written
        bool closed;
    } cases[] = {{1, {}, "", false}, {3, {"cancel"}, "", false}, {2, {"ok", "ok"}, "V", true}};
    for (const auto& c : cases) {
        // A new window for each case, because the confirmed change destroys its window and
        // rewrites config.ini.
        MainWindow w;  // engine P
        Boxes boxes;
        // The confirmed case queues two answers, since a question comes first and the success
        // message last.
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        std::string before = testutil::readFile(w.dir() + "/config.ini");
        w.pressEntry(w.gui().coremenu, c.entry);
        auto& tcl = tk::Interp::get();
        EXPECT_EQ(tcl.windowExists(w.root()), !c.closed) << c.entry;
        if (c.savedCore.empty()) {
            EXPECT_EQ(testutil::readFile(w.dir() + "/config.ini"), before);
        } else {
            EXPECT_EQ(configLine(w, "core"), "core = " + c.savedCore);
        }
        // Stops the test here if no box came up, as the checks below index the first and last
        // entries.
        ASSERT_FALSE(boxes.shown.empty());
        if (c.entry == 1) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].title, "更改提醒");
            EXPECT_EQ(boxes.shown[0].message, "请选择不同的内核");
        } else {
            EXPECT_EQ(boxes.shown[0].type, "okcancel");
            EXPECT_EQ(boxes.shown[0].title, "更改内核提醒");
        }
        if (c.closed) {
            EXPECT_EQ(boxes.shown.back().message, "内核更改成功，请重新打开应用！");
        }
    }
}

// Choosing the current language gives a notice and changes nothing, so the same window can go on
// to the real change. The second half makes the change in the other direction, from 1 to 0, in a
// window that starts in English.
TEST(SettingsMenu, LanguageEntries) {
    {
        MainWindow w;  // Chinese
        Boxes boxes;
        std::string before = testutil::readFile(w.dir() + "/config.ini");
        w.pressEntry(w.gui().langmenu, 1);  // 中文
        EXPECT_EQ(testutil::readFile(w.dir() + "/config.ini"), before);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].message, "请选择不同的语言");
        EXPECT_TRUE(tk::Interp::get().windowExists(w.root()));
        w.pressEntry(w.gui().langmenu, 2);  // English: saved, no question, the window closes
        EXPECT_EQ(configLine(w, "lang"), "lang = 1");
        // The record keeps growing over both presses: one box from the refused choice, one from
        // the change.
        ASSERT_EQ(boxes.shown.size(), 2u);
        // The title is already English although this window started in Chinese.
        EXPECT_EQ(boxes.shown[1].title, "Change OK");
        EXPECT_FALSE(tk::Interp::get().windowExists(w.root()));
    }
    Options o;
    o.lang = 1;
    MainWindow w(o);
    Boxes boxes;
    w.pressEntry(w.gui().langmenu, 1);
    EXPECT_EQ(configLine(w, "lang"), "lang = 0");
}

// The exit entry opens one of two windows, depending on showAD, and the main window goes only when
// the button in that window is pressed.
TEST(SettingsMenu, ExitAsksTheCloseQuestion) {
    controller();  // Tk started
    auto& tcl = tk::Interp::get();
    // Lists the direct children of "." whose class is Toplevel. Taken before and after the press,
    // the difference is the window that the entry opened, without knowing its path beforehand.
    auto toplevels = [&] {
        std::vector<std::string> out;
        for (const auto& c : tcl.callObj({"winfo", "children", "."}).list())
            if (tcl.call({"winfo", "class", c}) == "Toplevel") out.push_back(c.str());
        return out;
    };
    for (bool ad : {true, false}) {
        Options o;
        o.showAD = ad;
        MainWindow w(o);
        Boxes boxes;
        // The exit entry is the last one, so its index is asked of the menu and does not depend on
        // how many entries come before it.
        int exitEntry = static_cast<int>(tcl.callObj({w.gui().filemenu, "index", "end"}).toInt());
        auto before = toplevels();
        w.pressEntry(w.gui().filemenu, exitEntry);
        // Lets Tk handle its pending events before the windows are listed again.
        tcl.update();
        std::vector<std::string> opened;
        for (const auto& t : toplevels())
            if (std::find(before.begin(), before.end(), t) == before.end()) opened.push_back(t);
        // the support window with its exit button, or the exit question
        ASSERT_EQ(opened.size(), 1u);
        // The question is a toplevel of its own and not a message box, so the recorder stays
        // empty.
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(tcl.call({"wm", "title", opened[0]}), ad ? "帮助到您了吗？支持下我吧！" : "退出Data.zerav");
        EXPECT_TRUE(tcl.windowExists(w.root()));
        // The two windows hold their exit button under different paths.
        tcl.call({opened[0] + (ad ? ".row3.exit" : ".f3.yes"), "invoke"});
        EXPECT_FALSE(tcl.windowExists(w.root()));
        // Removes the opened window if it is still there, so the next round starts without it.
        tcl.tryCall({"destroy", opened[0]});
    }
}

// "更新工具" runs the catalogue update: here against addresses that are not
// HTTPS, so it fails at once and says so; the local catalogues stay.
TEST(SettingsMenu, CatalogueUpdateEntry) {
    MainWindow w;
    auto& tcl = tk::Interp::get();
    // The settings are shared by the whole program: this is a copy, put back once the entry has
    // run.
    catalogue::UpdateSettings saved = catalogue::updateSettings();
    catalogue::updateSettings().tools_url = "http://127.0.0.1:9/tools_map.json";
    catalogue::updateSettings().regex_url = "http://127.0.0.1:9/regex_map.json";
    // The local files are those in this window's folder, so the comparison at the end looks at the
    // file the update would replace.
    catalogue::updateSettings().tools_file = w.dir() + "/mydata/tools_map.json";
    catalogue::updateSettings().regex_file = w.dir() + "/mydata/regex_map.json";
    std::string before = testutil::readFile(w.dir() + "/mydata/tools_map.json");
    std::string title;
    // There is no Boxes object here, so a real Tk message box opens. This command finds it by its
    // path under the main window, notes the title and presses OK.
    std::string answer = tcl.createCommand([&](const tk::Args&) -> std::string {
        std::string box = w.root() + ".__tk__messagebox";
        if (!tcl.windowExists(box)) return {};
        title = tcl.call({"wm", "title", box});
        tcl.call({box + ".ok", "invoke"});
        return {};
    });
    // Has to be scheduled before the press: the box holds up pressEntry until it is answered, and
    // the timer fires from the event loop that runs meanwhile.
    tcl.call({"after", 300, answer});
    w.pressEntry(w.gui().settingmenu, 1);
    catalogue::updateSettings() = saved;
    tcl.deleteCommand(answer);
    EXPECT_EQ(title, "更新失败");
    EXPECT_EQ(testutil::readFile(w.dir() + "/mydata/tools_map.json"), before);
}

TEST(DisplayMode, SwitchToTheGridIsConfirmedAndSaved) {
    MainWindow w;  // P, ScrollWithText
    Boxes boxes;
    myGUI& g = w.gui();
    // Kept to compare identity: after a cancel the view must be the same object, not a new one
    // that looks alike.
    const auto* view = g.open_Text.get();
    ASSERT_NE(view, nullptr);
    // One answer for the first press; the second press finds the queue empty and its box counts as
    // OK.
    boxes.answers = {"cancel"};
    std::string before = testutil::readFile(w.dir() + "/config.ini");
    w.press(g.command_button_pandas_mode);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, "okcancel");
    EXPECT_EQ(boxes.shown[0].message, "模式即将更改，建议重要文件请先保存，您确定要更改吗？");
    EXPECT_EQ(g.open_Text.get(), view);
    EXPECT_FALSE(g.open_Grid);
    EXPECT_EQ(testutil::readFile(w.dir() + "/config.ini"), before);

    w.press(g.command_button_pandas_mode);  // OK
    // Of the two views just one is held at a time, so the text view must be gone when the grid
    // exists.
    EXPECT_FALSE(g.open_Text);
    ASSERT_TRUE(g.open_Grid);
    EXPECT_EQ(g.edit_mode, "EditPandasTable");
    // The button names the mode it leads to, not the current one: with the grid shown it offers
    // the quick view.
    EXPECT_EQ(w.text(g.command_button_pandas_mode), "快显模式");
    EXPECT_EQ(configLine(w, "edit_mode"), "edit_mode = EditPandasTable");
    EXPECT_EQ(w.packed(g.framecontentleft_text_root), std::vector<std::string>{g.framecontentleft_text});
    // Comparing the full list also shows that no widget of the old view is still packed.
    EXPECT_EQ(w.packed(g.framecontentleft_text), std::vector<std::string>{g.open_Grid->path()});
}

TEST(DisplayMode, SwitchBackToTheTextViewIsConfirmedAndSaved) {
    Options o;
    o.edit_mode = "EditPandasTable";
    MainWindow w(o);
    Boxes boxes;
    myGUI& g = w.gui();
    ASSERT_TRUE(g.open_Grid);
    EXPECT_FALSE(g.open_Text);
    EXPECT_EQ(w.text(g.command_button_pandas_mode), "快显模式");
    w.listFrames({"b", "a"});
    g.open_Status_Contents["a"] = {"history"};
    g.open_Columns_Contents_Order["a"] = {};
    // Position 1 in the list b, a is frame "a", whose status holds "history". The text view must
    // show that again after the switch.
    w.pick(1);

    boxes.answers = {"cancel"};
    std::string before = testutil::readFile(w.dir() + "/config.ini");
    const auto* view = g.open_Grid.get();
    w.press(g.command_button_pandas_mode);
    EXPECT_EQ(boxes.shown.back().title, "模式更改提醒");
    EXPECT_EQ(boxes.shown.back().type, "okcancel");
    EXPECT_EQ(g.open_Grid.get(), view);
    EXPECT_EQ(w.text(g.command_button_pandas_mode), "快显模式");
    EXPECT_EQ(testutil::readFile(w.dir() + "/config.ini"), before);

    w.press(g.command_button_pandas_mode);  // OK
    EXPECT_FALSE(g.open_Grid);
    ASSERT_TRUE(g.open_Text);
    EXPECT_EQ(g.edit_mode, "ScrollWithText");
    EXPECT_EQ(w.text(g.command_button_pandas_mode), "编辑模式");
    EXPECT_EQ(configLine(w, "edit_mode"), "edit_mode = ScrollWithText");
    // the new view sits where the old one was, and shows the selected frame again
    EXPECT_EQ(w.packed(g.framecontentleft_text_root), std::vector<std::string>{g.framecontentleft_text});
    EXPECT_EQ(tk::call({g.open_Status, "get", "1.0", "end-1c"}), ">>>history\n\n");
    // The order counts here: a new view packed at the end would land below the status area.
    EXPECT_EQ(w.packed(g.framecontentleft),
              (std::vector<std::string>{g.row_column_container, g.framecontentleft_text_root,
                                        g.framecontentleft_text_status}));
}

TEST(DisplayMode, OtherEnginesAskAndChangeNothing) {
    Options o;
    o.core = "V";
    MainWindow w(o);
    Boxes boxes;
    std::string before = testutil::readFile(w.dir() + "/config.ini");
    // Calls the handler directly. No answer is queued, so the question counts as OK, and the mode
    // and the file must stay as they are even so.
    w.gui().ModifyEditMode();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, "okcancel");
    EXPECT_EQ(w.gui().edit_mode, "ScrollWithText");
    EXPECT_EQ(testutil::readFile(w.dir() + "/config.ini"), before);
}

TEST(SelfTest, ButtonsReportTheTester) {
    Options o;
    o.test = "True";
    MainWindow w(o);
    Boxes boxes;
    myGUI& g = w.gui();
    // without the component: said so in the failure box
    w.press(g.top_test_open_files_button);
    w.press(g.top_test_create_files_button);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].title, "打开文件测试失败");
    EXPECT_EQ(boxes.shown[1].title, "创建/保存文件测试失败");
    EXPECT_NE(boxes.shown[1].message.find("mytest"), std::string::npos);

    testutil::TempDir mod;
    std::filesystem::create_directories(mod.file("mytest"));
    testutil::writeFile(mod.file("mytest/__init__.py"), "");
    // One method reports OK and the other does not, and the failing one appends the core it was
    // constructed with. The "P" in the last message thus shows that the engine's name reaches the
    // tester.
    testutil::writeFile(mod.file("mytest/test_open_save.py"),
                        "class TestOpenSave:\n"
                        "    def __init__(self, core):\n        self.core = core\n"
                        "    def test_CreateFiles(self):\n        return {'result': 'OK', 'info': ''}\n"
                        "    def test_Open_Files(self):\n        return {'result': 'bad', 'info': '缺少文件' + self.core}\n");
    py::module_ sys = py::module_::import("sys");
    // The folder goes to the front of the search path after its files are written, so the next
    // press can import the package.
    sys.attr("path").attr("insert")(0, mod.str());
    boxes.shown.clear();
    w.press(g.top_test_create_files_button);
    w.press(g.top_test_open_files_button);
    // Path and modules belong to the interpreter that the tests share. Both are cleaned before the
    // checks, so a failed ASSERT cannot leave them behind; pop with None accepts a module that was
    // not loaded.
    sys.attr("path").attr("remove")(mod.str());
    sys.attr("modules").attr("pop")("mytest.test_open_save", py::none());
    sys.attr("modules").attr("pop")("mytest", py::none());
    ASSERT_EQ(boxes.shown.size(), 2u);
    // The buttons were pressed in the other order this time, so the first box is the one about
    // creating files.
    EXPECT_EQ(boxes.shown[0].title, "创建/保存文件测试成功");
    EXPECT_EQ(boxes.shown[0].message, "test_CreateFiles 创建/保存文件测试成功");
    EXPECT_EQ(boxes.shown[1].icon, "info");
    EXPECT_EQ(boxes.shown[1].title, "打开文件测试失败");
    EXPECT_EQ(boxes.shown[1].message, "缺少文件P");
}

}  // namespace
