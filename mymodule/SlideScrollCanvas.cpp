/*
 * Shows one check box per column in a canvas that scrolls sideways, creating widgets for only one
 * page of at most drawnumber_ columns. The scroll bar holds the position: set_xviews writes it,
 * and redrawVisible reads it back and rebuilds the page if the first column changed. Ticks live in
 * a global Tcl array for columns drawn so far and in selected_ for the rest, so they survive the
 * boxes. Columns that repeat an earlier one share the tick of the first occurrence, whose position
 * is the key throughout. New columns go through set_Columns, which resets all of this before
 * drawing.
 */
#include "mymodule/SlideScrollCanvas.h"

#include <algorithm>
#include <cmath>

#include "mymodule/SlideScrollText.h"
#include "myutil/displaytext.h"
#include "myutil/tk.h"

namespace {

// The text a check box shows for a label: a shortened copy of its printed form.
std::string labelText(const std::string& printed) { return displaytext::shorten(printed); }

}  // namespace

ScrollWithCanvas::ScrollWithCanvas(const std::string& master, std::vector<std::string> hints, Commands commands,
                                   std::string bg, std::optional<int> width, int height, long long remain,
                                   long long drawnumber)
    : master_(master), remain_(remain), drawnumber_(drawnumber), alive_(std::make_shared<bool>(true)) {
    auto& tcl = tk::Interp::get();
    while (hints.size() < 4) hints.emplace_back();

    const std::string column_container = tcl.newPath(master, "colcontainer");
    const std::string scroll_container = tcl.newPath(master, "colscroll");
    tcl.call({"ttk::frame", column_container});
    tcl.call({"pack", column_container, "-side", "top", "-fill", "x", "-expand", 0});
    tcl.call({"ttk::frame", scroll_container});
    tcl.call({"pack", scroll_container, "-side", "top", "-fill", "x", "-expand", 0});
    const std::string column_title = tcl.newPath(column_container, "coltitle");
    const std::string column_checkbox = tcl.newPath(column_container, "colboxes");
    tcl.call({"ttk::frame", column_title});
    tcl.call({"pack", column_title, "-side", "left", "-fill", "x", "-expand", 0});
    tcl.call({"ttk::frame", column_checkbox});
    tcl.call({"pack", column_checkbox, "-side", "left", "-fill", "x", "-expand", 1});
    // The order matters: setWindows looks up entries 1 and 2, and the destructor destroys entries
    // 0 and 1, which contain all the other widgets.
    frames_ = {column_container, scroll_container, column_title, column_checkbox};

    canvas_ = tcl.newPath(column_checkbox, "colcanvas");
    std::vector<tk::Arg> words{"canvas", canvas_, "-bg", bg, "-height", height};
    if (width) {
        words.emplace_back("-width");
        words.emplace_back(*width);
    }
    tcl.callObj(words);

    // Tcl globals are shared by the whole interpreter, so each instance needs its own names;
    // otherwise two canvases would tick each other's boxes.
    static long long serial = 0;
    ++serial;
    tickArray_ = "::zerav_colticks" + std::to_string(serial);
    choiceVar_ = "::zerav_colchoice" + std::to_string(serial);

    // setWindows needs frames_, canvas_ and choiceVar_, and creates the scroll bar that
    // init_checkbox then moves, so the order of these calls is fixed.
    setWindows(hints, commands);
    init_checkbox();
}

ScrollWithCanvas::~ScrollWithCanvas() {
    *alive_ = false;
    if (tk::Interp::exists()) {
        auto& tcl = tk::Interp::get();
        // Widgets go before the variables, so no check box is still linked to the array when it is
        // unset.
        for (size_t i = 0; i < 2 && i < frames_.size(); ++i)
            if (tcl.windowExists(frames_[i])) tcl.tryCall({"destroy", frames_[i]});
        tcl.tryCall({"unset", "-nocomplain", tickArray_, choiceVar_});
    }
}

void ScrollWithCanvas::setWindows(const std::vector<std::string>& hints, const Commands& commands) {
    auto& tcl = tk::Interp::get();
    auto alive = alive_;
    const std::string& column_title = frames_[2];
    const std::string& scroll_container = frames_[1];

    columns_checkbox_.clear();
    const std::string button = tcl.newPath(column_title, "extract");
    tcl.call({"button", button, "-text", commands.text, "-width", commands.width, "-fg", "brown", "-relief", "groove"});
    auto action = commands.action;
    // The command holds its own copy of the action and does not use this object after running it.
    // An empty action makes the button do nothing.
    std::string buttonCmd = tcl.createCommand(
        [alive, action](const tk::Args&) -> std::string {
            if (*alive && action) action();
            return {};
        },
        button);
    tcl.call({button, "configure", "-command", buttonCmd});
    tcl.call({"pack", button, "-side", "left"});
    columns_checkbox_.push_back(button);

    // The empty value matches none of the radio buttons, so none starts out chosen.
    tcl.setVar(choiceVar_, "");
    struct Radio {
        const std::string& text;
        int value;
        void (ScrollWithCanvas::*fn)();
    };
    // The values 1, 0 and -1 only tell the buttons apart; the selecting is done by the method.
    // hints[0] is not used here.
    const Radio radios[] = {{hints[1], 1, &ScrollWithCanvas::SelectAllColumns},
                            {hints[2], 0, &ScrollWithCanvas::SelectNoneColumns},
                            {hints[3], -1, &ScrollWithCanvas::SelectAntiColumns}};
    for (const auto& r : radios) {
        const std::string rb = tcl.newPath(column_title, "choice");
        tcl.call({"ttk::radiobutton", rb, "-text", r.text, "-value", r.value, "-variable", choiceVar_});
        auto fn = r.fn;
        std::string cmd = tcl.createCommand(
            [this, alive, fn](const tk::Args&) -> std::string {
                if (*alive) (this->*fn)();
                return {};
            },
            rb);
        tcl.call({rb, "configure", "-command", cmd});
        tcl.call({"pack", rb, "-side", "left"});
        columns_checkbox_.push_back(rb);
    }

    xbar_ = slidescroll::makeScrollBar(tcl.newPath(scroll_container, "colxbar"), "horizontal", alive,
                                       [this](const std::vector<std::string>& a) { set_xviews(a); });
    tcl.call({"pack", xbar_, "-side", "bottom", "-fill", "x"});

    tcl.call({"pack", canvas_, "-side", "top", "-fill", "x", "-expand", 0});
    tcl.call({canvas_, "xview", "moveto", 0});
    std::string redraw = tcl.createCommand(
        [this, alive](const tk::Args&) -> std::string {
            if (*alive) redrawVisible();
            return {};
        },
        canvas_);
    // A resize seldom rebuilds anything: redrawVisible returns at once while the first column
    // stays the same.
    tcl.call({"bind", canvas_, "<Configure>", redraw});
}

// ---------------------------------------------------------------- columns

void ScrollWithCanvas::init_checkbox() {
    auto& tcl = tk::Interp::get();
    // This only forgets the boxes. When some are on show, clear_checkbox has to run first, as in
    // set_Columns, or their paths are lost while the widgets remain.
    drawn_.clear();
    tcl.tryCall({"unset", "-nocomplain", tickArray_});
    hasTick_.clear();
    tickKeys_.clear();
    // No real start equals -1, so the next redrawVisible draws even if the new columns also begin
    // at 0.
    current_start_index_ = -1;
    cols_.clear();
    first_.clear();
    selected_.clear();
    init_scroll();
}

void ScrollWithCanvas::clear_checkbox() {
    auto& tcl = tk::Interp::get();
    for (const auto& [pos, box] : drawn_)
        if (tcl.windowExists(box)) tcl.tryCall({"destroy", box});
}

void ScrollWithCanvas::init_scroll() {
    // The canvas itself stays at its left edge; scrolling replaces the boxes in it instead of
    // moving the view.
    tk::call({canvas_, "xview", "moveto", 0});
    set_xviews({"moveto", "0"});
}

void ScrollWithCanvas::takeColumns(const ColumnChoices& cols) {
    cols_ = cols.texts;
    const size_t n = cols_.size();
    first_.assign(n, 0);
    selected_.assign(n, 0);
    hasTick_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        // a first occurrence at or before its own position; anything else stands alone
        const long long f = i < cols.first.size() ? cols.first[i] : static_cast<long long>(i);
        // The entry named must lie before i and be its own first occurrence, so one lookup always
        // reaches the key. Given {0, 0, 1}, position 1 maps to 0, but position 2 names 1, which is
        // not a first occurrence, and so keeps its own key 2.
        const bool earlier = f >= 0 && f < static_cast<long long>(i) && first_[static_cast<size_t>(f)] == f;
        first_[i] = earlier ? f : static_cast<long long>(i);
    }
}

void ScrollWithCanvas::set_Columns(const ColumnChoices& cols) {
    clear_checkbox();
    init_checkbox();
    takeColumns(cols);
    // The call within init_checkbox found no columns and drew nothing; this one draws the first
    // page.
    init_scroll();
}

// ---------------------------------------------------------------- ticks

std::string ScrollWithCanvas::tickVar(long long key) const { return tickArray_ + "(" + std::to_string(key) + ")"; }

// An unset variable counts as not ticked, a number as ticked unless it is zero, and other text as
// ticked unless it is empty.
bool ScrollWithCanvas::tickValue(long long key) const {
    std::string v;
    try {
        v = tk::Interp::get().getVar(tickVar(key));
    } catch (const tk::Error&) {
        return false;
    }
    double d = 0;
    if (slidescroll::parseNumber(v, &d)) return d != 0;
    return !v.empty();
}

// Writing the variable updates the check boxes linked to it, so repeated columns on show change
// together.
void ScrollWithCanvas::setTick(long long key, bool on) { tk::Interp::get().setVar(tickVar(key), on ? 1 : 0); }

std::vector<long long> ScrollWithCanvas::selectedPositions() {
    // The user's clicks change only the Tcl variables, so these are copied back first. Columns not
    // drawn yet have no variable and keep the value in selected_.
    for (long long key : tickKeys_) selected_[static_cast<size_t>(key)] = tickValue(key) ? 1 : 0;
    std::vector<long long> out;
    // Repeats are left out: for columns a, b, a with a ticked, the result is {0}. Positions come
    // in ascending order.
    for (size_t i = 0; i < first_.size(); ++i)
        if (first_[i] == static_cast<long long>(i) && selected_[i]) out.push_back(static_cast<long long>(i));
    return out;
}

void ScrollWithCanvas::SelectAllColumns() {
    // Both stores are set: selected_ for columns drawn later, the variables for those that have
    // one already.
    for (size_t i = 0; i < first_.size(); ++i)
        if (first_[i] == static_cast<long long>(i)) selected_[i] = 1;
    for (long long key : tickKeys_) setTick(key, true);
}

void ScrollWithCanvas::SelectNoneColumns() {
    std::fill(selected_.begin(), selected_.end(), 0);
    for (long long key : tickKeys_) setTick(key, false);
}

void ScrollWithCanvas::SelectAntiColumns() {
    // Called for its side effect of bringing selected_ up to date; without it, boxes ticked by
    // hand would be inverted from an old state.
    selectedPositions();
    for (size_t i = 0; i < first_.size(); ++i)
        if (first_[i] == static_cast<long long>(i)) selected_[i] = selected_[i] ? 0 : 1;
    for (long long key : tickKeys_) setTick(key, selected_[static_cast<size_t>(key)] != 0);
}

// ---------------------------------------------------------------- drawing

double ScrollWithCanvas::position() const { return slidescroll::sliderPosition(xbar_); }

void ScrollWithCanvas::redrawVisible() {
    const long long n = cols_len();
    if (n <= 0) return;
    const long long start = slidescroll::clampStart(n, remain_, position());
    // The last page may be short: a start of 25 among 30 columns with drawnumber_ 20 draws
    // positions 25 to 29.
    const long long end = std::min(start + drawnumber_, n);
    if (start == current_start_index_) return;
    current_start_index_ = start;

    auto& tcl = tk::Interp::get();
    clear_checkbox();
    drawn_.clear();
    tcl.call({canvas_, "delete", "all"});
    long long x = 0;
    for (long long i = start; i < end; ++i) {
        const long long key = first_[static_cast<size_t>(i)];
        // The variable is made when its key is first drawn, and before the check box, which would
        // otherwise initialise a missing variable to its off value. Later pages find it set and
        // leave the user's tick alone.
        if (!hasTick_[static_cast<size_t>(key)]) {
            setTick(key, selected_[static_cast<size_t>(key)] != 0);
            hasTick_[static_cast<size_t>(key)] = 1;
            tickKeys_.push_back(key);
        }
        const std::string box = tcl.newPath(canvas_, "col");
        tcl.call({"checkbutton", box, "-text", labelText(cols_[static_cast<size_t>(i)]), "-variable", tickVar(key),
                  "-onvalue", 1, "-offvalue", 0, "-height", 1});
        tcl.call({canvas_, "create", "window", x, 0, "-window", box, "-anchor", "nw", "-tags", "cols_names"});
        drawn_.emplace_back(i, box);
        // The requested width is used because a new box has not been laid out yet. Widths of 60
        // and 80 place the first three boxes at 0, 60 and 140.
        x += tcl.callObj({"winfo", "reqwidth", box}).toInt();
    }
}

// How many boxes of the page on show fit in the canvas (at least one).
long long ScrollWithCanvas::visibleBoxes() const {
    auto& tcl = tk::Interp::get();
    // Border and highlight take room on both sides: a width of 204 with an inset of 2 leaves 200,
    // so boxes of 90, 80 and 70 give a count of 2. The minimum of one keeps a page step moving
    // even when the first box is too wide.
    const long long inset = tcl.callObj({canvas_, "cget", "-borderwidth"}).toInt() +
                            tcl.callObj({canvas_, "cget", "-highlightthickness"}).toInt();
    const long long width = tcl.callObj({"winfo", "width", canvas_}).toInt() - 2 * inset;
    long long x = 0, count = 0;
    for (const auto& [pos, box] : drawn_) {
        x += tcl.callObj({"winfo", "reqwidth", box}).toInt();
        if (x > width) break;
        ++count;
    }
    return std::max(1LL, count);
}

void ScrollWithCanvas::set_xviews(const std::vector<std::string>& args) {
    auto& tcl = tk::Interp::get();
    const std::optional<slidescroll::ScrollRequest> req = slidescroll::readScroll(args);
    // Arguments that readScroll cannot interpret are ignored.
    if (!req) return;
    if (req->moveto) {
        tcl.call({xbar_, "set", req->amount, req->amount});  // the scroll bar keeps it within 0..1
        redrawVisible();
        return;
    }
    const long long count = cols_len();
    const long long cur = slidescroll::clampStart(count, remain_, position());
    // A page is as many boxes as fit now, not drawnumber_, so columns cut off at the right edge
    // are not skipped. With 5 boxes visible, "scroll 2 pages" asks for a move of 10 columns.
    const long long step = req->units ? 1 : visibleBoxes();
    const long long s = slidescroll::movedStart(count, remain_, cur, std::llround(req->amount) * step);
    // redrawVisible works out the start from the bar again, so the move has to be stored there as
    // a fraction before it is called.
    const double p = slidescroll::fractionForStart(s, count);
    tcl.call({xbar_, "set", p, p});
    redrawVisible();
}
