#include "mainprogram/startup.h"

#include <cstdio>
#include <iomanip>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "mainprogram/controller.h"
#include "mainprogram/filedatas.h"
#include "mainprogram/hosts.h"
#include "mainprogram/logger.h"
#include "mainprogram/mygui.h"
#include "mycore/mySetting.h"
#include "myregex/regex_server.h"
#include "myutil/pyhost_control.h"
#include "myutil/settings.h"
#include "myutil/tk.h"

std::time_t parseLocalTime(const std::string& text, const char* format) {
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, format);
    if (in.fail()) throw std::invalid_argument("bad date: " + text);
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void on_closing(myGUI& gui) {
    auto& tcl = tk::Interp::get();
    // The main window's Exit entry asks the same: support window or exit question.
    myGUI* g = &gui;
    std::string handler = tcl.createCommand(
        [g](const tk::Args&) -> std::string {
            g->exitProgram();
            return {};
        },
        gui.root);
    tcl.call({"wm", "protocol", gui.root, "WM_DELETE_WINDOW", handler});
}

namespace {

// The local regex service: set up here (it reads the interface language from
// config.ini itself), then serving on a thread of its own. A port that cannot
// be bound ends only the service, with a line saying so.
std::unique_ptr<RegexServer> startRegexService(int port) {
    SettingsStore conf;
    conf.read("config.ini");
    auto service = std::make_unique<RegexServer>(
        RegexServerSetup{RegexServer::languageIndex(conf.get("Language", "lang")), RegexServer::defaultTemplatesDir()});
    service->start(port);
    return service;
}

void releaseAll(std::unique_ptr<myGUI>& gui) {
    pyhost::withLock([&] {
        GuiPandasDataCreator::destroy();
        filedatas::destroy();
        gui.reset();
    });
}

}  // namespace

int runProgram() {
    std::unique_ptr<myGUI> gui;
    std::unique_ptr<RegexServer> regexService;
    int code = 0;
    try {
        pyhost::start();  // the data-frame library is loaded whatever the engine
        hosts::connect();

        // the build settings handed on
        MainFunctions mainfuns;
        mainfuns.lasttime = parseLocalTime(mySettingConfig::last_time, mySettingConfig::last_time_format);
        mainfuns.showADButton = mySettingConfig::is_show_ad_buttons;
        // then the log
        logger();
        // then the Tk root window
        tk::Interp& tcl = tk::Interp::init(true);
        // then the main window
        gui = std::make_unique<myGUI>(".", std::map<std::string, bool>{{"showADButton", mySettingConfig::is_show_ad_buttons}});
        gui->setWindows();
        // then the controller, which creates the engine
        GuiPandasDataCreator::construct(mainfuns).setgui(gui.get());
        // then the main window's interface
        gui->setInterface();
        // then the local regex service, when the build has it
        if (mySettingConfig::regex_Local_Server) regexService = startRegexService(gui->regex_port);
        // a close request opens the support window or the exit confirmation
        on_closing(*gui);
        // and the event loop, until the window closes
        tcl.mainloop();
    } catch (const std::exception& e) {
        pyhost::reportToStderr(e, "start-up");
        code = 1;
    }
    // A thread still serving while the program's objects go would be undefined
    // behaviour: the service stops and its thread is joined first.
    regexService.reset();
    if (pyhost::running()) {
        releaseAll(gui);
        pyhost::stop();
    }
    return code;
}
