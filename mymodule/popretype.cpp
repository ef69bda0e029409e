/*
 * Lets the user pick a new type for the ticked columns and writes the conversions as Python
 * statements. choices() pairs the shown type texts with function names; setup_UI shows the texts,
 * and ok() passes the picked ones to makeRequest(), which uses changeSet() to write the code. The
 * static functions work on plain values, and the statements are handed over in the request, not
 * run here.
 */
#include "mymodule/popretype.h"

#include <utility>

#include "mymodule/columntext.h"
#include "mymodule/popform.h"

retypeColumnsSetting::retypeColumnsSetting(Key k, PopOwner& owner, ColumnLabels columns)
    : basePopWindow(k), v(std::move(columns)) {
    root = &owner;
    tcl().call({"wm", "title", window(), word("Pop_Window", "retype_title", "修改列类型")});
}

// Called once to fill the boxes and again at OK. Both calls must see the same texts, since
// changeSet() matches a box's text exactly.
retypeColumnsSetting::Choices retypeColumnsSetting::choices(const TextLookup& texts) {
    return {{texts.getLanguageWord("Pop_Window", "retype_str", "字符串"), "str"},
            {texts.getLanguageWord("Pop_Window", "retype_int", "整数"), "int"},
            {texts.getLanguageWord("Pop_Window", "retype_float", "小数"), "float"}};
}

void retypeColumnsSetting::setup_UI() {
    center_window(window(), 420, 250);
    auto& t = tcl();
    const std::string top = window();
    auto twoParts = [&](const std::string& name, bool expand) { return popform::halvesRow(top + "." + name, expand); };
    const std::string head = twoParts("head", false);
    t.call({"pack", popform::label(head + ".l.t", word("Pop_Window", "retype_column", "列名"), 20)});
    t.call({"pack", popform::label(head + ".r.t", word("Pop_Window", "retype_column_new", "新类型"))});
    std::vector<std::string> shown;
    for (const auto& c : choices(*root)) shown.push_back(c.first);
    const std::string cols = twoParts("cols", false);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string n = std::to_string(i);
        t.call({"pack", popform::label(cols + ".l.c" + n, v[i].text(), 20)});
        const std::string box = popform::combo(cols + ".r.b" + n, shown, 0);
        t.call({"pack", box});
        // Keeps the boxes in the order of v, as makeRequest() pairs texts and columns by index.
        value.emplace_back(v[i], box);
    }
    const std::string buttons = twoParts("buttons", true);
    cancel_button = button(buttons + ".l.b", word("Pop_Window", "cancel_hint", "取消"), [this] { no(); });
    ok_button = button(buttons + ".r.b", word("Pop_Window", "ok_hint", "确定"), [this] { ok(); });
    t.call({"pack", cancel_button, "-padx", 5});
    t.call({"pack", ok_button, "-padx", 5});
}

// The first match wins, so if two types had the same text in some language, the earlier one would
// be written.
std::string retypeColumnsSetting::changeSet(const std::string& o, const Choices& choices) {
    for (const auto& [shown, function] : choices)
        if (shown == o) return function;
    return o;
}

// column_name and column_type grow together and share an index. column_type keeps the text as
// shown, and the function name goes into c_str alone.
RetypeRequest retypeColumnsSetting::makeRequest(const ColumnLabels& v, const std::vector<std::string>& texts,
                                                const Choices& choices) {
    RetypeRequest r;
    for (std::size_t i = 0; i < v.size() && i < texts.size(); ++i) {
        bool seen = false;
        for (std::size_t k = 0; k < r.column_name.size(); ++k)
            if (r.column_name[k] == v[i]) {
                // A repeated column overwrites its earlier type but keeps its place: a with "整数"
                // and later a with "小数" gives one entry for a, with "小数".
                r.column_type[k] = texts[i];
                seen = true;
            }
        if (!seen) {
            r.column_name.push_back(v[i]);
            r.column_type.push_back(texts[i]);
        }
    }
    // Statements are written after the merging, so an overridden choice leaves none behind. c_str
    // therefore has one statement per entry of column_name, in the same order.
    for (std::size_t k = 0; k < r.column_name.size(); ++k) {
        const std::string column = std::string(kFramePlaceholder) + columntext::subscript(r.column_name[k]);
        // With the default texts, "整数" ends the statement in .apply(lambda x:int(x)). The column
        // stands on both sides, so the converted values replace the old ones.
        r.c_str.push_back(column + " = " + column + ".apply(lambda x:" + changeSet(r.column_type[k], choices) + "(x))");
    }
    return r;
}

// There is no refusal here: OK stores a request and ends the dialog, even when there are no
// columns and the request is empty.
void retypeColumnsSetting::ok() {
    std::vector<std::string> texts;
    for (const auto& [label, box] : value) texts.push_back(popform::text(box));
    result = makeRequest(v, texts, choices(*root));
    finish();
}

void retypeColumnsSetting::no() { close(); }
