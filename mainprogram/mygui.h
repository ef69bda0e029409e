// The main window: settings and texts, catalogues, every widget, the per-frame
// display state and the link to the controller.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "myutil/dict_save_and_load.h"
#include "myutil/pyhost.h"
#include "myutil/settings.h"
#include "myutil/textlookup.h"

class GuiPandasDataCreator;

class myGUI : public TextLookup {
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
    // Catalogue update (menu Settings): newer signed catalogues replace the
    // local files, used from the next start (mygui_catalogue.cpp).
    void getToolsMapJsonFile(int l = 0);
    // Writes the settings store over config.ini.
    void saveSettings();

    // The geometry text for a window of width x height centred on a screen.
    static std::string centredGeometry(int screenW, int screenH, int width, int height);

    // Per-frame state and the file list.
    std::vector<std::string>* FilenamesinListbox = &ownFilenames_;
    std::vector<int> SelectedFilenamesinListbox;
    std::map<std::string, std::vector<py::object>> open_Columns_Contents_Order;
    std::map<std::string, py::object> open_Text_Contents;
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

    GuiPandasDataCreator* interface = nullptr;

    static constexpr const char* kConfigFile = "config.ini";

private:
    std::string firstItem(const std::string& section, const std::string& key) const;
    int intField(const std::string& section, const std::string& key) const;
    void info(const std::string& title, const std::string& message);

    std::vector<std::string> ownFilenames_;
};
