/*
 * Builds what the tests stand on: a temporary working folder, a main window for the controller, a
 * recorder of opened addresses, and questions put to Tk. The folder comes first, because the
 * window is built inside it. Settings and App both set controller().mygui to null when they end,
 * so they should not overlap in one test. To find the windows a command opens, a test takes
 * toplevels() before the command and hands that list to opened() or closeAll().
 */
#include "about_fixture.h"

#include <algorithm>
#include <filesystem>

#include "mainprogram/filedatas.h"
#include "myutil/browser.h"

namespace abouttest {

GuiPandasDataCreator& controller() { return testutil::testController(true); }

Browser::Browser() {
    // The opener keeps this object's address, so the destructor has to replace it before the list
    // goes.
    browser::setOpener([this](const std::string& url) { opened.push_back(url); });
}

Browser::~Browser() { browser::setOpener(nullptr); }

// cwd_ is declared after dir_, so it gets a finished path and is undone before the folder is.
Workdir::Workdir(int lang, const std::string* license) : cwd_(dir_.path()) {
    std::string config = testutil::readFile(testutil::sourceDir() + "/config.ini");
    config = testutil::withSetting(config, "lang", std::to_string(lang));
    testutil::writeFile(dir_.file("config.ini"), config);
    std::filesystem::create_directories(dir_.file("mydata"));
    for (const char* f : {"tools_map.json", "regex_map.json"})
        testutil::writeFile(dir_.file(std::string("mydata/") + f),
                            testutil::readFile(testutil::sourceDir() + "/mydata/" + f));
    if (license) testutil::writeFile(dir_.file("license.txt"), *license);
}

// Language 2 is written to config.ini as 1; the window gets the real 2 afterwards, through
// ui_language.
Settings::Settings(int lang) : dir_(lang > 1 ? 1 : lang) {
    gui_ = std::make_unique<myGUI>(".", std::map<std::string, bool>{{"showADButton", true}});
    // the shipped tables hold two languages: a higher index reads the English ones
    gui_->ui_language = lang;
    controller().mygui = gui_.get();
}

Settings::~Settings() { controller().mygui = nullptr; }

App::App(const Options& o) {
    auto& ctl = controller();
    auto& reg = filedatas::construct();
    reg.filenamelist.clear();
    dir_ = std::make_unique<Workdir>(o.lang, &o.license);
    root_ = tcl().newPath(".", "mw");
    gui_ = testutil::buildMainWindow(ctl, root_, o.showAD);
}

App::~App() {
    gui_.reset();
    controller().mygui = nullptr;
    // A test may have ended the window itself, hence the check. The folder goes last, after Tk has
    // handled the pending events.
    if (tcl().windowExists(root_)) tcl().call({"destroy", root_});
    tcl().update();
    dir_.reset();
}

void App::listFrames(const std::vector<std::string>& names) {
    auto& reg = filedatas::construct();
    reg.filenamelist = names;
    gui_->refreshfilelists(reg.getFilenameList());
}

std::vector<std::string> toplevels() {
    std::vector<std::string> out;
    for (const auto& c : tcl().callObj({"winfo", "children", "."}).list())
        if (tcl().call({"winfo", "class", c}) == "Toplevel") out.push_back(c.str());
    return out;
}

std::vector<std::string> opened(const std::vector<std::string>& before) {
    std::vector<std::string> out;
    // Windows are told apart by path alone, so a new one that reuses a path from `before` is not
    // reported.
    for (const auto& t : toplevels())
        if (std::find(before.begin(), before.end(), t) == before.end()) out.push_back(t);
    return out;
}

void closeAll(const std::vector<std::string>& before) {
    for (const auto& t : opened(before)) tcl().tryCall({"destroy", t});
    tcl().update();
}

std::string title(const std::string& top) { return tcl().call({"wm", "title", top}); }

std::string size(const std::string& top) {
    tcl().update();
    std::string g = tcl().call({"wm", "geometry", top});
    // "300x200+10+20" becomes "300x200".
    return g.substr(0, g.find('+'));
}

std::string cget(const std::string& path, const std::string& option) { return tcl().call({path, "cget", option}); }

std::pair<int, int> pictureSize(const std::string& label) {
    std::string img = cget(label, "-image");
    return {static_cast<int>(tcl().callObj({"image", "width", img}).toInt()),
            static_cast<int>(tcl().callObj({"image", "height", img}).toInt())};
}

std::vector<std::string> packed(const std::string& frame) {
    std::vector<std::string> out;
    for (const auto& o : tcl().callObj({"pack", "slaves", frame}).list()) out.push_back(o.str());
    return out;
}

void press(const std::string& button) {
    tcl().call({button, "invoke"});
    tcl().update();
}

}  // namespace abouttest
