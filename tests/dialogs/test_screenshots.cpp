// Pictures of every dialog in both languages, for looking at by eye. Runs only
// when ZERAV_SHOT_DIR names a folder for the PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "dialog_helpers.h"

using namespace dlgtest;

namespace {

void shoot(basePopWindow& dlg, const std::string& file) {
    // Lets Tk lay out and draw the window first; otherwise the geometry would be read too early
    // and the picture could miss the dialog.
    tcl().call({"update"});
    std::string geometry = tcl().call({"wm", "geometry", dlg.window()});
    // The geometry text has the form WIDTHxHEIGHT+X+Y, which the crop option of ImageMagick's
    // import takes as it is. The cut is made from the whole screen, so anything lying over the
    // dialog is in the picture too. Tcl's exec waits for the program and raises an error if it
    // fails.
    tcl().call({"exec", "/usr/bin/import", "-window", "root", "-crop", geometry, file});
}

TEST(Screenshots, EveryDialogInBothLanguages) {
    // Asked before Tk is started, so a run without the variable skips without needing a display.
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZERAV_SHOT_DIR to take the pictures";
    ASSERT_TRUE(testutil::ensureTk());
    std::filesystem::create_directories(dir);
    for (int lang : {0, 1}) {
        std::string suffix = lang == 0 ? "_zh.png" : "_en.png";
        // For lang 1, "split" becomes split_en.png in the chosen folder.
        auto file = [&](const std::string& name) { return std::string(dir) + "/" + name + suffix; };
        StandInOwner p("P", lang), v("V", lang);
        // Both owners get the same frames, so the pictures of the P and V forms can be compared
        // side by side.
        for (StandInOwner* o : {&p, &v}) {
            o->addFrame("/data/2024/销售明细.csv", {"订单号", "客户", "金额"});
            o->addFrame("C:\\work\\客户.xlsx---Sheet1", {"客户", "城市", "订单号"});
            o->addFrame("/data/regions.csv", {"city", "region"});
        }
        {
            // The dialogs are photographed without entering their wait. Each block drops its
            // dialog before the next one is made.
            auto d = basePopWindow::create<asknoyes>(
                p.getLanguageWord("Pop_Hints", "sort_type", "选择排序方式"),
                p.getLanguageWord("Pop_Hints", "sort_hint",
                                  "请选择排序方式：\n 1、从大到小选降序；\n 2、从小到大选升序。"),
                p.getLanguageWord("Pop_Hints", "sort_button1", "降序"),
                p.getLanguageWord("Pop_Hints", "sort_button2", "升序"));
            shoot(*d, file("asknoyes"));
        }
        {
            auto d = basePopWindow::create<openFileSetting>(p);
            shoot(*d, file("open_P"));
        }
        {
            auto d = basePopWindow::create<openFileSetting>(v);
            shoot(*d, file("open_V"));
        }
        {
            auto d = basePopWindow::create<splitFileSetting>(p);
            shoot(*d, file("split"));
        }
        {
            auto d = basePopWindow::create<saveFileSetting>(*p.frameColumns("/data/2024/销售明细.csv"), p);
            shoot(*d, file("save_P"));
        }
        {
            // The columns come from p although the owner is v; both hold this frame with the same
            // columns.
            auto d = basePopWindow::create<saveFileSetting>(*p.frameColumns("/data/2024/销售明细.csv"), v);
            shoot(*d, file("save_V"));
        }
        {
            auto d = basePopWindow::create<ConcatFilesDialog>(p);
            // Clicks follow here without a wait to draw the window, so it is brought up to date
            // first.
            tcl().call({"update"});
            clickLine(d->concatFiles, 0);
            clickLine(d->concatFiles, 2);
            shoot(*d, file("concat"));
        }
        {
            auto d = basePopWindow::create<MultiFilesDialog>(p);
            tcl().call({"update"});
            clickLine(d->mainFile, 0);
            clickLine(d->mergeFiles, 1);
            clickLine(d->mergeKeys, 0);
            shoot(*d, file("merge"));
        }
        {
            auto d = basePopWindow::create<VaexFilesDialog>(v);
            tcl().call({"update"});
            clickLine(d->mainFile, 0);
            clickLine(d->f1_mergeKeys, 0);
            clickLine(d->mergeFiles, 1);
            clickLine(d->f2_mergeKeys, 2);
            shoot(*d, file("merge_twokey"));
        }
    }
}

}  // namespace
