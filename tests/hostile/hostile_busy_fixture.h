// Acting as the user while an engine operation runs: finding the busy window
// from inside the command's wait, and pressing its Stop button.
//
// The poller is a plain Tcl command (it needs no interpreter lock), so it runs
// also while the operation holds the lock inside C code: it sees the window
// exactly when the user could.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/testutil.h"
#include "mycore/CsvPandas.h"

namespace hostile_busy {

// An in-memory engine of the test's own (not the controller's), with the
// default texts; its frames go with it.
class StandAloneEngine : public CsvPandas {
public:
    StandAloneEngine() {
        bindCore("pandas");
        setgui(&texts_);
    }
    ~StandAloneEngine() override { dataframe_dicts = py::dict(); }

private:
    testutil::DefaultTexts texts_;
};

// The six settings of opening: the type given, the header on the first line,
// UTF-8, "," and the "c" parser; bad lines are errors.
py::dict openSettings(const std::string& fileType);

// What the poller saw of the busy window.
struct BusySeen {
    bool seen = false;
    std::string window;       // its path
    double afterSeconds = 0;  // from the poller's start to its first sight
    std::string grab;         // `grab current` while it showed
    bool mainHeld = false;    // the main window under Tk's busy hold
    std::string text;         // its message
};

// While alive, polls for a mapped top-level window titled title (the busy
// window's) until it shows, then runs act(window) once. Gives up after
// `seconds`.
class BusyPoller {
public:
    BusyPoller(const std::string& mainWindow, std::function<void(const std::string&)> act,
               const std::string& title = "请稍候", double seconds = 20);
    ~BusyPoller();
    BusyPoller(const BusyPoller&) = delete;
    BusyPoller& operator=(const BusyPoller&) = delete;
    const BusySeen& seen() const;

private:
    struct State;
    std::shared_ptr<State> s_;
};

// The busy window's Stop button (its only button).
std::string stopButton(const std::string& busyWindow);
// Top-level windows below w titled title (mapped or not).
std::vector<std::string> windowsTitled(const std::string& title, const std::string& w = ".");

// Writes a picture of the screen into $ZERAV_SHOT_DIR/name.png, when that
// variable names a folder (for looking at by eye).
void screenshot(const std::string& name);

// Seconds since a moment.
inline double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace hostile_busy
