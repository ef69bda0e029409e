#include "mycore/DuckCsvReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "mycore/DuckDatabase.h"

namespace fs = std::filesystem;

namespace {

DuckDatabase& db() { return DuckDatabase::shared(); }

// pandas' words for a missing value (its default na_values).
constexpr const char* kMissingWords =
    "['', '#N/A', '#N/A N/A', '#NA', '-1.#IND', '-1.#QNAN', '-NaN', '-nan', '1.#IND', '1.#QNAN', "
    "'<NA>', 'N/A', 'NA', 'NULL', 'NaN', 'n/a', 'nan', 'null']";
// The types DuckDB may find: whole numbers, numbers, text. Dates stay text,
// as pandas leaves them; flags are found among the texts afterwards, since
// DuckDB would also take "t", "yes" or "y" for flags, and pandas does not.
constexpr const char* kTypes = "['BIGINT', 'DOUBLE', 'VARCHAR']";
// The words pandas reads as flags.
constexpr const char* kFlagWords = "('True', 'False', 'TRUE', 'FALSE', 'true', 'false')";
constexpr const char* kTrueWords = "('True', 'TRUE', 'true')";

// The file DuckDB reads: the user's file, or a UTF-8 copy in the run's folder.
struct Input {
    std::string path;
    std::string encoding;  // "utf-8" or "latin-1"
    std::string temp;
    Input() = default;
    Input(const Input&) = delete;
    ~Input() {
        std::error_code ec;
        if (!temp.empty()) fs::remove(temp, ec);
    }
};

void prepare(Input& in, const std::string& path, const std::string& encoding) {
    std::string native = duckReaderEncoding(encoding);
    if (native == "utf-8" || native == "latin-1") {
        in.path = path;
        in.encoding = native;
        return;
    }
    in.temp = db().runFolder() + "/" + db().newName("recoded") + ".csv";
    in.path = in.temp;
    in.encoding = "utf-8";
    duckRecodeFile(path, encoding, in.temp, "UTF-8");
}

// The fields of one record starting at text[pos]; pos moves past its line end.
std::vector<std::string> parseRecord(const std::string& text, size_t& pos, const std::string& delim) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, wasQuoted = false;
    while (pos < text.size()) {
        char c = text[pos];
        if (quoted) {
            if (c == '"') {
                if (pos + 1 < text.size() && text[pos + 1] == '"') {
                    field += '"';
                    pos += 2;
                    continue;
                }
                quoted = false;
                ++pos;
                continue;
            }
            field += c;
            ++pos;
            continue;
        }
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            ++pos;
            continue;
        }
        if (text.compare(pos, delim.size(), delim) == 0) {
            fields.push_back(field);
            field.clear();
            wasQuoted = false;
            pos += delim.size();
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
            ++pos;
            break;
        }
        field += c;
        ++pos;
    }
    fields.push_back(field);
    return fields;
}

bool blankAt(const std::string& text, size_t pos) {
    return pos < text.size() && (text[pos] == '\n' || text[pos] == '\r');
}

size_t skipLineEnd(const std::string& text, size_t pos) {
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') return pos + 2;
    return pos + 1;
}

std::string latin1ToUtf8(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) out += static_cast<char>(c);
        else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Whether the bytes are well-formed UTF-8.
bool validUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        if (n == 9 || (n == 1 && c < 0xC2) || i + n >= s.size() + (n ? 0 : 1)) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += n + 1;
    }
    return true;
}

// The header record's fields (or the first record's, to count the columns
// when there is no header) and the number of lines before it.
struct Head {
    std::vector<std::string> fields;
    int64_t linesBefore = 0;
    // The lines the header record takes, and the fields of the record after
    // it (0: none).
    int64_t headerLines = 0;
    size_t nextFields = 0;
    // The rows have one field more than the header: the first field of each
    // row labels it (pandas makes it the row index); the header row is then
    // skipped as a line and not read as names.
    bool labels = false;
};

// The lines of text[start, end) (a record), a last line ended by CR alone included.
int64_t linesOf(const std::string& text, size_t start, size_t end) {
    int64_t lines = 0;
    for (size_t i = start; i < end; ++i)
        if (text[i] == '\n') ++lines;
    if (end > 0 && text[end - 1] != '\n') ++lines;
    return lines;
}

Head readHead(const Input& in, const std::string& delim, int headerRow) {
    std::ifstream f(in.path, std::ios::binary);
    if (!f) throw DuckError("cannot read " + in.path);
    std::string text(8 << 20, '\0');
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(f.gcount()));
    size_t pos = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    Head head;
    int row = 0;
    int target = headerRow < 0 ? 0 : headerRow;
    while (pos < text.size()) {
        if (blankAt(text, pos)) {
            pos = skipLineEnd(text, pos);
            ++head.linesBefore;
            continue;
        }
        size_t start = pos;
        std::vector<std::string> fields = parseRecord(text, pos, delim);
        if (row == target) {
            head.fields = std::move(fields);
            for (auto& s : head.fields) {
                if (in.encoding == "latin-1") s = latin1ToUtf8(s);
                else if (!validUtf8(s))
                    throw DuckDecodeError("'utf-8' codec can't decode the header: invalid byte sequence");
            }
            head.headerLines = linesOf(text, start, pos);
            while (blankAt(text, pos)) pos = skipLineEnd(text, pos);
            if (pos < text.size()) head.nextFields = parseRecord(text, pos, delim).size();
            return head;
        }
        head.linesBefore += linesOf(text, start, pos);
        ++row;
    }
    if (headerRow > 0) throw DuckParseError("the file has fewer rows than the header's row number");
    throw DuckParseError("No columns to parse from file");
}

// Column names as pandas makes them from a header: "Unnamed: i" for an empty
// name, "name.1", "name.2", ... for repeats.
std::vector<std::string> pandasNames(const std::vector<std::string>& header) {
    std::vector<std::string> names;
    std::map<std::string, int> counts;
    for (size_t i = 0; i < header.size(); ++i) {
        std::string col = header[i].empty() ? "Unnamed: " + std::to_string(i) : header[i];
        int cur = counts[col];
        while (cur > 0) {
            counts[col] = cur + 1;
            col = col + "." + std::to_string(cur);
            cur = counts[col];
        }
        names.push_back(col);
        counts[col] = cur + 1;
    }
    return names;
}

struct Plan {
    std::vector<std::string> physical;
    std::vector<std::string> types;  // empty: let DuckDB find them
    bool padding = false;
    std::string rejects, scans;
};

std::string readCall(const Input& in, const DuckCsvOptions& o, const Head& head, const Plan& plan,
                     DuckParams& p) {
    std::string sql = "read_csv(?, delim = ?, quote = '\"', escape = '\"', comment = '', header = ?, skip = ?, "
                      "encoding = ?, ";
    p.push_back(in.path);
    p.push_back(o.delimiter);
    p.push_back(o.header >= 0 && !head.labels);
    p.push_back(head.linesBefore + (head.labels ? head.headerLines : 0));
    p.push_back(in.encoding);
    if (plan.types.empty()) {
        // the sampled rows decide the types
        sql += "names = ?, auto_type_candidates = " + std::string(kTypes) + ", ";
        p.push_back(DuckTextList(plan.physical));
    } else {
        // the columns are settled: nothing is guessed any more (the column
        // names are ours, c0, c1, ..., and the types keywords)
        sql += "auto_detect = false, columns = {";
        for (size_t i = 0; i < plan.physical.size(); ++i)
            sql += (i ? ", '" : "'") + plan.physical[i] + "': '" + plan.types[i] + "'";
        sql += "}, ";
    }
    // 8 MB buffers (DuckDB's own are 32 MB): each reading thread keeps less,
    // and reading is no slower
    sql += std::string("nullstr = ") + kMissingWords + ", null_padding = ?, parallel = ?, buffer_size = 8388608";
    p.push_back(plan.padding);
    p.push_back(!plan.padding);
    if (!plan.rejects.empty()) {
        sql += ", store_rejects = true, rejects_table = ?, rejects_scan = ?";
        p.push_back(plan.rejects);
        p.push_back(plan.scans);
    }
    return sql + ")";
}

std::string typeText(duckdb_type t) {
    switch (t) {
        case DUCKDB_TYPE_BIGINT: return "BIGINT";
        case DUCKDB_TYPE_DOUBLE: return "DOUBLE";
        default: return "VARCHAR";
    }
}

struct Reject {
    std::string type;
    int64_t line = 0;
    std::string column;
    std::string csvLine;
    std::string message;
};

std::string trimLine(std::string s) {
    while (!s.empty() && (s.front() == '\n' || s.front() == '\r')) s.erase(s.begin());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Imports into `target` (a table name to create, quoted and qualified) and
// answers the display names.
std::vector<std::string> import(const std::string& path, const DuckCsvOptions& o, const std::string& target,
                                std::vector<std::string>& warnings) {
    if (o.delimiter.empty()) throw DuckError("the separator is empty");
    if (o.on_bad_lines != "error" && o.on_bad_lines != "warn" && o.on_bad_lines != "skip")
        throw DuckError("on_bad_lines must be 'error', 'warn' or 'skip', not '" + o.on_bad_lines + "'");
    Input in;
    prepare(in, path, o.encoding);
    Head head = readHead(in, o.delimiter, o.header);
    size_t n = head.fields.size();
    std::vector<std::string> names;
    if (o.header >= 0) {
        names = pandasNames(head.fields);
        head.labels = head.nextFields == n + 1;
        if (head.labels) {
            // pandas keeps them as the row index; a frame here has no row
            // labels, so they are its first column, named as pandas names
            // an unnamed index made a column
            const bool taken = std::find(names.begin(), names.end(), "index") != names.end();
            names.insert(names.begin(), taken ? "level_0" : "index");
            ++n;
        }
    } else
        for (size_t i = 0; i < n; ++i) names.push_back(std::to_string(i));

    Plan plan;
    for (size_t i = 0; i < n; ++i) plan.physical.push_back("c" + std::to_string(i));
    {
        DuckParams p;
        // the types of the sampled rows; rows that do not fit are left to the
        // import below, which names them
        std::string call = readCall(in, o, head, plan, p);
        call.insert(call.size() - 1, ", ignore_errors = true");
        DuckResult r = db().query("SELECT * FROM " + call + " LIMIT 0", p);
        for (size_t i = 0; i < n; ++i)
            plan.types.push_back(i < r.columnCount() ? typeText(r.columnType(i)) : "VARCHAR");
        while (r.next()) {
        }
    }
    DuckDatabase::ReadingBudget budget(db());
    plan.rejects = db().newName("rejects");
    plan.scans = db().newName("scans");
    for (int attempt = 0; attempt < 2 * static_cast<int>(n) + 4; ++attempt) {
        DuckParams p;
        std::string call = readCall(in, o, head, plan, p);
        db().execute("CREATE TABLE " + target + " AS SELECT * FROM " + call, p);
        std::vector<Reject> rejects;
        {
            DuckResult r = db().query("SELECT CAST(error_type AS VARCHAR), line, column_name, csv_line, error_message "
                                      "FROM " + sqlIdent(plan.rejects) + " ORDER BY line, column_idx");
            for (auto& row : r.all()) {
                Reject j;
                j.type = duckText(row[0]);
                j.line = std::holds_alternative<int64_t>(row[1]) ? std::get<int64_t>(row[1])
                                                                  : static_cast<int64_t>(std::get<double>(row[1]));
                j.column = duckText(row[2]);
                j.csvLine = trimLine(duckText(row[3]));
                j.message = duckText(row[4]);
                rejects.push_back(std::move(j));
            }
        }
        db().execute("DROP TABLE IF EXISTS " + sqlIdent(plan.rejects));
        db().execute("DROP TABLE IF EXISTS " + sqlIdent(plan.scans));
        if (rejects.empty()) return names;

        auto fail = [&](auto error) {
            db().execute("DROP TABLE IF EXISTS " + target);
            throw error;
        };
        bool redo = false;
        for (const auto& j : rejects) {
            if (j.type == "INVALID ENCODING" || j.type == "INVALID UNICODE")
                fail(DuckDecodeError("'" + o.encoding + "' codec can't decode the text of line " +
                                     std::to_string(j.line) + ": invalid byte sequence"));
        }
        for (const auto& j : rejects) {
            if (j.type != "CAST") continue;
            // a value the column's type cannot hold: widen the type and read again
            size_t at = std::stoul(j.column.substr(1));
            std::string& t = plan.types.at(at);
            t = t == "BIGINT" ? "DOUBLE" : "VARCHAR";
            redo = true;
        }
        if (!redo && !plan.padding)
            for (const auto& j : rejects)
                if (j.type == "MISSING COLUMNS") plan.padding = redo = true;
        if (redo) {
            db().execute("DROP TABLE IF EXISTS " + target);
            continue;
        }
        std::set<int64_t> reported;
        for (const auto& j : rejects) {
            if (j.type == "TOO MANY COLUMNS") {
                if (!reported.insert(j.line).second) continue;
                size_t pos = 0;
                size_t saw = parseRecord(j.csvLine, pos, o.delimiter).size();
                std::string fields = std::to_string(n), seen = std::to_string(saw), line = std::to_string(j.line);
                if (o.on_bad_lines == "error")
                    fail(DuckParseError("Error tokenizing data. C error: Expected " + fields + " fields in line " +
                                        line + ", saw " + seen));
                if (o.on_bad_lines == "warn")
                    warnings.push_back("Skipping line " + line + ": expected " + fields + " fields, saw " + seen);
                continue;
            }
            if (j.type == "MISSING COLUMNS") continue;
            fail(DuckParseError("line " + std::to_string(j.line) + ": " + j.message));
        }
        return names;
    }
    db().execute("DROP TABLE IF EXISTS " + target);
    throw DuckParseError("the column types could not be settled");
}

// The type each column is read as, where it differs from the table's own:
// whole numbers with missing values are numbers, a column with no value at
// all is an empty number column, text whose every value is one of pandas'
// flag words is a flag column ("FLAG"), and text whose every value reads as
// a number (DuckDB keeps "007" as text, pandas reads 7) is a number column.
std::vector<std::string> readAs(const std::string& target, const std::vector<std::string>& types) {
    size_t n = types.size();
    std::vector<std::string> as(n);
    if (n == 0) return as;
    std::string sql = "SELECT count(*)";
    for (size_t i = 0; i < n; ++i) sql += ", count(c" + std::to_string(i) + ")";
    auto counts = db().query(sql + " FROM " + target).all().at(0);
    int64_t rows = std::get<int64_t>(counts[0]);
    for (size_t i = 0; i < n; ++i) {
        int64_t values = std::get<int64_t>(counts[i + 1]);
        std::string c = "c" + std::to_string(i);
        if (types[i] == "BIGINT" && values < rows) as[i] = "DOUBLE";
        if (types[i] != "VARCHAR") continue;
        if (rows > 0 && values == 0) {
            as[i] = "DOUBLE";
            continue;
        }
        // a look at the first rows before the whole column is tried
        auto tried = [&](const std::string& type, const std::string& from) {
            std::string q = "SELECT count(" + c + ") = count(TRY_CAST(" + c + " AS " + type + ")) FROM " + from;
            return std::get<bool>(db().query(q).scalar());
        };
        std::string sample = "(SELECT " + c + " FROM " + target + " LIMIT 20000)";
        auto flags = [&](const std::string& from) {
            std::string q = "SELECT count(" + c + ") = count(CASE WHEN " + c + " IN " + kFlagWords +
                            " THEN 1 END) FROM " + from;
            return std::get<bool>(db().query(q).scalar());
        };
        if (flags(sample) && flags(target)) {
            as[i] = "FLAG";
            continue;
        }
        if (!tried("DOUBLE", sample) || !tried("DOUBLE", target)) continue;
        as[i] = values == rows && tried("BIGINT", target) ? "BIGINT" : "DOUBLE";
    }
    return as;
}

DuckFrame frameOver(std::shared_ptr<DuckTable> table, const std::vector<std::string>& names,
                    const std::vector<std::string>& as) {
    DuckFrame raw(table, names);
    std::vector<DuckColumn> cols = raw.columns();
    for (size_t i = 0; i < cols.size() && i < as.size(); ++i) {
        if (as[i].empty()) continue;
        if (as[i] == "FLAG") {
            const std::string& c = cols[i].sql;
            cols[i].sql = "(CASE WHEN " + c + " IN " + kTrueWords + " THEN true WHEN " + c + " IS NOT NULL THEN false END)";
            cols[i].type = DUCKDB_TYPE_BOOLEAN;
            continue;
        }
        cols[i].sql = "CAST(" + cols[i].sql + " AS " + as[i] + ")";
        cols[i].type = as[i] == "BIGINT" ? DUCKDB_TYPE_BIGINT : DUCKDB_TYPE_DOUBLE;
    }
    return DuckFrame(raw.rowSet(), cols);
}

std::vector<std::string> tableTypes(const std::string& target) {
    std::vector<std::string> types;
    DuckResult r = db().query("SELECT * FROM " + target + " LIMIT 0");
    for (idx_t c = 0; c < r.columnCount(); ++c) types.push_back(typeText(r.columnType(c)));
    while (r.next()) {
    }
    return types;
}

}  // namespace

DuckFrame DuckCsvReader::read(const std::string& path, const DuckCsvOptions& options,
                              std::vector<std::string>& warnings) {
    std::string name = duckNewTableName();
    std::vector<std::string> names = import(path, options, sqlIdent(name), warnings);
    auto table = DuckTable::owned(name);
    return frameOver(table, names, readAs(sqlIdent(name), tableTypes(sqlIdent(name))));
}

namespace {

constexpr const char* kCopyVersion = "3";

std::map<std::string, std::string> sourceFacts(const std::string& path, const DuckCsvOptions& o) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) throw DuckError("cannot read " + path);
    long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return {{"version", kCopyVersion},
            {"size", std::to_string(static_cast<long long>(st.st_size))},
            {"mtime", std::to_string(mtime)},
            {"delimiter", o.delimiter},
            {"header", std::to_string(o.header)},
            {"encoding", o.encoding},
            {"on_bad_lines", o.on_bad_lines}};
}

// Converted copies attached in this run, by the copy's path.
std::map<std::string, std::weak_ptr<DuckTable>>& attachedCopies() {
    static std::map<std::string, std::weak_ptr<DuckTable>> m;
    return m;
}

// The frame of a copy when its facts match, else null.
std::unique_ptr<DuckFrame> openCopy(const std::string& copy, const std::map<std::string, std::string>& facts) {
    std::shared_ptr<DuckTable> table = attachedCopies()[copy].lock();
    std::string alias;
    if (!table) {
        std::error_code ec;
        if (!fs::exists(copy, ec)) return nullptr;
        try {
            alias = db().attach(copy, true);
        } catch (const DuckError&) {
            return nullptr;
        }
    }
    try {
        std::string schema = table ? table->sql().substr(0, table->sql().find(".main.")) : sqlIdent(alias);
        std::map<std::string, std::string> have;
        for (auto& row : db().query("SELECT key, value FROM " + schema + ".main.zerav_source").all())
            have[duckText(row[0])] = duckText(row[1]);
        if (have != facts) {
            if (!alias.empty()) db().detach(alias);
            return nullptr;
        }
        std::vector<std::string> names, as;
        for (auto& row : db().query("SELECT name, read_as FROM " + schema + ".main.zerav_columns ORDER BY pos").all()) {
            names.push_back(duckText(row[0]));
            std::string a = duckText(row[1]);
            if (a != "" && a != "BIGINT" && a != "DOUBLE" && a != "FLAG")
                throw DuckError("a converted copy of another kind");
            as.push_back(a);
        }
        if (!table) {
            table = DuckTable::attached(alias, "data");
            alias.clear();
            attachedCopies()[copy] = table;
        }
        return std::make_unique<DuckFrame>(frameOver(table, names, as));
    } catch (const DuckError&) {
        if (!alias.empty()) {
            try {
                db().detach(alias);
            } catch (const DuckError&) {
            }
        }
        return nullptr;
    }
}

}  // namespace

DuckFrame DuckCsvReader::convert(const std::string& path, const DuckCsvOptions& options,
                                 std::vector<std::string>& warnings) {
    auto facts = sourceFacts(path, options);
    std::string copy = copyPath(path);
    if (auto frame = openCopy(copy, facts)) return *frame;

    // Written under another name and renamed when complete, so that a broken
    // conversion never leaves a copy that looks whole. A copy still in use in
    // this run is not replaced: the new one then lives in the run's folder.
    std::string target = copy;
    if (attachedCopies()[copy].lock()) target = db().runFolder() + "/" + db().newName("copy") + ".duckdb";
    std::string part = target + ".part-" + std::to_string(getpid());
    std::string alias;
    std::error_code ec;
    try {
        alias = db().attach(part, false);
    } catch (const DuckError&) {
        target = db().runFolder() + "/" + db().newName("copy") + ".duckdb";
        part = target + ".part";
        alias = db().attach(part, false);
    }
    try {
        std::string schema = sqlIdent(alias) + ".main.";
        std::vector<std::string> names = import(path, options, schema + "data", warnings);
        std::vector<std::string> as = readAs(schema + "data", tableTypes(schema + "data"));
        db().execute("CREATE TABLE " + schema + "zerav_source (key VARCHAR, value VARCHAR)");
        for (const auto& [k, v] : facts)
            db().execute("INSERT INTO " + schema + "zerav_source VALUES (?, ?)", {k, v});
        db().execute("CREATE TABLE " + schema + "zerav_columns (pos BIGINT, name VARCHAR, read_as VARCHAR)");
        for (size_t i = 0; i < names.size(); ++i)
            db().execute("INSERT INTO " + schema + "zerav_columns VALUES (?, ?, ?)",
                         {static_cast<int64_t>(i), names[i], as[i]});
        db().detach(alias);
        alias.clear();
        fs::rename(part, target);
    } catch (...) {
        if (!alias.empty()) {
            try {
                db().detach(alias);
            } catch (const DuckError&) {
            }
        }
        fs::remove(part, ec);
        fs::remove(part + ".wal", ec);
        throw;
    }
    if (auto frame = openCopy(target, facts)) return *frame;
    throw DuckError("the converted copy " + target + " cannot be opened");
}
