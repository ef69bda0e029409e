// Every user action reaches the controller by name: the dispatch table, the
// dispatcher and the three click routers.
#include <stdexcept>
#include <utility>

#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "mymodule/enginecall.h"
#include "myutil/log.h"
#include "myutil/msgbox.h"
#include "myutil/tk.h"

namespace {

// What a command takes from the dispatcher's arguments, in this order:
//   Nothing         nothing
//   FrameSelection  frame, Rows text, ticked columns
//   Rename          frame, new name
//   Command         frame, Rows text, ticked columns, command text, run type
//   Tool            frame, Rows text, ticked columns, catalogue tool entry
enum class Args { Nothing, FrameSelection, Rename, Command, Tool };

// The key is what a user action sends, the method is the name looked up among those the controller
// offers. They can differ: "PandasSort" runs "SortbyValue". The args value decides how selectionOf
// checks and unpacks the arguments.
struct DispatchEntry {
    const char* key;
    const char* method;
    Args args;
};

// The dispatch table: every command key the window knows, in table order.
const DispatchEntry kDispatch[] = {
        {"AboutMe", "About", Args::Nothing},
        {"License", "License", Args::Nothing},
        {"MySite", "popMySite", Args::Nothing},
        {"MyAD", "MyAD", Args::Nothing},
        {"HealthGroup", "HealthGroup", Args::Nothing},
        {"Support", "Support", Args::Nothing},
        {"Support_Exit", "Support_Exit", Args::Nothing},
        {"OpenFiles", "OpenFiles", Args::Nothing},
        {"OpenConcatFiles", "OpenConcatFiles", Args::Nothing},
        {"CloseFile", "CloseFile", Args::FrameSelection},
        {"CloseAllFiles", "CloseAllFiles", Args::FrameSelection},
        {"SaveFile", "SaveFile", Args::FrameSelection},
        {"AdvancedSaveFile", "AdvancedSaveFile", Args::FrameSelection},
        {"ModifyFileName", "ModifyFileName", Args::Rename},
        {"SplitFile", "SplitFile", Args::Nothing},
        {"PandasRowsSelectedOut", "PandasRowsSelectedOut", Args::FrameSelection},
        {"PandasDefaultShow", "PandasDefaultShow", Args::FrameSelection},
        {"PandasAllShow", "PandasAllShow", Args::FrameSelection},
        {"PandasPageShow", "PandasPageShow", Args::FrameSelection},
        {"PandasPageShowPre", "PandasPageShowPre", Args::FrameSelection},
        {"PandasPageShowAfter", "PandasPageShowAfter", Args::FrameSelection},
        {"PandasColumnsSelectedOut", "PandasColumnsSelectedOut", Args::FrameSelection},
        {"PandasBasic", "PandasBasic", Args::FrameSelection},
        {"PandasRapidDescribe", "PandasRapidDescribe", Args::FrameSelection},
        {"PandasSort", "SortbyValue", Args::FrameSelection},
        {"PandasSwapTwoColumns", "SwapTwoColumns", Args::FrameSelection},
        {"PandasDelColumns", "DelColumns", Args::FrameSelection},
        {"PandasRenameColumns", "RenameColumns", Args::FrameSelection},
        {"PandasRetypeColumns", "RetypeColumns", Args::FrameSelection},
        {"PandasGroupbyKeys", "GroupbyKeys", Args::FrameSelection},
        {"PandasConcatDFs", "PandasConcatDFs", Args::FrameSelection},
        {"PandasMergeDFs", "PandasMergeDFs", Args::FrameSelection},
        {"PandasPivotTable", "PandasPivotTable", Args::FrameSelection},
        {"PandasDropDuplicates", "PandasDropDuplicates", Args::FrameSelection},
        {"PandasFindDuplicated", "PandasFindDuplicated", Args::FrameSelection},
        {"PandasSelect", "PandasSelect", Args::FrameSelection},
        {"PandasNewColumn", "PandasNewColumn", Args::FrameSelection},
        {"PandasEditRow", "PandasEditRow", Args::FrameSelection},
        {"VaexPlot1d", "VaexPlot1d", Args::FrameSelection},
        {"VaexPlot2d", "VaexPlot2d", Args::FrameSelection},
        {"SuperFilter", "SuperFilter", Args::FrameSelection},
        {"SuperGet", "SuperGet", Args::FrameSelection},
        {"SuperReplace", "SuperReplace", Args::FrameSelection},
        {"SuperMapping", "SuperMapping", Args::FrameSelection},
        {"runPandasCommand", "runPandasCommand", Args::Command},
        {"runToolsCommand", "runToolsCommand", Args::Tool},
};

// The table by key, built once.
const std::map<std::string, const DispatchEntry*>& dispatchByKey() {
    // The map holds pointers into kDispatch, which lives as long as the program, so they stay
    // valid. Keys must be unique, because emplace would keep the first entry and silently ignore a
    // later one.
    static const std::map<std::string, const DispatchEntry*> byKey = [] {
        std::map<std::string, const DispatchEntry*> m;
        for (const auto& e : kDispatch) m.emplace(e.key, &e);
        return m;
    }();
    return byKey;
}

}  // namespace

// Pairs of key and method in table order, not sorted as in the map by key. The list is built on
// the first call, and the returned reference stays valid afterwards.
const std::vector<std::pair<std::string, std::string>>& myGUI::dispatchNames() {
    static const std::vector<std::pair<std::string, std::string>> names = [] {
        std::vector<std::pair<std::string, std::string>> v;
        for (const auto& e : kDispatch) v.emplace_back(e.key, e.method);
        return v;
    }();
    return names;
}

// Joins the table with the methods the attached controller offers now. An entry whose method is
// not offered is left out rather than reported, so the result can be smaller than the table. It is
// built anew on each call and needs a controller.
std::map<std::string, CommandMethod> myGUI::SwitchFunctions() const {
    if (!interface) throw std::logic_error("no controller attached to the main window");
    const auto& offered = interface->methods();
    std::map<std::string, CommandMethod> table;
    for (const auto& e : kDispatch) {
        auto it = offered.find(e.method);
        if (it != offered.end()) table.emplace(e.key, it->second);
    }
    return table;
}

namespace {

std::string printed(const DispatchArg& a) {
    if (const auto* s = std::get_if<std::string>(&a)) return *s;
    if (const auto* l = std::get_if<ColumnLabels>(&a)) return printed(*l);
    const ordered_json* j = std::get<ordered_json*>(a);
    // A null entry prints as None. The dump is a single line, and invalid UTF-8 is replaced
    // instead of throwing, so writing the log cannot stop a command because of a badly encoded
    // entry.
    return j ? j->dump(-1, ' ', false, ordered_json::error_handler_t::replace) : "None";
}

// Serves both a wrong count and a wrong type, so the two numbers in the message may be equal. It
// never returns, which lets the callers use the checked pointer straight after their test.
[[noreturn]] void badArguments(const std::string& funcname, size_t expected, const std::vector<DispatchArg>& params) {
    throw std::invalid_argument(funcname + "() takes " + std::to_string(expected) + " arguments of its own kind (" +
                                std::to_string(params.size()) + " given)");
}

// The index is not checked here, so the caller must have compared the count first. The returned
// reference points into params and lives only as long as that list.
const std::string& text(const std::string& funcname, size_t expected, const std::vector<DispatchArg>& params,
                        size_t i) {
    const auto* s = std::get_if<std::string>(&params[i]);
    if (!s) badArguments(funcname, expected, params);
    return *s;
}

const ColumnLabels& columnList(const std::string& funcname, size_t expected, const std::vector<DispatchArg>& params,
                               size_t i) {
    const auto* l = std::get_if<ColumnLabels>(&params[i]);
    if (!l) badArguments(funcname, expected, params);
    return *l;
}

// The selection the arguments give for a command taking args; throws
// std::invalid_argument when they are not of that kind.
Selection selectionOf(const std::string& f, Args args, const std::vector<DispatchArg>& P) {
    // Fields that the command's kind does not use keep their initial values.
    Selection s;
    switch (args) {
        case Args::Nothing:
            // Such a command must be sent with an empty list. The three arguments that
            // selectionArguments supplies would be rejected here.
            if (!P.empty()) badArguments(f, 0, P);
            break;
        case Args::Rename:
            if (P.size() != 2) badArguments(f, 2, P);
            s.frame = text(f, 2, P, 0);
            s.to_name = text(f, 2, P, 1);
            break;
        case Args::FrameSelection:
        case Args::Command:
        case Args::Tool: {
            // Three kinds share the first three arguments and differ in what follows: a Command
            // adds its text and run type, making 5, and a Tool adds its entry, making 4. The count
            // is tested before any element is read.
            const size_t n = args == Args::FrameSelection ? 3 : args == Args::Command ? 5 : 4;
            if (P.size() != n) badArguments(f, n, P);
            s.frame = text(f, n, P, 0);
            s.rows = text(f, n, P, 1);
            s.columns = columnList(f, n, P, 2);
            if (args == Args::Command) {
                s.command = text(f, n, P, 3);
                s.run_type = text(f, n, P, 4);
            } else if (args == Args::Tool) {
                auto* const* entry = std::get_if<ordered_json*>(&P[3]);
                // Two cases are refused: the argument is not an entry pointer at all, or it is one
                // but null. A Tool method therefore never starts without an entry.
                if (!entry || !*entry) badArguments(f, n, P);
                s.tool = *entry;
            }
            break;
        }
    }
    return s;
}

}  // namespace

// Runs one command by key and returns nothing if it did not run, either because the engine is busy
// or because the key or its method is unknown. A missing controller or unsuitable arguments throw
// instead. The busy test comes first, so a refused command does not even log its arguments.
std::optional<bool> myGUI::CreatorInterface(const std::string& funcname, std::vector<DispatchArg> params) {
    // One command at a time: none starts while an engine operation runs.
    if (enginecall::busy()) {
        zlog::info("引擎操作进行中，命令未执行：" + funcname);
        return std::nullopt;
    }
    if (!interface) throw std::logic_error("no controller attached to the main window");
    for (const auto& p : params) zlog::info("CreatorInterface收到的参数为：" + printed(p));
    const auto& byKey = dispatchByKey();
    const auto entry = byKey.find(funcname);
    const auto& offered = interface->methods();
    // An unknown key and a method the controller does not offer both end as offered.end(), so one
    // test covers them. Past that test entry is known to be valid, which the use of its args
    // further down relies on.
    const auto method = entry == byKey.end() ? offered.end() : offered.find(entry->second->method);
    if (method == offered.end()) {
        zlog::warning("没找到GuiPandasDataCreator的方法，错误关键字为：'" + funcname + "'");
        // The status widget's name may still be empty, and then the unknown key is reported in the
        // log only.
        if (!open_Status.empty())
            tk::Interp::get().tryCall({open_Status, "insert", "insert", ">>>'" + funcname + "'\n\n"});
        return std::nullopt;
    }
    // The command's kind fixes its arguments; a call of another kind is the
    // caller's error and ends the click with the error on standard error.
    const Selection selection = selectionOf(funcname, entry->second->args, params);
    method->second(selection);
    // Read only after the method has returned, so the caller gets the value as the command left
    // it.
    return selection.renamed;
}

// Collects the three leading arguments in the order selectionOf expects: frame, rows text,
// columns. With no file selected it shows the error itself and returns nothing, so the click
// routers just stop.
std::optional<std::vector<DispatchArg>> myGUI::selectionArguments() {
    auto names = getSelectedFilenames();
    if (names.empty()) {
        msgbox::error(root, getLanguageWord("Pop_Hints", "open_error_title", "错误"),
                      getLanguageWord("Pop_Hints", "open_error_hint", "请选择文件"));
        return std::nullopt;
    }
    // With several files selected, only the first is used, and rows and columns are asked for that
    // same name.
    const std::string name = names.front();
    std::string rows = getSelectedRows(name);
    ColumnLabels columns = getSelectedColumns(name);
    return std::vector<DispatchArg>{name, rows, columns};
}

// Fits the commands of kind FrameSelection, which take exactly the three collected arguments. The
// dispatcher's result is not used.
void myGUI::FunctionButtonsClick(const std::string& funname) {
    auto args = selectionArguments();
    if (!args) return;
    CreatorInterface(funname, std::move(*args));
}

void myGUI::CommandButtonsClick(const std::string& funname, const std::string& c, const std::string& t) {
    auto args = selectionArguments();
    if (!args) return;
    // The order counts: selectionOf reads index 3 as the command text and index 4 as the run type.
    // Both are strings, so swapping them would pass its checks unnoticed.
    args->push_back(c);
    args->push_back(t);
    CreatorInterface(funname, std::move(*args));
}

void myGUI::ToolsButtonsClick(const std::string& funname, ordered_json& params_dict) {
    auto args = selectionArguments();
    if (!args) return;
    // Passes the address of the caller's entry, not a copy, so the entry must stay alive until the
    // dispatcher returns. The alternative is named explicitly so that the argument is stored as an
    // entry pointer.
    args->emplace_back(std::in_place_type<ordered_json*>, &params_dict);
    CreatorInterface(funname, std::move(*args));
}
