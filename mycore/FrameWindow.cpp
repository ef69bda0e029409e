/*
 * Answers the views' questions about one frame as plain values. Each read or write first deals
 * with the empty window, then takes the interpreter's lock and passes the frame to the FrameAccess
 * kept beside it. Copies of a window share one Impl, so they read the same frame, and the last
 * copy to go releases it. Positions for cells and for single writes are cut or checked here before
 * the access sees them; slice passes its positions on as given.
 */
#include "mycore/FrameWindow.h"

#include <algorithm>
#include <cassert>
#include <tuple>

#include "mycore/FrameAccess.h"

FrameWindow::Impl::~Impl() {
    if (pyhost::running()) {
        py::gil_scoped_acquire gil;
        // Emptied inside the lock's scope: the member's own destructor runs after this body, when
        // the lock has been given back.
        frame = py::object();
    } else {
        frame.release();  // the interpreter has ended: nothing to give back
    }
}

FrameWindow::FrameWindow() = default;
FrameWindow::~FrameWindow() = default;
FrameWindow::FrameWindow(const FrameWindow&) = default;
FrameWindow& FrameWindow::operator=(const FrameWindow&) = default;
FrameWindow::FrameWindow(FrameWindow&&) noexcept = default;
FrameWindow& FrameWindow::operator=(FrameWindow&&) noexcept = default;
FrameWindow::FrameWindow(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

// None counts as no frame. The test only compares pointers, so callers may make it before taking
// the lock.
bool FrameWindow::empty() const { return !impl_ || !impl_->access || impl_->frame.is_none(); }

std::pair<long long, long long> FrameWindow::shape() const {
    if (empty()) return {0, 0};
    py::gil_scoped_acquire gil;
    return impl_->access->shape(impl_->frame);
}

namespace {

// Keeps the empty piece after a final line break: "a\nb\n" gives "a", "b" and "". An empty text
// gives one empty item, so the result is never without lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

}  // namespace

FrameContent FrameWindow::content() const {
    FrameContent c;
    if (!empty()) {
        py::gil_scoped_acquire gil;
        std::tie(c.rows, c.columns) = impl_->access->shape(impl_->frame);
        // Zero when either count is zero. A 0 x 3 frame still reports its shape, but the library's
        // own text for an empty frame is not shown.
        if (c.rows * c.columns != 0) {
            c.lines = splitLines(impl_->access->printed(impl_->frame));
            return c;
        }
    }
    c.lines = {"", ""};  // an empty text and its line break
    return c;
}

FrameSlice FrameWindow::slice(long long start_row, long long end_row, long long start_col, long long end_col) const {
    FrameSlice s;
    // The positions are echoed as asked, not cut, so text and labels may cover fewer rows or
    // columns than they span.
    s.start_row = start_row;
    s.end_row = end_row;
    s.start_col = start_col;
    s.end_col = end_col;
    if (empty()) return s;
    py::gil_scoped_acquire gil;
    const FrameAccess& access = *impl_->access;
    py::object part = access.slice(impl_->frame, start_row, end_row, start_col, end_col);
    s.text = access.printed(part);
    s.labels_read = access.labels(part, &s.row_labels, &s.column_labels, &s.column_levels);
    return s;
}

FrameCells FrameWindow::cells(long long start_row, long long end_row, long long start_col, long long end_col) const {
    FrameCells c;
    if (empty()) return c;
    py::gil_scoped_acquire gil;
    const auto [rows, cols] = impl_->access->shape(impl_->frame);
    c.start_row = std::clamp(start_row, 0LL, rows);
    // The end is held at or after the cut start, so a range is never negative: with 10 rows, [12,
    // 15) becomes [10, 10) and [5, 3) becomes [5, 5).
    c.end_row = std::clamp(end_row, c.start_row, rows);
    c.start_col = std::clamp(start_col, 0LL, cols);
    c.end_col = std::clamp(end_col, c.start_col, cols);
    // Returns early only when both ranges are empty; with one empty, the access is still asked, so
    // the other axis can get its labels.
    if (c.end_row == c.start_row && c.end_col == c.start_col) return c;
    FrameCells read = impl_->access->cells(impl_->frame, c.start_row, c.end_row, c.start_col, c.end_col);
    // Only labels and cells are taken over; the bounds stay those cut above, because at() computes
    // its row stride from them.
    c.row_labels = std::move(read.row_labels);
    c.column_labels = std::move(read.column_labels);
    c.cells = std::move(read.cells);
    assert(c.cells.size() == static_cast<size_t>((c.end_row - c.start_row) * (c.end_col - c.start_col)));
    return c;
}

CellWrite FrameWindow::setCell(long long row, long long col, const std::string& text, const std::string& refused) const {
    CellWrite w;
    if (empty()) {
        w.message = refused + "no frame";
        return w;
    }
    py::gil_scoped_acquire gil;
    const auto [rows, cols] = impl_->access->shape(impl_->frame);
    // Positions count from 0, so row == rows is already outside. The access expects positions
    // inside the frame and is not called otherwise.
    if (row < 0 || row >= rows || col < 0 || col >= cols) {
        w.message = refused + "(" + std::to_string(row) + ", " + std::to_string(col) + ") is outside the frame";
        return w;
    }
    return impl_->access->setCell(impl_->frame, row, col, text, refused);
}
