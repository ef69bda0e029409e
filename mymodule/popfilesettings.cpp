/*
 * Lays out forms of combo boxes, many of whose entries are texts of the current language, and on
 * OK turns the chosen texts back into the fixed values of a typed request. In each window
 * setup_UI() creates the boxes and keeps their widget paths, so it has to run before ok(), which
 * reads the boxes through those paths. The translating methods look the same word() keys up again
 * instead of using box positions, which ties each translated choice to its table entry. Where a
 * number is asked for and does not parse, ok() warns and returns before storing anything;
 * otherwise it stores the request and then calls finish().
 */
#include "mymodule/popfilesettings.h"

#include <utility>

#include "myutil/displaytext.h"
#include "myutil/log.h"
#include "myutil/pytext.h"

namespace {

// The parser choice "pyarrow" is served by the program's own parallel reader
// over DuckDB (it leaves a file to the C parser where their frames could
// differ), so it is always there and is the default for "P" and "X".
bool pyarrowAvailable() { return true; }

}  // namespace

namespace {

// Text section passed to word() for titles, labels and choices; the error titles come from
// "Pop_Hints" instead.
const char* const kPW = "Pop_Window";

// Combo box width of the open and save windows: with Tk's default of 20
// characters a label and its box do not fit side by side in 300 pixels.
const int kNarrowBox = 15;

// A choice table built from texts of the current language; as with a map
// built in that order, a later entry wins when two texts are equal.
template <class V>
const V* lookup(const std::vector<std::pair<std::string, V>>& table, const std::string& s) {
    // Searching from the back is what gives the later entry precedence: with {"x", 1} followed by
    // {"x", 2}, "x" finds 2.
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->first == s) return &it->second;
    // Null means "no match", which callers must keep apart from a match whose value is itself
    // None. A match points into the caller's table, so its value has to be copied before that
    // table goes out of scope.
    return nullptr;
}

// The separator goes before each part except the first, so an empty part still leaves its place
// visible: {"a", "", "c"} with ":" gives "a::c". No parts give an empty string.
std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

}  // namespace

// ---------------------------------------------------------------- open settings

openFileSetting::openFileSetting(Key k, PopOwner& owner) : basePopWindow(k) {
    // setup_UI() asks root for the engine letter, so root has to be set before the form is built.
    root = &owner;
    tcl().call({"wm", "title", window(), word(kPW, "openfile_hint", "文件参数")});
}

// The "V" list has no clipboard entry, so clipboardText goes unused there. The two translated
// entries are passed in as texts, which lets this static method work without word().
std::vector<std::string> openFileSetting::fileTypes(const std::string& letter, const std::string& autoText,
                                                    const std::string& clipboardText) {
    if (letter == "V")
        return {autoText,  "csv",     "hdf5", "xlsx",  "xls",      "dbf", "arrow",
                "parquet", "feather", "fits", "ascii", "from_csv", "json"};
    return {autoText,   "csv", "xlsx", "xls",  "dbf",     "sqlite3", "sql", "json", "html",
            "xml",      "h5",  "hdf5", "hdf",  "feather", "parquet", "dta", "sav",  "pkl",
            "sas7bdat", "xpt", "sas",  "spss", "table",   "gbq",     "fwf", "orc",  clipboardText};
}

// Key and fallback text must stay the same here and in changeSet(). If they drift apart, the "no
// field names" entry no longer matches and is read as 0, the value of the first entry.
std::vector<std::string> openFileSetting::headerChoices() const {
    return {word(kPW, "openfile_columns_place_1", "第一行"), word(kPW, "openfile_columns_place_2", "没有字段名")};
}

std::vector<std::string> openFileSetting::separatorChoices() const {
    return {word(kPW, "openfile_segment_1", "逗号"), word(kPW, "openfile_segment_2", "跳格"),
            word(kPW, "openfile_segment_3", "其他可以手填")};
}

// These three entries go through the same changeSet() table as the header choices, so their keys
// and fallback texts have to match that table too.
std::vector<std::string> openFileSetting::badLineChoices() const {
    return {word(kPW, "openfile_on_bad_lines_1", "跳过错误行"), word(kPW, "openfile_on_bad_lines_2", "警告错误行"),
            word(kPW, "openfile_on_bad_lines_3", "停止错误行")};
}

void openFileSetting::setup_UI() {
    center_window(window(), 300, 338);
    // The letter decides the file types offered, the parser preselected and whether the big-CSV
    // box is usable.
    const std::string letter = root->engineLetter();
    std::vector<popwin::Row> rows;
    // Widget names count from 1 and the vector from 0: rows[0] is "row1", and rows[7], the last,
    // holds only the OK button.
    for (int i = 1; i <= 8; ++i) rows.push_back(popwin::formRow(window(), "row" + std::to_string(i)));

    popwin::formLabel(rows[0], word(kPW, "openfile_type", "文件类型选择："));
    file_types_list = popwin::formCombo(
        rows[0], "file_types_list",
        fileTypes(letter, word(kPW, "openfile_type_2", "自动选择"), word(kPW, "openfile_type_1", "剪贴板")), true,
        kNarrowBox);

    popwin::formLabel(rows[1], word(kPW, "openfile_decoding", "文件编码选择："));
    // The automatic entry uses the key "openfile_decoding_2", which changeSegSet() turns into
    // "auto_select"; a code such as "gbk" passes through it unchanged.
    encoding_list =
        popwin::formCombo(rows[1], "encoding_list",
                          {word(kPW, "openfile_decoding_2", "自动选择"), "gbk", "utf-8", "ansi", "gb2312", "gb18030",
                           "utf_16", "ISO-8859-1", word(kPW, "openfile_decoding_1", "其他可以手填")},
                          true, kNarrowBox);

    popwin::formLabel(rows[2], word(kPW, "openfile_columns_place", "文件字段位置："));
    line0box = popwin::formCombo(rows[2], "line0box", headerChoices(), true, kNarrowBox);

    popwin::formLabel(rows[3], word(kPW, "openfile_segment", "文件分割符号："));
    segment_list = popwin::formCombo(rows[3], "segment_list", separatorChoices(), true, kNarrowBox);

    popwin::formLabel(rows[4], word(kPW, "openfile_on_bad_lines", "错误行的处理："));
    onbadlines = popwin::formCombo(rows[4], "onbadlines", badLineChoices(), true, kNarrowBox);

    popwin::formLabel(rows[5], word(kPW, "openfile_engine", "打开使用引擎："));
    // The default below is chosen by position in this list: 0 is python, 1 is c, 2 is pyarrow.
    // Reordering the entries means changing those numbers as well.
    enginebox = popwin::formCombo(rows[5], "enginebox", {"python", "c", "pyarrow"}, true, kNarrowBox);
    // Where the "pyarrow" parser were missing, the default would be the C
    // parser so that a plain OK opens the file.
    tcl().call({enginebox, "current", letter == "V" ? 0 : (pyarrowAvailable() ? 2 : 1)});

    // The big-CSV row belongs to the out-of-core engine; elsewhere its box
    // exists empty and unseen, so it reads as false.
    if (letter == "V") {
        popwin::formLabel(rows[6], word(kPW, "openfile_convert", "超大CSV模式："));
        convertbox = popwin::formCombo(rows[6], "convertbox", {"True", "False"}, true, kNarrowBox);
        // Position 1 is "False", so the big-CSV mode stays off until the user picks it.
        tcl().call({convertbox, "current", 1});
    } else {
        convertbox = popwin::formCombo(rows[6], "convertbox", {}, false, kNarrowBox);
    }

    ok_button = button(rows[7].frame + ".ok", word(kPW, "ok_hint", "确定"), [this] { ok(); });
    tcl().call({"pack", ok_button});
}

// One table serves both the header box and the bad-line box, since ok() passes the text of either
// through here. If a language used one text in both groups, the later bad-line entry would win for
// both.
ParamValue openFileSetting::changeSet(const std::string& s) const {
    std::vector<std::pair<std::string, ParamValue>> table = {
        {word(kPW, "openfile_columns_place_1", "第一行"), 0},
        {word(kPW, "openfile_columns_place_2", "没有字段名"), nullptr},
        {word(kPW, "openfile_on_bad_lines_1", "跳过错误行"), "skip"},
        {word(kPW, "openfile_on_bad_lines_2", "警告错误行"), "warn"},
        {word(kPW, "openfile_on_bad_lines_3", "停止错误行"), "error"},
    };
    const ParamValue* v = lookup(table, s);
    // The test is on the pointer, not on the value: the "no field names" entry is found and
    // answers None, while a text missing from the table answers 0.
    return v ? *v : ParamValue(0);
}

// The results do not depend on the language: if the clipboard entry reads "Clipboard" in the
// current one, the answer is still "剪贴板". A plain type such as "csv" is in no table entry and
// comes back as it is.
std::string openFileSetting::changeFileSet(const std::string& s) const {
    std::vector<std::pair<std::string, std::string>> table = {
        {word(kPW, "openfile_type_2", "自动选择"), "auto_file_type"},
        {word(kPW, "openfile_type_1", "剪贴板"), "剪贴板"},
    };
    const std::string* v = lookup(table, s);
    return v ? *v : s;
}

// Encoding and separator share this table, so the automatic entry of the encoding box is listed
// beside the two separators. A typed ";" matches nothing and is kept as ";".
std::string openFileSetting::changeSegSet(const std::string& s) const {
    std::vector<std::pair<std::string, std::string>> table = {
        {word(kPW, "openfile_segment_1", "逗号"), ","},
        {word(kPW, "openfile_segment_2", "跳格"), "\t"},
        {word(kPW, "openfile_decoding_2", "自动选择"), "auto_select"},
    };
    const std::string* v = lookup(table, s);
    return v ? *v : s;
}

bool openFileSetting::Str2Bool(const std::string& s) { return s == "True"; }

void openFileSetting::ok() {
    using popwin::boxText;
    // The texts are read into locals first, so the log line below shows what the boxes held before
    // any translation.
    std::string type = boxText(file_types_list), enc = boxText(encoding_list), seg = boxText(segment_list);
    std::string header = boxText(line0box), bad = boxText(onbadlines);
    zlog::info("文件设置参数为：" + joined({type, enc, seg, header, bad}, ":"));
    OpenRequest r;
    r.file_type = changeFileSet(type);
    // The encoding goes through the separator table on purpose: that is where the automatic entry
    // becomes "auto_select".
    r.encoding = changeSegSet(enc);
    r.segment = changeSegSet(seg);
    r.header = changeSet(header);
    r.on_bad_lines = changeSet(bad);
    r.engine = boxText(enginebox);
    r.convert = Str2Bool(boxText(convertbox));
    // The request is stored complete before finish() is called; a window that is closed without OK
    // leaves result empty.
    result = std::move(r);
    finish();
}

// ---------------------------------------------------------------- split settings

void splitFileSetting::setup_UI() {
    // The form is built from scratch without calling the base setup_UI(). The paths for file type,
    // engine and big-CSV therefore stay empty, and ok() of this class must not read them.
    center_window(window(), 350, 250);
    popwin::Row row1 = popwin::formRow(window(), "row1");
    popwin::Row row2 = popwin::formRow(window(), "row2");
    popwin::Row row22 = popwin::formRow(window(), "row22");
    popwin::Row row3 = popwin::formRow(window(), "row3");
    popwin::Row row4 = popwin::formRow(window(), "row4");
    // This row is made by hand because it carries the note with the button below it instead of a
    // label beside a box.
    std::string row5 = window() + ".row5";
    tcl().call({"frame", row5});
    tcl().call({"pack", row5, "-side", "top", "-fill", "x", "-pady", 5});

    popwin::formLabel(row1, word(kPW, "openfile_decoding", "文件编码选择："));
    encoding_list = popwin::formCombo(
        row1, "encoding_list",
        {"gbk", "utf-8", "ansi", "gb2312", "gb18030", "utf_16", word(kPW, "openfile_decoding_1", "其他可以手填")});
    popwin::formLabel(row2, word(kPW, "openfile_columns_place", "文件字段位置："));
    line0box = popwin::formCombo(row2, "line0box", headerChoices());
    popwin::formLabel(row22, word(kPW, "openfile_segment", "文件分割符号："));
    segment_list = popwin::formCombo(row22, "segment_list", separatorChoices());
    popwin::formLabel(row3, word(kPW, "openfile_on_bad_lines", "错误行的处理："));
    onbadlines = popwin::formCombo(row3, "onbadlines", badLineChoices());
    popwin::formLabel(row4, word(kPW, "splitfile_max_lines", "每段分割数量："));
    // The last entry is an instruction, not a number. Pressing OK while it is showing leads to the
    // whole-number warning in ok().
    chunksize = popwin::formCombo(row4, "chunksize",
                                  {"1000000", "5000000", word(kPW, "splitfile_max_lines_1", "自行填写一个整数")});

    note = row5 + ".note";
    tcl().call({"label", note, "-text", word(kPW, "splitfile_note", "说明：分割的文件存储在打开文件所在的目录下。"),
                "-fg", "red", "-wraplength", 330});  // a long note wraps inside the 350-pixel window
    tcl().call({"pack", note});
    ok_button = button(row5 + ".ok", word(kPW, "ok_hint", "确定"), [this] { ok(); });
    tcl().call({"pack", ok_button});
}

void splitFileSetting::ok() {
    using popwin::boxText;
    std::string enc = boxText(encoding_list), header = boxText(line0box), seg = boxText(segment_list);
    std::string bad = boxText(onbadlines), rows = boxText(chunksize);
    zlog::info("文件设置参数为：" + joined({enc, header, seg, bad}, ":"));
    // The number is checked before a request exists, so a refused text leaves splitResult as it
    // was and the user can press OK again.
    std::optional<ParamValue> n = popwin::toInt(rows);
    if (!n) {
        // Not a whole number: say so and keep the window open for a correction.
        warn(word("Pop_Hints", "error_title", "错误信息"),
             word(kPW, "splitfile_max_lines_2", "每段分割数量请填写一个整数：") + "\n" + rows);
        return;
    }
    SplitRequest r;
    // Taken as it stands, without changeSegSet(), because the encoding box of this window has no
    // automatic entry to translate.
    r.encoding = enc;
    r.header = changeSet(header);
    r.segment = changeSegSet(seg);
    r.on_bad_lines = changeSet(bad);
    r.chunksize = *n;
    // The answer goes into splitResult only. The inherited result stays empty, so callers have to
    // ask splitRequest(), not request().
    splitResult = std::move(r);
    finish();
}

// ---------------------------------------------------------------- save settings

saveFileSetting::saveFileSetting(Key k, ColumnLabels columns, PopOwner& owner)
    : basePopWindow(k), cols(std::move(columns)) {
    root = &owner;
    tcl().call({"wm", "title", window(), word(kPW, "savefile_setting", "保存文件设置")});
}

// Both lists end with otherText, but the "V" list has no clipboard entry and ignores
// clipboardText.
std::vector<std::string> saveFileSetting::fileTypes(const std::string& letter, const std::string& clipboardText,
                                                    const std::string& otherText) {
    if (letter == "V")
        return {"arrow",        "hdf5",        "parquet",          "feather",           "fits",           "csv",
                "export_arrow", "export_csv",  "export_csv_arrow", "export_csv_pandas", "export_feather", "export_fits",
                "export_hdf5",  "export_json", "export_parquet",   "export_many",       otherText};
    return {"csv", "xlsx",  "xls", "sqlite3", "sql",     "json", "html", "xml",         "h5",     "hdf5",
            "hdf", "latex", "pkl", "feather", "parquet", "dta",  "orc",  clipboardText, otherText};
}

void saveFileSetting::setup_UI() {
    center_window(window(), 300, 220);
    std::vector<popwin::Row> rows;
    for (int i = 1; i <= 5; ++i) rows.push_back(popwin::formRow(window(), "row" + std::to_string(i)));
    std::string row6 = window() + ".row6";
    tcl().call({"frame", row6});
    tcl().call({"pack", row6, "-side", "top", "-fill", "x", "-pady", 5});

    popwin::formLabel(rows[0], word(kPW, "savefile_ext", "存储文件类型为："));
    fileext_list = popwin::formCombo(rows[0], "fileext_list",
                                     fileTypes(root->engineLetter(), word(kPW, "openfile_type_1", "剪贴板"),
                                               word(kPW, "savefile_other", "其他可以手填")),
                                     true, kNarrowBox);
    popwin::formLabel(rows[1], word(kPW, "savefile_encoding", "文件编码格式为："));
    encoding_list = popwin::formCombo(
        rows[1], "encoding_list",
        {"gbk", "utf-8", "ansi", "gb2312", "gb18030", "utf_16", word(kPW, "savefile_other", "其他可以手填")}, true,
        kNarrowBox);
    popwin::formLabel(rows[2], word(kPW, "savefile_keep_index", "是否要保留序号："));
    indexbox = popwin::formCombo(
        rows[2], "indexbox",
        {word(kPW, "savefile_keep_index_1", "保留序号"), word(kPW, "savefile_keep_index_2", "不保留序号")}, true,
        kNarrowBox);
    // Position 1 is the entry for not keeping the index, so the index is left out unless the user
    // asks for it.
    tcl().call({indexbox, "current", 1});
    popwin::formLabel(rows[3], word(kPW, "savefile_number", "分割为几个文件："));
    cutbox = popwin::formCombo(
        rows[3], "cutbox",
        {word(kPW, "savefile_disable", "不启用"), "2", "3", "4", "5", word(kPW, "savefile_number_1", "手动填写数字")},
        true, kNarrowBox);
    popwin::formLabel(rows[4], word(kPW, "savefile_by_key", "关键字分割文件："));
    // The "off" text comes first and is shortened like the labels after it, so entry 1 of the box
    // belongs to cols[0]. The position is not used later: changeKeycut() works from the text
    // alone.
    std::vector<std::string> keyTexts{displaytext::shorten(word(kPW, "savefile_disable", "不启用"))};
    for (const auto& c : cols) keyTexts.push_back(displaytext::shorten(c.text()));
    cutkeybox = popwin::formCombo(rows[4], "cutkeybox", keyTexts, true, kNarrowBox);

    ok_button = button(row6 + ".ok", word(kPW, "ok_hint", "确定"), [this] { ok(); });
    tcl().call({"pack", ok_button});
}

ParamValue saveFileSetting::changeSet(const std::string& s) const {
    std::vector<std::pair<std::string, ParamValue>> table = {
        {word(kPW, "savefile_keep_index_1", "保留序号"), true},
        {word(kPW, "savefile_keep_index_2", "不保留序号"), false},
    };
    const ParamValue* v = lookup(table, s);
    // An unknown text gives the number 1 here, whereas changeSet() of the open settings falls back
    // to 0.
    return v ? *v : ParamValue(1);
}

std::optional<ParamValue> saveFileSetting::changeNumSet(const std::string& s) const {
    // Numbers are tried first: "3" answers 3 at once. The "off" entry is no number and falls
    // through to 1, while "abc" reaches the end and answers nothing, which makes ok() warn.
    if (auto n = popwin::toInt(s)) return n;
    // The box's own entries that are not numbers, and an empty box, mean one file.
    if (s == word(kPW, "savefile_disable", "不启用") || s == word(kPW, "savefile_number_1", "手动填写数字") ||
        pytext::isBlank(s))
        return ParamValue(1);
    return std::nullopt;
}

std::string saveFileSetting::changeKeycut(const std::string& s) const {
    // Tested before the columns, so a column whose name equals the "off" text cannot be picked as
    // the key.
    if (s == word(kPW, "savefile_disable", "不启用")) return "";
    // Only a text equal to a column label counts: a number label never equals the text.
    for (const auto& c : cols)
        if (c.isText() && c.text() == s) return s;
    // A long label's entry in the box is a shortened copy: it stands for that label.
    for (const auto& c : cols) {
        // The full-name loop has already run over all columns, so a column really named like the
        // shortened text wins over a long one that merely shortens to it.
        if (!c.isText()) continue;
        const std::string& label = c.text();
        // The full label is returned, not the text in the box. When two long labels shorten to the
        // same text, the first in column order is taken.
        if (label != s && displaytext::shorten(label) == s) return label;
    }
    return "";
}

void saveFileSetting::ok() {
    using popwin::boxText;
    std::string ext = boxText(fileext_list);
    // The box shows the clipboard entry in the current language, while the request carries one
    // fixed word for it. Other types, typed ones included, pass unchanged.
    if (ext == word(kPW, "openfile_type_1", "剪贴板")) ext = "剪贴板";
    std::string cutText = boxText(cutbox);
    // As in the split window, the number is checked before the request is built, so a refusal
    // leaves result untouched and the window open.
    std::optional<ParamValue> cut = changeNumSet(cutText);
    if (!cut) {
        warn(word("Pop_Hints", "error_title", "错误信息"),
             word(kPW, "savefile_number_2", "分割文件数量请填写一个整数：") + "\n" + cutText);
        return;
    }
    CutRequest r;
    r.ext = ext;
    r.to_ext = ext;
    r.encoding = boxText(encoding_list);
    r.index = changeSet(boxText(indexbox));
    r.cut = *cut;
    r.cut_key = changeKeycut(boxText(cutkeybox));
    result = std::move(r);
    finish();
}
