// Building the command text of a catalogue tool: its column and row
// placeholders, and the place where the parameter form's text goes.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "myutil/dict_save_and_load.h"

namespace toolcommand {

// The column placeholders of a "Column" tool, in the order they are filled;
// each stands for the whole Column list.
inline constexpr const char* kColumnPlaceholders[] = {
    R"(["column_name"])", R"(["column_name1"])", R"(["column_name2"])", R"(["column_name1","column_name2"])",
    R"(["column_name1,column_name2"])"};
// The row placeholder of a "Row" tool.
inline constexpr const char* kRowPlaceholder = "[:]";

// "[:]" for an empty Rows text, else "[" + rows + "]".
std::string rowIndexer(const std::string& rows);

// Fills the placeholders that belong to type ("Column": columnText for each
// column placeholder; "Row": the row indexer of rows for "[:]"; other types:
// nothing), first in the command, then in the value of every parameter. A
// value that is not a text holds no placeholder and stays as it is.
// Each text is filled in one scan from its start: what has been put in is
// never searched again, so a column name that holds a placeholder text stays
// inside its quotes.
void fillPlaceholders(std::string& command, ordered_json& params, const std::string& type,
                      const std::string& columnText, const std::string& rows);

// Where the parameter text goes, as [begin, end) of the command: when the
// command holds "{", the brace pair that closes first, braces included;
// otherwise the inside of the parenthesis pair that closes first, without the
// blanks at its ends. A closing bracket before any opening one is not a pair
// and is passed over. Nothing when no pair closes.
std::optional<std::pair<size_t, size_t>> parameterSpan(const std::string& command);

// The command with the parameter text in its span. An empty parameter text,
// or a command without a span, leaves the command as it is. The text goes
// exactly where the span is, also when the span is empty ("()") or its text
// occurs earlier in the command.
std::string splice(const std::string& command, const std::string& ptext);

// The command that runs: the tool's template with its placeholders filled
// (as fillPlaceholders does) and the parameter text in its span (as splice
// does). The span is looked for in the template, never in the column or row
// text: a bracket inside a column name does not move it.
std::string finish(const std::string& templ, const std::string& ptext, const std::string& type,
                   const std::string& columnText, const std::string& rows);

}  // namespace toolcommand
