// The support, group, exit and licence windows as the user meets them, and
// the main window's close button.
#include "about_fixture.h"
#include "mainprogram/startup.h"
#include "mymodule/healthGroup.h"
#include "mymodule/supportMe.h"

using namespace abouttest;

namespace {

// The one window a command opened.
std::string openedBy(const std::function<void()>& command) {
    // Windows already open are noted before the command runs, so a test that opens several in a
    // row gets the name of the newest one.
    auto before = toplevels();
    command();
    // Tk lays out a window while idle, so pending events are run here, before callers read sizes
    // and widths.
    tcl().update();
    auto now = opened(before);
    EXPECT_EQ(now.size(), 1u);
    // With no new window the failure above is recorded and an empty name is returned, because
    // front() on an empty vector is undefined.
    return now.empty() ? std::string() : now.front();
}

std::vector<std::string> captions(const std::string& frame) {
    std::vector<std::string> out;
    for (const auto& b : packed(frame)) out.push_back(cget(b, "-text"));
    return out;
}

Options inLanguage(int lang) {
    Options o;
    o.lang = lang;
    return o;
}

// The lsearch command answers -1 when the name is not in Tk's image list; -exact keeps characters
// such as * or ? in a name from acting as a pattern.
bool imageExists(const std::string& name) {
    return tcl().call({"lsearch", "-exact", tcl().callObj({"image", "names"}), name}) != "-1";
}

// This is the width on screen after layout, not a configured -width option, so events must have
// been processed first.
int width(const std::string& w) { return static_cast<int>(tcl().callObj({"winfo", "width", w}).toInt()); }

}  // namespace

// Opens the window by its command name in both languages. Chinese offers two pictures and English
// seven, and either way the first picture, 348 by 347, is the one shown at the start.
TEST(SupportWindow, ChoicesByLanguage) {
    struct Case {
        int lang;
        std::string title, greeting, exit;
        std::vector<std::string> captions;
    } cases[] = {
        {0, "帮助到您了吗？支持下我吧！", "感谢您使用Data.zerav！这是图片一。", "直接退出", {"图片一", "图片二"}},
        {1, "Did this help you? Please support me!", "Thanks for using Data.zerav! Picture 1", "Just Exit",
         {"Pic 1", "Pic 2", "Pic 3", "Pic 4", "Pic 5", "Pic 6", "Pic 7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        App app(inLanguage(c.lang));
        Browser browser;
        auto before = toplevels();
        std::string w = openedBy([&] { app.gui().CreatorInterface("Support"); });
        EXPECT_EQ(title(w), c.title);
        EXPECT_EQ(size(w), "400x420");
        EXPECT_EQ(cget(w + ".row1.hint", "-text"), c.greeting);
        EXPECT_EQ(pictureSize(w + ".row1.img"), std::make_pair(348, 347));
        EXPECT_EQ(captions(w + ".row2"), c.captions);
        EXPECT_EQ(cget(w + ".row3.exit", "-text"), c.exit);
        // the choice buttons share the row's width equally
        auto buttons = packed(w + ".row2");
        // One pixel of difference is allowed because a row need not divide evenly: 400 pixels over
        // seven buttons is 57.1, so some would be 57 wide and others 58.
        for (const auto& b : buttons) EXPECT_NEAR(width(b), width(buttons.front()), 1) << b;
        // Merely opening the window must not send the user to the browser.
        EXPECT_TRUE(browser.opened.empty());
        closeAll(before);
    }
}

// Presses the choice buttons of one window in turn and checks that caption and picture change
// together while the number of Tk images stays the same.
TEST(SupportWindow, SwitchingShowsEachPictureAtItsOwnSize) {
    App app(inLanguage(1));
    auto before = toplevels();
    std::string w = openedBy([&] { controller().Support(); });
    // Indexed by the zero-based button number, while captions count from one: choice3 must show
    // "Picture 4" at 348 by 349.
    const std::pair<int, int> sizes[] = {{348, 347}, {347, 345}, {348, 344}, {348, 349},
                                         {348, 348}, {348, 344}, {348, 343}};
    // Counted with the window open and its first picture loaded, so a switch that kept the old
    // picture would raise the number by one.
    const size_t images = tcl().callObj({"image", "names"}).list().size();
    // Covers all seven buttons out of order, and presses 3 twice so that choosing the picture
    // already shown is tried too.
    for (int i : {3, 3, 0, 6, 2, 1, 5, 4}) {
        SCOPED_TRACE(i);
        press(w + ".row2.choice" + std::to_string(i));
        EXPECT_EQ(cget(w + ".row1.hint", "-text"), "Thanks for using Data.zerav! Picture " + std::to_string(i + 1));
        EXPECT_EQ(pictureSize(w + ".row1.img"), sizes[i]);
        // Still seven buttons after the press, so a switch neither adds a second row of choices
        // nor loses any.
        EXPECT_EQ(captions(w + ".row2").size(), 7u);
        // the picture shown before is released
        EXPECT_EQ(tcl().callObj({"image", "names"}).list().size(), images);
    }
    // closed from the title bar: the window goes, its picture with it, the run goes on
    std::string shown = cget(w + ".row1.img", "-image");
    // The image name was read just before this, since a destroyed label can no longer be asked for
    // it.
    testutil::closeByWindowManager(w);
    tcl().update();
    EXPECT_FALSE(tcl().windowExists(w));
    EXPECT_TRUE(app.running());
    EXPECT_FALSE(imageExists(shown));
    closeAll(before);
}

// Opens two exit variants of the support window over a list of frames and ends the run from the
// second, with the first still open.
TEST(SupportWindow, ExitEndsTheRunWithFramesOpen) {
    App app;
    app.listFrames({"/data/销售.csv", "/data/客户.xlsx---Sheet1"});
    testutil::MessageBoxes boxes;
    auto before = toplevels();
    std::string first = openedBy([&] { controller().Support_Exit(); });
    std::string second = openedBy([&] { controller().Support_Exit(); });
    // The exit variant is 60 pixels taller than the 400x420 window that Support opens.
    EXPECT_EQ(size(first), "400x480");
    EXPECT_EQ(pictureSize(first + ".row1.img"), std::make_pair(348, 347));
    press(second + ".row3.exit");
    EXPECT_FALSE(app.running());
    EXPECT_TRUE(boxes.shown.empty());  // nothing asked, nothing saved
    closeAll(before);
}

// Opens one window by command name and one through the controller, closes the first by its button
// and checks that the second and the run are untouched.
TEST(GroupWindow, OpensByNameAndClosesOnlyItself) {
    for (int lang : {0, 1}) {
        SCOPED_TRACE(lang);
        App app(inLanguage(lang));
        auto before = toplevels();
        std::string w = openedBy([&] { app.gui().CreatorInterface("HealthGroup"); });
        std::string other = openedBy([&] { controller().HealthGroup(); });
        EXPECT_EQ(title(w), lang == 0 ? "祝福天下善良的人们都健康" : "Good health to all kind people");
        EXPECT_EQ(size(w), "500x480");
        EXPECT_EQ(cget(w + ".row1.hint", "-fg"), "Green");
        EXPECT_EQ(pictureSize(w + ".row2.img"), std::make_pair(226, 290));
        std::string button = w + ".row3.exit";
        EXPECT_EQ(cget(button, "-text"), lang == 0 ? healthGroup::kCloseCaption
                                                   : "Thank you, and good health to you! Click here to close this window");
        EXPECT_EQ(cget(button, "-bg"), "LightGreen");
        EXPECT_EQ(cget(button, "-width"), "50");
        // The name has to be read while the label still exists; it is used after the window is
        // gone.
        std::string picture = cget(w + ".row2.img", "-image");
        press(button);
        tcl().update();
        EXPECT_FALSE(tcl().windowExists(w));
        EXPECT_TRUE(tcl().windowExists(other));
        EXPECT_TRUE(app.running());
        // This holds while the other window is still open, so the two cannot be sharing one image
        // under the same name.
        EXPECT_FALSE(imageExists(picture));
        closeAll(before);
    }
}

// Creates the window directly instead of through the command, which shows its own default height
// of 320 in place of the 480 that the HealthGroup command gives.
TEST(GroupWindow, DefaultSize) {
    App app;
    auto before = toplevels();
    auto w = basePopWindow::create<healthGroup>(&controller());
    EXPECT_EQ(size(w->window()), "500x320");
    closeAll(before);
}

// Three identical windows are opened so that each way of answering has its own: a is refused, b is
// closed from the title bar, c is confirmed.
TEST(ExitWindow, YesEndsTheRunNoClosesItself) {
    for (int lang : {0, 1}) {
        SCOPED_TRACE(lang);
        App app(inLanguage(lang));
        auto before = toplevels();
        std::string a = openedBy([&] { controller().Direct_Exit(); });
        std::string b = openedBy([&] { controller().Direct_Exit(); });
        std::string c = openedBy([&] { controller().Direct_Exit(); });
        EXPECT_EQ(title(a), lang == 0 ? "退出Data.zerav" : "Exit Data.zerav");
        EXPECT_EQ(size(a), "500x200");
        EXPECT_EQ(cget(a + ".f2.content", "-text"),
                  lang == 0 ? "重要文件退出前请保存，您确定要退出吗？" : "Save important files before exiting. Exit now?");
        // Tk reads this as pixels, so the text wraps well inside the window's width of 500.
        EXPECT_EQ(cget(a + ".f2.content", "-wraplength"), "400");
        EXPECT_EQ(cget(a + ".f3.yes", "-text"), lang == 0 ? "确定" : "OK");
        EXPECT_EQ(cget(a + ".f3.no", "-text"), lang == 0 ? "取消" : "Cancel");

        press(a + ".f3.no");  // only that window goes
        EXPECT_FALSE(tcl().windowExists(a));
        EXPECT_TRUE(tcl().windowExists(b));
        testutil::closeByWindowManager(b);  // as no
        tcl().update();
        EXPECT_FALSE(tcl().windowExists(b));
        EXPECT_TRUE(app.running());
        // The run was still going after a and b closed, so it is this button alone that ends it.
        press(c + ".f3.yes");
        EXPECT_FALSE(app.running());
        closeAll(before);
    }
}

// With showAD set, closing the main window brings up the support window with its exit button;
// without it, the plain exit question. Both routes must end the run only when confirmed.
TEST(CloseButton, LeadsToTheSupportWindowOrTheExitQuestion) {
    for (bool showAD : {true, false}) {
        SCOPED_TRACE(showAD);
        Options o;
        o.showAD = showAD;
        App app(o);
        // Called before the close requests below are sent to the main window, and before the
        // snapshot that the new windows are counted against.
        on_closing(app.gui());
        auto before = toplevels();
        // closing twice gives two windows; the main window stays
        std::string first = openedBy([&] { testutil::closeByWindowManager(app.root()); });
        std::string second = openedBy([&] { testutil::closeByWindowManager(app.root()); });
        EXPECT_TRUE(app.running());
        EXPECT_EQ(title(first), showAD ? "帮助到您了吗？支持下我吧！" : "退出Data.zerav");
        EXPECT_EQ(size(first), showAD ? "400x480" : "500x200");
        // the file menu's Exit asks the same
        int exitEntry = static_cast<int>(tcl().callObj({app.gui().filemenu, "index", "end"}).toInt());
        // The entry used is the last in the menu, found by Tk's "end" index, so an entry added
        // after Exit would be invoked instead.
        std::string third = openedBy([&] { tcl().call({app.gui().filemenu, "invoke", exitEntry}); });
        EXPECT_EQ(title(third), title(first));
        // The confirming button differs by window: row3.exit in the support window, f3.yes in the
        // exit question. It is pressed in the second of three open windows.
        press(showAD ? second + ".row3.exit" : second + ".f3.yes");
        EXPECT_FALSE(app.running());
        closeAll(before);
    }
}

TEST(AboutCommand, SupportWindowInChineseBrowserOtherwise) {
    for (int lang : {0, 1}) {
        SCOPED_TRACE(lang);
        App app(inLanguage(lang));
        Browser browser;
        auto before = toplevels();
        // The helper openedBy is not used here because it expects exactly one new window, and in
        // English there must be none.
        app.gui().CreatorInterface("AboutMe");
        tcl().update();
        auto now = opened(before);
        if (lang == 0) {
            // Stops the test when the window is missing, as now[0] is read next.
            ASSERT_EQ(now.size(), 1u);
            EXPECT_EQ(title(now[0]), "帮助到您了吗？支持下我吧！");
            EXPECT_EQ(size(now[0]), "400x420");
            EXPECT_TRUE(browser.opened.empty());
        } else {
            EXPECT_TRUE(now.empty());
            EXPECT_EQ(browser.opened, std::vector<std::string>{controller().mypaypal});
        }
        closeAll(before);
    }
}

// Each case gives a file's content and the text expected in the window: both CR LF and a lone CR
// must become one line feed, while a byte-order mark is kept.
TEST(LicenceWindow, ShowsTheFileAsText) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string file;
        std::string shown;
    } cases[] = {
        {"Windows line ends and lone carriage returns", "MIT License\r\n\r\nCopyright\rline three\r\n",
         "MIT License\n\nCopyright\nline three\n"},
        {"a byte-order mark stays", bom + "许可声明\n", bom + "许可声明\n"},
        {"an empty file", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Options o;
        o.license = c.file;
        App app(o);
        auto before = toplevels();
        std::string w = openedBy([&] { app.gui().CreatorInterface("License"); });
        EXPECT_EQ(title(w), "License");
        EXPECT_EQ(size(w), "500x400");
        EXPECT_EQ(cget(w + ".text", "-wrap"), "word");
        // A Tk text widget adds a newline of its own at the end; "end-1c" leaves that one out, so
        // a final newline seen here comes from the file.
        EXPECT_EQ(tcl().call({w + ".text", "get", "1.0", "end-1c"}), c.shown);
        EXPECT_EQ(cget(w + ".close", "-text"), "Close");
        press(w + ".close");
        EXPECT_FALSE(tcl().windowExists(w));
        closeAll(before);
    }
}

TEST(LicenceWindow, UnreadableFileLeavesAnEmptyWindow) {
    // The bad bytes fail in different ways: E9 needs two continuation bytes but meets "t", ED A0
    // 80 would be the surrogate U+D800, and C0 AF spells "/" in two bytes where one is required.
    struct Case {
        const char* what;
        bool present;
        std::string file;
    } cases[] = {
        {"no licence file", false, ""},
        {"not UTF-8", true, "Licence \xE9t\xE9\n"},
        {"a surrogate encoded in UTF-8", true, "a\xED\xA0\x80z"},
        {"an overlong form", true, "a\xC0\xAFz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        App app;
        if (!c.present)
            std::remove("license.txt");
        else
            testutil::writeFile("license.txt", c.file);
        // The licence file is removed or overwritten after App is made, and the command runs only
        // now, so it meets the changed state.
        auto before = toplevels();
        // The command throws after its window is up. It is called directly because the exception
        // would leave openedBy before the new window could be collected.
        EXPECT_THROW(controller().License(), std::runtime_error);
        tcl().update();
        auto now = opened(before);
        ASSERT_EQ(now.size(), 1u);
        const std::string w = now[0];
        EXPECT_EQ(size(w), "500x400");
        EXPECT_EQ(tcl().call({w + ".text", "get", "1.0", "end-1c"}), "");
        // The error concerns the licence alone: the run goes on and the empty window can still be
        // closed by its button.
        EXPECT_TRUE(app.running());
        press(w + ".close");
        EXPECT_FALSE(tcl().windowExists(w));
        closeAll(before);
    }
}
