// Opening the clipboard's table: the text Tk holds, parsed the way pandas
// parses clipboard text. Runs on the test display (Xvfb).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "open_fixture.h"
// After the test headers: X11's None would clash with theirs.
#include "myutil/tk.h"

extern char** environ;

namespace {

class Clipboard : public OpenTest {
protected:
    // Puts text on the clipboard from this program's own Tk.
    static void own(const std::string& text) {
        tk::call({"clipboard", "clear"});
        tk::call({"clipboard", "append", "--", text});
    }
    PyResult openClipboard(const std::string& name, const std::string& segment) {
        py::dict params = settings("剪贴板");
        params["segment"] = segment;
        return open(name, params);
    }
};

// Another program owning the clipboard: a wish process that puts text there
// and keeps serving it until it is stopped.
class OtherOwner {
public:
    OtherOwner(const testutil::TempDir& dir, const std::string& text) {
        const std::string script = dir.file("owner.tcl");
        // The text as a Tcl string of ASCII escapes (test texts hold no $ [ ] \\ ").
        // "update" sends the claim of the clipboard to the X server before
        // "ready" is told, so the test never reads ahead of it.
        py::dict scope;
        scope["text"] = text;
        const std::string literal = pyhost::run(
            "''.join(c if 32 <= ord(c) < 128 else '\\\\u%04x' % ord(c) for c in text)", "eval", scope, scope)
                                        .cast<std::string>();
        testutil::writeFile(script, "wm withdraw .\nclipboard clear\nclipboard append -- \"" + literal +
                                        "\"\nupdate\nputs ready\nflush stdout\n");
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {"wish", script.c_str(), nullptr};
        if (posix_spawnp(&pid_, "wish", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char buf[16] = {};
        ready_ = pid_ > 0 && read(fds[0], buf, sizeof buf - 1) > 0 && std::string(buf).rfind("ready", 0) == 0;
        close(fds[0]);
    }
    ~OtherOwner() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

TEST_F(Clipboard, NeedsTheWindowSystem) {
    if (tk::Interp::exists()) GTEST_SKIP() << "Tk already runs in this test program";
    PyResult r = openClipboard("clip", "\t");
    EXPECT_EQ(pyresult::status(r),
              "clip错误，信息:\nThe clipboard cannot be read: the window system is not running.");
    EXPECT_TRUE(registered().empty());
}

TEST_F(Clipboard, TableFromTheClipboard) {
    ASSERT_TRUE(testutil::ensureTk());
    // As a spreadsheet copies it: tab-separated, found so whatever the separator.
    own("城市\t人口\n北京\t2189\n上海\t2487\n");
    for (const std::string segment : {"\t", ","}) {
        SCOPED_TRACE(segment);
        eng().dataframe_dicts.clear();
        // The name given is only the key: no such file exists, nothing is detected.
        const std::string name = "/no/such/folder/剪贴板数据.csv";
        PyResult r = openClipboard(name, segment);
        ASSERT_EQ(pyresult::kind(r), "OK") << pyhost::repr(r);
        EXPECT_EQ(pyresult::status(r), "打开文件操作成功，文件名为：" + name + "\n");
        EXPECT_EQ(pyhost::str(frame(name).attr("to_dict")("list")), "{'城市': ['北京', '上海'], '人口': [2189, 2487]}");
    }
    // Other text with the separator chosen.
    eng().dataframe_dicts.clear();
    own("a;b\n1;2\n");
    PyResult r = openClipboard("clip", ";");
    ASSERT_EQ(pyresult::kind(r), "OK") << pyhost::repr(r);
    EXPECT_EQ(shape("clip"), "(1, 2)");
}

TEST_F(Clipboard, TextOfAnotherProgram) {
    ASSERT_TRUE(testutil::ensureTk());
    own("stale\n");  // this program owned it last
    testutil::TempDir dir;
    OtherOwner other(dir, "名称,数量\n甲,1\n乙,2\n丙,3\n");
    ASSERT_TRUE(other.ready()) << "wish did not start";
    PyResult r = openClipboard("clip", ",");
    ASSERT_EQ(pyresult::kind(r), "OK") << pyhost::repr(r);
    EXPECT_EQ(pyhost::str(frame("clip").attr("to_dict")("list")), "{'名称': ['甲', '乙', '丙'], '数量': [1, 2, 3]}");
}

TEST_F(Clipboard, EmptyClipboard) {
    ASSERT_TRUE(testutil::ensureTk());
    tk::call({"clipboard", "clear"});
    PyResult r = openClipboard("clip", "\t");
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(pyresult::status(r).rfind("clip错误，信息:\nThe clipboard holds no text (", 0), 0u) << pyresult::status(r);
    EXPECT_TRUE(registered().empty());
}

}  // namespace
