#include "mymodule/enginecall.h"

#include <tcl.h>
#include <tk.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "myutil/pyhost_control.h"
#include "myutil/pyworker.h"
#include "myutil/tk.h"

namespace enginecall {
namespace {

bool g_busy = false;

// What the Tk thread keeps while it waits for one operation.
struct Wait {
    const Context* ctx = nullptr;
    pyhost::Worker* worker = nullptr;
    Tcl_TimerToken timer = nullptr;
    std::unique_ptr<BusyWindow> window;
};

// The timer of delayMs: the operation has not answered yet.
void showBusyWindow(ClientData data) {
    auto* w = static_cast<Wait*>(data);
    w->timer = nullptr;
    if (w->worker->finished()) return;
    try {
        w->window = std::make_unique<BusyWindow>(w->ctx->parent, w->ctx->texts,
                                                 [worker = w->worker] { worker->requestStop(); });
    } catch (const std::exception& e) {
        // Without the window the operation still ends; it only cannot be stopped.
        std::fprintf(stderr, "the busy window could not be shown: %s\n", e.what());
    }
}

// Ends the wait in every case: the interpreter's lock back to this thread,
// the main window out of its busy hold, the flag down.
class WaitScope {
public:
    WaitScope(tk::Interp& tcl, const std::string& parent) : tcl_(tcl), parent_(parent) {
        g_busy = true;
        held_ = !parent_.empty() && tcl_.tryCall({"tk", "busy", "hold", parent_});
        saved_ = pyhost::releaseLock();
    }
    ~WaitScope() {
        pyhost::reacquireLock(saved_);
        if (held_) tcl_.tryCall({"tk", "busy", "forget", parent_});
        g_busy = false;
    }

private:
    tk::Interp& tcl_;
    std::string parent_;
    bool held_ = false;
    void* saved_ = nullptr;
};

}  // namespace

bool busy() { return g_busy; }

bool runJob(const Context& ctx, const std::function<void()>& job) {
    if (g_busy) throw std::logic_error("an engine operation is already running");
    if (!pyhost::running() || !tk::Interp::exists() || !tk::Interp::onTkThread()) {
        job();
        return false;
    }
    tk::Interp& tcl = tk::Interp::get();
    pyhost::Worker& worker = pyhost::Worker::instance();

    Wait w;
    w.ctx = &ctx;
    w.worker = &worker;
    {
        WaitScope scope(tcl, ctx.parent);
        worker.start(job, [] { tk::Interp::wakeTkThread(); });
        w.timer = Tcl_CreateTimerHandler(ctx.delayMs, &showBusyWindow, &w);
        while (!worker.finished()) {
            Tcl_DoOneEvent(TCL_ALL_EVENTS);
            // The program is ending: the operation ends with it.
            if (tcl.ended() || Tk_GetNumMainWindows() == 0) worker.requestStop();
        }
        if (w.timer) Tcl_DeleteTimerHandler(w.timer);
        w.window.reset();
    }
    return worker.stopRequested();
}

}  // namespace enginecall
