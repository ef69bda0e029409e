// Combining and summarising frames: concatenation and merge of picked frames,
// group-by, pivot table, duplicates and the out-of-core engine's plots. Each
// makes a new frame (or draws one) and routes the answer by the new-frame rule.
#include <algorithm>

#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "mycore/CsvCore.h"
#include "mymodule/popchoice.h"
#include "mymodule/popframes.h"
#include "mymodule/poppivot.h"
#include "myutil/log.h"
#include "myutil/msgbox.h"

void GuiPandasDataCreator::registerCombineMethods() {
    add("PandasConcatDFs", &GuiPandasDataCreator::PandasConcatDFs);
    add("PandasMergeDFs", &GuiPandasDataCreator::PandasMergeDFs);
    add("GroupbyKeys", &GuiPandasDataCreator::GroupbyKeys);
    add("PandasPivotTable", &GuiPandasDataCreator::PandasPivotTable);
    add("PandasDropDuplicates", &GuiPandasDataCreator::PandasDropDuplicates);
    add("PandasFindDuplicated", &GuiPandasDataCreator::PandasFindDuplicated);
    add("VaexPlot1d", &GuiPandasDataCreator::VaexPlot1d);
    add("VaexPlot2d", &GuiPandasDataCreator::VaexPlot2d);
}

namespace {

// The printed form of an option dialog's answer: its value, None when closed.
std::string answerText(const std::optional<ParamValue>& v) { return v ? printed(*v) : "None"; }

std::string printedNames(const std::vector<std::string>& names) { return printed(ParamValue(names)); }

// The printed form of the frame dialogs' answers, as lists: [] when closed.
std::string answerText(const std::optional<ConcatRequest>& r) {
    return r ? "[" + printedNames(r->filenames) + ", " + std::to_string(r->axis) + "]" : "[]";
}
std::string answerText(const std::optional<MergeRequest>& r) {
    return r ? "[" + printedNames(r->filenames) + ", " + printed(r->keys) + ", " + printed(ParamValue(r->how)) +
                       "]"
             : "[]";
}

}  // namespace

void GuiPandasDataCreator::PandasConcatDFs(const Selection&) {
    auto dialog = basePopWindow::create<ConcatFilesDialog>(*mygui);
    dialog->wait();
    zlog::info("PandasConcatDFs get the back:" + answerText(dialog->result));
    if (!dialog->result) return;
    const ConcatRequest request = *dialog->result;
    // OK with no frame picked: there is nothing to put together.
    if (request.filenames.empty()) {
        msgbox::info(parentWindow(), getLanguageWord("Pop_Hints", "pick_title", "提示"),
                     getLanguageWord("Pop_Hints", "concat_pick_hint", "请至少选择一个要拼接的文件。"));
        return;
    }
    if (!std::all_of(request.filenames.begin(), request.filenames.end(),
                     [this](const std::string& n) { return stillListed(n); }))
        return;
    // A failure is reported under the first frame picked, not the selected one.
    const std::string first = request.filenames.front();
    routeNewFrame(first, engineCall(first, [&] { return mycsv->ConcatDFs(request); }));
}

void GuiPandasDataCreator::PandasMergeDFs(const Selection&) {
    // The out-of-core engine joins on one key column of each side; every
    // other engine (a letter other than "V" works as "P") on common columns.
    std::optional<MergeRequest> answer;
    if (engineLetter() == "V") {
        auto dialog = basePopWindow::create<VaexFilesDialog>(*mygui);
        dialog->wait();
        answer = dialog->result;
    } else {
        auto dialog = basePopWindow::create<MultiFilesDialog>(*mygui);
        dialog->wait();
        answer = dialog->result;
    }
    zlog::info("PandasMergeDFs get the back:" + answerText(answer));
    if (!answer) return;
    const MergeRequest request = *answer;
    // A merge needs the main frame and one to merge into it.
    if (request.filenames.size() < 2) {
        msgbox::info(parentWindow(), getLanguageWord("Pop_Hints", "pick_title", "提示"),
                     getLanguageWord("Pop_Hints", "merge_pick_hint", "请选择主文件和一个被合并文件。"));
        return;
    }
    if (!std::all_of(request.filenames.begin(), request.filenames.end(),
                     [this](const std::string& n) { return stillListed(n); }))
        return;
    const std::string main = request.filenames.front();
    routeNewFrame(main, engineCall(main, [&] { return mycsv->MergeDFs(request); }));
}

void GuiPandasDataCreator::GroupbyKeys(const Selection& s) {
    const std::string& name = s.frame;
    if (s.columns.empty()) {
        refuse(name, getLanguageWord("Status", "groupby_hint", "请选择需要分组统计的关键字，即列名（可以多个）！"));
        return;
    }
    auto dialog = basePopWindow::create<setGroupby>(*this);
    dialog->wait();
    zlog::info("GroupbyKeys get the back:" +
               answerText(dialog->result ? std::optional<ParamValue>(*dialog->result) : std::nullopt));
    // Closed without OK, or the frame closed meanwhile: nothing to do.
    if (!dialog->result || !stillListed(name)) return;
    const GroupbyRequest request{s.columns, *dialog->result};
    routeNewFrame(name, engineCall(name, [&] { return mycsv->GroupbyKeys(name, request); }));
}

void GuiPandasDataCreator::PandasPivotTable(const Selection& s) {
    const std::string& name = s.frame;
    auto dialog = basePopWindow::create<PivotTableDialog>(*mygui, name);
    dialog->wait();
    zlog::info("PandasPivotTable get the back:" + (dialog->result ? dialog->result->printed() : "[]"));
    if (!dialog->result || !stillListed(name)) return;
    const PivotRequest request = *dialog->result;
    routeNewFrame(name, engineCall(name, [&] { return mycsv->PivotTable(name, request); }));
}

template <class Dialog, class Op>
void GuiPandasDataCreator::duplicates(const Selection& s, Op op) {
    const std::string& name = s.frame;
    auto dialog = basePopWindow::create<Dialog>(*this);
    dialog->wait();
    // False (keep none, show all) is an answer; only no answer at all ends here.
    zlog::info("PandasDuplicates get the back:" +
               answerText(dialog->result ? std::optional<ParamValue>(keepValue(*dialog->result)) : std::nullopt));
    if (!dialog->result || !stillListed(name)) return;
    // No ticked column: whole rows are compared.
    const DuplicatesRequest request{s.columns, *dialog->result};
    routeNewFrame(name, engineCall(name, [&] { return (mycsv->*op)(name, request); }));
}

void GuiPandasDataCreator::PandasDropDuplicates(const Selection& s) {
    duplicates<setDropDuplicates>(s, &CsvCore::Drop_Duplicates);
}

void GuiPandasDataCreator::PandasFindDuplicated(const Selection& s) {
    duplicates<setFindDuplicated>(s, &CsvCore::Find_Duplicated);
}

void GuiPandasDataCreator::VaexPlot1d(const Selection& s) {
    const std::string& name = s.frame;
    if (s.columns.empty()) {
        refuse(name, getLanguageWord("Status", "plot1d_hint", "请选择需要显示图像的一个列名！"));
        return;
    }
    const Plot1dRequest request{s.columns[0].text()};
    routeNewFrame(name, engineCall(name, [&] { return mycsv->Plot1d(name, request); }));
}

void GuiPandasDataCreator::VaexPlot2d(const Selection& s) {
    const std::string& name = s.frame;
    if (s.columns.size() < 2) {
        refuse(name, getLanguageWord("Status", "plot2d_hint", "请选择需要显示图像的两个个列名！"));
        return;
    }
    // Further ticked columns are not used.
    const Plot2dRequest request{s.columns[0].text(), s.columns[1].text()};
    routeNewFrame(name, engineCall(name, [&] { return mycsv->Plot2d(name, request); }));
}
