#include "myutil/pyworker.h"

#include <Python.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "myutil/cancel.h"
#include "myutil/pyhost.h"

namespace pyhost {

struct Worker::Impl {
    std::mutex m;
    std::condition_variable wake;      // the worker waits here for a job or the end
    std::condition_variable jobEnded;  // the stop helper waits here between requests
    std::function<void()> job, done;
    bool haveJob = false;
    bool quit = false;
    bool jobRunning = false;  // from start() until the job has settled
    std::atomic<bool> finished{true};
    std::atomic<bool> stopAsked{false};
    // The worker's Python thread state, for the interrupt (set once the
    // thread has started).
    PyThreadState* ts = nullptr;
    unsigned long ident = 0;
    std::thread thread;
    std::thread stopper;

    void run();
    void stopLoop();
    void settle();
};

namespace {

Worker* g_worker = nullptr;

// The commit point of a job: an interrupt raised but not yet taken is
// withdrawn, and no other is raised (the stop helper reads cancel::committed()).
void withdrawInterrupt() {
    if (!g_worker || !g_worker->onWorkerThread()) return;
    // The worker runs its job: it holds the interpreter's lock.
    PyThreadState_SetAsyncExc(PyThread_get_thread_ident(), nullptr);
}

}  // namespace

Worker& Worker::instance() {
    if (!g_worker) {
        if (!running()) throw std::logic_error("the interpreter is not running");
        g_worker = new Worker();
        atShutdown([] {
            delete g_worker;
            g_worker = nullptr;
        });
    }
    return *g_worker;
}

Worker::Worker() : impl_(std::make_unique<Impl>()) {
    cancel::setCommitHook(&withdrawInterrupt);
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

Worker::~Worker() {
    {
        std::lock_guard<std::mutex> lk(impl_->m);
        impl_->quit = true;
    }
    impl_->wake.notify_all();
    if (impl_->thread.joinable()) {
        // The thread takes the interpreter's lock to end its thread state.
        PyThreadState* saved = PyGILState_Check() ? PyEval_SaveThread() : nullptr;
        impl_->thread.join();
        if (saved) PyEval_RestoreThread(saved);
    }
    cancel::setCommitHook(nullptr);
}

void Worker::Impl::run() {
    PyGILState_STATE gil = PyGILState_Ensure();
    {
        std::lock_guard<std::mutex> lk(m);
        ts = PyThreadState_Get();
        ident = PyThread_get_thread_ident();
    }
    PyThreadState* saved = PyEval_SaveThread();
    for (;;) {
        std::function<void()> work, notify;
        {
            std::unique_lock<std::mutex> lk(m);
            wake.wait(lk, [this] { return haveJob || quit; });
            if (!haveJob) break;
            work = std::move(job);
            notify = std::move(done);
            haveJob = false;
        }
        PyEval_RestoreThread(saved);
        try {
            work();
        } catch (const std::exception& e) {
            reportToStderr(e, "a job of the interpreter's worker");
        } catch (...) {
            std::fprintf(stderr, "Error in a job of the interpreter's worker: unknown failure\n");
        }
        work = nullptr;  // what it holds of Python goes while the lock is held
        settle();
        saved = PyEval_SaveThread();

        // The stop helper sees the job ended (taking the lock first, if it
        // waited for it) and ends.
        std::thread helper;
        {
            std::lock_guard<std::mutex> lk(m);
            helper = std::move(stopper);
        }
        jobEnded.notify_all();
        if (helper.joinable()) helper.join();
        finished.store(true, std::memory_order_release);
        if (notify) notify();
    }
    PyEval_RestoreThread(saved);
    PyGILState_Release(gil);
}

// The job has ended (the interpreter's lock held): an interrupt or a stop flag
// asked for too late is withdrawn, so that it cannot reach what runs next.
void Worker::Impl::settle() {
    std::lock_guard<std::mutex> lk(m);
    jobRunning = false;
    if (stopAsked.load()) PyThreadState_SetAsyncExc(ident, nullptr);
    cancel::reset();  // the native stop flag belongs to this job only
}

void Worker::Impl::stopLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lk(m);
            if (!jobRunning) return;
        }
        PyGILState_STATE gil = PyGILState_Ensure();
        {
            std::lock_guard<std::mutex> lk(m);
            // Raised again only once the last one was taken: one swallowed by
            // the job's code, not one waiting for a long C call to return.
            if (jobRunning && ts && !cancel::committed() && ts->async_exc == nullptr)
                PyThreadState_SetAsyncExc(ident, PyExc_KeyboardInterrupt);
        }
        PyGILState_Release(gil);
        std::unique_lock<std::mutex> lk(m);
        jobEnded.wait_for(lk, std::chrono::seconds(1), [this] { return !jobRunning; });
        if (!jobRunning) return;
    }
}

void Worker::start(std::function<void()> job, std::function<void()> done) {
    {
        std::lock_guard<std::mutex> lk(impl_->m);
        if (impl_->jobRunning || impl_->haveJob || !impl_->finished.load())
            throw std::logic_error("the interpreter's worker is already running a job");
        impl_->job = std::move(job);
        impl_->done = std::move(done);
        impl_->haveJob = true;
        impl_->jobRunning = true;
        impl_->stopAsked.store(false);
        impl_->finished.store(false, std::memory_order_release);
        cancel::reset();
    }
    impl_->wake.notify_one();
}

bool Worker::finished() const noexcept { return impl_->finished.load(std::memory_order_acquire); }

void Worker::requestStop() {
    std::lock_guard<std::mutex> lk(impl_->m);
    if (!impl_->jobRunning) return;
    cancel::request();
    if (impl_->stopAsked.exchange(true)) return;
    impl_->stopper = std::thread([impl = impl_.get()] { impl->stopLoop(); });
}

bool Worker::stopRequested() const noexcept { return impl_->stopAsked.load(); }

bool Worker::onWorkerThread() const noexcept { return std::this_thread::get_id() == impl_->thread.get_id(); }

}  // namespace pyhost
