#include "mainwin_fixture.h"

#include <filesystem>

#include "mainprogram/filedatas.h"
#include "mymodule/SlideScrollCanvas.h"
#include "mymodule/SlideScrollText.h"
#include "mycore/PyValues.h"
#include "mycore/mySetting.h"

namespace mainwin_test {

const char* kToolsCatalogue = R"({
    "ToolsMap_Version": 1,
    "DF_Tools": {
        "前十行": {"Name": {"中文": "前十行", "English": "First ten rows"}, "Type": "DataFrame",
                  "Excute_type": {"P": "eval", "V": "eval", "X": "eval"}},
        "转置": {"Name": {"中文": "转置", "English": "Transpose"}, "Type": "DataFrame",
                "Excute_type": {"P": "eval", "X": "eval"}},
        "转置V": {"Name": {"中文": "转置", "English": "Transpose"}, "Type": "DataFrame",
                 "Excute_type": {"V": "eval"}},
        "无英文名": {"Name": {"中文": "无英文名"}, "Type": "DataFrame", "Excute_type": {"P": "eval"}}
    },
    "Column_Tools": {
        "求和": {"Name": {"中文": "列求和", "English": "Column sum"}, "Type": "Column",
               "Excute_type": {"P": "eval", "V": "eval", "X": "eval"}},
        "去空格": {"Name": {"中文": "去空格", "English": "Strip blanks"}, "Type": "Column",
                "Excute_type": {"P": "exec", "X": "exec"}}
    },
    "Row_Tools": {
        "求和": {"Name": {"中文": "行求和", "English": "Row sum"}, "Type": "Column",
               "Excute_type": {"P": "eval", "X": "eval"}}
    }
})";

GuiPandasDataCreator& controller() { return testutil::testController(true); }

MainWindow::MainWindow(const Options& o) {
    auto& ctl = controller();
    auto& reg = filedatas::construct();
    reg.filenamelist.clear();
    reg.file_info_dicts.clear();

    std::string config = testutil::readFile(testutil::sourceDir() + "/config.ini");
    config = withSetting(config, "lang", std::to_string(o.lang));
    config = withSetting(config, "core", o.core + ",P,V,X");
    config = withSetting(config, "edit_mode", o.edit_mode);
    config = withSetting(config, "test", o.test);
    testutil::writeFile(dir_.file("config.ini"), config);
    std::filesystem::create_directories(dir_.file("mydata"));
    testutil::writeFile(dir_.file("mydata/tools_map.json"), o.catalogue);
    testutil::writeFile(dir_.file("mydata/regex_map.json"), R"({"RegexMap_Version": 1})");
    cwd_ = std::make_unique<testutil::ScopedCwd>(dir_.path());

    // a top-level window of its own stands for the root: a test may end it
    root_ = tk::Interp::get().newPath(".", "mw");
    gui_ = testutil::buildMainWindow(ctl, root_, o.showAD);
}

MainWindow::~MainWindow() {
    auto& tcl = tk::Interp::get();
    gui_.reset();
    if (tcl.windowExists(root_)) tcl.call({"destroy", root_});
    tcl.update();
    cwd_.reset();
}

std::string MainWindow::text(const std::string& path) { return cget(path, "-text"); }

std::string MainWindow::cget(const std::string& path, const std::string& option) {
    return tk::call({path, "cget", option});
}

std::vector<std::string> MainWindow::packed(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& o : tk::Interp::get().callObj({"pack", "slaves", path}).list()) out.push_back(o.str());
    return out;
}

bool MainWindow::exists(const std::string& path) { return tk::Interp::get().windowExists(path); }

}  // namespace mainwin_test

namespace mainwin_test {

void MainWindow::listFrames(const std::vector<std::string>& names) {
    auto& reg = filedatas::construct();
    reg.filenamelist = names;
    gui_->refreshfilelists(reg.getFilenameList());
}

void MainWindow::pick(int row) { testutil::pickFileRow(*gui_, row); }

void MainWindow::showColumns(const std::vector<std::string>& labels) {
    py::list l;
    for (const auto& s : labels) l.append(s);
    gui_->chooserSetColumns(pyvalues::labels(l));
}

void MainWindow::tick(size_t i) {
    for (const auto& [pos, box] : gui_->canvas_columns->drawnBoxes())
        if (pos == static_cast<long long>(i)) {
            tk::call({box, "invoke"});
            return;
        }
    ADD_FAILURE() << "column " << i << " is not drawn";
}

void MainWindow::press(const std::string& path) { tk::call({path, "invoke"}); }

void MainWindow::pressEntry(const std::string& menu, int index) { tk::call({menu, "invoke", index}); }

}  // namespace mainwin_test
