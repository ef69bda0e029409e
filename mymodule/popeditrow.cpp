/*
 * Lets the user load a row by number, edit its cells as text and send them to a row number that
 * may differ from the loaded one. The fixed part of the window is built once; each load replaces
 * the rows below it and remembers the cells it showed. On OK the entries are compared with those
 * remembered cells to decide which columns go into the request. Entries, remembered cells and
 * column types are matched by position, so the three must stay aligned.
 */
#include "mymodule/popeditrow.h"

#include <utility>

#include "mymodule/columntext.h"
#include "mymodule/popform.h"
#include "myutil/log.h"

namespace {
// The opening size in pixels, also used by followContent() until the window is on screen.
constexpr long long kWidth = 500, kHeight = 500;
}  // namespace

// The parameters are moved into the members, so the loader and everything it captures must stay
// valid as long as the dialog can load.
editRowSetting::editRowSetting(Key k, PopOwner& owner, std::string name, ColumnTypes types, RowLoader rows)
    : basePopWindow(k), filename(std::move(name)), v_dtypes(std::move(types)), loader(std::move(rows)) {
    root = &owner;
    tcl().call({"wm", "title", window(), word("Pop_Window", "editrow_title", "编辑记录")});
}

void editRowSetting::setup_UI() {
    center_window(window(), kWidth, kHeight);
    auto& t = tcl();
    const std::string top = window();
    canvas = top + ".canvas";
    scrollbar = top + ".scroll";
    t.call({"canvas", canvas, "-width", 500, "-height", 500, "-highlightthickness", 0});
    // The scroll bar stands beside the canvas, at the window's right edge, so
    // that the content never covers it.
    t.call({"scrollbar", scrollbar, "-orient", "vertical", "-command", std::vector<std::string>{canvas, "yview"}});
    t.call({"pack", scrollbar, "-side", "right", "-fill", "y"});
    t.call({"pack", canvas, "-side", "left", "-fill", "both", "-expand", 1});
    // Together with the scroll bar's own command this links both ways: dragging the bar moves the
    // canvas, and moving the canvas updates the bar.
    t.call({canvas, "configure", "-yscrollcommand", std::vector<std::string>{scrollbar, "set"}});
    frame = canvas + ".frame";
    t.call({"frame", frame});
    // A canvas scrolls only its own items, so the frame is embedded as a window item; packing it
    // would leave it fixed.
    t.call({canvas, "create", "window", 0, 0, "-window", frame, "-anchor", "nw"});
    // The scroll region follows the content, so that every line and the
    // add-or-modify button can be reached however many columns there are.
    t.call({"bind", frame, "<Configure>", command([this] { followContent(); })});
    // The wheel scrolls the form wherever the pointer is in the window.
    const std::string up = command([this] { tcl().call({canvas, "yview", "scroll", -2, "units"}); });
    const std::string down = command([this] { tcl().call({canvas, "yview", "scroll", 2, "units"}); });
    // X11 traditionally reports the wheel as buttons 4 and 5, while other platforms send
    // MouseWheel with a signed distance, hence both kinds of binding.
    t.call({"bind", top, "<Button-4>", up});
    t.call({"bind", top, "<Button-5>", down});
    const std::string wheel = tcl().createCommand(
        [this](const tk::Args& a) -> std::string {
            // Only the sign counts: 120 scrolls two units up, -120 two units down, and zero or a
            // missing argument does nothing.
            const long long delta = a.empty() ? 0 : a[0].toInt();
            if (delta != 0) tcl().call({canvas, "yview", "scroll", delta > 0 ? -2 : 2, "units"});
            return {};
        },
        top);
    // Tk replaces %D with the wheel distance when the event fires and passes it as the command's
    // argument.
    t.call({"bind", top, "<MouseWheel>", std::vector<std::string>{wheel, "%D"}});

    const std::string first = frame + ".first";
    t.call({"frame", first});
    t.call({"pack", first, "-fill", "x", "-pady", 5});
    t.call({"pack", popform::label(first + ".label", word("Pop_Window", "editrow_row_number", "填写序号："), 20),
            "-side", "left"});
    ln = first + ".ln";
    t.call({"entry", ln, "-width", 20});
    t.call({ln, "insert", 0, "0"});
    t.call({"pack", ln, "-side", "left"});
    load_button = button(first + ".load", word("Pop_Window", "editrow_load_value", "载入数据"), [this] { load(); });
    t.call({load_button, "configure", "-width", 20});
    t.call({"pack", load_button, "-side", "right", "-padx", 5});
}

// Runs whenever the frame changes size, which includes every load. The window is only ever
// widened, so once it is wide enough further events leave its geometry alone.
void editRowSetting::followContent() {
    if (!isOpen()) return;
    auto& t = tcl();
    // Wide enough for the content (its lines are three fields of 20
    // characters, wider than 500 pixels in most fonts), so that the Load and
    // add-or-modify buttons show whole; the height stays the user's.
    const long long wanted =
        t.callObj({"winfo", "reqwidth", frame}).toInt() + t.callObj({"winfo", "reqwidth", scrollbar}).toInt();
    // before the window shows, its size is the one it was opened with
    const bool shown = t.call({"winfo", "ismapped", window()}) == "1";
    const long long width = shown ? t.callObj({"winfo", "width", window()}).toInt() : kWidth;
    const long long height = shown ? t.callObj({"winfo", "height", window()}).toInt() : kHeight;
    // With 560 pixels wanted in a window of 500 by 500, the geometry becomes "560x500".
    if (wanted > width)
        t.call({"wm", "geometry", window(), std::to_string(wanted) + "x" + std::to_string(height)});
    const tk::Obj box = t.callObj({canvas, "bbox", "all"});
    // An empty canvas has no bounding box, and Tk then answers an empty list.
    if (!box.list().empty()) t.call({canvas, "configure", "-scrollregion", box});
}

// The checks that can refuse come first, so a bad number or an ambiguous row returns before the
// remembered cells or the widgets change.
void editRowSetting::load() {
    const auto number = columntext::readRowNumber(popform::text(ln));
    if (!number) return;
    const RowCells cells = loader(number->value);
    if (cells.found == RowCells::Found::Several) {
        warn(word("Pop_Window", "editrow_title", "编辑记录"),
             word("Pop_Window", "editrow_several_rows", "有多行使用这个序号，无法编辑其中一行：") + number->decimal);
        return;
    }
    // Stays empty when no row has the number. The form is still built, with blank entries, so a
    // new row can be typed in.
    std::optional<std::vector<std::optional<std::string>>> shown;
    if (cells.found == RowCells::Found::One) {
        // the cells in the order of the form's columns (the row's order is
        // normally the same; a column it lacks shows empty)
        shown.emplace();
        for (std::size_t i = 0; i < v_dtypes.size(); ++i) {
            std::optional<std::string> cell;
            // Trying the same position first also gives columns with equal labels their own cells
            // when both orders agree; the search below would take the first of them.
            if (i < cells.cells.size() && cells.cells[i].first == v_dtypes[i].label) {
                cell = cells.cells[i].second;
            } else {
                for (const auto& c : cells.cells)
                    if (c.first == v_dtypes[i].label) {
                        cell = c.second;
                        break;
                    }
            }
            // Exactly one item is added per column, which keeps the list aligned with v_dtypes. A
            // null cell and a column missing from the row look the same here.
            shown->push_back(cell);
        }
    }
    // This sets the outer optional even when shown is empty, so "loaded, but no row found" differs
    // from "never loaded".
    the_value = shown;

    auto& t = tcl();
    // The names are empty before the first load. Destroying a frame also destroys its children, so
    // the old entries and buttons go with it.
    for (const auto* area : {&row1, &row2, &row3})
        if (!area->empty() && t.windowExists(*area)) t.call({"destroy", *area});
    // A new number per load gives the new frames paths that no earlier load used: the second load
    // creates .head2, .lines2 and .target2.
    const std::string n = std::to_string(++loads_);
    row1 = frame + ".head" + n;
    row2 = frame + ".lines" + n;
    row3 = frame + ".target" + n;
    t.call({"frame", row1});
    t.call({"pack", row1, "-fill", "x", "-pady", 5});
    t.call({"pack", popform::label(row1 + ".k", word("Pop_Window", "editrow_key", "列名"), 20), "-side", "left"});
    t.call({"pack", popform::label(row1 + ".v", word("Pop_Window", "editrow_value", "数值"), 20), "-side", "left"});
    t.call({"pack", popform::label(row1 + ".t", word("Pop_Window", "editrow_type", "类型"), 20), "-side", "left"});
    t.call({"frame", row2});
    t.call({"pack", row2, "-fill", "x", "-pady", 5});
    // The old entries are destroyed by now, and ok() must not read from their paths.
    value.clear();
    // One grid line per column, in blocks of lines: a packed frame per line
    // costs more and more per line, and a grid holds at most 10,000 lines.
    constexpr std::size_t kBlock = 100;
    std::string block;
    for (std::size_t i = 0; i < v_dtypes.size(); ++i) {
        if (i % kBlock == 0) {
            block = row2 + ".b" + std::to_string(i / kBlock);
            t.call({"frame", block});
            t.call({"pack", block, "-fill", "x"});
        }
        // Within the loop this n is the column index and hides the load number; it is not reset
        // per block, so widget names keep counting.
        const std::string n = std::to_string(i);
        const int line = static_cast<int>(i % kBlock);
        t.call({"grid", popform::label(block + ".k" + n, v_dtypes[i].label.text(), 20), "-row", line, "-column", 0});
        const std::string entry = block + ".v" + n;
        t.call({"entry", entry});
        // A null cell and an empty text both leave the entry blank; makeRequest() tells them apart
        // through the remembered cells.
        if (shown && (*shown)[i]) t.call({entry, "insert", 0, *(*shown)[i]});
        t.call({"grid", entry, "-row", line, "-column", 1});
        t.call({"grid", popform::label(block + ".t" + n, v_dtypes[i].type, 20), "-row", line, "-column", 2});
        // Added in column order, so value[i] is the entry of v_dtypes[i].
        value.push_back(entry);
    }
    t.call({"frame", row3});
    t.call({"pack", row3, "-fill", "x", "-pady", 5});
    for (const char* part : {".a", ".b", ".c"}) {
        t.call({"frame", row3 + part});
        t.call({"pack", row3 + part, "-side", "left", "-fill", "x", "-expand", 1});
    }
    const std::string red =
        popform::label(row3 + ".a.l", word("Pop_Window", "editrow_row_number_do", "填写需更改的序号："), 20);
    t.call({red, "configure", "-foreground", "#ff0000"});
    t.call({"pack", red});
    replace_number = row3 + ".b.e";
    t.call({"entry", replace_number, "-width", 20});
    // Starts as the number just loaded, so OK without a change targets the same row; typing
    // another number sends the values there.
    t.call({replace_number, "insert", 0, popform::text(ln)});
    t.call({"pack", replace_number});
    ok_button = button(row3 + ".c.b", word("Pop_Window", "editrow_add_ok", "新增或修改"), [this] { ok(); });
    t.call({ok_button, "configure", "-width", 20, "-background", "#f08080"});
    t.call({"pack", ok_button, "-padx", 5});
}

// Works on its arguments alone and touches no widget, so it can be called without a window.
std::optional<EditRowRequest> editRowSetting::makeRequest(
    const ColumnTypes& v, const std::vector<std::string>& texts,
    const std::optional<std::vector<std::optional<std::string>>>& loaded, const std::string& target) {
    const auto number = columntext::readRowNumber(target);
    if (!number) return std::nullopt;
    EditRowRequest r;
    r.row_number = number->value;
    r.row_text = number->decimal;
    // Stops at the shorter list, so a surplus column or text is ignored.
    for (std::size_t i = 0; i < v.size() && i < texts.size(); ++i) {
        // With loaded cells null and "5" and both entries empty, the first column is skipped and
        // the second is sent with an empty text. Without this distinction, clearing a cell could
        // not be told from leaving a null alone.
        const bool nullCell = !loaded || i >= loaded->size() || !(*loaded)[i];
        if (texts[i].empty() && nullCell) continue;
        // Unchanged cells are sent as well, since the entry is not compared with the loaded text.
        r.row_value_dict.emplace_back(v[i].label, texts[i]);
    }
    return r;
}

void editRowSetting::ok() {
    std::vector<std::string> texts;
    for (const auto& e : value) texts.push_back(popform::text(e));
    std::optional<std::vector<std::optional<std::string>>> loaded;
    // Removes the outer level: "never loaded" and "no row found" both reach makeRequest() as
    // nothing, and blank entries are then left out.
    if (the_value) loaded = *the_value;
    auto r = makeRequest(v_dtypes, texts, loaded, popform::text(replace_number));
    // A target that is not a whole number leaves the dialog open with its entries and result
    // untouched.
    if (!r) return;
    // Stored before finish(), which ends the dialog.
    result = std::move(*r);
    finish();
}
