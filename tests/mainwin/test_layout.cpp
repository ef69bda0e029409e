// The window's widgets by path, in both languages and under each engine
// letter: menus, tool bar, function panel, row line, tool panels; their texts,
// widths and colours; and that every label fits at 1168 x 681.
#include <algorithm>

#include "mainwin_fixture.h"
#include "myutil/pytext.h"

using namespace mainwin_test;

namespace {

// One text the window shows: where config.ini keeps it and the Chinese wording expected for it.
// The pointers are borrowed, never freed: the tables point at string literals, and the lambda k in
// the first test passes on its arguments for one call.
struct Key {
    const char* section;
    const char* key;
    const char* zh;  // the built-in default
};

// A field of a key of the shipped config.ini.
std::string field(const char* section, const char* key, int lang) {
    // The store is parsed by the first call only, through the initialiser of the static; later
    // calls go straight to the lookup. That matters because the tests ask for fields again and
    // again inside nested loops.
    static SettingsStore* shipped = [] {
        auto* s = new SettingsStore;  // kept to the end of the run
        s->readString(testutil::readFile(testutil::sourceDir() + "/config.ini"));
        return s;
    }();
    std::string v = shipped->get(section, key);
    // The value is cut at its first bar, so "a|b" gives "a" for language 0 and "b" for language 1.
    // Without a bar, find returns npos: substr(0, npos) is the whole value, and npos + 1 wraps to
    // 0, which is the whole value again, so both languages get the same text.
    auto bar = v.find('|');
    return pytext::strip(lang == 0 ? v.substr(0, bar) : v.substr(bar + 1));
}

// The text a key shows in the given language: the default in Chinese, the
// English field of the shipped config.ini otherwise.
std::string shown(const Key& k, int lang) { return lang == 0 ? std::string(k.zh) : field(k.section, k.key, 1); }

// Joins a Tk child path. The parent must not be the root ".", which would give two dots in a row.
std::string path(const std::string& parent, const std::string& name) { return parent + "." + name; }

std::vector<std::string> texts(MainWindow& w, const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(w.text(p));
    return out;
}

// The row line's widgets, left to right.
std::vector<std::string> rowLine(const std::string& container) {
    // Tk lists the slaves of a grid in its own order, not by position, so each widget is collected
    // with its column number and sorted by it afterwards.
    auto& tcl = tk::Interp::get();
    std::vector<std::pair<long long, std::string>> cells;
    for (const auto& o : tcl.callObj({"grid", "slaves", container}).list()) {
        // "grid info" answers with a flat list of option and value in turn, such as -in .a -column
        // 3 -row 0, which is why the loop steps by two and takes the element after "-column".
        auto info = tcl.callObj({"grid", "info", o.str()}).list();
        for (size_t i = 0; i + 1 < info.size(); i += 2)
            if (info[i].str() == "-column") cells.emplace_back(info[i + 1].toInt(), o.str());
    }
    // Pairs compare by their first member, so the numeric column decides and column 10 comes after
    // 9. Two widgets in one column would fall back to the order of their paths.
    std::sort(cells.begin(), cells.end());
    std::vector<std::string> out;
    for (const auto& c : cells) out.push_back(c.second);
    return out;
}

// Splits a Tcl list held in a string, such as the -values of a combobox. "lindex" without an index
// hands the list back unchanged, and list() then undoes Tcl's quoting, which a plain split at
// blanks would get wrong for entries with spaces or brackets.
std::vector<std::string> listOf(const std::string& tclList) {
    std::vector<std::string> out;
    for (const auto& o : tk::Interp::get().callObj({"lindex", tclList}).list()) out.push_back(o.str());
    return out;
}

// Labels of a menu's entries (the tear-off entry and separators as "-").
std::vector<std::string> menuLabels(const std::string& m) {
    auto& tcl = tk::Interp::get();
    std::vector<std::string> out;
    std::string last = tcl.call({m, "index", "end"});
    // Tk answers "none" for a menu without entries; std::stoi would throw on that word, so the
    // empty result is returned first.
    if (last == "none") return out;
    // The index is that of the last entry, not a count, so the loop includes it: a menu with a
    // tear-off and six further entries answers 6 and yields seven labels.
    for (int i = 0; i <= std::stoi(last); ++i) {
        std::string type = tcl.call({m, "type", i});
        // Tear-off entries and separators have no -label option and Tk raises an error when asked
        // for it, so the type is looked at first.
        out.push_back(type == "tearoff" || type == "separator" ? "-" : tcl.call({m, "entrycget", i, "-label"}));
    }
    return out;
}

// The full function panel from top to bottom, 27 rows. The position in this table is the row
// number used by EngineCase::panelRows and by kPanelColours, so adding or moving a row means
// changing both the colours and the numbers in engineCases.
const Key kFunctionPanel[] = {
    {"Basic_Tools", "basic_info", "基本信息"},       {"Basic_Tools", "rapid_describe", "快速统计"},
    {"Basic_Tools", "sort", "排序"},                 {"Basic_Tools", "swap", "交换两列"},
    {"Basic_Tools", "del_col", "删除列"},            {"Basic_Tools", "rename_col", "修改列名"},
    {"Basic_Tools", "retype_col", "修改类型"},       {"Tools_Map", "open_df_tools", "开表操作"},
    {"Tools_Map", "open_column_tools", "开列操作"},  {"Tools_Map", "open_row_tools", "开行操作"},
    {"Supper_Tools", "super", "超级功能"},           {"Supper_Tools", "super_filter", "超级筛选"},
    {"Supper_Tools", "super_get", "超级抽取"},       {"Supper_Tools", "super_replace", "超级替换"},
    {"Supper_Tools", "super_mapping", "超级映射"},   {"Advanced_Tools", "advanced", "高级功能"},
    {"Advanced_Tools", "new_column", "增改一列"},    {"Advanced_Tools", "edit_row", "增改一行"},
    {"Advanced_Tools", "select", "筛选记录"},        {"Advanced_Tools", "concat", "拼接文件"},
    {"Advanced_Tools", "merge", "合并文件"},         {"Advanced_Tools", "pivot_table", "数据透视"},
    {"Advanced_Tools", "drop_dup", "剔除重复"},      {"Advanced_Tools", "find_dup", "找出重复"},
    {"Advanced_Tools", "groupby", "分组统计"},       {"Advanced_Tools", "plot_1d", "一维显示"},
    {"Advanced_Tools", "plot_2d", "二维显示"},
};
// The background of each row of kFunctionPanel, index by index. An empty string marks a heading,
// which is a label and not a button: rows 10 (super) and 15 (advanced). Rows 7 to 9, the openers,
// have the colours of the panels they open.
const char* const kPanelColours[] = {"lightblue", "lightblue", "lightblue", "lightblue", "lightblue", "lightblue",
                                     "lightblue", "Thistle", "PapayaWhip", "LavenderBlush", "", "lightblue",
                                     "lightblue", "lightblue", "lightblue", "", "lightblue", "lightblue",
                                     "lightblue", "lightblue", "lightblue", "lightblue", "lightblue", "lightblue",
                                     "lightblue", "lightblue", "lightblue"};

// What the window is expected to show under one engine letter, kept apart from the language where
// it can be: Key carries both texts, while the tool names are listed once per language.
struct EngineCase {
    std::string core;
    std::vector<Key> topBar;
    std::vector<size_t> panelRows;  // rows of kFunctionPanel present, in order
    std::vector<std::string> rowsValues;
    // The outer index is 0 for the table tools, 1 for the column tools and 2 for the row tools,
    // the same order as the panels array in the test. An empty inner list means the panel holds
    // nothing but its close button.
    std::vector<std::vector<std::string>> toolsZh, toolsEn;  // df, column, row panels (after the close button)
    // Keys whose entry must carry its own key as "Key_Name", and keys whose entry must not. Both
    // kinds have to exist in the group, as the test fetches them with at().
    std::vector<std::string> stamped, unstamped;              // DF_Tools keys
};

// The tool bar's buttons, named once because the engines share most of them. The default of kCut
// contains a bar; shown() returns a Chinese default uncut, so "高级保存|文件分割" is expected whole,
// whereas the English text comes from field(), which does cut.
const Key kOpen{"File_Tools", "open_file", "打开文件"}, kMany{"File_Tools", "open_many_files", "拼接打开"},
    kClose{"File_Tools", "close_file", "关闭文件"}, kCloseAll{"File_Tools", "close_all_files", "关闭所有"},
    kSave{"File_Tools", "save_file", "保存文件"}, kCut{"File_Tools", "advance_save", "高级保存|文件分割"},
    kSplit{"File_Tools", "split_file", "切割文件"};

std::vector<EngineCase> engineCases() {
    // The panel rows left after each engine's gaps. P and X lose 25 and 26, the two plots, and
    // keep 25 rows; V loses only 21, the pivot table, and keeps 26. The 27 is the length of
    // kFunctionPanel and has to follow it.
    std::vector<size_t> px, v;
    for (size_t i = 0; i < 27; ++i) {
        if (i != 25 && i != 26) px.push_back(i);
        if (i != 21) v.push_back(i);
    }
    // The hints are the last entry of rowsValues in each case; the test replaces back() when the
    // language is English, so nothing may be put after them. V has its own hint and no "[1,8,18]"
    // value.
    const std::string hint1 = "填写需要操作的行号；如不填或:表示所有；[1,8,18]表示1、8、18行；10:20表示10到20行（不包括20）。";
    const std::string hint2 = "填写需要操作的行号；如不填或:表示所有；10:20表示10到20行（不包括20）。";
    return {
        {"P",
         {kOpen, kClose, kCloseAll, kSave, kCut, kSplit},
         px,
         {":", "[1,8,18]", "10:20", hint1},
         {{"前十行", "转置", "无英文名"}, {"列求和", "去空格"}, {"行求和"}},
         {{"First ten rows", "Transpose", "无英文名"}, {"Column sum", "Strip blanks"}, {"Row sum"}},
         {"前十行", "转置", "无英文名"},
         {"转置V"}},
        {"V",
         {kOpen, kMany, kClose, kCloseAll, kSave, kCut},
         v,
         {":", "10:20", hint2},
         {{"前十行", "转置"}, {"列求和"}, {}},
         {{"First ten rows", "Transpose"}, {"Column sum"}, {}},
         {"前十行", "转置V"},
         {"转置", "无英文名"}},
        {"X",
         {kOpen, kClose, kCloseAll, kSave, kCut},
         px,
         {":", "[1,8,18]", "10:20", hint1},
         {{"前十行", "转置"}, {"列求和", "去空格"}, {"行求和"}},
         {{"First ten rows", "Transpose"}, {"Column sum", "Strip blanks"}, {"Row sum"}},
         {"前十行", "转置"},
         {"转置V", "无英文名"}},
    };
}

// Language and engine go in through Options when the window is built, so a new window is made for
// each of the six pairs instead of switching a running one.
TEST(Layout, WidgetsForEveryEngineAndLanguage) {
    for (int lang : {0, 1}) {
        for (const auto& ec : engineCases()) {
            // Names the pair in the message of any expectation that fails below, which would
            // otherwise not tell which of the six passes it came from.
            SCOPED_TRACE("lang " + std::to_string(lang) + " engine " + ec.core);
            Options o;
            o.lang = lang;
            o.core = ec.core;
            MainWindow w(o);
            // A reference into w, good only until the end of this pass, when the window is
            // destroyed.
            myGUI& g = w.gui();
            auto& tcl = tk::Interp::get();
            auto k = [&](const char* sec, const char* key, const char* zh) { return shown({sec, key, zh}, lang); };

            // title
            EXPECT_EQ(tcl.call({"wm", "title", w.root()}), k("Title", "title", "Data.zerav数据助手") + "-" + ec.core);

            // menu bar: five cascades, each drop-down with its tear-off entry
            EXPECT_EQ(tcl.call({w.root(), "cget", "-menu"}), g.menu);
            // The menu bar is read with the same helper as the drop-downs, so a "-" is dropped
            // here and only labelled entries are compared.
            std::vector<std::string> cascades;
            for (const auto& l : menuLabels(g.menu))
                if (l != "-") cascades.push_back(l);
            // The language cascade is expected from field() in both languages, so its Chinese text
            // is also taken from the shipped config.ini; the other four have a built-in default
            // written here.
            EXPECT_EQ(cascades, (std::vector<std::string>{k("Menu", "file", "文件"), k("Menu", "corehint", "选择内核"),
                                                          k("Menu", "more_setting", "设置"),
                                                          field("Menu", "langhint", lang),
                                                          k("Menu", "about", "关于")}));
            EXPECT_EQ(menuLabels(g.filemenu),
                      (std::vector<std::string>{"-", k("Menu", "open", "打开"), k("Menu", "save", "保存"),
                                                k("Menu", "close", "关闭"), k("Menu", "closeall", "关闭所有"), "-",
                                                k("Menu", "exit", "退出")}));
            EXPECT_EQ(menuLabels(g.coremenu),
                      (std::vector<std::string>{
                          "-", k("Menu", "corep", "P内核：经典核心，支持千万级别的数据。"),
                          k("Menu", "corev", "V内核：支持亿级别大数据量，特别擅长HDFS大文件。"),
                          k("Menu", "corex", "X内核：兆级别大数据量，经典核心的升级，支持GPU、多线程。")}));
            EXPECT_EQ(menuLabels(g.settingmenu),
                      (std::vector<std::string>{"-", k("Menu", "more_setting_toolsmap", "更新工具")}));
            // The language names do not go through the lambda k: each stands in its own language,
            // whichever one the window uses.
            EXPECT_EQ(menuLabels(g.langmenu), (std::vector<std::string>{"-", "中文", "English"}));
            EXPECT_EQ(menuLabels(g.aboutmenu),
                      (std::vector<std::string>{"-", k("Menu", "support", "支持"), k("Menu", "license", "许可声明"),
                                                k("Menu", "site", "官网")}));

            // tool bar, left to right, and the support button at the right end
            std::vector<std::string> top;
            for (const auto& key : ec.topBar) top.push_back(shown(key, lang));
            auto left = w.packed(g.frametop);
            // back() and pop_back() on an empty vector are undefined, so the test stops here if
            // nothing is packed.
            ASSERT_FALSE(left.empty());
            // Packing order is compared, not position: the support button comes last in the list,
            // and "-side right" further down is what proves where it sits. It is taken off so that
            // the rest can be matched with top_buttons.
            EXPECT_EQ(left.back(), g.top_support_button);
            left.pop_back();
            EXPECT_EQ(left, g.top_buttons);
            EXPECT_EQ(texts(w, left), top);
            EXPECT_EQ(w.text(g.top_support_button), k("Support", "reward", "打赏作者个汉堡"));
            EXPECT_EQ(w.cget(g.top_support_button, "-bg"), "pink");
            // Options come back from Tk as strings, hence the conversion of the width the GUI
            // keeps as a number.
            EXPECT_EQ(w.cget(g.top_support_button, "-width"), std::to_string(g.reward_button_width));
            EXPECT_EQ(tcl.call({"pack", "info", g.top_support_button}).find("-side right") != std::string::npos, true);

            // function panel, top to bottom
            auto panel = w.packed(g.framecontentright);
            EXPECT_EQ(panel, g.center_buttons);
            // Ends the test on a wrong count, because the loop uses the panel's index to read
            // ec.panelRows.
            ASSERT_EQ(panel.size(), ec.panelRows.size());
            for (size_t i = 0; i < panel.size(); ++i) {
                // Turns the place in the panel into the row of the full table. Under V, place 21
                // is row 22 (drop_dup), since row 21 was left out; under P and X the two numbers
                // are equal.
                size_t row = ec.panelRows[i];
                EXPECT_EQ(w.text(panel[i]), shown(kFunctionPanel[row], lang)) << i;
                // The first character is the terminator for an empty colour, so this picks the
                // buttons; headings take the other branch and are checked for class and text
                // colour.
                if (kPanelColours[row][0]) {
                    EXPECT_EQ(w.cget(panel[i], "-bg"), kPanelColours[row]) << panel[i];
                    EXPECT_EQ(w.cget(panel[i], "-width"), std::to_string(g.basic_button_width)) << panel[i];
                } else {
                    EXPECT_EQ(tcl.call({"winfo", "class", panel[i]}), "Label");
                    EXPECT_EQ(w.cget(panel[i], "-fg"), "darkgreen");
                }
            }

            // row line, left to right
            std::vector<std::string> row{path(g.row_container, "rows_out"), g.rows_set,
                                         path(g.row_container, "default_show"), path(g.row_container, "all_show"),
                                         path(g.row_container, "page_pre"), path(g.row_container, "page_show"),
                                         path(g.row_container, "page_after")};
            // Only P has the mode button. It goes in at index 7, after the fixed seven and before
            // the spacer, so the indexes used below do not shift.
            if (ec.core == "P") row.push_back(g.command_button_pandas_mode);
            row.push_back(path(g.row_container, "spacer"));
            for (const auto& c : g.command_Components) row.push_back(c);
            EXPECT_EQ(rowLine(g.row_container), row);
            EXPECT_EQ(g.command_Components,
                      (std::vector<std::string>{g.command_functions, g.command_line, g.command_button}));
            EXPECT_EQ(w.text(row[0]), k("Basic_Tools", "rows_selected_out", "提取选定行："));
            EXPECT_EQ(w.cget(row[0], "-width"), std::to_string(g.select_row_col_width));
            EXPECT_EQ(w.cget(row[0], "-fg"), "brown");
            EXPECT_EQ(w.text(row[2]), k("Basic_Tools", "dataframe_default_show", "默认查看"));
            EXPECT_EQ(w.text(row[3]), k("Basic_Tools", "dataframe_all_show", "全局查看"));
            EXPECT_EQ(w.text(row[4]), "<<");
            EXPECT_EQ(w.text(row[5]), k("Basic_Tools", "dataframe_page_show", "分页查看"));
            EXPECT_EQ(w.text(row[6]), ">>");
            // The three buttons with words share one width, while the arrows take 3 characters;
            // the background is common to all five.
            for (size_t i : {2u, 3u, 5u}) EXPECT_EQ(w.cget(row[i], "-width"), std::to_string(g.display_mode_button_width));
            for (size_t i : {4u, 6u}) EXPECT_EQ(w.cget(row[i], "-width"), "3");
            for (size_t i = 2; i <= 6; ++i) EXPECT_EQ(w.cget(row[i], "-bg"), "lightyellow");
            if (ec.core == "P") {
                EXPECT_EQ(w.text(g.command_button_pandas_mode), k("Basic_Tools", "pandas_mode_edit", "编辑模式"));
                EXPECT_EQ(w.cget(g.command_button_pandas_mode, "-bg"), "lightgreen");
            } else {
                // For the other engines the member stays an empty string, which is how a button
                // that was not made can be recognised.
                EXPECT_TRUE(g.command_button_pandas_mode.empty());
            }
            EXPECT_EQ(w.text(g.command_functions), k("Custom_Tools", "exec_hint", "输入命令:"));
            EXPECT_EQ(w.cget(g.command_functions, "-fg"), "darkgreen");
            EXPECT_EQ(w.text(g.command_button), k("Custom_Tools", "auto", "执行命令"));
            EXPECT_EQ(w.cget(g.command_button, "-width"), std::to_string(g.execute_command_width));
            // A copy, because ec is const and the hint at the end depends on the language. The
            // other values, such as ":" and "10:20", are the same in both.
            std::vector<std::string> rowsValues = ec.rowsValues;
            if (lang == 1) rowsValues.back() = field("Basic_Tools", ec.core == "V" ? "rows_hint_2" : "rows_hint_1", 1);
            // The values contain brackets and spaces, so Tk returns them in list quoting; listOf
            // gives back the plain texts before they are compared.
            EXPECT_EQ(listOf(w.cget(g.rows_set, "-values")), rowsValues);
            EXPECT_EQ(listOf(w.cget(g.command_line, "-values")),
                      (std::vector<std::string>{"df[['Column_name']]", "df.sample(10)", "df[df.Column_name==Value]",
                                                k("Custom_Tools", "hint_1", "手动填写")}));
            // Nothing is chosen beforehand: the hints are offered in the drop-downs but must not
            // stand in the boxes at the start.
            EXPECT_EQ(tcl.call({g.rows_set, "get"}), "");
            EXPECT_EQ(tcl.call({g.command_line, "get"}), "");

            // the three tool panels: hidden, each headed by its close button
            EXPECT_EQ(w.packed(g.framecontent), (std::vector<std::string>{g.framecontentleft, g.framecontentright}));
            struct Panel {
                // Points at the GUI's own vector instead of copying it, so the array must not
                // outlive g.
                const std::vector<std::string>* buttons;
                std::string frame;
                Key close;
                const char* colour;
            } panels[] = {{&g.dataframe_buttons, g.framecontentright_df_tools,
                           {"Tools_Map", "close_dataframe_tools", "关表操作"}, "Thistle"},
                          {&g.column_buttons, g.framecontentright_column_tools,
                           {"Tools_Map", "close_column_tools", "关列操作"}, "PapayaWhip"},
                          {&g.row_buttons, g.framecontentright_row_tools, {"Tools_Map", "close_row_tools", "关行操作"},
                           "LavenderBlush"}};
            // p picks the panel and also the list of names in toolsZh or toolsEn, so both must
            // keep the order table, column, row.
            for (size_t p = 0; p < 3; ++p) {
                EXPECT_EQ(tcl.call({"winfo", "ismapped", panels[p].frame}), "0");
                EXPECT_EQ(w.packed(panels[p].frame), *panels[p].buttons);
                // The close button comes first in each panel, followed by the tools. Under V the
                // row list is empty, so the row panel is expected to hold "关行操作" or its English
                // text alone.
                std::vector<std::string> expected{shown(panels[p].close, lang)};
                for (const auto& t : (lang == 0 ? ec.toolsZh : ec.toolsEn)[p]) expected.push_back(t);
                EXPECT_EQ(texts(w, *panels[p].buttons), expected) << p;
                for (const auto& b : *panels[p].buttons) {
                    EXPECT_EQ(w.cget(b, "-bg"), panels[p].colour);
                    EXPECT_EQ(w.cget(b, "-width"), std::to_string(g.tools_map_button_width));
                }
            }
            // The default "" turns a missing stamp into a failed comparison instead of an
            // exception. Under V "转置V" is stamped and "转置" is not, although the button reads "转置":
            // the key and the name on show differ.
            for (const auto& key : ec.stamped) EXPECT_EQ(g.tools_dataframe->at(key).value("Key_Name", ""), key);
            for (const auto& key : ec.unstamped) EXPECT_FALSE(g.tools_dataframe->at(key).contains("Key_Name")) << key;
            // the groups are the catalogue's own maps
            EXPECT_EQ(g.tools_dataframe, &g.tools_map["DF_Tools"]);
            // Addresses are compared, not contents, so an equal copy of the group would fail.
            EXPECT_EQ(g.tools_column, &g.tools_map["Column_Tools"]);
            EXPECT_EQ(g.tools_row, &g.tools_map["Row_Tools"]);

            // file list: empty, single selection, selection not exported
            EXPECT_EQ(tcl.call({g.listboxfilenames, "size"}), "0");
            EXPECT_EQ(w.cget(g.listboxfilenames, "-selectmode"), "single");
            EXPECT_EQ(w.cget(g.listboxfilenames, "-exportselection"), "0");
            EXPECT_EQ(w.cget(g.listboxfilenames_xscrollbar, "-orient"), "horizontal");
        }
    }
}

// Covers the support button and the two test buttons, which depend on Options. The test buttons
// appear for the exact text "True" only: the second case passes "true" and expects none.
TEST(Layout, OptionalButtons) {
    struct Case {
        std::string test;
        bool ad;
        bool testButtons;
    } cases[] = {{"True", false, true}, {"true", true, false}, {"False", true, false}};
    for (const auto& c : cases) {
        Options o;
        o.test = c.test;
        o.showAD = c.ad;
        MainWindow w(o);
        myGUI& g = w.gui();
        auto left = w.packed(g.frametop);
        // An empty path means the button was not made. The next line also looks for it in the
        // packed list, so a button that exists but was never packed fails too.
        EXPECT_EQ(!g.top_support_button.empty(), c.ad);
        EXPECT_EQ(std::find(left.begin(), left.end(), g.top_support_button) != left.end(), c.ad);
        if (c.testButtons) {
            ASSERT_GE(g.top_buttons.size(), 2u);
            EXPECT_EQ(w.text(g.top_buttons[g.top_buttons.size() - 2]), "测试创建文件");
            EXPECT_EQ(w.text(g.top_buttons.back()), "测试打开文件");
            EXPECT_EQ(w.text(g.top_buttons[g.top_buttons.size() - 3]), "切割文件");
        } else {
            EXPECT_TRUE(g.top_test_create_files_button.empty());
            // Six is the plain tool bar, as listed for P in engineCases.
            EXPECT_EQ(g.top_buttons.size(), 6u);
        }
    }
}

// Every label fits its button, and the widget lies inside the window.
void expectFits(MainWindow& w, const std::vector<std::string>& widgets) {
    auto& tcl = tk::Interp::get();
    // The root's own place on the screen is subtracted from each widget's, so the limits hold
    // wherever the window manager puts the window.
    int rx = static_cast<int>(tcl.callObj({"winfo", "rootx", w.root()}).toInt());
    int ry = static_cast<int>(tcl.callObj({"winfo", "rooty", w.root()}).toInt());
    for (const auto& p : widgets) {
        if (tcl.call({"winfo", "class", p}) == "Button") {
            std::string font = w.cget(p, "-font");
            // Measured in the button's own font, as the same text takes a different width in
            // another one.
            long long textW = tcl.callObj({"font", "measure", font, w.text(p)}).toInt();
            long long width = tcl.callObj({p, "cget", "-width"}).toInt();
            // For a text button Tk counts -width in characters the width of "0", so a width of 10
            // with a "0" of 7 pixels leaves room for 70. With width 0 Tk sizes the button to its
            // text and there is nothing to compare.
            if (width > 0) {
                long long room = width * tcl.callObj({"font", "measure", font, "0"}).toInt();
                EXPECT_LE(textW, room) << p << " \"" << w.text(p) << "\"";
            }
        }
        // Tk gives a widget that is not on screen no dependable place or size, so a failure here
        // explains odd numbers in the checks after it.
        EXPECT_EQ(tcl.call({"winfo", "ismapped", p}), "1") << p;
        long long x = tcl.callObj({"winfo", "rootx", p}).toInt() - rx;
        long long y = tcl.callObj({"winfo", "rooty", p}).toInt() - ry;
        long long wd = tcl.callObj({"winfo", "width", p}).toInt();
        long long ht = tcl.callObj({"winfo", "height", p}).toInt();
        if (tcl.call({"winfo", "class", p}) == "TCombobox")
            EXPECT_GE(wd, 40) << p;  // a drop-down may give up width, not all of it
        else
            EXPECT_GE(wd, tcl.callObj({"winfo", "reqwidth", p}).toInt()) << p;
        // When space runs out the packer gives a widget less than it asked for, which cuts off its
        // content; comparing the real size with the requested one finds that.
        EXPECT_GE(ht, tcl.callObj({"winfo", "reqheight", p}).toInt()) << p;
        EXPECT_LE(x + wd, 1168) << p;
        EXPECT_LE(y + ht, 681) << p;
    }
}

// At 1168 x 681, in both languages and under every engine, with the shipped
// catalogue: the tool bar, the row line and the function panel, and each tool
// panel when it is opened.
TEST(Layout, NothingCutOff) {
    for (int lang : {0, 1}) {
        for (const char* core : {"P", "V", "X"}) {
            SCOPED_TRACE(std::string("lang ") + std::to_string(lang) + " engine " + core);
            Options o;
            o.lang = lang;
            o.core = core;
            // The shipped catalogue is used so that the real tool names have to fit, not those of
            // a small sample.
            o.catalogue = testutil::readFile(testutil::sourceDir() + "/mydata/tools_map.json");
            MainWindow w(o);
            myGUI& g = w.gui();
            auto& tcl = tk::Interp::get();
            // Layout is done when Tk is idle. Without this call the sizes read below could still
            // be those from before the widgets were arranged.
            tcl.update();
            EXPECT_EQ(tcl.call({"winfo", "width", w.root()}), "1168");
            EXPECT_EQ(tcl.call({"winfo", "height", w.root()}), "681");
            std::vector<std::string> all = g.top_buttons;
            all.push_back(g.top_support_button);
            for (const auto& p : rowLine(g.row_container)) all.push_back(p);
            for (const auto& p : g.center_buttons) all.push_back(p);
            expectFits(w, all);
            // the data and status windows keep a usable height
            EXPECT_GE(tcl.callObj({"winfo", "height", g.framecontentleft_text_root}).toInt(), 250);
            EXPECT_GE(tcl.callObj({"winfo", "height", g.open_Status}).toInt(), 100);
            // each tool panel, opened alone
            std::pair<const char*, const std::vector<std::string>*> panels[] = {
                {"open_df_tools", &g.dataframe_buttons},
                {"open_column_tools", &g.column_buttons},
                {"open_row_tools", &g.row_buttons}};
            // The openers are children of the function panel, named after their members; each is
            // paired with the buttons that must be visible once it is pressed.
            for (const auto& [opener, buttons] : panels) {
                w.press(g.framecontentright + "." + opener);
                tcl.update();
                // This local hides the function shown() inside the loop. It starts with the
                // panel's buttons and adds the row line and the function panel, since an opened
                // panel takes its room from the same window.
                std::vector<std::string> shown = *buttons;
                for (const auto& p : rowLine(g.row_container)) shown.push_back(p);
                for (const auto& p : g.center_buttons) shown.push_back(p);
                expectFits(w, shown);
                // The front button is the panel's close button. Pressing it gives the room back,
                // so the next panel is measured without this one beside it.
                w.press(buttons->front());
            }
        }
    }
}

// Shows that the panels stand in the order in which they were opened, not in a fixed one, and that
// closing removes a panel without destroying its buttons.
TEST(Layout, ToolPanelsShowAndHideInOrder) {
    MainWindow w;
    myGUI& g = w.gui();
    auto& tcl = tk::Interp::get();
    auto openers = [&](const char* member) { return g.framecontentright + "." + member; };
    auto content = [&] { return w.packed(g.framecontent); };
    const std::string L = g.framecontentleft, R = g.framecontentright, DF = g.framecontentright_df_tools,
                      COL = g.framecontentright_column_tools, ROW = g.framecontentright_row_tools;
    // The column panel is opened before the table panel on purpose: a fixed order would put DF
    // first and fail the next check.
    tcl.call({openers("open_column_tools"), "invoke"});
    tcl.call({openers("open_df_tools"), "invoke"});
    EXPECT_EQ(content(), (std::vector<std::string>{L, R, COL, DF}));
    tcl.call({openers("open_column_tools"), "invoke"});  // already shown: stays where it is
    EXPECT_EQ(content(), (std::vector<std::string>{L, R, COL, DF}));
    tcl.call({g.column_buttons.front(), "invoke"});  // its close button
    EXPECT_EQ(content(), (std::vector<std::string>{L, R, DF}));
    tcl.call({openers("open_column_tools"), "invoke"});  // back at the right end, same buttons
    tcl.call({openers("open_row_tools"), "invoke"});
    EXPECT_EQ(content(), (std::vector<std::string>{L, R, DF, COL, ROW}));
    EXPECT_EQ(w.packed(COL), g.column_buttons);
    // The whole answer of "pack info" is compared, so any changed packing option fails. "-side
    // left" is what places a newly opened panel to the right of those already there.
    EXPECT_EQ(tcl.call({"pack", "info", ROW}), "-in " + g.framecontent + " -anchor center -expand 0 -fill y -ipadx 0 -ipady 0 -padx 0 -pady 0 -side left");
    // The braces copy the three paths before the first button is invoked, so the loop does not
    // depend on the GUI's vectors while the panels close.
    for (const auto& b : {g.dataframe_buttons.front(), g.column_buttons.front(), g.row_buttons.front()})
        tcl.call({b, "invoke"});
    EXPECT_EQ(content(), (std::vector<std::string>{L, R}));
}

// The catalogue has one entry with a name but no "Excute_type", one with "Excute_type" but no
// name, and two empty groups; the window must still be built with whatever can be used.
TEST(Layout, EmptyGroupsAndBrokenEntriesDoNotStopTheWindow) {
    Options o;
    o.catalogue = R"({"ToolsMap_Version": 2, "DF_Tools": {"坏": {"Name": {"中文": "坏"}}, "好": {"Excute_type": {"P": "eval"}}},
                      "Column_Tools": {}, "Row_Tools": {}})";
    MainWindow w(o);
    myGUI& g = w.gui();
    // the entry without Excute_type gets no button; the one without a name
    // shows its key
    EXPECT_EQ(g.dataframe_buttons.size(), 2u);
    EXPECT_EQ(w.text(g.dataframe_buttons.back()), "好");
    // An empty group still gets its close button, so the count is 1, not 0.
    EXPECT_EQ(g.column_buttons.size(), 1u);
    EXPECT_EQ(g.row_buttons.size(), 1u);
}

}  // namespace
