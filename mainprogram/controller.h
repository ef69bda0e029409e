// The command controller: one method per user command. It opens the
// command's dialog, calls the engine (through engineCall, so that the window
// stays alive and the user can stop long work) and refreshes the window.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mycore/ColumnLabel.h"
#include "mycore/OperationResult.h"
#include "mycore/mySetting.h"
#include "mymodule/popowner.h"
#include "myutil/dict_save_and_load.h"
#include "myutil/singleton.h"

class myGUI;
class filedatas;
class CsvCore;

// What start-up hands the controller: when the update reminder is due, and
// whether the support features are shown.
struct MainFunctions {
    std::time_t lasttime = 0;
    bool showADButton = true;
};

// What the main window hands every command it dispatches. A command reads
// what it needs: `frame` is the selected frame, `rows` the Rows text as typed
// (trimmed), `columns` the ticked columns in frame order (labels need not be
// text); the command line adds `command` and `run_type`, a catalogue tool its
// entry `tool` (the catalogue's own object: what the command writes into it
// stays), the rename `to_name` (and answers in `renamed` whether the frame
// took the new name).
struct Selection {
    std::string frame;
    std::string rows;
    ColumnLabels columns;
    std::string command;
    std::string run_type;
    ordered_json* tool = nullptr;
    std::string to_name;
    mutable std::optional<bool> renamed;
};

// The one shape of every command the main window reaches by name.
using CommandMethod = std::function<void(const Selection&)>;

// The controller is the owner (root) of the dialogs its commands open: they
// read texts, the language and the engine letter through it.
class GuiPandasDataCreator : public Singleton<GuiPandasDataCreator>, public PopOwner {
    friend class Singleton<GuiPandasDataCreator>;

public:
    // The command methods by their own names (not the dispatch keys), filled
    // once; the main window's dispatch table names the method of each key. A
    // name missing here is reported by the window as an unknown command.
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

    // ---- about, support and the maker's site (controller_about.cpp)
    // Each opens its window (or hands an address to the browser) and returns
    // at once; none waits for the window or checks for one already open.
    // Chinese interface: the support window; any other: the page mypaypal.
    void About();
    void License();
    // The support window, 400 x 420.
    void Support();
    // The support window, 400 x 480 (closing the main window with the support
    // features shown).
    void Support_Exit();
    // The exit question (closing the main window without them).
    void Direct_Exit();
    // The group window, 500 x 480.
    void HealthGroup();
    // True, after asking whether to open the maker's site, when the clock is
    // past the reminder date; false, showing nothing, otherwise.
    bool hintToUpdate();
    void popMySite();
    // Opens otherurl["0"] in the Chinese interface, otherurl["1"] in the
    // English one, nothing in any other; a missing entry for the language
    // throws std::out_of_range.
    void popOtherSite(const std::map<std::string, std::string>& otherurl);
    // Opens the link the maker's page announces for this interface (or this
    // version and interface); the maker's site when it announces none or
    // anything on the way fails.
    void MyAD();
    // The clock of the update reminder (tests set their own).
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };

    // ---- the common result path (controller.cpp)
    // Stores the result in the registry entry of `name` (content and status for
    // "OK", "OK_Command" and "OK_OpenFiles", the status alone otherwise), then
    // redraws: the frame's columns (unticked), the file list, the frame's row
    // selected, its content and status history. A name that is no longer
    // listed (closed while the command waited for its dialog) is left alone.
    void UpdateData(const std::string& name, const OperationResult& r);
    // "OK" with a new name: the new frame is registered and shown; any other
    // result lands in the history of `name`.
    void routeNewFrame(const std::string& name, const OperationResult& r);
    void routeInPlace(const std::string& name, const OperationResult& r) { UpdateData(name, r); }
    // {"result": "Exception", "status": text} routed in place: the guards.
    void refuse(const std::string& name, const std::string& text);

    // Runs an engine operation through the busy wait (mymodule/enginecall.h):
    // the window stays alive, a busy window with a Stop button shows when the
    // operation takes long. Answers the engine's answer; for an operation the
    // user stopped before it stored anything, an "Exception" whose status (the
    // engine's own, else name's) ends with the text saying that it was
    // stopped. *stopped (when given) tells whether that happened.
    OperationResult engineCall(const std::string& name, const std::function<OperationResult()>& op,
                               bool* stopped = nullptr);

    // ---- files (controller_files.cpp)
    void OpenFiles();
    void OpenConcatFiles();
    void CloseFile(const Selection& s);
    void CloseAllFiles(const Selection& s);
    // True when the frame took the new name.
    bool ModifyFileName(const std::string& name, const std::string& to_name);
    void SaveFile(const Selection& s);
    void AdvancedSaveFile(const Selection& s);
    void SplitFile();

    // ---- typed commands and catalogue tools (controller_tools.cpp)
    // The command line: s.command run as s.run_type.
    void runPandasCommand(const Selection& s);
    // s.tool: the catalogue's own tool entry; only read.
    void runToolsCommand(const Selection& s);

    // ---- display, selection and column order (controller_show.cpp)
    void PandasRowsSelectedOut(const Selection& s);
    void PandasDefaultShow(const Selection& s);
    void PandasAllShow(const Selection& s);
    void PandasPageShow(const Selection& s);
    void PandasPageShowPre(const Selection& s);
    void PandasPageShowAfter(const Selection& s);
    void PandasColumnsSelectedOut(const Selection& s);
    void PandasBasic(const Selection& s);
    void PandasRapidDescribe(const Selection& s);
    void SortbyValue(const Selection& s);
    void SwapTwoColumns(const Selection& s);
    void DelColumns(const Selection& s);

    // ---- the row and column dialogs (controller_rows.cpp)
    // Records by the conditions of the record filter dialog: a new frame.
    void PandasSelect(const Selection& s);
    // A column added or recomputed by the new-column dialog's formula.
    void PandasNewColumn(const Selection& s);
    // One row written from the row editor.
    void PandasEditRow(const Selection& s);
    // The ticked columns renamed; a cancelled dialog renames nothing.
    void RenameColumns(const Selection& s);
    // The ticked columns converted, one statement each, folded into one result.
    void RetypeColumns(const Selection& s);

    // ---- combining and summarising frames (controller_combine.cpp)
    // Concatenation and merge of the frames picked in their dialogs (the
    // selected frame plays no part; a failure lands in the first picked
    // frame's history); group-by over the ticked columns, pivot table,
    // dropping or finding duplicate rows (the ticked columns compared; none
    // ticked: whole rows); the out-of-core engine's plots of the first one or
    // two ticked columns. Each opens its dialog (the plots none), ends without
    // an engine call when the dialog is closed without OK, when too few frames
    // are picked (an information box says so) or when a frame it works on was
    // closed meanwhile, and routes the answer by the new-frame rule.
    void PandasConcatDFs(const Selection& s);
    void PandasMergeDFs(const Selection& s);
    void GroupbyKeys(const Selection& s);
    void PandasPivotTable(const Selection& s);
    void PandasDropDuplicates(const Selection& s);
    void PandasFindDuplicated(const Selection& s);
    void VaexPlot1d(const Selection& s);
    void VaexPlot2d(const Selection& s);

    // ---- pattern tools and the fuzzy mapping (controller_patterns.cpp)
    // Each asks its dialog for the settings (nothing happens on Cancel or when
    // the frame was closed meanwhile) and writes the result column in place.
    void SuperFilter(const Selection& s);
    void SuperGet(const Selection& s);
    void SuperReplace(const Selection& s);
    // Maps the first ticked column onto the second (a hint box with fewer).
    void SuperMapping(const Selection& s);
    // Opens the regex editor page in the browser: the local service's page
    // when regexLocalServer, else the online tool in the interface language.
    void jumpRegexServer() override;
    // Whether the local regex service runs (the build setting; tests set their own).
    bool regexLocalServer = mySettingConfig::regex_Local_Server;

    // ---- what the dialogs read of their owner (through the main window)
    std::string getLanguageWord(const std::string& sec, const std::string& item,
                                const std::string& default_word = "") const override;
    std::string engineLetter() const override;
    int languageIndex() const override;
    std::string applicationRoot() const override;
    std::vector<std::string> openFrameNames() const override;
    std::optional<ColumnLabels> frameColumns(const std::string& name) const override;

    filedatas* mydata = nullptr;
    myGUI* mygui = nullptr;
    // The engine named by the main window's engine letter (owned by its class).
    CsvCore* mycsv = nullptr;
    std::string mysite;
    std::string mypaypal;
    MainFunctions my_mainfunctions;

private:
    GuiPandasDataCreator() = default;

    // One line per command method: add(name, &GuiPandasDataCreator::Method),
    // for methods of a selection and for those that take nothing.
    void registerMethods();
    void add(const std::string& name, void (GuiPandasDataCreator::*m)(const Selection&)) {
        addMethod(name, [this, m](const Selection& s) { (this->*m)(s); });
    }
    void add(const std::string& name, void (GuiPandasDataCreator::*m)()) {
        addMethod(name, [this, m](const Selection&) { (this->*m)(); });
    }

    // The row and column commands' lines of registerMethods.
    void registerRowMethods();
    // Whether name is still listed (a frame may be closed while its dialog waits).
    bool stillListed(const std::string& name) const;

    // The combining commands' lines of registerMethods.
    void registerCombineMethods();
    template <class Dialog, class Op>
    void duplicates(const Selection& s, Op op);

    // Closes one frame (engine, registry, window); false, the frame staying
    // listed with the failure in its history, when the engine could not.
    bool closeOne(const std::string& name);
    // The main window's Tk root, the parent of boxes and pickers.
    std::string parentWindow() const;

    enum class PatternCommandKind { Filter, Get, Replace };
    void runPatternCommand(const Selection& s, PatternCommandKind which);

    std::map<std::string, CommandMethod> methods_;
    bool registered_ = false;
};

// Opens a web address in the desktop's browser (no shell involved).
void openInBrowser(const std::string& url);
