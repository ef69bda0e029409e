// The main window with the controller behind it, built in a temporary working
// folder from the shipped config.ini and tools catalogue, and the means to
// act as the user: press buttons, answer dialogs through their widgets,
// answer message boxes and file pickers.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/guitest.h"
#include "common/testutil.h"
#include "mainprogram/controller.h"
#include "mainprogram/filedatas.h"
#include "mainprogram/mygui.h"
#include "mycore/CsvPandas.h"
#include "mymodule/filedialog.h"
#include "myutil/msgbox.h"
#include "myutil/tk.h"

namespace ctltest {

inline tk::Interp& tcl() { return tk::Interp::get(); }

// The controller (without its update reminder), Tk started.
GuiPandasDataCreator& controller();

struct Options {
    int lang = 0;
    std::string core = "P";
    bool showAD = false;
    // Further settings of config.ini (key, value), each key already there.
    std::vector<std::pair<std::string, std::string>> settings = {};
};

class AppWindow {
public:
    explicit AppWindow(const Options& o = {});
    ~AppWindow();
    myGUI& gui() { return *gui_; }
    std::string dir() const { return dir_.str(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

    // What the user sees.
    std::vector<std::string> rows();           // the file list, top first
    std::vector<int> selected();               // selected rows of the file list
    std::string statusText();                  // the status window
    std::string dataText();                    // the data window as drawn
    std::vector<std::string> columnsShown();   // the column chooser's labels
    // What the user does.
    void pick(int row);                        // a click on a row of the file list
    void tick(const std::string& label);       // ticks a column in the chooser
    void typeRows(const std::string& text);    // the Rows box
    void typeCommand(const std::string& text); // the command line
    void press(const std::string& button);     // a button (the widget path)
    void pressMenu(const std::string& menu, const std::string& label);
    // The rename entry of the file list's menu, for the selected row (the
    // prompt it opens is answered through onDialog).
    void renameFromMenu();
    // The button of the window whose caption is text (tool bar, panels).
    std::string buttonLabelled(const std::string& text);

private:
    testutil::TempDir dir_;
    std::string root_;
    std::unique_ptr<testutil::ScopedCwd> cwd_;
    std::unique_ptr<myGUI> gui_;
};

// Every message box is answered and recorded.
using Boxes = testutil::MessageBoxes;

// Every file picker is answered and recorded: each answer is the list of
// paths the picker gives (empty: cancelled).
struct Pickers {
    std::vector<filedialog::Request> asked;
    std::deque<std::vector<std::string>> answers;
    Pickers();
    ~Pickers();
};

// ---- dialogs, through their widgets

// Runs act(top) once a top-level window titled `title` shows (polling from
// the event loop, so it runs inside the command's nested wait). A window that
// never shows is a failure once the command has ended (see Expect below).
struct Expect {
    std::string title;
    bool seen = false;
};
std::shared_ptr<Expect> onDialog(const std::string& title, std::function<void(const std::string& top)> act);

// Widgets below top of a Tk class ("Entry", "Button", "TCombobox", ...), in creation order.
std::vector<std::string> widgets(const std::string& top, const std::string& cls);
// The button below top captioned text; fails the test when there is none.
std::string button(const std::string& top, const std::string& text);
// Sets an entry's or combo box's text as typed.
void setText(const std::string& widget, const std::string& text);
using testutil::closeByWindowManager;
// The text of the message box over top (tk_messageBox), answered with OK.
std::shared_ptr<Expect> answerWarning(std::string* text);

// ---- a stand-in engine that records the calls of the file and column
// operations and answers them from a script (or as the real engine does)

class RecordingEngine : public CsvPandas {
public:
    RecordingEngine();
    ~RecordingEngine() override;

    struct Call {
        std::string op, name, target;
        std::string params;  // repr of the map as the engine got it
    };
    std::vector<Call> calls;
    using Answer = std::function<PyResult(const std::string& name, py::dict params)>;
    // op -> its answer; without one the in-memory engine answers.
    std::map<std::string, Answer> answers;

    std::vector<std::string> ops() const;
    void addFrame(const std::string& name, const std::string& dataExpr);

    PyResult OpenDataFiles(const std::string& filename, const py::dict& params_dict) override;
    PyResult OpenConcatDataFiles(const std::vector<std::string>& filenames, const py::dict& params_dict) override;
    PyResult CloseCsv(const std::string& filename, const py::dict& params_dict = py::dict()) override;
    PyResult SaveDataFiles(const std::string& filename, const std::string& to_filename,
                                  const py::dict& params_dict) override;
    PyResult cutSavetoCsvorExcel(const std::string& filename, const std::string& to_filename,
                                        const py::dict& params_dict) override;
    PyResult SplitFile(const std::string& filename, const py::dict& params_dict) override;
    PyResult SortbyValue(const std::string& filename, const py::dict& params_dict) override;
    PyResult SwapTwoColumns(const std::string& filename, const py::dict& params_dict) override;
    PyResult DelColumns(const std::string& filename, const py::dict& params_dict) override;
    PyResult PandasPageShow(const std::string& filename, const py::dict& params_dict) override;
    PyResult runCommand(const std::string& filename, const py::dict& params_dict) override;

private:
    PyResult record(const char* op, const std::string& name, const std::string& target,
                           const py::dict& params, const std::function<PyResult()>& real);
};

// Puts an engine behind the controller for its lifetime.
class UseEngine {
public:
    explicit UseEngine(CsvCore& e);
    ~UseEngine();

private:
    CsvCore* saved_;
};

// The registry's names, newest first.
std::vector<std::string> registered();

}  // namespace ctltest
