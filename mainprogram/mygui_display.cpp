// Per-frame display state (content, status history, column list) and the
// file list over the registry's shared name list.
#include <algorithm>
#include <stdexcept>

#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "mycore/CsvCore.h"
#include "myutil/displaytext.h"
#include "myutil/pathname.h"
#include "myutil/pytext.h"
#include "myutil/log.h"
#include "myutil/tk.h"

// ---------------------------------------------------------------- per-frame display state

void myGUI::refreshColumnsContents(const std::string& filename, const ColumnLabels& columns) {
    // The key alone marks a frame as recorded: refreshAllText tests only whether it exists, so a
    // frame with an empty column list still gets its windows drawn.
    open_Columns_Contents_Order[filename] = columns;
}

// Both entries are optional and are stored before the single redraw, which therefore sees the new
// content and the new status together. Columns must already be recorded through
// refreshColumnsContents; otherwise the redraw clears both windows, although the values just
// stored are kept.
void myGUI::refreshWindow(const std::string& filename, const ParamMap& file_info) {
    if (const ParamValue* info = file_info.find("open_info"))
        refreshTextContent(filename, "OpenText", *info);
    if (const ParamValue* status = file_info.find("open_status"))
        refreshTextContent(filename, "OpenStatus", *status);
    refreshAllText(filename);
}

// Only stores and draws nothing; refreshWindow redraws afterwards. A value of the wrong kind or an
// unknown window name throws before a map is changed.
void myGUI::refreshTextContent(const std::string& filename, const std::string& window_name, const ParamValue& t) {
    if (window_name == "OpenText") {
        // a frame name stays a name; a frame that is not registered is taken
        // into a window of its own
        if (const std::string* name = t.text())
            open_Text_Contents[filename] = *name;
        else if (const auto* frame = std::get_if<FrameHandle>(&t.v))
            open_Text_Contents[filename] = frameSource_ ? frameSource_->frameWindow(*frame) : FrameWindow();
        else
            throw std::invalid_argument("the data window shows a frame name or a frame");
    } else if (window_name == "OpenStatus") {
        const std::string* text = t.text();
        // Checked before the map is touched, so a refused value leaves no empty history behind for
        // the frame.
        if (!text) throw std::invalid_argument("a status is a text");
        auto& history = open_Status_Contents[filename];
        // The newest entry sits at index 0. showStatusHistory depends on this order when it counts
        // new entries from the front.
        history.insert(history.begin(), *text);
    } else {
        throw std::invalid_argument("no window named " + window_name);
    }
}

void myGUI::refreshAllText(const std::string& filename) {
    auto& tcl = tk::Interp::get();
    const bool recorded = open_Columns_Contents_Order.count(filename) != 0;

    // first the data window
    if (recorded) {
        FrameWindow frame;
        // A recorded frame without stored content is shown as an empty FrameWindow, which replaces
        // what the previous frame left in the view.
        auto c = open_Text_Contents.find(filename);
        if (c != open_Text_Contents.end()) {
            // a frame name is looked up in the engine at every redraw; any
            // other content (a page of rows, ...) is shown as it is
            if (const auto* name = std::get_if<std::string>(&c->second))
                frame = engineFrame(*name);
            else
                frame = std::get<FrameWindow>(c->second);
        }
        viewShowData(frame);
    } else {
        viewClear();
        zlog::info("refreshAllText:数据没找到，清空Content窗口");
    }

    // then the status window, newest first
    if (recorded) {
        showStatusHistory(filename);
    } else {
        // The status window is emptied here without showStatusHistory, so what it remembers of its
        // last drawing no longer holds and the next call must redraw everything.
        statusShown_.reset();
        // A Tk text widget in the disabled state ignores insert and delete, even when the program
        // asks for them.
        tcl.call({open_Status, "configure", "-state", "normal"});
        tcl.call({open_Status, "delete", "1.0", "end"});
        zlog::info("refreshAllText:数据没找到，清空Status窗口");
    }

    // last the column chooser, from the engine's column list
    refreshColumns(filename);
}

// Compares the history with what statusShown_ says was drawn last, then either inserts the new
// entries at the top or redraws everything. A frame without a history is drawn as an empty one.
void myGUI::showStatusHistory(const std::string& filename) {
    auto& tcl = tk::Interp::get();
    static const std::vector<std::string> noHistory;
    auto h = open_Status_Contents.find(filename);
    const std::vector<std::string>& history = h != open_Status_Contents.end() ? h->second : noHistory;
    auto entry = [](const std::string& s) { return ">>>" + pytext::strip(s) + "\n\n"; };

    tcl.call({open_Status, "configure", "-state", "normal"});
    // Only new entries at the front since the last refresh of this frame, and
    // the window untouched since (no typing, no other text): they alone are
    // inserted, at the top. Anything else redraws the whole history.
    const StatusShown* was = statusShown_ ? &*statusShown_ : nullptr;
    // With 3 entries drawn and 5 now held, history[2] must be the former newest and the last entry
    // the former oldest. A count of 0 skips both comparisons, as the index would then lie past the
    // end.
    const bool onlyNewer = was && was->widget == open_Status && was->frame == filename &&
                           history.size() >= was->count &&
                           (was->count == 0 || (history[history.size() - was->count] == was->newest &&
                                                history.back() == was->oldest)) &&
                           tcl.call({open_Status, "edit", "modified"}) == "0";
    if (onlyNewer) {
        const size_t added = history.size() - was->count;
        if (added > 0) {
            // The new entries are joined into one text first: inserted singly at 1.0, each would
            // land above the one before and the order would be reversed.
            std::string text;
            for (size_t i = 0; i < added; ++i) text += entry(history[i]);
            // A whole redraw loses the selection along with the deleted text, so the partial one
            // drops it too.
            tcl.call({open_Status, "tag", "remove", "sel", "1.0", "end"});
            tcl.call({open_Status, "insert", "1.0", text});
        }
        // where a whole redraw leaves the cursor and the view
        tcl.call({open_Status, "mark", "set", "insert", "end-1c"});
        tcl.call({open_Status, "yview", "moveto", 0});
    } else {
        tcl.call({open_Status, "delete", "1.0", "end"});
        // Deleting everything puts the insert mark at the start, and it moves on behind each
        // inserted text, so the entries appear in history order.
        for (const auto& s : history) tcl.call({open_Status, "insert", "insert", entry(s)});
    }
    // The inserts above set the widget's modified flag. Clearing it lets the next call read a set
    // flag as a change made by someone else.
    tcl.call({open_Status, "edit", "modified", 0});
    statusShown_ = StatusShown{open_Status, filename, history.size(), history.empty() ? "" : history.front(),
                               history.empty() ? "" : history.back()};
}

// Asks the engine instead of reading open_Columns_Contents_Order, so the chooser follows the
// columns the frame has now.
void myGUI::refreshColumns(const std::string& filename) { chooserSetColumns(engineColumns(filename)); }

// Erases from the registry's own vector, since FilenamesinListbox points at it. An unknown name
// throws before anything changes. The list box rows stay as they are until refreshfilelists runs.
void myGUI::removeWindowContent(const std::string& filename) {
    auto& names = *FilenamesinListbox;
    auto it = std::find(names.begin(), names.end(), filename);
    if (it == names.end()) throw std::out_of_range("frame not in the file list: " + filename);
    names.erase(it);
    // Names behind the erased one move up a place, so remembered positions would point at other
    // frames.
    SelectedFilenamesinListbox.clear();
    open_Columns_Contents_Order.erase(filename);
    open_Text_Contents.erase(filename);
    open_Status_Contents.erase(filename);
    statusShown_.reset();
}

void myGUI::clearWindowContent() {
    refreshfilelists(*FilenamesinListbox);
    refreshAllText("");
}

std::string myGUI::getSelectedRows(const std::string&) const { return pytext::strip(tk::call({rows_set, "get"})); }

ColumnLabels myGUI::getSelectedColumns(const std::string&) const { return chooserSelectedColumns(); }

// Nothing means the frame is not recorded; an empty list means it is recorded without columns.
std::optional<ColumnLabels> myGUI::frameColumns(const std::string& name) const {
    auto it = open_Columns_Contents_Order.find(name);
    if (it == open_Columns_Contents_Order.end()) return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------- file list

void myGUI::refreshfilelists(std::vector<std::string>& li) {
    // Keeps the address of the caller's vector, not a copy, so the vector must outlive its use
    // here. Row i of the list box stands for element i.
    FilenamesinListbox = &li;
    auto& tcl = tk::Interp::get();
    tcl.call({listboxfilenames, "delete", 0, "end"});
    // Rows show only a shortened last part of the name, and two frames may look alike. Frames are
    // therefore found by row position, not by row text.
    for (const auto& n : *FilenamesinListbox)
        tcl.call({listboxfilenames, "insert", "end", displaytext::shorten(pathname::baseName(n, pathname::Separators::WindowsPath))});
}

void myGUI::refreashfilelistselected(const std::string& filename) {
    const auto& names = *FilenamesinListbox;
    auto it = std::find(names.begin(), names.end(), filename);
    if (it == names.end()) throw std::out_of_range("frame not in the file list: " + filename);
    int i = static_cast<int>(it - names.begin());
    SelectedFilenamesinListbox = {i};
    // Tk adds this row to the selection already in the list box and deselects nothing.
    tk::call({listboxfilenames, "selection", "set", i});
}

std::vector<std::string> myGUI::getSelectedFilenames() const {
    std::vector<std::string> out;
    // Reads the selection from the widget, not from SelectedFilenamesinListbox. A row without a
    // matching name makes at() throw.
    for (const auto& k : tk::Interp::get().callObj({listboxfilenames, "curselection"}).list())
        out.push_back(FilenamesinListbox->at(static_cast<size_t>(k.toInt())));
    return out;
}

void myGUI::FilenamesListBoxClick() {
    auto& tcl = tk::Interp::get();
    SelectedFilenamesinListbox.clear();
    for (const auto& idx : tcl.callObj({listboxfilenames, "curselection"}).list()) {
        int k = static_cast<int>(idx.toInt());
        zlog::info("已经选中id(" + std::to_string(k) + ") :" + tcl.call({listboxfilenames, "get", k}));
        // With several rows selected each frame is drawn in turn, so the last one stays visible.
        // With none selected the windows keep their content.
        refreshAllText(FilenamesinListbox->at(static_cast<size_t>(k)));
        SelectedFilenamesinListbox.push_back(k);
    }
}

void myGUI::FilenamesListRightButtonMenu(int x_root, int y_root) {
    auto names = getSelectedFilenames();
    if (names.empty()) return;
    // The menu belongs to the topmost selected row, wherever the pointer is.
    popupFileListMenu(names.front(), x_root, y_root);
}

void myGUI::ModifyFileNameProcess(const std::string& name, const std::string& to_name) {
    if (pytext::isBlank(to_name)) return;
    std::optional<bool> done = CreatorInterface("ModifyFileName", {name, to_name});
    // No answer counts as a failure, and the records then stay under the old name. Equal names
    // must stop here too, because the erases below would remove the frame's only records.
    if (!done.value_or(false) || name == to_name) return;
    // The frame now answers to its new name: its history goes with it, and
    // nothing stays under the old name for a later frame of that name to inherit.
    if (open_Columns_Contents_Order.count(to_name) == 0) {
        // Reached only when no columns are recorded under the new name; otherwise the columns and
        // content already there win.
        if (auto c = open_Columns_Contents_Order.find(name); c != open_Columns_Contents_Order.end())
            open_Columns_Contents_Order[to_name] = std::move(c->second);
        if (auto t = open_Text_Contents.find(name); t != open_Text_Contents.end())
            open_Text_Contents[to_name] = std::move(t->second);
    }
    if (auto s = open_Status_Contents.find(name); s != open_Status_Contents.end()) {
        auto& dst = open_Status_Contents[to_name];
        // Entries already under the new name count as newer and stay in front: [c] joined with the
        // old [b, a] gives [c, b, a].
        dst.insert(dst.end(), s->second.begin(), s->second.end());
    }
    open_Columns_Contents_Order.erase(name);
    open_Text_Contents.erase(name);
    open_Status_Contents.erase(name);
    statusShown_.reset();
    // Positions are resolved through the shared list, so the new name is found only if the rename
    // has reached that list and its row is selected first.
    auto sel = getSelectedFilenames();
    if (!sel.empty() && sel.front() == to_name) refreshAllText(to_name);
}
