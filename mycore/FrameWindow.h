// The data view's model: a window onto one frame that answers, as plain text
// and numbers, what the text and table views draw (the printed lines, a
// table slice and its labels, the shape) and what the column chooser offers.
// The views hold only these values; the frame itself stays with the engine,
// which reads it through its FrameAccess (mycore/FrameAccess.h), so an engine
// whose frames are not pandas frames shows them by overriding that access.
//
// Threading: call on the thread that runs the views (the Tk thread); each call
// takes the interpreter's lock itself. A failure of the frame's library while
// reading is thrown to the caller as that library raised it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class FrameAccess;

// The whole frame as the text mode draws it.
struct FrameContent {
    long long rows = 0, columns = 0;  // the frame's shape; 0 x 0 for no frame
    // The printed form (the frame's str() under the engine's display options,
    // followed by a line break), split at every line break, so that the last
    // item is empty. A frame without rows or columns prints as an empty text.
    std::vector<std::string> lines;
};

// Rows [start_row, end_row) and columns [start_col, end_col) of the frame, by
// position, as the table mode draws them.
struct FrameSlice {
    long long start_row = 0, end_row = 0, start_col = 0, end_col = 0;
    // The slice's printed form followed by a line break.
    std::string text;
    // The slice's row labels and the labels of its columns' last level, each
    // as printed; levels is the number of column levels. labels_read is
    // false when the frame has no such labels to read (all three then empty
    // or 1).
    std::vector<std::string> row_labels;
    std::vector<std::string> column_labels;
    long long column_levels = 1;
    bool labels_read = false;
};

// Rows [start_row, end_row) and columns [start_col, end_col) of the frame, by
// position, cell by cell, as the editable grid shows them.
struct FrameCells {
    long long start_row = 0, end_row = 0, start_col = 0, end_col = 0;  // cut by the frame's shape
    std::vector<std::string> row_labels;     // per row: its label as printed
    std::vector<std::string> column_labels;  // per column: its label as printed
    // Row by row, each value's printed form; a missing value is an empty text.
    std::vector<std::string> cells;
    const std::string& at(long long row, long long col) const {
        return cells[static_cast<size_t>(row * (end_col - start_col) + col)];
    }
};

// The outcome of writing one cell.
struct CellWrite {
    bool written = false;
    std::string shown;    // the cell's printed form now (its old one when refused)
    std::string message;  // why it was refused; empty when written
};

// The column labels of a frame as the column chooser offers them: labels need
// not be text and are compared as the frame's library compares them.
struct ColumnChoices {
    std::vector<std::string> texts;  // per position: the label as printed (its repr when it has no str)
    std::vector<long long> first;    // per position: the position of the first label equal to it
};

class FrameWindow {
public:
    // A window onto no frame: shape 0 x 0, no lines.
    FrameWindow();
    ~FrameWindow();
    FrameWindow(const FrameWindow&);
    FrameWindow& operator=(const FrameWindow&);
    FrameWindow(FrameWindow&&) noexcept;
    FrameWindow& operator=(FrameWindow&&) noexcept;

    // True for a window onto no frame.
    bool empty() const;
    // The frame's shape now (rows, columns); 0 x 0 for none.
    std::pair<long long, long long> shape() const;
    // The shape and the printed lines.
    FrameContent content() const;
    // The slice at those positions (ends past the frame are cut by it).
    FrameSlice slice(long long start_row, long long end_row, long long start_col, long long end_col) const;
    // The cells at those positions (ends past the frame are cut by it).
    FrameCells cells(long long start_row, long long end_row, long long start_col, long long end_col) const;
    // Writes text into the frame itself at (row, col), by position, converted
    // to the column's type by the rules of row edits (mycore/CsvPandas_opsupport.h):
    // a text the type cannot read, or a missing value in a column that cannot
    // hold one, is refused and changes nothing; the message then starts with
    // refused. Positions outside the frame, or no frame, are refused too.
    CellWrite setCell(long long row, long long col, const std::string& text, const std::string& refused) const;

    struct Impl;  // the frame and the access that reads it (mycore/FrameAccess.h)
    explicit FrameWindow(std::shared_ptr<const Impl> impl);

private:
    std::shared_ptr<const Impl> impl_;
};
