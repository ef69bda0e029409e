// The main window with the controller behind it, built in a temporary working
// folder (shipped config.ini and catalogues, a licence file), a recording
// browser, and ways to find the windows that the commands open.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/guitest.h"
#include "common/testutil.h"
#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "myutil/tk.h"

namespace abouttest {

inline tk::Interp& tcl() { return tk::Interp::get(); }

// The controller (without its update reminder), Tk started.
GuiPandasDataCreator& controller();

// Every address handed to the browser, in order, while alive.
struct Browser {
    std::vector<std::string> opened;
    Browser();
    ~Browser();
};

// A working folder with the shipped config.ini (language set) and
// catalogues, and license.txt when given.
class Workdir {
public:
    explicit Workdir(int lang = 0, const std::string* license = nullptr);
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    testutil::TempDir dir_;
    testutil::ScopedCwd cwd_;
};

// The main window, not drawn: its settings only (language, version). The
// controller reads them through it while alive.
class Settings {
public:
    explicit Settings(int lang);
    ~Settings();
    myGUI& gui() { return *gui_; }

private:
    Workdir dir_;
    std::unique_ptr<myGUI> gui_;
};

struct Options {
    int lang = 0;
    bool showAD = true;
    std::string license = "Data.zerav licence\n";
};

// The main window in a top-level window of its own (standing for the root,
// so a test may end it), with the controller attached.
class App {
public:
    explicit App(const Options& o = {});
    ~App();
    myGUI& gui() { return *gui_; }
    const std::string& root() const { return root_; }
    bool running() { return tcl().windowExists(root_); }
    // Puts frame names into the registry and the file list.
    void listFrames(const std::vector<std::string>& names);

private:
    std::unique_ptr<Workdir> dir_;
    std::string root_;
    std::unique_ptr<myGUI> gui_;
};

// The top-level windows below "." now on screen, in creation order.
std::vector<std::string> toplevels();
// Those of them opened since `before` was taken.
std::vector<std::string> opened(const std::vector<std::string>& before);
// Closes every top-level window opened since `before`.
void closeAll(const std::vector<std::string>& before);

std::string title(const std::string& top);
// "WxH" of a window once drawn.
std::string size(const std::string& top);
std::string cget(const std::string& path, const std::string& option);
// Width and height of the picture a label shows.
std::pair<int, int> pictureSize(const std::string& label);
// The widgets directly inside a frame, in packing order.
std::vector<std::string> packed(const std::string& frame);
void press(const std::string& button);

}  // namespace abouttest
