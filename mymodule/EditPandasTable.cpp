/*
 * Shows a movable window of a data frame in a tablelist widget, which holds only the rows that fit
 * its height and at most columns_ columns. The scroll bars and the wheel change start_row_ or
 * start_col_; they and a resize end in fill, which clamps the start through wanted, reads the
 * cells from model.df and refreshes bars and status line. held_ records the frame range now in the
 * widget, and the edit callbacks add its start to widget positions to reach the frame cell. build
 * creates the widgets, but nothing is filled until show has packed them.
 */
#include "mymodule/EditPandasTable.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "mymodule/SlideScrollText.h"
#include "mymodule/enginecall.h"
#include "myutil/displaytext.h"
#include "myutil/tk.h"

using slidescroll::clampStart;
using slidescroll::fractionForStart;
using slidescroll::movedStart;
using slidescroll::readScroll;
using slidescroll::ScrollRequest;

namespace {

// Text that starts with no number, or with one too large, gives -1, which lies below the valid
// rows and columns and so fails the range checks of the edit callbacks.
long long toLong(const std::string& s) {
    try {
        return std::stoll(s);
    } catch (const std::exception&) {
        return -1;
    }
}

// "rows 5-9, columns 0-29 of [10000000 rows x 30 columns]"
std::string range(long long a, long long b) {
    // The range is half-open: a = 5 and b = 10 give "5-9", and an empty range gives "-".
    return b > a ? std::to_string(a) + "-" + std::to_string(b - 1) : std::string("-");
}

}  // namespace

EditPandasTable::EditPandasTable(const std::string& parent, Options options)
    : rows_(std::max(1LL, options.rows)),
      columns_(std::max(1LL, options.columns)),
      refused_(std::move(options.refused)),
      alive_(std::make_shared<bool>(true)) {
    model.df = std::move(options.dataframe);
    showtoolbar = options.showtoolbar;
    showstatusbar = options.showstatusbar;
    build(parent);
    // The grid's own settings, whatever the caller asked for: they take
    // effect when the grid is shown.
    autoresizecols = true;
    showtoolbar = false;
    showstatusbar = true;
    showindex = true;
}

// The flag is cleared first because callbacks still registered in Tcl share it and return at once
// when it is false, instead of using a dead object. The window may already have gone with its
// parent or the interpreter, hence the checks.
EditPandasTable::~EditPandasTable() {
    *alive_ = false;
    if (tk::Interp::exists() && !path_.empty() && tk::Interp::get().windowExists(path_))
        tk::Interp::get().tryCall({"destroy", path_});
}

// Registers fn as a Tcl command and returns the name to put into widget options and bindings. The
// lambda keeps its own share of the flag, so testing it stays valid after this object has gone.
std::string EditPandasTable::command(std::function<std::string(const std::vector<std::string>&)> fn) {
    auto alive = alive_;
    std::string name = tk::Interp::get().createCommand(
        [alive, fn = std::move(fn)](const tk::Args& a) -> std::string {
            if (!*alive) return {};
            std::vector<std::string> words;
            words.reserve(a.size());
            for (const auto& o : a) words.push_back(o.str());
            return fn(words);
        },
        path_);
    commands_.push_back(name);
    return name;
}

void EditPandasTable::build(const std::string& parent) {
    auto& tcl = tk::Interp::get();
    // The package has to be loaded before the tablelist::tablelist command below exists.
    tcl.call({"package", "require", "tablelist"});
    parent_ = parent;
    path_ = tcl.newPath(parent, "grid");
    tcl.call({"frame", path_});

    // Column 0 holds the row labels; one slot per column the grid may hold.
    std::vector<std::string> columnsOption{"0", "", "right"};
    // A column is described by three words, width, title and alignment, so columns_ = 30 gives 93
    // words with the label column. The slots are made once; later fills only change their titles
    // and visibility.
    for (long long c = 0; c < columns_; ++c) columnsOption.insert(columnsOption.end(), {"0", "", "left"});
    // The tablelist appends its own path, the row, the column and the text to the command, so a[0]
    // is the widget and the edit's data starts at a[1]. The string returned is what the editor
    // opens with.
    const std::string start = command([this](const std::vector<std::string>& a) {
        return a.size() >= 4 ? editStart(toLong(a[1]), toLong(a[2]), a[3]) : std::string();
    });
    // Takes the same words as the start command, but here the string returned becomes the cell's
    // new content.
    const std::string end = command([this](const std::vector<std::string>& a) {
        return a.size() >= 4 ? editEnd(toLong(a[1]), toLong(a[2]), a[3]) : std::string();
    });
    table_ = path_ + ".table";
    tcl.call({"tablelist::tablelist", table_, "-columns", columnsOption, "-height", 1, "-width", 1, "-showseparators", 1,
              "-selectmode", "browse", "-editstartcommand", start, "-editendcommand", end});
    tcl.call({table_, "columnconfigure", 0, "-editable", 0});
    for (long long c = 1; c <= columns_; ++c)
        tcl.call({table_, "columnconfigure", c, "-editable", 1, "-hide", 1});
    // These two mirror what the widget has now, blank titles and hidden columns, so that setTitles
    // can send only the changes. Code that changes a title or hides a column elsewhere must update
    // them too.
    titles_.assign(static_cast<size_t>(columns_), std::string());
    hidden_.assign(static_cast<size_t>(columns_), 1);

    auto alive = alive_;
    ybar_ = slidescroll::makeScrollBar(path_ + ".ybar", "vertical", alive,
                                       [this](const std::vector<std::string>& a) { set_yviews(a); });
    xbar_ = slidescroll::makeScrollBar(path_ + ".xbar", "horizontal", alive,
                                       [this](const std::vector<std::string>& a) { set_xviews(a); });
    commands_.push_back(tcl.call({ybar_, "cget", "-command"}));
    commands_.push_back(tcl.call({xbar_, "cget", "-command"}));

    status_ = path_ + ".status";
    statusShape_ = status_ + ".shape";
    statusMessage_ = status_ + ".message";
    tcl.call({"frame", status_, "-relief", "sunken", "-borderwidth", 1});
    tcl.call({"label", statusShape_, "-anchor", "w"});
    tcl.call({"label", statusMessage_, "-anchor", "e", "-foreground", "red3"});
    tcl.call({"pack", statusShape_, "-side", "left"});
    tcl.call({"pack", statusMessage_, "-side", "right", "-fill", "x", "-expand", 1});

    // A new height may hold more or fewer rows; the wheel moves three rows.
    // Added to the body's own bindings ("+"), which the tablelist needs.
    const std::string body = tcl.call({table_, "bodypath"});
    // A resize sends many of these events; fill(false) reloads nothing before show, nor while the
    // new height still gives the same window.
    tcl.call({"bind", body, "<Configure>", "+" + command([this](const std::vector<std::string>&) {
                  fill(false);
                  return std::string();
              })});
    // On X11 the wheel arrives as button 4 (up) and button 5 (down). The words passed on are those
    // a scroll bar would send, so both take the same path.
    for (const auto& [event, delta] : {std::pair{"<Button-4>", "-3"}, std::pair{"<Button-5>", "3"}}) {
        std::string d = delta;
        tcl.call({"bind", body, event, "+" + command([this, d](const std::vector<std::string>&) {
                      set_yviews({"scroll", d, "units"});
                      return std::string();
                  })});
    }
}

void EditPandasTable::show(const std::function<void()>& callback) {
    auto& tcl = tk::Interp::get();
    // Pack hands out space in call order: the status line gets the bottom edge, the horizontal bar
    // sits above it, the vertical bar takes the right side and the table gets what is left.
    if (showstatusbar) tcl.call({"pack", status_, "-side", "bottom", "-fill", "x"});
    tcl.call({"pack", xbar_, "-side", "bottom", "-fill", "x"});
    tcl.call({"pack", ybar_, "-side", "right", "-fill", "y"});
    tcl.call({"pack", table_, "-side", "top", "-fill", "both", "-expand", 1});
    tcl.call({"pack", path_, "-fill", "both", "-expand", 1});
    // Width 0 lets a column fit its content; 12 is a fixed width in characters.
    for (long long c = 0; c <= columns_; ++c)
        tcl.call({table_, "columnconfigure", c, "-width", autoresizecols ? 0 : 12});
    tcl.call({table_, "columnconfigure", 0, "-hide", showindex ? 0 : 1});
    // Must be set before redraw, since fill returns at once while it is false.
    shown_ = true;
    redraw();
    if (callback) callback();
    // Set after the callback, so these three colours win over any the callback chose.
    tcl.call({table_, "configure", "-labelbackground", tk::Interp::mapColor("gray75")});
    tcl.call({table_, "configure", "-labelforeground", "black"});
    tcl.call({table_, "configure", "-background", "white"});
}

void EditPandasTable::redraw() {
    // An edit still open belonged to the frame shown before: it is dropped,
    // never written into the frame the model holds now.
    tk::Interp::get().tryCall({table_, "cancelediting"});
    std::tie(data_rows_, data_cols_) = model.df.shape();
    // The same bounds may now stand for other cells, so the old window no longer counts as held.
    // The start position is kept, and fill clamps it to the new shape.
    heldValid_ = false;
    fill(true);
}

// ---------------------------------------------------------------- what is held

long long EditPandasTable::rowHeight() const {
    // Only a measured height is cached. The estimate at the end is not, so a later call can still
    // replace it once two rows are in view.
    if (rowHeight_ > 0) return rowHeight_;
    auto& tcl = tk::Interp::get();
    if (tcl.callObj({table_, "size"}).toInt() >= 2) {
        // The distance between the tops of two neighbouring rows includes any spacing between
        // them: tops at 2 and 21 give 19. A row out of view has no box, hence the size checks.
        auto a = tcl.callObj({table_, "bbox", 0}).list();
        auto b = tcl.callObj({table_, "bbox", 1}).list();
        if (a.size() == 4 && b.size() == 4 && b[1].toInt() > a[1].toInt()) {
            rowHeight_ = b[1].toInt() - a[1].toInt();
            return rowHeight_;
        }
    }
    const std::string font = tcl.call({table_, "cget", "-font"});
    return tcl.callObj({"font", "metrics", font, "-linespace"}).toInt() + 1;
}

long long EditPandasTable::visibleRows() const {
    auto& tcl = tk::Interp::get();
    const long long h = tcl.callObj({"winfo", "height", tcl.call({table_, "bodypath"})}).toInt();
    // With a body 200 pixels high and rows of 19 this gives 198 / 19 = 10 whole rows. A body not
    // laid out yet reports a height of 1 and still counts as one row.
    return std::max(1LL, (h - 2) / std::max(1LL, rowHeight()));
}

long long EditPandasTable::visibleCols() const {
    auto& tcl = tk::Interp::get();
    // The label column takes its share of the body, so its width is subtracted first when it is
    // shown.
    const long long width = tcl.callObj({"winfo", "width", tcl.call({table_, "bodypath"})}).toInt() -
                            (showindex ? tcl.callObj({table_, "columnwidth", 0, "-total"}).toInt() : 0);
    long long used = 0, n = 0;
    for (long long c = 1; c <= colsHeld(); ++c) {
        used += tcl.callObj({table_, "columnwidth", c, "-total"}).toInt();
        // Only columns that fit whole are counted: 300 pixels with columns of 120, 120 and 100
        // give 2. A first column wider than the body still counts as 1 through the max below, so
        // paging always moves.
        if (used > width) break;
        ++n;
    }
    return std::max(1LL, n);
}

EditPandasTable::Window EditPandasTable::wanted() const {
    Window w;
    const long long rows = std::min(rows_, visibleRows());
    // the last window is a full one: dragged to the end, the last rows fill the grid
    w.row = std::clamp(start_row_, 0LL, std::max(0LL, data_rows_ - rows));
    // With 100 rows, 10 of them visible and a start of 95, the start becomes 90 and the window is
    // 90 to 100, end excluded.
    w.rowEnd = std::min(data_rows_, w.row + rows);
    // Unlike the rows, the columns may scroll until only the last one is left, because their
    // widths differ and a full last window cannot be told from a count.
    w.col = std::clamp(start_col_, 0LL, std::max(0LL, data_cols_ - 1));
    w.colEnd = std::min(data_cols_, w.col + columns_);
    if (data_rows_ == 0 && data_cols_ == 0) w = Window();
    return w;
}

void EditPandasTable::fill(bool force) {
    if (!shown_) return;
    const Window w = wanted();
    // The clamped start is written back, so the next relative scroll begins at the window really
    // shown and not at an overshoot.
    start_row_ = w.row;
    start_col_ = w.col;
    if (!force && heldValid_ && w.col == held_.col && w.colEnd == held_.colEnd && w.row == held_.row &&
        w.rowEnd == held_.rowEnd)
        return;
    // The rows the grid's height shows are read and inserted anew, also for
    // a step of one row: deleting rows from a tablelist whose columns fit
    // their content re-measures every column, which costs about three times
    // the refill of a window.
    fillAll(w);
    // The status line and the edit callbacks read held_, so it has to match the rows just inserted
    // before any of them runs.
    held_ = w;
    heldValid_ = true;
    updateBars();
    updateStatus();
}

namespace {

// Each row is its label followed by its cells, so cell k of the block lands in widget column k +
// 1.
std::vector<std::vector<std::string>> rowsOf(const FrameCells& c) {
    std::vector<std::vector<std::string>> rows;
    const long long n = c.end_row - c.start_row, m = c.end_col - c.start_col;
    rows.reserve(static_cast<size_t>(n));
    for (long long r = 0; r < n; ++r) {
        std::vector<std::string> row;
        row.reserve(static_cast<size_t>(m + 1));
        // A missing label leaves a blank word; without it the row's cells would all move one
        // column to the left.
        row.push_back(r < static_cast<long long>(c.row_labels.size()) ? c.row_labels[static_cast<size_t>(r)] : "");
        // a cell is drawn at most a line long (X refuses wider pixmaps); the
        // editor gets the whole text
        for (long long k = 0; k < m; ++k) row.push_back(displaytext::shorten(c.at(r, k)));
        rows.push_back(std::move(row));
    }
    return rows;
}

tk::Obj listOfRows(const std::vector<std::vector<std::string>>& rows) {
    // one Tcl list of row lists, built word by word
    auto& tcl = tk::Interp::get();
    // Tcl's own list command joins the rows, which keeps each row one element whatever spaces or
    // braces its text contains.
    std::vector<tk::Arg> words{"list"};
    for (const auto& r : rows) words.emplace_back(r);
    return tcl.callObj(words);
}

}  // namespace

void EditPandasTable::fillAll(const Window& w) {
    auto& tcl = tk::Interp::get();
    // The cells are read before the widget is touched, so a read that throws leaves the old rows
    // in place.
    FrameCells cells = model.df.cells(w.row, w.rowEnd, w.col, w.colEnd);
    auto rows = rowsOf(cells);
    rowLabels_.clear();
    for (const auto& r : rows) rowLabels_.push_back(r[0]);
    setTitles(cells.column_labels);
    tcl.call({table_, "delete", 0, "end"});
    if (!rows.empty()) tcl.call({table_, "insertlist", "end", listOfRows(rows)});
}

void EditPandasTable::setTitles(const std::vector<std::string>& labels) {
    auto& tcl = tk::Interp::get();
    // The full labels are kept for columnTitle; the header itself gets a shortened form.
    columnLabels_ = labels;
    for (long long c = 0; c < columns_; ++c) {
        const bool used = c < static_cast<long long>(labels.size());
        const std::string title = used ? displaytext::shorten(labels[static_cast<size_t>(c)]) : std::string();
        auto& was = titles_[static_cast<size_t>(c)];
        if (was != title) tcl.call({table_, "columnconfigure", c + 1, "-title", title});
        was = title;
        // Compares the recorded state with the wanted one: a slot recorded as hidden (1) that now
        // has a label (!used is 0) differs and is shown. The index is c + 1 because widget column
        // 0 holds the row labels.
        if (hidden_[static_cast<size_t>(c)] != !used) tcl.call({table_, "columnconfigure", c + 1, "-hide", used ? 0 : 1});
        hidden_[static_cast<size_t>(c)] = !used;
    }
}

void EditPandasTable::updateBars() {
    auto& tcl = tk::Interp::get();
    // A scroll bar is set with the fractions where its slider starts and ends. For start 50, 10
    // shown and 200 in all, the end is 60 / 200 = 0.3; the max keeps it from falling before the
    // start. An empty frame gets a slider of full length.
    auto set = [&](const std::string& bar, long long start, long long shown, long long count) {
        if (count <= 0) {
            tcl.call({bar, "set", 0, 1});
            return;
        }
        const double first = fractionForStart(start, count);
        const double last = std::min(1.0, static_cast<double>(start + shown) / static_cast<double>(count));
        tcl.call({bar, "set", first, std::max(first, last)});
    };
    set(ybar_, start_row_, rowsHeld(), data_rows_);
    set(xbar_, start_col_, colsHeld() > 0 ? visibleCols() : 0, data_cols_);
}

void EditPandasTable::updateStatus() {
    const std::string text = "rows " + range(held_.row, held_.rowEnd) + ", columns " + range(held_.col, held_.colEnd) +
                             " of [" + std::to_string(data_rows_) + " rows x " + std::to_string(data_cols_) +
                             " columns]";
    tk::call({statusShape_, "configure", "-text", text});
}

// The row counts from the top of the held window, not of the frame; an index outside it throws
// std::out_of_range.
std::string EditPandasTable::rowLabel(long long row) const { return rowLabels_.at(static_cast<size_t>(row)); }

std::string EditPandasTable::columnTitle(long long col) const { return columnLabels_.at(static_cast<size_t>(col)); }

// Also relative to the held window. It returns the text as drawn, which may be shortened, so it
// must not be used as the cell's value.
std::string EditPandasTable::cellText(long long row, long long col) const {
    return tk::call({table_, "cellcget", std::to_string(row) + "," + std::to_string(col + 1), "-text"});
}

// ---------------------------------------------------------------- scrolling

void EditPandasTable::set_xviews(const std::vector<std::string>& args) { scrollAction(true, args); }
void EditPandasTable::set_yviews(const std::vector<std::string>& args) { scrollAction(false, args); }

void EditPandasTable::scrollAction(bool horizontal, const std::vector<std::string>& args) {
    const std::optional<ScrollRequest> req = readScroll(args);
    if (!req) return;
    // An open edit is finished before the window moves, because editEnd finds its frame cell
    // through held_, and after a refill the same widget row would mean another cell.
    tk::Interp::get().tryCall({table_, "finishediting"});
    const long long count = horizontal ? data_cols_ : data_rows_;
    long long& start = horizontal ? start_col_ : start_row_;
    const long long window = horizontal ? visibleCols() : std::max(1LL, rowsHeld());
    // This is how much must remain from the start onwards: a whole window of rows, so that the
    // last page is full, but only one column.
    const long long remain = horizontal ? 1 : window;
    // For moveto the amount is a position within the whole, otherwise a number of units or pages:
    // with 10 rows held, 2 pages move by 20 rows and 3 units by 3.
    if (req->moveto)
        start = clampStart(count, remain, req->amount);
    else
        start = movedStart(count, remain, start, std::llround(req->amount) * (req->units ? 1 : window));
    fill(false);
}

// ---------------------------------------------------------------- editing

std::string EditPandasTable::editStart(long long row, long long col, const std::string& text) {
    // Nothing is written while an engine operation may be using the frame.
    if (enginecall::busy() || model.df.empty() || row < 0 || row >= rowsHeld() || col < 1 || col > colsHeld()) {
        // The start command may cancel the edit it was called for, so the editor does not stay
        // open on this cell.
        tk::Interp::get().tryCall({table_, "cancelediting"});
        return text;
    }
    // the whole value, also where the cell shows it shortened
    FrameCells c = model.df.cells(held_.row + row, held_.row + row + 1, held_.col + col - 1, held_.col + col);
    // Were the editor given the shortened text instead, ending the edit would write that shortened
    // text into the frame.
    return c.cells.size() == 1 ? c.cells[0] : text;
}

std::string EditPandasTable::editEnd(long long row, long long col, const std::string& text) {
    auto& tcl = tk::Interp::get();
    // Taken before the write, so that a refused edit can put back what the cell showed.
    const std::string old = cellText(row, col - 1);
    if (row < 0 || row >= rowsHeld() || col < 1 || col > colsHeld()) return old;
    // Widget column 0 is the labels, hence the - 1: with held_ starting at row 500 and column 10,
    // widget row 3 and column 2 mean frame row 503 and column 11.
    const CellWrite w = model.df.setCell(held_.row + row, held_.col + col - 1, text, refused_);
    // A successful write clears the message an earlier refusal left.
    tcl.call({statusMessage_, "configure", "-text", w.written ? std::string() : displaytext::shorten(w.message)});
    // The cell shows the text setCell reports for the stored value, which need not be what was
    // typed.
    return w.written ? displaytext::shorten(w.shown) : old;
}
