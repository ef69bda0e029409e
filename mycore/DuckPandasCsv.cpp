#include "mycore/DuckPandasCsv.h"

#include <algorithm>
#include <string_view>
#include <pybind11/stl.h>

#include <filesystem>
#include <limits>
#include <set>
#include <vector>

#include "mycore/CsvFields.h"
#include "mycore/DuckChunkQueue.h"
#include "mycore/DuckDatabase.h"
#include "mycore/DuckRecode.h"
#include "myutil/cancel.h"
#include "myutil/log.h"
#include "myutil/pyhost.h"

namespace duckpandascsv {
namespace {

namespace fs = std::filesystem;
using csvfields::FieldColumns;
using csvfields::Kind;
using csvfields::KindCounts;
using csvfields::MissingWords;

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

// The part of the file each of DuckDB's threads reads at a time. Its rows
// reach us in the file's order, so a thread that is ahead holds its rows
// until the parts before are read: small parts keep the read-ahead small
// and the threads busy (DuckDB's default, 32 MB, leaves them waiting on each
// other). Not below DuckDB's longest line (2 MB by default).
constexpr int64_t kBufferBytes = int64_t(2) << 20;

std::string readCall(const std::string& path, const std::string& sep, bool header, size_t columns, DuckParams& p) {
    std::string sql = "read_csv(?, delim = ?, quote = '\"', escape = '\"', comment = '', header = ?, "
                      "auto_detect = false, strict_mode = true, null_padding = false, buffer_size = " +
                      std::to_string(kBufferBytes) + ", columns = {";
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

// The frame from the filled columns.
py::object frameOf(py::list arrays, const std::vector<Kind>& kinds, bool named, const std::vector<std::string>& names) {
    py::list kindWords;
    for (Kind k : kinds) kindWords.append(k == Kind::FlagObject ? "flag_object" : "plain");
    py::object labels = py::none();
    if (named) labels = py::cast(names);
    return pyhost::helperModule("text_frames").attr("frame_from_columns")(arrays, kindWords, labels);
}

constexpr const char* kNul = "a NUL byte inside a field";
constexpr const char* kNumbersInText = "text columns holding numbers in a file the C parser types block by block";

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
        std::string fields;
        for (size_t i = 0; i < columns; ++i) fields += (i ? ", c" : "c") + std::to_string(i);
        StreamedReading streamed(db());
        auto stream = [&] {
            DuckParams p;
            return db().query("SELECT " + fields + " FROM " + readCall(in.path, sep, named, columns, p), p);
        };
        // The rows the kinds are taken from: enough that a file longer than
        // them is one the C parser types block by block.
        const int64_t blockLimit = blockRows(columns) / 2;
        // One pass over every row with the kinds given (the chunks in `taken`
        // first, then the queue's), the fields converted while DuckDB reads
        // on; each chunk is dropped once added.
        auto fill = [&](DuckChunkQueue& queue, std::vector<std::unique_ptr<DuckChunk>>& taken,
                        const std::vector<Kind>& kinds, int64_t expected, bool numbersInText, py::object& frame) {
            FieldColumns filled(kinds, expected, words, numbersInText);
            FieldColumns::Outcome outcome = FieldColumns::Outcome::Kept;
            for (auto& chunk : taken) {
                outcome = filled.add(std::move(chunk));
                if (outcome != FieldColumns::Outcome::Kept) return outcome;
            }
            taken.clear();
            while (std::unique_ptr<DuckChunk> chunk = queue.next()) {
                cancel::check();  // the chunks read ahead are not converted after a stop
                outcome = filled.add(std::move(chunk));
                if (outcome != FieldColumns::Outcome::Kept) return outcome;
            }
            outcome = filled.end();
            if (outcome != FieldColumns::Outcome::Kept) return outcome;
            const std::vector<Kind> found = filled.kinds();
            frame = frameOf(filled.finish(), found, named, names);
            return outcome;
        };

        py::object frame = py::none();
        bool numbersInText = false;
        {
            // The kinds as the first rows give them; those rows are then
            // converted with the rest of the same read.
            DuckResult result = stream();
            DuckChunkQueue queue(result);
            KindCounts first(columns, words);
            std::vector<std::unique_ptr<DuckChunk>> taken;
            while (first.rows() <= blockLimit) {
                std::unique_ptr<DuckChunk> chunk = queue.next();
                if (!chunk) break;
                first.add(*chunk, blockLimit + 1 - first.rows());
                taken.push_back(std::move(chunk));
            }
            const std::vector<Kind> kinds = first.kinds(numbersInText, why);
            if (kinds.empty()) return py::none();
            const bool whole = first.rows() <= blockLimit;  // the first rows are the file
            if (numbersInText && !whole) {
                why = kNumbersInText;
                return py::none();
            }
            std::error_code ec;
            const auto size = static_cast<double>(fs::file_size(in.path, ec));
            const auto expected = static_cast<int64_t>(
                whole ? first.rows()
                      : ec || first.bytesPerRow() <= 0 ? 1 << 16 : size / first.bytesPerRow() * 1.02 + 1024);
            const FieldColumns::Outcome outcome = fill(queue, taken, kinds, expected, whole, frame);
            if (outcome == FieldColumns::Outcome::Kept) return frame;
            if (outcome == FieldColumns::Outcome::NumberInText) {
                why = kNumbersInText;
                return py::none();
            }
            if (outcome == FieldColumns::Outcome::NulInText) {
                why = kNul;
                return py::none();
            }
        }
        // A later row differs from the first ones: counts over every row decide.
        KindCounts all(columns, words);
        {
            DuckResult result = stream();
            while (DuckChunk* chunk = result.next()) all.add(*chunk);
        }
        const std::vector<Kind> kinds = all.kinds(numbersInText, why);
        if (kinds.empty()) return py::none();
        const bool blockwise = all.rows() > blockLimit;
        if (numbersInText && blockwise) {
            why = kNumbersInText;
            return py::none();
        }
        DuckResult result = stream();
        DuckChunkQueue queue(result);
        std::vector<std::unique_ptr<DuckChunk>> none;
        const FieldColumns::Outcome outcome = fill(queue, none, kinds, all.rows(), !blockwise, frame);
        if (outcome != FieldColumns::Outcome::Kept) {
            why = outcome == FieldColumns::Outcome::NulInText ? kNul : "the file changed while it was read";
            return py::none();
        }
        return frame;
    } catch (const DuckError& e) {
        const std::string message = e.what();
        why = "DuckDB's reader: " + message.substr(0, message.find('\n'));
        return py::none();
    }
}

py::object readOrLog(const std::string& path, const py::object& header, const std::string& encoding,
                     const py::object& sep) {
    std::string why = "a separator that is no text";
    py::object df = py::none();
    if (py::isinstance<py::str>(sep)) df = read(path, header, encoding, sep.cast<std::string>(), why);
    if (df.is_none()) zlog::info("并行读取改用c解析器：" + path + "，原因：" + why);
    return df;
}

}  // namespace duckpandascsv
