// How an engine reads its frames for the data view (mycore/FrameWindow.h).
// Engine-side only: this header speaks Python, and only mycore/ and tests
// include it. The plain FrameAccess reads pandas frames, and frames of the
// out-of-core library ("vaex" frames) by their column names; an engine whose
// frames need other calls derives from it and answers its own from
// PyCore::frameAccess().
//
// Every member is called with the interpreter's lock held.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mycore/FrameWindow.h"
#include "myutil/pyhost.h"

class FrameAccess {
public:
    virtual ~FrameAccess();

    // (rows, columns) of frame; 0 x 0 for None.
    virtual std::pair<long long, long long> shape(const py::object& frame) const;
    // The printed form: str(frame) followed by a line break, as UTF-8 (a lone
    // surrogate becomes U+FFFD).
    virtual std::string printed(const py::object& frame) const;
    // Rows [start_row, end_row) and columns [start_col, end_col) by position.
    virtual py::object slice(const py::object& frame, long long start_row, long long end_row, long long start_col,
                             long long end_col) const;
    // The row labels and the last level of the column labels of a slice, as
    // printed, and the number of column levels. False when they cannot be read.
    virtual bool labels(const py::object& slice, std::vector<std::string>* rows, std::vector<std::string>* columns,
                        long long* levels) const;

    // The cells of rows [start_row, end_row) and columns [start_col, end_col).
    virtual FrameCells cells(const py::object& frame, long long start_row, long long end_row, long long start_col,
                             long long end_col) const;
    // Writes text into the cell at (row, col) of frame itself (positions
    // inside the frame), converted to the column's type (FrameWindow::setCell).
    virtual CellWrite setCell(const py::object& frame, long long row, long long col, const std::string& text,
                              const std::string& refused) const;

    // A window onto frame (None for no frame), read through this access,
    // which must outlive it.
    FrameWindow window(const py::object& frame) const;
    // The chooser's view of a list of column labels.
    static ColumnChoices columnChoices(const py::handle& labels);
};

struct __attribute__((visibility("hidden"))) FrameWindow::Impl {
    const FrameAccess* access = nullptr;
    py::object frame;
    ~Impl();
};

// UTF-8 of a Python str (a lone surrogate becomes U+FFFD); str() of anything else.
std::string pyTextUtf8(const py::handle& h);
