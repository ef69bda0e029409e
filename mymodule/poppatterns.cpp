/*
 * Serves three regular-expression dialogs, filter, extract and replace, with one window class
 * whose differences come from tables picked by kind. The functions in patterns touch no widget:
 * they supply wording and sizes, prepare the catalogue of ready expressions and translate shown
 * words into codes. PatternDialog does the window part: setup_UI builds it and calls add() for the
 * input row, ListBoxClick copies a catalogue expression into that row, and ok() collects the row's
 * texts, passes them to answerOf and stores the result. Shown words are looked up once to fill the
 * boxes and again to translate the choice, so both places must use the same text keys.
 */
#include "mymodule/poppatterns.h"

#include <utility>

#include "myutil/log.h"

namespace patterns {
namespace {

const char* const kPW = "Pop_Window";

// One line of a code table: the choice's text key and default, its code
// (nothing: the no-separator choice).
struct Code {
    Word word;
    std::optional<std::string> code;
};

// Each table is built on first use and returned by reference. Its keys must be those that wordsOf
// and add() offer; a word missing here would go out as shown instead of as its code.
const std::vector<Code>& codesOf(Kind kind) {
    static const std::vector<Code> filter = {
        {{"superfilter_type1", "开头匹配"}, "match"},
        {{"superfilter_type2", "包含"}, "search"},
    };
    // The function box and the separator box share this table, so their words have to differ from
    // each other in each language. Marks such as "," and ";" need no entry, because changeSet
    // returns unknown text unchanged.
    static const std::vector<Code> get = {
        {{"superget_type1", "抽取内容"}, "findall"},
        {{"superget_type2", "分割内容"}, "split"},
        {{"super_separators_type1", "无分割符"}, std::nullopt},
        {{"super_separators_type2", "空格"}, " "},
        {{"super_separators_type3", "跳格"}, "\t"},
        {{"super_separators_type4", "回车"}, "\r"},
        {{"super_separators_type5", "换行"}, "\n"},
        // Offered nowhere; only a typed text equal to it maps.
        {{"super_separators_type6", "隐形字符"}, "\t|\r|\n|\\s"},
    };
    static const std::vector<Code> replace = {
        {{"superreplace_type1", "展示内容"}, "sub"},
        {{"superreplace_type2", "展示次数"}, "times"},
        {{"superreplace_type3", "展示内容和次数"}, "subn"},
    };
    switch (kind) {
        case Kind::Filter: return filter;
        case Kind::Get: return get;
        case Kind::Replace: break;
    }
    return replace;
}

std::string text(const TextLookup& texts, const Word& w) { return texts.getLanguageWord(kPW, w.key, w.def); }

// The member `key` of an object when it is a text.
const std::string* textMember(const ordered_json& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return nullptr;
    // Points into the JSON itself, so it holds only while that object lives unchanged;
    // catalogueList copies the texts before it returns.
    return it->get_ptr<const std::string*>();
}

// The text of entry[field][language], when all of it is there.
const std::string* languageText(const ordered_json& entry, const char* field, const char* language) {
    // A missing field, a field that is no object and a value that is no text all end in null,
    // which leaves the caller a single test.
    if (!entry.is_object()) return nullptr;
    auto it = entry.find(field);
    if (it == entry.end()) return nullptr;
    return textMember(*it, language);
}

}  // namespace

// Has three outcomes: the code of a known word, nothing for the no-separator word, and the text
// itself for anything else. For Kind::Get the default word 空格 gives one space, while a typed ","
// comes back as ",".
std::optional<std::string> changeSet(Kind kind, const TextLookup& texts, const std::string& o) {
    // Like a map built from the texts: when two choices read the same, the
    // later one holds.
    const auto& codes = codesOf(kind);
    // Walking from the end makes the first hit the later entry.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        if (text(texts, it->word) == o) return it->code;
    return o;
}

// For a filter row with the default word 包含 and the pattern ^ab, re_function becomes "search" and
// regex stays ^ab. Fields that belong to another kind are not filled from the row.
PatternParams answerOf(Kind kind, const TextLookup& texts, const RowTexts& row, const ColumnLabels& offered) {
    PatternParams p;
    p.result_name = row.result_name;
    p.column_name = row.column_name;
    // A label may be a number, so the box text is matched back to its label and the label's own
    // value goes out. A typed name that matches none stays text, and of two labels with the same
    // text the earlier is taken.
    for (const auto& label : offered)
        if (label.text() == row.column_name) {
            p.column_name = labelParam(label);
            break;
        }
    // Nothing stays an empty ParamValue here, which keeps "no separator" apart from every text,
    // even an empty one.
    auto code = [&](const std::string& shown) -> ParamValue {
        auto c = changeSet(kind, texts, shown);
        return c ? ParamValue(*c) : ParamValue();
    };
    auto codeText = [&](const std::string& shown) {
        // Only the extract dialog's separator can map to nothing.
        auto c = changeSet(kind, texts, shown);
        return c ? *c : shown;
    };
    switch (kind) {
        case Kind::Filter:
        case Kind::Get:
            p.re_function = codeText(row.re_function);
            break;
        // The replace row has no function box, so its function is fixed; what the user picks there
        // goes into replace_type instead.
        case Kind::Replace:
            p.re_function = "replace";
            break;
    }
    p.regex = row.regex;
    if (kind == Kind::Get) p.separators = code(row.separators);
    if (kind == Kind::Replace) {
        p.regex_replace = row.regex_replace;
        p.replace_type = codeText(row.replace_type);
    }
    return p;
}

// Entries come out in the catalogue's own order, since ordered_json keeps it. A catalogue that is
// not an object gives empty lists, not an error.
CatalogueList catalogueList(const ordered_json& regex_map, int language) {
    CatalogueList out;
    if (!regex_map.is_object()) return out;
    // Every language value other than 1 reads the Chinese texts.
    const char* lang = language == 1 ? "English" : "中文";
    for (const auto& [key, entry] : regex_map.items()) {
        // This key sits beside the entries without being one, so it is passed over without being
        // reported as skipped.
        if (key == "RegexMap_Version") continue;
        const std::string* name = languageText(entry, "Name", lang);
        const std::string* note = languageText(entry, "Note", lang);
        const std::string* pattern = textMember(entry, "Regex");
        // An entry needs all three texts. One that lacks any is reported by its key and adds to
        // neither list, so a single bad entry does not stop the rest.
        if (!name || !note || !pattern) {
            out.skipped.push_back(key);
            continue;
        }
        // lines and patterns grow together: position i in both is the same entry. ListBoxClick
        // relies on this to get from a clicked line to its expression.
        out.lines.push_back(*name + " => " + *note);
        out.patterns.push_back(*pattern);
    }
    return out;
}

// The tables are static, so callers may keep the reference. Headings stand in the order in which
// add() packs the widgets; a box added or moved there needs the same change in its table.
const DialogWords& wordsOf(Kind kind) {
    static const Word hint8f{"superfilter_hints_8", "自行填写匹配内容"},
        hint9f{"superfilter_hints_9", "支持正则表达式，如'^zerav'，意思为匹配开头为zerav的字符串"};
    // The 1 after the two operations is the preselected one, counted from 0: a filter opens on
    // "contains", whereas the extract table opens on its first operation.
    static const DialogWords filter{
        {"superfilter_title", "筛选设置"},
        {"superfilter_name", "筛选结果"},
        {"superfilter_note",
         "说明：筛选类型有match（开头匹配，从开头找并匹配），search（包含，不仅从开头找，中间出现也匹配）；"
         "填写需要匹配的内容（支持正则表达式）"},
        850, 20, 20, 45,
        {{{"superfilter_hints_1", "结果存放列名"}, 20},
         {{"", "="}, 5},
         {{"superfilter_hints_3", "被筛列名"}, 25},
         {{"superfilter_hints_4", "匹配类型"}, 10},
         {{"superfilter_hints_6", "匹配内容（支持正则表达式）"}, 45}},
        {{"superfilter_type1", "开头匹配"}, {"superfilter_type2", "包含"}},
        1, hint8f, hint9f};
    static const DialogWords get{
        {"superget_title", "抽取设置"},
        {"superget_name", "抽取结果"},
        {"superget_note",
         "说明：抽取类型有findall（抽取内容，抽取出所有的匹配内容），split（分割内容，将字符串按匹配内容来分割）；"
         "填写需要匹配的内容（支持正则表达式）"},
        850, 15, 15, 45,
        {{{"superget_hints_1", "结果存放列名"}, 15},
         {{"", "="}, 5},
         {{"superget_hints_3", "抽取列名"}, 15},
         {{"superget_hints_4", "匹配类型"}, 10},
         {{"superget_hints_6", "匹配内容（支持正则表达式）"}, 45},
         {{"superget_hints_7", "结果分割符"}, 8}},
        {{"superget_type1", "抽取内容"}, {"superget_type2", "分割内容"}},
        0,
        {"superget_hints_8", "自行填写匹配内容"},
        {"superget_hints_9", "支持正则表达式，如'^zerav'，意思为匹配开头为zerav的字符串"}};
    // The empty operation list makes add() leave out the function box, so the preselected 0 after
    // it goes unused.
    static const DialogWords replace{
        {"superreplace_title", "替换设置"},
        {"superreplace_name", "替换结果"},
        {"superreplace_note", "说明：将匹配到的内容替换"},
        950, 15, 15, 30,
        {{{"superreplace_hints_1", "结果存放列名"}, 15},
         {{"", "="}, 5},
         {{"superreplace_hints_2", "替换列名"}, 15},
         {{"superreplace_hints_3", "匹配内容（支持正则表达式）"}, 30},
         {{"", "=>"}, 5},
         {{"superreplace_hints_4", "替换内容（支持正则表达式）"}, 30},
         {{"superreplace_hints_5", "替换结果类型"}, 10}},
        {},
        0,
        {"superreplace_hints_8", "自行填写匹配内容"},
        {"superreplace_hints_9", "支持正则表达式，如'^zerav'，意思为匹配开头为zerav的字符串"}};
    switch (kind) {
        case Kind::Filter: return filter;
        case Kind::Get: return get;
        case Kind::Replace: break;
    }
    return replace;
}

}  // namespace patterns

// ---------------------------------------------------------------- the window

namespace {

// The constant of the same name above is local to patterns and cannot be seen from here.
const char* const kPW = "Pop_Window";

// A label, packed at the left with 3 pixels of space on each side.
void rowLabel(tk::Interp& t, const std::string& path, const std::string& text, int width) {
    t.call({"label", path, "-text", text, "-width", width});
    t.call({"pack", path, "-side", "left", "-padx", 3});
}

// An editable combo box offering values, the one at `current` shown (none
// when there are no values), packed at the left.
std::string rowCombo(tk::Interp& t, const std::string& path, const std::vector<std::string>& values, int current,
                     int width) {
    t.call({"ttk::combobox", path, "-width", width, "-values", values});
    // Tk raises an error for an index outside the list. With no columns to offer, the box
    // therefore just stays empty.
    if (current >= 0 && static_cast<size_t>(current) < values.size()) t.call({path, "current", current});
    t.call({"pack", path, "-side", "left", "-padx", 3, "-pady", 2});
    return path;
}

// A kind without a certain box leaves that vector empty; this gives an empty text then, where
// front() would be undefined.
std::string firstText(const std::vector<std::string>& widgets) {
    return widgets.empty() ? std::string() : popwin::boxText(widgets.front());
}

}  // namespace

PatternDialog::PatternDialog(Key k, patterns::Kind kind_, PopOwner& owner, ColumnLabels selected_v, ColumnLabels v_,
                             const ordered_json& regex_map)
    : basePopWindow(k), kind(kind_), v(std::move(v_)), regex_map_(regex_map) {
    root = &owner;
    // The caller's list is a copy: offering every column never changes it.
    lv = std::move(selected_v);
    // ok() passes this same list to answerOf. A column typed by hand that is not among the ticked
    // ones thus goes out as text, not as its label.
    if (lv.empty()) lv = v;
    const auto& w = patterns::wordsOf(kind);
    tcl().call({"wm", "title", window(), word(kPW, w.title.key, w.title.def)});
}

std::optional<std::string> PatternDialog::changeSet(const std::string& o) const {
    return patterns::changeSet(kind, *root, o);
}

// Meant to run once per dialog, because it gives up the catalogue after filling the list. The
// input row has to be added before the window is widened, as its width is what gets measured.
void PatternDialog::setup_UI() {
    auto& t = tcl();
    const auto& w = patterns::wordsOf(kind);
    center_window(window(), w.width, 500);

    const std::string row1 = child(window(), "row1"), row3 = child(window(), "row3"),
                      row4 = child(window(), "row4"), row4_l = child(row4, "l"), row4_r = child(row4, "r"),
                      row5 = child(window(), "row5"), row6 = child(window(), "row6");
    row2 = child(window(), "row2");
    // Tk needs a parent before its child, so row4 stands ahead of row4_l and row4_r.
    for (const auto& f : {row1, row2, row3, row4, row4_l, row4_r, row5, row6}) t.call({"frame", f});
    for (const auto& f : {row1, row2, row3, row4, row5}) t.call({"pack", f, "-side", "top", "-fill", "x", "-pady", 5});
    // Only this row takes spare height, so enlarging the window gives the room to the catalogue
    // list.
    t.call({"pack", row6, "-side", "top", "-expand", 1, "-fill", "both", "-pady", 5});
    t.call({"pack", row4_l, "-side", "left", "-expand", 1, "-fill", "x"});
    t.call({"pack", row4_r, "-side", "left", "-expand", 1, "-fill", "x"});

    // The column headings, each over the widget of the row below it.
    const std::string row_label = child(row1, "row_label");
    t.call({"frame", row_label});
    t.call({"pack", row_label, "-side", "top"});
    int n = 0;
    for (const auto& [heading, width] : w.headings) {
        // Headings with an empty key are plain signs, "=" and "=>", shown as written without a
        // lookup.
        const std::string text = heading.key[0] ? word(kPW, heading.key, heading.def) : heading.def;
        const std::string path = child(row_label, "h" + std::to_string(n));
        t.call({"label", path, "-text", text, "-width", width});
        if (n == 0) t.call({path, "configure", "-anchor", "w"});
        t.call({"pack", path, "-side", "left", "-padx", 3});
        ++n;
    }

    // add() numbers its row by the size of colume_names_list, and readers take the front of each
    // list, so all of them must start empty for the new row to be row0 and the one that is read.
    result_name.clear();
    colume_names_list.clear();
    re_function.clear();
    regex.clear();
    separators.clear();
    regex_replace.clear();
    replace_type.clear();
    add();
    // The row's widths are in characters: with this display's fonts the row
    // may be wider than the window, which would hide its last boxes (the
    // separator, the result kind). The window then takes the row's width.
    widenToContent(row2, w.width, 500);

    jump_button = child(row3, "jump");
    t.call({"button", jump_button, "-text",
            word(kPW, "super_jump_regex_zerav", "Regex.zerav 在线图像生成正则表达式"), "-width", 50, "-command",
            command([this] { jump_to_regex_zerav(); })});
    t.call({"pack", jump_button});
    note_label = child(row3, "note");
    t.call({"label", note_label, "-text", word(kPW, w.note.key, w.note.def), "-foreground", "red"});
    t.call({"pack", note_label, "-side", "top", "-padx", 3});

    cancel_button = button(child(row4_l, "cancel"), word(kPW, "cancel_hint", "取消"), [this] { no(); });
    t.call({"pack", cancel_button, "-padx", 5});
    ok_button = button(child(row4_r, "ok"), word(kPW, "ok_hint", "确定"), [this] { ok(); });
    t.call({"pack", ok_button, "-padx", 5});

    const std::string heading = child(row5, "heading");
    t.call({"label", heading, "-text", word(kPW, "regex_hint", "匹配的正则表达式")});
    t.call({"pack", heading, "-side", "top", "-anchor", "center"});

    regexLists = child(row6, "regexLists");
    // With -exportselection 0 the picked line stays marked when text is selected in one of the
    // row's boxes; otherwise Tk would clear it.
    t.call({"listbox", regexLists, "-selectmode", "single", "-exportselection", 0});
    const auto list = patterns::catalogueList(regex_map_, root->languageIndex());
    for (const auto& key : list.skipped)
        zlog::warning("正则表达式目录的条目缺少名称、说明或表达式，未列出：" + key);
    // Each line is one word of the command: its brackets and backslashes stay text.
    for (const auto& line : list.lines) t.call({regexLists, "insert", "end", line});
    // Positions here equal the line numbers of the list box, because skipped entries are in
    // neither.
    regex_list = list.patterns;
    regex_map_ = ordered_json();
    t.call({"pack", regexLists, "-side", "top", "-expand", 1, "-fill", "both"});
    t.call({"bind", regexLists, "<<ListboxSelect>>", command([this] { ListBoxClick(); })});
}

// The dialog works with one row: result_name and its variable are single values that a further
// call would replace, while the box lists would grow.
void PatternDialog::add() {
    auto& t = tcl();
    const auto& w = patterns::wordsOf(kind);
    const std::string row = child(row2, "row" + std::to_string(colume_names_list.size()));
    t.call({"frame", row});
    t.call({"pack", row, "-side", "top"});

    // The entry's text lives in this Tcl variable, preset with the default name; ok() reads the
    // variable, not the widget.
    result_name_var = newVariable(word(kPW, w.name.key, w.name.def));
    result_name = child(row, "result_name");
    t.call({"entry", result_name, "-width", w.nameWidth, "-textvariable", result_name_var});
    t.call({"pack", result_name, "-side", "left", "-padx", 3});
    rowLabel(t, child(row, "eq"), "=", 5);

    std::vector<std::string> columns;
    for (const auto& label : lv) columns.push_back(label.text());
    colume_names_list.push_back(rowCombo(t, child(row, "column"), columns, 0, w.columnWidth));

    // For a replace dialog re_function stays empty, and ok() then reads it as an empty text.
    if (!w.operations.empty()) {
        std::vector<std::string> ops;
        for (const auto& op : w.operations) ops.push_back(word(kPW, op.key, op.def));
        re_function.push_back(rowCombo(t, child(row, "function"), ops, w.preselected, 10));
    }

    // The empty first entry is the one shown, so the box opens blank and the two hints appear only
    // in its drop-down list.
    const std::vector<std::string> hints = {"", word(kPW, w.hint8.key, w.hint8.def),
                                            word(kPW, w.hint9.key, w.hint9.def)};
    regex.push_back(rowCombo(t, child(row, "regex"), hints, 0, w.patternWidth));

    if (kind == patterns::Kind::Get) {
        // The four marks stand for themselves and "," is preset. The words for space, tab,
        // carriage return, line feed and no separator share their keys with the extract code
        // table, which turns them into the real characters or into nothing.
        const std::vector<std::string> seps = {",",
                                               ";",
                                               "|",
                                               "-",
                                               word(kPW, "super_separators_type2", "空格"),
                                               word(kPW, "super_separators_type3", "跳格"),
                                               word(kPW, "super_separators_type4", "回车"),
                                               word(kPW, "super_separators_type5", "换行"),
                                               word(kPW, "super_separators_type1", "无分割符"),
                                               word(kPW, "super_separators_type7", "自行填写")};
        separators.push_back(rowCombo(t, child(row, "separators"), seps, 0, 8));
    }
    if (kind == patterns::Kind::Replace) {
        rowLabel(t, child(row, "arrow"), "=>", 5);
        regex_replace.push_back(rowCombo(t, child(row, "regex_replace"), hints, 0, 30));
        // These keys match the replace code table: picking the second word sends "times".
        const std::vector<std::string> kinds = {word(kPW, "superreplace_type1", "展示内容"),
                                                word(kPW, "superreplace_type2", "展示次数"),
                                                word(kPW, "superreplace_type3", "展示内容和次数")};
        replace_type.push_back(rowCombo(t, child(row, "replace_type"), kinds, 0, 10));
    }
}

void PatternDialog::ListBoxClick() {
    const auto picked = popwin::selectedPositions(regexLists);
    // The selection event also comes when the selection is cleared, and then the pattern box keeps
    // its text.
    if (picked.empty() || regex.empty()) return;
    const int i = picked.front();
    if (i < 0 || static_cast<size_t>(i) >= regex_list.size()) return;
    // Replaces the whole text of the box, including anything typed. The expression travels as one
    // word of the command, so brackets and backslashes arrive unchanged.
    tcl().call({regex.front(), "set", regex_list[static_cast<size_t>(i)]});
}

// Reads the same seven texts for every kind; boxes the kind lacks give empty texts, and answerOf
// uses only those that belong to it.
void PatternDialog::ok() {
    patterns::RowTexts row;
    // The variable has no name until add() has run; the name is then taken as empty.
    row.result_name = result_name_var.empty() ? std::string() : tcl().getVar(result_name_var);
    row.column_name = firstText(colume_names_list);
    row.re_function = firstText(re_function);
    row.regex = firstText(regex);
    row.separators = firstText(separators);
    row.regex_replace = firstText(regex_replace);
    row.replace_type = firstText(replace_type);
    result = patterns::answerOf(kind, *root, row, lv);
    finish();
}

// Leaves result untouched, which is how a cancelled dialog differs from a confirmed one.
void PatternDialog::no() { close(); }
