// Pictures of the main window in both languages and under each engine, with
// a frame on show and a tool panel open, for looking at by eye. Runs only when
// ZERAV_SHOT_DIR names a folder for the PNG files.
#include <cstdlib>
#include <filesystem>

#include "mainprogram/filedatas.h"
#include "mainwin_fixture.h"
#include "mycore/PyCore.h"

using namespace mainwin_test;

namespace {

// Saves the window to a PNG by cropping a picture of the whole screen with ImageMagick's import.
// The window therefore has to be visible and uncovered, and whatever lies over it ends up in the
// picture.
void shoot(MainWindow& w, const std::string& file) {
    auto& tcl = tk::Interp::get();
    tcl.update();
    // the window's frame from its top-left corner, menu bar included
    std::string g = tcl.call({"wm", "geometry", w.root()});
    // The geometry reads like "1168x681+10+20": from the first plus on it is the origin "+10+20",
    // and the number after the second plus, 20, is the top edge.
    std::string origin = g.substr(g.find('+'));
    long long top = std::stoll(origin.substr(origin.find('+', 1) + 1));
    // The root's own area starts below the menu bar, so the difference is the height above it.
    // With a top of 20 and a rooty of 45 that is 25, and the crop becomes 1168x706+10+20.
    long long menuH = tcl.callObj({"winfo", "rooty", w.root()}).toInt() - top;
    std::string geometry = "1168x" + std::to_string(681 + menuH) + origin;
    tcl.call({"exec", "/usr/bin/import", "-window", "root", "-crop", geometry, file});
}

TEST(Screenshots, MainWindow) {
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    // GTEST_SKIP returns from the test, so dir is not null in anything that follows.
    if (!dir) GTEST_SKIP() << "set ZERAV_SHOT_DIR to take the pictures";
    std::filesystem::create_directories(dir);
    for (int lang : {0, 1}) {
        for (const char* core : {"P", "V", "X"}) {
            Options o;
            o.lang = lang;
            o.core = core;
            o.catalogue = testutil::readFile(testutil::sourceDir() + "/mydata/tools_map.json");
            MainWindow w(o);
            myGUI& g = w.gui();
            std::string base = std::string(dir) + "/main_" + (lang == 0 ? "zh_" : "en_") + core;
            shoot(w, base + "_empty.png");

            // two frames, the second on show with three results in its history
            auto& reg = filedatas::construct();
            // The cast is not checked at run time: the engine behind each of the three letters has
            // to be a PyCore.
            PyCore& engine = static_cast<PyCore&>(*controller().mycsv);
            py::object pd = py::module_::import("pandas");
            py::dict globals;
            globals["pd"] = pd;
            for (const char* name : {"/data/2024/客户.xlsx---Sheet1", "/data/2024/销售明细.csv"}) {
                // The frame is stored under the same name that the registry and the GUI get below;
                // that name is what ties the three together. "eval" takes a single expression, and
                // the columns must be equally long: four cities times 50 make the 200 rows.
                engine.dataframe_dicts[py::str(name)] = pyhost::run(
                    "pd.DataFrame({'订单号': range(1, 201), '城市': ['北京', '上海', '广州', '深圳'] * 50, "
                    "'金额': [round(i * 13.7, 2) for i in range(200)], 'remark': ['ok'] * 200})",
                    "eval", globals, globals);
                reg.savetoFilenameList(name);
                // Each pass records one more result and then refreshes the columns, the file list,
                // the selection and the view, so the last frame handled is the one left on show.
                for (const char* status : {"打开文件操作成功，文件名为：", "基本信息", "排序成功"}) {
                    reg.refreshFileInfoDicts(name, "open_info", name);
                    reg.refreshFileInfoDicts(name, "open_status", std::string(status) + name);
                    g.refreshColumnsContents(name, engine.columnLabels(name));
                    g.refreshfilelists(reg.getFilenameList());
                    g.refreashfilelistselected(name);
                    g.refreshWindow(name, reg.getFileInfoFromDicts(name));
                }
            }
            // Fills both boxes so that the picture shows them with text; nothing is executed with
            // these values.
            tk::call({g.rows_set, "set", "10:20"});
            tk::call({g.command_line, "set", "df[df['金额'] > 100]"});
            w.press(g.framecontentright + ".open_df_tools");
            shoot(w, base + "_frame_tools.png");
            // The frames are dropped while the window still exists, and the next pass stores its
            // own.
            engine.dataframe_dicts.clear();
        }
    }
}

}  // namespace

namespace {

// The data view of the main window in both display modes, scrolled and paged,
// over a wide frame with Chinese, full-width and non-text labels: pictures to
// compare by eye (and byte for byte) when the view's inner workings change.
TEST(Screenshots, DataViewModes) {
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZERAV_SHOT_DIR to take the pictures";
    std::filesystem::create_directories(dir);
    Options o;
    o.catalogue = testutil::readFile(testutil::sourceDir() + "/mydata/tools_map.json");
    MainWindow w(o);
    myGUI& g = w.gui();
    auto& reg = filedatas::construct();
    PyCore& engine = static_cast<PyCore&>(*controller().mycsv);
    py::dict globals;
    globals["pd"] = py::module_::import("pandas");
    const std::string name = "/data/2024/宽表.csv";
    // 44 columns by 300 rows, too much for the view in either direction. The labels include the
    // number 7 and the tuple ('x', 1), and the cities mix narrow, wide and full-width characters,
    // which is where column alignment is hardest.
    engine.dataframe_dicts[py::str(name)] = pyhost::run(
        "pd.DataFrame({**{'订单号': range(1, 301), '城市': ['北京', '乌鲁木齐市', 'ＡＢＣ全角', 'mixed混合'] * 75, "
        "7: [i * 0.5 for i in range(300)], ('x', 1): ['ok'] * 300}, "
        "**{'列%d' % k: [i * k for i in range(300)] for k in range(40)}})",
        "eval", globals, globals);
    reg.savetoFilenameList(name);
    reg.refreshFileInfoDicts(name, "open_info", name);
    reg.refreshFileInfoDicts(name, "open_status", "打开文件操作成功，文件名为：" + name);
    g.refreshColumnsContents(name, engine.columnLabels(name));
    g.refreshfilelists(reg.getFilenameList());
    g.refreashfilelistselected(name);
    g.refreshWindow(name, reg.getFileInfoFromDicts(name));
    auto& tcl = tk::Interp::get();
    const std::string base = std::string(dir) + "/dataview_";
    // Moves both axes by fractions of the whole, 0 being the start, in the form a Tk scrollbar
    // passes to its command. The update draws the result before the next picture.
    auto moveTo = [&](double x, double y) {
        g.open_Text->set_xviews({"moveto", std::to_string(x)});
        g.open_Text->set_yviews({"moveto", std::to_string(y)});
        tcl.update();
    };
    // The pictures build on each other: each step starts from the position and mode the one before
    // left behind, so leaving out or moving a step changes the later files.
    shoot(w, base + "text_top.png");
    moveTo(0.37, 0.5);
    shoot(w, base + "text_scrolled.png");
    // Scrolls on from 0.37 and 0.5, one page sideways but only one line down.
    g.open_Text->set_xviews({"scroll", "1", "pages"});
    g.open_Text->set_yviews({"scroll", "1", "units"});
    tcl.update();
    shoot(w, base + "text_paged.png");
    // Back to the start before the mode changes, so that the first table picture shows the top
    // left corner.
    moveTo(0, 0);
    g.FunctionButtonsClick("PandasAllShow");
    tcl.update();
    shoot(w, base + "table_top.png");
    moveTo(0.5, 0.5);
    shoot(w, base + "table_scrolled.png");
    g.open_Text->set_xviews({"scroll", "1", "pages"});
    g.open_Text->set_yviews({"scroll", "1", "pages"});
    tcl.update();
    shoot(w, base + "table_paged.png");
    g.FunctionButtonsClick("PandasPageShowAfter");  // an unregistered page of rows
    tcl.update();
    shoot(w, base + "table_page_of_rows.png");
    // Only the mode is switched back here, after the page of rows was chosen, so the same page can
    // be compared as text and as table.
    g.FunctionButtonsClick("PandasDefaultShow");
    tcl.update();
    shoot(w, base + "text_page_of_rows.png");
    w.tick(2);
    shoot(w, base + "text_columns_ticked.png");
    engine.dataframe_dicts.clear();
}

}  // namespace
