#include "mainprogram/controller.h"

#include <spawn.h>
#include <sys/wait.h>

#include <ctime>
#include <thread>

#include "mainprogram/filedatas.h"
#include "mainprogram/mygui.h"
#include "mycore/CsvPandas.h"
#include "mycore/mySetting.h"
#include "myutil/log.h"
#include "myutil/msgbox.h"
#include "myutil/tk.h"

extern char** environ;

void openInBrowser(const std::string& url) {
    pid_t pid = 0;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        zlog::warning("cannot start the web browser for " + url);
        return;
    }
    // xdg-open hands the address over and ends; reap it without blocking the window.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

void GuiPandasDataCreator::setUp(const MainFunctions& mainfunctions) {
    mydata = &filedatas::construct();
    mysite = mySettingConfig::mysite;
    mypaypal = mySettingConfig::mypaypal;
    my_mainfunctions = mainfunctions;
}

void GuiPandasDataCreator::registerMethods() {
    // The window's dispatch table names these; commands still to come are
    // answered by the window as unknown until they are added here.
    add("Support_Exit", &GuiPandasDataCreator::Support_Exit);
}

const std::map<std::string, CommandMethod>& GuiPandasDataCreator::methods() {
    if (!registered_) {
        registered_ = true;
        registerMethods();
    }
    return methods_;
}

void GuiPandasDataCreator::addMethod(const std::string& name, CommandMethod m) {
    if (!registered_) {
        registered_ = true;
        registerMethods();
    }
    methods_[name] = std::move(m);
}

void GuiPandasDataCreator::removeMethod(const std::string& name) {
    methods();
    methods_.erase(name);
}

void GuiPandasDataCreator::setgui(myGUI* gui) {
    mygui = gui;
    mycsv = &createEngine(gui->core);
    mycsv->setgui(gui);
    hintToUpdate();
}

CsvCore& GuiPandasDataCreator::createEngine(const std::string& /*letter*/) { return CsvPandas::construct(); }

void GuiPandasDataCreator::hintToUpdate() {
    if (std::time(nullptr) <= my_mainfunctions.lasttime) return;
    if (msgbox::askYesNo(mygui->root, mygui->getLanguageWord("Pop_Hints", "version_title", "更新版本"),
                         mygui->getLanguageWord("Pop_Hints", "version_hint", "版本已经落后，马上获取最新版本？")))
        openInBrowser(mysite);
}

void GuiPandasDataCreator::Direct_Exit() {
    if (msgbox::askYesNo(mygui->root, mygui->getLanguageWord("Pop_Hints", "exit_title", "退出Data.zerav"),
                         mygui->getLanguageWord("Pop_Hints", "exit_hint", "重要文件退出前请保存，您确定要退出吗？")))
        tk::Interp::get().tryCall({"destroy", mygui->root});
}

void GuiPandasDataCreator::Support_Exit() {
    // The support window arrives with the about and support features; until
    // then closing asks the same confirmation as the exit entry.
    Direct_Exit();
}
