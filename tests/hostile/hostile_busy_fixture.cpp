/*
 * Watches from inside Tk's event loop for a mapped window with a given title, notes its state and
 * passes its path to a callback. BusyPoller runs on a timer that sets itself again every 20 ms, so
 * it advances only while something serves Tk's events. The timer command and the poller share one
 * State, and the destructor takes the timer and command away before that State goes. The remaining
 * helpers search the window tree, build settings for opening a file and take optional screenshots.
 */
#include "hostile_busy_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "myutil/tk.h"

namespace hostile_busy {

namespace {

tk::Interp& tcl() { return tk::Interp::get(); }

void collect(const std::string& w, const std::string& title, std::vector<std::string>& out) {
    for (const auto& c : tcl().callObj({"winfo", "children", w}).list()) {
        const std::string child = c.str();
        // The toplevel test must come first, since "wm title" raises an error for a window that is
        // not a toplevel.
        if (tcl().call({"winfo", "toplevel", child}) == child && tcl().call({"wm", "title", child}) == title)
            out.push_back(child);
        collect(child, title, out);
    }
}

}  // namespace

std::vector<std::string> windowsTitled(const std::string& title, const std::string& w) {
    std::vector<std::string> out;
    collect(w, title, out);
    return out;
}

std::string stopButton(const std::string& busyWindow) {
    for (const auto& c : tcl().callObj({"winfo", "children", busyWindow}).list())
        if (tcl().call({"winfo", "class", c.str()}) == "Button") return c.str();
    // This marks the test as failed but doesn't stop it, so the caller continues with an empty
    // path.
    ADD_FAILURE() << "the busy window " << busyWindow << " has no button";
    return "";
}

struct BusyPoller::State {
    BusySeen seen;
    std::function<void(const std::string&)> act;
    std::string mainWindow, title, command, pending;
    double seconds = 0;
    std::chrono::steady_clock::time_point start;
    bool done = false;
};

BusyPoller::BusyPoller(const std::string& mainWindow, std::function<void(const std::string&)> act,
                       const std::string& title, double seconds)
    : s_(std::make_shared<State>()) {
    s_->act = std::move(act);
    s_->mainWindow = mainWindow;
    s_->title = title;
    s_->seconds = seconds;
    s_->start = std::chrono::steady_clock::now();
    // The command keeps a plain pointer, valid because the destructor deletes the command while s_
    // still owns the State.
    State* s = s_.get();
    s->command = tcl().createPlainCommand([s](const tk::Args&) -> std::string {
        // This timer has fired, so its id is dropped and the destructor won't cancel a spent one.
        s->pending.clear();
        if (s->done) return {};
        for (const auto& w : windowsTitled(s->title)) {
            if (tcl().call({"winfo", "ismapped", w}) != "1") continue;
            // Set before act runs, so a window is recorded and acted on once even if act serves
            // events itself.
            s->done = true;
            BusySeen& seen = s->seen;
            seen.seen = true;
            seen.window = w;
            seen.afterSeconds = since(s->start);
            seen.grab = tcl().call({"grab", "current"});
            std::string held;
            // tryCall turns a failing "tk busy" into false instead of an exception.
            seen.mainHeld = tcl().tryCall({"tk", "busy", "status", s->mainWindow}, &held) && held == "1";
            for (const auto& c : tcl().callObj({"winfo", "children", w}).list())
                if (tcl().call({"winfo", "class", c.str()}) == "Label") seen.text = tcl().call({c.str(), "cget", "-text"});
            s->act(w);
            return {};
        }
        if (since(s->start) > s->seconds) {
            s->done = true;
            return {};
        }
        s->pending = tcl().call({"after", 20, s->command});
        return {};
    });
    s->pending = tcl().call({"after", 20, s->command});
}

BusyPoller::~BusyPoller() {
    if (!s_->pending.empty()) tcl().tryCall({"after", "cancel", s_->pending});
    tcl().deleteCommand(s_->command);
}

const BusySeen& BusyPoller::seen() const { return s_->seen; }

py::dict openSettings(const std::string& fileType) {
    py::dict p;
    p["file_type"] = fileType;
    p["header"] = 0;
    p["on_bad_lines"] = "error";
    p["encoding"] = "utf-8";
    p["segment"] = ",";
    p["engine"] = "c";
    return p;
}

void screenshot(const std::string& name) {
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    tcl().call({"exec", "/usr/bin/import", "-window", "root", std::string(dir) + "/" + name + ".png"});
}

}  // namespace hostile_busy
