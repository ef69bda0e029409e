// The interpreter's worker thread. Engine operations run on it, one at a time,
// holding the interpreter's lock, so that the window's thread keeps handling
// events (without the lock) while one runs, and can ask it to stop.
//
// Stopping. requestStop() sets the native stop flag (myutil/cancel.h) at once
// and, from a short-lived thread of its own, raises KeyboardInterrupt in the
// worker's Python code through PyThreadState_SetAsyncExc: the interpreter's
// own interrupt reaches only its main thread, and this interpreter runs
// without signal handlers. Raising it needs the interpreter's lock, which a
// worker inside a long C call holds: that helper thread waits for the lock,
// never the caller. The interrupt takes effect when the job next runs Python
// byte code; a job that swallows it gets it again after a second, as long as
// it runs. An interrupt not yet taken when the job reaches its commit point
// (cancel::commitPoint) or ends is withdrawn: it never reaches a later job,
// nor the storing of results.
//
// The worker keeps one Python thread state for the life of the interpreter,
// so what Python keeps per thread (a database connection a command made, the
// numeric error settings) stays from one job to the next.
#pragma once

#include <functional>
#include <memory>

namespace pyhost {

class Worker {
public:
    // The worker of the process. Its thread starts on first use (the
    // interpreter must run) and ends with the interpreter (pyhost::stop).
    static Worker& instance();

    // Starts job on the worker thread, which holds the interpreter's lock while
    // job runs. Returns at once. done runs on the worker thread, without the
    // lock, once the job has ended and everything of it has settled (no stop
    // request outstanding, finished() true): it should only wake the waiting
    // thread. What job throws is written to standard error; callers catch what
    // they need inside job. One job at a time: start() while one runs throws
    // std::logic_error.
    void start(std::function<void()> job, std::function<void()> done);

    // True from the end of the job (before done runs) until the next start().
    bool finished() const noexcept;

    // Asks the running job to stop (see above). Any thread; never waits for
    // the interpreter's lock. Nothing happens when no job runs.
    void requestStop();
    // True when a stop was asked for the latest job.
    bool stopRequested() const noexcept;

    // True on the worker's own thread.
    bool onWorkerThread() const noexcept;

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker();

private:
    Worker();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pyhost
