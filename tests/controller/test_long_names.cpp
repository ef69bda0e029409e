// Names of any length: a CSV file with a column name of 100,000 characters
// and a workbook whose sheet name is as long, opened in the window and taken
// through the column chooser, a tool form, the frame-picking dialogs, the
// rename prompt and a message box. Every widget shows a shortened copy; what
// the user picks is still the real name; the window lives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "controller_fixture.h"
#include "dialogs/dialog_helpers.h"
#include "mymodule/SlideScrollCanvas.h"
#include "mymodule/popframes.h"
#include "mymodule/poptools.h"
#include "myutil/displaytext.h"

using namespace ctltest;
using displaytext::characters;
using displaytext::kLineChars;

namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// 100,000 characters each, with wide ones at the places a cut could fall.
const std::string kColumn = repeat("列", 30000) + "😀" + repeat("x", 69999);
const std::string kSheet = repeat("表", 50000) + repeat("s", 49999) + "𠮷";

py::object engineFrame(const std::string& name) { return pyvalues::object(controller().mycsv->frameOf(name)); }

std::vector<std::string> columnsOf(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& c : engineFrame(name).attr("columns")) out.push_back(pyhost::str(c));
    return out;
}

int rowOf(AppWindow& w, const std::string& name) {
    const auto names = *w.gui().FilenamesinListbox;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << "not listed: " << name.substr(0, 80);
    return 0;
}

// Names a dialog answered against the ones expected, the difference shown
// briefly (the names are 100,000 characters long).
// The texts of labels (a key picked in a merge dialog comes back as its label).
std::vector<std::string> labelTexts(const ColumnLabels& labels) {
    std::vector<std::string> out;
    for (const auto& l : labels) out.push_back(l.text());
    return out;
}

::testing::AssertionResult sameNames(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
    if (got == expected) return ::testing::AssertionSuccess();
    std::string a, b;
    for (const auto& n : got) a += n + "\n";
    for (const auto& n : expected) b += n + "\n";
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return ::testing::AssertionFailure() << "names differ at " << i << ": " << a.substr(i, 60) << " / "
                                         << b.substr(i, 60) << " (lengths " << a.size() << ", " << b.size() << ")";
}

std::string textOf(const std::string& widget) { return tcl().call({widget, "cget", "-text"}); }

// Every line of a list box is a shortened copy.
void expectShortLines(const std::string& listbox) {
    for (const auto& line : dlgtest::lines(listbox)) EXPECT_LE(characters(line), kLineChars) << listbox;
}

// wide.csv and wide2.csv (id, the long column, v) and book.xlsx (one sheet
// with the long name), opened with the default settings.
struct LongNames {
    AppWindow w;
    Boxes boxes;
    Pickers pickers;
    std::string csv, csv2, book, sheetFrame;

    LongNames() {
        csv = w.file("wide.csv");
        csv2 = w.file("wide2.csv");
        book = w.file("book.xlsx");
        sheetFrame = book + "---" + kSheet;
        testutil::writeFile(csv, "id," + kColumn + ",v\n1,abc,p\n2,def,q\n");
        testutil::writeFile(csv2, "id," + kColumn + ",v\n3,abc,r\n");
        py::dict l;
        l["path"] = book;
        l["sheet"] = kSheet;
        pyhost::run("import pandas as pd, warnings\n"
                    "with warnings.catch_warnings():\n"
                    "    warnings.simplefilter('ignore')\n"
                    "    with pd.ExcelWriter(path) as x:\n"
                    "        pd.DataFrame({'id': [1, 2]}).to_excel(x, sheet_name=sheet, index=False)\n",
                    "exec", py::module_::import("__main__").attr("__dict__"), l);
        pickers.answers = {{csv, csv2, book}};
        auto settings = onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
        w.press(w.gui().top_open_button);
        EXPECT_TRUE(settings->seen);
    }
};

}  // namespace

TEST(LongNames, ListAndChooserShowShortCopiesAndPickTheRealColumn) {
    LongNames f;
    myGUI& g = f.w.gui();
    ASSERT_EQ(registered(), (std::vector<std::string>{f.sheetFrame, f.csv2, f.csv}));
    EXPECT_TRUE(f.boxes.shown.empty());
    // the file list: the sheet's frame as a shortened copy of its name
    expectShortLines(g.listboxfilenames);
    EXPECT_EQ(f.w.rows().at(0), displaytext::shorten("book.xlsx---" + kSheet));

    // the chooser: boxes with shortened labels, the columns themselves whole
    f.w.pick(rowOf(f.w, f.csv));
    EXPECT_EQ(f.w.columnsShown(), (std::vector<std::string>{"id", kColumn, "v"}));
    ASSERT_EQ(g.canvas_columns->drawnBoxes().size(), 3u);
    EXPECT_EQ(textOf(g.canvas_columns->drawnBoxes()[1].second), displaytext::shorten(kColumn));
    EXPECT_NE(f.w.dataText().find("abc"), std::string::npos);

    // ticking the shortened box selects the real column
    f.w.tick(kColumn);
    f.w.press(g.canvas_columns->pushButton());
    EXPECT_EQ(columnsOf(f.csv + "(Command)"), std::vector<std::string>{kColumn});
    EXPECT_TRUE(f.boxes.shown.empty());
}

TEST(LongNames, ToolFormShowsAShortCommandAndRunsTheRealOne) {
    LongNames f;
    f.w.pick(rowOf(f.w, f.csv));
    f.w.tick(kColumn);
    f.w.press(f.w.buttonLabelled("开列操作"));
    std::string shown;
    auto form = onDialog("参数设置-对一列字符串列的英文字符转大写", [&](const std::string& top) {
        for (const auto& l : widgets(top, "Label"))
            if (l.find(".command") != std::string::npos) shown = textOf(l);
        tcl().call({button(top, "确定"), "invoke"});
    });
    f.w.press(f.w.buttonLabelled("大写字母"));
    ASSERT_TRUE(form->seen);
    EXPECT_LE(characters(shown), 200u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "…");
    // the command ran on the real column
    EXPECT_EQ(pyhost::repr(engineFrame(f.csv)["Series_Result"].attr("tolist")()), "['ABC', 'DEF']");
}

TEST(LongNames, DialogsListShortCopiesAndHandBackRealNames) {
    LongNames f;
    myGUI& g = f.w.gui();
    const int csvLine = rowOf(f.w, f.csv), csv2Line = rowOf(f.w, f.csv2), sheetLine = rowOf(f.w, f.sheetFrame);

    // merge: the long key both frames have, picked by its shortened line
    auto merge = basePopWindow::create<MultiFilesDialog>(g);
    testutil::drive(*merge, [&] {
        expectShortLines(merge->mainFile);
        dlgtest::clickLine(merge->mainFile, csvLine);
        dlgtest::clickLine(merge->mergeFiles, csv2Line);
        EXPECT_EQ(dlgtest::lines(merge->mergeKeys),
                  (std::vector<std::string>{"id", displaytext::shorten(kColumn), "v"}));
        dlgtest::clickLine(merge->mergeKeys, 1);
        tcl().call({merge->ok_button, "invoke"});
    });
    ASSERT_TRUE(merge->result);
    EXPECT_TRUE(sameNames(merge->result->filenames, {f.csv, f.csv2}));
    EXPECT_TRUE(sameNames(labelTexts(merge->result->keys), {kColumn}));
    EXPECT_EQ(merge->result->how, "left");

    // two-key merge: a key on either side, the frames by their shortened lines
    auto twoKeys = basePopWindow::create<VaexFilesDialog>(g);
    testutil::drive(*twoKeys, [&] {
        expectShortLines(twoKeys->mergeFiles);
        dlgtest::clickLine(twoKeys->mainFile, csvLine);
        dlgtest::clickLine(twoKeys->mergeFiles, sheetLine);
        expectShortLines(twoKeys->f1_mergeKeys);
        dlgtest::clickLine(twoKeys->f1_mergeKeys, 1);
        dlgtest::clickLine(twoKeys->f2_mergeKeys, 0);
        tcl().call({twoKeys->ok_button, "invoke"});
    });
    ASSERT_TRUE(twoKeys->result);
    EXPECT_TRUE(sameNames(twoKeys->result->filenames, {f.csv, f.sheetFrame}));
    EXPECT_TRUE(sameNames(labelTexts(twoKeys->result->keys), {kColumn, "id"}));
    EXPECT_EQ(twoKeys->result->how, "left");

    // concatenate: the sheet's frame by its shortened line
    auto concat = basePopWindow::create<ConcatFilesDialog>(g);
    testutil::drive(*concat, [&] {
        expectShortLines(concat->concatFiles);
        dlgtest::clickLine(concat->concatFiles, sheetLine);
        tcl().call({concat->ok_button, "invoke"});
    });
    ASSERT_TRUE(concat->result);
    EXPECT_TRUE(sameNames(concat->result->filenames, {f.sheetFrame}));
    EXPECT_EQ(concat->result->axis, 0);

    // the rename prompt proposes the whole name, not the list's copy
    f.w.pick(sheetLine);
    std::string proposed;
    auto prompt = onDialog("修改名称", [&](const std::string& top) {
        proposed = tcl().call({widgets(top, "Entry").at(0), "get"});
        setText(widgets(top, "Entry").at(0), "short name");
        tcl().call({button(top, "OK"), "invoke"});
    });
    f.w.renameFromMenu();
    ASSERT_TRUE(prompt->seen);
    EXPECT_EQ(proposed, "book.xlsx---" + kSheet);
    EXPECT_EQ(f.w.rows().at(static_cast<size_t>(sheetLine)), "short name");
}

TEST(LongNames, AMessageQuotingALongNameShowsAShortCopy) {
    AppWindow w;
    std::string text;
    auto box = answerWarning(&text);
    msgbox::error(w.gui().root, "错误信息", "KeyError: '" + kColumn + "'");
    ASSERT_TRUE(box->seen);
    EXPECT_EQ(text, displaytext::shorten("KeyError: '" + kColumn + "'", displaytext::kMessageChars));
    EXPECT_TRUE(tcl().windowExists(w.gui().root));
}

// A picture of the main window with the long column on show and a frame
// named with emoji, for looking at by eye. Runs only when ZERAV_SHOT_DIR
// names a folder for the PNG file.
TEST(LongNames, Screenshot) {
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZERAV_SHOT_DIR to take the picture";
    std::filesystem::create_directories(dir);
    LongNames f;
    const std::string emoji = f.w.file("😀销售𠮷.csv");
    testutil::writeFile(emoji, "城市,金额\n北京,1\n");
    f.pickers.answers = {{emoji}};
    auto settings = onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    f.w.press(f.w.gui().top_open_button);
    ASSERT_TRUE(settings->seen);
    f.w.pick(rowOf(f.w, f.csv));
    const std::string root = f.w.gui().root;
    tcl().call({"wm", "geometry", root, "1168x681+0+0"});
    tcl().update();
    tcl().call({"exec", "/usr/bin/import", "-window", "root", "-crop", "1168x700+0+0",
                std::string(dir) + "/long_names_main.png"});
}
