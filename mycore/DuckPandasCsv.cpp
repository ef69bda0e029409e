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
constexpr const char* kTrueWords = "('True', 'TRUE', 'true')";
constexpr const char* kFlagWords = "('True', 'TRUE', 'true', 'False', 'FALSE', 'false')";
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

std::string missingWords() {
    py::object words = py::module_::import("pandas._libs.parsers").attr("STR_NA_VALUES");
    std::vector<std::string> list;
    for (py::handle w : words) list.push_back(w.cast<std::string>());
    std::sort(list.begin(), list.end());
    std::string out = "(";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + sqlString(list[i]);
    return out + ")";
}

std::string readCall(const std::string& path, const std::string& sep, bool header, size_t columns, DuckParams& p) {
    std::string sql = "read_csv(?, delim = ?, quote = '\"', escape = '\"', comment = '', header = ?, "
                      "auto_detect = false, strict_mode = true, null_padding = false, columns = {";
    p.push_back(path);
    p.push_back(sep);
    p.push_back(header);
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
    const std::string na = missingWords();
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

        DuckParams p;
        const std::string from = readCall(in.path, sep, named, columns, p);
        // One pass for the counts that decide each column's type.
        std::string stats = "SELECT count(*)";
        for (size_t i = 0; i < columns; ++i) {
            const std::string c = "c" + std::to_string(i);
            const std::string value = "(" + c + " IS NOT NULL AND " + c + " NOT IN " + na + ")";
            auto count = [&](const std::string& cond) { return ", count(*) FILTER (WHERE " + value + " AND " + cond + ")"; };
            stats += ", count(*) FILTER (WHERE " + value + ")";
            stats += count("regexp_full_match(" + c + ", " + sqlString(kWholeRe) + ")");
            stats += count("regexp_full_match(" + c + ", " + sqlString(kNumberRe) + ")");
            stats += count("((regexp_full_match(" + c + ", " + sqlString(kPlainRe) + ") AND length(regexp_replace(" + c +
                           ", '[^0-9]', '', 'g')) <= 15) OR regexp_full_match(" + c + ", " + sqlString(kShortExpRe) + "))");
            stats += count(c + " IN " + kFlagWords);
            stats += count("regexp_full_match(" + c + ", " + sqlString(kWholeRe) + ") AND TRY_CAST(trim(" + c + ", " +
                           kBlanks + ") AS BIGINT) IS NULL");
        }
        std::vector<DuckValue> counts = db().query(stats + " FROM " + from, p).all().at(0);
        auto at = [&](size_t k) { return std::get<int64_t>(counts.at(k)); };
        const int64_t rows = at(0);
        if (rows == 0) {
            why = "no rows";
            return py::none();
        }
        std::vector<Kind> kinds(columns);
        bool numbersInText = false;
        for (size_t i = 0; i < columns; ++i) {
            const size_t b = 1 + i * 6;
            const int64_t values = at(b), whole = at(b + 1), number = at(b + 2), safe = at(b + 3), flags = at(b + 4),
                          tooLarge = at(b + 5);
            if (values == 0) {
                kinds[i] = Kind::Number;
            } else if (whole == values && values == rows) {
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
            } else if (flags == values) {
                kinds[i] = values == rows ? Kind::Flag : Kind::FlagObject;
            } else {
                kinds[i] = Kind::Text;
                numbersInText = numbersInText || number > 0 || flags > 0;
            }
        }
        if (numbersInText && rows > blockRows(columns) / 2) {
            why = "text columns holding numbers in a file the C parser types block by block";
            return py::none();
        }

        std::string select;
        for (size_t i = 0; i < columns; ++i) {
            const std::string c = "c" + std::to_string(i);
            const std::string missing = "(" + c + " IS NULL OR " + c + " IN " + na + ")";
            std::string e;
            switch (kinds[i]) {
                case Kind::Whole: e = "CAST(trim(" + c + ", " + kBlanks + ") AS BIGINT)"; break;
                case Kind::Number:
                    e = "CASE WHEN " + missing + " THEN NULL ELSE CAST(trim(" + c + ", " + kBlanks + ") AS DOUBLE) END";
                    break;
                case Kind::Flag:
                case Kind::FlagObject: e = "CASE WHEN " + missing + " THEN NULL ELSE " + c + " IN " + kTrueWords + " END"; break;
                case Kind::Text: e = "CASE WHEN " + missing + " THEN NULL ELSE " + universalNewlines(c) + " END"; break;
            }
            select += (i ? ", " : "") + e + " AS " + c;
        }
        DuckParams p2;
        const std::string from2 = readCall(in.path, sep, named, columns, p2);
        DuckResult result = db().query("SELECT " + select + " FROM " + from2, p2);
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
