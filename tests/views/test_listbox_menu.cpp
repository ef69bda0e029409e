// The file-list menu: the rename entry asks for a new name, proposing the
// row's text, and calls its owner with the stored name and the typed text;
// cancelling, closing the prompt or having no selected row calls nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "mymodule/ListboxAction.h"
#include "views/views_util.h"

using viewtest::TestWindow;

namespace {

// Answers only the two texts the menu needs, in English, and hands every other lookup back its
// default d. A text fixed inside the menu instead of looked up would therefore show in the test
// that uses this class.
class EnglishTexts : public TextLookup {
public:
    std::string getLanguageWord(const std::string& sec, const std::string& item, const std::string& d = "") const override {
        if (sec == "Listbox_Menu" && item == "menu_name") return "Rename";
        if (sec == "Listbox_Menu" && item == "menu_note") return "Enter a new name";
        return d;
    }
};

// Each test gets a listbox of three rows and builds its own menu on it. The answer to a prompt has
// to be arranged before choose(), because the prompt is shown and answered while the menu entry is
// still being invoked; afterwards the tests read what calls, prompts, titles and proposed have
// gathered.
class FileListMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testutil::ensureTk());
        window = std::make_unique<TestWindow>(300, 200);
        list = window->frame + ".files";
        auto& tcl = tk::Interp::get();
        tcl.call({"listbox", list});
        tcl.call({"pack", list, "-fill", "both", "-expand", 1});
        // Tests refer to these rows by index, 0 to 2. The last one holds brackets and a dollar
        // sign, which Tcl would substitute if the text were ever evaluated as a script instead of
        // passed as a value.
        for (const char* row : {"sales.csv", "人口(万).xlsx---Sheet1", "[exec rm] $x.csv"}) tcl.call({list, "insert", "end", row});
        TestWindow::settle();
    }
    void TearDown() override {
        menu.reset();
        auto& tcl = tk::Interp::get();  // no prompt finder may outlive the test
        for (const auto& id : tcl.callObj({"after", "info"}).list()) tcl.tryCall({"after", "cancel", id});
    }

    // The name handed over here is the stored one and may differ from the row's text, which lets a
    // test tell the two apart. The callback writes into the fixture, so the menu must not run it
    // after the fixture is gone.
    void build(const std::string& name, const TextLookup& texts) {
        menu = std::make_unique<ListboxMenu>(
            texts, list,
            ListboxMenu::Params{[this](const std::string& n, const std::string& typed) { calls.emplace_back(n, typed); }, name},
            std::vector<tk::Arg>{"-tearoff", 0});
    }

    // Answers the prompt once it shows: fills its entry (unless nullopt) and
    // presses the button named ("ok", "cancel"), or does what `act` says.
    void whenPromptShows(std::function<void(const std::string& top)> act) {
        auto& tcl = tk::Interp::get();
        auto tries = std::make_shared<int>(0);
        // Holds the name of the Tcl command, so that the command can schedule itself again. It is
        // filled as soon as createCommand returns, before the event loop can run the first look.
        auto self = std::make_shared<std::string>();
        *self = tcl.createCommand([this, act, tries, self](const tk::Args&) -> std::string {
            auto& tcl = tk::Interp::get();
            // The prompt is a toplevel created as a child of the listbox. It counts only once
            // mapped, since a window exists for a while before it is on screen.
            for (const auto& w : tcl.callObj({"winfo", "children", list}).list())
                if (tcl.call({"winfo", "class", w}) == "Toplevel" && tcl.call({"winfo", "ismapped", w.str()}) == "1") {
                    // Everything is recorded before act runs, because act normally closes the
                    // window and its title and entry go with it.
                    prompts.push_back(w.str());
                    titles.push_back(tcl.call({"wm", "title", w.str()}));
                    proposed.push_back(tcl.call({w.str() + ".entry", "get"}));
                    act(w.str());
                    // never leave a prompt waiting: that would hang the test
                    tcl.call({"after", 1000, std::vector<std::string>{"destroy", w.str()}});
                    return {};
                }
            // Looks up to 200 times, 10 ms apart, so for about two seconds, then stops without
            // reporting a failure. The test's own expectations must notice a prompt that never
            // came.
            if (++*tries < 200) tcl.call({"after", 10, *self});
            return {};
        });
        tcl.call({"after", 10, *self});
    }
    void answer(const std::optional<std::string>& text, const std::string& button) {
        whenPromptShows([text, button](const std::string& top) {
            auto& tcl = tk::Interp::get();
            // nullopt and an empty string differ: the first confirms the proposal untouched, the
            // second clears the entry and confirms nothing typed. Without the delete, the text
            // would land in front of the proposal.
            if (text) {
                tcl.call({top + ".entry", "delete", 0, "end"});
                tcl.call({top + ".entry", "insert", 0, *text});
            }
            tcl.call({top + "." + button, "invoke"});
        });
    }
    void select(int row) {
        auto& tcl = tk::Interp::get();
        // Setting a listbox selection adds to the rows already selected, so the old one is cleared
        // first. A negative row leaves nothing selected.
        tcl.call({list, "selection", "clear", 0, "end"});
        if (row >= 0) tcl.call({list, "selection", "set", row});
    }
    void choose() { tk::call({menu->path(), "invoke", "end"}); }  // the menu's entry, as a click on it runs it

    testutil::DefaultTexts chinese;
    std::unique_ptr<TestWindow> window;
    std::string list;
    std::unique_ptr<ListboxMenu> menu;
    std::vector<std::pair<std::string, std::string>> calls;
    // These three grow together, one element for each prompt found, so equal indexes mean the same
    // prompt.
    std::vector<std::string> prompts, titles, proposed;
};

TEST_F(FileListMenu, RenameCallsTheOwnerWithTheStoredNameAndTheTextAsTyped) {
    struct Case {
        std::optional<std::string> typed;  // nullopt: the proposal left as it is
        std::string received;
    } cases[] = {
        {std::nullopt, "sales.csv"},           // unchanged: the row's text, not the stored full name
        {"  new name.csv  ", "  new name.csv  "},  // spaces kept
        {"", ""},                                // empty
        {"汇总 [1] $y", "汇总 [1] $y"},
    };
    for (const auto& c : cases) {
        // Cleared each round so that the count of one below belongs to this case alone. The prompt
        // records are not cleared, which is why the checks after the loop look at back().
        calls.clear();
        select(0);
        build("D:/data/sales.csv", chinese);
        answer(c.typed, "ok");
        choose();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, "D:/data/sales.csv");
        EXPECT_EQ(calls[0].second, c.received);
    }
    EXPECT_EQ(proposed.back(), "sales.csv");
    EXPECT_EQ(titles.back(), "修改名称");
    EXPECT_EQ(tk::call({list, "curselection"}), "0");  // the selection is untouched
}

TEST_F(FileListMenu, CancelCloseOrEscapeCallNothing) {
    auto& tcl = tk::Interp::get();
    const std::function<void(const std::string&)> ways[] = {
        [](const std::string& top) { tk::call({top + ".cancel", "invoke"}); },
        [](const std::string& top) {  // the window's close button
            // Asked without a script, wm protocol returns the handler that is set; running it does
            // what the window manager's close button would do.
            std::string handler = tk::call({"wm", "protocol", top, "WM_DELETE_WINDOW"});
            tk::call({handler});
        },
        [](const std::string& top) {
            // Tk delivers key events to the window with the focus, so the entry must really have
            // it before the key is generated.
            tk::call({"focus", "-force", top + ".entry"});
            tk::Interp::get().update();
            tk::call({"event", "generate", top + ".entry", "<Escape>"});
        },
    };
    select(1);
    for (const auto& way : ways) {
        build("C:/人口(万).xlsx---Sheet1", chinese);
        whenPromptShows(way);
        choose();
    }
    // Shows that a prompt did appear for each of the three ways; otherwise the empty calls would
    // prove nothing.
    EXPECT_EQ(prompts.size(), 3u);
    EXPECT_TRUE(calls.empty());
    for (const auto& p : prompts) EXPECT_FALSE(tcl.windowExists(p));
    // Return in the entry confirms
    build("C:/人口(万).xlsx---Sheet1", chinese);
    whenPromptShows([](const std::string& top) {
        tk::call({"focus", "-force", top + ".entry"});
        tk::Interp::get().update();
        tk::call({"event", "generate", top + ".entry", "<Return>"});
    });
    choose();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, "人口(万).xlsx---Sheet1");
}

TEST_F(FileListMenu, NoSelectedRowAsksNothing) {
    select(-1);
    build("D:/data/sales.csv", chinese);
    // Called directly, with no answer arranged: the method must return by itself, without opening
    // a prompt.
    menu->rename_item();
    EXPECT_TRUE(calls.empty());
    for (const auto& w : tk::Interp::get().callObj({"winfo", "children", list}).list())
        EXPECT_NE(tk::call({"winfo", "class", w}), "Toplevel");
}

TEST_F(FileListMenu, TextsComeFromTheOwnersLookUp) {
    EnglishTexts english;
    select(2);
    build("/tmp/[exec rm] $x.csv", english);
    auto& tcl = tk::Interp::get();
    // Index 0 is the rename entry only because tear-off is disabled; a tear-off line would take
    // that index.
    EXPECT_EQ(tcl.call({menu->path(), "entrycget", 0, "-label"}), "Rename");
    EXPECT_EQ(tcl.call({menu->path(), "cget", "-tearoff"}), "0");
    EXPECT_EQ(tcl.call({menu->path(), "index", "end"}), "0");  // one entry
    std::string note;
    whenPromptShows([&note](const std::string& top) {
        // Read before pressing ok, which closes the prompt. The lambda writes to a local by
        // reference, so choose() must finish before the test returns.
        note = tk::call({top + ".label", "cget", "-text"});
        tk::call({top + ".ok", "invoke"});
    });
    choose();
    EXPECT_EQ(titles.back(), "Rename");
    EXPECT_EQ(note, "Enter a new name");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "/tmp/[exec rm] $x.csv");
    EXPECT_EQ(calls[0].second, "[exec rm] $x.csv");
}

TEST_F(FileListMenu, TheCallbackMayDropTheMenu) {
    select(0);
    // The callback destroys the menu while the menu's own command is still running, so the menu's
    // code must not touch the object once the callback has been called.
    menu = std::make_unique<ListboxMenu>(chinese, list,
                                         ListboxMenu::Params{[this](const std::string& n, const std::string& t) {
                                                                 // n and t are references, so they are used before
                                                                 // the reset, which may end whatever they refer to.
                                                                 calls.emplace_back(n, t);
                                                                 menu.reset();  // as an owner refreshing its list may
                                                             },
                                                             "D:/data/sales.csv"});
    answer("x.csv", "ok");
    choose();
    EXPECT_EQ(menu, nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, "x.csv");
}

TEST_F(FileListMenu, ACallbackIsRequired) {
    // nullptr makes an empty std::function, which the constructor must refuse at once rather than
    // fail at the first rename.
    EXPECT_THROW(ListboxMenu(chinese, list, ListboxMenu::Params{nullptr, "x"}), std::invalid_argument);
}

TEST_F(FileListMenu, PostedAtThePointer) {
    select(0);
    build("D:/data/sales.csv", chinese);
    menu->post(40, 50);
    TestWindow::settle();
    auto& tcl = tk::Interp::get();
    EXPECT_EQ(tcl.call({"winfo", "ismapped", menu->path()}), "1");
    EXPECT_EQ(tcl.call({"winfo", "rootx", menu->path()}), "40");
    // A posted menu may hold the grab, which would keep pointer events from other windows, so it
    // is taken down and released here.
    tcl.call({menu->path(), "unpost"});
    tcl.tryCall({"grab", "release", menu->path()});
    TestWindow::settle();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
