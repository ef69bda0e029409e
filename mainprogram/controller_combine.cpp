// Combining and summarising frames: group-by, pivot table, duplicates and the
// out-of-core engine's plots. Each makes a new frame out of the selected one
// (or draws it) and routes the answer by the new-frame rule.
#include <algorithm>

#include "mainprogram/controller.h"
#include "mainprogram/filedatas.h"
#include "mainprogram/mygui.h"
#include "mycore/CsvCore.h"
#include "mymodule/popchoice.h"
#include "mymodule/poppivot.h"
#include "myutil/log.h"

void GuiPandasDataCreator::registerCombineMethods() {
    add("GroupbyKeys", &GuiPandasDataCreator::GroupbyKeys);
    add("PandasPivotTable", &GuiPandasDataCreator::PandasPivotTable);
    add("PandasDropDuplicates", &GuiPandasDataCreator::PandasDropDuplicates);
    add("PandasFindDuplicated", &GuiPandasDataCreator::PandasFindDuplicated);
    add("VaexPlot1d", &GuiPandasDataCreator::VaexPlot1d);
    add("VaexPlot2d", &GuiPandasDataCreator::VaexPlot2d);
}

bool GuiPandasDataCreator::isListed(const std::string& name) const {
    const auto& names = mydata->getFilenameList();
    return std::find(names.begin(), names.end(), name) != names.end();
}

namespace {

// The printed form of an option dialog's answer: its value, None when closed.
std::string answerText(const std::optional<ParamValue>& v) { return v ? printed(*v) : "None"; }

}  // namespace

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
    if (!dialog->result || !isListed(name)) return;
    const GroupbyRequest request{s.columns, *dialog->result};
    routeNewFrame(name, engineCall(name, [&] { return mycsv->GroupbyKeys(name, request.params()); }));
}

void GuiPandasDataCreator::PandasPivotTable(const Selection& s) {
    const std::string& name = s.frame;
    auto dialog = basePopWindow::create<PivotTableDialog>(*mygui, name);
    dialog->wait();
    zlog::info("PandasPivotTable get the back:" + (dialog->result ? dialog->result->printed() : "[]"));
    if (!dialog->result || !isListed(name)) return;
    const PivotRequest request = *dialog->result;
    routeNewFrame(name, engineCall(name, [&] { return mycsv->PivotTable(name, request.params()); }));
}

template <class Dialog, class Op>
void GuiPandasDataCreator::duplicates(const Selection& s, Op op) {
    const std::string& name = s.frame;
    auto dialog = basePopWindow::create<Dialog>(*this);
    dialog->wait();
    // False (keep none, show all) is an answer; only no answer at all ends here.
    zlog::info("PandasDuplicates get the back:" +
               answerText(dialog->result ? std::optional<ParamValue>(keepValue(*dialog->result)) : std::nullopt));
    if (!dialog->result || !isListed(name)) return;
    // No ticked column: whole rows are compared.
    const DuplicatesRequest request{s.columns, *dialog->result};
    routeNewFrame(name, engineCall(name, [&] { return (mycsv->*op)(name, request.params()); }));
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
