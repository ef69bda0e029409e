// The Tk host and start-up under a display: list-built commands, callbacks
// that fail, colours, the window title and its centred geometry, and the
// program itself started in a folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/guitest.h"
#include "common/testutil.h"
#include "mainprogram/mygui.h"
#include "myutil/tk.h"

using testutil::TempDir;

namespace {

TEST(TkHost, UserTextStaysText) {
    ASSERT_TRUE(testutil::ensureTk());
    auto& tcl = tk::Interp::get();
    const std::string nasty = "[exec touch /tmp/zerav-injected] $env(HOME) {unbalanced \\";
    std::string lbl = tcl.newPath(".", "lbl");
    tcl.call({"label", lbl, "-text", nasty});
    EXPECT_EQ(tcl.call({lbl, "cget", "-text"}), nasty);
    EXPECT_FALSE(std::filesystem::exists("/tmp/zerav-injected"));
    tcl.setVar("zerav_v", nasty);
    EXPECT_EQ(tcl.getVar("zerav_v"), nasty);
    std::vector<std::string> items{"a b", "[x]", "{"};
    auto back = tcl.callObj({"list", items}).list();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].list().size(), 3u);
    tcl.call({"destroy", lbl});
}

TEST(TkHost, FailingCallbacksAndBackgroundErrorsGoToStandardError) {
    ASSERT_TRUE(testutil::ensureTk());
    auto& tcl = tk::Interp::get();
    int calls = 0;
    std::string cmd = tcl.createCommand([&](const tk::Args&) -> std::string {
        ++calls;
        throw std::runtime_error("boom from C++");
    });
    std::string pycmd = tcl.createCommand([&](const tk::Args&) -> std::string {
        ++calls;
        py::exec("raise ValueError('boom from Python')");
        return {};
    });
    testutil::CaptureFd err(2);
    tcl.call({"after", "0", cmd});
    tcl.call({"after", "0", pycmd});
    tcl.call({"after", "0", "error {boom from Tcl}"});
    for (int i = 0; i < 20; ++i) tcl.update();
    std::string text = err.text();
    EXPECT_EQ(calls, 2);
    EXPECT_NE(text.find("boom from C++"), std::string::npos) << text;
    EXPECT_NE(text.find("ValueError: boom from Python"), std::string::npos) << text;
    EXPECT_NE(text.find("boom from Tcl"), std::string::npos) << text;
    // no error dialog was opened
    EXPECT_FALSE(tcl.windowExists(".bgerrorDialog"));
}

TEST(TkHost, WindowsColoursAreMappedAndUnknownOnesIgnored) {
    ASSERT_TRUE(testutil::ensureTk());
    auto& tcl = tk::Interp::get();
    std::string f = tcl.newPath(".", "f");
    tcl.call({"frame", f, "-bg", "SystemButtonFace"});
    EXPECT_EQ(tcl.call({f, "cget", "-bg"}), "#d9d9d9");
    std::string b = tcl.newPath(".", "b");
    testutil::CaptureFd err(2);
    tcl.call({"button", b, "-text", "ok", "-fg", "NoSuchColourAtAll", "-bg", "white"});
    err.text();
    EXPECT_TRUE(tcl.windowExists(b));
    EXPECT_EQ(tcl.call({b, "cget", "-bg"}), "white");
    tcl.call({"destroy", f, b});
}

TEST(Geometry, CentredOnTheScreen) {
    struct Case {
        int w, h;
        const char* expected;
    } cases[] = {{1366, 768, "1168x681+99+43"}, {1920, 1080, "1168x681+376+199"}, {1024, 600, "1168x681+-72+-40"}};
    for (const auto& c : cases) EXPECT_EQ(myGUI::centredGeometry(c.w, c.h, 1168, 681), c.expected);
}

std::string shippedConfig() { return testutil::readFile(testutil::sourceDir() + "/config.ini"); }

using testutil::withSetting;

TEST(StartUp, TitleForEveryEngineAndLanguage) {
    ASSERT_TRUE(testutil::ensureTk());
    auto& tcl = tk::Interp::get();
    std::string config = shippedConfig();
    ASSERT_FALSE(config.empty());
    SettingsStore shipped;
    shipped.readString(config);
    std::string englishTitle = shipped.get("Title", "title");
    englishTitle = englishTitle.substr(englishTitle.find('|') + 1);
    for (int lang : {0, 1}) {
        for (std::string letter : {"P", "V", "X"}) {
            TempDir d;
            testutil::writeFile(d.file("config.ini"),
                                withSetting(withSetting(config, "lang", std::to_string(lang)), "core", letter + ",P,V"));
            std::filesystem::copy(testutil::sourceDir() + "/mydata", d.file("mydata"),
                                  std::filesystem::copy_options::recursive);
            testutil::ScopedCwd cwd(d.path());
            myGUI gui(".", {{"showADButton", true}});
            gui.setWindows();
            std::string expected = (lang == 0 ? std::string("Data.zerav数据助手") : englishTitle) + "-" + letter;
            EXPECT_EQ(tcl.call({"wm", "title", "."}), expected);
            int sw = static_cast<int>(tcl.callObj({"winfo", "screenwidth", "."}).toInt());
            int sh = static_cast<int>(tcl.callObj({"winfo", "screenheight", "."}).toInt());
            tcl.call({"wm", "deiconify", "."});
            tcl.update();
            EXPECT_EQ(tcl.call({"wm", "geometry", "."}), myGUI::centredGeometry(sw, sh, 1168, 681));
            tcl.call({"wm", "withdraw", "."});
        }
    }
}

// The program itself, started in a folder, its standard error read back.
struct ProgramRun {
    int status = -1;  // exit status, or -1 when it was still running and was stopped
    std::string err;
};

ProgramRun runProgramIn(const std::string& dir, int waitMs) {
    // the program sits in the build folder, one level above the test programs
    std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/datazerav";
    std::string errPath = dir + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        FILE* e = freopen(errPath.c_str(), "w", stderr);
        (void)e;
        execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ProgramRun r;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            r.err = testutil::readFile(errPath);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    r.err = testutil::readFile(errPath);
    return r;
}

TEST(StartUp, MissingSettingsStopTheProgramWithTheTrace) {
    TempDir d;
    ProgramRun r = runProgramIn(d.str(), 20000);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error in start-up"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FileNotFoundError"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("config.ini"), std::string::npos) << r.err;

    TempDir d2;
    std::string config = shippedConfig();
    auto p = config.find("\nport = ");
    auto e = config.find('\n', p + 1);
    testutil::writeFile(d2.file("config.ini"), config.substr(0, p) + config.substr(e));
    r = runProgramIn(d2.str(), 20000);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("port"), std::string::npos) << r.err;
}

TEST(StartUp, ProgramRunsWithTheShippedFiles) {
    ASSERT_TRUE(std::getenv("DISPLAY"));
    TempDir d;
    std::filesystem::copy_file(testutil::sourceDir() + "/config.ini", d.file("config.ini"));
    std::filesystem::copy(testutil::sourceDir() + "/mydata", d.file("mydata"), std::filesystem::copy_options::recursive);
    ProgramRun r = runProgramIn(d.str(), 4000);
    EXPECT_EQ(r.status, -1) << "the program ended by itself:\n" << r.err;
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
}

}  // namespace
