// The command controller: one method per user command. It opens the
// command's dialog, calls the engine and refreshes the window.
#pragma once

#include <ctime>
#include <string>

#include "myutil/pattern.h"

class myGUI;
class filedatas;
class CsvCore;

// What start-up hands the controller: when the update reminder is due, and
// whether the support features are shown.
struct MainFunctions {
    std::time_t lasttime = 0;
    bool showADButton = true;
};

class GuiPandasDataCreator : public Singleton<GuiPandasDataCreator> {
    friend class Singleton<GuiPandasDataCreator>;

public:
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
};

// Opens a web address in the desktop's browser (no shell involved).
void openInBrowser(const std::string& url);
