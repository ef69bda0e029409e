// Stopping the operation that runs: how the user's Stop reaches native work,
// and the point after which an operation is no longer stopped.
//
// One operation runs at a time (see pyhost::Worker). Python code of the
// operation is stopped by the interpreter's KeyboardInterrupt; native loops
// that run long without returning to the interpreter ask requested() at points
// where stopping leaves nothing half done, and end with Stopped.
//
// An operation that begins to store its results (registers a frame, changes a
// frame in place, renames files over their targets) calls commitPoint() first:
// from then on it is not stopped, so that it either leaves everything as it
// was or completes. No header of the interpreter is needed here: native units
// without Python use this one.
#pragma once

#include <functional>
#include <stdexcept>

namespace cancel {

// What native work throws when it stops on request. Its text is the name of
// the interpreter's exception for the same event.
struct Stopped : std::runtime_error {
    Stopped() : std::runtime_error("KeyboardInterrupt") {}
};

// True when a stop was asked for the running operation and it has not passed
// its commit point. Any thread; never blocks.
bool requested() noexcept;

// Throws Stopped when requested().
inline void check() {
    if (requested()) throw Stopped();
}

// The running operation begins to store its results: it is no longer stopped
// (requested() turns false, and a pending interrupt of the interpreter is
// withdrawn by the hook the runner installed). Outside a stoppable operation
// it does nothing harmful.
void commitPoint();

// While it lives, a stop asked for the running operation (before its commit
// point) also calls `onStop` on the asking thread: for native work that cannot
// ask requested() while it runs, such as a database statement, which is told
// to end this way. `onStop` must be safe to call from any thread at any time
// while the object lives, and must not block; it is never called after the
// destructor has returned.
class StopHook {
public:
    explicit StopHook(std::function<void()> onStop);
    ~StopHook();
    StopHook(const StopHook&) = delete;
    StopHook& operator=(const StopHook&) = delete;

private:
    std::function<void()> onStop_;
};

// ---- for the runner of operations

// A new operation starts: no stop asked, not committed.
void reset() noexcept;
// The user asked to stop the running operation.
void request() noexcept;
// True once the running operation passed its commit point.
bool committed() noexcept;
// Called by commitPoint() on the thread that calls it, after the flag is set
// (the runner withdraws its interpreter interrupt there). nullptr: none.
void setCommitHook(void (*hook)());

}  // namespace cancel
