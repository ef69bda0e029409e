/*
 * Builds a filter condition from rows of boxes and writes it as one Python expression over the
 * frame placeholder. A row gives a joiner, an opening bracket, a column, an operation, a value and
 * a closing bracket. setup_UI starts with one row and add() appends more; at OK, rowTexts() reads
 * the widgets, codeTable() gives the operators for the shown texts, and makeToString() joins the
 * rows or returns an error. After an error the window stays open with its rows.
 */
#include "mymodule/popselect.h"

#include <utility>

#include "mymodule/columntext.h"
#include "mymodule/popform.h"
#include "myutil/log.h"

// v keeps the whole typed column list even when lv offers just the ticked ones. The lookup at OK
// goes through v, so it finds the column's type and also notices a second column of the same name
// that was not ticked.
selectRecordsSetting::selectRecordsSetting(Key k, PopOwner& owner, const ColumnLabels& selected_v, ColumnTypes types)
    : basePopWindow(k), v(std::move(types)) {
    root = &owner;
    if (selected_v.empty())
        for (const auto& t : v) lv.push_back(t.label.text());
    else
        for (const auto& c : selected_v) lv.push_back(c.text());
    tcl().call({"wm", "title", window(), word("Pop_Window", "select_title", "设置条件")});
}

void selectRecordsSetting::setup_UI() {
    center_window(window(), 650, 300);
    auto& t = tcl();
    const std::string top = window();
    const std::string head = top + ".head";
    t.call({"frame", head});
    t.call({"pack", head, "-fill", "x", "-pady", 5});
    const std::string headIn = head + ".in";
    t.call({"frame", headIn});
    // Packed without fill, so the headings are centred in their band, as the rows are centred in
    // row2.
    t.call({"pack", headIn});
    struct H {
        const char* key;
        const char* def;
        int width;
    } heads[] = {{"select_and_or", "与或", 10}, {"select_brace", "括号", 5},     {"select_column", "列名", 20},
                 {"select_operation", "符号", 10}, {"select_value", "数值", 20}, {"select_brace", "括号", 15}};
    int n = 0;
    for (const auto& h : heads) {
        const std::string l = popform::label(headIn + ".h" + std::to_string(n++), word("Pop_Window", h.key, h.def), h.width);
        // n was already raised in the call above, so 1 means the first heading.
        if (n == 1) t.call({l, "configure", "-anchor", "w"});
        t.call({"pack", l, "-side", "left", "-padx", 3});
    }
    row2 = top + ".rows";
    t.call({"frame", row2});
    // Packed ahead of the add button's band, so rows added later appear above the button.
    t.call({"pack", row2, "-fill", "x", "-pady", 5});
    const std::string addBand = top + ".add";
    t.call({"frame", addBand});
    t.call({"pack", addBand, "-fill", "x", "-pady", 5});
    add_button = button(addBand + ".b", word("Pop_Window", "select_add", "增加条件"), [this] { add(); });
    t.call({add_button, "configure", "-width", 15});
    t.call({"pack", add_button});
    const std::string buttons = popform::halvesRow(top + ".buttons", true);
    cancel_button = button(buttons + ".l.b", word("Pop_Window", "cancel_hint", "取消"), [this] { no(); });
    ok_button = button(buttons + ".r.b", word("Pop_Window", "ok_hint", "确定"), [this] { ok(); });
    t.call({"pack", cancel_button, "-padx", 5});
    t.call({"pack", ok_button, "-padx", 5});
    // Comes after row2 exists, since the row is created inside it. Index 0 shows the blank joiner,
    // as nothing stands before the first condition.
    add(0);
    // As wide as its first row at least: the boxes of a row are wider than
    // 650 pixels in some fonts, and the last one would open out of sight.
    widenToContent(top, 650, 300);
}

// l is the index of the joiner shown at first: 0 blank, 1 and, 2 or. The six path lists must grow
// by one in each call, because rowTexts() reads them all with one index.
void selectRecordsSetting::add(int l) {
    auto& t = tcl();
    // The row number is the count of rows so far, so it has to be taken before and_or_ grows
    // below.
    const std::string row = row2 + ".r" + std::to_string(and_or_.size());
    t.call({"frame", row});
    t.call({"pack", row});
    const std::vector<std::string> joiners = {"", word("Pop_Window", "select_and", "并且"),
                                              word("Pop_Window", "select_or", "或者")};
    // The blank choice stands first and adds nothing to the expression. Brackets are written as
    // shown and need no entry in codeTable().
    const std::vector<std::string> brackets = {"", "(", ")"};
    // These use the same keys and defaults as codeTable(). An operation added here needs an entry
    // there too, or its shown text would go into the expression.
    const std::vector<std::string> ops = {
        word("Pop_Window", "select_equal", "等于"),         word("Pop_Window", "select_not_equal", "不等于"),
        word("Pop_Window", "select_bigger", "大于"),        word("Pop_Window", "select_bigger_or_equal", "大于或等于"),
        word("Pop_Window", "select_smaller", "小于"),       word("Pop_Window", "select_smaller_or_equal", "小于或等于")};
    // Boxes are packed to the left, so the order of the calls below is the order on screen and has
    // to follow the headings.
    auto box = [&](const std::string& name, const std::vector<std::string>& values, int width, std::size_t shown) {
        const std::string c = popform::combo(row + "." + name, values, width, shown);
        t.call({"pack", c, "-side", "left", "-padx", 3, "-pady", 2});
        return c;
    };
    and_or_.push_back(box("andor", joiners, 5, static_cast<std::size_t>(l)));
    paren_begin_.push_back(box("open", brackets, 5, 0));
    item_list_.push_back(box("column", lv, 20, 0));
    operate_.push_back(box("op", ops, 10, 0));
    // A plain entry and not a box, since the value is free text.
    const std::string value = row + ".value";
    t.call({"entry", value, "-width", 20});
    t.call({"pack", value, "-side", "left", "-padx", 3});
    value_.push_back(value);
    paren_end_.push_back(box("close", brackets, 5, 0));
}

// Maps the texts of the current language to Python operators. The blank joiner has no entry and
// passes through makeToString() unchanged.
std::map<std::string, std::string> selectRecordsSetting::codeTable(const TextLookup& texts) {
    // In this order, so that of two texts that coincide the later one wins.
    struct Code {
        const char* key;
        const char* def;
        const char* code;
    } const table[] = {
        {"select_equal", "等于", "=="},          {"select_not_equal", "不等于", "!="},
        {"select_bigger", "大于", ">"},          {"select_bigger_or_equal", "大于或等于", ">="},
        {"select_smaller", "小于", "<"},         {"select_smaller_or_equal", "小于或等于", "<="},
        {"select_and", "并且", "&"},             {"select_or", "或者", "|"},
    };
    std::map<std::string, std::string> codes;
    for (const auto& c : table) codes[texts.getLanguageWord("Pop_Window", c.key, c.def)] = c.code;
    return codes;
}

// Copies the widgets' texts into plain rows, top to bottom, so that makeToString() needs no
// display.
std::vector<selectRecordsSetting::RowTexts> selectRecordsSetting::rowTexts() const {
    std::vector<RowTexts> rows;
    for (std::size_t i = 0; i < and_or_.size(); ++i)
        rows.push_back({popform::text(and_or_[i]), popform::text(paren_begin_[i]), popform::text(item_list_[i]),
                        popform::text(operate_[i]), popform::text(value_[i]), popform::text(paren_end_[i])});
    return rows;
}

// Rows are joined in order, and the first one whose column cannot be settled ends the work with an
// error and no partial text. Take a numeric column a with "大于" and 3, then "并且" and an object
// column b with "等于" and x: the result is (A > 3)&(B == 'x'), where A and B stand for the
// placeholder with that column's subscript.
selectRecordsSetting::Built selectRecordsSetting::makeToString(const std::vector<RowTexts>& rows,
                                                               const ColumnTypes& v,
                                                               const std::map<std::string, std::string>& codes,
                                                               const std::string& messageNoColumn,
                                                               const std::string& messageTwice) {
    auto code = [&codes](const std::string& shown) {
        auto it = codes.find(shown);
        // A text without a code is written as it stands, so an operator typed directly, such as
        // >=, also works.
        return it == codes.end() ? shown : it->second;
    };
    std::string text;
    for (const auto& r : rows) {
        // The row holds just the shown text, so the label and type are looked up again. Exactly
        // one column must fit: with none or several there is no telling which one to compare.
        const auto found = columntext::columnsShown(v, r.column);
        if (found.empty()) return {std::nullopt, messageNoColumn + r.column};
        if (found.size() > 1) return {std::nullopt, messageTwice + r.column};
        const ColumnType& column = *found.front();
        // Text columns get a quoted literal. For other types the value is written as typed, so 3
        // is compared as a number and not as '3'.
        const bool quoted = column.type == "object" || column.type == "string";
        const std::string value = quoted ? "'" + columntext::escaped(r.value) + "'" : r.value;
        // The parentheses around the comparison are needed because & and | bind tighter than
        // comparisons in Python: without them, a > 3 & b < 5 would be read with 3 & b in the
        // middle. The brackets picked by the user go outside them, so they can group several rows.
        text += code(r.joiner) + r.open + "(" + kFramePlaceholder + columntext::subscript(column.label) + " " +
                code(r.op) + " " + value + ")" + r.close;
    }
    return {text, {}};
}

void selectRecordsSetting::ok() {
    // The operator table is built at the press, from the owner's current texts.
    const Built built =
        makeToString(rowTexts(), v, codeTable(*root), word("Pop_Window", "select_no_column", "数据中没有这一列："),
                     word("Pop_Window", "select_twice_column", "数据中有多个列使用这个列名："));
    if (!built.text) {
        zlog::warning("筛选条件无法生成：" + built.error);
        warn(word("Pop_Hints", "open_error_title", "错误"), built.error);
        // `result` is still unset here, and the rows can be corrected and OK pressed again.
        return;
    }
    FilterRequest r;
    r.c_str = *built.text;
    result = r;
    finish();
}

// Closes without a request, whatever the rows hold.
void selectRecordsSetting::no() { close(); }
