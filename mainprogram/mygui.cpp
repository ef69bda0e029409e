/*
 * Loads config.ini and the two catalogues into the main window's fields, starts the panel builders
 * and writes changed settings back. The constructor creates no widget; setWindows sets title and
 * size and runs the builders, which use the widths, texts and tool groups loaded before. Many
 * settings hold one field per language, separated by '|', and ui_language picks the field. A new
 * language, core or port goes into conf and is saved at once, while the fields of the running
 * window keep their old values until the next start.
 */
#include "mainprogram/mygui.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "mainprogram/controller.h"
#include "mymodule/ListboxAction.h"
#include "mymodule/EditPandasTable.h"
#include "mymodule/SlideScrollCanvas.h"
#include "mymodule/SlideScrollText.h"
#include "mycore/mySetting.h"
#include "myutil/log.h"
#include "myutil/msgbox.h"
#include "myutil/pyhost_control.h"
#include "myutil/pytext.h"
#include "myutil/tk.h"

namespace {

// The result is never empty: a text without sep comes back as one field, an empty text as one
// empty field, and "8||9" as "8", "" and "9".
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t p = 0;
    while (true) {
        size_t q = s.find(sep, p);
        out.push_back(s.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) break;
        p = q + 1;
    }
    return out;
}

// A width field as Python's int() reads it: blanks around it allowed.
int toInt(const std::string& text, const std::string& what) {
    std::string t = pytext::strip(text);
    size_t used = 0;
    int v = 0;
    try {
        // stoi stops at the first character that is no digit and reports in used how far it came,
        // so "12px" gives used 2 against a size of 4 and is refused below.
        v = std::stoi(t, &used, 10);
    } catch (...) {
        used = std::string::npos;
    }
    if (t.empty() || used != t.size() || (t[0] == '+' && t.size() == 1))
        throw std::invalid_argument("invalid literal for int() with base 10: '" + text + "' (" + what + ")");
    return v;
}

}  // namespace

myGUI::myGUI(std::string root_, std::map<std::string, bool> myguiparams)
    : root(std::move(root_)), myparams(std::move(myguiparams)) {
    conf.read(kConfigFile);
    version = firstItem("Version", "version");
    core = firstItem("Core", "core");
    edit_mode = firstItem("Core", "edit_mode");
    // ui_language has to be known before the first intField call, which uses it to pick a field.
    ui_language = toInt(conf.get("Language", "lang"), "[Language] lang");
    {
        auto names = split(conf.get("Language", "language"), '|');
        if (ui_language < 0 || static_cast<size_t>(ui_language) >= names.size())
            throw std::out_of_range("[Language] language has no name for language " + std::to_string(ui_language));
        ui_language_name = pytext::strip(names[static_cast<size_t>(ui_language)]);
    }
    basic_button_width = intField("GUI", "basic_button_width");
    tools_map_button_width = intField("GUI", "tools_map_button_width");
    select_row_col_width = intField("GUI", "select_row_col_width");
    execute_command_width = intField("GUI", "execute_command_width");
    reward_button_width = intField("GUI", "reward_button_width");
    display_mode_button_width = intField("GUI", "display_mode_button_width");
    regex_port = toInt(conf.get("Regex", "port"), "[Regex] port");
    try {
        show_test_buttons = conf.get("Test", "test") == "True";
    } catch (const std::exception&) {
        show_test_buttons = false;
    }
    // A missing or malformed catalogue stops start-up with the reason.
    tools_map = catalogue::loadCatalogueFile(mySettingConfig::myToolsMapJson, "ToolsMap_Version", &tools_map_version,
                                             {"DF_Tools", "Column_Tools", "Row_Tools"});
    regex_map = catalogue::loadCatalogueFile(mySettingConfig::myRegexMapJson, "RegexMap_Version", &regex_map_version);
}

myGUI::~myGUI() {
    // The views first (they own Tk callbacks), then the widgets of this window.
    fileListMenu_.reset();
    open_Text.reset();
    open_Grid.reset();
    canvas_columns.reset();
    // root may be gone already, since setLanguage and setCore destroy it, so the interpreter and
    // the window are checked first. The menu is detached from root before it is destroyed.
    if (tk::Interp::exists()) {
        auto& tcl = tk::Interp::get();
        if (tcl.windowExists(root)) {
            if (!menu.empty()) tcl.tryCall({root, "configure", "-menu", ""});
            for (const std::string& w : {menu, frametop, framePanedWindow})
                if (!w.empty() && tcl.windowExists(w)) tcl.tryCall({"destroy", w});
        }
    }
}

// "P,V,X" gives "P"; a value without a comma is returned whole.
std::string myGUI::firstItem(const std::string& section, const std::string& key) const {
    std::string v = conf.get(section, key);
    auto p = v.find(',');
    return p == std::string::npos ? v : v.substr(0, p);
}

// With ui_language 1 the setting "8|10" gives 10. Too few fields raise out_of_range with section,
// key and language in the message, so start-up stops with the cause.
int myGUI::intField(const std::string& section, const std::string& key) const {
    auto fields = split(conf.get(section, key), '|');
    if (ui_language < 0 || static_cast<size_t>(ui_language) >= fields.size())
        throw std::out_of_range("[" + section + "] " + key + " has no field for language " +
                                std::to_string(ui_language));
    return toInt(fields[static_cast<size_t>(ui_language)], "[" + section + "] " + key);
}

std::string myGUI::getLanguageWord(const std::string& sec, const std::string& item,
                                   const std::string& default_word) const {
    // In language 0 the caller's default is the text itself and the settings are not read;
    // langhint and calls with an empty default are looked up in that language too.
    if (ui_language == 0 && item != "langhint" && !default_word.empty()) return default_word;
    try {
        std::string value = conf.get(sec, item);
        auto fields = split(value, '|');
        if (ui_language < 0 || static_cast<size_t>(ui_language) >= fields.size())
            throw std::out_of_range("list index out of range");
        std::string text = fields[static_cast<size_t>(ui_language)];
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // A backslash followed by n in the settings becomes a line break, and i skips both; a
            // backslash at the end of the text stays as it is.
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                out += '\n';
                ++i;
            } else {
                out += text[i];
            }
        }
        return pytext::strip(out);
    } catch (const std::exception& e) {
        zlog::info("读取语言内容出现异常:" + pyhost::messageOf(e));
    }
    return default_word;
}


// On a 1920 x 1080 screen a 1168 x 681 window gives 376 and 199.5, hence 1168x681+376+199. On a
// screen 1024 wide left is -72, written as +-72, which Tk takes as a position beyond the left
// edge.
std::string myGUI::centredGeometry(int screenW, int screenH, int width, int height) {
    // (screen - size) / 2, the fraction dropped towards zero
    long left = static_cast<long>(std::trunc((screenW - width) / 2.0));
    long top = static_cast<long>(std::trunc((screenH - height) / 2.0));
    char buf[96];
    std::snprintf(buf, sizeof buf, "%dx%d+%ld+%ld", width, height, left, top);
    return buf;
}

void myGUI::center_window(const std::string& window, int width, int height) {
    auto& tcl = tk::Interp::get();
    int sw = static_cast<int>(tcl.callObj({"winfo", "screenwidth", window}).toInt());
    int sh = static_cast<int>(tcl.callObj({"winfo", "screenheight", window}).toInt());
    tcl.call({"wm", "geometry", window, centredGeometry(sw, sh, width, height)});
}

// The order matters: setMainFrame makes the frames the later builders fill, and setToolsMap looks
// up the column and row groups that setTableRowColumnsButtons needs.
void myGUI::setWindows() {
    tk::call({"wm", "title", root, getLanguageWord("Title", "title", "Data.zerav数据助手") + "-" + core});
    center_window(root, 1168, 681);
    setMenu();
    setMainFrame();
    setTopButtons();
    setLeftFilesList();
    setRowColumnsButtons();
    setContentStatus();
    setBasicFunctionButtons();
    setToolsMap();
    setTableRowColumnsButtons();
}

void myGUI::setInterface() { interface = &GuiPandasDataCreator::instance(); }

void myGUI::saveSettings() { conf.save(kConfigFile); }

void myGUI::info(const std::string& title, const std::string& message) { msgbox::info(root, title, message); }

void myGUI::setLanguage(int l) {
    if (l == ui_language) {
        info(getLanguageWord("Pop_Hints", "change_language_same", "更改提醒"),
             getLanguageWord("Pop_Hints", "change_language_same_1", "请选择不同的语言"));
        return;
    }
    // The choice goes to the store and the file, not to ui_language, so the open window keeps one
    // language until it is destroyed below.
    conf.set("Language", "lang", std::to_string(l));
    saveSettings();
    info(getLanguageWord("Pop_Hints", "change_language", "Change OK"),
         getLanguageWord("Pop_Hints", "change_language_1",
                         "Language changed successfully, please reopen the application!"));
    tk::Interp::get().tryCall({"destroy", root});
}

void myGUI::setCore(const std::string& l) {
    if (l == core) {
        info(getLanguageWord("Pop_Hints", "change_core_same", "更改提醒"),
             getLanguageWord("Pop_Hints", "change_core_same_1", "请选择不同的内核"));
        return;
    }
    if (!msgbox::askOkCancel(
            root, getLanguageWord("Pop_Hints", "change_core_2", "更改内核提醒"),
            getLanguageWord("Pop_Hints", "change_core_3", "内核更改需要重启应用，重要文件请先保存，您确定要更改吗？")))
        return;
    conf.set("Core", "core", l);
    saveSettings();
    info(getLanguageWord("Pop_Hints", "change_core", "更改内核成功"),
         getLanguageWord("Pop_Hints", "change_core_1", "内核更改成功，请重新打开应用！"));
    tk::Interp::get().tryCall({"destroy", root});
}

void myGUI::resetRegexLocalServerPort(const std::string&) {
    static std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> dist(8080, 58080);
    int p = dist(gen);
    // Both bounds of the draw are included. Drawing the current port changes nothing and shows no
    // message; otherwise regex_port keeps the old number until the next start.
    if (p == regex_port) return;
    conf.set("Regex", "port", std::to_string(p));
    saveSettings();
    info(getLanguageWord("Pop_Hints", "change_regex_port", "更改Regex服务端口成功"),
         getLanguageWord("Pop_Hints", "change_regex_port_1", "Regex服务端口更改成功，重新打开应用生效！"));
}
