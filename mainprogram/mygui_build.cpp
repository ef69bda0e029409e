// The window builders: menus, tool bar, frames and panes, file list, row and
// column bar, data and status windows, function panel and the three tool panels.
#include <stdexcept>

#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "mymodule/ListboxAction.h"
#include "mymodule/EditPandasTable.h"
#include "mymodule/SlideScrollCanvas.h"
#include "mymodule/SlideScrollText.h"
#include "mymodule/enginecall.h"
#include "myutil/log.h"
#include "myutil/msgbox.h"
#include "myutil/tk.h"

namespace {

// A function-panel row: the engines it exists under, its text, colour and command.
struct PanelRow {
    // Checked for rows with an action: such a row needs the letter of the running core in this
    // text. A caption row is built without the check.
    const char* engines;  // letters, or "" for every engine
    const char* section;
    const char* key;
    const char* text;
    const char* colour;   // background of a button; for a caption, its text colour
    const char* action;   // a command name, "" for a caption, "@df"/"@column"/"@row" for a panel opener
    // Becomes the last part of the widget's Tk path, so it must be unique in the table, hold no
    // dot and not begin with a capital letter.
    const char* member;   // the widget's name in the panel
};

// The order here is the order on screen, top to bottom. With core V the pivot table row is left
// out and the two plot rows close the panel; with P or X it is the other way round.
const PanelRow kFunctionPanel[] = {
    {"PVX", "Basic_Tools", "basic_info", "基本信息", "lightblue", "PandasBasic", "basic_button"},
    {"PVX", "Basic_Tools", "rapid_describe", "快速统计", "lightblue", "PandasRapidDescribe", "rapid_describe_button"},
    {"PVX", "Basic_Tools", "sort", "排序", "lightblue", "PandasSort", "sort_button"},
    {"PVX", "Basic_Tools", "swap", "交换两列", "lightblue", "PandasSwapTwoColumns", "swap_columns_button"},
    {"PVX", "Basic_Tools", "del_col", "删除列", "lightblue", "PandasDelColumns", "del_columns_button"},
    {"PVX", "Basic_Tools", "rename_col", "修改列名", "lightblue", "PandasRenameColumns", "rename_columns_button"},
    {"PVX", "Basic_Tools", "retype_col", "修改类型", "lightblue", "PandasRetypeColumns", "retype_columns_button"},
    {"PVX", "Tools_Map", "open_df_tools", "开表操作", "Thistle", "@df", "open_df_tools"},
    {"PVX", "Tools_Map", "open_column_tools", "开列操作", "PapayaWhip", "@column", "open_column_tools"},
    {"PVX", "Tools_Map", "open_row_tools", "开行操作", "LavenderBlush", "@row", "open_row_tools"},
    {"", "Supper_Tools", "super", "超级功能", "darkgreen", "", "super_functions"},
    {"PVX", "Supper_Tools", "super_filter", "超级筛选", "lightblue", "SuperFilter", "super_filter_button"},
    {"PVX", "Supper_Tools", "super_get", "超级抽取", "lightblue", "SuperGet", "super_get_button"},
    {"PVX", "Supper_Tools", "super_replace", "超级替换", "lightblue", "SuperReplace", "super_replace_button"},
    {"PVX", "Supper_Tools", "super_mapping", "超级映射", "lightblue", "SuperMapping", "super_mapping_button"},
    {"", "Advanced_Tools", "advanced", "高级功能", "darkgreen", "", "more_functions"},
    {"PVX", "Advanced_Tools", "new_column", "增改一列", "lightblue", "PandasNewColumn", "new_column_button"},
    {"PVX", "Advanced_Tools", "edit_row", "增改一行", "lightblue", "PandasEditRow", "new_line_button"},
    {"PVX", "Advanced_Tools", "select", "筛选记录", "lightblue", "PandasSelect", "select_button"},
    {"PVX", "Advanced_Tools", "concat", "拼接文件", "lightblue", "PandasConcatDFs", "concat_columns_button"},
    {"PVX", "Advanced_Tools", "merge", "合并文件", "lightblue", "PandasMergeDFs", "merge_columns_button"},
    {"PX", "Advanced_Tools", "pivot_table", "数据透视", "lightblue", "PandasPivotTable", "pivot_table_button"},
    {"PVX", "Advanced_Tools", "drop_dup", "剔除重复", "lightblue", "PandasDropDuplicates", "drop_duplicates_button"},
    {"PVX", "Advanced_Tools", "find_dup", "找出重复", "lightblue", "PandasFindDuplicated", "find_duplicated_button"},
    {"PVX", "Advanced_Tools", "groupby", "分组统计", "lightblue", "PandasGroupbyKeys", "groupby_columns_button"},
    {"V", "Advanced_Tools", "plot_1d", "一维显示", "lightblue", "VaexPlot1d", "show_1d_plot_button"},
    {"V", "Advanced_Tools", "plot_2d", "二维显示", "lightblue", "VaexPlot2d", "show_2d_plot_button"},
};

// Buttons of the panels and of the row line: the toolkit's padding on X11 is
// wider than on the desktop the widths were chosen for; with it the panels
// overflow a 1168 x 681 window.
std::vector<tk::Arg> compact(std::vector<tk::Arg> options) {
    // Appended at the end, because Tk applies options from left to right: these values win over a
    // padding given earlier in the list.
    for (tk::Arg a : {tk::Arg("-padx"), tk::Arg(1), tk::Arg("-pady"), tk::Arg(0), tk::Arg("-highlightthickness"),
                      tk::Arg(0)})
        options.push_back(a);
    return options;
}

// A command without parameters for a widget's -command: it calls fn, and it
// is deleted together with its owner widget. While an engine operation runs,
// the main window's controls do nothing.
std::string forwarder(const std::string& owner, std::function<void()> fn) {
    // The busy test is made at the click, not at creation, so one command works before, during and
    // after an engine operation. Arguments passed to it are dropped; a command that needs them has
    // to be created directly, as the file list's menu command is.
    return tk::Interp::get().createCommand(
        [fn = std::move(fn)](const tk::Args&) -> std::string {
            if (enginecall::busy()) return {};
            fn();
            return {};
        },
        owner);
}

std::string button(const std::string& p, const std::string& text, std::function<void()> action,
                   std::vector<tk::Arg> options = {}) {
    auto& tcl = tk::Interp::get();
    std::vector<tk::Arg> words{"button", p, "-text", text};
    for (auto& o : options) words.push_back(std::move(o));
    tcl.call(words);
    // The command is attached in a second step, once the widget that owns it exists. An empty
    // action leaves the button without a command.
    if (action) tcl.call({p, "configure", "-command", forwarder(p, std::move(action))});
    return p;
}

// The core must be exactly one letter: "V" is found in "PVX" and not in "PX", while an empty or
// longer core matches nothing, which also keeps core[0] within the string.
bool hasLetter(const char* engines, const std::string& core) {
    return core.size() == 1 && std::string(engines).find(core[0]) != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string myGUI::path(const std::string& parent, const std::string& name) const {
    // Tk's top window is named "." alone, so its children would otherwise get two dots: "." and
    // "menu" give ".menu", ".pw" and "left" give ".pw.left".
    return (parent == "." ? std::string() : parent) + "." + name;
}

// Panels are packed behind what framecontent already shows, so several can stand side by side in
// the order they were opened. Packing one that is already shown leaves it in its place.
void myGUI::showPanel(const std::string& frame) {
    tk::call({"pack", frame, "-side", "left", "-fill", "y"});
}

// Forgetting takes the frame off the screen but keeps it and its buttons, so showPanel can bring
// it back without filling it again.
void myGUI::hidePanel(const std::string& frame) { tk::call({"pack", "forget", frame}); }

// ---------------------------------------------------------------- menu bar

void myGUI::setMenu() {
    auto& tcl = tk::Interp::get();
    // Submenus are created under this path, because Tk wants the menu of a cascade entry to be a
    // child of the menu that holds the entry.
    menu = path(root, "menu");
    tcl.call({"menu", menu});
    tcl.call({root, "configure", "-menu", menu});

    auto command = [&](const std::string& m, const std::string& label, std::function<void()> fn) {
        tcl.call({m, "add", "command", "-label", label, "-command", forwarder(m, std::move(fn))});
    };

    filemenu = path(menu, "file");
    tcl.call({"menu", filemenu});
    tcl.call({menu, "add", "cascade", "-label", getLanguageWord("Menu", "file", "文件"), "-menu", filemenu});
    // Opening needs no frame and goes straight to the dispatcher. Save and the close entries go
    // through FunctionButtonsClick, which refuses with an error box when no frame is selected.
    command(filemenu, getLanguageWord("Menu", "open", "打开"), [this] { CreatorInterface("OpenFiles"); });
    command(filemenu, getLanguageWord("Menu", "save", "保存"), [this] { FunctionButtonsClick("SaveFile"); });
    command(filemenu, getLanguageWord("Menu", "close", "关闭"), [this] { FunctionButtonsClick("CloseFile"); });
    command(filemenu, getLanguageWord("Menu", "closeall", "关闭所有"),
            [this] { FunctionButtonsClick("CloseAllFiles"); });
    tcl.call({filemenu, "add", "separator"});
    command(filemenu, getLanguageWord("Menu", "exit", "退出"), [this] { exitProgram(); });

    coremenu = path(menu, "core");
    tcl.call({"menu", coremenu});
    tcl.call({menu, "add", "cascade", "-label", getLanguageWord("Menu", "corehint", "选择内核"), "-menu", coremenu});
    // setCore does not switch the running window: it asks, saves the letter and destroys the
    // window, so these entries take effect at the next start.
    command(coremenu, getLanguageWord("Menu", "corep", "P内核：经典核心，支持千万级别的数据。"),
            [this] { setCore("P"); });
    command(coremenu, getLanguageWord("Menu", "corev", "V内核：支持亿级别大数据量，特别擅长HDFS大文件。"),
            [this] { setCore("V"); });
    command(coremenu, getLanguageWord("Menu", "corex", "X内核：兆级别大数据量，经典核心的升级，支持GPU、多线程。"),
            [this] { setCore("X"); });

    settingmenu = path(menu, "setting");
    tcl.call({"menu", settingmenu});
    tcl.call({menu, "add", "cascade", "-label", getLanguageWord("Menu", "more_setting", "设置"), "-menu",
              settingmenu});
    command(settingmenu, getLanguageWord("Menu", "more_setting_toolsmap", "更新工具"),
            [this] { getToolsMapJsonFile(0); });

    langmenu = path(menu, "lang");
    tcl.call({"menu", langmenu});
    tcl.call({menu, "add", "cascade", "-label", getLanguageWord("Menu", "langhint", "选择语言"), "-menu", langmenu});
    // The names are fixed texts, so a user can find his language whichever one is active. 0 and 1
    // are the field positions in the '|' separated settings.
    command(langmenu, "中文", [this] { setLanguage(0); });
    command(langmenu, "English", [this] { setLanguage(1); });

    aboutmenu = path(menu, "about");
    tcl.call({"menu", aboutmenu});
    tcl.call({menu, "add", "cascade", "-label", getLanguageWord("Menu", "about", "关于"), "-menu", aboutmenu,
              "-command", forwarder(menu, [this] { CreatorInterface("AboutMe"); })});
    command(aboutmenu, getLanguageWord("Menu", "support", "支持"), [this] { CreatorInterface("Support"); });
    command(aboutmenu, getLanguageWord("Menu", "license", "许可声明"), [this] { CreatorInterface("License"); });
    command(aboutmenu, getLanguageWord("Menu", "site", "官网"), [this] { CreatorInterface("MySite"); });
}

void myGUI::exitProgram() {
    // The same question as the window's close button (support window or the
    // exit confirmation), so that open frames are not lost by a slip. Not
    // while an engine operation runs: the user stops it first.
    if (enginecall::busy()) return;
    if (!interface) {
        tk::Interp::get().tryCall({"destroy", root});
        return;
    }
    auto ad = myparams.find("showADButton");
    if (ad != myparams.end() && ad->second)
        interface->Support_Exit();
    else
        interface->Direct_Exit();
}

// ---------------------------------------------------------------- frames and panes

void myGUI::setMainFrame() {
    // The content pane holds the left column, the function panel and the three tool panels as
    // siblings. The frames made here are the parents for the later builders, so this runs before
    // them, and once per window: Tk refuses a path that already exists.
    auto& tcl = tk::Interp::get();
    frametop = path(root, "frametop");
    framePanedWindow = path(root, "pw");
    frameleft = path(framePanedWindow, "left");
    framecontent = path(framePanedWindow, "content");
    framecontentleft = path(framecontent, "left");
    framecontentright = path(framecontent, "right");
    // The three tool panels are created here but left out of the packing below; showPanel packs
    // them when their opener button is pressed.
    framecontentright_df_tools = path(framecontent, "df_tools");
    framecontentright_column_tools = path(framecontent, "column_tools");
    framecontentright_row_tools = path(framecontent, "row_tools");

    tcl.call({"frame", frametop});
    tcl.call({"ttk::panedwindow", framePanedWindow, "-orient", "horizontal"});
    for (const std::string& f : {frameleft, framecontent, framecontentleft, framecontentright,
                                 framecontentright_df_tools, framecontentright_column_tools,
                                 framecontentright_row_tools})
        tcl.call({"frame", f});

    tcl.call({"pack", frametop, "-side", "top", "-expand", "no", "-fill", "x", "-padx", 5, "-pady", 5});
    tcl.call({"pack", framePanedWindow, "-fill", "both", "-expand", "true"});
    tcl.call({framePanedWindow, "add", frameleft});
    tcl.call({framePanedWindow, "add", framecontent});
    tcl.call({"pack", framecontentleft, "-side", "left", "-expand", "yes", "-fill", "both"});
    // the left column takes the width left over: the function panel and the
    // tool panels keep theirs however wide the row line asks to be
    tcl.call({"pack", "propagate", framecontentleft, 0});
    tcl.call({"pack", framecontentright, "-side", "left", "-fill", "y"});
}

// ---------------------------------------------------------------- tool bar

void myGUI::setTopButtons() {
    auto& tcl = tk::Interp::get();
    // Stores the path in the member and appends it to top_buttons, whose order is the order in the
    // bar. A button skipped for the core leaves its member empty, so test it before use.
    auto made = [&](std::string& member, const std::string& name, const std::string& text,
                    std::function<void()> fn) {
        member = button(path(frametop, name), text, std::move(fn));
        top_buttons.push_back(member);
    };
    made(top_open_button, "open", getLanguageWord("File_Tools", "open_file", "打开文件"),
         [this] { CreatorInterface("OpenFiles"); });
    if (core == "V")
        made(top_open_many_button, "open_many", getLanguageWord("File_Tools", "open_many_files", "拼接打开"),
             [this] { CreatorInterface("OpenConcatFiles"); });
    made(top_close_button, "close", getLanguageWord("File_Tools", "close_file", "关闭文件"),
         [this] { FunctionButtonsClick("CloseFile"); });
    made(top_close_all_button, "close_all", getLanguageWord("File_Tools", "close_all_files", "关闭所有"),
         [this] { FunctionButtonsClick("CloseAllFiles"); });
    made(top_save_button, "save", getLanguageWord("File_Tools", "save_file", "保存文件"),
         [this] { FunctionButtonsClick("SaveFile"); });
    if (core == "P" || core == "V" || core == "X")
        made(top_cut_button, "cut", getLanguageWord("File_Tools", "advance_save", "高级保存|文件分割"),
             [this] { FunctionButtonsClick("AdvancedSaveFile"); });
    if (core == "P")
        made(top_split_button, "split", getLanguageWord("File_Tools", "split_file", "切割文件"),
             [this] { CreatorInterface("SplitFile"); });
    if (show_test_buttons) {
        top_test_create_files_button = button(path(frametop, "test_create"), "测试创建文件", [this] { test_create_files(); });
        top_test_open_files_button = button(path(frametop, "test_open"), "测试打开文件", [this] { test_open_files(); });
        top_buttons.push_back(top_test_create_files_button);
        top_buttons.push_back(top_test_open_files_button);
    }
    for (const auto& b : top_buttons) tcl.call({"pack", b, "-side", "left", "-padx", 1});

    auto ad = myparams.find("showADButton");
    if (ad != myparams.end() && ad->second) {
        top_support_button = button(path(frametop, "support"), getLanguageWord("Support", "reward", "打赏作者个汉堡"),
                                    [this] { CreatorInterface("Support"); },
                                    {"-bg", "pink", "-width", reward_button_width});
        tcl.call({"pack", top_support_button, "-side", "right"});
    }
}

// ---------------------------------------------------------------- file list

void myGUI::setLeftFilesList() {
    auto& tcl = tk::Interp::get();
    // The list is created with -exportselection 0: with the toolkit's default, marking text in
    // another widget would clear the selected file, and the selection is what the click routers
    // work on.
    listboxfilenames = path(frameleft, "files");
    listboxfilenames_xscrollbar = path(frameleft, "xscroll");
    // 16 characters wide (the toolkit's 20 leave the panels too little room at
    // 1168 pixels); the sash and the scroll bar reach longer names
    tcl.call({"listbox", listboxfilenames, "-selectmode", "single", "-exportselection", 0, "-width", 16});
    std::string pick = forwarder(listboxfilenames, [this] { FilenamesListBoxClick(); });
    tcl.call({"bind", listboxfilenames, "<<ListboxSelect>>", pick});
    // forwarder drops arguments, so this command is created directly: it receives the pointer's
    // screen position for the menu. Missing numbers count as 0. As its owner is the list box, it
    // is deleted with it.
    std::string menuCmd = tcl.createCommand(
        [this](const tk::Args& a) -> std::string {
            int x = a.size() > 0 ? static_cast<int>(a[0].toInt()) : 0;
            int y = a.size() > 1 ? static_cast<int>(a[1].toInt()) : 0;
            FilenamesListRightButtonMenu(x, y);
            return {};
        },
        listboxfilenames);
    // the command name is ours; %X %Y are the pointer's screen position
    tcl.call({"bind", listboxfilenames, "<Button-3>", menuCmd + " %X %Y"});
    // Bar and list are tied both ways: -command moves the list when the bar is dragged, and
    // -xscrollcommand lets the list report its view back to the bar.
    tcl.call({"scrollbar", listboxfilenames_xscrollbar, "-orient", "horizontal", "-command",
              std::vector<std::string>{listboxfilenames, "xview"}});
    tcl.call({"pack", listboxfilenames_xscrollbar, "-side", "bottom", "-fill", "x", "-expand", 0});
    tcl.call({listboxfilenames, "configure", "-xscrollcommand",
              std::vector<std::string>{listboxfilenames_xscrollbar, "set"}});
    tcl.call({"pack", listboxfilenames, "-expand", 1, "-fill", "both"});
}

// ---------------------------------------------------------------- row and column bar

void myGUI::setRowColumnsButtons() {
    auto& tcl = tk::Interp::get();
    row_column_container = path(framecontentleft, "rc");
    row_container = path(row_column_container, "row");
    column_container = path(row_column_container, "col");
    tcl.call({"ttk::frame", row_column_container});
    tcl.call({"ttk::frame", row_container});
    tcl.call({"ttk::frame", column_container});
    for (const std::string& f : {row_column_container, row_container, column_container})
        tcl.call({"pack", f, "-side", "top", "-fill", "x", "-expand", "no"});

    // column line: the chooser with its extract button
    makeColumnChooser();

    // row line
    std::string rowsOut = button(path(row_container, "rows_out"),
                                 getLanguageWord("Basic_Tools", "rows_selected_out", "提取选定行："),
                                 [this] { FunctionButtonsClick("PandasRowsSelectedOut"); },
                                 compact({"-fg", "brown", "-width", select_row_col_width, "-relief", "groove"}));
    rows_set = path(row_container, "rows_set");
    // it stretches with the row; a small request leaves room for the buttons
    tcl.call({"ttk::combobox", rows_set, "-width", 5});
    // The values are examples of what can be typed, and the last one is an explanation, not a rows
    // text. P and X offer the list form [1,8,18]; V offers the range form without it. Another core
    // gets no values, but the field can still be typed in.
    if (core == "P" || core == "X")
        tcl.call({rows_set, "configure", "-values",
                  std::vector<std::string>{
                      ":", "[1,8,18]", "10:20",
                      getLanguageWord("Basic_Tools", "rows_hint_1",
                                      "填写需要操作的行号；如不填或:表示所有；[1,8,18]表示1、8、18行；10:20表示10到20行（不包括20）。")}});
    else if (core == "V")
        tcl.call({rows_set, "configure", "-values",
                  std::vector<std::string>{
                      ":", "10:20",
                      getLanguageWord("Basic_Tools", "rows_hint_2",
                                      "填写需要操作的行号；如不填或:表示所有；10:20表示10到20行（不包括20）。")}});

    std::vector<std::string> views;
    auto viewButton = [&](const std::string& name, const std::string& text, int width, const char* key) {
        // The closure outlives this call, so it holds its own copy of the command name instead of
        // the pointer.
        std::string k = key;
        views.push_back(button(path(row_container, name), text, [this, k] { FunctionButtonsClick(k); },
                               compact({"-bg", "lightyellow", "-width", width})));
    };
    viewButton("default_show", getLanguageWord("Basic_Tools", "dataframe_default_show", "默认查看"),
               display_mode_button_width, "PandasDefaultShow");
    viewButton("all_show", getLanguageWord("Basic_Tools", "dataframe_all_show", "全局查看"),
               display_mode_button_width, "PandasAllShow");
    viewButton("page_pre", "<<", 3, "PandasPageShowPre");
    viewButton("page_show", getLanguageWord("Basic_Tools", "dataframe_page_show", "分页查看"),
               display_mode_button_width, "PandasPageShow");
    viewButton("page_after", ">>", 3, "PandasPageShowAfter");
    // The button names the mode a click leads to, not the one shown: in the text view it offers
    // the editable grid. Under other cores the member stays empty.
    if (core == "P") {
        command_button_pandas_mode =
            button(path(row_container, "mode"),
                   edit_mode == "ScrollWithText" ? getLanguageWord("Basic_Tools", "pandas_mode_edit", "编辑模式")
                                                 : getLanguageWord("Basic_Tools", "pandas_mode_display", "快显模式"),
                   [this] { ModifyEditMode(); },
                   compact({"-bg", "lightgreen", "-width", display_mode_button_width}));
        views.push_back(command_button_pandas_mode);
    }
    // The row line is laid out left to right on a grid rather than packed: when
    // a tool panel narrows it, the two drop-downs (the only stretching
    // widgets) give up their width first instead of the buttons at its end.
    int column = 0;
    // column is captured by reference and grows with each call, so the order of the calls is the
    // order on the line. Under P there are six view buttons: rowsOut takes column 0, rows_set 1,
    // the views 2 to 7, the spacer 8 and the command part 9 to 11. Under V, with five views, the
    // parts after them move one to the left.
    auto place = [&](const std::string& w, bool stretch, std::vector<tk::Arg> extra = {}) {
        std::vector<tk::Arg> words{"grid", w, "-row", 0, "-column", column, "-sticky", "ew"};
        for (auto& e : extra) words.push_back(std::move(e));
        tcl.call(words);
        // a drop-down keeps room for a few characters
        tcl.call({"grid", "columnconfigure", row_container, column, "-weight", stretch ? 1 : 0, "-minsize",
                  stretch ? 40 : 0});
        ++column;
    };
    place(rowsOut, false);
    place(rows_set, true);
    for (const auto& v : views) place(v, false, {"-padx", 1});

    std::string spacer = path(row_container, "spacer");
    tcl.call({"label", spacer, "-text", ""});
    place(spacer, false, {"-ipadx", 4});

    command_Components.clear();
    command_functions = path(row_container, "command_hint");
    tcl.call({"label", command_functions, "-text", getLanguageWord("Custom_Tools", "exec_hint", "输入命令:"), "-fg",
              "darkgreen"});
    command_Components.push_back(command_functions);
    command_line = path(row_container, "command_line");
    tcl.call({"ttk::combobox", command_line, "-width", 5});
    tcl.call({command_line, "configure", "-values",
              std::vector<std::string>{"df[['Column_name']]", "df.sample(10)", "df[df.Column_name==Value]",
                                       getLanguageWord("Custom_Tools", "hint_1", "手动填写")}});
    command_Components.push_back(command_line);
    command_button = button(path(row_container, "command_button"), getLanguageWord("Custom_Tools", "auto", "执行命令"),
                            [this] {
                                // the text as it stands at the click, blanks included
                                std::string c = tk::call({command_line, "get"});
                                CommandButtonsClick("runPandasCommand", c, "auto");
                            },
                            compact({"-bg", "lightblue", "-width", execute_command_width}));
    command_Components.push_back(command_button);
    for (const auto& w : command_Components) place(w, w == command_line);
}

// ---------------------------------------------------------------- data and status windows

void myGUI::setContentStatus() {
    auto& tcl = tk::Interp::get();
    framecontentleft_text_root = path(framecontentleft, "text_root");
    framecontentleft_text = path(framecontentleft_text_root, "text");
    framecontentleft_text_status = path(framecontentleft, "status");
    tcl.call({"frame", framecontentleft_text_root});
    // the data window takes the height left over, whatever its view asks for
    tcl.call({"pack", "propagate", framecontentleft_text_root, 0});
    tcl.call({"pack", framecontentleft_text_root, "-side", "top", "-expand", "yes", "-fill", "both"});
    tcl.call({"frame", framecontentleft_text});
    tcl.call({"pack", framecontentleft_text, "-side", "top", "-expand", "yes", "-fill", "both"});
    tcl.call({"frame", framecontentleft_text_status});
    // With propagation off, the data area above asks for next to no height, so this strip gets
    // what its text asks for and the data window takes the rest.
    tcl.call({"pack", framecontentleft_text_status, "-side", "bottom", "-fill", "both"});

    makeDataView();

    // the status window: a text with a vertical scroll bar, left writable
    std::string box = path(framecontentleft_text_status, "st");
    open_Status = path(box, "text");
    std::string vbar = path(box, "vbar");
    tcl.call({"frame", box});
    // eight lines: with the toolkit's 24 the status window would push the
    // data window out of a 1168 x 681 window
    tcl.call({"text", open_Status, "-height", 8, "-yscrollcommand", std::vector<std::string>{vbar, "set"}});
    tcl.call({"scrollbar", vbar, "-orient", "vertical", "-command", std::vector<std::string>{open_Status, "yview"}});
    tcl.call({"pack", vbar, "-side", "right", "-fill", "y"});
    tcl.call({"pack", open_Status, "-side", "left", "-fill", "both", "-expand", 1});
    tcl.call({"pack", box, "-side", "bottom", "-fill", "both"});
}

void myGUI::ModifyEditMode() {
    // Decided before edit_mode is changed; a value other than ScrollWithText counts as the grid,
    // so the switch then leads to the text view.
    bool toGrid = edit_mode == "ScrollWithText";
    if (!msgbox::askOkCancel(root, getLanguageWord("Pop_Hints", "change_edit_mode_2", "模式更改提醒"),
                             getLanguageWord("Pop_Hints", "change_edit_mode_4",
                                             "模式即将更改，建议重要文件请先保存，您确定要更改吗？")))
        return;
    if (core != "P") return;
    auto& tcl = tk::Interp::get();
    // The view objects go first, because they own Tk callbacks and their widgets are destroyed
    // next.
    open_Text.reset();
    open_Grid.reset();
    // The child list is fetched once before the loop, so destroying entries does not disturb it.
    // With the old frame gone, its path is free to be used again below.
    for (const auto& child : tk::Interp::get().callObj({"winfo", "children", framecontentleft_text_root}).list())
        tcl.call({"destroy", child});
    framecontentleft_text = path(framecontentleft_text_root, "text");
    tcl.call({"frame", framecontentleft_text});
    tcl.call({"pack", framecontentleft_text, "-side", "top", "-expand", "yes", "-fill", "both"});
    if (toGrid) {
        // edit_mode changes before makeDataView runs, so it already names the view to be built.
        // The button then gets the name of the other mode, the one a further click leads to.
        edit_mode = "EditPandasTable";
        makeDataView();
        tcl.call({command_button_pandas_mode, "configure", "-text",
                  getLanguageWord("Basic_Tools", "pandas_mode_display", "快显模式")});
    } else {
        edit_mode = "ScrollWithText";
        makeDataView();
        tcl.call({command_button_pandas_mode, "configure", "-text",
                  getLanguageWord("Basic_Tools", "pandas_mode_edit", "编辑模式")});
    }
    // Runs the handler of a click in the file list, because the view just built has not been given
    // a frame here yet.
    FilenamesListBoxClick();
    // Saved last, after the new view stands: an exception on the way leaves the old mode in
    // config.ini for the next start.
    conf.set("Core", "edit_mode", edit_mode);
    saveSettings();
}

// ---------------------------------------------------------------- function panel

void myGUI::setBasicFunctionButtons() {
    auto& tcl = tk::Interp::get();
    for (const auto& row : kFunctionPanel) {
        // An empty action marks a caption, which becomes a label and skips the engine test. Under
        // core V the PandasPivotTable row with "PX" is passed over, while VaexPlot1d with "V" is
        // built.
        bool caption = row.action[0] == '\0';
        if (!caption && !hasLetter(row.engines, core)) continue;
        std::string p = path(framecontentright, row.member);
        std::string text = getLanguageWord(row.section, row.key, row.text);
        if (caption) {
            tcl.call({"label", p, "-text", text, "-fg", row.colour});
        } else if (row.action[0] == '@') {
            std::string which = row.action + 1;
            button(p, text,
                   [this, which] {
                       // A name other than df or column opens the row panel, so a new kind of
                       // opener in the table needs its own case here. The frame path is read at
                       // the click.
                       showPanel(which == "df" ? framecontentright_df_tools
                                 : which == "column" ? framecontentright_column_tools
                                                     : framecontentright_row_tools);
                   },
                   compact({"-bg", row.colour, "-width", basic_button_width}));
        } else {
            std::string key = row.action;
            button(p, text, [this, key] { FunctionButtonsClick(key); },
                   compact({"-bg", row.colour, "-width", basic_button_width}));
        }
        center_buttons.push_back(p);
    }
    for (const auto& w : center_buttons) tcl.call({"pack", w, "-side", "top", "-pady", 1});
}

// ---------------------------------------------------------------- tool panels

ordered_json* myGUI::toolGroup(const char* name) {
    // A catalogue that is no object, a missing group and a group that is no object lead to the
    // same branch: a warning and an empty panel instead of a failed start.
    auto it = tools_map.is_object() ? tools_map.find(name) : tools_map.end();
    if (it == tools_map.end() || !it->is_object()) {
        zlog::warning(std::string("工具目录缺少分组，该工具栏为空：") + name);
        // A member is returned, not a local object, because tools_dataframe and its siblings keep
        // the pointer. With no entries the panel gets its close button alone.
        return &emptyGroup_;
    }
    // Points into tools_map itself, so the Key_Name written by fillToolPanel lands in the
    // catalogue. Replacing tools_map, or adding a group to it, can leave the stored pointers
    // dangling.
    return &*it;
}

void myGUI::fillToolPanel(ordered_json* group, const std::string& frame, std::vector<std::string>& buttons,
                          const std::string& colour, const std::string& closeText) {
    auto& tcl = tk::Interp::get();
    // The close button comes first, so it stands at the top of the panel. frame is copied into the
    // closure, which lives longer than this call.
    buttons.push_back(button(path(frame, "close"), closeText, [this, frame] { hidePanel(frame); },
                             compact({"-bg", colour, "-width", tools_map_button_width})));
    const std::string langName = ui_language == 0 ? "中文" : "English";
    // n counts shown tools, not entries: if the second of three is skipped, the others are tool0
    // and tool1. Numbered names keep catalogue keys out of Tk paths, where a dot or a leading
    // capital in a name is not allowed.
    int n = 0;
    for (auto it = group->begin(); it != group->end(); ++it) {
        const std::string key = it.key();
        ordered_json& entry = it.value();
        // An entry that is no object, or whose Excute_type is missing or no object, is skipped
        // with a warning, and the remaining tools are still built.
        auto et = entry.is_object() ? entry.find("Excute_type") : entry.end();
        if (et == entry.end() || !et->is_object()) {
            zlog::warning("工具缺少Excute_type，未显示：" + key);
            continue;
        }
        // No warning here: the tool is simply not offered for this core. The key's presence
        // decides; its value is not looked at.
        if (et->find(core) == et->end()) continue;
        std::string label = key;
        // A name that is missing or no text falls back to the catalogue key, so the tool still
        // gets its button.
        auto nm = entry.find("Name");
        if (nm != entry.end() && nm->is_object() && nm->contains(langName) && (*nm)[langName].is_string())
            label = (*nm)[langName].get<std::string>();
        else
            zlog::warning("工具缺少" + langName + "名称，按钮以关键字显示：" + key);
        // The entry carries its own key, because ToolsButtonsClick is handed the entry and not the
        // key. This must follow the last use of et and nm: adding a member to an ordered_json
        // object may move its elements and invalidate iterators into it. The loop's it belongs to
        // group and stays valid.
        entry["Key_Name"] = key;
        // The closure keeps the group pointer and the key, not a reference to entry, and looks the
        // entry up at the click; at throws if the key is gone by then.
        buttons.push_back(button(path(frame, "tool" + std::to_string(n++)), label,
                                 [this, group, key] {
                                     // the entry the group holds under the key at this moment
                                     ToolsButtonsClick("runToolsCommand", group->at(key));
                                 },
                                 compact({"-bg", colour, "-width", tools_map_button_width})));
    }
    // The buttons are packed inside a frame that is itself not packed yet, so nothing shows until
    // showPanel is called for it.
    for (const auto& b : buttons) tcl.call({"pack", b, "-side", "top", "-padx", 2, "-pady", 1});
}

// The three groups are looked up here, but just the table panel is filled. tools_column and
// tools_row are null before this and are dereferenced on behalf of setTableRowColumnsButtons, so
// this has to run first.
void myGUI::setToolsMap() {
    tools_dataframe = toolGroup("DF_Tools");
    tools_column = toolGroup("Column_Tools");
    tools_row = toolGroup("Row_Tools");
    fillToolPanel(tools_dataframe, framecontentright_df_tools, dataframe_buttons, "Thistle",
                  getLanguageWord("Tools_Map", "close_dataframe_tools", "关表操作"));
}

void myGUI::setTableRowColumnsButtons() {
    fillToolPanel(tools_column, framecontentright_column_tools, column_buttons, "PapayaWhip",
                  getLanguageWord("Tools_Map", "close_column_tools", "关列操作"));
    fillToolPanel(tools_row, framecontentright_row_tools, row_buttons, "LavenderBlush",
                  getLanguageWord("Tools_Map", "close_row_tools", "关行操作"));
}

// ---------------------------------------------------------------- self-tests

void myGUI::test_create_files() {
    std::string error;
    if (!tos.load(&error)) {
        // the self-test component is not shipped with the program
        info("创建/保存文件测试失败", error);
        return;
    }
    const FileSelfTest::Answer r = tos.createFiles(core);
    if (r.ok)
        info("创建/保存文件测试成功", "test_CreateFiles 创建/保存文件测试成功");
    else
        info("创建/保存文件测试失败", r.info);
}

void myGUI::test_open_files() {
    // tos is a member so that this test works on the same object as test_create_files; unless
    // created() holds, the user is sent to that test first.
    if (!tos.created()) {
        info("打开文件测试失败", "请先运行“测试创建文件”。");
        return;
    }
    const FileSelfTest::Answer r = tos.openFiles();
    if (r.ok)
        info("打开文件测试成功", "test_Open_Files 打开文件测试成功");
    else
        info("打开文件测试失败", r.info);
}
