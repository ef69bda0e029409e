// The command controller: one method per user command. It opens the
// command's dialog, calls the engine and refreshes the window.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "myutil/dict_save_and_load.h"
#include "myutil/pattern.h"
#include "myutil/pyhost.h"

class myGUI;
class filedatas;
class CsvCore;

// What start-up hands the controller: when the update reminder is due, and
// whether the support features are shown.
struct MainFunctions {
    std::time_t lasttime = 0;
    bool showADButton = true;
};

// The shapes of the command methods that the main window reaches by name.
// `name` is the selected frame, `rows` the Rows text as typed (trimmed),
// `columns` the ticked columns in frame order (labels need not be text).
namespace command_shape {
using NoArgs = std::function<void()>;
// Frame commands (close, save, ...) take the same arguments and use `name` only.
using Data = std::function<void(const std::string& name, const std::string& rows, const py::list& columns)>;
using Rename = std::function<bool(const std::string& name, const std::string& to_name)>;
using Command = std::function<void(const std::string& name, const std::string& rows, const py::list& columns,
                                   const std::string& c, const std::string& t)>;
// The tool entry is the catalogue's own object: what the command writes into it stays.
using Tool = std::function<void(const std::string& name, const std::string& rows, const py::list& columns,
                                ordered_json& params_dict)>;
}  // namespace command_shape
using CommandMethod = std::variant<command_shape::NoArgs, command_shape::Data, command_shape::Rename,
                                   command_shape::Command, command_shape::Tool>;

class GuiPandasDataCreator : public Singleton<GuiPandasDataCreator> {
    friend class Singleton<GuiPandasDataCreator>;

public:
    // The command methods by their own names (not the dispatch keys): the main
    // window's dispatch table looks each one up here at every dispatch. A name
    // missing here is reported by the window as an unknown command.
    const std::map<std::string, CommandMethod>& methods();
    // Adds or replaces a method under its name (registerMethods does it for
    // every command of this class; tests may add stand-ins).
    void addMethod(const std::string& name, CommandMethod m);
    void removeMethod(const std::string& name);

    void setUp(const MainFunctions& mainfunctions = {});
    // Keeps the main window, creates the engine its letter names, and runs the
    // update reminder.
    void setgui(myGUI* gui);
    // The engine for an engine letter, constructed once.
    static CsvCore& createEngine(const std::string& letter);

    void hintToUpdate();
    void Support_Exit();
    void Direct_Exit();

    filedatas* mydata = nullptr;
    myGUI* mygui = nullptr;
    // The engine named by the main window's engine letter (owned by its class).
    CsvCore* mycsv = nullptr;
    std::string mysite;
    std::string mypaypal;
    MainFunctions my_mainfunctions;

private:
    GuiPandasDataCreator() = default;

    // One line per command method: add(name, &GuiPandasDataCreator::Method).
    void registerMethods();
    template <class R, class... A>
    void add(const std::string& name, R (GuiPandasDataCreator::*m)(A...)) {
        addMethod(name, CommandMethod(std::function<R(A...)>(
                            [this, m](A... a) -> R { return (this->*m)(std::forward<A>(a)...); })));
    }

    std::map<std::string, CommandMethod> methods_;
    bool registered_ = false;
};

// Opens a web address in the desktop's browser (no shell involved).
void openInBrowser(const std::string& url);
