// The editable grid of the edit display mode: tklib's tablelist showing a
// window onto a frame, cell by cell, whose cells the user edits in place.
//
// The grid never puts a whole frame into Tcl: it holds at most `rows` x
// `columns` cells (the row-count and column-count settings), and of those only
// the rows that fit its height. Its own scroll bars move that window over the
// whole frame with the data view's rules: an arrow moves by one row or
// column, a click in the trough by one window, a drag to any position; a
// position already shown draws nothing. The
// first column holds the row labels; the status bar shows the rows and
// columns on display and the frame's shape.
//
// Cells show the printed form of their value, a missing value as an empty
// cell. An edited cell is written into the frame itself at its position,
// converted to its column's type (FrameWindow::setCell); a text the type
// cannot read is refused: the cell keeps its old value and the status bar
// says why. Row labels and column headers are not editable. No edit starts
// while an engine operation runs.
//
// The grid holds Tk paths, text and a FrameWindow; every Tcl command it makes
// goes with its widgets. All calls belong on the Tk thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mycore/FrameWindow.h"

class EditPandasTable {
public:
    // What the caller asks for. The display settings below are applied after
    // construction whatever it asks.
    struct Options {
        FrameWindow dataframe;    // the frame shown first (none: an empty grid)
        long long rows = 100;     // the most rows the grid holds at a time
        long long columns = 50;   // the most columns the grid holds at a time
        bool showtoolbar = false;
        bool showstatusbar = false;
        // The start of the message of a refused edit.
        std::string refused = "数值与列的类型不符，记录未修改：";
    };

    // The data model: the frame on display. The caller may replace df at any
    // time; redraw() then shows it.
    struct Model {
        FrameWindow df;
    };

    // Builds the grid's widgets in parent (a frame), not yet laid out, then
    // applies the display settings: columns fitted to their content, no tool
    // bar, a status bar, the row labels shown.
    EditPandasTable(const std::string& parent, Options options);
    // Destroys the widgets and with them every Tcl command of the grid.
    ~EditPandasTable();
    EditPandasTable(const EditPandasTable&) = delete;
    EditPandasTable& operator=(const EditPandasTable&) = delete;

    // Lays the grid out in its parent and draws the model, then colours the
    // column headers "gray75" with "black" text and the cells "white"; calls
    // callback (when given) after the layout.
    void show(const std::function<void()>& callback = {});
    // Draws the grid again from the model: the frame's shape is read anew and
    // the window stays where it was, cut by the new shape.
    void redraw();

    Model model;

    // The display settings in force.
    bool autoresizecols = false;
    bool showtoolbar = false;
    bool showstatusbar = false;
    bool showindex = false;

    // The scroll bars' actions, with the arguments Tk passes:
    // {"moveto", f}, {"scroll", n, "units"} or {"scroll", n, "pages"}.
    void set_xviews(const std::vector<std::string>& args);
    void set_yviews(const std::vector<std::string>& args);

    // Widgets.
    const std::string& path() const { return path_; }    // the frame holding the grid
    const std::string& table() const { return table_; }  // the tablelist
    const std::string& Xscrollbar() const { return xbar_; }
    const std::string& Yscrollbar() const { return ybar_; }
    const std::string& statusbar() const { return status_; }  // the frame along the bottom
    const std::string& statusShape() const { return statusShape_; }      // its label of the window and shape
    const std::string& statusMessage() const { return statusMessage_; }  // its label of the last edit's outcome
    // The Tcl commands the grid made (gone with its widgets).
    const std::vector<std::string>& commands() const { return commands_; }

    // State.
    long long rowsSetting() const { return rows_; }
    long long columnsSetting() const { return columns_; }
    long long data_rows() const { return data_rows_; }
    long long data_cols() const { return data_cols_; }
    long long start_row() const { return start_row_; }  // the frame's position of the first row held
    long long start_col() const { return start_col_; }  // the frame's position of the first column held
    long long rowsHeld() const { return static_cast<long long>(rowLabels_.size()); }
    long long colsHeld() const { return static_cast<long long>(columnLabels_.size()); }
    // What the grid shows: the label of a held row, the header of a held
    // column, the text of a held cell (row and column counted from the
    // window's start).
    std::string rowLabel(long long row) const;
    std::string columnTitle(long long col) const;
    std::string cellText(long long row, long long col) const;

private:
    struct Window {
        long long row = 0, rowEnd = 0, col = 0, colEnd = 0;
    };
    void build(const std::string& parent);
    std::string command(std::function<std::string(const std::vector<std::string>&)> fn);
    Window wanted() const;
    void fill(bool force);
    void fillAll(const Window& w);
    void setTitles(const std::vector<std::string>& labels);
    void updateBars();
    void updateStatus();
    long long visibleRows() const;
    long long visibleCols() const;
    long long rowHeight() const;
    void scrollAction(bool horizontal, const std::vector<std::string>& args);
    std::string editStart(long long row, long long col, const std::string& text);
    std::string editEnd(long long row, long long col, const std::string& text);

    long long rows_, columns_;
    std::string refused_;
    std::string parent_, path_, table_, xbar_, ybar_, status_, statusShape_, statusMessage_;
    std::vector<std::string> commands_;
    bool shown_ = false;

    long long data_rows_ = 0, data_cols_ = 0;
    long long start_row_ = 0, start_col_ = 0;
    // What the tablelist holds now.
    Window held_;
    bool heldValid_ = false;
    std::vector<std::string> rowLabels_;
    std::vector<std::string> columnLabels_;
    std::vector<std::string> titles_;  // per column slot: the title set
    std::vector<char> hidden_;         // per column slot: hidden
    mutable long long rowHeight_ = 0;

    std::shared_ptr<bool> alive_;
};
