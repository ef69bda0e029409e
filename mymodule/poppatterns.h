// The pattern filter, extract and replace dialogs: one condition row (result
// column, source column, operation, pattern and, by dialog, the separator or
// the replacement and the result kind), the catalogue of ready-made patterns
// (a pick puts its pattern into the pattern box), the pattern-tool button, and
// Cancel / OK.
//
// Everything a dialog decides without the toolkit is a plain function below
// (the code table of its choices, its answer from the texts the widgets read,
// the catalogue lines), so that it is tested without a display. The widgets
// only read and show texts; catalogue patterns (full of [ ] $ \ { }) reach
// them only as words of list-built commands, never as script.
//
// The answer: `result` holds the PatternParams after OK and stays empty after
// Cancel or the close box.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mycore/ColumnLabel.h"
#include "mycore/requests.h"
#include "mymodule/popwindow.h"
#include "myutil/dict_save_and_load.h"
#include "myutil/textlookup.h"

namespace patterns {

enum class Kind { Filter, Get, Replace };

// The code of a shown choice (the dialog's changeSet): a text, or nothing for
// the extract dialog's no-separator choice. Built from the current-language
// texts of the dialog's choices, so a picked choice gives the same code in
// either language; a text the table does not hold comes back unchanged.
std::optional<std::string> changeSet(Kind kind, const TextLookup& texts, const std::string& o);

// What the condition row's widgets read at OK, untrimmed.
struct RowTexts {
    std::string result_name;
    std::string column_name;
    std::string re_function;  // filter and extract
    std::string regex;
    std::string separators;     // extract
    std::string regex_replace;  // replace
    std::string replace_type;   // replace
};

// The dialog's answer for the texts the row reads. column_name goes as the
// offered label's own value when it is the text of one of `offered` (a
// numbered column stays a number), else as the text typed.
PatternParams answerOf(Kind kind, const TextLookup& texts, const RowTexts& row, const ColumnLabels& offered);

// The catalogue list: one line per entry in catalogue order ("Name => Note" in
// the interface language: "English" for language 1, "中文" for any other),
// and the entries' patterns in the same order. The version key is skipped
// wherever it stands. An entry without a text Name and Note in that language
// or without a text Regex is left out and named in `skipped`.
struct CatalogueList {
    std::vector<std::string> lines;
    std::vector<std::string> patterns;
    std::vector<std::string> skipped;  // the keys left out
};
CatalogueList catalogueList(const ordered_json& regex_map, int language);

// The fixed texts of each dialog (keys of section "Pop_Window" with their
// defaults), for the window and for tests.
struct Word {
    const char* key;
    const char* def;
};
struct DialogWords {
    Word title, name, note;
    int width;           // window width in pixels (the height is 500)
    int nameWidth;       // result-name entry, characters
    int columnWidth;     // column box
    int patternWidth;    // pattern box
    std::vector<std::pair<Word, int>> headings;  // key "" for a fixed text in def
    std::vector<Word> operations;                // filter, extract: the operation choices
    int preselected;                             // the operation shown at first
    Word hint8, hint9;
};
const DialogWords& wordsOf(Kind kind);

}  // namespace patterns

// The dialog itself; the three classes below fix its kind.
class PatternDialog : public basePopWindow {
public:
    // root: the owner (texts, language, the pattern-tool button). selected_v:
    // the ticked columns; when empty, every column of v is offered. v: the
    // frame's columns in frame order. regex_map: the patterns catalogue, read
    // once while the window is built.
    PatternDialog(Key k, patterns::Kind kind, PopOwner& root, ColumnLabels selected_v, ColumnLabels v,
                  const ordered_json& regex_map);

    void setup_UI() override;
    // Builds the one condition row in row2.
    void add();
    // Puts the pattern of the first selected catalogue line into the pattern box.
    void ListBoxClick();
    void ok();
    void no();
    std::optional<std::string> changeSet(const std::string& o) const;

    // The answer after OK; empty after Cancel or the close box.
    std::optional<PatternParams> result;

    const patterns::Kind kind;
    ColumnLabels v;
    ColumnLabels lv;  // the offered columns

    // Widget paths; each list holds the one row's widget.
    std::string row2;
    std::string result_name;  // the entry
    std::string result_name_var;
    std::vector<std::string> colume_names_list, re_function, regex, separators, regex_replace, replace_type;
    std::string regexLists;
    std::vector<std::string> regex_list;  // pattern of line i of regexLists
    std::string jump_button, cancel_button, ok_button, note_label;

private:
    ordered_json regex_map_;  // read while the window is built
};

class superFilterSetting : public PatternDialog {
public:
    superFilterSetting(Key k, PopOwner& root, ColumnLabels selected_v, ColumnLabels v, const ordered_json& regex_map)
        : PatternDialog(k, patterns::Kind::Filter, root, std::move(selected_v), std::move(v), regex_map) {}
};

class superGetSetting : public PatternDialog {
public:
    superGetSetting(Key k, PopOwner& root, ColumnLabels selected_v, ColumnLabels v, const ordered_json& regex_map)
        : PatternDialog(k, patterns::Kind::Get, root, std::move(selected_v), std::move(v), regex_map) {}
};

class superReplaceSetting : public PatternDialog {
public:
    superReplaceSetting(Key k, PopOwner& root, ColumnLabels selected_v, ColumnLabels v, const ordered_json& regex_map)
        : PatternDialog(k, patterns::Kind::Replace, root, std::move(selected_v), std::move(v), regex_map) {}
};
