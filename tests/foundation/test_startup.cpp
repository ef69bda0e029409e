// The Tk host and start-up under a display: list-built commands, callbacks
// that fail, colours, the window title and its centred geometry, and the
// program itself started in a folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "common/guitest.h"
#include "common/testutil.h"
#include "mainprogram/mygui.h"
#include "myutil/tk.h"

#include <X11/Xlib.h>  // after the test headers: its macros would clash with theirs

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

// Starts the program in dir (on display, when given), its standard error
// going to dir/stderr.txt.
pid_t startProgramIn(const std::string& dir, const std::string& display = "") {
    // the program sits in the build folder, one level above the test programs
    std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/datazerav";
    std::string errPath = dir + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        FILE* e = freopen(errPath.c_str(), "w", stderr);
        (void)e;
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits up to waitMs for the program to end, then stops it.
ProgramRun waitForProgram(pid_t pid, const std::string& dir, int waitMs) {
    ProgramRun r;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            r.err = testutil::readFile(dir + "/stderr.txt");
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    r.err = testutil::readFile(dir + "/stderr.txt");
    return r;
}

ProgramRun runProgramIn(const std::string& dir, int waitMs) { return waitForProgram(startProgramIn(dir), dir, waitMs); }

// An X server of the test's own, which the test can take away.
class OwnDisplay {
public:
    OwnDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1366x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);  // the display number, or nothing when it failed
        close(fds[0]);
        if (n > 0) name_ = ":" + std::to_string(std::atoi(buf));
    }
    ~OwnDisplay() { stop(); }
    const std::string& name() const { return name_; }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Whether a top-level window whose title starts with prefix is there.
    bool hasWindowTitled(const std::string& prefix) const {
        Display* d = XOpenDisplay(name_.c_str());
        if (!d) return false;
        bool found = false;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n && !found; ++i) {
                char* title = nullptr;
                if (XFetchName(d, children[i], &title) && title) {
                    found = std::string(title).rfind(prefix, 0) == 0;
                    XFree(title);
                }
            }
            if (children) XFree(children);
        }
        XCloseDisplay(d);
        return found;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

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

// The display going away ends the program (Xlib ends it), in order: the
// program's data is not freed without the interpreter's lock on the way out.
TEST(StartUp, LosingTheDisplayEndsTheProgramWithoutAFatalError) {
    TempDir d;
    std::filesystem::copy_file(testutil::sourceDir() + "/config.ini", d.file("config.ini"));
    std::filesystem::copy(testutil::sourceDir() + "/mydata", d.file("mydata"), std::filesystem::copy_options::recursive);
    // A fresh X server that has only just reported its display can refuse the
    // first client on a machine loaded with other test servers: that start is
    // tried again on a new server (the display going away is what is tested).
    std::unique_ptr<OwnDisplay> x;
    pid_t pid = -1;
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        x = std::make_unique<OwnDisplay>();
        ASSERT_FALSE(x->name().empty()) << "Xvfb did not start";
        pid = startProgramIn(d.str(), x->name());
        // until the main window shows (the interpreter and pandas load first)
        bool ended = false;
        for (int i = 0; i < 300 && !shown && !ended; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            shown = x->hasWindowTitled("Data.zerav");
            ended = !shown && waitpid(pid, nullptr, WNOHANG) == pid;
        }
        if (shown) break;
        const std::string err = testutil::readFile(d.file("stderr.txt"));
        if (!ended) waitForProgram(pid, d.str(), 1000);
        ASSERT_NE(err.find("couldn't connect to display"), std::string::npos) << err;
    }
    ASSERT_TRUE(shown) << testutil::readFile(d.file("stderr.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // waiting in its event loop
    x->stop();
    ProgramRun r = waitForProgram(pid, d.str(), 20000);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("X connection"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Fatal Python error"), std::string::npos) << r.err;
}

}  // namespace
