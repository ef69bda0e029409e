// The commands of the row and column dialogs: record filter, new column, row
// edit, column rename and retype. Each reads what its dialog needs, waits for
// the dialog, logs its answer and, when there is one, calls the engine.
#include <algorithm>

#include "mainprogram/controller.h"
#include "mainprogram/filedatas.h"
#include "mycore/CsvCore.h"
#include "mymodule/popeditrow.h"
#include "mymodule/popnewcolumn.h"
#include "mymodule/poprename.h"
#include "mymodule/popretype.h"
#include "mymodule/popselect.h"
#include "myutil/log.h"

namespace {

// The printed answer of a dialog: its map, or {} when it gave none.
template <class Request>
std::string printedAnswer(const std::optional<Request>& answer) {
    return answer ? answer->printedAnswer() : "{}";
}

}  // namespace

// Binds command names to the methods below; a row or column command added to this file needs its
// line here to be found by name.
void GuiPandasDataCreator::registerRowMethods() {
    add("PandasSelect", &GuiPandasDataCreator::PandasSelect);
    add("PandasNewColumn", &GuiPandasDataCreator::PandasNewColumn);
    add("PandasEditRow", &GuiPandasDataCreator::PandasEditRow);
    add("RenameColumns", &GuiPandasDataCreator::RenameColumns);
    add("RetypeColumns", &GuiPandasDataCreator::RetypeColumns);
}

// Meant for the moment after a dialog's wait(), when the frame may have been closed. It logs the
// refusal itself, so callers just return. They test the dialog's answer first, which keeps a
// cancelled dialog from causing this warning.
bool GuiPandasDataCreator::stillListed(const std::string& name) const {
    const auto& names = mydata->getFilenameList();
    if (std::find(names.begin(), names.end(), name) != names.end()) return true;
    zlog::warning("对话框打开期间文件已关闭，命令未执行：" + name);
    return false;
}

namespace {

// The guard text of a frame whose column types cannot be read.
std::string typesHint(const GuiPandasDataCreator& c, const std::string& name) {
    return name +
           c.getLanguageWord("Status", "getdtypes_hint", "获取各列的类型时出错，请检查各列的数据，请删除出错的列！") +
           "\n";
}

}  // namespace

// The matching records go to routeNewFrame as a result of their own; the other four commands here
// change the frame and use routeInPlace.
void GuiPandasDataCreator::PandasSelect(const Selection& s) {
    const std::string& name = s.frame;
    const auto types = mycsv->columnTypes(name);
    if (!types) return refuse(name, typesHint(*this, name));
    auto dialog = basePopWindow::create<selectRecordsSetting>(*this, s.columns, *types);
    dialog->wait();
    zlog::info("筛选记录的条件为：" + printedAnswer(dialog->result));
    if (!dialog->result || !stillListed(name)) return;
    // A copy of the answer, so the engine call does not depend on the dialog's own state.
    const FilterRequest request = *dialog->result;
    routeNewFrame(name, engineCall(name, [&] { return mycsv->Select(name, request); }));
}

void GuiPandasDataCreator::PandasNewColumn(const Selection& s) {
    const std::string& name = s.frame;
    const auto types = mycsv->columnTypes(name);
    if (!types) return refuse(name, typesHint(*this, name));
    auto dialog = basePopWindow::create<newColumnSetting>(*this, s.columns, *types);
    dialog->wait();
    zlog::info("增改一列的条件为：" + printedAnswer(dialog->result));
    if (!dialog->result || !stillListed(name)) return;
    const NewColumnRequest request = *dialog->result;
    OperationResult r = engineCall(name, [&] { return mycsv->NewColumn(name, request); });
    // Success here is OK_Command, not the OK that the pattern commands test. Other kinds keep the
    // engine's status. For a newcolumnname of total, the text ends in total and a line end.
    if (r.kind == ResultKind::OK_Command)
        r.status = getLanguageWord("Status_Result", "new_column_result", "新列增加操作成功，列名为:") +
                   request.newcolumnname + "\n";
    routeInPlace(name, r);
}

void GuiPandasDataCreator::PandasEditRow(const Selection& s) {
    const std::string& name = s.frame;
    const auto types = mycsv->columnTypes(name);
    if (!types) return refuse(name, typesHint(*this, name));
    // The dialog receives a callback that reads a row's cells by number, so the lambda holds
    // copies of the engine pointer and the name rather than references to this method's variables.
    CsvCore* engine = mycsv;
    auto dialog = basePopWindow::create<editRowSetting>(
        *this, name, *types, [engine, name](const ParamValue& n) { return engine->rowCells(name, n); });
    dialog->wait();
    zlog::info("增加新行的结果为：" + printedAnswer(dialog->result));
    if (!dialog->result || !stillListed(name)) return;
    const EditRowRequest request = *dialog->result;
    OperationResult r = engineCall(name, [&] { return mycsv->EditRow(name, request); });
    if (r.kind == ResultKind::OK_Command)
        r.status = getLanguageWord("Status_Result", "edit_row_result_command", "编辑记录操作成功，序号为：") +
                   request.row_text + "\n";
    routeInPlace(name, r);
}

void GuiPandasDataCreator::RenameColumns(const Selection& s) {
    const std::string& name = s.frame;
    if (s.columns.empty())
        return refuse(name, getLanguageWord("Status", "rename_hint", "请选择需要修改名称的列名（可以多个）！"));
    auto dialog = basePopWindow::create<renameColumnsSetting>(*this, s.columns, mycsv->columnLabels(name));
    dialog->wait();
    zlog::info("修改文件参数为：" +
               (dialog->result ? printed(ParamValue(dialog->result->name_dicts)) : std::string("{}")));
    // A cancelled or closed dialog renames nothing and reports nothing.
    if (!dialog->result || !stillListed(name)) return;
    const RenameRequest request = *dialog->result;
    routeInPlace(name, engineCall(name, [&] { return mycsv->RenameColumns(name, request); }));
}

// Turns the one dialog answer into a series of engine commands and folds their results into a
// single one. The types are not read first, so there is no typesHint refusal here.
void GuiPandasDataCreator::RetypeColumns(const Selection& s) {
    const std::string& name = s.frame;
    if (s.columns.empty())
        return refuse(name, getLanguageWord("Status", "retype_hint", "请选择需要修改类型的列名（可以多个）！"));
    auto dialog = basePopWindow::create<retypeColumnsSetting>(*this, s.columns);
    dialog->wait();
    zlog::info("修改文件参数为：" + printedAnswer(dialog->result));
    if (!dialog->result || !stillListed(name)) return;
    const RetypeRequest request = *dialog->result;

    // One statement per column; a failure does not stop the others, and the
    // answers fold into one result shown once at the end.
    OperationResult combined = opresult::make(ResultKind::OK_Command, "");
    const std::string done = getLanguageWord("Status_Result", "retype_column_result", "修改列类型操作成功，列名为:");
    const std::string typed = getLanguageWord("Status_Result", "retype_column_result_1", "修改类型为:");
    // c_str, column_name and column_type are parallel: index i means the same column in the three,
    // so they must have equal length. With no statements the loop is skipped and an OK_Command
    // result with an empty status is routed.
    for (std::size_t i = 0; i < request.c_str.size(); ++i) {
        const CommandRequest statement = request.statement(i);
        const OperationResult r = engineCall(name, [&] { return mycsv->runCommand(name, statement); });
        if (r.kind == ResultKind::OK_Command) {
            combined.status += done + request.column_name[i].text() + ", " + typed + request.column_type[i] + "\n";
        } else {
            // A failure marks the whole result, and a later success does not reset it; of several
            // failures the last one's kind stays. Success, failure, success gives the failure's
            // kind with the three status texts in order.
            combined.kind = r.kind;
            combined.status += r.status;
        }
        // The latest answer that carries info wins; one without it leaves the earlier info in
        // place.
        if (r.hasInfo()) combined.info = r.info;
    }
    routeInPlace(name, combined);
}
