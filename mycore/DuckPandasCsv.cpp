#include "mycore/DuckPandasCsv.h"

#include <algorithm>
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
    size_t longest = 0;
    const std::string na = missingWords(longest);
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

        // A first pass with cheap counts per column: values (not missing),
        // values DuckDB reads as numbers (every number pandas reads is one),
        // flag words. Only columns of numbers get the exact checks after it.
        auto valueOf = [&](const std::string& c) {
            return "(" + c + " IS NOT NULL AND NOT (strlen(" + c + ") <= " + std::to_string(longest) + " AND list_contains(" + na + ", " + c + ")))";
        };
        // Each test once per field (in an inner projection), counted outside.
        std::string stats = "SELECT count(*)", tests;
        for (size_t i = 0; i < columns; ++i) {
            const std::string c = "c" + std::to_string(i), k = std::to_string(i);
            const std::string castable = "TRY_CAST(" + c + " AS DOUBLE) IS NOT NULL";
            tests += (i ? ", " : "") + valueOf(c) + " AS v" + k;
            tests += ", " + castable + " AS d" + k;
            tests += ", list_contains(" + std::string(kFlagWords) + ", " + c + ") AS f" + k;
            // fields written as DuckDB writes their number (plain digits with no
            // leading zeros, or a short decimal without exponent) need no pattern:
            // pandas reads them as the same whole number or number
            tests += ", CASE WHEN " + castable + " THEN CAST(TRY_CAST(" + c + " AS BIGINT) AS VARCHAR) = " + c +
                     " END AS w" + k;
            tests += ", CASE WHEN " + castable + " THEN strlen(" + c + ") <= 16 AND contains(" + c +
                     ", '.') AND NOT contains(" + c + ", 'e') AND NOT contains(" + c + ", 'n') AND CAST(TRY_CAST(" + c +
                     " AS DOUBLE) AS VARCHAR) = " + c + " END AS r" + k;
            tests += ", strlen(" + c + ") <= 15 AS s" + k;
            for (const std::string& t : {"v" + k, "v" + k + " AND d" + k, "f" + k, "w" + k, "(w" + k + " AND s" + k + ") OR r" + k})
                stats += ", count(*) FILTER (WHERE " + t + ")";
        }
        DuckParams p;
        const std::string from = readCall(in.path, sep, named, columns, p);
        std::vector<DuckValue> counts = db().query(stats + " FROM (SELECT " + tests + " FROM " + from + ")", p).all().at(0);
        auto at = [&](size_t k) { return std::get<int64_t>(counts.at(k)); };
        const int64_t rows = at(0);
        if (rows == 0) {
            why = "no rows";
            return py::none();
        }
        std::vector<Kind> kinds(columns, Kind::Text);
        std::vector<size_t> numeric;
        bool numbersInText = false;
        constexpr size_t kCounts = 5;
        for (size_t i = 0; i < columns; ++i) {
            const int64_t values = at(1 + i * kCounts), castable = at(2 + i * kCounts), flags = at(3 + i * kCounts);
            const int64_t plainWhole = at(4 + i * kCounts), plainNumber = at(5 + i * kCounts);
            if (values == 0) kinds[i] = Kind::Number;
            else if (flags == values) kinds[i] = values == rows ? Kind::Flag : Kind::FlagObject;
            else if (plainWhole == values && values == rows) kinds[i] = Kind::Whole;
            else if (plainNumber == values) kinds[i] = Kind::Number;
            else if (castable == values) numeric.push_back(i);
            else numbersInText = numbersInText || castable > 0 || flags > 0;
        }
        if (!numeric.empty()) {
            // pandas' own forms of whole numbers and numbers, and the ones it rounds as DuckDB does.
            std::string exact = "SELECT 0";
            for (size_t i : numeric) {
                const std::string c = "c" + std::to_string(i), value = valueOf(c);
                auto count = [&](const std::string& cond) { return ", count(*) FILTER (WHERE " + value + " AND " + cond + ")"; };
                exact += count("regexp_full_match(" + c + ", " + sqlString(kWholeRe) + ")");
                exact += count("regexp_full_match(" + c + ", " + sqlString(kNumberRe) + ")");
                exact += count("((regexp_full_match(" + c + ", " + sqlString(kPlainRe) + ") AND length(regexp_replace(" + c +
                               ", '[^0-9]', '', 'g')) <= 15) OR regexp_full_match(" + c + ", " + sqlString(kShortExpRe) + "))");
                exact += count("regexp_full_match(" + c + ", " + sqlString(kWholeRe) + ") AND TRY_CAST(trim(" + c + ", " +
                               kBlanks + ") AS BIGINT) IS NULL");
            }
            DuckParams pe;
            const std::string fromExact = readCall(in.path, sep, named, columns, pe);
            std::vector<DuckValue> found = db().query(exact + " FROM " + fromExact, pe).all().at(0);
            for (size_t k = 0; k < numeric.size(); ++k) {
                const size_t i = numeric[k];
                const int64_t values = at(1 + i * kCounts);
                auto get = [&](size_t j) { return std::get<int64_t>(found.at(1 + k * 4 + j)); };
                const int64_t whole = get(0), number = get(1), safe = get(2), tooLarge = get(3);
                if (whole == values && values == rows) {
                    if (tooLarge > 0) {
                        why = "whole numbers beyond int64";
                        return py::none();
                    }
                    kinds[i] = Kind::Whole;
                } else if (number == values) {
                    if (safe != values) {
                        why = "numbers with more than 15 significant digits or large exponents";
                        return py::none();
                    }
                    kinds[i] = Kind::Number;
                } else {
                    numbersInText = true;
                }
            }
        }
        if (numbersInText && rows > blockRows(columns) / 2) {
            why = "text columns holding numbers in a file the C parser types block by block";
            return py::none();
        }

        std::string select;
        for (size_t i = 0; i < columns; ++i) {
            const std::string c = "c" + std::to_string(i);
            const std::string missing = "(NOT " + valueOf(c) + ")";
            std::string e;
            switch (kinds[i]) {
                case Kind::Whole: e = "CAST(trim(" + c + ", " + kBlanks + ") AS BIGINT)"; break;
                case Kind::Number:
                    e = "CASE WHEN " + missing + " THEN NULL ELSE CAST(trim(" + c + ", " + kBlanks + ") AS DOUBLE) END";
                    break;
                case Kind::Flag:
                case Kind::FlagObject: e = "CASE WHEN " + missing + " THEN NULL ELSE list_contains(" + kTrueWords + ", " + c + ") END"; break;
                case Kind::Text: e = "CASE WHEN " + missing + " THEN NULL ELSE " + universalNewlines(c) + " END"; break;
            }
            select += (i ? ", " : "") + e + " AS " + c;
        }
        DuckParams p2;
        const std::string from2 = readCall(in.path, sep, named, columns, p2);
        DuckResult result = ordered("SELECT " + select + " FROM " + from2, p2);
        py::object nan = py::float_(std::numeric_limits<double>::quiet_NaN());
        py::list arrays = duckarrays::readResult(result, rows, nan);
        py::list kindWords;
        for (Kind k : kinds) kindWords.append(k == Kind::FlagObject ? "flag_object" : "plain");
        py::object labels = py::none();
        if (named) labels = py::cast(names);
        return pyhost::helperModule("text_frames").attr("frame_from_columns")(arrays, kindWords, labels);
    } catch (const DuckError& e) {
        const std::string message = e.what();
        why = "DuckDB's reader: " + message.substr(0, message.find('\n'));
        return py::none();
    }
}

}  // namespace duckpandascsv
