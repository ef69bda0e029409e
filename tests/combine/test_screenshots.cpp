// Pictures of the option and pivot-table dialogs in both languages, for
// looking at by eye. Runs only when ZERAV_SHOT_DIR names a folder for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "dialogs/dialog_helpers.h"
#include "mymodule/popchoice.h"
#include "mymodule/poppivot.h"

using namespace dlgtest;

// A namespace of its own: the test program is compiled as one unit.
namespace combine_screenshots_test {

// The dialog helpers' tk and list-box helpers, not the main-window fixture's.
using dlgtest::clickLine;
using dlgtest::tcl;

namespace {

void shoot(basePopWindow& dlg, const std::string& file) {
    tcl().call({"update"});
    const std::string geometry = tcl().call({"wm", "geometry", dlg.window()});
    tcl().call({"exec", "/usr/bin/import", "-window", "root", "-crop", geometry, file});
}

}  // namespace

TEST(Screenshots, OptionAndPivotDialogsInBothLanguages) {
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZERAV_SHOT_DIR to take the pictures";
    ASSERT_TRUE(testutil::ensureTk());
    std::filesystem::create_directories(dir);
    for (int lang : {0, 1}) {
        const std::string suffix = lang == 0 ? "_zh.png" : "_en.png";
        auto file = [&](const std::string& name) { return std::string(dir) + "/" + name + suffix; };
        StandInOwner owner("P", lang);
        owner.addFrame("/data/销售明细.csv", {"订单号", "客户", "城市", "金额"});
        {
            auto d = basePopWindow::create<setGroupby>(owner);
            tcl().call({"focus", "-force", d->keep});
            shoot(*d, file("groupby"));
        }
        {
            auto d = basePopWindow::create<setDropDuplicates>(owner);
            shoot(*d, file("drop_duplicates"));
        }
        {
            auto d = basePopWindow::create<setFindDuplicated>(owner);
            shoot(*d, file("find_duplicates"));
        }
        {
            auto d = basePopWindow::create<PivotTableDialog>(owner, "/data/销售明细.csv");
            clickLine(d->pt_index, 2);
            clickLine(d->pt_columns, 1);
            clickLine(d->pt_values, 3);
            clickLine(d->pt_aggfunc, 1);
            shoot(*d, file("pivot"));
        }
    }
}

}  // namespace combine_screenshots_test
