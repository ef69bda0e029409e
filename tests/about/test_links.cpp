// The update reminder and the site links: no window is drawn; the clock, the
// question box and the browser are the test's.
#include <chrono>

#include "about_fixture.h"
#include "mainprogram/startup.h"
#include "mycore/mySetting.h"

using namespace abouttest;
using namespace std::chrono;

namespace {

// The reminder date of the build settings, and a controller whose clock the
// test sets.
struct Reminder {
    GuiPandasDataCreator& ctl = controller();
    system_clock::time_point due;
    // Copied before the constructor body changes lasttime, since members are initialised first;
    // the destructor puts this copy back.
    MainFunctions saved = ctl.my_mainfunctions;
    Reminder() {
        // Taken from the build settings, so the cases below stay right when the configured date
        // changes.
        ctl.my_mainfunctions.lasttime = parseLocalTime(mySettingConfig::last_time, mySettingConfig::last_time_format);
        due = system_clock::from_time_t(ctl.my_mainfunctions.lasttime);
    }
    ~Reminder() {
        ctl.my_mainfunctions = saved;
        // The controller outlives the test, so a fixed clock left here would reach the tests that
        // follow.
        ctl.now = [] { return system_clock::now(); };
    }
    void at(system_clock::time_point t) {
        // The time is captured by value: the function stays in the controller after at() has
        // returned.
        ctl.now = [t] { return t; };
    }
};

}  // namespace

TEST(UpdateReminder, AsksOnlyOnceTheDateHasPassed) {
    Reminder r;
    Settings s(0);
    struct Case {
        const char* what;
        system_clock::duration offset;
        bool asks;
    } cases[] = {
        {"a day before", -hours(24), false},
        {"the very instant", system_clock::duration::zero(), false},
        {"one microsecond later", duration_cast<system_clock::duration>(microseconds(1)), true},
        {"a day later", hours(24), true},
    };
    // The limit is strict: at an offset of zero nothing is asked, one microsecond later it is. The
    // comparison therefore has to keep fractions of a second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r.at(r.due + c.offset);
        testutil::MessageBoxes boxes;
        boxes.answers = {"no"};
        Browser browser;
        // The answer is "no" in each round, yet true is expected when the question appears: the
        // result says that it was asked, not what was chosen.
        EXPECT_EQ(r.ctl.hintToUpdate(), c.asks);
        // Must be an ASSERT, because shown[0] is read next and does not exist if no box came up.
        ASSERT_EQ(boxes.shown.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(boxes.shown[0].type, "yesno");
            EXPECT_EQ(boxes.shown[0].title, "更新版本");
            EXPECT_EQ(boxes.shown[0].message, "版本已经落后，马上获取最新版本？");
        }
        EXPECT_TRUE(browser.opened.empty());
    }
}

TEST(UpdateReminder, YesOpensTheSiteInTheInterfaceLanguage) {
    Reminder r;
    Settings s(1);
    r.at(r.due + hours(1));
    testutil::MessageBoxes boxes;
    boxes.answers = {"yes"};
    Browser browser;
    EXPECT_TRUE(r.ctl.hintToUpdate());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Update Version");
    EXPECT_EQ(browser.opened, std::vector<std::string>{r.ctl.mysite});
}

TEST(SiteLinks, OtherSiteByLanguage) {
    const std::map<std::string, std::string> both = {{"0", "https://zh.example.com/"}, {"1", "https://en.example.com/"}};
    struct Case {
        int lang;
        std::vector<std::string> opened;
    } cases[] = {{0, {"https://zh.example.com/"}}, {1, {"https://en.example.com/"}}, {2, {}}};
    // Language 0 picks the entry "0" and language 1 the entry "1"; language 2 opens nothing and
    // does not throw, although the map has no entry for it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        Settings s(c.lang);
        Browser browser;
        controller().popOtherSite(both);
        EXPECT_EQ(browser.opened, c.opened);
    }
    // The entry of the interface's language missing: a failure, and nothing opens.
    Settings s(1);
    Browser browser;
    EXPECT_THROW(controller().popOtherSite({{"0", "https://zh.example.com/"}}), std::out_of_range);
    EXPECT_TRUE(browser.opened.empty());
}

TEST(SiteLinks, MySiteAndAboutOutsideChinese) {
    Settings s(1);
    Browser browser;
    auto& ctl = controller();
    ctl.popMySite();
    ctl.About();
    // One recorder serves both calls, so this checks the order too: first popMySite(), then
    // About().
    EXPECT_EQ(browser.opened, (std::vector<std::string>{mySettingConfig::mysite, mySettingConfig::mypaypal}));
}
