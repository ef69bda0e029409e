/*
 * Joins the main window to the engine behind it and carries results back. setUp() and setgui()
 * come first, since the result path uses the file records, the window and the engine without
 * checking them. Commands are found by name in a table filled on first use. engineCall() runs an
 * operation that can be stopped, and UpdateData() stores a result in the file records, then
 * redraws the window from them. The queries made by the dialogs, by contrast, have a fallback for
 * when no window is set.
 */
#include "mainprogram/controller.h"

#include <algorithm>
#include <cstdint>

#include "mainprogram/filedatas.h"
#include "mainprogram/mygui.h"
#include "mycore/engines.h"
#include "mycore/OperationResult.h"
#include "mycore/mySetting.h"
#include "mymodule/enginecall.h"
#include "myutil/browser.h"
#include "myutil/log.h"
#include "myutil/msgbox.h"
#include "myutil/tk.h"

void openInBrowser(const std::string& url) { browser::open(url); }

// Keeps only the address of the file records, so they must outlive this object.
void GuiPandasDataCreator::setUp(const MainFunctions& mainfunctions) {
    mydata = &filedatas::construct();
    mysite = mySettingConfig::mysite;
    mypaypal = mySettingConfig::mypaypal;
    my_mainfunctions = mainfunctions;
}

void GuiPandasDataCreator::registerMethods() {
    // about, support and the maker's site
    add("About", &GuiPandasDataCreator::About);
    add("License", &GuiPandasDataCreator::License);
    add("Support", &GuiPandasDataCreator::Support);
    add("Support_Exit", &GuiPandasDataCreator::Support_Exit);
    add("HealthGroup", &GuiPandasDataCreator::HealthGroup);
    add("popMySite", &GuiPandasDataCreator::popMySite);
    add("MyAD", &GuiPandasDataCreator::MyAD);
    // files
    add("OpenFiles", &GuiPandasDataCreator::OpenFiles);
    add("OpenConcatFiles", &GuiPandasDataCreator::OpenConcatFiles);
    add("CloseFile", &GuiPandasDataCreator::CloseFile);
    add("CloseAllFiles", &GuiPandasDataCreator::CloseAllFiles);
    // Needs a lambda because it takes two fields of the selection, and its answer goes back to the
    // caller through s.renamed.
    addMethod("ModifyFileName", [this](const Selection& s) { s.renamed = ModifyFileName(s.frame, s.to_name); });
    add("SaveFile", &GuiPandasDataCreator::SaveFile);
    add("AdvancedSaveFile", &GuiPandasDataCreator::AdvancedSaveFile);
    add("SplitFile", &GuiPandasDataCreator::SplitFile);
    // typed commands and catalogue tools
    add("runPandasCommand", &GuiPandasDataCreator::runPandasCommand);
    add("runToolsCommand", &GuiPandasDataCreator::runToolsCommand);
    // display, selection and column order
    add("PandasRowsSelectedOut", &GuiPandasDataCreator::PandasRowsSelectedOut);
    add("PandasDefaultShow", &GuiPandasDataCreator::PandasDefaultShow);
    add("PandasAllShow", &GuiPandasDataCreator::PandasAllShow);
    add("PandasPageShow", &GuiPandasDataCreator::PandasPageShow);
    add("PandasPageShowPre", &GuiPandasDataCreator::PandasPageShowPre);
    add("PandasPageShowAfter", &GuiPandasDataCreator::PandasPageShowAfter);
    add("PandasColumnsSelectedOut", &GuiPandasDataCreator::PandasColumnsSelectedOut);
    add("PandasBasic", &GuiPandasDataCreator::PandasBasic);
    add("PandasRapidDescribe", &GuiPandasDataCreator::PandasRapidDescribe);
    add("SortbyValue", &GuiPandasDataCreator::SortbyValue);
    add("SwapTwoColumns", &GuiPandasDataCreator::SwapTwoColumns);
    add("DelColumns", &GuiPandasDataCreator::DelColumns);
    // the row and column dialogs
    registerRowMethods();
    // combining and summarising frames
    registerCombineMethods();
    // pattern tools and the fuzzy mapping
    add("SuperFilter", &GuiPandasDataCreator::SuperFilter);
    add("SuperGet", &GuiPandasDataCreator::SuperGet);
    add("SuperReplace", &GuiPandasDataCreator::SuperReplace);
    add("SuperMapping", &GuiPandasDataCreator::SuperMapping);
}

const std::map<std::string, CommandMethod>& GuiPandasDataCreator::methods() {
    if (!registered_) {
        // Set before the call: registerMethods() itself uses addMethod(), which would start the
        // registration again without end if the flag were still false.
        registered_ = true;
        registerMethods();
    }
    return methods_;
}

void GuiPandasDataCreator::addMethod(const std::string& name, CommandMethod m) {
    // The built-in commands go in first, so that a later first use of the table can't overwrite
    // the entry added here. An existing entry of the same name is replaced.
    if (!registered_) {
        registered_ = true;
        registerMethods();
    }
    methods_[name] = std::move(m);
}

void GuiPandasDataCreator::removeMethod(const std::string& name) {
    // Fills the table before erasing; otherwise a later registration would bring the command back.
    // An unknown name changes nothing.
    methods();
    methods_.erase(name);
}

namespace {

// A bound of [Limits] in megabytes (a positive number); the default when the
// setting is absent or unreadable.
std::uint64_t limitSetting(const SettingsStore& conf, const char* key, std::uint64_t fallback) {
    if (!conf.has("Limits", key)) return fallback;
    std::string text;
    try {
        text = conf.get("Limits", key);
        std::size_t used = 0;
        const double mb = std::stod(text, &used);
        // The whole text must be a number: "1.5" gives 1572864 bytes, while "200MB" stops after
        // three characters and falls back. The upper bound keeps the product within 64 bits.
        if (used == text.size() && mb > 0 && mb < 1e12) return static_cast<std::uint64_t>(mb * 1048576.0);
    } catch (const std::exception&) {
    }
    // Reached by a bad number and by an exception alike. text lives outside the try block so that
    // the warning can quote it.
    zlog::warning(std::string("[Limits] ") + key + " 的值无法读取，使用默认值：" + text);
    return fallback;
}

}  // namespace

void GuiPandasDataCreator::setgui(myGUI* gui) {
    mygui = gui;
    engines::configure(gui->core, gui->conf);
    mycsv = &createEngine(gui->core);
    mycsv->setgui(gui);
    gui->setFrameSource(mycsv);
    // Starts with the engine's own defaults, which serve as the fallbacks, so an absent setting
    // leaves its limit as it was.
    CsvCore::OpenLimits limits;
    limits.workbookUnpacked = limitSetting(gui->conf, "workbook_unpacked_mb", limits.workbookUnpacked);
    limits.textLine = limitSetting(gui->conf, "text_line_mb", limits.textLine);
    mycsv->setOpenLimits(limits);
    hintToUpdate();
}

CsvCore& GuiPandasDataCreator::createEngine(const std::string& letter) { return engines::create(letter); }

// ---------------------------------------------------------------- the common result path

void GuiPandasDataCreator::UpdateData(const std::string& name, const OperationResult& r) {
    auto& names = mydata->getFilenameList();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        // The frame was closed while the command waited for its dialog: there
        // is no row to show the result in, and no entry is made for it.
        zlog::warning("结果所属的文件已关闭：" + name + "，结果为：" + kindText(r.kind));
        return;
    }
    // Other kinds of result leave the stored content alone, so after a failure the file keeps its
    // last frame and only the status text changes.
    const bool content =
        r.kind == ResultKind::OK || r.kind == ResultKind::OK_Command || r.kind == ResultKind::OK_OpenFiles;
    if (content && r.hasInfo()) {
        if (const auto* frame = std::get_if<FrameHandle>(&r.info))
            mydata->refreshFileInfoDicts(name, "open_info", *frame);
        else
            mydata->refreshFileInfoDicts(name, "open_info", r.infoName());
    }
    mydata->refreshFileInfoDicts(name, "open_status", r.status);

    // The order matters: the window is drawn from the records refreshed above, and a new name has
    // to be in the list before it can be selected.
    mygui->refreshColumnsContents(name, mycsv->columnLabels(name));
    mygui->refreshfilelists(mydata->getFilenameList());
    mygui->refreashfilelistselected(name);
    mygui->refreshWindow(name, mydata->getFileInfoFromDicts(name));
}

void GuiPandasDataCreator::routeNewFrame(const std::string& name, const OperationResult& r) {
    // A new name is entered in the file list first, because UpdateData() drops results for names
    // it doesn't find there. A result that isn't OK, or has no new name, is shown under the source
    // frame.
    if (r.kind == ResultKind::OK && r.newname) {
        const std::string newname = *r.newname;
        mydata->savetoFilenameList(newname);
        UpdateData(newname, r);
    } else {
        UpdateData(name, r);
    }
}

void GuiPandasDataCreator::refuse(const std::string& name, const std::string& text) {
    // Wraps the text in the same form of result that engineCall() returns for a stopped operation.
    routeInPlace(name, opresult::exception(text));
}

OperationResult GuiPandasDataCreator::engineCall(const std::string& name, const std::function<OperationResult()>& op,
                                                 bool* stopped) {
    enginecall::Context ctx;
    ctx.parent = parentWindow();
    ctx.texts.title = getLanguageWord("Pop_Hints", "busy_title", "请稍候");
    ctx.texts.message = getLanguageWord("Pop_Hints", "busy_hint", "正在处理，请稍候……");
    ctx.texts.stop = getLanguageWord("Pop_Hints", "busy_stop", "停止");
    ctx.texts.stopping = getLanguageWord("Pop_Hints", "busy_stopping", "正在停止……");
    auto out = enginecall::run(ctx, op);
    // Cleared before the early return, so the caller sees true only when the stop decided the
    // answer, not when it merely came too late.
    if (stopped) *stopped = false;
    // An operation that answered other than "Exception" completed (or stored
    // its results) before the stop could take effect: its answer stands.
    if (!out.stopped || (out.value && out.value->kind != ResultKind::Exception)) return std::move(*out.value);
    // Reached only after a stop with no answer or an "Exception". The return above relies on a
    // value being there whenever the run wasn't stopped.
    if (stopped) *stopped = true;
    // Keeps what the operation reported, or names the frame if it gave no answer: "a.csv" then
    // yields "a.csv", a line break and the stop notice.
    std::string text = out.value ? out.value->status : name + "\n";
    if (!text.empty() && text.back() != '\n') text += "\n";
    text += getLanguageWord("Status_Result", "operation_stopped", "操作已按要求停止。") + "\n";
    zlog::info("操作已停止：" + name);
    return opresult::exception(text);
}

std::string GuiPandasDataCreator::parentWindow() const { return mygui ? mygui->root : std::string(); }

// ---------------------------------------------------------------- owner of the dialogs

std::string GuiPandasDataCreator::getLanguageWord(const std::string& sec, const std::string& item,
                                                  const std::string& default_word) const {
    // Without a window the default word is the answer, so engineCall() still has texts for its
    // notice.
    return mygui ? mygui->getLanguageWord(sec, item, default_word) : default_word;
}

std::string GuiPandasDataCreator::engineLetter() const { return mygui ? mygui->core : std::string("P"); }

int GuiPandasDataCreator::languageIndex() const { return mygui ? mygui->ui_language : 0; }

// Gives the same path as parentWindow() while a window is set; without one it is Tk's main window
// "." instead of an empty string.
std::string GuiPandasDataCreator::applicationRoot() const { return mygui ? mygui->root : std::string("."); }

std::vector<std::string> GuiPandasDataCreator::openFrameNames() const {
    return mygui ? mygui->openFrameNames() : std::vector<std::string>{};
}

std::optional<ColumnLabels> GuiPandasDataCreator::frameColumns(const std::string& name) const {
    // An empty optional here means that there is no window to ask; the lookup of the name itself
    // is left to the window.
    if (!mygui) return std::nullopt;
    return mygui->frameColumns(name);
}
