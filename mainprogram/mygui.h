// The main window: settings and texts, catalogues, every widget, the per-frame
// display state and the link to the controller.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mainprogram/controller.h"
#include "mycore/FrameWindow.h"
#include "mycore/ParamMap.h"
#include "myutil/dict_save_and_load.h"
#include "mycore/selftest.h"
#include "myutil/settings.h"
#include "mymodule/popowner.h"
#include "myutil/textlookup.h"

class ScrollWithText;
class EditPandasTable;
class ScrollWithCanvas;
class ListboxMenu;

// One argument handed with a command name to the dispatcher: a text (frame
// name, Rows text, command text, run type, new name), the Column list, or a
// catalogue tool entry (the catalogue's own object).
using DispatchArg = std::variant<std::string, ColumnLabels, ordered_json*>;

class myGUI : public PopOwner {
public:
    // Reads config.ini (from the working folder) and both catalogues. Throws,
    // naming the cause, when a setting is missing or unreadable.
    myGUI(std::string root, std::map<std::string, bool> myguiparams);
    ~myGUI() override;

    // Title, size and position, then every panel of the window.
    void setWindows();
    void center_window(const std::string& window, int width, int height);
    void setInterface();

    // Panel builders, called by setWindows in this order.
    void setMenu();
    void setMainFrame();
    void setTopButtons();
    void setLeftFilesList();
    void setRowColumnsButtons();
    void setContentStatus();
    void setBasicFunctionButtons();
    void setToolsMap();
    void setTableRowColumnsButtons();

    // Text look-up and the settings the user can change.
    std::string getLanguageWord(const std::string& sec, const std::string& item,
                                const std::string& default_word = "") const override;
    void setLanguage(int l);
    void setCore(const std::string& l);
    void resetRegexLocalServerPort(const std::string& p_ = "");
    // Switches the data window between the text view and the editable grid.
    void ModifyEditMode();
    // Catalogue update (menu Settings): newer signed catalogues replace the
    // local files, used from the next start (mygui_catalogue.cpp).
    void getToolsMapJsonFile(int l = 0);
    // Writes the settings store over config.ini.
    void saveSettings();
    // The file menu's exit: the same question as the window's close button.
    void exitProgram();

    // Developer self-tests (tool bar, when [Test] test is "True").
    void test_create_files();
    void test_open_files();

    // The geometry text for a window of width x height centred on a screen.
    static std::string centredGeometry(int screenW, int screenH, int width, int height);

    // ---- dispatch
    // The 46 command names and the controller method behind each, in table order.
    static const std::vector<std::pair<std::string, std::string>>& dispatchNames();
    // A new table from command name to the controller's method, built from
    // what the controller offers at this moment (a method it lacks is absent).
    std::map<std::string, CommandMethod> SwitchFunctions() const;
    // Runs the command named funcname with the arguments; answers what the
    // command answers (the rename's true or false), nothing for other commands
    // and for a name the table lacks (which is reported in the status window).
    // While an engine operation runs (enginecall::busy) nothing runs.
    std::optional<bool> CreatorInterface(const std::string& funcname, std::vector<DispatchArg> params = {});
    // Click routers: refuse with an error box when no frame is selected.
    void FunctionButtonsClick(const std::string& funname);
    void CommandButtonsClick(const std::string& funname, const std::string& c, const std::string& t);
    void ToolsButtonsClick(const std::string& funname, ordered_json& params_dict);

    // ---- per-frame display state
    void refreshColumnsContents(const std::string& filename, const ColumnLabels& columns);
    // file_info: the registry's entry for the frame (keys open_info, open_status).
    void refreshWindow(const std::string& filename, const ParamMap& file_info);
    // t: a frame name or a frame handle for "OpenText", a status text for "OpenStatus".
    void refreshTextContent(const std::string& filename, const std::string& window_name, const ParamValue& t);
    void refreshAllText(const std::string& filename);
    void refreshColumns(const std::string& filename);
    // Offers labels (by position) in the column chooser.
    void chooserSetColumns(const ColumnLabels& columns);
    // Forgets a closed frame; throws std::out_of_range when it is not listed.
    void removeWindowContent(const std::string& filename);
    void clearWindowContent();
    std::string getSelectedRows(const std::string& filename = "") const;
    ColumnLabels getSelectedColumns(const std::string& filename = "") const;

    // ---- file list
    // Makes li the window's name list (the registry's own list: kept, not copied).
    void refreshfilelists(std::vector<std::string>& li);
    // Throws std::out_of_range when the name is not listed.
    void refreashfilelistselected(const std::string& filename);
    std::vector<std::string> getSelectedFilenames() const;
    void FilenamesListBoxClick();
    void FilenamesListRightButtonMenu(int x_root, int y_root);
    void ModifyFileNameProcess(const std::string& name, const std::string& to_name);

    // What the frame-picking dialogs (concatenate, merge, pivot table) read
    // of their owner: the open frames in file-list order and their columns.
    std::string engineLetter() const override { return core; }
    int languageIndex() const override { return ui_language; }
    std::vector<std::string> openFrameNames() const override { return *FilenamesinListbox; }
    std::optional<ColumnLabels> frameColumns(const std::string& name) const override;

    // ---- members
    // Per-frame state and the file list. FilenamesinListbox is, from the first
    // refresh on, the registry's own name list.
    std::vector<std::string>* FilenamesinListbox = &ownFilenames_;
    std::vector<int> SelectedFilenamesinListbox;
    std::map<std::string, ColumnLabels> open_Columns_Contents_Order;
    // What the data window shows for a frame: the frame registered under a
    // name (looked up at every redraw) or a window of its own (a page of rows).
    using DataViewContent = std::variant<std::string, FrameWindow>;
    std::map<std::string, DataViewContent> open_Text_Contents;
    std::map<std::string, std::vector<std::string>> open_Status_Contents;

    std::string root;
    std::map<std::string, bool> myparams;
    SettingsStore conf;
    std::string version;
    std::string core;
    std::string edit_mode;
    int ui_language = 0;
    std::string ui_language_name;
    int basic_button_width = 0;
    int tools_map_button_width = 0;
    int select_row_col_width = 0;
    int execute_command_width = 0;
    int reward_button_width = 0;
    int display_mode_button_width = 0;
    int regex_port = 0;
    bool show_test_buttons = false;
    OrderedDict_Json odj;
    ordered_json tools_map;
    std::string tools_map_version;
    ordered_json regex_map;
    std::string regex_map_version;

    // The three tool groups of tools_map (the catalogue's own maps).
    ordered_json* tools_dataframe = nullptr;
    ordered_json* tools_column = nullptr;
    ordered_json* tools_row = nullptr;

    GuiPandasDataCreator* interface = nullptr;
    // The engine the data view and the column chooser read frames from (set
    // with the engine at start-up; none: they show nothing).
    void setFrameSource(CsvCore* engine) { frameSource_ = engine; }

    // Widget paths.
    std::string menu, filemenu, coremenu, settingmenu, langmenu, aboutmenu;
    std::string frametop, framePanedWindow, frameleft, framecontent, framecontentleft, framecontentright;
    std::string framecontentright_df_tools, framecontentright_column_tools, framecontentright_row_tools;
    std::string framecontentleft_text_root, framecontentleft_text, framecontentleft_text_status;
    std::string top_open_button, top_open_many_button, top_close_button, top_close_all_button, top_save_button,
        top_cut_button, top_split_button, top_test_create_files_button, top_test_open_files_button,
        top_support_button;
    std::string listboxfilenames, listboxfilenames_xscrollbar;
    std::string row_column_container, row_container, column_container;
    std::string rows_set, command_button_pandas_mode, command_functions, command_line, command_button;
    std::string open_Status;
    std::vector<std::string> top_buttons, center_buttons, dataframe_buttons, column_buttons, row_buttons,
        command_Components;

    // The data window (the text view; empty while the editable grid shows) and
    // the column chooser.
    std::unique_ptr<ScrollWithText> open_Text;
    // The editable grid of the edit display mode (empty while the text view shows).
    std::unique_ptr<EditPandasTable> open_Grid;
    std::unique_ptr<ScrollWithCanvas> canvas_columns;

    // The self-test of the latest create-files test.
    FileSelfTest tos;

    static constexpr const char* kConfigFile = "config.ini";


private:
    // The click routers' common arguments: the first selected frame, its rows
    // text and its selected columns; nothing (after an error box) when no
    // frame is selected.
    std::optional<std::vector<DispatchArg>> selectionArguments();
    std::string firstItem(const std::string& section, const std::string& key) const;
    int intField(const std::string& section, const std::string& key) const;
    void info(const std::string& title, const std::string& message);

    // Helpers of the builders.
    std::string path(const std::string& parent, const std::string& name) const;
    void fillToolPanel(ordered_json* group, const std::string& frame, std::vector<std::string>& buttons,
                       const std::string& colour, const std::string& closeText);
    ordered_json* toolGroup(const char* name);
    void showPanel(const std::string& frame);
    void hidePanel(const std::string& frame);
    void makeDataView();
    void makeColumnChooser();

    // What the window needs of the data view, the column chooser and the engine.
    void viewShowData(const FrameWindow& frame);
    void viewClear();
    ColumnLabels chooserSelectedColumns() const;
    FrameWindow engineFrame(const std::string& name) const;
    ColumnLabels engineColumns(const std::string& name) const;
    void popupFileListMenu(const std::string& name, int x_root, int y_root);

    // The status window shows a frame's history, newest first. What it shows
    // is noted, so that a refresh inserts only the entries added since.
    void showStatusHistory(const std::string& filename);
    struct StatusShown {
        std::string widget, frame;
        size_t count = 0;
        std::string newest, oldest;
    };
    std::optional<StatusShown> statusShown_;

    std::vector<std::string> ownFilenames_;
    CsvCore* frameSource_ = nullptr;
    // The labels the column chooser offers, by position.
    ColumnLabels chooserLabels_;
    // the file list's menu last posted
    std::unique_ptr<ListboxMenu> fileListMenu_;
    ordered_json emptyGroup_ = ordered_json::object();
};
