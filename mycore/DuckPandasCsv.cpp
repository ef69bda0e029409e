#include "mycore/DuckPandasCsv.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <limits>
#include <set>
#include <vector>

#include "mycore/DuckArrays.h"
#include "mycore/DuckDatabase.h"
#include "mycore/DuckRecode.h"
#include "myutil/cancel.h"
#include "myutil/pyhost.h"

namespace duckpandascsv {
namespace {

namespace fs = std::filesystem;

// Fields pandas reads as whole numbers, as numbers, and numbers it reads
// exactly as DuckDB does (at most 15 significant digits without exponent, or
// one digit, up to 14 decimals and an exponent below 9: both readers then
// round the same way), and the texts of infinity it knows.
constexpr const char* kWholeRe = R"(\s*[+-]?[0-9]+\s*)";
constexpr const char* kNumberRe =
    R"(\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*|[+-]?(?i:inf|infinity))";
constexpr const char* kPlainRe = R"(\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)\s*)";
constexpr const char* kShortExpRe = R"(\s*[+-]?[0-9](\.[0-9]{0,14})?[eE][+-]?0?[0-8]\s*|[+-]?(?i:inf|infinity))";
// Lists of words are tested with list_contains: DuckDB runs a list after IN
// as a join, whose rows come in any order when several threads read.
constexpr const char* kTrueWords = "['True', 'TRUE', 'true']";
constexpr const char* kFlagWords = "['True', 'TRUE', 'true', 'False', 'FALSE', 'false']";
constexpr const char* kBlanks = "' \t\n\r\f\v'";

DuckDatabase& db() { return DuckDatabase::shared(); }

// While it lives, a streamed result keeps this much read ahead: DuckDB's
// threads go on reading while the rows before are converted (with its small
// default they wait on each other and the read runs at one thread's pace).
class StreamBuffer {
public:
    explicit StreamBuffer(DuckDatabase& d) : db_(d) { db_.execute("SET streaming_buffer_size = '" + std::string(size()) + "'"); }
    ~StreamBuffer() {
        try {
            db_.execute("RESET streaming_buffer_size");
        } catch (const DuckError&) {
        }
    }
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

private:
    static const char* size() { return "64MB"; }
    DuckDatabase& db_;
};

// The file DuckDB reads: the user's, or a UTF-8 copy in the run's folder.
struct Input {
    std::string path;
    std::string temp;
    ~Input() {
        std::error_code ec;
        if (!temp.empty()) fs::remove(temp, ec);
    }
};

// pandas' words for a missing value as an SQL list value, and the longest one's length.
std::string missingWords(size_t& longest) {
    py::object words = py::module_::import("pandas._libs.parsers").attr("STR_NA_VALUES");
    std::vector<std::string> list;
    longest = 0;
    for (py::handle w : words) {
        list.push_back(w.cast<std::string>());
        longest = std::max(longest, list.back().size());
    }
    std::sort(list.begin(), list.end());
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + sqlString(list[i]);
    return out + "]";
}

std::string readCall(const std::string& path, const std::string& sep, bool header, size_t columns, DuckParams& p) {
    std::string sql = "read_csv(?, delim = ?, quote = '\"', escape = '\"', comment = '', header = ?, "
                      "auto_detect = false, strict_mode = true, null_padding = false, columns = {";
    p.push_back(path);
    p.push_back(sep);
    p.emplace_back(std::in_place_type<bool>, header);
    for (size_t i = 0; i < columns; ++i) sql += (i ? ", 'c" : "'c") + std::to_string(i) + "': 'VARCHAR'";
    return sql + "})";
}

// The rows the C parser types at a time (it reads large files in blocks of
// about a megabyte of fields and joins the blocks' columns afterwards).
int64_t blockRows(size_t columns) {
    const int64_t heuristic = (int64_t(1) << 20) / static_cast<int64_t>(std::max<size_t>(columns, 1));
    int64_t rows = 1;
    while (rows * 2 < heuristic) rows *= 2;
    return rows;
}

std::string universalNewlines(const std::string& c) {
    return "replace(replace(" + c + ", chr(13) || chr(10), chr(10)), chr(13), chr(10))";
}

enum class Kind { Whole, Number, Flag, FlagObject, Text };

// The whole result of a statement whose parameters are texts and flags.
DuckResult ordered(const std::string& sql, const DuckParams& params) {
    duckdb_prepared_statement st = nullptr;
    if (duckdb_prepare(db().connection(), sql.c_str(), &st) != DuckDBSuccess) {
        std::string msg = duckdb_prepare_error(st) ? duckdb_prepare_error(st) : "cannot prepare the statement";
        duckdb_destroy_prepare(&st);
        throw DuckError(msg);
    }
    for (size_t i = 0; i < params.size(); ++i) {
        const idx_t at = static_cast<idx_t>(i + 1);
        if (auto* t = std::get_if<std::string>(&params[i]))
            duckdb_bind_varchar_length(st, at, t->data(), t->size());
        else if (auto* b = std::get_if<bool>(&params[i]))
            duckdb_bind_boolean(st, at, *b);
    }
    try {
        cancel::check();  // a stop asked before the statement starts
    } catch (...) {
        duckdb_destroy_prepare(&st);
        throw;
    }
    duckdb_result r;
    const duckdb_state state = duckdb_execute_prepared(st, &r);
    duckdb_destroy_prepare(&st);
    if (state != DuckDBSuccess) {
        std::string msg = duckdb_result_error(&r) ? duckdb_result_error(&r) : "the statement failed";
        duckdb_destroy_result(&r);
        throwStatementError(msg.c_str());
    }
    return DuckResult(r);
}

// What the counts of a pass over the rows decided: each column's kind, or
// the reason the C parser must read the file.
struct Typing {
    int64_t rows = 0;
    double bytes = 0;  // the fields' bytes, for an estimate of the file's rows
    std::vector<Kind> kinds;
    bool numbersInText = false;
    std::string why;  // not empty: the C parser reads the file
};

// Column tests as SQL over the field `c` (a VARCHAR column).
struct Tests {
    std::string na;  // pandas' missing words as a list
    size_t longest = 0;

    std::string value(const std::string& c) const {
        return "(" + c + " IS NOT NULL AND NOT (strlen(" + c + ") <= " + std::to_string(longest) + " AND list_contains(" +
               na + ", " + c + ")))";
    }
    static std::string castable(const std::string& c) { return "TRY_CAST(" + c + " AS DOUBLE) IS NOT NULL"; }
    static std::string flag(const std::string& c) { return "list_contains(" + std::string(kFlagWords) + ", " + c + ")"; }
    // plain digits with no leading zeros, as DuckDB writes the number
    static std::string plainWhole(const std::string& c) {
        return "CAST(TRY_CAST(" + c + " AS BIGINT) AS VARCHAR) = " + c;
    }
    // a short decimal without exponent, as DuckDB writes the number
    static std::string plainNumber(const std::string& c) {
        return "strlen(" + c + ") <= 16 AND contains(" + c + ", '.') AND NOT contains(" + c + ", 'e') AND NOT contains(" + c +
               ", 'n') AND CAST(TRY_CAST(" + c + " AS DOUBLE) AS VARCHAR) = " + c;
    }
    // pandas' own forms of whole numbers within int64
    static std::string exactWhole(const std::string& c) {
        return "regexp_full_match(" + c + ", " + sqlString(kWholeRe) + ") AND TRY_CAST(trim(" + c + ", " + kBlanks +
               ") AS BIGINT) IS NOT NULL";
    }
    // pandas' forms of numbers that it rounds as DuckDB does
    static std::string exactNumber(const std::string& c) {
        return "regexp_full_match(" + c + ", " + sqlString(kNumberRe) + ") AND ((regexp_full_match(" + c + ", " +
               sqlString(kPlainRe) + ") AND length(regexp_replace(" + c + ", '[^0-9]', '', 'g')) <= 15) OR regexp_full_match(" +
               c + ", " + sqlString(kShortExpRe) + "))";
    }
};

// Counts over the rows of `from` (parameters `p`) decide the columns' kinds.
Typing decide(const std::string& from, const DuckParams& p, size_t columns, const Tests& t) {
    Typing out;
    // A first pass with cheap counts per column: values (not missing),
    // values DuckDB reads as numbers (every number pandas reads is one),
    // flag words. Only columns of numbers get the exact checks after it.
    // Each test once per field (in an inner projection), counted outside.
    std::string stats = "SELECT count(*)", tests, bytes = "0";
    for (size_t i = 0; i < columns; ++i) {
        const std::string c = "c" + std::to_string(i), k = std::to_string(i);
        tests += (i ? ", " : "") + t.value(c) + " AS v" + k;
        tests += ", " + Tests::castable(c) + " AS d" + k;
        tests += ", " + Tests::flag(c) + " AS f" + k;
        // fields written as DuckDB writes their number need no pattern: pandas
        // reads them as the same whole number or number
        tests += ", CASE WHEN " + Tests::castable(c) + " THEN " + Tests::plainWhole(c) + " END AS w" + k;
        tests += ", CASE WHEN " + Tests::castable(c) + " THEN " + Tests::plainNumber(c) + " END AS r" + k;
        tests += ", strlen(" + c + ") <= 15 AS s" + k;
        tests += ", coalesce(strlen(" + c + "), 0) AS n" + k;
        bytes += " + n" + k;
        for (const std::string& e : {"v" + k, "v" + k + " AND d" + k, "f" + k, "w" + k, "(w" + k + " AND s" + k + ") OR r" + k})
            stats += ", count(*) FILTER (WHERE " + e + ")";
    }
    stats += ", sum(" + bytes + " + " + std::to_string(columns) + ")";
    std::vector<DuckValue> counts = db().query(stats + " FROM (SELECT " + tests + " FROM " + from + ")", p).all().at(0);
    auto at = [&](size_t k) { return std::get<int64_t>(counts.at(k)); };
    out.rows = at(0);
    if (out.rows == 0) {
        out.why = "no rows";
        return out;
    }
    {
        const DuckValue& b = counts.back();
        if (auto* d = std::get_if<double>(&b)) out.bytes = *d;
        else if (auto* n = std::get_if<int64_t>(&b)) out.bytes = static_cast<double>(*n);
    }
    out.kinds.assign(columns, Kind::Text);
    std::vector<size_t> numeric;
    constexpr size_t kCounts = 5;
    for (size_t i = 0; i < columns; ++i) {
        const int64_t values = at(1 + i * kCounts), castable = at(2 + i * kCounts), flags = at(3 + i * kCounts);
        const int64_t plainWhole = at(4 + i * kCounts), plainNumber = at(5 + i * kCounts);
        if (values == 0) out.kinds[i] = Kind::Number;
        else if (flags == values) out.kinds[i] = values == out.rows ? Kind::Flag : Kind::FlagObject;
        else if (plainWhole == values && values == out.rows) out.kinds[i] = Kind::Whole;
        else if (plainNumber == values) out.kinds[i] = Kind::Number;
        else if (castable == values) numeric.push_back(i);
        else out.numbersInText = out.numbersInText || castable > 0 || flags > 0;
    }
    if (numeric.empty()) return out;
    // pandas' own forms of whole numbers and numbers, and the ones it rounds as DuckDB does.
    std::string exact = "SELECT 0";
    for (size_t i : numeric) {
        const std::string c = "c" + std::to_string(i), value = t.value(c);
        auto count = [&](const std::string& cond) { return ", count(*) FILTER (WHERE " + value + " AND " + cond + ")"; };
        exact += count("regexp_full_match(" + c + ", " + sqlString(kWholeRe) + ")");
        exact += count("regexp_full_match(" + c + ", " + sqlString(kNumberRe) + ")");
        exact += count("((regexp_full_match(" + c + ", " + sqlString(kPlainRe) + ") AND length(regexp_replace(" + c +
                       ", '[^0-9]', '', 'g')) <= 15) OR regexp_full_match(" + c + ", " + sqlString(kShortExpRe) + "))");
        exact += count("regexp_full_match(" + c + ", " + sqlString(kWholeRe) + ") AND TRY_CAST(trim(" + c + ", " +
                       kBlanks + ") AS BIGINT) IS NULL");
    }
    std::vector<DuckValue> found = db().query(exact + " FROM " + from, p).all().at(0);
    for (size_t k = 0; k < numeric.size(); ++k) {
        const size_t i = numeric[k];
        const int64_t values = at(1 + i * kCounts);
        auto get = [&](size_t j) { return std::get<int64_t>(found.at(1 + k * 4 + j)); };
        const int64_t whole = get(0), number = get(1), safe = get(2), tooLarge = get(3);
        if (whole == values && values == out.rows) {
            if (tooLarge > 0) {
                out.why = "whole numbers beyond int64";
                return out;
            }
            out.kinds[i] = Kind::Whole;
        } else if (number == values) {
            if (safe != values) {
                out.why = "numbers with more than 15 significant digits or large exponents";
                return out;
            }
            out.kinds[i] = Kind::Number;
        } else {
            out.numbersInText = true;
        }
    }
    return out;
}

// The converted columns c0, c1, ... of the kinds given.
std::string rowSelect(const std::vector<Kind>& kinds, const Tests& t) {
    std::string select;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const std::string c = "c" + std::to_string(i);
        const std::string missing = "(NOT " + t.value(c) + ")";
        std::string e;
        switch (kinds[i]) {
            case Kind::Whole: e = "TRY_CAST(trim(" + c + ", " + kBlanks + ") AS BIGINT)"; break;
            case Kind::Number:
                e = "CASE WHEN " + missing + " THEN NULL ELSE TRY_CAST(trim(" + c + ", " + kBlanks + ") AS DOUBLE) END";
                break;
            case Kind::Flag:
            case Kind::FlagObject: e = "CASE WHEN " + missing + " THEN NULL ELSE list_contains(" + kTrueWords + ", " + c + ") END"; break;
            case Kind::Text: e = "CASE WHEN " + missing + " THEN NULL ELSE " + universalNewlines(c) + " END"; break;
        }
        select += (i ? ", " : "") + e + " AS " + c;
    }
    return select;
}

// The frame from the filled columns.
py::object frameOf(py::list arrays, const std::vector<Kind>& kinds, bool named, const std::vector<std::string>& names) {
    py::list kindWords;
    for (Kind k : kinds) kindWords.append(k == Kind::FlagObject ? "flag_object" : "plain");
    py::object labels = py::none();
    if (named) labels = py::cast(names);
    return pyhost::helperModule("text_frames").attr("frame_from_columns")(arrays, kindWords, labels);
}

// ------------------------------------------------------------ one pass

// The C parser's reading of single fields, for the forms the counts accept
// (the patterns above, written out): blanks are those of the patterns' \s.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

enum class Whole { No, Yes, TooLarge };

// \s*[+-]?[0-9]+\s* and its value when it fits int64.
Whole wholeOf(std::string_view s, int64_t& out) {
    size_t i = 0, n = s.size();
    while (i < n && isBlank(s[i])) ++i;
    while (n > i && isBlank(s[n - 1])) --n;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == n) return Whole::No;
    uint64_t v = 0;
    bool over = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return Whole::No;
        const auto d = static_cast<uint64_t>(c - '0');
        if (v > (UINT64_MAX - d) / 10) over = true;
        else v = v * 10 + d;
    }
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    if (over || v > limit) return Whole::TooLarge;
    out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return Whole::Yes;
}

enum class Number { No, Safe, Unsafe };

bool equalsIgnoringCase(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if ((s[i] | 0x20) != lower[i]) return false;
    return true;
}

// A number of the form pandas reads (kNumberRe), whether it is one both
// readers round alike (kPlainRe with at most 15 digits, or kShortExpRe),
// and its value then.
Number numberOf(std::string_view s, double& out) {
    {
        std::string_view w = s;
        bool negative = false;
        if (!w.empty() && (w[0] == '+' || w[0] == '-')) {
            negative = w[0] == '-';
            w.remove_prefix(1);
        }
        if (equalsIgnoringCase(w, "inf") || equalsIgnoringCase(w, "infinity")) {
            out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            return Number::Safe;
        }
    }
    size_t i = 0, n = s.size();
    while (i < n && isBlank(s[i])) ++i;
    while (n > i && isBlank(s[n - 1])) --n;
    const size_t start = i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t intStart = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    const size_t intDigits = i - intStart;
    size_t fracDigits = 0;
    bool point = false;
    if (i < n && s[i] == '.') {
        point = true;
        ++i;
        const size_t f = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        fracDigits = i - f;
    }
    if (intDigits == 0 && fracDigits == 0) return Number::No;
    bool exponent = false;
    size_t expDigits = 0, expStart = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        expStart = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        expDigits = i - expStart;
        if (expDigits == 0) return Number::No;
    }
    if (i != n) return Number::No;
    bool safe;
    if (!exponent) {
        safe = intDigits + fracDigits <= 15;
    } else {
        // [0-9](\.[0-9]{0,14})?[eE][+-]?0?[0-8]
        const bool oneDigit = intDigits == 1 && fracDigits <= 14 && (point || fracDigits == 0);
        const bool smallExp = (expDigits == 1 && s[expStart] <= '8') ||
                              (expDigits == 2 && s[expStart] == '0' && s[expStart + 1] <= '8');
        safe = oneDigit && smallExp;
    }
    if (!safe) return Number::Unsafe;
    const char* from = s.data() + start;
    if (*from == '+') ++from;
    const auto r = std::from_chars(from, s.data() + n, out);
    if (r.ec != std::errc() || r.ptr != s.data() + n) return Number::Unsafe;
    return Number::Safe;
}

int flagOf(std::string_view s) {  // 1 true, 0 false, -1 no flag word
    if (s == "True" || s == "TRUE" || s == "true") return 1;
    if (s == "False" || s == "FALSE" || s == "false") return 0;
    return -1;
}

// pandas' words for a missing value.
class MissingWords {
public:
    explicit MissingWords(const py::handle& words) {
        for (py::handle w : words) {
            const std::string word = w.cast<std::string>();
            if (word.size() >= byLength_.size()) byLength_.resize(word.size() + 1);
            byLength_[word.size()].push_back(word);
            if (!word.empty()) first_[static_cast<unsigned char>(word[0])] = true;
        }
    }
    // Most fields are told apart by their length or first byte alone.
    bool has(std::string_view s) const {
        if (s.size() >= byLength_.size()) return false;
        if (!s.empty() && !first_[static_cast<unsigned char>(s[0])]) return false;
        for (const std::string& w : byLength_[s.size()])
            if (s == w) return true;
        return false;
    }

private:
    std::vector<std::vector<std::string>> byLength_;
    bool first_[256] = {};
};

// The columns of the frame, filled from chunks of fields (VARCHAR columns)
// with the kinds the first rows gave; a field that does not fit its
// column's kind ends the pass.
class FieldColumns {
public:
    enum class Outcome { Kept, KindBroken, NumberInText };

    FieldColumns(const std::vector<Kind>& kinds, int64_t capacity, const MissingWords& missing)
        : missing_(missing), capacity_(std::max<int64_t>(capacity, 1)), columns_(kinds.size()) {
        py::module_ np = py::module_::import("numpy");
        for (size_t i = 0; i < kinds.size(); ++i) {
            Column& c = columns_[i];
            c.kind = kinds[i];
            c.values = np.attr("empty")(capacity_, py::arg("dtype") = dtypeOf(c.kind));
            c.data = static_cast<char*>(c.values.mutable_data());
        }
        nan_ = py::float_(std::numeric_limits<double>::quiet_NaN());
    }


    int64_t rows() const { return rows_; }

    Outcome add(const DuckChunk& chunk) {
        const int64_t size = static_cast<int64_t>(chunk.size());
        if (rows_ + size > capacity_) grow(rows_ + size);
        for (size_t c = 0; c < columns_.size(); ++c) {
            Column& col = columns_[c];
            const uint64_t* validity = chunk.validity(c);
            auto* strings = const_cast<duckdb_string_t*>(chunk.data<duckdb_string_t>(c));
            for (int64_t r = 0; r < size; ++r) {
                const int64_t row = rows_ + r;
                std::string_view s;
                bool value = !(validity && !((validity[r >> 6] >> (r & 63)) & 1));
                if (value) {
                    duckdb_string_t* d = &strings[r];
                    s = std::string_view(duckdb_string_t_data(d), duckdb_string_t_length(*d));
                    value = !missing_.has(s);
                }
                switch (col.kind) {
                    case Kind::Whole: {
                        int64_t v = 0;
                        if (!value || wholeOf(s, v) != Whole::Yes) return Outcome::KindBroken;
                        reinterpret_cast<int64_t*>(col.data)[row] = v;
                        break;
                    }
                    case Kind::Number: {
                        double v = std::numeric_limits<double>::quiet_NaN();
                        if (value && numberOf(s, v) != Number::Safe) return Outcome::KindBroken;
                        reinterpret_cast<double*>(col.data)[row] = v;
                        break;
                    }
                    case Kind::Flag:
                    case Kind::FlagObject: {
                        bool v = false;
                        if (value) {
                            const int f = flagOf(s);
                            if (f < 0) return Outcome::KindBroken;
                            v = f == 1;
                        } else {
                            markMissing(col, row);
                        }
                        reinterpret_cast<bool*>(col.data)[row] = v;
                        break;
                    }
                    case Kind::Text: {
                        auto** cells = reinterpret_cast<PyObject**>(col.data);
                        PyObject* made;
                        if (!value) {
                            Py_INCREF(nan_.ptr());
                            made = nan_.ptr();
                        } else {
                            double ignored;
                            if (flagOf(s) >= 0 || numberOf(s, ignored) != Number::No) return Outcome::NumberInText;
                            made = textOf(col, s);
                        }
                        PyObject* old = cells[row];
                        cells[row] = made;
                        Py_XDECREF(old);
                        break;
                    }
                }
            }
        }
        rows_ += size;
        return Outcome::Kept;
    }

    // The kinds as the rows read decided them: flags are objects only where a row had none.
    std::vector<Kind> kinds() const {
        std::vector<Kind> out;
        for (const Column& c : columns_) {
            Kind k = c.kind;
            if (k == Kind::Flag || k == Kind::FlagObject) k = c.gaps ? Kind::FlagObject : Kind::Flag;
            out.push_back(k);
        }
        return out;
    }

    // (name, type word, values, missing) for each column, cut to the rows added.
    py::list finish() {
        py::list out;
        for (size_t i = 0; i < columns_.size(); ++i) {
            Column& c = columns_[i];
            if (rows_ < capacity_) {
                if (c.kind == Kind::Text) {
                    // numpy drops the cut cells without releasing their objects
                    auto** cells = reinterpret_cast<PyObject**>(c.data);
                    for (int64_t r = rows_; r < capacity_; ++r) {
                        Py_XDECREF(cells[r]);
                        cells[r] = nullptr;
                    }
                }
                c.values.attr("resize")(rows_, py::arg("refcheck") = false);
                if (c.gaps) c.missing.attr("resize")(rows_, py::arg("refcheck") = false);
            }
            c.cache.clear();
            out.append(py::make_tuple("c" + std::to_string(i), dtypeOf(c.kind), c.values,
                                      c.gaps ? py::object(c.missing) : py::object(py::none())));
        }
        return out;
    }

private:
    struct Column {
        Kind kind = Kind::Text;
        py::array values;
        py::array missing;
        char* data = nullptr;
        bool* gaps = nullptr;
        duckarrays::TextCache cache;
    };

    static const char* dtypeOf(Kind k) {
        switch (k) {
            case Kind::Whole: return "int64";
            case Kind::Number: return "float64";
            case Kind::Flag:
            case Kind::FlagObject: return "bool";
            case Kind::Text: return "object";
        }
        return "object";
    }

    void markMissing(Column& c, int64_t row) {
        if (!c.gaps) {
            c.missing = py::module_::import("numpy").attr("zeros")(capacity_, py::arg("dtype") = "bool");
            c.gaps = static_cast<bool*>(c.missing.mutable_data());
        }
        c.gaps[row] = true;
    }

    // Line breaks inside quotes as the text stream gives them (CR LF and CR as LF).
    PyObject* textOf(Column& c, std::string_view s) {
        if (s.find('\r') == std::string_view::npos) return c.cache.text(s);
        std::string t;
        t.reserve(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\r') {
                t += '\n';
                if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            } else {
                t += s[i];
            }
        }
        return c.cache.text(t);
    }

    void grow(int64_t need) {
        const int64_t to = std::max(need, capacity_ + capacity_ / 2);
        for (Column& c : columns_) {
            // numpy enlarges an array it owns in place where the allocator can
            c.values.attr("resize")(to, py::arg("refcheck") = false);
            c.data = static_cast<char*>(c.values.mutable_data());
            if (c.gaps) {
                c.missing.attr("resize")(to, py::arg("refcheck") = false);
                c.gaps = static_cast<bool*>(c.missing.mutable_data());
            }
        }
        capacity_ = to;
    }

    const MissingWords& missing_;
    int64_t capacity_;
    int64_t rows_ = 0;
    std::vector<Column> columns_;
    py::object nan_;
};


}  // namespace

py::object read(const std::string& path, const py::object& header, const std::string& encoding,
                const std::string& sep, std::string& why) {
    // The settings this reader follows exactly.
    if (!(header.is_none() || (py::isinstance<py::int_>(header) && header.cast<long long>() == 0))) {
        why = "a header row other than the first";
        return py::none();
    }
    const bool named = !header.is_none();
    if (sep.size() != 1 || sep == "\"" || sep == "\n" || sep == "\r") {
        why = "a separator that is not one character";
        return py::none();
    }
    const std::string codec =
        py::module_::import("codecs").attr("lookup")(encoding).attr("name").cast<std::string>();
    Input in;
    if (codec == "utf-8") {
        in.path = path;
    } else {
        in.temp = db().runFolder() + "/" + db().newName("recoded") + ".csv";
        in.path = in.temp;
        try {
            duckRecodeFile(path, encoding, in.temp, "UTF-8");
        } catch (const DuckError& e) {
            why = std::string("the text could not be converted: ") + e.what();
            return py::none();
        }
    }

    DuckDatabase::ReadingBudget budget(db());
    Tests t;
    t.na = missingWords(t.longest);
    const MissingWords words(py::module_::import("pandas._libs.parsers").attr("STR_NA_VALUES"));
    try {
        // The number of fields and the header's names, from the first record.
        size_t columns = 0;
        std::vector<std::string> names;
        {
            DuckResult first = db().query(
                "SELECT * FROM read_csv(?, delim = ?, quote = '\"', escape = '\"', comment = '', header = false, "
                "all_varchar = true) LIMIT 1",
                {in.path, sep});
            columns = first.columnCount();
            auto rows = first.all();
            if (named) {
                if (rows.empty()) {
                    why = "no header row";
                    return py::none();
                }
                for (const DuckValue& v : rows[0]) names.push_back(duckText(v));
            }
        }
        if (columns < 2) {
            why = "a single column";
            return py::none();
        }
        if (named) {
            std::set<std::string> seen;
            for (const std::string& n : names) {
                if (n.empty() || n.find('\r') != std::string::npos || !seen.insert(n).second) {
                    why = "duplicate or empty header names";
                    return py::none();
                }
            }
        }

        // The kinds as the first rows give them: enough rows that a file
        // longer than them is one the C parser types block by block.
        const int64_t sampleRows = blockRows(columns) / 2 + 1;
        Typing typing;
        {
            DuckParams p;
            const std::string from = "(SELECT * FROM " + readCall(in.path, sep, named, columns, p) + " LIMIT " +
                                     std::to_string(sampleRows) + ")";
            typing = decide(from, p, columns, t);
        }
        const bool whole = typing.rows < sampleRows;  // the first rows are the file
        if (!typing.why.empty()) {
            why = typing.why;
            return py::none();
        }
        if (typing.numbersInText && !whole) {
            why = "text columns holding numbers in a file the C parser types block by block";
            return py::none();
        }

        if (!whole) {
            // One pass over the file with these kinds, the fields converted
            // here while DuckDB reads on; each chunk is dropped once added.
            DuckParams p;
            const std::string from = readCall(in.path, sep, named, columns, p);
            std::error_code ec;
            const auto size = static_cast<double>(fs::file_size(in.path, ec));
            const double perRow = typing.bytes / static_cast<double>(typing.rows);
            const auto expected = static_cast<int64_t>(ec || perRow <= 0 ? 1 << 16 : size / perRow * 1.02 + 1024);
            {
                std::string fields;
                for (size_t i = 0; i < columns; ++i) fields += (i ? ", c" : "c") + std::to_string(i);
                StreamBuffer buffer(db());
                DuckResult result = db().query("SELECT " + fields + " FROM " + from, p);
                FieldColumns filled(typing.kinds, expected, words);
                FieldColumns::Outcome outcome = FieldColumns::Outcome::Kept;
                while (DuckChunk* chunk = result.next()) {
                    outcome = filled.add(*chunk);
                    if (outcome != FieldColumns::Outcome::Kept) break;
                }
                if (outcome == FieldColumns::Outcome::NumberInText) {
                    why = "text columns holding numbers in a file the C parser types block by block";
                    return py::none();
                }
                if (outcome == FieldColumns::Outcome::Kept) {
                    const std::vector<Kind> kinds = filled.kinds();
                    return frameOf(filled.finish(), kinds, named, names);
                }
            }
            // A later row differs from the first ones: counts over every row decide.
            DuckParams pa;
            const std::string all = readCall(in.path, sep, named, columns, pa);
            typing = decide(all, pa, columns, t);
            if (!typing.why.empty()) {
                why = typing.why;
                return py::none();
            }
            if (typing.numbersInText && typing.rows > blockRows(columns) / 2) {
                why = "text columns holding numbers in a file the C parser types block by block";
                return py::none();
            }
        }

        DuckParams p2;
        const std::string from2 = readCall(in.path, sep, named, columns, p2);
        DuckResult result = ordered("SELECT " + rowSelect(typing.kinds, t) + " FROM " + from2, p2);
        py::object nan = py::float_(std::numeric_limits<double>::quiet_NaN());
        return frameOf(duckarrays::readResult(result, typing.rows, nan), typing.kinds, named, names);
    } catch (const DuckError& e) {
        const std::string message = e.what();
        why = "DuckDB's reader: " + message.substr(0, message.find('\n'));
        return py::none();
    }
}

}  // namespace duckpandascsv
