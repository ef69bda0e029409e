// The data view: a Tk text widget that shows a window onto a frame, never the
// whole of it. Two scroll bars serve as position controls; every slider move
// and every resize deletes what is shown and inserts only what the sliders and
// the widget's size call for.
//
// Modes ("show_type"):
//   "Text"  the frame's printed form (as pandas prints it under the engine's
//           display options), cut to the visible lines and characters; lines
//           are shifted so that all start at the same display column although
//           full-width characters take two columns.
//   "Table" a slice of at most 50 rows x 30 columns taken by position at the
//           sliders' positions, printed by pandas, then the whole frame's size.
//
// Scroll bars: dragging ("moveto f") puts the slider at f and draws from there;
// an arrow moves by one line (row) or one character (column), a click in the
// trough by one visible page.
//
// The view holds Tk paths and text only: what it draws of a frame it asks of
// the frame's window (mycore/FrameWindow.h), as text. All calls belong on the
// Tk thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mycore/FrameWindow.h"

namespace slidescroll {

// The rules of the view as plain functions (no widget involved).

// First item drawn for a count n, a remainder r and a slider fraction f: the
// integer part of n*f, at most n-r, never below 0.
long long clampStart(long long n, long long r, double f);

// The slider fraction at which clampStart(n, r, f) gives start s: s/n, nudged
// up where rounding would give s-1. 0 when n is 0.
double fractionForStart(long long s, long long n);

// U+4E00..U+9FFF and U+FF01..U+FF5E are full-width; everything else is narrow.
bool isFullWidth(char32_t c);
long long count_fullwidth_characters(std::u32string_view s);
// Characters plus full-width characters.
long long displayWidth(std::u32string_view s);

// The prefix that puts a line whose first start_index characters are hidden
// back at display column start_index: the last c display columns of the hidden
// part (c = its full-width count); a full-width character cut by the edge
// becomes one space.
std::u32string realignPrefix(std::u32string_view line, long long start_index);

// What text mode draws for a widget of W x H pixels, a letter width aw and a
// line spacing lh: characters [start_index, end_index) of lines
// [start_row, end_row).
struct TextWindow {
    long long start_index = 0, end_index = 0, start_row = 0, end_row = 0;
};
TextWindow textWindow(long long text_rows, long long text_col_letters, double W, double H, double aw,
                      double lh, double x, double y, long long col_remain, long long row_remain);

// The line as drawn at first visible character start_index, without its line
// break: prefix + line[start_index:end_index].
std::u32string drawnLine(std::u32string_view line, long long start_index, long long end_index);

// UTF-8 <-> code points. Invalid input and lone surrogates become U+FFFD.
std::u32string fromUtf8(std::string_view s);
std::string toUtf8(std::u32string_view s);
void appendUtf8(std::string& out, std::u32string_view s);

// The scroll bars of the views (here and the column chooser's).

// A number as Tk passes it: blanks and a "+" may lead. False when the text
// does not start with one.
bool parseNumber(const std::string& s, double* v);

// A scroll bar's command words, read: {"moveto", f} puts the slider at f,
// {"scroll", n, "units" | "pages"} moves by n units or pages. Nothing for
// other words or a number that does not read.
struct ScrollRequest {
    bool moveto = false;  // otherwise a scroll
    double amount = 0;    // the fraction, or the number of units or pages
    bool units = false;   // a scroll by units (otherwise by pages)
};
std::optional<ScrollRequest> readScroll(const std::vector<std::string>& args);

// The first item after moving delta items on from cur, within 0..count-remain.
long long movedStart(long long count, long long remain, long long cur, long long delta);

// Builds a scroll bar at path (orient "horizontal" or "vertical") with its
// slider at 0, whose command hands Tk's words to onScroll while *alive holds;
// not packed. Answers path.
std::string makeScrollBar(const std::string& path, const std::string& orient, std::shared_ptr<bool> alive,
                          std::function<void(const std::vector<std::string>&)> onScroll);

// The slider's position: the first fraction the bar reports (0 for none).
double sliderPosition(const std::string& bar);

}  // namespace slidescroll

class ScrollWithText {
public:
    static constexpr long long kTableRows = 50;  // rows of a table slice
    static constexpr long long kTableCols = 30;  // columns of a table slice

    // Builds the view and its two scroll bars in master (a frame): the
    // horizontal bar along the bottom, the vertical bar on the right, the text
    // widget filling the rest. Nothing is drawn before the first configure
    // event or the first content.
    explicit ScrollWithText(const std::string& master, std::string show_type = "Text", long long col_remain = 1,
                            long long row_remain = 3);
    // Destroys the widgets when they still exist.
    ~ScrollWithText();
    ScrollWithText(const ScrollWithText&) = delete;
    ScrollWithText& operator=(const ScrollWithText&) = delete;

    // Shows a frame through its window (an empty window for nothing): the
    // printed lines at once, the table slices as the sliders call for them.
    void set_and_show_Data(const FrameWindow& frame);
    // Shows lines of text (without line breaks) in text mode; the table mode
    // then shows nothing.
    void set_and_show_Text(std::vector<std::string> text);
    // "Text" or "Table" (anything else draws as "Text"); redraws at once.
    void set_show_type(const std::string& show_type);

    // Draws the current mode.
    void redrawVisible();
    void redrawVisibleText();
    void redrawVisibleTable();

    // The scroll bars' actions, with the arguments Tk passes:
    // {"moveto", f}, {"scroll", n, "units"} or {"scroll", n, "pages"}.
    void set_xviews(const std::vector<std::string>& args);
    void set_yviews(const std::vector<std::string>& args);

    // Widgets.
    const std::string& path() const { return path_; }  // the text widget
    const std::string& Xscrollbar() const { return xbar_; }
    const std::string& Yscrollbar() const { return ybar_; }
    const std::string& default_font() const { return font_; }

    // State.
    const std::string& show_type() const { return show_type_; }
    long long col_remain() const { return col_remain_; }
    long long row_remain() const { return row_remain_; }
    long long text_rows() const { return static_cast<long long>(text_.size()); }
    long long text_col_letters() const { return text_col_letters_; }
    std::string textLine(size_t i) const { return slidescroll::toUtf8(text_.at(i)); }
    const FrameWindow& frame() const { return frame_; }
    long long data_rows() const { return data_rows_; }
    long long data_cols() const { return data_cols_; }
    long long current_start_row() const { return current_start_row_; }
    long long current_start_col() const { return current_start_col_; }
    // What the widget shows now.
    std::string shownText() const;

private:
    void init_data();
    void refresh_data_cols_rows();
    bool tableMode() const { return show_type_ == "Table"; }
    double position(const std::string& bar) const;
    void setPosition(const std::string& bar, double p);
    void scrollAction(bool horizontal, const std::vector<std::string>& args);
    long long pageSize(bool horizontal) const;
    long long tableVisibleColumns(long long visibleDisplayCols) const;
    double widgetWidth() const;
    double widgetHeight() const;
    double letterWidth() const;
    double lineSpace() const;

    std::string master_, path_, xbar_, ybar_, font_;
    std::string show_type_;
    long long col_remain_, row_remain_;

    std::vector<std::u32string> text_;
    long long text_col_letters_ = 0;
    FrameWindow frame_;
    long long data_rows_ = 0, data_cols_ = 0;
    long long current_start_row_ = -1, current_start_col_ = -1;

    // The table slice on show (since the last content): its printed form, its
    // row count and its column labels, for the page sizes of the scroll bars.
    bool tableDrawn_ = false;
    std::string tablePrinted_;
    long long tableSliceRows_ = 0;
    std::vector<std::u32string> tableLabels_;
    long long tableLevels_ = 1;
    bool tableLabelsRead_ = false;

    std::shared_ptr<bool> alive_;
};
