// Pictures of the five row and column dialogs in both languages, for looking
// at by eye. Runs only when ZERAV_SHOT_DIR names a folder for the PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "controller/controller_fixture.h"
#include "mymodule/popeditrow.h"
#include "mymodule/popnewcolumn.h"
#include "mymodule/poprename.h"
#include "mymodule/popretype.h"
#include "mymodule/popselect.h"

using namespace ctltest;

namespace {

// Takes the picture from the screen itself, so the dialog must be visible and not covered. Tk's
// geometry text, such as 400x300+10+20, has the form that the -crop option of ImageMagick's import
// accepts, and is passed on unchanged.
void shoot(basePopWindow& dlg, const std::string& file) {
    // twice: a window that fits itself to its content asks for its size in
    // the first round
    tcl().call({"update"});
    tcl().call({"update"});
    const std::string geometry = tcl().call({"wm", "geometry", dlg.window()});
    tcl().call({"exec", "/usr/bin/import", "-window", "root", "-crop", geometry, file});
}

}  // namespace

TEST(RowDialogScreenshots, FiveDialogsInBothLanguages) {
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZERAV_SHOT_DIR to take the pictures";
    // Creates missing parent folders as well and accepts a folder that already exists.
    std::filesystem::create_directories(dir);
    // Language 0 is Chinese and 1 is English. Each round builds its own window and engine, so no
    // dialog carries texts over from the other language.
    for (int lang : {0, 1}) {
        AppWindow w(Options{lang});
        RecordingEngine engine;
        UseEngine use{engine};
        engine.addFrame("/d/销售.csv", "{'城市': ['北京', '上海'], 'amount': [12.5, None], 'qty': [3, 4]}");
        auto& ctl = controller();
        // The result is dereferenced without a check, which relies on the frame having been added
        // just above under exactly this name.
        const auto types = *ctl.mycsv->columnTypes("/d/销售.csv");
        const ColumnLabels all = ctl.mycsv->columnLabels("/d/销售.csv");
        // For example, "filter" becomes b16-filter_zh.png in the first round and b16-filter_en.png
        // in the second.
        auto file = [&](const std::string& name) {
            return std::string(dir) + "/b16-" + name + (lang == 0 ? "_zh.png" : "_en.png");
        };
        {
            auto d = basePopWindow::create<selectRecordsSetting>(ctl, ColumnLabels{}, types);
            // Adds a second condition row, so the picture shows how rows are joined; index 1 below
            // refers to it.
            d->add();
            tcl().call({d->value_[0], "insert", 0, "北京"});
            tcl().call({d->item_list_[1], "set", "qty"});
            tcl().call({d->value_[1], "insert", 0, "3"});
            shoot(*d, file("filter"));
        }
        {
            auto d = basePopWindow::create<newColumnSetting>(ctl, ColumnLabels{}, types);
            d->add();
            shoot(*d, file("newcolumn"));
        }
        {
            CsvCore* engineRef = ctl.mycsv;
            auto d = basePopWindow::create<editRowSetting>(
                ctl, "/d/销售.csv", types, [engineRef](const ParamValue& n) { return engineRef->rowCells("/d/销售.csv", n); });
            // Loads a row first, since the cell entries are built only then and the picture would
            // otherwise lack them.
            tcl().call({d->load_button, "invoke"});
            shoot(*d, file("editrow"));
        }
        {
            auto d = basePopWindow::create<renameColumnsSetting>(ctl, all, all);
            shoot(*d, file("rename"));
        }
        {
            auto d = basePopWindow::create<retypeColumnsSetting>(ctl, all);
            shoot(*d, file("retype"));
        }
    }
}
