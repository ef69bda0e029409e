// The open, split and save settings dialogs driven through their boxes: the
// parameter maps they hand back (keys, order and Python types), per engine
// letter and language, and the refusal of texts that are not whole numbers.
#include <gtest/gtest.h>

#include "dialog_helpers.h"
#include "myutil/displaytext.h"

using namespace dlgtest;

namespace {

// Box contents to set before OK: box path -> text (typed) or "#n" (the n-th entry picked).
using Inputs = std::vector<std::pair<std::string, std::string>>;

// Applies the pairs in order. "#26" selects the entry at index 26, counted from 0, which is the
// 27th line; other text is set as if typed. The empty check comes first because an empty text is a
// valid input and has no first character to look at. A text that itself begins with "#" cannot be
// typed through this helper.
void fill(const Inputs& inputs) {
    for (const auto& [box, value] : inputs) {
        if (!value.empty() && value[0] == '#')
            tcl().call({box, "current", std::stoi(value.substr(1))});
        else
            tcl().call({box, "set", value});
    }
}

// ---------------------------------------------------------------- open settings

TEST(OpenSettings, ResultMapsPerEngineLanguageAndChoice) {
    ASSERT_TRUE(testutil::ensureTk());
    // the parallel reader behind "pyarrow" is not yet faster than the C parser, which stays the default
    const std::string defaultsPX =
        "{'file_type': 'auto_file_type', 'encoding': 'auto_select', 'segment': ',', 'header': 0, "
        "'on_bad_lines': 'skip', 'engine': 'pyarrow', 'convert': False}";
    // The inputs are a function of the dialog because the widget paths exist only once it has been
    // created. The expected map is compared as printed text, which also pins the key order and the
    // Python types: 0, None and 'skip' would not match '0', 'None' or a bare word.
    struct Case {
        const char* letter;
        int lang;
        std::function<Inputs(openFileSetting&)> inputs;
        std::string expected;
    } cases[] = {
        {"P", 0, [](openFileSetting&) { return Inputs{}; }, defaultsPX},
        {"X", 0, [](openFileSetting&) { return Inputs{}; }, defaultsPX},
        {"V", 0, [](openFileSetting&) { return Inputs{}; },
         "{'file_type': 'auto_file_type', 'encoding': 'auto_select', 'segment': ',', 'header': 0, "
         "'on_bad_lines': 'skip', 'engine': 'python', 'convert': False}"},
        {"P", 1, [](openFileSetting&) { return Inputs{}; }, defaultsPX},
        // picked entries in English: clipboard, tab, no header, stop
        {"P", 1,
         [](openFileSetting& d) {
             // Entries are picked by position, so the row holds whatever the English captions say.
             // The map must still carry the language-free values: index 1 of the header box gives
             // None, index 2 of the bad-line box gives 'error', and the clipboard keeps its
             // Chinese name.
             return Inputs{{d.file_types_list, "#26"}, {d.encoding_list, "#2"}, {d.segment_list, "#1"},
                           {d.line0box, "#1"},         {d.onbadlines, "#2"},    {d.enginebox, "#1"}};
         },
         "{'file_type': '剪贴板', 'encoding': 'utf-8', 'segment': '\\t', 'header': None, "
         "'on_bad_lines': 'error', 'engine': 'c', 'convert': False}"},
        // typed texts pass unchanged; unknown header and bad-line texts give 0
        {"P", 0,
         [](openFileSetting& d) {
             // The encoding and separator boxes hand on any text, even the hint entry at index 8.
             // The header and bad-line boxes know a fixed set: "2" is not read as a row number but
             // falls back to 0, and the unknown bad-line text also gives the integer 0, printed
             // without quotes.
             return Inputs{{d.file_types_list, "CSV"},
                           {d.encoding_list, "#8"},
                           {d.segment_list, ";"},
                           {d.line0box, "2"},
                           {d.onbadlines, "随便"}};
         },
         "{'file_type': 'CSV', 'encoding': '其他可以手填', 'segment': ';', 'header': 0, "
         "'on_bad_lines': 0, 'engine': 'pyarrow', 'convert': False}"},
        // warn, and the hint of the separator box passed as is
        {"X", 0,
         [](openFileSetting& d) {
             // Index 2 of the separator box is its hint entry. It is not translated the way the
             // tab entry is, so its caption becomes the separator value.
             return Inputs{{d.onbadlines, "#1"}, {d.segment_list, "#2"}, {d.encoding_list, "#1"}};
         },
         "{'file_type': 'auto_file_type', 'encoding': 'gbk', 'segment': '其他可以手填', 'header': 0, "
         "'on_bad_lines': 'warn', 'engine': 'pyarrow', 'convert': False}"},
        {"V", 0,
         [](openFileSetting& d) {
             // Index 12 is the last of the 13 file types offered for letter V. Index 0 of the
             // conversion box turns conversion on, against its default of False.
             return Inputs{{d.convertbox, "#0"}, {d.file_types_list, "#12"}};
         },
         "{'file_type': 'json', 'encoding': 'auto_select', 'segment': ',', 'header': 0, "
         "'on_bad_lines': 'skip', 'engine': 'python', 'convert': True}"},
        {"V", 1,
         [](openFileSetting& d) {
             // The text must match the entry exactly: a lower-case "true" leaves the value False,
             // while the picked entry above gives True.
             return Inputs{{d.convertbox, "true"}};
         },
         "{'file_type': 'auto_file_type', 'encoding': 'auto_select', 'segment': ',', 'header': 0, "
         "'on_bad_lines': 'skip', 'engine': 'python', 'convert': False}"},
    };
    for (const auto& c : cases) {
        // Letter and language repeat across the rows, so the expected map is added to tell a
        // failing row from its neighbours.
        SCOPED_TRACE(std::string(c.letter) + " lang " + std::to_string(c.lang) + " -> " + c.expected);
        StandInOwner owner(c.letter, c.lang);
        auto dlg = basePopWindow::create<openFileSetting>(owner);
        // The boxes are filled and OK is pressed while the dialog waits, as a user would do it.
        // The map is read afterwards, from the object that outlives its window.
        drive(*dlg, [&] {
            fill(c.inputs(*dlg));
            tcl().call({dlg->ok_button, "invoke"});
        });
        EXPECT_TRUE(dlg->answered());
        EXPECT_EQ(answerOf(*dlg), c.expected);
    }
}

// Letters P and X share one list of 27 types, while V has a shorter one of 13. The conversion box
// exists as a widget for all three letters, but for P and X it is never shown and stays empty; for
// V it is shown and starts at "False".
TEST(OpenSettings, EntriesPerEngineAndTheBigCsvRow) {
    ASSERT_TRUE(testutil::ensureTk());
    struct Case {
        const char* letter;
        size_t types;
        const char* last;
        bool convertShown;
    } cases[] = {{"P", 27, "剪贴板", false}, {"X", 27, "剪贴板", false}, {"V", 13, "json", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        StandInOwner owner(c.letter);
        auto dlg = basePopWindow::create<openFileSetting>(owner);
        drive(*dlg, [&] {
            // A widget counts as mapped only after Tk has processed the pending layout, so the
            // check on the conversion box below depends on this.
            tcl().call({"update"});
            auto types = tcl().callObj({dlg->file_types_list, "cget", "-values"}).list();
            // Stops here on a wrong count, since the first and last entries read next need a list
            // that is not empty.
            ASSERT_EQ(types.size(), c.types);
            EXPECT_EQ(types.front().str(), "自动选择");
            EXPECT_EQ(types.back().str(), c.last);
            EXPECT_EQ(tcl().call({"winfo", "ismapped", dlg->convertbox}), c.convertShown ? "1" : "0");
            EXPECT_EQ(popwin::boxText(dlg->convertbox), c.convertShown ? "False" : "");
            closeByWindowManager(dlg->window());
        });
        EXPECT_EQ(answerOf(*dlg), kNoAnswer);
    }
}

// The log line carries the captions the user saw, not the values in the map: the separator appears
// as 逗号 where the map holds ','. The text is in the language of the dialog.
TEST(OpenSettings, OkLogsTheTextsAsShown) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner owner("P");
    auto dlg = basePopWindow::create<openFileSetting>(owner);
    // Descriptor 2 is standard error. The capture starts before OK is pressed, because the line is
    // written while the press is being handled.
    testutil::CaptureFd err(2);
    drive(*dlg, [&] { tcl().call({dlg->ok_button, "invoke"}); });
    EXPECT_NE(err.text().find("::INFO::文件设置参数为：自动选择:自动选择:逗号:第一行:跳过错误行\n"), std::string::npos)
        << err.text();
}

// ---------------------------------------------------------------- split settings

TEST(SplitSettings, ResultMapsAndRowsPerPieceReadAsTheInterpreterReadsIntegers) {
    ASSERT_TRUE(testutil::ensureTk());
    // The piece size is the last key of the map, so rows that change nothing else need to append
    // just their number and the closing brace.
    const std::string head = "{'encoding': 'gbk', 'header': 0, 'segment': ',', 'on_bad_lines': 'skip', 'chunksize': ";
    struct Case {
        int lang;
        std::function<Inputs(splitFileSetting&)> inputs;
        std::string expected;
    } cases[] = {
        {0, [](splitFileSetting&) { return Inputs{}; }, head + "1000000}"},
        {1, [](splitFileSetting&) { return Inputs{}; }, head + "1000000}"},
        {0,
         [](splitFileSetting& d) {
             // Blanks around the digits are dropped, as Python's int() does, and the map holds a
             // number, not the typed text.
             return Inputs{{d.chunksize, " 250000 "}};
         },
         head + "250000}"},
        {0,
         [](splitFileSetting& d) {
             // Index 1 is a ready-made size. Its caption goes through the same reading as typed
             // digits would and comes out as 5000000.
             return Inputs{{d.chunksize, "#1"}};
         },
         head + "5000000}"},
        {0,
         [](splitFileSetting& d) {
             // The dialog checks that the text is a whole number, not that the number makes sense
             // as a size. A negative one is accepted and handed on, so code that uses the map
             // cannot assume a positive value.
             return Inputs{{d.chunksize, "-3"}};
         },
         head + "-3}"},
        {0,
         [](splitFileSetting& d) {
             // Written as UTF-8 bytes: three characters of three bytes each. Python's int() takes
             // decimal digits of any script, so a number typed with a Chinese input method is read
             // like an ASCII one.
             return Inputs{{d.chunksize, "\xef\xbc\x92\xef\xbc\x90\xef\xbc\x90"}};
         },
         head + "200}"},  // full-width 200
        {0,
         [](splitFileSetting& d) {
             // Python allows single underscores between digits, so this is 1000 and not a refusal.
             return Inputs{{d.chunksize, "1_000"}};
         },
         head + "1000}"},
        {1,
         [](splitFileSetting& d) {
             // The other keys change here, so the shared beginning cannot be used. The picks show
             // the same translation as in the open dialog, while the typed encoding name passes
             // unchanged and the size keeps its default.
             return Inputs{
                 {d.line0box, "#1"}, {d.segment_list, "#1"}, {d.onbadlines, "#2"}, {d.encoding_list, "cp936"}};
         },
         "{'encoding': 'cp936', 'header': None, 'segment': '\\t', 'on_bad_lines': 'error', 'chunksize': 1000000}"},
        {0,
         [](splitFileSetting& d) {
             // Index 6 of the encoding box is the hint entry, passed on as its caption. The index
             // differs from the open dialog, where the hint stands at 8, because the two boxes
             // list different entries.
             return Inputs{{d.encoding_list, "#6"}, {d.segment_list, ";"}, {d.onbadlines, "#1"}};
         },
         "{'encoding': '其他可以手填', 'header': 0, 'segment': ';', 'on_bad_lines': 'warn', 'chunksize': 1000000}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        StandInOwner owner("P", c.lang);
        auto dlg = basePopWindow::create<splitFileSetting>(owner);
        drive(*dlg, [&] {
            fill(c.inputs(*dlg));
            tcl().call({dlg->ok_button, "invoke"});
        });
        EXPECT_TRUE(dlg->answered());
        EXPECT_EQ(answerOf(*dlg), c.expected);
    }
}

// A refusal must leave the dialog as it was: open, unanswered and without a partial result. The
// same window is therefore refused four times in a row and then accepts 42.
TEST(SplitSettings, ATextThatIsNotAWholeNumberIsRefusedAndTheWindowStays) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner owner("P");
    auto dlg = basePopWindow::create<splitFileSetting>(owner);
    testutil::CaptureFd err(2);
    drive(*dlg, [&] {
        EXPECT_EQ(tcl().call({dlg->note, "cget", "-fg"}), "red");
        // "#2" picks an entry of the box that is not a number. "1e6" and "2.5" are numbers but not
        // whole-number texts for int(), and the empty text is refused too; the save dialog's cut
        // box, in contrast, takes an empty text as 1.
        for (std::string bad : {"#2", "1e6", "2.5", ""}) {
            SCOPED_TRACE(bad);
            fill({{dlg->chunksize, bad}});
            // Has to be set up before OK is pressed. The press returns only once the message box
            // is dismissed, and the timer started here is what dismisses it: it looks every 20 ms
            // until the box is on screen, keeps its text and presses its button.
            auto box = answerMessageBox(dlg->window());
            tcl().call({dlg->ok_button, "invoke"});
            EXPECT_TRUE(box->seen);
            EXPECT_NE(box->text.find("每段分割数量请填写一个整数"), std::string::npos) << box->text;
            EXPECT_TRUE(dlg->isOpen());
            EXPECT_FALSE(dlg->answered());
            EXPECT_EQ(answerOf(*dlg), kNoAnswer);
        }
        fill({{dlg->chunksize, "42"}});
        tcl().call({dlg->ok_button, "invoke"});
    });
    // The logged captions leave out the piece size, so this text is the same whichever size was in
    // the box.
    EXPECT_NE(err.text().find("文件设置参数为：gbk:第一行:逗号:跳过错误行"), std::string::npos);
    EXPECT_EQ(answerOf(*dlg),
              "{'encoding': 'gbk', 'header': 0, 'segment': ',', 'on_bad_lines': 'skip', 'chunksize': 42}");
}

// ---------------------------------------------------------------- save settings

ColumnLabels labels(std::initializer_list<const char*> texts) {
    // Builds text labels only; the test with number labels makes its own list, because there the
    // label's type matters.
    ColumnLabels out;
    for (const char* t : texts) out.push_back(pyvalues::label(py::str(t)));
    return out;
}

// The frame has the columns name and city, so the key box lists its "off" entry at index 0, name
// at 1 and city at 2. By default no key is set and the data goes into one file; the default type
// is csv for P and X, and arrow for V.
TEST(SaveSettings, ResultMapsPerEngineLanguageAndChoice) {
    ASSERT_TRUE(testutil::ensureTk());
    struct Case {
        const char* letter;
        int lang;
        std::function<Inputs(saveFileSetting&)> inputs;
        std::string expected;
    } cases[] = {
        {"P", 0, [](saveFileSetting&) { return Inputs{}; },
         "{'ext': 'csv', 'encoding': 'gbk', 'index': False, 'cut': 1, 'cut_key': ''}"},
        {"X", 1, [](saveFileSetting&) { return Inputs{}; },
         "{'ext': 'csv', 'encoding': 'gbk', 'index': False, 'cut': 1, 'cut_key': ''}"},
        {"V", 0, [](saveFileSetting&) { return Inputs{}; },
         "{'ext': 'arrow', 'encoding': 'gbk', 'index': False, 'cut': 1, 'cut_key': ''}"},
        // clipboard entry in either language; keep index; cut 3; key column
        {"P", 1,
         [](saveFileSetting& d) {
             // Index 2 of the cut box stands for 3, since its numbers start at 1. Index 0 of the
             // index box gives True, and index 2 of the key box gives the second column, city.
             return Inputs{{d.fileext_list, "#17"}, {d.indexbox, "#0"}, {d.cutbox, "#2"}, {d.cutkeybox, "#2"}};
         },
         "{'ext': '剪贴板', 'encoding': 'gbk', 'index': True, 'cut': 3, 'cut_key': 'city'}"},
        {"P", 0,
         [](saveFileSetting& d) {
             // The clipboard has the same position and the same value as in the English row above,
             // so the value does not depend on the caption shown.
             return Inputs{{d.fileext_list, "#17"}, {d.cutkeybox, "#1"}};
         },
         "{'ext': '剪贴板', 'encoding': 'gbk', 'index': False, 'cut': 1, 'cut_key': 'name'}"},
        // hint entries and typed texts pass unchanged; an unknown index text gives 1
        {"P", 0,
         [](saveFileSetting& d) {
             // Index 18 is the last of the 19 types for letter P, the hint entry. The unknown
             // index text gives the integer 1, printed as 1 and not True, and the blanks around 12
             // are dropped.
             return Inputs{{d.fileext_list, "#18"}, {d.encoding_list, "#6"}, {d.indexbox, "也许"}, {d.cutbox, " 12 "}};
         },
         "{'ext': '其他可以手填', 'encoding': '其他可以手填', 'index': 1, 'cut': 12, 'cut_key': ''}"},
        {"V", 0,
         [](saveFileSetting& d) {
             // For letter V the hint is at index 16, the last of 17 types. As with the piece size,
             // a negative count passes through unchanged.
             return Inputs{{d.fileext_list, "#16"}, {d.cutbox, "-2"}};
         },
         "{'ext': '其他可以手填', 'encoding': 'gbk', 'index': False, 'cut': -2, 'cut_key': ''}"},
        {"P", 0,
         [](saveFileSetting& d) {
             // Zero is kept as 0 and not turned into the default 1. A key text that matches no
             // column gives an empty key instead of an error, so a mistyped name means no key.
             return Inputs{{d.cutbox, "0"}, {d.cutkeybox, "nosuch"}};
         },
         "{'ext': 'csv', 'encoding': 'gbk', 'index': False, 'cut': 0, 'cut_key': ''}"},
        // the box's own non-number entries and an empty box mean one file
        {"P", 0,
         [](saveFileSetting& d) {
             // Index 5 is one of the box's own entries that is not a number. It counts as 1,
             // whereas an unknown text such as "abc" is refused.
             return Inputs{{d.cutbox, "#5"}};
         },
         "{'ext': 'csv', 'encoding': 'gbk', 'index': False, 'cut': 1, 'cut_key': ''}"},
        {"P", 1,
         [](saveFileSetting& d) {
             // A text of blanks alone counts as an empty box and gives 1. Index 0 of the key box
             // is the "off" entry, which gives an empty key.
             return Inputs{{d.cutbox, "  "}, {d.cutkeybox, "#0"}};
         },
         "{'ext': 'csv', 'encoding': 'gbk', 'index': False, 'cut': 1, 'cut_key': ''}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        StandInOwner owner(c.letter, c.lang);
        auto dlg = basePopWindow::create<saveFileSetting>(labels({"name", "city"}), owner);
        drive(*dlg, [&] {
            fill(c.inputs(*dlg));
            tcl().call({dlg->ok_button, "invoke"});
        });
        EXPECT_TRUE(dlg->answered());
        EXPECT_EQ(answerOf(*dlg), c.expected);
    }
}

// The key box shows captions, and this test pins how a caption is turned back into a column name,
// in three cases: a number label, a column named like the "off" entry, and a name too long to show
// in full.
TEST(SaveSettings, KeyColumnsThatNeverMatchAndFileTypesPerEngine) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner owner("P");
    // a frame read without a header line has number labels; one column is named like the "off" entry
    ColumnLabels cols{pyvalues::label(py::int_(0)), pyvalues::label(py::int_(1)), pyvalues::label(py::str("不启用"))};
    auto dlg = basePopWindow::create<saveFileSetting>(cols, owner);
    // The label is the number 0 and the caption is the text "0". They are not treated as equal, so
    // the result is an empty key, even though the caption is listed in the box.
    EXPECT_EQ(dlg->changeKeycut("0"), "");
    EXPECT_EQ(dlg->changeKeycut("不启用"), "");
    drive(*dlg, [&] {
        auto keys = tcl().callObj({dlg->cutkeybox, "cget", "-values"}).list();
        // Three columns plus the "off" entry make four. The column that shares the "off" entry's
        // name is still listed, but choosing that text means off.
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(keys[1].str(), "0");
        EXPECT_EQ(tcl().callObj({dlg->fileext_list, "cget", "-values"}).list().size(), 19u);
        // Goes through the widget as well: picking the caption "0" and pressing OK gives the same
        // empty key as the direct call above.
        fill({{dlg->cutkeybox, "#1"}});
        tcl().call({dlg->ok_button, "invoke"});
    });
    // The result is an optional, so it must be known to hold a value before its key is read.
    ASSERT_TRUE(dlg->result);
    EXPECT_EQ(dlg->result->cut_key, "");
    // a long name shows as a shortened copy, which hands back the full name
    const std::string longName = std::string(5000, 'k') + "列";
    // The name has 5001 characters. The box offers a shortened copy, yet the key handed back must
    // be the full name, or it would no longer match any column of the frame.
    auto longKeys = basePopWindow::create<saveFileSetting>(ColumnLabels{pyvalues::label(py::str(longName))}, owner);
    drive(*longKeys, [&] {
        auto keys = tcl().callObj({longKeys->cutkeybox, "cget", "-values"}).list();
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[1].str(), displaytext::shorten(longName));
        fill({{longKeys->cutkeybox, "#1"}});
        tcl().call({longKeys->ok_button, "invoke"});
    });
    ASSERT_TRUE(longKeys->result);
    EXPECT_EQ(longKeys->result->cut_key, longName);
    // No columns and no wait are needed here: the type list is filled at creation, and letter V
    // offers 17 types where P offers 19.
    StandInOwner vOwner("V");
    auto v = basePopWindow::create<saveFileSetting>(ColumnLabels{}, vOwner);
    EXPECT_EQ(tcl().callObj({v->fileext_list, "cget", "-values"}).list().size(), 17u);
}

// Language 1 makes the message English, so the text looked for is English as well. After each
// refusal the window stays open, and the same dialog then accepts a valid count.
TEST(SaveSettings, ACutCountThatIsNotAWholeNumberIsRefusedAndTheWindowStays) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner owner("P", 1);
    auto dlg = basePopWindow::create<saveFileSetting>(labels({"a"}), owner);
    drive(*dlg, [&] {
        for (std::string bad : {"2.5", "abc"}) {
            SCOPED_TRACE(bad);
            fill({{dlg->cutbox, bad}});
            auto box = answerMessageBox(dlg->window());
            tcl().call({dlg->ok_button, "invoke"});
            EXPECT_TRUE(box->seen);
            EXPECT_NE(box->text.find("whole number"), std::string::npos) << box->text;
            EXPECT_TRUE(dlg->isOpen());
        }
        // These three bytes are one full-width digit, read as 4 by the same rule as the full-width
        // piece size in the split dialog.
        fill({{dlg->cutbox, "\xef\xbc\x94"}});  // full-width 4
        tcl().call({dlg->ok_button, "invoke"});
    });
    EXPECT_EQ(answerOf(*dlg), "{'ext': 'csv', 'encoding': 'gbk', 'index': False, 'cut': 4, 'cut_key': ''}");
}

}  // namespace
