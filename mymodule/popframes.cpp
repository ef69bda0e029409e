/*
 * Lets the user pick open frames from list boxes and turns the picks into a request to concatenate
 * or merge them. The shared base keeps the frame names and, for each key list, the column labels
 * behind its lines, so a selection is resolved by line position and not by the shortened text on
 * display. In the two merge windows a click in a frame list refills a key list, so frames have to
 * be picked before keys. OK reads the selections and the radio variable, stores the request in
 * result and then calls finish(); cancel leaves result unset.
 */
#include "mymodule/popframes.h"

#include <algorithm>
#include <stdexcept>

#include "myutil/displaytext.h"
#include "myutil/pathname.h"

namespace {

const char* const kPW = "Pop_Window";

// List widths in characters, so that the three lists of the merge window and
// the four of the two-key window fit side by side in their fixed window widths
// (Tk's default of 20 characters would push the last list out of sight).
const int kMergeListWidth = 15;
const int kTwoKeyListWidth = 16;

// The items behind the selected lines of a list box, top to bottom.
template <class T>
std::vector<T> itemsAt(const std::string& listbox, const std::vector<T>& items) {
    // Lines and items must be in the same order, as position p of the box stands for items[p]. A
    // position outside the vector is skipped, and no selection gives an empty result.
    std::vector<T> out;
    for (int p : popwin::selectedPositions(listbox))
        if (p >= 0 && static_cast<size_t>(p) < items.size()) out.push_back(items[static_cast<size_t>(p)]);
    return out;
}

// Only creates the frames; each stays invisible until the caller packs it. Tk needs a parent to
// exist before its child, so "row1" has to come before "row1" children such as f1 in the list.
void frames(tk::Interp& t, std::initializer_list<std::string> paths) {
    for (const auto& p : paths) t.call({"frame", p});
}

}  // namespace

// ---------------------------------------------------------------- shared

FramesDialog::FramesDialog(Key k, PopOwner& owner, const char* titleKey, const char* titleDefault)
    : basePopWindow(k) {
    root = &owner;
    // The names are taken once, when the dialog is made. List positions are resolved against this
    // copy, so they keep their meaning even if the set of open frames changes later.
    FilenamesinRoot = owner.openFrameNames();
    tcl().call({"wm", "title", window(), word(kPW, titleKey, titleDefault)});
}

// Lines are appended in the order of FilenamesinRoot without clearing the box, so this is to be
// called once for each new list. Two files with the same base name in different folders look alike
// here, but their positions still tell them apart.
void FramesDialog::fillFrames(const std::string& listbox) const {
    for (const auto& n : FilenamesinRoot)
        tcl().call({listbox, "insert", "end", displaytext::shorten(pathname::baseName(n, pathname::Separators::SlashOrBackslash))});
}

void FramesDialog::fillKeys(const std::string& listbox, const ColumnLabels& keys) {
    // The full labels are kept beside the shortened lines, since a shortened text could not be
    // turned back into its column. Labels and lines must be replaced together, or pickedKeys()
    // would answer columns of the previous frame.
    keyLabels_[listbox] = keys;
    // Emptying the box also drops its selection, so keys picked before a refill have to be picked
    // again.
    tcl().call({listbox, "delete", 0, "end"});
    for (const auto& k : keys) tcl().call({listbox, "insert", "end", displaytext::shorten(k.text())});
}

ColumnLabels FramesDialog::pickedKeys(const std::string& listbox) const {
    auto it = keyLabels_.find(listbox);
    // A list that was never filled has no entry in the map and counts as having no keys picked.
    return it == keyLabels_.end() ? ColumnLabels{} : itemsAt(listbox, it->second);
}

// Answers the full names as the main window gave them, not the base names shown in the list.
std::vector<std::string> FramesDialog::getListFilenames(const std::string& ListboxObject) const {
    return itemsAt(ListboxObject, FilenamesinRoot);
}

std::vector<std::string> FramesDialog::pickedFrames(const std::string& mainList,
                                                    const std::string& mergedList) const {
    // The main frame always comes first, followed by the merged ones in list order. With frame B
    // picked as main and A and C to be merged, the result is B, A, C.
    std::vector<std::string> names = getListFilenames(mainList);
    for (auto& n : getListFilenames(mergedList)) names.push_back(std::move(n));
    return names;
}

std::vector<std::string> FramesDialog::joinKindButtons(const std::string& parent, const std::string& variable,
                                                       const std::vector<std::pair<const char*, const char*>>& kinds) {
    std::vector<std::string> buttons;
    for (const auto& [value, def] : kinds) {
        // Each value serves as the widget name, as the end of the text key and as the value of the
        // button: "left" gives the key "merge_hint_left" and writes "left" into the variable,
        // which OK passes on as the join kind.
        std::string rb = child(parent, value);
        tcl().call({"radiobutton", rb, "-text", word(kPW, std::string("merge_hint_") + value, def), "-value", value,
                    "-variable", variable});
        tcl().call({"pack", rb});
        buttons.push_back(rb);
    }
    return buttons;
}

void FramesDialog::okCancelAtRight(const std::string& row) {
    // Widgets packed to the right line up from the edge inwards, so OK, packed first, stands at
    // the far right with cancel to its left.
    ok_button = button(child(row, "ok"), word(kPW, "yes_hint", "确定"), [this] { ok(); });
    tcl().call({"pack", ok_button, "-side", "right", "-fill", "y"});
    cancel_button = button(child(row, "cancel"), word(kPW, "no_hint", "取消"), [this] { cancel(); });
    tcl().call({"pack", cancel_button, "-side", "right", "-fill", "y"});
}

// Closes without touching result, so the caller sees no request.
void FramesDialog::cancel() { close(); }

// ---------------------------------------------------------------- concatenate

ConcatFilesDialog::ConcatFilesDialog(Key k, PopOwner& owner) : FramesDialog(k, owner, "concat_title", "文件拼接") {}

void ConcatFilesDialog::setup_UI() {
    center_window(window(), 500, 300);
    auto& t = tcl();
    std::string row1 = child(window(), "row1"), row2 = child(window(), "row2"), row3 = child(window(), "row3");
    frames(t, {row1, row2, row3});
    t.call({"pack", row1, "-side", "top", "-expand", 0, "-fill", "x"});
    // Only this row expands: extra height goes to the list, while the choice row and the button
    // row keep their size.
    t.call({"pack", row2, "-side", "top", "-expand", 1, "-fill", "both"});
    t.call({"pack", row3, "-side", "top", "-fill", "x"});

    std::string label = child(row1, "hint");
    t.call({"label", label, "-text", word(kPW, "concat_hint", "拼接文件（多选）")});
    t.call({"pack", label, "-side", "left", "-anchor", "center"});
    // The variable has to exist before the two radio buttons that name it. Its start value 0
    // equals the value of the first button, so keeping the columns is the preselected choice.
    opt = newVariable(0);
    keep_columns_button = child(row1, "axis0");
    t.call({"radiobutton", keep_columns_button, "-text", word(kPW, "concat_hint1", "列数不变"), "-value", 0,
            "-variable", opt});
    t.call({"pack", keep_columns_button, "-side", "right", "-anchor", "center"});
    keep_rows_button = child(row1, "axis1");
    t.call({"radiobutton", keep_rows_button, "-text", word(kPW, "concat_hint2", "行数不变"), "-value", 1, "-variable",
            opt});
    t.call({"pack", keep_rows_button, "-side", "right", "-anchor", "center"});

    concatFiles = child(row2, "concatFiles");
    // In "multiple" mode each click switches one line on or off without a modifier key. With
    // exportselection 0 the list keeps its selection when another widget takes over the selection.
    t.call({"listbox", concatFiles, "-selectmode", "multiple", "-exportselection", 0});
    fillFrames(concatFiles);
    t.call({"pack", concatFiles, "-side", "top", "-expand", 1, "-fill", "both"});
    t.call({"bind", concatFiles, "<<ListboxSelect>>", command([this] { ListBoxClick(); })});

    cancel_button = button(child(row3, "cancel"), word(kPW, "no_hint", "取消"), [this] { cancel(); });
    t.call({"pack", cancel_button, "-side", "left", "-fill", "x"});
    ok_button = button(child(row3, "ok"), word(kPW, "yes_hint", "确定"), [this] { ok(); });
    t.call({"pack", ok_button, "-side", "right", "-fill", "x"});
}

// The selection is read when OK is pressed.
void ConcatFilesDialog::ListBoxClick() {}

void ConcatFilesDialog::ok() {
    ConcatRequest request;
    request.filenames = getListFilenames(concatFiles);
    // Tcl hands the variable back as text, hence the comparison with "1"; anything else counts as
    // axis 0.
    request.axis = tcl().getVar(opt) == "1" ? 1 : 0;
    result = std::move(request);
    finish();
}

// ---------------------------------------------------------------- merge

MultiFilesDialog::MultiFilesDialog(Key k, PopOwner& owner) : FramesDialog(k, owner, "merge_hint", "文件合并") {}

void MultiFilesDialog::setup_UI() {
    center_window(window(), 500, 500);
    auto& t = tcl();
    std::string row1 = child(window(), "row1"), row2 = child(window(), "row2"), row3 = child(window(), "row3");
    std::string f1 = child(row1, "f1"), type = child(row1, "type"), f2 = child(row1, "f2"), keys = child(row1, "keys");
    // Parents are listed before their children: row1 has to exist when f1, type, f2 and keys are
    // created inside it.
    frames(t, {row1, f1, type, f2, keys, row2, row3});
    t.call({"pack", row1, "-side", "top", "-expand", 1, "-fill", "both"});
    t.call({"pack", f1, "-side", "left", "-expand", 1, "-fill", "both"});
    t.call({"pack", type, "-side", "left", "-fill", "y"});
    t.call({"pack", f2, "-side", "left", "-expand", 1, "-fill", "both"});
    t.call({"pack", keys, "-side", "right", "-expand", 1, "-fill", "both"});
    t.call({"pack", row2, "-side", "top", "-fill", "both"});
    t.call({"pack", row3, "-side", "bottom", "-fill", "x"});

    std::string l1 = child(f1, "label");
    t.call({"label", l1, "-text", word(kPW, "merge_hint_file", "文件（单选）")});
    t.call({"pack", l1, "-side", "top", "-anchor", "w"});
    mainFile = child(f1, "mainFile");
    // The frames and keys picked in the three lists must stay selected side by side. With Tk's
    // default export setting, a selection made in one list would clear the others.
    t.call({"listbox", mainFile, "-selectmode", "single", "-exportselection", 0, "-width", kMergeListWidth});
    fillFrames(mainFile);
    t.call({"pack", mainFile, "-side", "left", "-fill", "both"});
    t.call({"bind", mainFile, "<<ListboxSelect>>", command([this] { ListBoxClick(); })});

    std::string lt = child(type, "label");
    t.call({"label", lt, "-text", word(kPW, "merge_hint_type", "合并类型")});
    t.call({"pack", lt, "-pady", 5});
    // The start value matches the "left" button, so a join kind is set even if the user never
    // touches the buttons.
    mergetype = newVariable("left");
    type_buttons = joinKindButtons(type, mergetype, {{"left", "左连接"}, {"inner", "交--集"}, {"outer", "并--集"}});

    std::string l2 = child(f2, "label");
    t.call({"label", l2, "-text", word(kPW, "merge_hint_files", "被合并文件（多选）")});
    t.call({"pack", l2, "-side", "top", "-anchor", "e"});
    mergeFiles = child(f2, "mergeFiles");
    t.call({"listbox", mergeFiles, "-selectmode", "multiple", "-exportselection", 0, "-width", kMergeListWidth});
    // This list offers the same frames as the main one, including the frame picked there. A frame
    // picked in both lists appears twice in the names.
    fillFrames(mergeFiles);
    t.call({"pack", mergeFiles, "-side", "right", "-fill", "both"});
    t.call({"bind", mergeFiles, "<<ListboxSelect>>", command([this] { ListBoxClick(); })});

    std::string l3 = child(keys, "label");
    t.call({"label", l3, "-text", word(kPW, "merge_hint_keys", "合并关键字（多选）")});
    t.call({"pack", l3, "-side", "top", "-anchor", "e"});
    mergeKeys = child(keys, "mergeKeys");
    // No select event is bound here: picked keys change nothing else in the window and are read
    // when OK is pressed.
    t.call({"listbox", mergeKeys, "-selectmode", "multiple", "-exportselection", 0, "-width", kMergeListWidth});
    t.call({"pack", mergeKeys, "-side", "right", "-fill", "y"});

    okCancelAtRight(row3);
}

void MultiFilesDialog::ListBoxClick() {
    // Both frame lists call this handler, and each time the shared keys are worked out anew from
    // the two selections together. With only a main frame picked, all its columns are offered.
    std::vector<std::string> names = pickedFrames(mainFile, mergeFiles);
    std::vector<ColumnLabels> lists;
    for (const auto& n : names) {
        auto cols = root->frameColumns(n);
        // A frame the main window no longer knows leaves the key list as it was.
        if (!cols) throw std::runtime_error("no column list for the frame " + n);
        lists.push_back(std::move(*cols));
    }
    // Reached only when each picked frame had a column list. With nothing picked, the intersection
    // is empty and the key list is cleared.
    refreshKeysWindow(getSameKeys(lists));
}

// Narrows the columns of the first frame by each further one, so the result keeps the order of the
// first frame. For {id, date, x}, {date, id} and {id, y} it goes from {id, date, x} to {id, date}
// and then to {id}.
ColumnLabels MultiFilesDialog::getSameKeys(const std::vector<ColumnLabels>& l) {
    if (l.empty()) return {};
    ColumnLabels same = l.front();
    for (size_t i = 1; i < l.size(); ++i) {
        const ColumnLabels& other = l[i];
        ColumnLabels narrowed;
        for (auto& k : same)
            if (std::find(other.begin(), other.end(), k) != other.end()) narrowed.push_back(std::move(k));
        // Matching labels were moved out of same, so it must be replaced as a whole before the
        // next round compares against it.
        same = std::move(narrowed);
    }
    return same;
}

ColumnLabels MultiFilesDialog::getSelectedKeys(const std::string& ListboxObject) const {
    return pickedKeys(ListboxObject);
}

void MultiFilesDialog::refreshKeysWindow(const ColumnLabels& keyslist) { fillKeys(mergeKeys, keyslist); }

void MultiFilesDialog::ok() {
    MergeRequest request;
    // The same main-first order as in ListBoxClick(), which keeps the request in line with the
    // frames the key list was computed from.
    request.filenames = pickedFrames(mainFile, mergeFiles);
    request.keys = getSelectedKeys(mergeKeys);
    request.how = tcl().getVar(mergetype);
    result = std::move(request);
    finish();
}

// ---------------------------------------------------------------- two-key merge

VaexFilesDialog::VaexFilesDialog(Key k, PopOwner& owner) : FramesDialog(k, owner, "merge_hint", "文件合并") {}

void VaexFilesDialog::setup_UI() {
    center_window(window(), 700, 500);
    auto& t = tcl();
    std::string row1 = child(window(), "row1"), row2 = child(window(), "row2"), row3 = child(window(), "row3");
    std::string f1 = child(row1, "f1"), f1k = child(row1, "f1_keys"), type = child(row1, "type"),
                f2 = child(row1, "f2"), f2k = child(row1, "f2_keys");
    // As in the merge window, row1 is created before the five frames that live inside it.
    frames(t, {row1, f1, f1k, type, f2, f2k, row2, row3});
    t.call({"pack", row1, "-side", "top", "-expand", 1, "-fill", "both"});
    t.call({"pack", f1, "-side", "left", "-expand", 1, "-fill", "both"});
    t.call({"pack", f1k, "-side", "left", "-expand", 1, "-fill", "both"});
    t.call({"pack", type, "-side", "left", "-fill", "y"});
    t.call({"pack", f2, "-side", "left", "-expand", 1, "-fill", "both"});
    t.call({"pack", f2k, "-side", "right", "-expand", 1, "-fill", "both"});
    t.call({"pack", row2, "-side", "top", "-fill", "both"});
    t.call({"pack", row3, "-side", "bottom", "-fill", "x"});

    // The pack options differ from column to column, so the caller passes them in and they are
    // appended to the "pack" command.
    auto label = [&](const std::string& parent, const char* key, const char* def, std::vector<tk::Arg> pack) {
        std::string l = child(parent, "label");
        t.call({"label", l, "-text", word(kPW, key, def)});
        std::vector<tk::Arg> words{"pack", l};
        words.insert(words.end(), pack.begin(), pack.end());
        t.call(words);
    };
    auto listbox = [&](const std::string& path) {
        // All four lists take a single line, which is why pickFrame() and ok() need only the first
        // item. The export setting keeps the four selections independent.
        t.call({"listbox", path, "-selectmode", "single", "-exportselection", 0, "-width", kTwoKeyListWidth});
    };

    label(f1, "merge_hint_file", "文件（单选）", {"-side", "top", "-anchor", "w"});
    mainFile = child(f1, "mainFile");
    listbox(mainFile);
    fillFrames(mainFile);
    t.call({"pack", mainFile, "-side", "left", "-fill", "both"});
    t.call({"bind", mainFile, "<<ListboxSelect>>", command([this] { f1_ListBoxClick(); })});

    label(f1k, "merge_hint_key", "合并关键字（单选）", {"-side", "top", "-anchor", "e"});
    f1_mergeKeys = child(f1k, "f1_mergeKeys");
    listbox(f1_mergeKeys);
    t.call({"pack", f1_mergeKeys, "-side", "right", "-fill", "y"});

    label(type, "merge_hint_type", "合并类型", {"-pady", 5});
    mergetype = newVariable("left");
    // Only two join kinds are offered here; the merge window also has "outer".
    type_buttons = joinKindButtons(type, mergetype, {{"left", "左连接"}, {"inner", "交--集"}});

    label(f2, "merge_hint_file_be", "被合并文件（单选）", {"-side", "top", "-anchor", "e"});
    mergeFiles = child(f2, "mergeFiles");
    listbox(mergeFiles);
    fillFrames(mergeFiles);
    t.call({"pack", mergeFiles, "-side", "right", "-fill", "both"});
    t.call({"bind", mergeFiles, "<<ListboxSelect>>", command([this] { f2_ListBoxClick(); })});

    label(f2k, "merge_hint_key", "合并关键字（单选）", {"-side", "top", "-anchor", "e"});
    f2_mergeKeys = child(f2k, "f2_mergeKeys");
    listbox(f2_mergeKeys);
    t.call({"pack", f2_mergeKeys, "-side", "right", "-fill", "y"});

    okCancelAtRight(row3);
}

// Each frame list refills only its own key list, so a key already picked on the other side stays
// selected. The two keys may have different names, and no common columns are searched for.
void VaexFilesDialog::pickFrame(const std::string& framesBox, const std::string& keysBox) {
    std::vector<std::string> names = getListFilenames(framesBox);
    // With no frame picked, or one that root has no columns for, the key list is left as it is,
    // without an error.
    if (names.empty()) return;
    auto cols = root->frameColumns(names.front());
    if (!cols) return;
    refreshKeysWindow(keysBox, *cols);
}

void VaexFilesDialog::f1_ListBoxClick() { pickFrame(mainFile, f1_mergeKeys); }
void VaexFilesDialog::f2_ListBoxClick() { pickFrame(mergeFiles, f2_mergeKeys); }

ColumnLabels VaexFilesDialog::getSelectedKeys(const std::string& ListboxObject) const {
    return pickedKeys(ListboxObject);
}

void VaexFilesDialog::refreshKeysWindow(const std::string& which, const ColumnLabels& keyslist) {
    fillKeys(which, keyslist);
}

void VaexFilesDialog::ok() {
    const ColumnLabels k1 = getSelectedKeys(f1_mergeKeys), k2 = getSelectedKeys(f2_mergeKeys);
    // Both sides need a key; until then OK does nothing and the window stays open.
    if (k1.empty() || k2.empty()) throw std::runtime_error("two-key merge: pick a key column on both sides");
    // Built only after both keys are known to be present, so front() below has an element to
    // answer and a failed OK leaves result as it was.
    MergeRequest request;
    request.filenames = pickedFrames(mainFile, mergeFiles);
    // The order follows filenames: the first key belongs to the main frame, the second to the
    // merged one. Picking "id" on the left and "code" on the right gives {id, code}.
    request.keys = {k1.front(), k2.front()};
    request.how = tcl().getVar(mergetype);
    result = std::move(request);
    finish();
}
