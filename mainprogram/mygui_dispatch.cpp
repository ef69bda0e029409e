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

const std::vector<std::pair<std::string, std::string>>& myGUI::dispatchNames() {
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"AboutMe", "About"},
        {"License", "License"},
        {"MySite", "popMySite"},
        {"MyAD", "MyAD"},
        {"HealthGroup", "HealthGroup"},
        {"Support", "Support"},
        {"Support_Exit", "Support_Exit"},
        {"OpenFiles", "OpenFiles"},
        {"OpenConcatFiles", "OpenConcatFiles"},
        {"CloseFile", "CloseFile"},
        {"CloseAllFiles", "CloseAllFiles"},
        {"SaveFile", "SaveFile"},
        {"AdvancedSaveFile", "AdvancedSaveFile"},
        {"ModifyFileName", "ModifyFileName"},
        {"SplitFile", "SplitFile"},
        {"PandasRowsSelectedOut", "PandasRowsSelectedOut"},
        {"PandasDefaultShow", "PandasDefaultShow"},
        {"PandasAllShow", "PandasAllShow"},
        {"PandasPageShow", "PandasPageShow"},
        {"PandasPageShowPre", "PandasPageShowPre"},
        {"PandasPageShowAfter", "PandasPageShowAfter"},
        {"PandasColumnsSelectedOut", "PandasColumnsSelectedOut"},
        {"PandasBasic", "PandasBasic"},
        {"PandasRapidDescribe", "PandasRapidDescribe"},
        {"PandasSort", "SortbyValue"},
        {"PandasSwapTwoColumns", "SwapTwoColumns"},
        {"PandasDelColumns", "DelColumns"},
        {"PandasRenameColumns", "RenameColumns"},
        {"PandasRetypeColumns", "RetypeColumns"},
        {"PandasGroupbyKeys", "GroupbyKeys"},
        {"PandasConcatDFs", "PandasConcatDFs"},
        {"PandasMergeDFs", "PandasMergeDFs"},
        {"PandasPivotTable", "PandasPivotTable"},
        {"PandasDropDuplicates", "PandasDropDuplicates"},
        {"PandasFindDuplicated", "PandasFindDuplicated"},
        {"PandasSelect", "PandasSelect"},
        {"PandasNewColumn", "PandasNewColumn"},
        {"PandasEditRow", "PandasEditRow"},
        {"VaexPlot1d", "VaexPlot1d"},
        {"VaexPlot2d", "VaexPlot2d"},
        {"SuperFilter", "SuperFilter"},
        {"SuperGet", "SuperGet"},
        {"SuperReplace", "SuperReplace"},
        {"SuperMapping", "SuperMapping"},
        {"runPandasCommand", "runPandasCommand"},
        {"runToolsCommand", "runToolsCommand"},
    };
    return names;
}

std::map<std::string, CommandMethod> myGUI::SwitchFunctions() const {
    if (!interface) throw std::logic_error("no controller attached to the main window");
    const auto& offered = interface->methods();
    std::map<std::string, CommandMethod> table;
    for (const auto& [key, method] : dispatchNames()) {
        auto it = offered.find(method);
        if (it != offered.end()) table.emplace(key, it->second);
    }
    return table;
}

namespace {

std::string printed(const DispatchArg& a) {
    if (const auto* s = std::get_if<std::string>(&a)) return *s;
    if (const auto* l = std::get_if<py::list>(&a)) return pyhost::repr(*l);
    const ordered_json* j = std::get<ordered_json*>(a);
    return j ? j->dump(-1, ' ', false, ordered_json::error_handler_t::replace) : "None";
}

[[noreturn]] void badArguments(const std::string& funcname, size_t expected, const std::vector<DispatchArg>& params) {
    throw std::invalid_argument(funcname + "() takes " + std::to_string(expected) + " arguments of its own kind (" +
                                std::to_string(params.size()) + " given)");
}

const std::string& text(const std::string& funcname, size_t expected, const std::vector<DispatchArg>& params,
                        size_t i) {
    const auto* s = std::get_if<std::string>(&params[i]);
    if (!s) badArguments(funcname, expected, params);
    return *s;
}

const py::list& columnList(const std::string& funcname, size_t expected, const std::vector<DispatchArg>& params,
                           size_t i) {
    const auto* l = std::get_if<py::list>(&params[i]);
    if (!l) badArguments(funcname, expected, params);
    return *l;
}

}  // namespace

std::optional<bool> myGUI::CreatorInterface(const std::string& funcname, std::vector<DispatchArg> params) {
    // One command at a time: none starts while an engine operation runs.
    if (enginecall::busy()) {
        zlog::info("引擎操作进行中，命令未执行：" + funcname);
        return std::nullopt;
    }
    auto table = SwitchFunctions();
    for (const auto& p : params) zlog::info("CreatorInterface收到的参数为：" + printed(p));
    auto it = table.find(funcname);
    if (it == table.end()) {
        zlog::warning("没找到GuiPandasDataCreator的方法，错误关键字为：'" + funcname + "'");
        if (!open_Status.empty())
            tk::Interp::get().tryCall({open_Status, "insert", "insert", ">>>'" + funcname + "'\n\n"});
        return std::nullopt;
    }
    const std::string& f = funcname;
    const auto& P = params;
    // The method's shape fixes its arguments; a call of another shape is the
    // caller's error and ends the click with the error on standard error.
    return std::visit(
        [&](const auto& m) -> std::optional<bool> {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, command_shape::NoArgs>) {
                if (!P.empty()) badArguments(f, 0, P);
                m();
                return std::nullopt;
            } else if constexpr (std::is_same_v<M, command_shape::Data>) {
                if (P.size() != 3) badArguments(f, 3, P);
                m(text(f, 3, P, 0), text(f, 3, P, 1), columnList(f, 3, P, 2));
                return std::nullopt;
            } else if constexpr (std::is_same_v<M, command_shape::Rename>) {
                if (P.size() != 2) badArguments(f, 2, P);
                return m(text(f, 2, P, 0), text(f, 2, P, 1));
            } else if constexpr (std::is_same_v<M, command_shape::Command>) {
                if (P.size() != 5) badArguments(f, 5, P);
                m(text(f, 5, P, 0), text(f, 5, P, 1), columnList(f, 5, P, 2), text(f, 5, P, 3), text(f, 5, P, 4));
                return std::nullopt;
            } else {
                if (P.size() != 4) badArguments(f, 4, P);
                auto* const* entry = std::get_if<ordered_json*>(&P[3]);
                if (!entry || !*entry) badArguments(f, 4, P);
                m(text(f, 4, P, 0), text(f, 4, P, 1), columnList(f, 4, P, 2), **entry);
                return std::nullopt;
            }
        },
        it->second);
}

std::optional<std::vector<DispatchArg>> myGUI::selectionArguments() {
    auto names = getSelectedFilenames();
    if (names.empty()) {
        msgbox::error(root, getLanguageWord("Pop_Hints", "open_error_title", "错误"),
                      getLanguageWord("Pop_Hints", "open_error_hint", "请选择文件"));
        return std::nullopt;
    }
    const std::string name = names.front();
    std::string rows = getSelectedRows(name);
    py::list columns = getSelectedColumns(name);
    return std::vector<DispatchArg>{name, rows, columns};
}

void myGUI::FunctionButtonsClick(const std::string& funname) {
    auto args = selectionArguments();
    if (!args) return;
    CreatorInterface(funname, std::move(*args));
}

void myGUI::CommandButtonsClick(const std::string& funname, const std::string& c, const std::string& t) {
    auto args = selectionArguments();
    if (!args) return;
    args->push_back(c);
    args->push_back(t);
    CreatorInterface(funname, std::move(*args));
}

void myGUI::ToolsButtonsClick(const std::string& funname, ordered_json& params_dict) {
    auto args = selectionArguments();
    if (!args) return;
    args->push_back(&params_dict);
    CreatorInterface(funname, std::move(*args));
}
