/*
 * Builds the embedded Python module vaex: its exceptions, display settings and file-reading
 * functions, and the printed form of frames and expressions. A read is routed by file extension or
 * by the function called, goes to DuckDB where it can take the input and to pandas otherwise, and
 * leaves through wrap() as a Python frame. Printing fetches only the rows to be shown and lets
 * pandas lay them out, within limits kept in one process-wide object that scripts change through
 * settings.display. C++ errors thrown on these paths reach Python through the translator
 * registered when the module is initialised.
 */
#include "mycore/DuckFrameModule.h"

#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>

#include "mycore/DuckCsvReader.h"
#include "mycore/DuckDatabase.h"
#include "mycore/DuckPandas.h"
#include "mycore/DuckParquet.h"
#include "myutil/cancel.h"

using namespace pybind11::literals;

namespace duckmodule {

// One object for the whole process, created on first use. The Python settings write to it and the
// printing code reads it at each print, so a change takes effect from the next print on.
DisplayLimits& display() {
    static DisplayLimits d;
    return d;
}

// Goes through the interpreter's normal import, so kModuleName has to stay equal to the name given
// to PYBIND11_EMBEDDED_MODULE below.
py::module_ import() { return py::module_::import(kModuleName); }

// Works the type out on first request and keeps it, with DUCKDB_TYPE_INVALID meaning "not asked
// yet". Code that replaces expr or origin afterwards must set type back to that value, or the old
// type is returned.
duckdb_type PyExpr::typeOf() {
    if (type == DUCKDB_TYPE_INVALID) type = origin.typeOf(expr);
    return type;
}

namespace {

// Rows in the head, and again in the tail, of a cut print. A limit of 7 gives 3, and a limit of 1
// still gives 1, so neither part is ever empty; a limit of zero or less counts as 10.
long halfRows() {
    long rows = display().max_rows > 0 ? display().max_rows : 10;
    return std::max(1L, rows / 2);
}

// The rows to print of `n`: all of them, or a head and a tail with a stand-in
// row between them that pandas' own cutting leaves out (it prints "..."
// there), so that pandas lays the printed table out.
py::object printable(const DuckFrame& frame, const std::vector<std::string>& names, int64_t n, bool& cut) {
    py::module_ pd = py::module_::import("pandas");
    long limit = display().max_rows > 0 ? display().max_rows : 10;
    cut = n > limit;
    if (!cut) {
        DuckResult r = frame.rows(0, n);
        return duckpandas::toPandas(r, names, 0);
    }
    int64_t h = halfRows();
    DuckResult hr = frame.rows(0, h);
    py::object head = duckpandas::toPandas(hr, names, 0);
    DuckResult tr = frame.rows(n - h, n);
    // The offset n - h makes the tail carry its positions in the full frame instead of starting
    // again at 0.
    py::object tail = duckpandas::toPandas(tr, names, n - h);
    // A copy of the first row serves because it is never printed; being from the same frame, it
    // has the same columns and types as its neighbours.
    py::object standIn = head.attr("iloc")[py::slice(0, 1, 1)];
    return pd.attr("concat")(py::make_tuple(head, standIn, tail));
}

}  // namespace

std::string printFrame(const DuckFrame& frame) {
    std::vector<std::string> names = frame.names();
    int64_t n = frame.length();
    bool cut = false;
    py::object pdf = printable(frame, names, n, cut);
    long cols = display().max_columns > 0 ? display().max_columns : 20;
    // None lifts pandas' row limit, since an uncut table already holds just the rows to show.
    py::object maxRows = cut ? py::object(py::int_(2 * halfRows())) : py::object(py::none());
    // pandas' own size line is turned off because it would count the rows of the shortened table,
    // 11 instead of 100 in the example above; the true size is added below.
    py::object text = pdf.attr("to_string")("max_rows"_a = maxRows, "max_cols"_a = cols,
                                            "show_dimensions"_a = false);
    std::string out = text.cast<std::string>();
    if (cut || static_cast<long>(names.size()) > cols)
        out += "\n\n[" + std::to_string(n) + " rows x " + std::to_string(names.size()) + " columns]";
    return out;
}

// Evaluates the expression as a one-column frame over its own row set and prints that column as a
// series, under a heading with label, length and type. The argument is not const because typeOf()
// may store the type it finds.
std::string printExpr(PyExpr& e) {
    DuckFrame values(e.expr.rows, {DuckColumn{"value", e.expr.sql, e.expr.params, DUCKDB_TYPE_INVALID}});
    int64_t n = e.origin.length();
    bool cut = false;
    py::object pdf = printable(values, {"value"}, n, cut);
    py::object series = pdf[py::str("value")];
    py::object maxRows = cut ? py::object(py::int_(2 * halfRows())) : py::object(py::none());
    py::object text = series.attr("to_string")("max_rows"_a = maxRows);
    std::string out = "Expression = " + e.label + "\nLength: " + std::to_string(n) +
                      " dtype: " + duckTypeName(e.typeOf()) + (e.isColumn ? " (column)" : " (expression)") +
                      "\n" + std::string(40, '-') + "\n";
    return out + text.cast<std::string>();
}

namespace {

std::string lower(std::string s) {
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts what os.fspath accepts, so both strings and pathlib paths work; other objects raise
// Python's TypeError.
std::string pathText(const py::handle& p) {
    return py::module_::import("os").attr("fspath")(p).cast<std::string>();
}

// The lower-case text after the last dot of the file name, without the dot: "a/B.CSV" gives "csv".
// A dot in a folder name does not count, so "v1.2/data" gives an empty string.
std::string extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot + 1));
}

// Writes to Python's sys.stderr object, not the C++ stream, so a script that has redirected it
// receives the warnings too.
void writeWarnings(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    py::object err = py::module_::import("sys").attr("stderr");
    for (const auto& l : lines) err.attr("write")(py::str(l + "\n"));
}

// Python's own name of an encoding (a LookupError for one it does not know).
std::string codecName(const py::handle& encoding) {
    // Aliases are reduced to one spelling by the lookup, for example "UTF8" to "utf-8" and
    // "latin-1" to "iso8859-1".
    if (encoding.is_none()) return "utf-8";
    return py::module_::import("codecs").attr("lookup")(encoding).attr("name").cast<std::string>();
}

py::object readCsv(const std::string& path, const DuckCsvOptions& o, bool convert) {
    // The interpreter stays held while DuckDB works: the database takes one
    // statement at a time, and no other thread may start one meanwhile.
    std::vector<std::string> warnings;
    DuckFrame frame = convert ? DuckCsvReader::convert(path, o, warnings) : DuckCsvReader::read(path, o, warnings);
    // Reached only when the read succeeded; if it throws, the warnings gathered so far are not
    // written.
    writeWarnings(warnings);
    return wrap(std::move(frame));
}

// Text read by pandas a piece at a time (separators that are patterns, which
// DuckDB's reader does not take), each piece appended to the frame.
py::object readWithPandas(const std::string& path, const py::dict& kw) {
    // This is a second reference to the caller's dict, not a copy, so chunksize is added to that
    // dict as well. Pass one built for the call, as fromCsv and fromAscii do.
    py::dict args = kw;
    // With a chunk size, read_csv returns an iterator of DataFrames, so only one piece at a time
    // has to be held as pandas data.
    args["chunksize"] = 500000;
    py::object reader = py::module_::import("pandas").attr("read_csv")(path, **args);
    std::vector<DuckFrame> parts;
    for (auto chunk : reader) parts.push_back(duckpandas::fromPandas(chunk));
    if (parts.empty()) throw py::value_error("No columns to parse from file");
    if (parts.size() == 1) return wrap(parts[0]);
    return wrap(DuckFrame::concat(parts));
}

// Checks the keywords by hand, so a misspelt one raises TypeError as it would for an ordinary
// Python function. engine, chunk_size, copy_index and progress are accepted but have no effect on
// the read.
py::object fromCsv(const py::object& pathObj, const py::kwargs& kw) {
    static const std::vector<std::string> known = {"header", "on_bad_lines", "encoding", "sep", "delimiter",
                                                   "engine", "convert", "chunk_size", "copy_index", "progress"};
    for (auto item : kw) {
        std::string k = py::str(item.first);
        if (std::find(known.begin(), known.end(), k) == known.end())
            throw py::type_error("from_csv() got an unexpected keyword argument '" + k + "'");
    }
    DuckCsvOptions o;
    std::string path = pathText(pathObj);
    if (kw.contains("header")) {
        py::object h = kw["header"];
        // In the options -1 stands for "no header row" and 0 for the first row, which is also what
        // 'infer' selects. Booleans are refused explicitly because Python's bool is a subclass of
        // int and True would otherwise pass as row 1.
        if (h.is_none()) o.header = -1;
        else if (py::isinstance<py::str>(h) && h.cast<std::string>() == "infer") o.header = 0;
        else if (py::isinstance<py::bool_>(h) || !py::isinstance<py::int_>(h) || h.cast<long>() < 0)
            throw py::value_error("header must be a row number from 0 up, 'infer' or None");
        else o.header = h.cast<int>();
    }
    if (kw.contains("on_bad_lines")) o.on_bad_lines = py::str(kw["on_bad_lines"]);
    if (kw.contains("encoding")) o.encoding = codecName(kw["encoding"]);
    py::object sep = py::none();
    // sep takes precedence when both names are given. A value of None leaves the default delimiter
    // of DuckCsvOptions in place.
    if (kw.contains("sep")) sep = kw["sep"];
    else if (kw.contains("delimiter")) sep = kw["delimiter"];
    if (!sep.is_none()) o.delimiter = py::str(sep);
    bool convert = kw.contains("convert") && py::bool_(kw["convert"]).cast<bool>();
    // pandas takes a separator of several characters as a pattern
    if (o.delimiter.size() > 1 && o.delimiter.find_first_of("\\.^$*+?{}[]|()") != std::string::npos) {
        py::dict args;
        // The caller's original values are passed on, not the parsed options, because pandas has
        // its own meaning for them: it expects None, not -1, for a file without a header.
        for (const char* k : {"header", "on_bad_lines", "encoding"})
            if (kw.contains(k)) args[k] = kw[k];
        args["sep"] = o.delimiter;
        args["engine"] = "python";
        return readWithPandas(path, args);
    }
    return readCsv(path, o, convert);
}

// A table made by `select`, its columns named c0, c1, ... (the frame keeps
// the names the select gives).
// `stored`: the names the file holds, where DuckDB renames some (used when
// they are as many as DuckDB's).
DuckFrame tableFrom(const std::string& select, const DuckParams& params, const std::vector<std::string>& stored = {}) {
    // The select is pasted into both statements as text, so values such as paths belong in params,
    // which are bound each time.
    DuckDatabase& db = DuckDatabase::shared();
    std::vector<std::string> names;
    {
        // LIMIT 0 yields the column names without fetching rows. The result is read to its end and
        // destroyed with this block, before the CREATE TABLE statement starts.
        DuckResult r = db.query("SELECT * FROM (" + select + ") LIMIT 0", params);
        for (idx_t c = 0; c < r.columnCount(); ++c) names.push_back(r.columnName(c));
        while (r.next()) {
        }
    }
    if (!stored.empty() && stored.size() == names.size()) names = stored;
    std::string cols;
    // Columns are picked by position, so repeated or oddly spelt names need no quoting: two
    // columns give "#1 AS c0, #2 AS c1".
    for (size_t i = 0; i < names.size(); ++i)
        cols += (i ? ", #" : "#") + std::to_string(i + 1) + " AS c" + std::to_string(i);
    if (names.empty()) throw DuckError("the file holds no columns");
    std::string name = duckNewTableName();
    db.execute("CREATE TABLE " + sqlIdent(name) + " AS SELECT " + cols + " FROM (" + select + ")", params);
    return DuckFrame(DuckTable::owned(name), names);
}

// Any keyword sends the file straight to pandas, which knows the options. Without keywords DuckDB
// tries first, and pandas takes over if DuckDB raises an error or the result does not look like
// records.
py::object fromJson(const py::object& pathObj, const py::kwargs& kw) {
    std::string path = pathText(pathObj);
    if (kw.size() == 0) {
        // records (a list of objects, or one object a line) are read by
        // DuckDB; pandas' other layouts (an object of columns, ...) by pandas
        try {
            auto f = std::make_unique<DuckFrame>(tableFrom(
                "SELECT * FROM read_json_auto(?, dateformat = 'disabled', timestampformat = 'disabled')", {path}));
            // A single row made up only of STRUCT or MAP columns is taken for an object of
            // columns: {"a": {"0": 1, "1": 2}} becomes one row with one struct. {"a": 1} also
            // gives one row, but its number column marks it as a record.
            bool records = f->length() != 1;
            for (const auto& type : f->rowSet()->table->columnTypes())
                records |= type != DUCKDB_TYPE_STRUCT && type != DUCKDB_TYPE_MAP;
            if (records) return wrap(std::move(*f));
        } catch (const DuckError&) {
        }
    }
    py::object pdf = py::module_::import("pandas").attr("read_json")(path, **kw);
    return wrap(duckpandas::fromPandas(pdf));
}

py::object fromAscii(const py::object& pathObj, const py::object& seperator) {
    std::string path = pathText(pathObj);
    std::string sep = seperator.is_none() ? std::string() : py::str(seperator).cast<std::string>();
    // A separator made only of spaces and tabs counts as blank too, so a given tab also matches
    // runs of blanks, and neighbouring tabs do not enclose an empty field.
    bool blank = sep.empty() || sep.find_first_not_of(" \t") == std::string::npos;
    if (!blank) {
        DuckCsvOptions o;
        o.delimiter = sep;
        return readCsv(path, o, false);
    }
    // columns parted by runs of blanks
    py::dict kw;
    kw["sep"] = "\\s+";
    return readWithPandas(path, kw);
}

// Chooses the reader by extension alone, without looking at the content. Keywords reach only the
// CSV, TSV and JSON readers; the other formats do not use them.
py::object openFile(const py::object& pathObj, const py::kwargs& kw) {
    std::string path = pathText(pathObj);
    std::string ext = extension(path);
    if (ext == "csv") return fromCsv(pathObj, kw);
    if (ext == "tsv") {
        py::kwargs k = kw;
        if (!k.contains("sep")) k["sep"] = "\t";
        return fromCsv(pathObj, k);
    }
    if (ext == "json" || ext == "jsonl" || ext == "ndjson") return fromJson(pathObj, kw);
    if (ext == "parquet" || ext == "pq")
        return wrap(tableFrom("SELECT * FROM read_parquet(?)", {path}, duckparquet::fieldNames(path)));
    if (ext == "hdf5" || ext == "h5") return wrap(readHdf5(path));
    if (ext == "arrow" || ext == "feather" || ext == "ipc")
        throw py::value_error("Arrow and Feather files need the library pyarrow, which this system does not have: " +
                              path);
    if (ext == "fits" || ext == "fit")
        throw py::value_error("FITS files need the library astropy, which this system does not have: " + path);
    throw py::value_error("cannot open files of this type (." + ext + "): " + path);
}

py::object openMany(const py::iterable& paths) {
    std::vector<DuckFrame> frames;
    // The Python frame returned by openFile lives only until the end of this statement, so the
    // DuckFrame is copied out of it here. Each file is opened with default options, and the first
    // failure ends the whole call.
    for (auto p : paths) frames.push_back(*unwrap(openFile(py::reinterpret_borrow<py::object>(p), py::kwargs())));
    if (frames.empty()) throw py::value_error("no files to open");
    if (frames.size() == 1) return wrap(frames[0]);
    return wrap(DuckFrame::concat(frames));
}

py::object concatFrames(const py::iterable& list) {
    std::vector<DuckFrame> frames;
    for (auto f : list) {
        DuckFrame* d = unwrap(f);
        // unwrap gives nullptr for objects that are not frames of this module, such as pandas
        // DataFrames; the check has to come before the dereference.
        if (!d) throw py::type_error("concat takes frames of this library");
        frames.push_back(*d);
    }
    if (frames.empty()) throw py::value_error("no frames to concatenate");
    return wrap(DuckFrame::concat(frames));
}

// Holds no data: it only gives Python an object with properties, whose getters and setters all
// work on display().
struct Display {};

}  // namespace

}  // namespace duckmodule

PYBIND11_EMBEDDED_MODULE(vaex, m) {
    using namespace duckmodule;
    m.doc() = "Out-of-core frames over DuckDB";
    // The four Python classes are siblings with different built-in bases, so an except clause for
    // DuckError does not catch ParserError, DecodeError or EncodeError. They are static because
    // the translator uses them long after this function has returned.
    static py::exception<DuckError> duckError(m, "DuckError", PyExc_RuntimeError);
    static py::exception<DuckParseError> parseError(m, "ParserError", PyExc_ValueError);
    static py::exception<DuckDecodeError> decodeError(m, "DecodeError", PyExc_UnicodeError);
    static py::exception<DuckEncodeError> encodeError(m, "EncodeError", PyExc_UnicodeError);
    // The first matching handler wins, so the specific types stand ahead of the general DuckError.
    // An exception matching none of them leaves the lambda, and pybind11 offers it to the
    // translators registered earlier.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const DuckDecodeError& e) {
            decodeError(e.what());
        } catch (const DuckEncodeError& e) {
            encodeError(e.what());
        } catch (const DuckParseError& e) {
            parseError(e.what());
        } catch (const DuckError& e) {
            duckError(e.what());
        } catch (const cancel::Stopped&) {
            // the user's stop interrupted a statement: the interpreter's own stop
            PyErr_SetNone(PyExc_KeyboardInterrupt);
        }
    });

    py::module_ sys = py::module_::import("sys");
    py::module_ dataframe = m.def_submodule("dataframe", "frames");
    py::module_ expression = m.def_submodule("expression", "column expressions");
    py::module_ settings = m.def_submodule("settings", "library settings");
    // Python's import looks in sys.modules first, so "import vaex.dataframe" finds these built-in
    // submodules, which have no files behind them.
    sys.attr("modules")["vaex.dataframe"] = dataframe;
    sys.attr("modules")["vaex.expression"] = expression;
    sys.attr("modules")["vaex.settings"] = settings;

    py::class_<Display>(settings, "DisplaySettings")
        .def_property("max_rows", [](const Display&) { return display().max_rows; },
                      [](Display&, long v) { display().max_rows = v; })
        .def_property("max_columns", [](const Display&) { return display().max_columns; },
                      [](Display&, long v) { display().max_columns = v; });
    // Must follow the class registration above, since pybind11 cannot convert a Display to a
    // Python object before its type is known.
    settings.attr("display") = Display{};

    bindExpression(m, expression);
    bindFrame(m, dataframe);
    bindPlots(m, dataframe);

    m.def("from_csv", &fromCsv, "path"_a);
    m.def("open", &openFile, "path"_a);
    m.def("from_json", &fromJson, "path"_a);
    // The argument name is part of the Python interface, so scripts that pass it by keyword depend
    // on this exact spelling. Further keywords are accepted and ignored.
    m.def("from_ascii", [](const py::object& path, const py::object& seperator, const py::kwargs&) {
        return fromAscii(path, seperator);
    }, "path"_a, "seperator"_a = py::none());
    m.def("open_many", &openMany, "filenames"_a);
    m.def("from_pandas", [](const py::object& df, const py::kwargs&) { return wrap(duckpandas::fromPandas(df)); },
          "df"_a);
    // The dict becomes a pandas DataFrame first, so pandas' rules apply: lists of unequal length,
    // for example, raise its ValueError.
    m.def("from_dict", [](const py::dict& data) {
        return wrap(duckpandas::fromPandas(py::module_::import("pandas").attr("DataFrame")(data)));
    });
    m.def("concat", &concatFrames, "dfs"_a);
}
