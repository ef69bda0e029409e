// vaex.dataframe.DataFrame: the frame as typed commands and the engine use it.
#include <pybind11/stl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "mycore/DuckDatabase.h"
#include "mycore/DuckFrameModule.h"
#include "mycore/DuckPandas.h"
#include "mycore/DuckParquet.h"
#include "mycore/DuckRecode.h"

using namespace pybind11::literals;
namespace fs = std::filesystem;

namespace duckmodule {

// Each wrapped frame gets its own DuckFrame behind a new shared pointer. The caller's frame is
// copied or moved in, so a later drop or assign on one Python object changes that object's column
// list alone, while the row set pointer may still be shared between the two.
py::object wrap(DuckFrame frame) { return py::cast(PyFrame{std::make_shared<DuckFrame>(std::move(frame))}); }

// The pointer is borrowed from the Python object, which must keep its frame for as long as the
// pointer is used. Objects of other kinds give nullptr, which concat and join turn into a
// TypeError.
DuckFrame* unwrap(const py::handle& h) {
    if (!py::isinstance<PyFrame>(h)) return nullptr;
    return h.cast<PyFrame&>().frame.get();
}

namespace {

// A single string has to be tested first: Python iterates a string by character, so "ab" would
// otherwise become the names "a" and "b". Items of other sequences go through str(), so the number
// 1 becomes the name "1".
std::vector<std::string> nameList(const py::handle& h) {
    if (py::isinstance<py::str>(h)) return {h.cast<std::string>()};
    std::vector<std::string> out;
    for (auto n : h) out.push_back(py::str(n));
    return out;
}

// An unknown name is caught by find() before column() or at() sees it, so Python gets a KeyError
// with the quoted name, as from a dict, instead of a DuckError. The type is copied from the
// frame's column and needs no query.
PyExpr columnExpr(const DuckFrame& f, const std::string& name) {
    if (f.find(name) < 0) throw py::key_error(py::repr(py::str(name)).cast<std::string>());
    PyExpr e{f, f.column(name), name, true};
    e.type = f.columns()[f.at(name)].type;
    return e;
}

// Returns one row as a list of Python values in column order. Negative positions count from the
// end: with 10 rows, -1 becomes 9, while -11 is still negative after adding 10 and raises
// IndexError.
py::object rowValues(const DuckFrame& f, int64_t i) {
    int64_t n = f.length();
    if (i < 0) i += n;
    if (i < 0 || i >= n) throw py::index_error("row " + std::to_string(i) + " is outside the frame's " +
                                               std::to_string(n) + " rows");
    // The row is read as a frame of one row and converted by the same toPandas that to_pandas_df
    // uses, so a cell looks alike either way. The last argument is the position the read starts
    // at.
    DuckResult r = f.rows(i, i + 1);
    py::object pdf = duckpandas::toPandas(r, f.names(), i);
    py::list out;
    for (const auto& name : f.names()) {
        py::object v = pdf[py::str(name)].attr("iloc")[py::int_(0)];
        // Cells of numeric columns come out of pandas as numpy scalars; item() turns them into
        // plain Python numbers. Values without that method, such as strings, are passed on as they
        // are.
        out.append(py::hasattr(v, "item") ? v.attr("item")() : v);
    }
    return out;
}

// A sequence of values (a pandas Series, numpy array, list) as an expression
// over rows of its own.
PyExpr valuesExpr(const py::handle& values) {
    // The values become a frame with its own row set, so an expression made here never shares rows
    // with the frame it is used on. The lookup relies on fromValues naming its column "value".
    DuckFrame f = duckpandas::fromValues(values);
    PyExpr e{f, f.column("value"), "values"};
    return e;
}

// Strings are deliberately not counted, so that setItem makes a constant column of a string and
// getItem takes it as a column name. Other iterables, such as sets or generators, are not accepted
// either.
bool isSequence(const py::handle& v) {
    py::module_ pd = py::module_::import("pandas");
    py::module_ np = py::module_::import("numpy");
    return py::isinstance<py::list>(v) || py::isinstance<py::tuple>(v) || py::isinstance(v, pd.attr("Series")) ||
           py::isinstance(v, np.attr("ndarray"));
}

// The kind of key decides the result: a condition, slice, list of names or row mask gives a new
// frame, a string gives a column expression, and an integer gives the values of one row. The order
// of the tests matters, because some Python types are subclasses of others.
py::object getItem(PyFrame& self, const py::object& key) {
    DuckFrame& f = *self.frame;
    if (py::isinstance<PyExpr>(key)) return wrap(f.where(key.cast<PyExpr&>().expr));
    if (py::isinstance<py::str>(key)) return py::cast(columnExpr(f, key.cast<std::string>()));
    // Python's bool is a subclass of int, so this test must come before the integer one; without
    // it frame[True] would quietly return row 1.
    if (py::isinstance<py::bool_>(key)) throw py::type_error("a frame is not indexed by a flag");
    if (py::isinstance<py::int_>(key) || py::isinstance(key, py::module_::import("numpy").attr("integer")))
        return rowValues(f, key.cast<int64_t>());
    if (py::isinstance<py::slice>(key)) {
        py::slice s = key;
        py::ssize_t start = 0, stop = 0, step = 0, len = 0;
        // compute() applies Python's slice rules against the length: on 10 rows, [-3:] gives start
        // 7 and stop 10, and ends beyond the frame are clipped. It needs the frame's length, so an
        // open-ended slice asks for it too.
        if (!s.compute(static_cast<py::ssize_t>(f.length()), &start, &stop, &step, &len))
            throw py::error_already_set();
        if (step != 1) throw py::value_error("only slices with a step of 1 select rows");
        // For a slice such as [8:3] the start lies after the stop; taking the larger of the two
        // gives the range 8 to 8, an empty frame, as Python does for lists.
        return wrap(f.slice(start, std::max(start, stop)));
    }
    if (isSequence(key)) {
        py::list items(key);
        // The sequence is a list of names only if every item is a string; one item of another type
        // makes the whole of it a row mask. An empty sequence counts as names, so it selects no
        // columns rather than no rows.
        bool names = true;
        for (auto k : items) names &= py::isinstance<py::str>(k);
        if (names) return wrap(f.select(nameList(items)));
        // a row mask of flags, one per row
        return wrap(f.where(valuesExpr(key).expr));
    }
    throw py::type_error("a frame is indexed by a row number, a slice, a column name, a list of names or a "
                         "condition, not " + py::str(py::type::of(key)).cast<std::string>());
}

// Changes the frame in place, so each Python reference to this object sees the new column.
// Expressions and sequences give one value per row; anything else must be a scalar and becomes a
// literal repeated over the rows. add_column comes through here as well.
void setItem(PyFrame& self, const std::string& name, const py::object& value) {
    DuckFrame& f = *self.frame;
    if (py::isinstance<PyExpr>(value)) {
        f.assign(name, value.cast<PyExpr&>().expr);
        return;
    }
    if (isSequence(value)) {
        f.assign(name, valuesExpr(value).expr);
        return;
    }
    py::object v = value;
    // Most numpy scalars are not instances of Python's own types (numpy.int64 is no int), so they
    // are unpacked first; otherwise they would fall through to the TypeError below.
    if (py::isinstance(v, py::module_::import("numpy").attr("generic"))) v = v.attr("item")();
    DuckValue lit;
    // The flag test stands before the integer test because a Python bool also passes as an int;
    // the other way round, True would be stored as the number 1 and the column would not be
    // boolean.
    if (v.is_none()) lit = std::monostate{};
    else if (py::isinstance<py::bool_>(v)) lit = v.cast<bool>();
    else if (py::isinstance<py::int_>(v)) lit = v.cast<int64_t>();
    else if (py::isinstance<py::float_>(v)) lit = v.cast<double>();
    else if (py::isinstance<py::str>(v)) lit = v.cast<std::string>();
    else throw py::type_error("a column cannot be made of " + py::str(py::type::of(value)).cast<std::string>());
    f.assign(name, f.literal(lit));
}

// One statement computes five results for each column, in the order count, mean, standard
// deviation, min, max, and the table is then cut out of that single row. Both loops depend on this
// count and order: adding a statistic means changing the SQL, the factor 5, the loop bound and the
// index labels together.
py::object describe(const DuckFrame& f) {
    std::string sql = "SELECT ";
    DuckParams params;
    // None of these aggregates depends on the order of the rows, so the cheaper unordered read
    // will do. Its parameters go into `params` before the query runs, and the outer SELECT adds no
    // "?" of its own.
    std::string inner = f.anyOrderSql(params);
    const auto& cols = f.columns();
    for (size_t i = 0; i < cols.size(); ++i) {
        std::string c = "c" + std::to_string(i);
        bool num = duckIsNumeric(cols[i].type) || cols[i].type == DUCKDB_TYPE_BOOLEAN;
        std::string v = cols[i].type == DUCKDB_TYPE_BOOLEAN ? "CAST(" + c + " AS INTEGER)" : c;
        sql += (i ? ", " : "") + std::string("count(") + c + ")";
        // Flags are averaged as 0 and 1, so the mean of a flag column is its share of true rows.
        // Columns that are neither numbers nor flags get NULL in both places, which keeps five
        // results per column.
        sql += num ? ", avg(" + v + "), stddev_samp(" + v + ")" : ", NULL, NULL";
        if (cols[i].type == DUCKDB_TYPE_BOOLEAN)
            sql += ", CASE WHEN min(" + c + ") THEN 'True' ELSE 'False' END, CASE WHEN max(" + c +
                   ") THEN 'True' ELSE 'False' END";
        else
            sql += ", CAST(min(" + c + ") AS VARCHAR), CAST(max(" + c + ") AS VARCHAR)";
    }
    // Without columns the select list would be empty and the statement invalid; the count only
    // fills that gap and is not shown.
    if (cols.empty()) sql += "count(*)";
    auto rows = DuckDatabase::shared().query(sql + " FROM (" + inner + ")", params).all();
    py::dict data;
    py::module_ pd = py::module_::import("pandas");
    for (size_t i = 0; i < cols.size(); ++i) {
        py::list values;
        const auto& row = rows.at(0);
        auto cell = [&](size_t k) -> py::object {
            // Column i starts at result i * 5: for the third column (i = 2) the minimum (k = 3) is
            // at 2 * 5 + 3 = 13.
            const DuckValue& v = row[i * 5 + k];
            if (std::holds_alternative<std::monostate>(v)) return py::float_(NAN);
            if (auto* n = std::get_if<int64_t>(&v)) return py::int_(*n);
            if (auto* d = std::get_if<double>(&v)) return py::float_(*d);
            std::string s = duckText(v);
            // Min and max were cast to text in the SQL so that all types could share one form; for
            // numeric columns the text is turned back into a float here. For other columns it
            // stays text.
            if (duckIsNumeric(cols[i].type)) return py::float_(std::stod(s));
            return py::str(s);
        };
        for (size_t k = 0; k < 5; ++k) values.append(cell(k));
        data[py::str(cols[i].name)] = values;
    }
    return pd.attr("DataFrame")(data, "index"_a = std::vector<std::string>{"count", "mean", "std", "min", "max"},
                                "dtype"_a = "object");
}

// Writes the drawn rows to a table of their own. Without a seed a sample left as a query would be
// drawn anew at each read, so pages, counts and exports of the same frame would disagree.
py::object sample(const DuckFrame& f, const py::object& n, const py::object& frac, const py::object& seed) {
    int64_t len = f.length();
    int64_t k = 0;
    // `n` wins over `frac`, and with neither a single row is drawn. A fraction is rounded to the
    // nearest count, halves away from zero: 0.25 of 10 rows is 2.5 and gives 3 rows. The count is
    // later capped at the frame's length, so asking for too many rows gives all of them.
    if (!n.is_none()) k = n.cast<int64_t>();
    else if (!frac.is_none()) k = static_cast<int64_t>(std::llround(frac.cast<double>() * double(len)));
    else k = 1;
    if (k < 0) throw py::value_error("a sample cannot have a negative size");
    k = std::min(k, len);
    DuckParams params;
    std::string inner = f.selectSql(params);
    std::string sql = "SELECT * FROM (" + inner + ") USING SAMPLE reservoir(" + std::to_string(k) + " ROWS)";
    if (!seed.is_none()) sql += " REPEATABLE (" + std::to_string(seed.cast<int64_t>()) + ")";
    std::string name = duckNewTableName();
    DuckDatabase::shared().execute("CREATE TABLE " + sqlIdent(name) + " AS " + sql, params);
    // The new table has the columns c0, c1, ... of selectSql; the users' names are given back
    // here, in the same order.
    return wrap(DuckFrame(DuckTable::owned(name), f.names()));
}

// Builds one "has a value" test per column and keeps the rows that pass, as a view through
// where(). With no columns to test there is nothing to drop, and the frame comes back whole.
py::object dropna(const DuckFrame& f, const std::string& how, const py::object& columnNames) {
    std::vector<std::string> names = columnNames.is_none() ? f.names() : nameList(columnNames);
    if (names.empty()) return wrap(f);
    std::string sql;
    DuckParams params;
    for (const auto& n : names) {
        DuckExpr c = f.column(n);
        std::string test = "(" + c.sql + " IS NOT NULL";
        // In numeric columns NaN counts as missing as well as NULL. The cast lets isnan take
        // integer columns too. The column's SQL now stands twice in the test, so its parameters
        // must be added twice to match the "?" marks in order.
        if (duckIsNumeric(f.columns()[f.at(n)].type)) {
            test += " AND NOT isnan(CAST(" + c.sql + " AS DOUBLE))";
            params.insert(params.end(), c.params.begin(), c.params.end());
        }
        test += ")";
        params.insert(params.end(), c.params.begin(), c.params.end());
        // The condition says which rows stay, so the words turn round: "any" drops a row with any
        // missing value, hence all tests must hold (AND); "all" drops a row only when every value
        // is missing, hence one passing test is enough (OR).
        sql += (sql.empty() ? "" : (how == "all" ? " OR " : " AND ")) + test;
    }
    // A wrong word would have been treated like "any" in the loop, so it is refused here before
    // the condition is used.
    if (how != "any" && how != "all") throw py::value_error("how must be 'any' or 'all'");
    return wrap(f.where(DuckExpr{"(" + sql + ")", params, f.rowSet()}));
}

// Holds a copy of the frame as it was when groupby was called; dropping or assigning columns in
// the source frame afterwards does not change what is aggregated.
struct GroupBy {
    DuckFrame frame;
    std::vector<std::string> by;
};

// Turns the Python forms of an aggregation into two parallel lists, (column, aggregation) pairs
// and result names, which must grow together because grouped() receives both. All GroupBy methods
// and groupby's own `agg` argument end up here.
py::object aggregateGroups(GroupBy& g, const py::object& aggregation) {
    std::vector<std::pair<std::string, std::string>> aggs;
    std::vector<std::string> names;
    std::vector<std::string> others;
    for (const auto& n : g.frame.names())
        if (std::find(g.by.begin(), g.by.end(), n) == g.by.end()) others.push_back(n);
    if (py::isinstance<py::str>(aggregation)) {
        std::string a = aggregation.cast<std::string>();
        // When every column is a key there is nothing else to count, so the rows of each group are
        // counted through the first key and shown as "count".
        if (others.empty() && a == "count") {
            aggs.push_back({g.by[0], "count"});
            names.push_back("count");
        }
        for (const auto& c : others) {
            aggs.push_back({c, a});
            names.push_back(c);
        }
    } else if (py::isinstance<py::dict>(aggregation)) {
        for (auto item : aggregation.cast<py::dict>()) {
            std::string col = py::str(item.first);
            // A single aggregation keeps the column's name; a list adds the aggregation to it,
            // even when it has one item. So {"x": "sum", "y": ["min", "max"]} gives the columns x,
            // y_min and y_max.
            if (py::isinstance<py::str>(item.second)) {
                aggs.push_back({col, item.second.cast<std::string>()});
                names.push_back(col);
            } else {
                for (auto a : item.second) {
                    std::string an = py::str(a);
                    aggs.push_back({col, an});
                    names.push_back(col + "_" + an);
                }
            }
        }
    } else {
        throw py::type_error("agg takes an aggregation name or a map from column to aggregation");
    }
    return wrap(g.frame.grouped(g.by, aggs, names));
}

// Lets `write` fill a hidden temporary file and renames it to the target only once it has
// returned, so a failed export leaves an existing file as it was. For out.csv in process 42 the
// name is .out.csv.part-42; it lies in the target's folder because a rename does not work across
// file systems.
void writeFile(const std::string& path, const std::function<void(const std::string&)>& write) {
    fs::path target(path);
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmp = (dir / ("." + target.filename().string() + ".part-" + std::to_string(getpid()))).string();
    try {
        write(tmp);
        fs::rename(tmp, target);
    } catch (...) {
        std::error_code ec;
        // The error code form does not throw, so a temporary file that was never made cannot
        // replace the error that is being passed on.
        fs::remove(tmp, ec);
        throw;
    }
}

// Quotes a header name only when it holds the separator, a quote or a line break, and doubles the
// quotes inside: a"b becomes "a""b".
std::string csvField(const std::string& s, const std::string& sep) {
    if (s.find(sep) == std::string::npos && s.find_first_of("\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

void appendFile(const std::string& from, std::ofstream& to) {
    std::ifstream in(from, std::ios::binary);
    to << in.rdbuf();
}

// Writes CSV in up to three steps: DuckDB's COPY, a header of its own when DuckDB cannot write the
// wanted one, and a recoding when the text is not to be UTF-8 with "\n". By default there is a
// header and no index column. Options are checked before writeFile starts, so a bad one creates no
// file.
void writeCsv(const DuckFrame& f, const std::string& path, const py::dict& o) {
    std::string sep = o.contains("sep") ? py::str(o["sep"]).cast<std::string>() : ",";
    bool header = !o.contains("header") || py::bool_(o["header"]).cast<bool>();
    bool index = o.contains("index") && py::bool_(o["index"]).cast<bool>();
    std::string encoding = "utf-8";
    if (o.contains("encoding") && !o["encoding"].is_none())
        encoding = py::module_::import("codecs").attr("lookup")(o["encoding"]).attr("name").cast<std::string>();
    std::string eol = o.contains("lineterminator") ? py::str(o["lineterminator"]).cast<std::string>() : "\n";
    if (eol != "\n" && eol != "\r\n") throw py::value_error("the line end must be \\n or \\r\\n");
    bool recode = duckReaderEncoding(encoding) != "utf-8" || eol == "\r\n";
    DuckDatabase& db = DuckDatabase::shared();
    writeFile(path, [&](const std::string& tmp) {
        std::string plain = db.runFolder() + "/" + db.newName("export") + ".csv";
        std::string body = db.runFolder() + "/" + db.newName("export") + ".csv";
        // Removes the intermediate files however the function is left, by return or by exception.
        // Not every export makes both, and removing one that does not exist is no error here.
        struct Cleanup {
            std::vector<std::string> files;
            ~Cleanup() {
                std::error_code ec;
                for (auto& f : files) fs::remove(f, ec);
            }
        } cleanup{{plain, body}};
        // the index column has an empty name, which DuckDB cannot write, and
        // DuckDB renames a name equal to another but for case: such a header
        // is written here
        bool ownHeader = header && (index || duckparquet::anyEqualButForCase(f.names()));
        std::string opts = "FORMAT csv, DELIMITER " + sqlString(sep) + ", HEADER " + (header && !ownHeader ? "true" : "false");
        // With recoding the finished UTF-8 text goes to `plain` first and duckRecodeFile makes
        // `tmp` from it; without it the text goes straight to `tmp`, saving a pass over the data.
        std::string out = recode ? plain : tmp;
        if (ownHeader) {
            f.copyTo(body, opts, index, true);
            std::ofstream w(out, std::ios::binary);
            std::string line = "";
            bool first = !index;  // the index column's name is empty
            for (const auto& n : f.names()) {
                // With an index the first name already gets a separator before it, which stands
                // for the empty index name: columns a and b give ",a,b", and "a,b" without an
                // index.
                line += (first ? "" : sep) + csvField(n, sep);
                first = false;
            }
            w << line << "\n";
            appendFile(body, w);
            if (!w) throw DuckError("cannot write " + out);
        } else {
            f.copyTo(out, opts, index, true);
        }
        if (recode) duckRecodeFile(plain, "UTF-8", tmp, encoding, eol == "\r\n");
    });
}

// Writes a pandas table store in chunks, so that the whole frame is never in memory at once. Text
// columns are measured first, since their width is fixed when the first chunk creates the table.
void writeHdf5(const DuckFrame& f, const std::string& path) {
    py::module_ pd = py::module_::import("pandas");
    py::dict sizes;
    std::vector<std::string> names = f.names();
    for (size_t i = 0; i < names.size(); ++i) {
        if (f.columns()[i].type != DUCKDB_TYPE_VARCHAR) continue;
        DuckParams params;
        std::string inner = f.selectSql(params);
        // Measures over all rows, not just the first chunk: a longer text in a later chunk would
        // not fit the width already set. strlen counts bytes, not characters. A column without any
        // text gives NULL and falls back to the minimum of 3.
        DuckValue m = DuckDatabase::shared()
                          .query("SELECT max(strlen(c" + std::to_string(i) + ")) FROM (" + inner + ")", params)
                          .scalar();
        int64_t longest = std::holds_alternative<int64_t>(m) ? std::get<int64_t>(m) : 1;
        sizes[py::str(names[i])] = std::max<int64_t>(longest, 3);  // "nan" stands for missing text
    }
    // PyTables warns of column names that are no Python names; they are
    // written and read back all the same
    py::object warnings = py::module_::import("warnings");
    py::object quiet = warnings.attr("catch_warnings")();
    quiet.attr("__enter__")();
    warnings.attr("simplefilter")("ignore");
    // Leaves the warnings context when the function ends, also by an exception, so that the
    // "ignore" filter does not stay on for the rest of the Python process.
    struct Restore {
        py::object ctx;
        ~Restore() { ctx.attr("__exit__")(py::none(), py::none(), py::none()); }
    } restore{quiet};
    writeFile(path, [&](const std::string& tmp) {
        int64_t n = f.length();
        constexpr int64_t kChunk = 500000;
        // The first chunk creates the file and later ones append: 1,200,000 rows are written from
        // 0, 500,000 and 1,000,000. The test for b == 0 lets an empty frame through once, so that
        // a file with its columns still appears.
        for (int64_t b = 0; b < n || b == 0; b += kChunk) {
            DuckResult r = f.rows(b, b + kChunk);
            py::object pdf = duckpandas::toPandas(r, names, b);
            pdf.attr("to_hdf")(tmp, "key"_a = "data", "mode"_a = b == 0 ? "w" : "a", "format"_a = "table",
                               "append"_a = true, "min_itemsize"_a = sizes.size() ? py::object(sizes) : py::none());
            if (n == 0) break;
        }
    });
}

}  // namespace

// The common way out for all export methods. `options` is read for CSV alone. For Parquet and
// JSON, names and format are checked before writeFile is called, so a refusal touches no file.
void exportFrame(const DuckFrame& f, const std::string& path, const std::string& format, const py::dict& options) {
    if (format == "csv") return writeCsv(f, path, options);
    if (format == "hdf5") return writeHdf5(f, path);
    std::string opts;
    if (format == "parquet" || format == "json")
        duckparquet::refuseNamesEqualButForCase(f.names(), "nothing was written");
    // Row groups of 60 Ki rows: DuckDB writes a file in order on more threads
    // at once than with its default of 120 Ki rows, for a file about 1 % larger.
    if (format == "parquet") opts = "FORMAT parquet, ROW_GROUP_SIZE 61440";
    else if (format == "json") opts = "FORMAT json, ARRAY true";
    else throw py::value_error("cannot write files of this type: " + format);
    writeFile(path, [&](const std::string& tmp) { f.copyTo(tmp, opts); });
}

// The text after the last dot decides, without regard to case, so "A.CSV" is csv. A path without a
// dot has an empty ending and is refused by the last line.
std::string exportFormatOf(const std::string& path) {
    std::string ext = path.substr(path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.') + 1);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "csv" || ext == "txt" || ext == "tsv") return "csv";
    if (ext == "parquet" || ext == "pq") return "parquet";
    if (ext == "json") return "json";
    if (ext == "hdf5" || ext == "h5") return "hdf5";
    if (ext == "arrow" || ext == "feather" || ext == "ipc")
        throw py::value_error("writing Arrow and Feather files needs the library pyarrow, which this system does not "
                              "have: " + path);
    if (ext == "fits" || ext == "fit")
        throw py::value_error("writing FITS files needs the library astropy, which this system does not have: " + path);
    throw py::value_error("cannot write files of this type (." + ext + "): " + path);
}

namespace {

std::string formatOf(const std::string& path) { return exportFormatOf(path); }

std::string pathOf(const py::handle& p) { return py::module_::import("os").attr("fspath")(p).cast<std::string>(); }

// Writes consecutive slices to numbered files. With 2,500,000 rows and chunks of 1,000,000 the
// files hold 1,000,000, 1,000,000 and 500,000 rows, as slice() clips the last one. An empty frame
// still gives one file.
void exportMany(const DuckFrame& f, const std::string& pattern, int64_t chunk) {
    if (chunk <= 0) throw py::value_error("chunk_size must be positive");
    std::string fmt = pattern;
    // A pattern without a number field gets one before its ending: "out.csv" becomes
    // "out-{i:03}.csv" and the first file is out-000.csv. A dot before the last slash belongs to a
    // folder, so the number then goes at the end.
    if (fmt.find("{i") == std::string::npos) {
        size_t dot = fmt.find_last_of('.');
        size_t slash = fmt.find_last_of('/');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = fmt.size();
        fmt.insert(dot, "-{i:03}");
    }
    int64_t n = f.length();
    for (int64_t i = 0, b = 0; b < n || (b == 0 && i == 0); ++i, b += chunk) {
        std::string path = py::str(fmt).attr("format")("i"_a = i).cast<std::string>();
        exportFrame(f.slice(b, b + chunk), path, formatOf(path));
        if (n == 0) break;
    }
}

}  // namespace

// Binds the Python classes onto the functions above. Many methods take `kwargs` and ignore them,
// so calls with further keyword arguments run without those having an effect; only the general and
// the CSV exports pass them on.
void bindFrame(py::module_& m, py::module_& dataframe) {
    py::class_<GroupBy>(m.def_submodule("groupby", "grouped frames"), "GroupBy")
        .def("agg", &aggregateGroups, "actions"_a)
        .def("count", [](GroupBy& g) { return aggregateGroups(g, py::str("count")); })
        .def("sum", [](GroupBy& g) { return aggregateGroups(g, py::str("sum")); })
        .def("mean", [](GroupBy& g) { return aggregateGroups(g, py::str("mean")); })
        .def("min", [](GroupBy& g) { return aggregateGroups(g, py::str("min")); })
        .def("max", [](GroupBy& g) { return aggregateGroups(g, py::str("max")); });

    auto cls = py::class_<PyFrame>(dataframe, "DataFrame");
    cls.def("__repr__", [](PyFrame& s) { return printFrame(*s.frame); })
        .def("__str__", [](PyFrame& s) { return printFrame(*s.frame); })
        .def("__len__", [](PyFrame& s) { return s.frame->length(); })
        .def("__iter__", [](PyFrame& s) { return py::iter(py::cast(s.frame->names())); })
        .def("__contains__", [](PyFrame& s, const std::string& n) { return s.frame->find(n) >= 0; })
        .def_property_readonly("shape", [](PyFrame& s) {
            return py::make_tuple(s.frame->length(), s.frame->columns().size());
        })
        .def_property_readonly("dtypes", [](PyFrame& s) {
            py::list types;
            for (const auto& c : s.frame->columns()) types.append(duckTypeName(c.type));
            return py::module_::import("pandas").attr("Series")(types, "index"_a = s.frame->names(),
                                                               "dtype"_a = "object");
        })
        .def_property_readonly("column_names", [](PyFrame& s) { return s.frame->names(); })
        .def("get_column_names", [](PyFrame& s, const py::kwargs&) { return s.frame->names(); })
        .def("__getitem__", &getItem)
        .def("__setitem__", &setItem)
        .def("__delitem__", [](PyFrame& s, const std::string& n) { s.frame->drop({n}); })
        .def("__getattr__", [](PyFrame& s, const std::string& n) -> py::object {
            // Python calls __getattr__ only after the normal lookup has failed, so a column named
            // like a method, such as "count" or "shape" for a property, may be hidden and is then
            // reached by frame["shape"]. The error must be an AttributeError for hasattr() to
            // answer False.
            if (s.frame->find(n) < 0) throw py::attribute_error("the frame has no column or attribute " + n);
            return py::cast(columnExpr(*s.frame, n));
        })
        .def("add_column", [](PyFrame& s, const std::string& n, const py::object& v, const py::kwargs&) {
            setItem(s, n, v);
        }, "name"_a, "data"_a)
        .def("drop", [](py::object self, const py::object& columns, bool inplace, bool check) -> py::object {
            PyFrame& s = self.cast<PyFrame&>();
            std::vector<std::string> names = nameList(columns);
            // With check off, unknown names are left out quietly. With it on, all names are tested
            // before the first is dropped, so a wrong one leaves the frame unchanged.
            if (!check) {
                std::vector<std::string> kept;
                for (auto& n : names)
                    if (s.frame->find(n) >= 0) kept.push_back(n);
                names = kept;
            }
            for (auto& n : names)
                if (s.frame->find(n) < 0) throw py::key_error(py::repr(py::str(n)).cast<std::string>());
            if (inplace) {
                s.frame->drop(names);
                // Returning the Python object itself, not a new wrapper, is why this method takes
                // `self` as an object: the result is the same frame the caller already holds.
                return self;
            }
            DuckFrame copy = *s.frame;
            copy.drop(names);
            return wrap(copy);
        }, "columns"_a, "inplace"_a = false, "check"_a = true)
        .def("rename", [](PyFrame& s, const std::string& from, const std::string& to, const py::kwargs&) {
            if (s.frame->find(from) < 0) throw py::key_error(py::repr(py::str(from)).cast<std::string>());
            s.frame->rename(from, to);
            return to;
        }, "name"_a, "new_name"_a)
        .def("sort", [](PyFrame& s, const py::object& by, const py::object& ascending, const py::kwargs&) {
            std::vector<bool> asc;
            // One flag goes for all keys, a sequence gives one per key. Items are judged by Python
            // truth, so numpy flags and 0 or 1 work as well.
            if (py::isinstance<py::bool_>(ascending)) asc.push_back(ascending.cast<bool>());
            else
                for (auto a : ascending) asc.push_back(PyObject_IsTrue(a.ptr()) == 1);
            std::vector<std::string> names = nameList(by);
            for (auto& n : names)
                if (s.frame->find(n) < 0) throw py::key_error(py::repr(py::str(n)).cast<std::string>());
            return wrap(s.frame->sorted(names, asc));
        }, "by"_a, "ascending"_a = true)
        .def("concat", [](PyFrame& s, const py::object& other) {
            DuckFrame* o = unwrap(other);
            if (!o) throw py::type_error("concat takes a frame of this library");
            return wrap(DuckFrame::concat({*s.frame, *o}));
        }, "other"_a)
        .def("groupby", [](PyFrame& s, const py::object& by, const py::object& agg, const py::kwargs&) -> py::object {
            GroupBy g{*s.frame, nameList(by)};
            for (auto& n : g.by)
                if (s.frame->find(n) < 0) throw py::key_error(py::repr(py::str(n)).cast<std::string>());
            if (agg.is_none()) return py::cast(g);
            return aggregateGroups(g, agg);
        }, "by"_a = py::none(), "agg"_a = py::none())
        .def("join", [](PyFrame& s, const py::object& other, const py::object& on, const py::object& left_on,
                        const py::object& right_on, const std::string& lsuffix, const std::string& rsuffix,
                        const std::string& how, const py::kwargs&) {
            DuckFrame* o = unwrap(other);
            if (!o) throw py::type_error("join takes a frame of this library");
            // Without any key the frames are put together by row position, and overlapping names
            // without suffixes are an error there. With a key the rows are matched by value
            // instead.
            if (on.is_none() && left_on.is_none() && right_on.is_none())
                return wrap(s.frame->joinedSideBySide(*o, lsuffix, rsuffix));
            std::string l = py::str(left_on.is_none() ? on : left_on);
            // A side's own key goes before `on`, and a missing right key falls back to `on`, then
            // to `left_on`: join(other, left_on="id") matches id with id.
            std::string r = py::str(right_on.is_none() ? (on.is_none() ? left_on : on) : right_on);
            if (s.frame->find(l) < 0) throw py::key_error(py::repr(py::str(l)).cast<std::string>());
            if (o->find(r) < 0) throw py::key_error(py::repr(py::str(r)).cast<std::string>());
            // The defaults _x and _y apply only if both suffixes are empty. With one given, the
            // other stays empty and that side keeps its names.
            bool noSuffix = lsuffix.empty() && rsuffix.empty();
            return wrap(s.frame->joinedOn(*o, l, r, how, noSuffix ? "_x" : lsuffix, noSuffix ? "_y" : rsuffix));
        }, "other"_a, "on"_a = py::none(), "left_on"_a = py::none(), "right_on"_a = py::none(), "lsuffix"_a = "",
           "rsuffix"_a = "", "how"_a = "left")
        .def("extract", [](PyFrame& s) { return wrap(*s.frame); })
        .def("copy", [](PyFrame& s) { return wrap(*s.frame); })
        .def("head", [](PyFrame& s, int64_t n) { return wrap(s.frame->slice(0, n)); }, "n"_a = 5)
        .def("tail", [](PyFrame& s, int64_t n) {
            int64_t len = s.frame->length();
            // Asking for more rows than there are gives the whole frame: 5 of 3 rows would start
            // at -2, which is raised to 0.
            return wrap(s.frame->slice(std::max<int64_t>(0, len - n), len));
        }, "n"_a = 5)
        .def("sample", [](PyFrame& s, const py::object& n, const py::object& frac, const py::object& random_state,
                          const py::kwargs&) { return sample(*s.frame, n, frac, random_state); },
             "n"_a = py::none(), "frac"_a = py::none(), "random_state"_a = py::none())
        .def("dropna", [](PyFrame& s, const std::string& how, const py::object& columns, const py::kwargs&) {
            return dropna(*s.frame, how, columns);
        }, "how"_a = "any", "column_names"_a = py::none())
        .def("to_pandas_df", [](PyFrame& s, const py::object& columns, const py::kwargs&) {
            DuckFrame f = columns.is_none() ? *s.frame : s.frame->select(nameList(columns));
            DuckResult r = f.rows(0, f.length());
            return duckpandas::toPandas(r, f.names(), 0);
        }, "column_names"_a = py::none())
        .def("describe", [](PyFrame& s, const py::kwargs&) { return describe(*s.frame); })
        .def("export", [](PyFrame& s, const py::object& path, const py::kwargs& kw) {
            std::string p = pathOf(path);
            exportFrame(*s.frame, p, formatOf(p), kw);
        }, "path"_a)
        .def("export_csv", [](PyFrame& s, const py::object& path, const py::kwargs& kw) {
            exportFrame(*s.frame, pathOf(path), "csv", kw);
        }, "path"_a)
        .def("export_csv_pandas", [](PyFrame& s, const py::object& path, const py::kwargs& kw) {
            exportFrame(*s.frame, pathOf(path), "csv", kw);
        }, "path"_a)
        .def("export_csv_arrow", [](PyFrame& s, const py::object& path, const py::kwargs& kw) {
            exportFrame(*s.frame, pathOf(path), "csv", kw);
        }, "path"_a)
        .def("export_parquet", [](PyFrame& s, const py::object& path, const py::kwargs&) {
            exportFrame(*s.frame, pathOf(path), "parquet");
        }, "path"_a)
        .def("export_json", [](PyFrame& s, const py::object& path, const py::kwargs&) {
            exportFrame(*s.frame, pathOf(path), "json");
        }, "path"_a)
        .def("export_hdf5", [](PyFrame& s, const py::object& path, const py::kwargs&) {
            exportFrame(*s.frame, pathOf(path), "hdf5");
        }, "path"_a)
        .def("export_arrow", [](PyFrame&, const py::object& path, const py::kwargs&) {
            // Called only for its error: the added ending leads exportFormatOf to the branch that
            // names the library needed, whatever ending the path had. The Feather and FITS methods
            // below do the same.
            formatOf(pathOf(path) + ".arrow");
        }, "path"_a)
        .def("export_feather", [](PyFrame&, const py::object& path, const py::kwargs&) {
            formatOf(pathOf(path) + ".feather");
        }, "path"_a)
        .def("export_fits", [](PyFrame&, const py::object& path, const py::kwargs&) {
            formatOf(pathOf(path) + ".fits");
        }, "path"_a)
        .def("export_many", [](PyFrame& s, const py::object& path, int64_t chunk, const py::kwargs&) {
            exportMany(*s.frame, pathOf(path), chunk);
        }, "path"_a, "chunk_size"_a = 1000000);
}

}  // namespace duckmodule
