/*
 * Builds the application window in a temporary folder and drives it through Tcl commands, so that
 * tests act on the widgets themselves. Dialogs that block a command are answered by timer
 * callbacks, which have to be set up before the button is pressed and then run inside the
 * command's own event loop. File pickers are answered through a hook, and a recording engine can
 * take the real one's place behind the controller. Controller and file registry outlive a single
 * window, so an AppWindow clears the registry when built and releases its frames when destroyed.
 */
#include "controller_fixture.h"

#include <filesystem>

#include "mymodule/SlideScrollCanvas.h"
#include "mymodule/SlideScrollText.h"

namespace ctltest {

namespace {

// Depth first, a parent before its children. A match is still descended into, so nested widgets of
// the same class are found too; w itself is not tested.
void walk(const std::string& w, const std::string& cls, std::vector<std::string>& out) {
    for (const auto& c : tcl().callObj({"winfo", "children", w}).list()) {
        const std::string child = c.str();
        if (tcl().call({"winfo", "class", child}) == cls) out.push_back(child);
        walk(child, cls, out);
    }
}

std::vector<std::string> toplevels(const std::string& w) {
    std::vector<std::string> out;
    for (const auto& c : tcl().callObj({"winfo", "children", w}).list()) {
        const std::string child = c.str();
        // winfo toplevel names the window a widget belongs to, so a top-level window answers with
        // its own path. The search also goes through ordinary widgets, because a dialog may be the
        // child of one.
        if (tcl().call({"winfo", "toplevel", child}) == child) out.push_back(child);
        auto below = toplevels(child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

}  // namespace

GuiPandasDataCreator& controller() { return testutil::testController(false); }

// ---------------------------------------------------------------- the window

AppWindow::AppWindow(const Options& o) {
    auto& ctl = controller();
    auto& reg = filedatas::construct();
    // The registry is shared by all tests of the program; names left by an earlier window would
    // otherwise be listed in this one.
    reg.filenamelist.clear();
    reg.file_info_dicts.clear();

    std::string config = testutil::readFile(testutil::sourceDir() + "/config.ini");
    config = testutil::withSetting(config, "lang", std::to_string(o.lang));
    // The chosen letter goes in front of the fixed list: the default option gives "P,P,V,X".
    config = testutil::withSetting(config, "core", o.core + ",P,V,X");
    for (const auto& [key, value] : o.settings) config = testutil::withSetting(config, key, value);
    testutil::writeFile(dir_.file("config.ini"), config);
    std::filesystem::create_directories(dir_.file("mydata"));
    for (const char* f : {"tools_map.json", "regex_map.json"})
        std::filesystem::copy_file(testutil::sourceDir() + "/mydata/" + f, dir_.file(std::string("mydata/") + f));
    // The folder is filled before it becomes the working folder, and both happen before the window
    // is built, so relative paths resolve to these copies.
    cwd_ = std::make_unique<testutil::ScopedCwd>(dir_.path());

    root_ = tcl().newPath(".", "mw");
    gui_ = testutil::buildMainWindow(ctl, root_, o.showAD);
}

AppWindow::~AppWindow() {
    // the frames of this window go with it
    auto& ctl = controller();
    // Runs on the engine mycsv points to at this moment. A UseEngine declared after the window has
    // already put the former engine back.
    for (const auto& name : filedatas::construct().filenamelist) ctl.mycsv->ReleaseDataFrameFromDicts(name);
    gui_.reset();
    // A test may have ended the application through its exit command, and then the window is gone
    // already.
    if (tcl().windowExists(root_)) tcl().call({"destroy", root_});
    tcl().update();
    // The folder is left before it is deleted: dir_ is the first member and so is destroyed last.
    cwd_.reset();
}

std::vector<std::string> AppWindow::rows() {
    std::vector<std::string> out;
    for (const auto& o : tcl().callObj({gui_->listboxfilenames, "get", 0, "end"}).list()) out.push_back(o.str());
    return out;
}

std::vector<int> AppWindow::selected() {
    std::vector<int> out;
    for (const auto& o : tcl().callObj({gui_->listboxfilenames, "curselection"}).list())
        out.push_back(static_cast<int>(o.toInt()));
    return out;
}

// A Tk text widget ends with a newline of its own; end-1c leaves it out, so an empty window reads
// as "".
std::string AppWindow::statusText() { return tcl().call({gui_->open_Status, "get", "1.0", "end-1c"}); }

std::string AppWindow::dataText() {
    tcl().update();
    return gui_->open_Text->shownText();
}

std::vector<std::string> AppWindow::columnsShown() {
    std::vector<std::string> out;
    for (const auto& c : gui_->canvas_columns->cols()) out.push_back(c);
    return out;
}

void AppWindow::pick(int row) { testutil::pickFileRow(*gui_, row); }

void AppWindow::tick(const std::string& label) {
    tcl().update();
    const auto cols = columnsShown();
    for (size_t i = 0; i < cols.size(); ++i) {
        if (cols[i] != label) continue;
        // Boxes are matched by the column's position, not by label: with columns x and y, ticking
        // "y" looks for position 1. A column without a drawn box ends in the failure below.
        // Invoking a box toggles it, so a second tick of the same column unticks it.
        for (const auto& [pos, box] : gui_->canvas_columns->drawnBoxes())
            if (pos == static_cast<long long>(i)) {
                tcl().call({box, "invoke"});
                return;
            }
    }
    ADD_FAILURE() << "column " << label << " is not drawn";
}

void AppWindow::typeRows(const std::string& text) { setText(gui_->rows_set, text); }

void AppWindow::typeCommand(const std::string& text) { setText(gui_->command_line, text); }

void AppWindow::press(const std::string& b) {
    // invoke returns when the button's command has ended. If that command waits for a dialog, the
    // answer must have been arranged beforehand with onDialog or answerWarning, or the wait goes
    // on.
    tcl().call({b, "invoke"});
    tcl().update();
}

void AppWindow::pressMenu(const std::string& menu, const std::string& label) {
    tcl().call({menu, "invoke", tcl().call({menu, "index", label})});
    tcl().update();
}

void AppWindow::renameFromMenu() {
    gui_->FilenamesListRightButtonMenu(100, 100);
    const auto menus = widgets(gui_->listboxfilenames, "Menu");
    if (menus.empty()) {
        ADD_FAILURE() << "the file list has no menu";
        return;
    }
    // The last menu is taken because the list may still hold menus of earlier calls. It is
    // unposted first so that it does not stay on the screen while the prompt opened by entry 0
    // waits.
    tcl().call({menus.back(), "unpost"});
    tcl().call({menus.back(), "invoke", 0});
    tcl().update();
}

std::string AppWindow::buttonLabelled(const std::string& text) { return button(root_, text); }

// ---------------------------------------------------------------- boxes and pickers

Pickers::Pickers() {
    // One scripted answer is used per request, in order; once they run out, the picker gives no
    // paths, which counts as cancelled. The hook holds this, so the object has to stay where it is
    // until its destructor removes the hook.
    filedialog::setHook([this](const filedialog::Request& r) -> std::vector<std::string> {
        asked.push_back(r);
        if (answers.empty()) return {};
        auto a = answers.front();
        answers.pop_front();
        return a;
    });
}

Pickers::~Pickers() { filedialog::setHook(nullptr); }

// ---------------------------------------------------------------- dialogs

std::shared_ptr<Expect> onDialog(const std::string& title, std::function<void(const std::string&)> act) {
    auto expect = std::make_shared<Expect>();
    expect->title = title;
    // The callback needs its own command name to re-arm and delete itself, but createCommand gives
    // that name only after the callback exists. Hence the shared string, filled in afterwards.
    auto name = std::make_shared<std::string>();
    auto tries = std::make_shared<int>(0);
    *name = tcl().createCommand([expect, act, name, tries](const tk::Args&) -> std::string {
        for (const auto& top : toplevels(".")) {
            if (tcl().call({"wm", "title", top}) != expect->title) continue;
            // A window that exists but is not shown yet is passed over and looked at again in the
            // next poll.
            if (tcl().call({"winfo", "ismapped", top}) != "1") continue;
            expect->seen = true;
            tcl().call({"update"});  // drawn, as the user sees it
            // not deleted while it runs
            tcl().call({"after", "idle", std::vector<std::string>{"rename", *name, ""}});
            act(top);
            return {};
        }
        // Giving up leaves seen false and reports nothing here; the test has to check seen itself.
        if (++*tries > 500) {  // 10 s
            tcl().call({"after", "idle", std::vector<std::string>{"rename", *name, ""}});
            return {};
        }
        // An after script runs once, so each poll without a result arms the next one.
        tcl().call({"after", 20, *name});
        return {};
    });
    tcl().call({"after", 20, *name});
    return expect;
}

std::vector<std::string> widgets(const std::string& top, const std::string& cls) {
    std::vector<std::string> out;
    walk(top, cls, out);
    return out;
}

std::string button(const std::string& top, const std::string& text) {
    // The class is compared exactly, so ttk buttons (class TButton) are not considered. Of several
    // buttons with the same caption the first one found is returned.
    for (const auto& b : widgets(top, "Button"))
        if (tcl().call({b, "cget", "-text"}) == text) return b;
    ADD_FAILURE() << "no button " << text << " in " << top;
    return "";
}

void setText(const std::string& widget, const std::string& text) {
    const std::string cls = tcl().call({"winfo", "class", widget});
    // A read-only combo box ignores delete and insert, while its set command works in that state
    // too.
    if (cls == "TCombobox") {
        tcl().call({widget, "set", text});
    } else {
        tcl().call({widget, "delete", 0, "end"});
        tcl().call({widget, "insert", 0, text});
    }
}

std::shared_ptr<Expect> answerWarning(std::string* text) {
    auto expect = std::make_shared<Expect>();
    auto name = std::make_shared<std::string>();
    auto tries = std::make_shared<int>(0);
    *name = tcl().createCommand([expect, text, name, tries](const tk::Args&) -> std::string {
        for (const auto& top : toplevels(".")) {
            // The box is recognised by its path, since its title is not known here: the suffix has
            // 17 characters, and a box below another window, as in ".mw.__tk__messagebox", matches
            // as well.
            if (top.size() < 17 || top.substr(top.size() - 17) != ".__tk__messagebox") continue;
            if (tcl().call({"winfo", "ismapped", top}) != "1") continue;
            expect->seen = true;
            // Read before OK is invoked, which closes the box. The string must live until then;
            // null means the text is not wanted.
            if (text) *text = tcl().call({top + ".msg", "cget", "-text"});
            tcl().call({"after", "idle", std::vector<std::string>{"rename", *name, ""}});
            tcl().call({top + ".ok", "invoke"});
            return {};
        }
        if (++*tries > 500) {
            tcl().call({"after", "idle", std::vector<std::string>{"rename", *name, ""}});
            return {};
        }
        tcl().call({"after", 20, *name});
        return {};
    });
    tcl().call({"after", 20, *name});
    return expect;
}

// ---------------------------------------------------------------- the recording engine

RecordingEngine::RecordingEngine() { bindCore("pandas"); }

RecordingEngine::~RecordingEngine() { dataframe_dicts = py::dict(); }

std::vector<std::string> RecordingEngine::ops() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.op);
    return out;
}

void RecordingEngine::addFrame(const std::string& name, const std::string& dataExpr) {
    // The expression is evaluated with empty name tables, so it has to be self-contained: "{'k':
    // [1, 2]}" makes a frame with one column k and two rows. A frame already stored under the name
    // is replaced.
    dataframe_dicts[py::str(name)] =
        py::module_::import("pandas").attr("DataFrame")(pyhost::run(dataExpr, "eval", py::dict(), py::dict()));
}

PyResult RecordingEngine::record(const char* op, const std::string& name, const std::string& target,
                                        const py::dict& params, const std::function<PyResult()>& real) {
    // The map is turned into text before anything is run, because a scripted answer or the real
    // engine may write into it. The record thus shows what the caller handed over. A scripted
    // answer replaces the real call altogether and is not told the target.
    calls.push_back({op, name, target, pyhost::repr(params)});
    auto it = answers.find(op);
    if (it != answers.end()) return it->second(name, params);
    return real();
}

PyResult RecordingEngine::OpenDataFiles(const std::string& filename, const py::dict& p) {
    // The qualified name calls the base class directly; a plain call would be dispatched to this
    // override again and never end. The other overrides follow the same pattern.
    return record("OpenDataFiles", filename, "", p, [&] { return CsvPandas::OpenDataFiles(filename, p); });
}

PyResult RecordingEngine::OpenConcatDataFiles(const std::vector<std::string>& filenames, const py::dict& p) {
    py::list l;
    for (const auto& f : filenames) l.append(f);
    // A Call has room for one name, so the list is recorded as its Python text, such as
    // "['/d/p1.csv', '/d/p2.csv']".
    return record("OpenConcatDataFiles", pyhost::repr(l), "", p,
                  [&] { return CsvPandas::OpenConcatDataFiles(filenames, p); });
}

PyResult RecordingEngine::CloseCsv(const std::string& filename, const py::dict& p) {
    return record("CloseCsv", filename, "", p, [&] { return CsvPandas::CloseCsv(filename, p); });
}

PyResult RecordingEngine::SaveDataFiles(const std::string& filename, const std::string& to, const py::dict& p) {
    return record("SaveDataFiles", filename, to, p, [&] { return CsvPandas::SaveDataFiles(filename, to, p); });
}

PyResult RecordingEngine::cutSavetoCsvorExcel(const std::string& filename, const std::string& to,
                                                     const py::dict& p) {
    return record("cutSavetoCsvorExcel", filename, to, p,
                  [&] { return CsvPandas::cutSavetoCsvorExcel(filename, to, p); });
}

PyResult RecordingEngine::SplitFile(const std::string& filename, const py::dict& p) {
    return record("SplitFile", filename, "", p, [&] { return CsvPandas::SplitFile(filename, p); });
}

PyResult RecordingEngine::SortbyValue(const std::string& filename, const py::dict& p) {
    return record("SortbyValue", filename, "", p, [&] { return CsvPandas::SortbyValue(filename, p); });
}

PyResult RecordingEngine::SwapTwoColumns(const std::string& filename, const py::dict& p) {
    return record("SwapTwoColumns", filename, "", p, [&] { return CsvPandas::SwapTwoColumns(filename, p); });
}

PyResult RecordingEngine::DelColumns(const std::string& filename, const py::dict& p) {
    return record("DelColumns", filename, "", p, [&] { return CsvPandas::DelColumns(filename, p); });
}

PyResult RecordingEngine::PandasPageShow(const std::string& filename, const py::dict& p) {
    return record("PandasPageShow", filename, "", p, [&] { return CsvPandas::PandasPageShow(filename, p); });
}

PyResult RecordingEngine::runCommand(const std::string& filename, const py::dict& p) {
    return record("runCommand", filename, "", p, [&] { return CsvPandas::runCommand(filename, p); });
}

// The window reads its frames from the engine it was given with the controller's.
UseEngine::UseEngine(CsvCore& e) : saved_(controller().mycsv) {
    // Only a pointer is stored, so the engine must outlive this object. The window is switched
    // along with the controller, if there is one, or it would go on reading its frames from the
    // former engine.
    controller().mycsv = &e;
    if (controller().mygui) controller().mygui->setFrameSource(&e);
}

UseEngine::~UseEngine() {
    // Puts back the engine found at construction, so nested uses have to end in reverse order.
    controller().mycsv = saved_;
    if (controller().mygui) controller().mygui->setFrameSource(saved_);
}

std::vector<std::string> registered() { return filedatas::construct().filenamelist; }

}  // namespace ctltest
