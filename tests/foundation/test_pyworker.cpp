// The interpreter's worker thread: a stop reaches Python code as
// KeyboardInterrupt, an interrupt that could not be taken never reaches a later
// job, and a job past its commit point is no longer interrupted.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "myutil/cancel.h"
#include "myutil/pyhost.h"
#include "myutil/pyworker.h"

namespace {

using namespace std::chrono_literals;

// Runs job on the worker and waits (without the interpreter's lock) until it
// has ended, asking it to stop after stopAfter when given.
void runOnWorker(const std::function<void()>& job, std::chrono::milliseconds stopAfter = -1ms) {
    auto& worker = pyhost::Worker::instance();
    worker.start(job, [] {});
    py::gil_scoped_release nogil;
    const auto start = std::chrono::steady_clock::now();
    bool asked = false;
    while (!worker.finished()) {
        if (!asked && stopAfter >= 0ms && std::chrono::steady_clock::now() - start >= stopAfter) {
            worker.requestStop();
            asked = true;
        }
        ASSERT_LT(std::chrono::steady_clock::now() - start, 20s) << "the job did not end";
        std::this_thread::sleep_for(2ms);
    }
}

// What running text raised on the worker ("" for nothing).
std::string raisedBy(const char* text, py::dict& ns) {
    try {
        pyhost::run(text, "exec", ns, ns);
        return "";
    } catch (py::error_already_set& e) {
        return pyhost::str(e.type().attr("__name__"));
    }
}

}  // namespace

TEST(PyWorker, StopRaisesKeyboardInterruptInPythonCode) {
    pyhost::start();
    py::dict ns;
    ns["__builtins__"] = py::module_::import("builtins");
    std::string raised;
    runOnWorker([&] { raised = raisedBy("while True: pass", ns); }, 100ms);
    EXPECT_EQ(raised, "KeyboardInterrupt");
    EXPECT_TRUE(pyhost::Worker::instance().stopRequested());
    EXPECT_FALSE(cancel::requested()) << "the stop flag ends with its job";

    // The worker keeps its thread state: what a job leaves per thread stays.
    runOnWorker([&] { raised = raisedBy("import threading; tid = threading.get_ident()", ns); });
    runOnWorker([&] { raised = raisedBy("import threading; assert tid == threading.get_ident()", ns); });
    EXPECT_EQ(raised, "");
    EXPECT_FALSE(pyhost::Worker::instance().stopRequested());
}

TEST(PyWorker, AnInterruptNotTakenNeverReachesTheNextJob) {
    pyhost::start();
    py::dict ns;
    ns["__builtins__"] = py::module_::import("builtins");
    // Native work that runs no Python code but lets the lock go now and then:
    // the interrupt is raised meanwhile and stays pending.
    std::atomic<bool> asked{false};
    runOnWorker(
        [&] {
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < 400ms) {
                py::gil_scoped_release nogil;
                std::this_thread::sleep_for(5ms);
                asked = asked || cancel::requested();
            }
        },
        50ms);
    EXPECT_TRUE(asked);
    std::string raised = "not run";
    runOnWorker([&] { raised = raisedBy("total = 0\nfor i in range(300000): total += i", ns); });
    EXPECT_EQ(raised, "");
}

TEST(PyWorker, AJobPastItsCommitPointIsNotInterrupted) {
    pyhost::start();
    py::dict ns;
    ns["__builtins__"] = py::module_::import("builtins");
    std::string raised = "not run";
    bool stillAsked = true;
    runOnWorker(
        [&] {
            {
                // Waits for the stop, then gives the interrupt time to be raised.
                py::gil_scoped_release nogil;
                while (!cancel::requested()) std::this_thread::sleep_for(2ms);
                std::this_thread::sleep_for(100ms);
            }
            cancel::commitPoint();
            stillAsked = cancel::requested();
            raised = raisedBy("import time\nend = time.time() + 1.5\nwhile time.time() < end: pass", ns);
        },
        50ms);
    EXPECT_EQ(raised, "");
    EXPECT_FALSE(stillAsked);
}
