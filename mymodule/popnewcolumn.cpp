/*
 * Builds the window for a chain of operations and turns its boxes into one assignment text.
 * setup_UI lays out the headings, the row area and the buttons and makes the first row itself; the
 * add button appends further rows. The vectors of widget paths are the shared state: one index
 * means one row in them, except that item_list_1 has an entry for the first row only. On OK the
 * path is rowTexts, which reads the boxes, then makeToString, which joins the texts, then result;
 * Cancel leaves result alone.
 */
#include "mymodule/popnewcolumn.h"

#include <utility>

#include "mymodule/columntext.h"
#include "mymodule/popform.h"

newColumnSetting::newColumnSetting(Key k, PopOwner& owner, const ColumnLabels& selected_v, ColumnTypes types)
    : basePopWindow(k), v(std::move(types)) {
    root = &owner;
    // lv keeps shown texts only; makeToString finds the label again from the text. It searches v,
    // so a column left out of a ticked selection is still recognised when its shown text is typed.
    if (selected_v.empty())
        for (const auto& t : v) lv.push_back(t.label.text());
    else
        for (const auto& c : selected_v) lv.push_back(c.text());
    tcl().call({"wm", "title", window(), word("Pop_Window", "newcolumn_title", "新列设置")});
}

void newColumnSetting::setup_UI() {
    center_window(window(), 850, 600);
    auto& t = tcl();
    const std::string top = window();
    const std::string head = top + ".head";
    t.call({"frame", head});
    t.call({"pack", head, "-fill", "x", "-pady", 5});
    const std::string headIn = head + ".in";
    t.call({"frame", headIn});
    t.call({"pack", headIn});
    const std::string bracket = word("Pop_Window", "newcolumn_hints_2", "括号");
    const std::string operand = word("Pop_Window", "newcolumn_hints_3", "数值");
    const std::pair<std::string, int> heads[] = {
        {word("Pop_Window", "newcolumn_hints_1", "新列"), 20}, {"=", 5}, {bracket, 5}, {operand, 25},
        {word("Pop_Window", "newcolumn_hints_4", "符号"), 10}, {operand, 25}, {bracket, 5}};
    int n = 0;
    for (const auto& [text, width] : heads) {
        const std::string l = popform::label(headIn + ".h" + std::to_string(n++), text, width);
        t.call({"pack", l, "-side", "left", "-padx", 3});
    }
    // add() creates its rows as children of row2, so this frame has to exist before add(0) below.
    row2 = top + ".rows";
    t.call({"frame", row2});
    t.call({"pack", row2, "-fill", "x", "-pady", 5});
    const std::string addBand = top + ".add";
    t.call({"frame", addBand});
    t.call({"pack", addBand, "-fill", "x", "-pady", 5});
    add_button = button(addBand + ".b", word("Pop_Window", "newcolumn_add", "增加运算"), [this] { add(); });
    t.call({add_button, "configure", "-width", 15});
    t.call({"pack", add_button});
    const std::string note = popform::label(
        addBand + ".note",
        word("Pop_Window", "newcolumn_note",
             "说明：可以使用源表的列数据，也可以手动填写字符串或数值（字符串填写需增加英文引号，如'字符串'，数值则不需加引号，如6.8）"));
    t.call({note, "configure", "-foreground", "red", "-wraplength", 800});
    t.call({"pack", note, "-padx", 3});
    const std::string buttons = popform::halvesRow(top + ".buttons", true);
    cancel_button = button(buttons + ".l.b", word("Pop_Window", "cancel_hint", "取消"), [this] { no(); });
    ok_button = button(buttons + ".r.b", word("Pop_Window", "ok_hint", "确定"), [this] { ok(); });
    t.call({"pack", cancel_button, "-padx", 5});
    t.call({"pack", ok_button, "-padx", 5});
    // Has to come before the width is measured, and it creates the name entry and first operand
    // that ok() reads.
    add(0);
    // As wide as its first row at least: the boxes of a row are wider than
    // 850 pixels in some fonts, and the last one would open out of sight.
    widenToContent(top, 850, 600);
}

// The row number comes from operate_.size(), which grows by one per call: .r0, then .r1. l only
// picks the layout and is no row number; 0 belongs to the first call alone, since it sets
// newcolumnname.
void newColumnSetting::add(int l) {
    auto& t = tcl();
    const std::string row = row2 + ".r" + std::to_string(operate_.size());
    t.call({"frame", row});
    t.call({"pack", row});
    const std::vector<std::string> brackets = {"", "(", ")"};
    const std::vector<std::string> ops = {"+", "-", "*", "/"};
    auto box = [&](const std::string& name, const std::vector<std::string>& values, int width) {
        const std::string c = popform::combo(row + "." + name, values, width);
        t.call({"pack", c, "-side", "left", "-padx", 3, "-pady", 2});
        return c;
    };
    // Later rows have no name, equals sign or first operand; blank labels fill that space to keep
    // their boxes near the right headings.
    auto blank = [&](const std::string& name, int width) {
        t.call({"pack", popform::label(row + "." + name, " ", width), "-side", "left"});
    };
    if (l == 0) {
        newcolumnname = row + ".name";
        t.call({"entry", newcolumnname, "-width", 20});
        t.call({newcolumnname, "insert", 0, word("Pop_Window", "newcolumn_name", "请输入新列的名称")});
        t.call({"pack", newcolumnname, "-side", "left", "-padx", 3});
        t.call({"pack", popform::label(row + ".eq", "=", 5), "-side", "left", "-padx", 3});
        paren_begin_.push_back(box("open", brackets, 5));
        item_list_1.push_back(box("first", lv, 20));
    } else {
        blank("blank1", 28);
        paren_begin_.push_back(box("open", brackets, 5));
        blank("blank2", 23);
    }
    // Both layouts add one entry to each of these three and to paren_begin_, which keeps index i
    // on row i.
    operate_.push_back(box("op", ops, 10));
    item_list_2.push_back(box("operand", lv, 20));
    paren_end_.push_back(box("close", brackets, 5));
}

std::string newColumnSetting::changeSet(const std::string& o) { return o == "加" ? "+" : o; }

// Rows {"(", "a", "+", "2", ")"} and {"", "", "*", "3", ""} give (a+2)*3 after the equals sign,
// with a replaced by its subscript when it is a column.
std::string newColumnSetting::makeToString(const std::string& name, const std::vector<RowTexts>& rows,
                                           const ColumnTypes& v) {
    // The match is on the whole text: a typed a is column a if v has it, while 'a' in quotes stays
    // a string. If several columns show the same text, the first one found is used.
    auto operandText = [&v](const std::string& text) {
        const auto found = columntext::columnsShown(v, text);
        if (found.empty()) return text;
        return std::string(kFramePlaceholder) + columntext::subscript(found.front()->label);
    };
    std::string out = std::string(kFramePlaceholder) + "['" + columntext::escaped(name) + "']=";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowTexts& r = rows[i];
        out += r.open;
        if (i == 0) out += operandText(r.first);
        out += changeSet(r.op) + operandText(r.operand) + r.close;
    }
    return out;
}

// item_list_1 is read for row 0 only, so every later row carries an empty first operand.
std::vector<newColumnSetting::RowTexts> newColumnSetting::rowTexts() const {
    std::vector<RowTexts> rows;
    for (std::size_t i = 0; i < operate_.size(); ++i)
        rows.push_back({popform::text(paren_begin_[i]), i == 0 ? popform::text(item_list_1.front()) : std::string(),
                        popform::text(operate_[i]), popform::text(item_list_2[i]), popform::text(paren_end_[i])});
    return rows;
}

// The request carries the name as typed, beside an assignment that holds it escaped. result is
// filled before finish() is called.
void newColumnSetting::ok() {
    NewColumnRequest r;
    r.newcolumnname = popform::text(newcolumnname);
    r.c_str = makeToString(r.newcolumnname, rowTexts(), v);
    result = r;
    finish();
}

void newColumnSetting::no() { close(); }
