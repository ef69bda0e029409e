// The column chooser: a strip with one check box per column of the frame on
// show, of which at most `drawnumber` are drawn at a time (a page); a
// horizontal scroll bar picks the first column drawn. Ticks survive paging.
// Three radio buttons tick all columns, none, or invert the choice, also for
// columns whose boxes are not drawn; a push button runs the owner's action.
//
// The chooser holds text only: each column's label as printed and, per
// position, the first position of an equal label (mycore/FrameWindow.h's
// ColumnChoices; labels need not be text, and the engine compares them): equal
// labels share one tick. The selection comes back as positions of first
// occurrences, in frame order, for the owner to map onto its labels.
//
// Scroll bar: dragging picks any page; an arrow moves by one column, a click
// in the trough by the number of boxes that fit in the strip.
//
// All calls belong on the Tk thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mycore/FrameWindow.h"

// The push button of the chooser's title row.
struct ColumnChooserCommands {
    std::string text = "提取选定列：";
    int width = 10;                 // in characters
    std::function<void()> action;  // none: the button does nothing
};

class ScrollWithCanvas {
public:
    using Commands = ColumnChooserCommands;

    // Builds the title row (push button, then the select-all, select-none and
    // invert radio buttons), the canvas and the scroll bar in master.
    // hints: item 0 a caption (not shown), items 1..3 the radio buttons' texts.
    explicit ScrollWithCanvas(const std::string& master,
                              std::vector<std::string> hints = {"选择操作列：", "全选", "不选", "反选"},
                              Commands commands = {}, std::string bg = "SystemButtonFace",
                              std::optional<int> width = std::nullopt, int height = 20, long long remain = 1,
                              long long drawnumber = 30);
    ~ScrollWithCanvas();
    ScrollWithCanvas(const ScrollWithCanvas&) = delete;
    ScrollWithCanvas& operator=(const ScrollWithCanvas&) = delete;

    // Offers new columns; every tick and the kept selection are cleared, the
    // slider goes back to the start and the first page is drawn.
    void set_Columns(const ColumnChoices& cols);

    // The ticked columns, each label once: the positions of their first
    // occurrences, in frame order; empty when none is ticked.
    std::vector<long long> selectedPositions();

    // The radio buttons' actions.
    void SelectAllColumns();
    void SelectNoneColumns();
    void SelectAntiColumns();

    // The scroll bar's action, with the arguments Tk passes:
    // {"moveto", f}, {"scroll", n, "units"} or {"scroll", n, "pages"}.
    void set_xviews(const std::vector<std::string>& args);
    // Draws the page the scroll bar's position calls for (nothing when that
    // page is already drawn).
    void redrawVisible();

    // Widgets.
    const std::string& path() const { return canvas_; }  // the canvas
    const std::string& Xscrollbar() const { return xbar_; }
    const std::string& pushButton() const { return columns_checkbox_.at(0); }
    // The push button and the three radio buttons, in packing order.
    const std::vector<std::string>& columns_checkbox() const { return columns_checkbox_; }

    // State.
    const std::vector<std::string>& cols() const { return cols_; }
    long long cols_len() const { return static_cast<long long>(first_.size()); }
    long long current_start_index() const { return current_start_index_; }
    long long remain() const { return remain_; }
    long long drawnumber() const { return drawnumber_; }
    // The boxes of the page on show: (position in cols, check button path).
    const std::vector<std::pair<long long, std::string>>& drawnBoxes() const { return drawn_; }

private:
    void setWindows(const std::vector<std::string>& hints, const Commands& commands);
    void init_checkbox();
    void clear_checkbox();
    void init_scroll();
    void takeColumns(const ColumnChoices& cols);
    std::string tickVar(long long key) const;
    bool tickValue(long long key) const;
    void setTick(long long key, bool on);
    double position() const;
    long long visibleBoxes() const;

    std::string master_, canvas_, xbar_, choiceVar_, tickArray_;
    std::vector<std::string> frames_;  // column_container, scroll_container, column_title, column_checkbox
    std::vector<std::string> columns_checkbox_;
    long long remain_, drawnumber_;

    std::vector<std::string> cols_;     // per position: the label as printed
    std::vector<long long> first_;      // per position: the position of the label's first occurrence
    std::vector<char> selected_;        // per first occurrence: in the kept selection
    std::vector<char> hasTick_;         // per first occurrence: a tick variable exists
    std::vector<long long> tickKeys_;   // first occurrences with a tick variable, in creation order
    long long current_start_index_ = -1;
    std::vector<std::pair<long long, std::string>> drawn_;

    std::shared_ptr<bool> alive_;
};
