// Operations that use Tk (the clipboard) while they run on the interpreter's
// worker: the Tk part is done on the Tk thread, which keeps handling events
// while it waits.
#include <gtest/gtest.h>
#include <tcl.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/testutil.h"
#include "hostile_busy_fixture.h"
#include "mycore/CsvPandas.h"
#include "mymodule/enginecall.h"
#include "myutil/tk.h"

namespace {

// Runs op the way the controller does (without a main window to hold busy).
PyResult onWorker(const std::function<PyResult()>& op) {
    enginecall::Context ctx;
    auto out = enginecall::run(ctx, op);
    EXPECT_FALSE(out.stopped);
    return out.value ? *out.value : pyresult::exception("no answer");
}

}  // namespace

TEST(WorkerTk, TheClipboardIsReadAndWrittenOnTheTkThread) {
    ASSERT_TRUE(testutil::ensureTk());
    auto& tcl = tk::Interp::get();
    hostile_busy::StandAloneEngine eng;
    tcl.call({"clipboard", "clear"});
    tcl.call({"clipboard", "append", "--", "名,值\n甲,1\n乙,2\n"});

    // Every use of the clipboard command notes its thread.
    std::vector<std::thread::id> clipboardThreads;
    const std::string note = tcl.createPlainCommand([&](const tk::Args&) -> std::string {
        clipboardThreads.push_back(std::this_thread::get_id());
        return {};
    });
    tcl.call({"trace", "add", "execution", "clipboard", "enter", note});

    std::thread::id ranOn;
    const py::dict open = hostile_busy::openSettings("剪贴板");
    PyResult r = onWorker([&] {
        ranOn = std::this_thread::get_id();
        return eng.OpenDataFiles("clip", open);
    });
    EXPECT_NE(ranOn, std::this_thread::get_id()) << "the operation ran on the worker";
    ASSERT_EQ(pyresult::kind(r), pyresult::kOK) << pyresult::status(r);
    EXPECT_EQ(pyhost::repr(eng.dataframe_dicts["clip"].attr("shape")), "(2, 2)");

    py::dict save;
    save["file_type"] = "剪贴板";
    save["header"] = 1;
    save["encoding"] = "utf-8";
    save["index"] = false;
    save["segment"] = ",";
    save["lineterminator"] = "\n";
    r = onWorker([&] { return eng.SaveDataFiles("clip", "", save); });
    ASSERT_EQ(pyresult::kind(r), pyresult::kOK) << pyresult::status(r);
    EXPECT_EQ(tcl.call({"clipboard", "get"}), "名,值\n甲,1\n乙,2\n");

    tcl.call({"trace", "remove", "execution", "clipboard", "enter", note});
    tcl.deleteCommand(note);
    EXPECT_GE(clipboardThreads.size(), 3u);
    for (const auto& id : clipboardThreads) EXPECT_EQ(id, std::this_thread::get_id()) << "Tk used off its thread";
}

TEST(WorkerTk, AFailureOnTheTkThreadReachesTheCaller) {
    ASSERT_TRUE(testutil::ensureTk());
    std::string error;
    std::thread other([&] {
        try {
            tk::Interp::runOnTkThread([] { tk::Interp::get().call({"no_such_command"}); });
        } catch (const tk::Error& e) {
            error = e.what();
        }
    });
    // The Tk thread handles events until the other thread is done.
    std::atomic<bool> joined{false};
    std::thread watcher([&] {
        other.join();
        joined = true;
        tk::Interp::wakeTkThread();
    });
    {
        py::gil_scoped_release nogil;
        while (!joined) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    }
    watcher.join();
    EXPECT_NE(error.find("no_such_command"), std::string::npos) << error;
}
