// The pattern filter, extract and replace commands, the fuzzy mapping, and the
// pattern-tool link of the pattern dialogs.
#include "mainprogram/controller.h"
#include "mainprogram/filedatas.h"
#include "mainprogram/mygui.h"
#include "mycore/CsvCore.h"
#include "mymodule/poppatterns.h"
#include "myregex/regex_server.h"
#include "myutil/browser.h"
#include "myutil/log.h"
#include "myutil/msgbox.h"

namespace {

// What tells the three pattern commands apart.
struct PatternCommand {
    patterns::Kind kind;
    const char* logPrefix;
    const char* successKey;
    const char* successDefault;
    // A member pointer lets one call expression serve the three commands, so an engine method
    // added here must take the same two arguments and return an OperationResult.
    OperationResult (CsvCore::*operation)(const std::string&, const PatternParams&);
};

const PatternCommand kFilter{patterns::Kind::Filter, "筛选的条件为：", "super_filter_result",
                             "超级筛选操作成功，结果保存在本表新列中，真为True，假为False，列名为：",
                             &CsvCore::SuperFilter};
const PatternCommand kGet{patterns::Kind::Get, "超级抽取的条件为：", "super_get_result",
                          "超级抽取操作成功，结果保存在本表新列中，列名为：", &CsvCore::SuperGet};
const PatternCommand kReplace{patterns::Kind::Replace, "超级替换的条件为：", "super_replace_result",
                              "超级替换操作成功，结果保存在本表新列中，列名为：", &CsvCore::SuperReplace};

}  // namespace

// Runs one pattern command from column types to status text; the constants chosen by which supply
// whatever differs between the three.
void GuiPandasDataCreator::runPatternCommand(const Selection& s, const PatternCommandKind which) {
    // Whatever is neither Filter nor Get falls through to kReplace, so a further command kind
    // needs its own branch here.
    const PatternCommand& c = which == PatternCommandKind::Filter ? kFilter
                              : which == PatternCommandKind::Get  ? kGet
                                                                  : kReplace;
    const std::string& name = s.frame;

    // The frame's columns with their types, from the engine; none when it
    // cannot give them. The dialogs read only the columns.
    const auto typeList = mycsv->columnTypes(name);
    if (!typeList) {
        refuse(name, name +
                         getLanguageWord("Status", "getdtypes_hint",
                                         "获取各列的类型时出错，请检查各列的数据，请删除出错的列！") +
                         "\n");
        return;
    }
    ColumnLabels types;
    for (const auto& column : *typeList) types.push_back(column.label);

    // The base pointer lets the steps after the switch treat the three dialogs alike. It starts
    // null, so a kind without a case would reach dialog->wait() with nothing to call it on.
    std::shared_ptr<PatternDialog> dialog;
    switch (c.kind) {
        case patterns::Kind::Filter:
            dialog = basePopWindow::create<superFilterSetting>(*this, s.columns, types, mygui->regex_map);
            break;
        case patterns::Kind::Get:
            dialog = basePopWindow::create<superGetSetting>(*this, s.columns, types, mygui->regex_map);
            break;
        case patterns::Kind::Replace:
            dialog = basePopWindow::create<superReplaceSetting>(*this, s.columns, types, mygui->regex_map);
            break;
    }
    dialog->wait();
    // Logged before the cancel check, so a dialog closed without an answer still leaves a line,
    // ending in {}.
    zlog::info(c.logPrefix + (dialog->result ? printed(dialog->result->params()) : std::string("{}")));
    if (!dialog->result) return;
    // Closed while its dialog was open: nothing to work on, nothing to show.
    if (!stillListed(name)) return;

    // The parentheses round mycsv->*c.operation are required, because a function call binds
    // tighter than ->*.
    OperationResult r = engineCall(name, [&] { return (mycsv->*c.operation)(name, *dialog->result); });
    // Other result kinds keep the status the engine gave. With a result_name of r1, the success
    // text is followed by r1 and a line end.
    if (r.kind == ResultKind::OK)
        r.status = getLanguageWord("Status_Result", c.successKey, c.successDefault) + dialog->result->result_name +
                   "\n";
    routeInPlace(name, r);
}

void GuiPandasDataCreator::SuperFilter(const Selection& s) { runPatternCommand(s, PatternCommandKind::Filter); }
void GuiPandasDataCreator::SuperGet(const Selection& s) { runPatternCommand(s, PatternCommandKind::Get); }
void GuiPandasDataCreator::SuperReplace(const Selection& s) { runPatternCommand(s, PatternCommandKind::Replace); }

void GuiPandasDataCreator::SuperMapping(const Selection& s) {
    const std::string& name = s.frame;
    if (s.columns.size() < 2) {
        const std::string title = getLanguageWord("Pop_Window", "super_mapping_hint", "功能提示");
        const std::string text = getLanguageWord(
            "Pop_Window", "super_mapping_hint_1",
            "请选择两列，功能为：根据两列字符串数据的相似度，将第一列的数据归到第二列，返回结果。");
        msgbox::info(parentWindow(), title, text);
        return;
    }
    // The order of selection matters: the first column's values are matched to the second's. With
    // A, B and C selected, A and B are used and C is ignored.
    MappingRequest request{labelParam(s.columns[0]), labelParam(s.columns[1])};
    OperationResult r = engineCall(name, [&] { return mycsv->SuperMapping(name, request); });
    // The column name is written into this text, not taken from the result, so it has to change
    // together with the name the engine gives the column.
    if (r.kind == ResultKind::OK)
        r.status = getLanguageWord("Status_Result", "super_mapping_result",
                                   "超级替映射作成功，结果保存在本表新列中，列名为：") +
                   "__SimilarStr__\n";
    routeInPlace(name, r);
}

void GuiPandasDataCreator::jumpRegexServer() {
    // Port 0 is passed while there is no main window object to ask.
    const int port = mygui ? mygui->regex_port : 0;
    // The browser's answer is not looked at: the dialog stays as it is.
    browser::open(regexEditorUrl(regexLocalServer, languageIndex(), port));
}
