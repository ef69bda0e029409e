// Typed commands and catalogue tools.
#include "mainprogram/controller.h"
#include "mainprogram/filedatas.h"
#include "mainprogram/mygui.h"
#include "mainprogram/toolcommand.h"
#include "mycore/CsvCore.h"
#include "mymodule/mergepopwindow.h"
#include "myutil/log.h"

namespace toolcommand {

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    if (what.empty()) return text;
    size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::string::npos) {
        text.replace(pos, what.size(), with);
        pos += with.size();
    }
    return text;
}

std::string rowIndexer(const std::string& rows) { return rows.empty() ? std::string("[:]") : "[" + rows + "]"; }

void fillPlaceholders(std::string& command, ordered_json& params, const std::string& type,
                      const std::string& columnText, const std::string& rows) {
    auto fill = [&](const std::string& placeholder, const std::string& with) {
        command = replaceAll(command, placeholder, with);
        if (!params.is_object()) return;
        for (auto& [name, param] : params.items()) {
            (void)name;
            if (param.is_object() && param.contains("value") && param["value"].is_string())
                param["value"] = replaceAll(param["value"].get<std::string>(), placeholder, with);
        }
    };
    if (type == "Column") {
        for (const char* placeholder : kColumnPlaceholders) fill(placeholder, columnText);
    } else if (type == "Row") {
        fill(kRowPlaceholder, rowIndexer(rows));
    }
}

std::optional<std::pair<size_t, size_t>> parameterSpan(const std::string& command) {
    const bool braces = command.find('{') != std::string::npos;
    const char open = braces ? '{' : '(';
    const char close = braces ? '}' : ')';
    std::optional<size_t> begin;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] == open) {
            begin = i;  // a later opening bracket wins: the pair that closes first
        } else if (command[i] == close && begin) {
            if (braces) return std::make_pair(*begin, i + 1);
            size_t b = *begin + 1, e = i;
            auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; };
            while (b < e && blank(command[b])) ++b;
            while (e > b && blank(command[e - 1])) --e;
            return std::make_pair(b, e);
        }
    }
    return std::nullopt;
}

std::string splice(const std::string& command, const std::string& ptext) {
    if (ptext.empty()) return command;
    auto span = parameterSpan(command);
    if (!span) return command;
    return command.substr(0, span->first) + ptext + command.substr(span->second);
}

}  // namespace toolcommand

void GuiPandasDataCreator::runPandasCommand(const std::string& name, const std::string&, const py::list&,
                                            const std::string& c, const std::string& t) {
    py::dict params;
    params["c_str"] = c;
    params["key_replace"] = "df";
    params["run_type"] = t;
    routeNewFrame(name, engineCall(name, [&] { return mycsv->runCommand(name, params); }));
}

namespace {

std::string textOf(const ordered_json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

void GuiPandasDataCreator::runToolsCommand(const std::string& name, const std::string& rows,
                                           const py::list& columns, ordered_json& params_dict) {
    const ordered_json& entry = params_dict;  // the catalogue's own entry: only read

    // 1. the label, by the interface language's name, else the entry's key
    std::string label;
    const auto names = entry.find("Name");
    if (names != entry.end() && names->is_object() && names->contains(mygui->ui_language_name) &&
        (*names)[mygui->ui_language_name].is_string())
        label = (*names)[mygui->ui_language_name].get<std::string>();
    else
        label = textOf(entry.at("Key_Name"));

    // 2. the working copies
    std::string command = textOf(entry.at("Command"));
    const std::string type = textOf(entry.at("Type"));
    ordered_json params = entry.at("Params");
    const ordered_json& note = entry.at("Note");

    // 3. the run type under this engine
    const ordered_json& runTypes = entry.at("Excute_type");
    if (!runTypes.is_object() || !runTypes.contains(mygui->core)) {
        routeInPlace(name, opresult::exception(
                               name +
                               getLanguageWord("Status", "tools_no_support_core_hint", "此方法不适合当前的核心！") +
                               "\n"));
        return;
    }
    const std::string runType = textOf(runTypes[mygui->core]);

    // 4. the placeholders
    if (type == "Column" && py::len(columns) == 0) {
        refuse(name, getLanguageWord("Status", "column_tools_hint", "请选择需要操作的列名！"));
        return;
    }
    toolcommand::fillPlaceholders(command, params, type, pyhost::repr(columns), rows);

    // 5-7. the parameters
    auto form = basePopWindow::create<toolsParamsSetting>(*this, command, params, note);
    form->wait();
    const std::string ptext = pyhost::str(form->info);
    zlog::info("ToolsCommand参数组装为字符串：" + ptext);
    if (!form->answered()) return;

    // 8-10. the command run
    command = toolcommand::splice(command, ptext);
    zlog::info("ToolsCommand执行命令为：" + command);
    py::dict run;
    run["c_str"] = command;
    run["key_replace"] = "df";
    run["run_type"] = runType;
    run["to_filename_extend"] = label;
    routeNewFrame(name, engineCall(name, [&] { return mycsv->runCommand(name, run); }));
}
