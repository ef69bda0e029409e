// Work that does not end, through the real window and controller: the busy
// window shows after half a second, holds the grab, and its Stop button ends
// the work, whether it runs Python or native code that holds the interpreter's
// lock; the frames stay as they were and the next command runs as usual.
// Operations that answer sooner show nothing and answer as before.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "controller/controller_fixture.h"
#include "hostile_busy_fixture.h"
#include "mymodule/enginecall.h"
#include "myutil/cancel.h"

using namespace ctltest;
using hostile_busy::BusyPoller;
using hostile_busy::since;

namespace {

constexpr const char* kStopped = "操作已按要求停止。";

// One frame a.csv (x: 1, 2, 3) listed and shown.
struct OneFrame {
    AppWindow w;
    RecordingEngine engine;
    UseEngine use{engine};
    Boxes boxes;
    explicit OneFrame(const Options& o = {}) : w(o) {
        engine.addFrame("/d/a.csv", "{'x': [1, 2, 3]}");
        filedatas::construct().savetoFilenameList("/d/a.csv");
        controller().UpdateData("/d/a.csv", pyresult::result(pyresult::make(pyresult::kOK, "opened\n", std::string("/d/a.csv"))));
        engine.calls.clear();
    }
    // The registry as names and frame identities, and the frame's content.
    std::string registryState() {
        py::object df = engine.dataframe_dicts["/d/a.csv"];
        return pyhost::repr(engine.dataframe_dicts.attr("keys")()) + " " +
               pyhost::str(py::module_::import("builtins").attr("id")(df)) + " " + pyhost::str(df.attr("to_dict")());
    }
    void run(const std::string& command) {
        w.pick(0);
        w.typeCommand(command);
        w.press(w.gui().command_button);
    }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(BusyStop, EndlessCommandIsStoppedAndLeavesTheFramesAsTheyWere) {
    for (int lang : {0, 1}) {
        Options o;
        o.lang = lang;
        OneFrame f(o);
        const std::string before = f.registryState();
        const std::string root = f.w.gui().root;

        std::chrono::steady_clock::time_point pressedStop;
        size_t callsWhileBusy = 0;
        bool exitAsked = false;
        BusyPoller poller(root, [&](const std::string& busy) {
            tk::Interp::get().call({"update", "idletasks"});
            hostile_busy::screenshot(lang == 0 ? "busy_window_zh" : "busy_window_en");
            // The main window starts nothing meanwhile: its command button and
            // its close button do nothing.
            tk::Interp::get().call({f.w.gui().command_button, "invoke"});
            callsWhileBusy = f.engine.calls.size();
            {
                py::gil_scoped_acquire gil;
                f.w.gui().exitProgram();
            }
            exitAsked = !hostile_busy::windowsTitled(lang == 0 ? "退出Data.zerav" : "Exit Data.zerav").empty();
            pressedStop = std::chrono::steady_clock::now();
            tk::Interp::get().call({hostile_busy::stopButton(busy), "invoke"});
        }, lang == 0 ? "请稍候" : "Please Wait");
        const auto start = std::chrono::steady_clock::now();
        f.run("while True: pass");
        const double stopTook = since(pressedStop);

        const auto& seen = poller.seen();
        ASSERT_TRUE(seen.seen) << "no busy window while the command ran";
        EXPECT_GE(seen.afterSeconds, 0.4);
        EXPECT_LT(seen.afterSeconds, 3.0);
        EXPECT_EQ(seen.grab, seen.window) << "the busy window holds the grab";
        EXPECT_TRUE(seen.mainHeld) << "the main window takes no pointer input";
        EXPECT_EQ(seen.text, lang == 0 ? "正在处理，请稍候……" : "Working, please wait…");
        EXPECT_EQ(callsWhileBusy, 1u) << "a second command started while one ran";
        EXPECT_FALSE(exitAsked) << "the exit question opened while a command ran";
        EXPECT_LT(stopTook, 3.0);
        EXPECT_LT(since(start), 10.0);

        // "Exception", its status saying so; nothing of the window stays busy.
        const std::string status = f.w.statusText();
        EXPECT_TRUE(contains(status, lang == 0 ? kStopped : "The operation was stopped as asked.")) << status;
        EXPECT_TRUE(contains(status, "while True: pass")) << status;
        EXPECT_EQ(*filedatas::construct().getFileInfoFromDicts("/d/a.csv").find("open_info")->text(), "/d/a.csv");
        EXPECT_EQ(f.registryState(), before);
        EXPECT_FALSE(enginecall::busy());
        EXPECT_TRUE(hostile_busy::windowsTitled(lang == 0 ? "请稍候" : "Please Wait").empty());
        EXPECT_EQ(tk::Interp::get().call({"grab", "current"}), "");
        EXPECT_EQ(tk::Interp::get().call({"tk", "busy", "status", root}), "0");

        // The next command runs as usual, without a trace of the stop.
        f.run("df.x.sum() + 1");
        EXPECT_TRUE(contains(f.w.statusText().substr(0, 200), "7")) << f.w.statusText().substr(0, 200);
        f.run("__import__('math').factorial(5)");
        EXPECT_TRUE(contains(f.w.statusText().substr(0, 200), "120"));
        EXPECT_EQ(f.engine.calls.size(), 3u);
    }
}

TEST(BusyStop, ACommandThatCatchesTheInterruptIsAskedAgain) {
    OneFrame f;
    BusyPoller poller(f.w.gui().root, [](const std::string& busy) {
        tk::Interp::get().call({hostile_busy::stopButton(busy), "invoke"});
    });
    const auto start = std::chrono::steady_clock::now();
    // The first interrupt is swallowed; the second one ends the command.
    f.run("exec('n = 0\\ntry:\\n n = 1\\n while True: n += 1\\nexcept KeyboardInterrupt:\\n pass\\nwhile True: n -= 1')");
    EXPECT_TRUE(poller.seen().seen);
    EXPECT_GT(since(start), 1.3) << "ended by the first interrupt";
    EXPECT_LT(since(start), 8.0);
    EXPECT_TRUE(contains(f.w.statusText(), kStopped));
}

TEST(BusyStop, OperationsThatAnswerSoonShowNothing) {
    OneFrame f;
    struct Case {
        std::string command;
        bool busyWindow;
        std::string answer;  // in the status
    } cases[] = {
        {"__import__('time').sleep(0.05) or df.x.max()", false, "3"},
        {"__import__('time').sleep(0.2) or df.x.min()", false, "1"},
        {"__import__('time').sleep(1.0) or df.x.sum()", true, "6"},
    };
    for (const auto& c : cases) {
        BusyPoller poller(f.w.gui().root, [](const std::string&) {});
        f.run(c.command);
        EXPECT_EQ(poller.seen().seen, c.busyWindow) << c.command;
        const std::string head = f.w.statusText().substr(0, 300);
        EXPECT_TRUE(contains(head, "运行成功")) << head;
        EXPECT_TRUE(contains(head, c.answer)) << head;
        EXPECT_FALSE(contains(head, kStopped));
        EXPECT_TRUE(hostile_busy::windowsTitled("请稍候").empty());
    }
}

TEST(BusyStop, OpeningALineOfTwoMillionFieldsIsStopped) {
    // The reader needs minutes for such a line; the stop ends the whole pick.
    AppWindow w;
    Boxes boxes;
    Pickers pickers;
    const std::string wide = w.file("wide.csv"), plain = w.file("plain.csv");
    std::string line;
    line.reserve(18 << 20);
    for (int i = 0; i < 2000000; ++i) line += (i ? ",c" : "c") + std::to_string(i);
    testutil::writeFile(wide, line + "\n");
    testutil::writeFile(plain, "a,b\n1,2\n");

    BusyPoller poller(w.gui().root, [](const std::string& busy) {
        tk::Interp::get().call({hostile_busy::stopButton(busy), "invoke"});
    });
    auto settings = onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    pickers.answers = {{wide, plain}};
    const auto start = std::chrono::steady_clock::now();
    w.press(w.gui().top_open_button);
    EXPECT_TRUE(settings->seen);
    EXPECT_TRUE(poller.seen().seen);
    EXPECT_LT(since(start), 15.0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(contains(boxes.shown[0].message, kStopped)) << boxes.shown[0].message;
    EXPECT_TRUE(contains(boxes.shown[0].message, "wide.csv")) << boxes.shown[0].message;
    EXPECT_TRUE(w.rows().empty()) << "nothing opens after the stop";
    EXPECT_TRUE(registered().empty());
    EXPECT_FALSE(static_cast<PyCore&>(*controller().mycsv).dataframe_dicts.contains(wide));

    // The next open works as usual.
    auto again = onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    pickers.answers = {{plain}};
    w.press(w.gui().top_open_button);
    EXPECT_EQ(w.rows(), std::vector<std::string>{"plain.csv"});
}

namespace {

// An engine whose basic-information operation is native work that holds the
// interpreter's lock and never runs Python code: only the stop flag reaches it.
class SpinningEngine : public RecordingEngine {
public:
    bool stoppedBy = false;
    PyResult BasicInfo(const std::string& filename, const py::dict&) override {
        return guarded(filename, [&]() -> PyResult {
            try {
                for (;;) {
                    cancel::check();
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the lock stays held
                }
            } catch (const cancel::Stopped&) {
                stoppedBy = true;
                throw;
            }
        });
    }
};

}  // namespace

TEST(BusyStop, NativeWorkHoldingTheLockIsStopped) {
    AppWindow w;
    SpinningEngine engine;
    UseEngine use{engine};
    Boxes boxes;
    engine.addFrame("/d/a.csv", "{'x': [1, 2, 3]}");
    filedatas::construct().savetoFilenameList("/d/a.csv");
    controller().UpdateData("/d/a.csv", pyresult::result(pyresult::make(pyresult::kOK, "opened\n", std::string("/d/a.csv"))));

    std::chrono::steady_clock::time_point pressedStop;
    BusyPoller poller(w.gui().root, [&](const std::string& busy) {
        pressedStop = std::chrono::steady_clock::now();
        tk::Interp::get().call({hostile_busy::stopButton(busy), "invoke"});
    });
    w.pick(0);
    w.press(w.buttonLabelled("基本信息"));
    EXPECT_TRUE(poller.seen().seen) << "the window must answer while native work holds the lock";
    EXPECT_TRUE(engine.stoppedBy);
    EXPECT_LT(since(pressedStop), 2.0);
    EXPECT_TRUE(contains(w.statusText(), kStopped)) << w.statusText();
    EXPECT_FALSE(cancel::requested());
}
