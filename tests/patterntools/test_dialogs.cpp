// The pattern dialogs as the user meets them: the windows, the column box,
// the catalogue list and its pick, OK, Cancel and the close box, and the
// pattern-tool button; with a stand-in owner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "dialogs/dialog_helpers.h"
#include "mycore/PyValues.h"
#include "mymodule/poppatterns.h"
#include "myutil/default_catalogues.h"

using namespace dlgtest;

// A namespace of its own: the test program is compiled as one unit.
namespace pattern_dialogs_test {

// The dialog helpers' tk and list-box helpers, not the main-window fixture's.
using dlgtest::clickLine;
using dlgtest::tcl;

namespace {

ColumnLabels labels(const std::vector<py::object>& values) {
    ColumnLabels out;
    for (const auto& v : values) out.push_back(pyvalues::label(v));
    return out;
}

// A catalogue whose patterns hold what Tcl would read as script.
const ordered_json& smallCatalogue() {
    static const ordered_json map = ordered_json::parse(R"({
        "RegexMap_Version": 0.1,
        "1-数字": {"Name": {"中文": "数字", "English": "Number"}, "Note": {"中文": "数字", "English": "Number"},
                   "Regex": "[0-9]*"},
        "tcl": {"Name": {"中文": "[exec ls]", "English": "$env"}, "Note": {"中文": "{", "English": "\\"},
                "Regex": "[exec echo] $x {\\d{2}} \\"}
    })");
    return map;
}

std::vector<std::string> values(const std::string& combo) {
    std::vector<std::string> out;
    for (const auto& o : tcl().callObj({combo, "cget", "-values"}).list()) out.push_back(o.str());
    return out;
}

std::string text(const std::string& widget) { return tcl().call({widget, "get"}); }

std::vector<std::string> combos(const PatternDialog& d) {
    std::vector<std::string> out = d.colume_names_list;
    for (const auto* l : {&d.re_function, &d.regex, &d.separators, &d.regex_replace, &d.replace_type})
        out.insert(out.end(), l->begin(), l->end());
    return out;
}

}  // namespace

TEST(PatternDialogs, WindowsColumnsAndCatalogueList) {
    ASSERT_TRUE(testutil::ensureTk());
    for (int lang : {0, 1}) {
        StandInOwner o("P", lang);
        const ColumnLabels v = labels({py::str("名称"), py::str("编号"), py::int_(0)});
        struct Case {
            patterns::Kind kind;
            ColumnLabels ticked;
            std::string title;
            std::string width;
            size_t combos;
            std::vector<std::string> offered;
        } cases[] = {
            {patterns::Kind::Filter, {}, o.getLanguageWord("Pop_Window", "superfilter_title", "筛选设置"), "850", 2,
             {"名称", "编号", "0"}},
            {patterns::Kind::Get, labels({py::str("编号")}), o.getLanguageWord("Pop_Window", "superget_title", "抽取设置"),
             "850", 3, {"编号"}},
            {patterns::Kind::Replace, {}, o.getLanguageWord("Pop_Window", "superreplace_title", "替换设置"), "950", 3,
             {"名称", "编号", "0"}},
        };
        for (const auto& c : cases) {
            auto d = basePopWindow::create<PatternDialog>(c.kind, o, c.ticked, v, smallCatalogue());
            tcl().call({"update"});
            EXPECT_EQ(tcl().call({"wm", "title", d->window()}), c.title);
            // the set width, or more where the row needs it: every box of the row shows
            const std::string geometry = tcl().call({"wm", "geometry", d->window()});
            const int width = std::stoi(geometry.substr(0, geometry.find('x')));
            EXPECT_GE(width, std::stoi(c.width)) << geometry;
            EXPECT_EQ(geometry.substr(geometry.find('x'), 5), "x500+") << geometry;
            for (const auto& box : combos(*d)) {
                const long long right = tcl().callObj({"winfo", "rootx", box}).toInt() +
                                        tcl().callObj({"winfo", "width", box}).toInt();
                EXPECT_LE(right, tcl().callObj({"winfo", "rootx", d->window()}).toInt() + width) << box;
            }
            // the column box offers the ticked columns, else all, the first shown
            ASSERT_EQ(d->colume_names_list.size(), 1u);
            EXPECT_EQ(values(d->colume_names_list[0]), c.offered);
            EXPECT_EQ(text(d->colume_names_list[0]), c.offered.front());
            EXPECT_EQ(d->re_function.size() + d->regex.size() + d->separators.size() + d->regex_replace.size() +
                          d->replace_type.size(),
                      c.combos);
            // catalogue lines in the interface language; the patterns stay text
            EXPECT_EQ(lines(d->regexLists), lang == 1 ? (std::vector<std::string>{"Number => Number", "$env => \\"})
                                                      : (std::vector<std::string>{"数字 => 数字", "[exec ls] => {"}));
            EXPECT_EQ(d->regex_list, (std::vector<std::string>{"[0-9]*", "[exec echo] $x {\\d{2}} \\"}));
            EXPECT_EQ(tcl().call({d->regexLists, "cget", "-selectmode"}), "single");
            EXPECT_EQ(tcl().call({d->regexLists, "cget", "-exportselection"}), "0");
            drive(*d, [&] { d->no(); });
            EXPECT_FALSE(d->result);
        }
    }
}

TEST(PatternDialogs, PickReplacesOnlyThePatternAndOkAnswers) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner o("P", 0);
    const ColumnLabels v = labels({py::str("名称"), py::str("编号")});
    auto d = basePopWindow::create<superGetSetting>(o, ColumnLabels{}, v, smallCatalogue());
    drive(*d, [&] {
        tcl().call({d->regex[0], "set", "typed"});
        tcl().call({d->colume_names_list[0], "set", "编号"});
        tcl().call({d->separators[0], "set", "|"});
        tcl().call({d->re_function[0], "current", 1});
        // a selection event with nothing selected changes nothing
        tcl().call({"event", "generate", d->regexLists, "<<ListboxSelect>>"});
        EXPECT_EQ(text(d->regex[0]), "typed");
        clickLine(d->regexLists, 1);
        EXPECT_EQ(text(d->regex[0]), "[exec echo] $x {\\d{2}} \\");
        clickLine(d->regexLists, 0);
        EXPECT_EQ(text(d->regex[0]), "[0-9]*");
        // the rest of the row as the user left it
        EXPECT_EQ(text(d->colume_names_list[0]), "编号");
        EXPECT_EQ(text(d->separators[0]), "|");
        EXPECT_EQ(text(d->result_name), "抽取结果");
        // selecting text elsewhere keeps the list's selection
        tcl().call({d->result_name, "selection", "range", 0, "end"});
        EXPECT_EQ(popwin::selectedPositions(d->regexLists), std::vector<int>{0});
        d->ok();
    });
    ASSERT_TRUE(d->result);
    EXPECT_EQ(printed(d->result->params()),
              "{'result_name': '抽取结果', 'column_name': '编号', 're_function': 'split', 'regex': '[0-9]*', "
              "'separators': '|'}");
}

TEST(PatternDialogs, CancelCloseBoxToolButtonAndAFrameWithoutColumns) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner o("P", 0);
    const ColumnLabels v = labels({py::str("a")});

    // the tool button asks the owner and leaves the dialog as it is
    auto d = basePopWindow::create<superReplaceSetting>(o, ColumnLabels{}, v, smallCatalogue());
    drive(*d, [&] {
        tcl().call({d->regex[0], "set", "x"});
        tcl().call({d->jump_button, "invoke"});
        EXPECT_EQ(o.jumps, 1);
        EXPECT_TRUE(d->isOpen());
        EXPECT_EQ(text(d->regex[0]), "x");
        closeByWindowManager(d->window());
    });
    EXPECT_FALSE(d->result);
    EXPECT_FALSE(d->answered());

    auto c = basePopWindow::create<superFilterSetting>(o, ColumnLabels{}, v, smallCatalogue());
    drive(*c, [&] { tcl().call({c->cancel_button, "invoke"}); });
    EXPECT_FALSE(c->result);

    // no columns: an empty column box, and OK hands the empty name on
    auto e = basePopWindow::create<superFilterSetting>(o, ColumnLabels{}, ColumnLabels{}, smallCatalogue());
    drive(*e, [&] {
        EXPECT_TRUE(values(e->colume_names_list[0]).empty());
        EXPECT_EQ(text(e->colume_names_list[0]), "");
        tcl().call({e->ok_button, "invoke"});
    });
    ASSERT_TRUE(e->result);
    EXPECT_EQ(printed(e->result->params()),
              "{'result_name': '筛选结果', 'column_name': '', 're_function': 'search', 'regex': ''}");
}

// Pictures of the three dialogs with the shipped catalogue, in both languages.
// Runs only when ZERAV_SHOT_DIR names a folder for the PNG files.
TEST(PatternDialogs, Screenshots) {
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZERAV_SHOT_DIR to take the pictures";
    ASSERT_TRUE(testutil::ensureTk());
    std::filesystem::create_directories(dir);
    const ordered_json map = catalogue::defaultRegexMap();
    const ColumnLabels v = labels({py::str("客户名称"), py::str("地址"), py::str("金额")});
    for (int lang : {0, 1}) {
        StandInOwner o("P", lang);
        struct Shot {
            patterns::Kind kind;
            const char* name;
        } shots[] = {{patterns::Kind::Filter, "filter"}, {patterns::Kind::Get, "extract"},
                     {patterns::Kind::Replace, "replace"}};
        for (const auto& s : shots) {
            auto d = basePopWindow::create<PatternDialog>(s.kind, o, ColumnLabels{}, v, map);
            tcl().call({"update"});  // mapped, as when the user clicks
            clickLine(d->regexLists, 2);
            tcl().call({"update"});
            const std::string geometry = tcl().call({"wm", "geometry", d->window()});
            const std::string file =
                std::string(dir) + "/b18-" + s.name + (lang == 0 ? "_zh" : "_en") + ".png";
            tcl().call({"exec", "/usr/bin/import", "-window", "root", "-crop", geometry, file});
            drive(*d, [&] { d->no(); });
        }
    }
}

}  // namespace pattern_dialogs_test
