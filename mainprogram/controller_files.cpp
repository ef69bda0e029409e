// File commands: open, close, rename, save, split.
#include <malloc.h>

#include <algorithm>

#include "mainprogram/controller.h"
#include "mainprogram/filedatas.h"
#include "mainprogram/mygui.h"
#include "mycore/CsvCore.h"
#include "mymodule/mergepopwindow.h"
#include "myutil/log.h"
#include "myutil/msgbox.h"
#include "myutil/pathname.h"
#include "myutil/pytext.h"

namespace {

// The pickers open over the main window, with their own title, folder and types.
filedialog::Options pickerOptions() {
    filedialog::Options o;
    auto& ctl = GuiPandasDataCreator::instance();
    if (ctl.mygui) o.parent = ctl.mygui->root;
    return o;
}

}  // namespace

// ---------------------------------------------------------------- opening

void GuiPandasDataCreator::OpenFiles() {
    std::vector<std::string> paths = filedialog::askopenfilenames(pickerOptions());
    zlog::info("打开文件名称为：" + printedTuple(paths));
    if (paths.empty()) return;

    auto dlg = basePopWindow::create<openFileSetting>(*this);
    dlg->wait();
    const std::optional<OpenRequest> settings = dlg->request();
    zlog::info("打开文件参数为：" + (settings ? printed(settings->params()) : std::string("{}")));
    if (!settings) return;

    bool failed = false;
    std::string failures;
    for (const auto& path : paths) {
        // Each file starts from the settings as chosen: what the engine settles
        // for one file (its type, the encoding found or substituted) stays with it.
        OpenRequest params = *settings;
        const std::string type = params.file_type;
        if (type == "auto_file_type") {
            // The automatic type is the extension's, but a pickle runs code when
            // it is loaded: for one the engine gets the automatic choice itself,
            // and refuses it (choosing the type "pkl" opens it).
            const std::string ext = pathname::extensionWord(path);
            if (ext != "pkl" && ext != "pickle") params.file_type = ext;
        } else {
            params.file_type = pytext::lower(type);
        }

        bool stopped = false;
        OperationResult r = engineCall(path, [&] { return mycsv->OpenDataFiles(path, params); }, &stopped);
        zlog::info("打开结果：" + printed(r));
        if (r.kind == ResultKind::Exception) {
            failed = true;
            failures += r.status + "\n";
            // The user's stop ends the whole pick: the files after it stay closed.
            if (stopped) break;
        } else if (r.kind == ResultKind::OK) {
            mydata->savetoFilenameList(path);
            UpdateData(path, r);
        } else if (r.kind == ResultKind::OK_OpenFiles) {
            for (const auto& frame : r.open_filenames) {
                mydata->savetoFilenameList(frame);
                OperationResult one;
                one.kind = ResultKind::OK_OpenFiles;
                one.info = r.infoOf(frame);
                one.status = r.statusOf(frame);
                UpdateData(frame, one);
            }
        }
    }
    if (failed) msgbox::error(parentWindow(), getLanguageWord("Pop_Hints", "error_title", "错误信息"), failures);
}

void GuiPandasDataCreator::OpenConcatFiles() {
    std::vector<std::string> paths = filedialog::askopenfilenames(pickerOptions());
    zlog::info("打开文件名称为：" + printedTuple(paths));
    if (paths.empty()) return;
    const std::string name = paths.front();

    auto dlg = basePopWindow::create<openFileSetting>(*this);
    dlg->wait();
    std::optional<OpenRequest> params = dlg->request();
    zlog::info("打开文件参数为：" + (params ? printed(params->params()) : std::string("{}")));
    if (!params) return;
    params->file_type = "open_concat_files";

    OperationResult r = engineCall(name, [&] { return mycsv->OpenConcatDataFiles(paths, *params); });
    zlog::info("打开结果：" + printed(r));
    if (r.kind == ResultKind::Exception) {
        msgbox::error(parentWindow(), getLanguageWord("Pop_Hints", "error_title", "错误信息"), r.status);
    } else if (r.kind == ResultKind::OK) {
        mydata->savetoFilenameList(name);
        UpdateData(name, r);
    }
}

// ---------------------------------------------------------------- closing and renaming

bool GuiPandasDataCreator::closeOne(const std::string& name) {
    OperationResult r = engineCall(name, [&] { return mycsv->CloseCsv(name); });
    if (r.kind != ResultKind::OK) {
        // The engine still holds the frame: it stays listed, and the failure
        // joins its history.
        zlog::warning("关闭文件失败：" + name);
        UpdateData(name, r);
        return false;
    }
    if (mydata->file_info_dicts.contains(name)) mydata->removeFileInfoDicts(name);
    mygui->refreshfilelists(mydata->getFilenameList());
    const auto& listed = mydata->getFilenameList();
    if (std::find(listed.begin(), listed.end(), name) != listed.end()) mygui->removeWindowContent(name);
    mygui->clearWindowContent();
    return true;
}

void GuiPandasDataCreator::CloseFile(const Selection& s) {
    const std::string& name = s.frame;
    if (!msgbox::askOkCancel(parentWindow(), getLanguageWord("Pop_Hints", "close_title", "提示"),
                             getLanguageWord("Pop_Hints", "close_hint", "重要文件关闭前请保存，您确定要关闭吗？")))
        return;
    closeOne(name);
    // A closed frame's memory goes back to the system, not only to the allocator.
    malloc_trim(0);
}

void GuiPandasDataCreator::CloseAllFiles(const Selection&) {
    if (!msgbox::askOkCancel(parentWindow(), getLanguageWord("Pop_Hints", "close_title", "提示"),
                             getLanguageWord("Pop_Hints", "close_hint", "重要文件关闭前请保存，您确定要关闭吗？")))
        return;
    // newest first, over a copy: the live list loses each closed name
    const std::vector<std::string> names = mydata->getFilenameList();
    for (const auto& name : names) closeOne(name);
    malloc_trim(0);
}

bool GuiPandasDataCreator::ModifyFileName(const std::string& name, const std::string& to_name) {
    if (mycsv->ModifyDataFrameKeyFromDict(name, to_name)) {
        mydata->changetoFilenameList(name, to_name);
        UpdateData(to_name, opresult::make(ResultKind::OK,
                                           getLanguageWord("Listbox_Menu", "modify_ok", "修改文件操作成功，文件名称为：") +
                                               to_name + "\n",
                                           mycsv->frameOf(to_name)));
        zlog::info("修改文件名称成功：" + to_name);
        return true;
    }
    UpdateData(name, opresult::make(ResultKind::OK_Status,
                                    getLanguageWord("Listbox_Menu", "modify_failed",
                                                    "修改文件操作失败，已有相同文件打开，文件名称为：") +
                                        to_name + "\n"));
    zlog::info("修改文件名称失败：" + name);
    return false;
}

// ---------------------------------------------------------------- saving and splitting

void GuiPandasDataCreator::SaveFile(const Selection& s) {
    const std::string& name = s.frame;
    // The engine writes through a temporary file: a failed save leaves an
    // existing target as it was.
    const std::string path = filedialog::asksaveasfilename(pickerOptions());
    if (path.empty()) return;
    SaveRequest params;
    params.file_type = pathname::extensionWord(path);
    routeInPlace(name, engineCall(name, [&] { return mycsv->SaveDataFiles(name, path, params); }));
}

void GuiPandasDataCreator::AdvancedSaveFile(const Selection& s) {
    const std::string& name = s.frame;
    auto dlg = basePopWindow::create<saveFileSetting>(mycsv->columnLabels(name), *this);
    dlg->wait();
    const std::optional<CutRequest> params = dlg->request();
    if (!params) return;

    // the type comes from the dialog; an extension typed with the name is dropped
    const std::string stem = pathname::stem(filedialog::asksaveasfilename(pickerOptions()));
    if (stem.empty()) return;

    zlog::info("保存文件参数为：" + printed(params->params()));
    routeInPlace(name, engineCall(name, [&] { return mycsv->cutSavetoCsvorExcel(name, stem, *params); }));
}

void GuiPandasDataCreator::SplitFile() {
    const std::string path = filedialog::askopenfilename(pickerOptions());
    zlog::info("切割文件名称为：" + path);
    if (path.empty()) return;

    auto dlg = basePopWindow::create<splitFileSetting>(*this);
    dlg->wait();
    const std::optional<SplitRequest> params = dlg->splitRequest();
    zlog::info("切割文件参数为：" + (params ? printed(params->params()) : std::string("{}")));
    if (!params) return;

    OperationResult r = engineCall(path, [&] { return mycsv->SplitFile(path, *params); });
    zlog::info("切割结果：" + printed(r));
    if (r.kind == ResultKind::Exception) {
        msgbox::error(parentWindow(), getLanguageWord("Pop_Hints", "error_title", "错误信息"), r.status);
    } else if (r.kind == ResultKind::OK) {
        const std::string first = r.newfilename.value_or("");
        mydata->savetoFilenameList(first);
        UpdateData(first, r);
    }
}
