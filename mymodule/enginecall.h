// Running an engine operation while the window stays alive.
//
// The operation runs on the interpreter's worker thread (myutil/pyworker.h);
// this thread, the Tk thread, handles events meanwhile without the
// interpreter's lock. The main window takes no pointer input while the
// operation runs (Tk's busy hold, with a watch cursor). An operation that has
// not answered after Context::delayMs shows the busy window (BusyWindow),
// which takes the grab; its Stop button asks the operation to stop. An
// operation that answers sooner shows nothing and answers as if it had run on
// this thread.
//
// Rules for the operation: it must not touch Tk except through
// tk::Interp::runOnTkThread (the clipboard does), and it must not start
// another operation. While one runs, busy() is true and the window starts no
// other command.
//
//     enginecall::Context ctx{mainWindow, texts};
//     auto out = enginecall::run(ctx, [&] { return engine.Sort(name, request); });
//     if (out.stopped && !out.value) ...   // stopped before it could answer
//
// The result type is whatever the callable returns; nothing here knows it.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "mymodule/busywindow.h"

namespace enginecall {

struct Context {
    std::string parent;  // the main window: held busy, and the busy window's parent
    BusyTexts texts;
    int delayMs = 500;   // how long an operation runs before the busy window shows
};

template <class R>
struct Outcome {
    // What the operation answered; empty when it threw after the user asked
    // it to stop.
    std::optional<R> value;
    // The user asked the operation to stop while it ran (it may still have
    // answered normally, having finished or stored its results first).
    bool stopped = false;
};

// True while an operation runs.
bool busy();

// Runs job (which catches everything it throws itself) as described above;
// answers whether the user asked it to stop. Off the Tk thread, or without the
// interpreter or Tk, job runs here at once. Throws std::logic_error when an
// operation already runs.
bool runJob(const Context& ctx, const std::function<void()>& job);

// Runs op as described above. What op throws is thrown here, on this thread,
// unless the user asked it to stop: then the outcome is stopped, without a
// value.
template <class F>
auto run(const Context& ctx, F&& op) -> Outcome<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    Outcome<R> out;
    std::exception_ptr error;
    out.stopped = runJob(ctx, [&] {
        try {
            out.value.emplace(op());
        } catch (...) {
            error = std::current_exception();
        }
    });
    if (error && !out.stopped) std::rethrow_exception(error);
    return out;
}

}  // namespace enginecall
