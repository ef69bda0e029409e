/*
 * Collects new names for the ticked columns and turns them into a rename map, refusing names that
 * would newly clash within the frame. setup_UI builds one entry per ticked column, ok() reads the
 * entries' texts, and makeMap() does the deciding on plain values without touching a widget. A
 * refusal leaves the window and the typed texts as they are, so the user can correct them and
 * press OK again.
 */
#include "mymodule/poprename.h"

#include <utility>

#include "mycore/ColumnTypes.h"
#include "mymodule/popform.h"
#include "myutil/log.h"

renameColumnsSetting::renameColumnsSetting(Key k, PopOwner& owner, ColumnLabels columns, ColumnLabels all)
    : basePopWindow(k), v(std::move(columns)), frameColumns(std::move(all)) {
    root = &owner;
    tcl().call({"wm", "title", window(), word("Pop_Window", "rename_setting", "修改列名")});
}

void renameColumnsSetting::setup_UI() {
    center_window(window(), 320, 250);
    auto& t = tcl();
    const std::string top = window();
    // Gives the path of a row with a left half ".l" and a right half ".r", which the widgets below
    // use as their parents.
    auto twoParts = [&](const std::string& name, bool expand) { return popform::halvesRow(top + "." + name, expand); };
    const std::string head = twoParts("head", false);
    t.call({"pack", popform::label(head + ".l.t", word("Pop_Window", "rename_column", "列名"), 20)});
    t.call({"pack", popform::label(head + ".r.t", word("Pop_Window", "rename_column_new", "新列名"))});
    const std::string cols = twoParts("cols", false);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Widgets are named by position and not by column text, since a text may hold a dot or
        // occur twice, and either would spoil a widget path.
        const std::string n = std::to_string(i);
        t.call({"pack", popform::label(cols + ".l.c" + n, v[i].text(), 20)});
        const std::string entry = cols + ".r.e" + n;
        t.call({"entry", entry});
        t.call({"pack", entry});
        // Filled in the order of v, which is what lets ok() pass texts[i] as the entry of v[i].
        value.emplace_back(v[i], entry);
    }
    const std::string buttons = twoParts("buttons", true);
    cancel_button = button(buttons + ".l.b", word("Pop_Window", "no_hint", "取消"), [this] { no(); });
    ok_button = button(buttons + ".r.b", word("Pop_Window", "yes_hint", "确定"), [this] { ok(); });
    t.call({"pack", cancel_button, "-padx", 5});
    t.call({"pack", ok_button, "-padx", 5});
}

// Works in three steps: reduce the texts to one per column, work out the name each frame column
// ends with, then look for clashes that involve a renamed column.
renameColumnsSetting::Built renameColumnsSetting::makeMap(const ColumnLabels& v, const std::vector<std::string>& texts,
                                                           const ColumnLabels& frameColumns,
                                                           const std::string& messageTwice) {
    // each column once, at its first place, holding its last entry's text
    std::vector<std::pair<ColumnLabel, std::string>> entries;
    // Stops at the shorter list. For columns a, b, a with texts x, y, z the entries become a with
    // z, then b with y.
    for (std::size_t i = 0; i < v.size() && i < texts.size(); ++i) {
        bool seen = false;
        for (auto& e : entries)
            if (e.first == v[i]) {
                e.second = texts[i];
                seen = true;
            }
        if (!seen) entries.emplace_back(v[i], texts[i]);
    }
    // Empty texts are dropped after the merging, not before, so an empty last entry also cancels
    // an earlier one: a with "x" and then a with "" leaves a out of the map.
    LabelTexts map;
    for (auto& e : entries)
        if (!e.second.empty()) map.push_back(std::move(e));

    // Each column's name after renaming, compared as the frame would: a text
    // label by its text; any other label never equals a (text) name.
    struct Final {
        bool renamed;
        bool text;
        std::string name;
        bool operator==(const Final& o) const { return text == o.text && name == o.name; }
    };
    std::vector<Final> finals;
    finals.reserve(frameColumns.size());
    for (const auto& c : frameColumns) {
        // The text flag keeps a whole-number label 1 apart from a column named "1", even if both
        // are written alike.
        Final f{false, labelIsText(c), labelIsText(c) ? c.text() : c.repr()};
        for (const auto& [label, name] : map)
            if (label == c) {
                // A new name makes any label a text one, so a renamed number column can clash with
                // text columns. The search may stop here because the map holds a label once.
                f = {true, true, name};
                break;
            }
        finals.push_back(std::move(f));
    }
    for (std::size_t i = 0; i < finals.size(); ++i) {
        // Names that clashed before and were not touched are no reason to refuse. For a frame a,
        // b, c, renaming a to b is refused with "b", but renaming a to b and b to a together
        // passes, because the final names are compared.
        if (!finals[i].renamed) continue;
        for (std::size_t j = 0; j < finals.size(); ++j) {
            // columns that shared a name before share it after: not a new clash
            if (j == i || !(finals[j] == finals[i]) || frameColumns[j] == frameColumns[i]) continue;
            return {std::nullopt, messageTwice + finals[i].name};
        }
    }
    // without the frame's columns, at least the new names among themselves
    if (frameColumns.empty())
        for (std::size_t i = 0; i < map.size(); ++i)
            for (std::size_t j = i + 1; j < map.size(); ++j)
                if (map[i].second == map[j].second) return {std::nullopt, messageTwice + map[i].second};
    return {map, {}};
}

void renameColumnsSetting::ok() {
    std::vector<std::string> texts;
    for (const auto& [label, entry] : value) texts.push_back(popform::text(entry));
    // The map is built afresh at each press, from what the entries hold at that moment.
    const Built built =
        makeMap(v, texts, frameColumns, word("Pop_Window", "rename_twice", "修改后会有多个列使用这个列名："));
    if (!built.map) {
        zlog::warning("列名未修改：" + built.error);
        warn(word("Pop_Hints", "open_error_title", "错误"), built.error);
        // Returns ahead of finish() with `result` still unset, so the window stays open.
        return;
    }
    RenameRequest r;
    r.name_dicts = *built.map;
    result = r;
    finish();
}

void renameColumnsSetting::no() { close(); }
