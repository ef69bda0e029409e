// Typed commands and catalogue tools.
#include <string_view>

#include "mainprogram/controller.h"
#include "mainprogram/filedatas.h"
#include "mainprogram/mygui.h"
#include "mainprogram/toolcommand.h"
#include "mycore/CsvCore.h"
#include "mymodule/mergepopwindow.h"
#include "myutil/log.h"

namespace toolcommand {

std::string rowIndexer(const std::string& rows) { return rows.empty() ? std::string("[:]") : "[" + rows + "]"; }

namespace {

// text with every occurrence of a placeholder replaced by with, in one scan:
// what is put in is passed over, never searched. (No placeholder is the start
// of another, so at most one matches at any place.)
template <class Placeholders>
std::string fillText(const std::string& text, const Placeholders& placeholders, const std::string& with) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t matched = 0;
        for (const std::string_view placeholder : placeholders)
            if (text.compare(i, placeholder.size(), placeholder) == 0) {
                matched = placeholder.size();
                break;
            }
        if (matched) {
            out += with;
            i += matched;
        } else {
            out += text[i++];
        }
    }
    return out;
}

const char* const kRowPlaceholders[] = {kRowPlaceholder};

// The text filled as a tool of type fills it; other types fill nothing.
std::string fillByType(const std::string& text, const std::string& type, const std::string& columnText,
                       const std::string& rows) {
    if (type == "Column") return fillText(text, kColumnPlaceholders, columnText);
    if (type == "Row") return fillText(text, kRowPlaceholders, rowIndexer(rows));
    return text;
}

}  // namespace

void fillPlaceholders(std::string& command, ordered_json& params, const std::string& type,
                      const std::string& columnText, const std::string& rows) {
    command = fillByType(command, type, columnText, rows);
    if (!params.is_object()) return;
    for (auto& [name, param] : params.items()) {
        (void)name;
        if (param.is_object() && param.contains("value") && param["value"].is_string())
            param["value"] = fillByType(param["value"].get<std::string>(), type, columnText, rows);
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

std::string finish(const std::string& templ, const std::string& ptext, const std::string& type,
                   const std::string& columnText, const std::string& rows) {
    // No placeholder holds a bracket or a blank, so none crosses an end of
    // the span: filling the text on each side of it fills the whole.
    const auto span = ptext.empty() ? std::nullopt : parameterSpan(templ);
    if (!span) return fillByType(templ, type, columnText, rows);
    return fillByType(templ.substr(0, span->first), type, columnText, rows) + ptext +
           fillByType(templ.substr(span->second), type, columnText, rows);
}

}  // namespace toolcommand

void GuiPandasDataCreator::runPandasCommand(const Selection& s) {
    const std::string& name = s.frame;
    const std::string& c = s.command;
    const std::string& t = s.run_type;
    CommandRequest params;
    params.c_str = c;
    params.run_type = t;
    routeNewFrame(name, engineCall(name, [&] { return mycsv->runCommand(name, params); }));
}

namespace {

std::string textOf(const ordered_json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

void GuiPandasDataCreator::runToolsCommand(const Selection& s) {
    const std::string& name = s.frame;
    const std::string& rows = s.rows;
    const ColumnLabels& columns = s.columns;
    // the catalogue's own entry: only read
    const ordered_json& entry = *s.tool;

    // The label, by the interface language's name, else the entry's key.
    std::string label;
    const auto names = entry.find("Name");
    if (names != entry.end() && names->is_object() && names->contains(mygui->ui_language_name) &&
        (*names)[mygui->ui_language_name].is_string())
        label = (*names)[mygui->ui_language_name].get<std::string>();
    else
        label = textOf(entry.at("Key_Name"));

    // The working copies.
    const std::string templ = textOf(entry.at("Command"));
    std::string command = templ;
    const std::string type = textOf(entry.at("Type"));
    ordered_json params = entry.at("Params");
    const ordered_json& note = entry.at("Note");

    // The run type under this engine.
    const ordered_json& runTypes = entry.at("Excute_type");
    if (!runTypes.is_object() || !runTypes.contains(mygui->core)) {
        routeInPlace(name, opresult::exception(
                               name +
                               getLanguageWord("Status", "tools_no_support_core_hint", "此方法不适合当前的核心！") +
                               "\n"));
        return;
    }
    const std::string runType = textOf(runTypes[mygui->core]);

    // The placeholders.
    if (type == "Column" && columns.empty()) {
        refuse(name, getLanguageWord("Status", "column_tools_hint", "请选择需要操作的列名！"));
        return;
    }
    const std::string columnText = printed(columns);
    toolcommand::fillPlaceholders(command, params, type, columnText, rows);

    // The parameters, from the user.
    auto form = basePopWindow::create<toolsParamsSetting>(*this, command, params, note);
    form->wait();
    zlog::info("ToolsCommand参数组装为字符串：" + form->printedAnswer());
    if (!form->result) return;
    const std::string ptext = form->result->string.value_or("");

    // The command run.
    // from the template again: the span is never looked for in column text
    command = toolcommand::finish(templ, ptext, type, columnText, rows);
    zlog::info("ToolsCommand执行命令为：" + command);
    CommandRequest run;
    run.c_str = command;
    run.run_type = runType;
    run.to_filename_extend = label;
    routeNewFrame(name, engineCall(name, [&] { return mycsv->runCommand(name, run); }));
}
