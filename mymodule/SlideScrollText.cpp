/*
 * Fills a Tk text widget with just the window of a long text, or of a frame's table, that two
 * scroll bars point at. The sliders hold the position: scrollAction turns Tk's arguments into a
 * slider fraction, then redrawVisible reads it back, converts it with clampStart and replaces the
 * widget's content. Loading goes through set_and_show_Data or set_and_show_Text, which first clear
 * the old state with init_data. A table draw leaves its printed slice and labels behind, from
 * which pageSize works out the next jump. Tk callbacks share a liveness flag with the object, so
 * they can outlast it.
 */
#include "mymodule/SlideScrollText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <tuple>

#include "myutil/tk.h"
#include "myutil/utf8.h"

namespace slidescroll {

// Turns slider fraction f into the first item to draw, leaving at least r of the n items after it.
// With n = 100, r = 1, f = 1.0 the product 100 is cut to 99. The zero bound comes last, so a count
// below r gives 0 and not a negative start.
long long clampStart(long long n, long long r, double f) {
    // Converting NaN to an integer is undefined behaviour, so it is replaced before the cast.
    if (!(f == f)) f = 0;  // NaN
    long long start = static_cast<long long>(static_cast<double>(n) * f);
    if (start > n - r) start = n - r;
    if (start < 0) start = 0;
    return start;
}

// Inverse of clampStart: a fraction that truncates back to s. Plain division is not enough: 1.0 /
// 49 * 49 comes out just under 1 in doubles and would truncate to 0, so an arrow click would not
// move the view. The loop raises p by the smallest possible steps until the product reaches s.
double fractionForStart(long long s, long long n) {
    if (n <= 0 || s <= 0) return 0.0;
    double p = static_cast<double>(s) / static_cast<double>(n);
    while (static_cast<long long>(static_cast<double>(n) * p) < s) p = std::nextafter(p, 2.0);
    return p;
}

// CJK ideographs and the full-width forms of ASCII count as two display columns, everything else
// as one. All width arithmetic here rests on this test.
bool isFullWidth(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF5E); }

long long count_fullwidth_characters(std::u32string_view s) {
    long long c = 0;
    for (char32_t ch : s)
        if (isFullWidth(ch)) ++c;
    return c;
}

long long displayWidth(std::u32string_view s) { return static_cast<long long>(s.size()) + count_fullwidth_characters(s); }

// Gives the text to put before line[start_index] so that lines with and without full-width
// characters stay aligned. The c full-width characters to the left hide c extra columns, so the
// walk goes back c columns. "中文ab" with start 2 has c = 2 and gets "文" back, which puts the left
// edge at display column 2, as on a plain ASCII line.
std::u32string realignPrefix(std::u32string_view line, long long start_index) {
    const long long len = static_cast<long long>(line.size());
    if (start_index <= 0) return {};
    // c cannot exceed start_index, so pos in the loop below stays at zero or above.
    const long long c = count_fullwidth_characters(line.substr(0, static_cast<size_t>(std::min(start_index, len))));
    std::u32string pre;
    long long width = 0;
    for (long long j = 1; j <= c; ++j) {
        const long long pos = start_index - j;
        if (pos >= len) continue;  // past the end of a short line
        const char32_t ch = line[static_cast<size_t>(pos)];
        pre.insert(pre.begin(), ch);
        width += isFullWidth(ch) ? 2 : 1;
        // For "中a" with start 1, c is 1 but the character is 2 wide: the edge runs through it, and
        // a single space stands for its right half.
        if (width > c) {  // a full-width character cut by the edge
            pre[0] = U' ';
            break;
        }
        if (width == c) break;
    }
    return pre;
}

TextWindow textWindow(long long text_rows, long long text_col_letters, double W, double H, double aw, double lh,
                      double x, double y, long long col_remain, long long row_remain) {
    TextWindow w;
    // A zero font measure would divide by zero below.
    if (aw <= 0) aw = 1;
    if (lh <= 0) lh = 1;
    w.start_index = clampStart(text_col_letters, col_remain, x);
    // Not capped here, since lines differ in length; whoever cuts a line limits the end to that
    // line.
    w.end_index = static_cast<long long>(static_cast<double>(w.start_index) + W / aw);
    w.start_row = clampStart(text_rows, row_remain, y);
    w.end_row = static_cast<long long>(static_cast<double>(w.start_row) + H / lh);
    if (w.end_row > text_rows) w.end_row = text_rows;
    return w;
}

// A line that ends before start_index yields just its realignment prefix, which may be empty. The
// prefix comes on top of the end_index - start_index characters, so the result can be wider than
// the window.
std::u32string drawnLine(std::u32string_view line, long long start_index, long long end_index) {
    std::u32string out = realignPrefix(line, start_index);
    const long long len = static_cast<long long>(line.size());
    if (start_index < len && end_index > start_index) {
        const long long stop = std::min(end_index, len);
        out.append(line.substr(static_cast<size_t>(start_index), static_cast<size_t>(stop - start_index)));
    }
    return out;
}

// Decodes UTF-8 without failing: malformed input turns into U+FFFD. One element per code point
// lets the callers use indexes as character positions.
std::u32string fromUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t extra;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A sequence that would run past the end stops the decoding; one replacement character
        // stands for all the bytes left.
        if (i + extra >= n) {  // cut short
            out.push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips the lead byte alone, so the byte that broke the sequence is decoded afresh and
            // an ASCII character there survives.
            ++i;
            continue;
        }
        // Surrogates and values above U+10FFFF are not valid characters, even when their bytes are
        // well formed.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Applies the same replacement as fromUtf8, so utf8::append receives nothing but valid code
// points.
void appendUtf8(std::string& out, std::u32string_view s) {
    for (char32_t cp : s) utf8::append(out, (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF ? 0xFFFD : cp);
}

std::string toUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    appendUtf8(out, s);
    return out;
}

// Reads a number independently of the locale. Spaces and a plus sign are skipped by hand because
// std::from_chars accepts neither. Text after the number is ignored; with no number at all the
// result is false and *v stays as it was.
bool parseNumber(const std::string& s, double* v) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && *b == ' ') ++b;
    if (b < e && *b == '+') ++b;
    auto r = std::from_chars(b, e, *v, std::chars_format::general);
    return r.ec == std::errc() && b != e;
}

// Parses the words Tk appends to a scroll command. Anything unknown, too short or without a number
// gives nullopt, on which scrollAction does nothing.
std::optional<ScrollRequest> readScroll(const std::vector<std::string>& args) {
    ScrollRequest r;
    if (args.size() >= 2 && args[0] == "moveto") {
        r.moveto = true;
        if (!parseNumber(args[1], &r.amount)) return std::nullopt;
        return r;
    }
    if (args.size() >= 3 && args[0] == "scroll") {
        if (!parseNumber(args[1], &r.amount)) return std::nullopt;
        // A prefix test, so "unit" and "units" both match; any other word is taken as pages.
        r.units = args[2].rfind("unit", 0) == 0;
        return r;
    }
    return std::nullopt;
}

// Moves a start within the range clampStart allows: count 100, remain 1, cur 98 and delta 5 give
// 99. The inner max keeps the upper bound from falling below the lower one, for which std::clamp
// is undefined.
long long movedStart(long long count, long long remain, long long cur, long long delta) {
    return std::clamp(cur + delta, 0LL, std::max(0LL, count - remain));
}

std::string makeScrollBar(const std::string& path, const std::string& orient, std::shared_ptr<bool> alive,
                          std::function<void(const std::vector<std::string>&)> onScroll) {
    auto& tcl = tk::Interp::get();
    tcl.call({"scrollbar", path, "-orient", orient});
    std::string cmd = tcl.createCommand(
        [alive = std::move(alive), onScroll = std::move(onScroll)](const tk::Args& a) -> std::string {
            // onScroll usually captures its owner's this pointer. The flag is shared, so it can
            // still be read after the owner is gone and must be tested before the call.
            if (!*alive) return {};
            std::vector<std::string> words;
            words.reserve(a.size());
            for (const auto& o : a) words.push_back(o.str());
            onScroll(words);
            return {};
        },
        path);
    tcl.call({path, "configure", "-command", cmd});
    tcl.call({path, "set", 0, 0});
    return path;
}

// The first number of the bar's "get" is the fraction at the slider's start; an empty answer
// counts as the beginning.
double sliderPosition(const std::string& bar) {
    auto parts = tk::Interp::get().callObj({bar, "get"}).list();
    return parts.empty() ? 0.0 : parts[0].toDouble();
}

}  // namespace slidescroll

namespace {

using namespace slidescroll;

// The result has at least one element: empty text gives one empty line, and a final newline gives
// an empty last line.
std::vector<std::u32string> splitLines(const std::u32string& text) {
    std::vector<std::u32string> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find(U'\n', start);
        if (nl == std::u32string::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// The view's font: a monospaced font whose full-width characters are exactly
// two narrow ones wide, so that the columns pandas pads for East Asian text
// line up on screen. Falls back to the toolkit's fixed font.
std::string dataFont() {
    static Tcl_Interp* chosenFor = nullptr;
    static std::string chosen;
    auto& tcl = tk::Interp::get();
    // The search runs once per interpreter, as named fonts belong to the interpreter that created
    // them.
    if (chosenFor == tcl.raw()) return chosen;
    chosenFor = tcl.raw();
    chosen = "TkFixedFont";
    const std::string name = "ZeravDataFont";
    std::set<std::string> families;
    for (const auto& f : tcl.callObj({"font", "families"}).list()) families.insert(f.str());
    long long size = tcl.callObj({"font", "actual", "TkFixedFont", "-size"}).toInt();
    double scaling = tcl.callObj({"tk", "scaling"}).toDouble();
    // Tk gives positive font sizes in points and negative ones in pixels, and scaling is pixels
    // per point: size 10 at scaling 1.5 becomes 15 pixels.
    long long px = size > 0 ? std::llround(static_cast<double>(size) * scaling) : -size;
    bool created = false;
    for (const char* fam : {"WenQuanYi Zen Hei Mono", "Noto Sans Mono CJK SC", "Noto Sans Mono CJK TC", "Sarasa Mono SC"}) {
        if (!families.count(fam)) continue;
        // Tries the sizes nearest the fixed font's first, as rounding to whole pixels can break
        // the two-to-one ratio at one size and not at the next.
        for (int d : {0, 1, -1, 2, -2, 3, -3}) {
            long long sz = px + d;
            if (sz < 8) continue;
            if (!created) {
                // Creating a named font that already exists is an error in Tk, so a leftover is
                // removed first; tryCall is used because there may be none.
                tcl.tryCall({"font", "delete", name});
                tcl.call({"font", "create", name, "-family", fam, "-size", -sz});
                created = true;
            } else {
                tcl.call({"font", "configure", name, "-family", fam, "-size", -sz});
            }
            long long a = tcl.callObj({"font", "measure", name, "a"}).toInt();
            long long wide = tcl.callObj({"font", "measure", name, "中"}).toInt();
            long long wideA = tcl.callObj({"font", "measure", name, "ＡＢ"}).toInt();
            // Measured widths decide, not the family name: with "a" at 8 pixels, "中" must be 16
            // and the pair of full-width letters 32.
            if (a > 0 && wide == 2 * a && wideA == 4 * a) {
                chosen = name;
                return chosen;
            }
        }
    }
    if (created) tcl.tryCall({"font", "delete", name});
    return chosen;
}

}  // namespace

// ---------------------------------------------------------------- ScrollWithText

ScrollWithText::ScrollWithText(const std::string& master, std::string show_type, long long col_remain,
                               long long row_remain)
    : master_(master),
      show_type_(std::move(show_type)),
      col_remain_(col_remain),
      row_remain_(row_remain),
      alive_(std::make_shared<bool>(true)) {
    auto& tcl = tk::Interp::get();
    path_ = tcl.newPath(master, "dataview");
    tcl.call({"text", path_, "-background", "white", "-wrap", "none", "-font", dataFont()});
    init_data();

    auto alive = alive_;
    xbar_ = makeScrollBar(tcl.newPath(master, "xbar"), "horizontal", alive,
                          [this](const std::vector<std::string>& a) { set_xviews(a); });
    tcl.call({"pack", xbar_, "-side", "bottom", "-fill", "x"});
    tcl.call({path_, "xview", "moveto", 0});

    ybar_ = makeScrollBar(tcl.newPath(master, "ybar"), "vertical", alive,
                          [this](const std::vector<std::string>& a) { set_yviews(a); });
    tcl.call({"pack", ybar_, "-side", "right", "-fill", "y"});
    tcl.call({path_, "yview", "moveto", 0});

    // Packed after both bars, so the text widget takes the space they leave and the bars keep
    // theirs when the window shrinks.
    tcl.call({"pack", path_, "-side", "top", "-fill", "both", "-expand", 1});
    // The number of characters and lines drawn in text mode depends on the widget's size, so each
    // resize redraws.
    std::string redraw = tcl.createCommand(
        [this, alive](const tk::Args&) -> std::string {
            if (*alive) redrawVisible();
            return {};
        },
        path_);
    tcl.call({"bind", path_, "<Configure>", redraw});
    // letterWidth and lineSpace measure this font, so it has to be known before the first draw.
    font_ = tcl.call({path_, "cget", "-font"});
}

// Clears the flag before destroying the widgets, so a callback that still fires does not touch
// this object. Each widget is checked first, since destroying master takes its children with it.
ScrollWithText::~ScrollWithText() {
    *alive_ = false;
    if (tk::Interp::exists()) {
        auto& tcl = tk::Interp::get();
        for (const auto& w : {path_, xbar_, ybar_})
            if (!w.empty() && tcl.windowExists(w)) tcl.tryCall({"destroy", w});
    }
}

// Forgets text, frame and everything remembered about the last table slice. The starts of -1 match
// no real position, so the next table draw cannot be skipped. The sliders and the widget's content
// are left alone.
void ScrollWithText::init_data() {
    text_.clear();
    text_col_letters_ = 0;
    frame_ = FrameWindow();
    data_cols_ = 0;
    data_rows_ = 0;
    current_start_col_ = -1;
    current_start_row_ = -1;
    tableDrawn_ = false;
    tablePrinted_.clear();
    tableLabels_.clear();
    tableLevels_ = 1;
    tableLabelsRead_ = false;
}

void ScrollWithText::refresh_data_cols_rows() { std::tie(data_rows_, data_cols_) = frame_.shape(); }

// Loads the frame's printed lines as well as the frame itself, so either way of drawing works
// without loading again. The sliders keep their fractions, which now apply to the new size.
void ScrollWithText::set_and_show_Data(const FrameWindow& frame) {
    init_data();
    frame_ = frame;
    FrameContent content = frame_.content();
    data_rows_ = content.rows;
    data_cols_ = content.columns;
    text_.clear();
    text_.reserve(content.lines.size());
    for (const auto& l : content.lines) text_.push_back(fromUtf8(l));
    // The longest line, in characters rather than display columns, is the range of the horizontal
    // slider in text mode.
    text_col_letters_ = 0;
    for (const auto& l : text_) text_col_letters_ = std::max(text_col_letters_, static_cast<long long>(l.size()));
    redrawVisible();
}

void ScrollWithText::set_and_show_Text(std::vector<std::string> text) {
    init_data();
    text_.clear();
    text_.reserve(text.size());
    for (const auto& l : text) text_.push_back(fromUtf8(l));
    text_col_letters_ = 0;
    for (const auto& l : text_) text_col_letters_ = std::max(text_col_letters_, static_cast<long long>(l.size()));
    redrawVisible();
}

void ScrollWithText::set_show_type(const std::string& show_type) {
    show_type_ = show_type;
    redrawVisible();
}

void ScrollWithText::redrawVisible() {
    if (tableMode())
        redrawVisibleTable();
    else
        redrawVisibleText();
}

double ScrollWithText::position(const std::string& bar) const { return sliderPosition(bar); }

// Both ends of the slider get the same value; position reads back the first one.
void ScrollWithText::setPosition(const std::string& bar, double p) { tk::call({bar, "set", p, p}); }

// Tk reports a size of 1 pixel until the widget is laid out. A text draw at that stage yields no
// lines, and the <Configure> that follows fills the view.
double ScrollWithText::widgetWidth() const { return static_cast<double>(tk::Interp::get().callObj({"winfo", "width", path_}).toInt()); }
double ScrollWithText::widgetHeight() const { return static_cast<double>(tk::Interp::get().callObj({"winfo", "height", path_}).toInt()); }
// One letter is enough to measure because the font is monospaced.
double ScrollWithText::letterWidth() const { return static_cast<double>(tk::Interp::get().callObj({"font", "measure", font_, "a"}).toInt()); }
double ScrollWithText::lineSpace() const {
    return static_cast<double>(tk::Interp::get().callObj({"font", "metrics", font_, "-linespace"}).toInt());
}

void ScrollWithText::redrawVisibleText() {
    auto& tcl = tk::Interp::get();
    tcl.call({path_, "delete", "1.0", "end"});
    // No table slice is on show any more: the next table drawing must draw.
    current_start_col_ = -1;
    current_start_row_ = -1;
    // The product is zero with no lines and also when every line is empty.
    if (text_rows() * text_col_letters_ == 0) return;
    const TextWindow w = textWindow(text_rows(), text_col_letters_, widgetWidth(), widgetHeight(), letterWidth(),
                                    lineSpace(), position(xbar_), position(ybar_), col_remain_, row_remain_);
    std::string out;
    for (long long i = w.start_row; i < w.end_row; ++i) {
        const std::u32string& line = text_[static_cast<size_t>(i)];
        // Builds the same text as drawnLine but encodes it straight into out, without a temporary
        // string for each row.
        appendUtf8(out, realignPrefix(line, w.start_index));
        const long long len = static_cast<long long>(line.size());
        if (w.start_index < len && w.end_index > w.start_index)
            appendUtf8(out, std::u32string_view(line).substr(static_cast<size_t>(w.start_index),
                                                             static_cast<size_t>(std::min(w.end_index, len) - w.start_index)));
        // Written even when nothing of the line is visible, so each row keeps its place on screen.
        out.push_back('\n');
    }
    tcl.call({path_, "insert", "end", out});
}

// Draws a block of at most kTableRows rows from the slider positions. The block's size does not
// depend on the widget, so a resize alone needs no new slice.
void ScrollWithText::redrawVisibleTable() {
    auto& tcl = tk::Interp::get();
    refresh_data_cols_rows();
    if (data_rows_ * data_cols_ == 0) {
        tcl.call({path_, "delete", "1.0", "end"});
        return;
    }
    const long long start_col = clampStart(data_cols_, col_remain_, position(xbar_));
    const long long end_col = start_col + kTableCols;
    const long long start_row = clampStart(data_rows_, row_remain_, position(ybar_));
    const long long end_row = std::min(start_row + kTableRows, data_rows_);
    // Slicing and printing are skipped while both starts are unchanged. This relies on init_data
    // and redrawVisibleText setting them to -1 whenever the slice on show is replaced.
    if (start_col == current_start_col_ && start_row == current_start_row_) return;
    tcl.call({path_, "delete", "1.0", "end"});
    current_start_col_ = start_col;
    current_start_row_ = start_row;
    FrameSlice slice = frame_.slice(start_row, end_row, start_col, end_col);
    tableDrawn_ = true;
    tableSliceRows_ = std::max(0LL, end_row - start_row);
    tableLabels_.clear();
    for (const auto& l : slice.column_labels) tableLabels_.push_back(fromUtf8(l));
    tableLevels_ = slice.column_levels;
    tableLabelsRead_ = slice.labels_read;
    std::string out = std::move(slice.text);
    // Kept before the size line is added, because pageSize counts its newlines and
    // tableVisibleColumns searches its header.
    tablePrinted_ = out;
    out += "\n\n[" + std::to_string(data_rows_) + " rows x " + std::to_string(data_cols_) + " columns]";
    tcl.call({path_, "insert", "end", out});
}

// A Tk text widget ends with a newline of its own, which "end-1c" leaves out.
std::string ScrollWithText::shownText() const { return tk::call({path_, "get", "1.0", "end-1c"}); }

// ---------------------------------------------------------------- scrolling

void ScrollWithText::set_xviews(const std::vector<std::string>& args) { scrollAction(true, args); }
void ScrollWithText::set_yviews(const std::vector<std::string>& args) { scrollAction(false, args); }

void ScrollWithText::scrollAction(bool horizontal, const std::vector<std::string>& args) {
    const std::string& bar = horizontal ? xbar_ : ybar_;
    const std::optional<ScrollRequest> req = readScroll(args);
    if (!req) return;
    if (req->moveto) {
        setPosition(bar, req->amount);  // the scroll bar keeps it within 0..1
        redrawVisible();
        return;
    }
    // The limits below need the frame's present shape; the text's sizes change only on loading.
    if (tableMode()) refresh_data_cols_rows();
    const long long count = horizontal ? (tableMode() ? data_cols_ : text_col_letters_)
                                       : (tableMode() ? data_rows_ : text_rows());
    const long long remain = horizontal ? col_remain_ : row_remain_;
    const long long cur = clampStart(count, remain, position(bar));
    const long long step = req->units ? 1 : pageSize(horizontal);
    // A click in the trough towards the start with 20 lines visible arrives as -1 page and gives a
    // delta of -20. The sign comes from Tk, the size from step.
    const long long s = movedStart(count, remain, cur, std::llround(req->amount) * step);
    // The redraw gets s back from the slider alone, hence fractionForStart instead of a plain
    // quotient. An empty view gives 0 without dividing.
    setPosition(bar, fractionForStart(s, count));
    redrawVisible();
}

// The number of lines (rows) or characters (columns) that fit in the widget.
long long ScrollWithText::pageSize(bool horizontal) const {
    auto& tcl = tk::Interp::get();
    auto opt = [&](const char* o) { return tcl.callObj({path_, "cget", o}).toInt(); };
    // Border, highlight ring and padding take space on both sides, so they are subtracted twice
    // from the outer size.
    const long long frame = opt("-borderwidth") + opt("-highlightthickness");
    const double innerW = widgetWidth() - 2.0 * static_cast<double>(frame + opt("-padx"));
    const double innerH = widgetHeight() - 2.0 * static_cast<double>(frame + opt("-pady"));
    const double aw = std::max(1.0, letterWidth());
    const double lh = std::max(1.0, lineSpace());
    // At least one, so a click still moves the view when the widget is smaller than a character.
    const long long visibleCols = std::max(1LL, static_cast<long long>(innerW / aw));
    const long long visibleLines = std::max(1LL, static_cast<long long>(innerH / lh));
    if (!tableMode()) return horizontal ? visibleCols : visibleLines;
    // With no slice on show there is nothing to measure, so a page is a single step.
    if (current_start_row_ < 0 || !tableDrawn_) return 1;
    if (horizontal) return tableVisibleColumns(visibleCols);
    // Rows: the visible lines less the header lines of the printed slice.
    const long long printedLines = static_cast<long long>(std::count(tablePrinted_.begin(), tablePrinted_.end(), '\n'));
    const long long header = std::max(0LL, printedLines - tableSliceRows_);
    // With 25 visible lines, 2 of them header, and a slice of 50 rows, a page is 23 rows. The
    // upper bound keeps a tall widget from jumping past rows that were not drawn.
    return std::clamp(visibleLines - header, 1LL, std::max(1LL, tableSliceRows_));
}

// How many columns of the slice on show end within the first visibleCols
// display columns: each column label is looked up, in order, on the header
// line of its level; a label not found ends the count (fewer, never more).
long long ScrollWithText::tableVisibleColumns(long long visibleCols) const {
    if (!tableLabelsRead_) return 1;
    const std::vector<std::u32string>& labels = tableLabels_;
    const long long levels = tableLevels_;
    // Decoded first, so that find returns character positions, which displayWidth can turn into
    // columns.
    std::vector<std::u32string> lines = splitLines(fromUtf8(tablePrinted_));
    if (levels < 1 || static_cast<size_t>(levels) > lines.size()) return 1;
    const std::u32string& header = lines[static_cast<size_t>(levels - 1)];
    size_t pos = 0;
    long long count = 0;
    for (const auto& label : labels) {
        // Searching from the end of the previous match lets equal labels match one after the
        // other. With header "   a  bb   c" and 8 visible columns, a ends at 4, bb at 8 and c at
        // 12, so the count is 2.
        size_t at = header.find(label, pos);
        if (at == std::u32string::npos) break;
        size_t end = at + label.size();
        if (displayWidth(std::u32string_view(header).substr(0, end)) > visibleCols) break;
        ++count;
        pos = end;
    }
    // The first column may be wider than the widget; a page must still move by one.
    return std::max(1LL, count);
}
