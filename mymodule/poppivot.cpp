/*
 * Turns picks in four multiple-choice lists into a PivotRequest for one frame. The constructor
 * takes a copy of the frame's column labels, setup_UI fills three lists from that copy and the
 * fourth from a fixed table of aggregates, and ok() reads the selections back. List lines and
 * labels are matched by position, so the copy must keep its order and length while the window is
 * open.
 */
#include "mymodule/poppivot.h"

#include <utility>

namespace {

// Ties a text key and its default text to the name that goes into the request.
struct Aggregate {
    const char* key;
    const char* text;
    const char* name;
};
// The order here is the order of the lines in the aggregate list. changeSet() searches the same
// table, so a new row is both shown and translated.
const Aggregate kAggregates[] = {
        {"pivot_table_count", "总个数", "count"},
        {"pivot_table_sum", "总和", "sum"},
        {"pivot_table_mean", "平均数", "mean"},
};

}  // namespace

// When the owner has no columns to give for this name, the copy is empty: the window still opens,
// with three empty column lists.
PivotTableDialog::PivotTableDialog(Key k, PopOwner& owner, std::string name)
    : basePopWindow(k), select_filename(std::move(name)) {
    root = &owner;
    ColumnsinFilenamesinRoot = owner.frameColumns(select_filename).value_or(ColumnLabels{});
    tcl().call({"wm", "title", window(), word("Pop_Window", "pivot_table_hint", "数据透视")});
}

void PivotTableDialog::setup_UI() {
    center_window(window(), 500, 500);
    auto& t = tcl();
    const std::string band = child(window(), "lists"), middle = child(window(), "middle"),
                      buttons = child(window(), "buttons");
    for (const auto& f : {band, middle, buttons}) t.call({"frame", f});
    // Packed before the two expanding frames, because the packer hands out space in packing order:
    // in a small window the buttons keep their place and the lists shrink.
    t.call({"pack", buttons, "-side", "bottom", "-fill", "x"});
    t.call({"pack", band, "-side", "top", "-fill", "both", "-expand", 1});
    t.call({"pack", middle, "-side", "top", "-fill", "both", "-expand", 1});

    std::vector<std::string> labels;
    for (const auto& l : ColumnsinFilenamesinRoot) labels.push_back(l.text());
    std::vector<std::string> aggregates;
    for (const auto& a : kAggregates) aggregates.push_back(word("Pop_Window", a.key, a.text));

    // One row per list. `box` points at the member that receives the widget path and `lines` at a
    // local vector, so the table must not outlive this call.
    struct Column {
        const char* name;
        const char* captionKey;
        const char* captionText;
        int weight;  // the column dimension keeps its natural width
        std::string* box;
        const std::vector<std::string>* lines;
    } columns[] = {
            {"index", "pivot_table_hint_index", "行的维度", 1, &pt_index, &labels},
            {"columns", "pivot_table_hint_columns", "列的维度", 0, &pt_columns, &labels},
            {"values", "pivot_table_hint_values", "统计数值", 1, &pt_values, &labels},
            {"aggfunc", "pivot_table_hint_aggfunc", "统计方式", 1, &pt_aggfunc, &aggregates},
    };
    int col = 0;
    for (const auto& c : columns) {
        const std::string cell = child(band, c.name);
        t.call({"frame", cell});
        t.call({"grid", cell, "-row", 0, "-column", col, "-sticky", "nsew"});
        t.call({"grid", "columnconfigure", band, col, "-weight", c.weight});
        const std::string caption = child(cell, "caption");
        t.call({"label", caption, "-text", word("Pop_Window", c.captionKey, c.captionText)});
        t.call({"pack", caption, "-side", "top", "-anchor", "e"});
        *c.box = child(cell, "list");
        // With Tk's default for -exportselection, a selection in one list would clear the
        // selection in another. 0 lets all four hold theirs until OK.
        t.call({"listbox", *c.box, "-selectmode", "multiple", "-exportselection", 0});
        t.call({"pack", *c.box, "-side", "top", "-anchor", "e", "-fill", "y", "-expand", 1});
        refreshKeysWindow(*c.box, *c.lines);
        ++col;
    }
    // Without a row weight the cells would keep their natural height and the lists could not grow
    // with the window.
    t.call({"grid", "rowconfigure", band, 0, "-weight", 1});

    ok_button = button(child(buttons, "ok"), word("Pop_Window", "yes_hint", "确定"), [this] { ok(); });
    cancel_button = button(child(buttons, "cancel"), word("Pop_Window", "no_hint", "取消"), [this] { cancel(); });
    // Packed first, so OK takes the outer right edge and Cancel stands to its left.
    t.call({"pack", ok_button, "-side", "right"});
    t.call({"pack", cancel_button, "-side", "right"});
}

void PivotTableDialog::refreshKeysWindow(const std::string& box, const std::vector<std::string>& keyslist) {
    tcl().call({box, "delete", 0, "end"});
    for (const auto& k : keyslist) tcl().call({box, "insert", "end", k});
}

ColumnLabels PivotTableDialog::getSelectedKeys(const std::string& ListboxObject) const {
    // The lines stand for the labels at the same positions: the labels
    // themselves go into the request, never their shown text.
    ColumnLabels out;
    // A position outside the copy is skipped. With three columns, positions 0 and 2 give the first
    // and third label, while 3 would give nothing.
    for (int p : popwin::selectedPositions(ListboxObject))
        if (p >= 0 && static_cast<std::size_t>(p) < ColumnsinFilenamesinRoot.size())
            out.push_back(ColumnsinFilenamesinRoot[static_cast<std::size_t>(p)]);
    return out;
}

// Goes by text, unlike getSelectedKeys(): the line is read back from the list and changeSet()
// turns it into the request's name.
std::vector<std::string> PivotTableDialog::getSelectedAggregates() const {
    std::vector<std::string> out;
    for (int p : popwin::selectedPositions(pt_aggfunc))
        out.push_back(changeSet(tcl().call({pt_aggfunc, "get", p})));
    return out;
}

// Compares with the texts of the current language, and the first match wins. With the default
// texts "总和" gives "sum".
std::string PivotTableDialog::changeSet(const std::string& s) const {
    for (const auto& a : kAggregates)
        if (word("Pop_Window", a.key, a.text) == s) return a.name;
    return s;
}

// An empty selection is accepted and gives an empty list in the request. The result is stored
// before finish() ends the dialog.
void PivotTableDialog::ok() {
    PivotRequest r;
    r.index = getSelectedKeys(pt_index);
    r.columns = getSelectedKeys(pt_columns);
    r.values = getSelectedKeys(pt_values);
    r.aggfunc = getSelectedAggregates();
    result = std::move(r);
    finish();
}

// Leaves `result` unset, which is how a caller tells Cancel from an OK with nothing picked.
void PivotTableDialog::cancel() { close(); }
