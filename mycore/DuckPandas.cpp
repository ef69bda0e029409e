/*
 * Moves columns between DuckDB and Python. Results are gathered chunk by chunk into one buffer per
 * column and then finished as numpy arrays for a DataFrame or as a Python list. In the other
 * direction pandas columns are classified, appended row by row to a new table and returned as a
 * frame on it. A third path copies no table: numpy columns are prepared on several threads and
 * shown to DuckDB as a temporary view over an Arrow stream, whose batches point into the prepared
 * buffers, so these must outlive each batch.
 */
#include "mycore/DuckPandas.h"

#include <pybind11/numpy.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "mycore/DuckDatabase.h"
#include "myutil/utf8.h"

using namespace pybind11::literals;

namespace duckpandas {
namespace {

// numpy stores NaT as the smallest int64, so this value serves both to write missing times and to
// recognise them in arrays that come in.
constexpr int64_t kNaT = std::numeric_limits<int64_t>::min();

// One column being read.
struct Column {
    // Must be set before the first chunk is read: it decides which vectors readChunk fills and
    // which of them finish reads.
    duckdb_type type;
    std::vector<int64_t> ints;
    std::vector<uint64_t> uints;
    std::vector<double> doubles;
    std::vector<uint8_t> flags;
    // Filled for whole numbers, UBIGINT and BOOLEAN only. Floating values and times carry a
    // missing cell in the value itself, as NaN or kNaT, and objects hold NaN or None.
    std::vector<uint8_t> valid;
    py::list objects;
    // Gathered over all chunks, since one missing cell anywhere changes the dtype of the whole
    // column.
    bool anyNull = false;
};

// Despite the name this is the set of types whose every value fits an int64, so unsigned types up
// to 32 bits belong to it and UBIGINT does not. It has to match the types readChunk hands to
// appendWhole, because finish reads ints for them.
bool isSigned(duckdb_type t) {
    return t == DUCKDB_TYPE_TINYINT || t == DUCKDB_TYPE_SMALLINT || t == DUCKDB_TYPE_INTEGER ||
           t == DUCKDB_TYPE_BIGINT || t == DUCKDB_TYPE_UTINYINT || t == DUCKDB_TYPE_USMALLINT ||
           t == DUCKDB_TYPE_UINTEGER;
}

// Whole numbers of one column of a chunk appended as int64 (0 where missing).
template <typename T>
void appendWhole(const T* data, const uint64_t* valid, idx_t n, Column& col) {
    for (idx_t r = 0; r < n; ++r) {
        // A null validity pointer means that no row of the chunk is missing. The const_cast is
        // there for DuckDB's signature; the call only reads the mask.
        bool ok = !valid || duckdb_validity_row_is_valid(const_cast<uint64_t*>(valid), r);
        col.anyNull |= !ok;
        // A missing row still pushes a 0, which keeps ints and valid equally long and indexable by
        // the same row.
        col.ints.push_back(ok ? static_cast<int64_t>(data[r]) : 0);
        col.valid.push_back(ok);
    }
}

// Appends one column of one chunk to what earlier chunks left, so chunks must come in result
// order. Integer types return from the first switch through typed loops; the others go cell by
// cell through the second.
void readChunk(DuckChunk& chunk, idx_t c, Column& col) {
    idx_t n = chunk.size();
    // the column's validity and data are looked up once per chunk: a page
    // or a result of many rows costs the cells, not lookups per cell
    const uint64_t* valid = chunk.validity(c);
    auto isNull = [&](idx_t r) { return valid && !duckdb_validity_row_is_valid(const_cast<uint64_t*>(valid), r); };
    switch (col.type) {
        case DUCKDB_TYPE_TINYINT: return appendWhole(chunk.data<int8_t>(c), valid, n, col);
        case DUCKDB_TYPE_SMALLINT: return appendWhole(chunk.data<int16_t>(c), valid, n, col);
        case DUCKDB_TYPE_INTEGER: return appendWhole(chunk.data<int32_t>(c), valid, n, col);
        case DUCKDB_TYPE_BIGINT: return appendWhole(chunk.data<int64_t>(c), valid, n, col);
        case DUCKDB_TYPE_UTINYINT: return appendWhole(chunk.data<uint8_t>(c), valid, n, col);
        case DUCKDB_TYPE_USMALLINT: return appendWhole(chunk.data<uint16_t>(c), valid, n, col);
        case DUCKDB_TYPE_UINTEGER: return appendWhole(chunk.data<uint32_t>(c), valid, n, col);
        default: break;
    }
    const void* raw = chunk.data<char>(c);
    // The first argument only carries a type: cell(float{}, r) reads the raw buffer as floats at
    // row r. The type must be the one DuckDB uses for the column, or the stride is wrong.
    auto cell = [raw](auto kind, idx_t r) { return static_cast<const decltype(kind)*>(raw)[r]; };
    for (idx_t r = 0; r < n; ++r) {
        bool null = isNull(r);
        col.anyNull |= null;
        switch (col.type) {
            case DUCKDB_TYPE_BOOLEAN:
                col.flags.push_back(null ? 0 : cell(bool{}, r));
                col.valid.push_back(!null);
                break;
            case DUCKDB_TYPE_UBIGINT: col.uints.push_back(null ? 0 : cell(uint64_t{}, r)); col.valid.push_back(!null); break;
            case DUCKDB_TYPE_FLOAT:
                col.doubles.push_back(null ? NAN : cell(float{}, r));
                break;
            case DUCKDB_TYPE_DOUBLE:
                col.doubles.push_back(null ? NAN : cell(double{}, r));
                break;
            case DUCKDB_TYPE_DATE:
                // Days since 1970 become nanoseconds, the unit finish gives the array: day 2 turns
                // into 172,800,000,000,000.
                col.ints.push_back(null ? kNaT : int64_t(cell(duckdb_date{}, r).days) * 86400000000000LL);
                break;
            case DUCKDB_TYPE_TIMESTAMP:
            case DUCKDB_TYPE_TIMESTAMP_TZ:
                // Microseconds to nanoseconds: 1,500 becomes 1,500,000.
                col.ints.push_back(null ? kNaT : cell(duckdb_timestamp{}, r).micros * 1000);
                break;
            case DUCKDB_TYPE_VARCHAR: {
                if (null) {
                    // A NaN marks a missing text. Real cells here are always str, so finish can
                    // tell the two apart by testing for a float.
                    col.objects.append(py::float_(NAN));
                } else {
                    // The address of the cell itself is needed, not of a copy: a short text lies
                    // inside the duckdb_string_t, and a pointer into a temporary would dangle.
                    duckdb_string_t* s = static_cast<duckdb_string_t*>(const_cast<void*>(raw)) + r;
                    // With "replace", bytes that are not valid UTF-8 become U+FFFD instead of
                    // failing the whole read.
                    col.objects.append(py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
                        duckdb_string_t_data(s), static_cast<Py_ssize_t>(duckdb_string_t_length(*s)), "replace")));
                }
                break;
            }
            default: {
                // Types without a case of their own: whole numbers, doubles and flags become their
                // Python counterparts, anything else its text, and a missing cell holding none of
                // these stays None.
                DuckValue v = duckCell(chunk, col.type, c, r);
                py::object o = py::none();
                if (auto* i = std::get_if<int64_t>(&v)) o = py::int_(*i);
                else if (auto* d = std::get_if<double>(&v)) o = py::float_(*d);
                else if (auto* b = std::get_if<bool>(&v)) o = py::bool_(*b);
                else if (!null) o = py::str(duckText(v));
                col.objects.append(o);
            }
        }
    }
}

template <typename T>
py::array numbers(const std::vector<T>& v) {
    // Given no owner for the pointer, pybind11 copies the values, so the array does not depend on
    // the vector.
    return py::array_t<T>(static_cast<py::ssize_t>(v.size()), v.data());
}

// Turns a fully read column into its Python form. In list form a missing integer, flag or text is
// None; in array form it is NaN or NaT. List form may still return a numpy array when no None is
// needed, which toList converts. It may move col.objects out, so call it once per column.
py::object finish(Column& col, bool listForm) {
    py::module_ np = py::module_::import("numpy");
    switch (col.type) {
        case DUCKDB_TYPE_BOOLEAN: {
            // A numpy bool array has no room for a missing value, so it is used only when there is
            // none; otherwise the cells become Python objects.
            if (!col.anyNull && !listForm) {
                py::array_t<bool> a(static_cast<py::ssize_t>(col.flags.size()));
                for (size_t i = 0; i < col.flags.size(); ++i) a.mutable_at(i) = col.flags[i] != 0;
                return a;
            }
            py::list out;
            for (size_t i = 0; i < col.flags.size(); ++i)
                out.append(col.valid[i] ? py::object(py::bool_(col.flags[i] != 0))
                                        : (listForm ? py::object(py::none()) : py::object(py::float_(NAN))));
            if (listForm) return out;
            return np.attr("array")(out, "dtype"_a = "object");
        }
        case DUCKDB_TYPE_FLOAT: case DUCKDB_TYPE_DOUBLE:
            return numbers(col.doubles);
        case DUCKDB_TYPE_UBIGINT: {
            // uint64 cannot hold NaN, so one missing cell turns the column into float64, which is
            // exact for whole numbers up to 2^53.
            if (!col.anyNull) return numbers(col.uints);
            std::vector<double> d(col.uints.size());
            for (size_t i = 0; i < d.size(); ++i) d[i] = col.valid[i] ? double(col.uints[i]) : NAN;
            return numbers(d);
        }
        case DUCKDB_TYPE_DATE: case DUCKDB_TYPE_TIMESTAMP: case DUCKDB_TYPE_TIMESTAMP_TZ:
            // The view reinterprets the same 64 bits without converting them, which is why
            // readChunk had to store nanoseconds and kNaT. Zoned timestamps come out as UTC
            // without a zone.
            return numbers(col.ints).attr("view")("datetime64[ns]");
        case DUCKDB_TYPE_VARCHAR:
            if (listForm) {
                for (size_t i = 0; i < col.objects.size(); ++i)
                    if (py::isinstance<py::float_>(col.objects[i])) col.objects[i] = py::none();
                return std::move(col.objects);
            }
            return np.attr("array")(col.objects, "dtype"_a = "object");
        default:
            break;
    }
    if (isSigned(col.type)) {
        // List form keeps the integers exact beside None, where the array form below has to go
        // through float64.
        if (listForm && col.anyNull) {
            py::list out;
            for (size_t i = 0; i < col.ints.size(); ++i)
                out.append(col.valid[i] ? py::object(py::int_(col.ints[i])) : py::object(py::none()));
            return out;
        }
        if (!col.anyNull) return numbers(col.ints);
        // For example 1, missing, 3 becomes 1.0, NaN, 3.0.
        std::vector<double> d(col.ints.size());
        for (size_t i = 0; i < d.size(); ++i) d[i] = col.valid[i] ? double(col.ints[i]) : NAN;
        return numbers(d);
    }
    if (listForm) return std::move(col.objects);
    return np.attr("array")(col.objects, "dtype"_a = "object");
}

}  // namespace

// Reads the result to its end and builds a DataFrame. The row labels continue from firstLabel, so
// a page can keep its place in the whole: firstLabel 100 with 50 rows gives labels 100 to 149.
py::object toPandas(DuckResult& result, const std::vector<std::string>& names, int64_t firstLabel) {
    idx_t n = result.columnCount();
    std::vector<Column> cols(n);
    for (idx_t c = 0; c < n; ++c) cols[c].type = result.columnType(c);
    int64_t rows = 0;
    while (DuckChunk* chunk = result.next()) {
        for (idx_t c = 0; c < n; ++c) readChunk(*chunk, c, cols[c]);
        rows += static_cast<int64_t>(chunk->size());
    }
    py::module_ pd = py::module_::import("pandas");
    py::dict data;
    py::list columns;
    // Stops at the shorter of the two lists, so a column without a name is read but not shown.
    for (idx_t c = 0; c < n && c < names.size(); ++c) {
        data[py::str(names[c])] = finish(cols[c], false);
        columns.append(py::str(names[c]));
    }
    py::object index = pd.attr("RangeIndex")(firstLabel, firstLabel + rows);
    return pd.attr("DataFrame")(data, "index"_a = index, "columns"_a = columns);
}

// Takes column 0 only and uses up the result, which must have at least one column. finish returns
// either a ready list or an array, and the array's tolist() gives the plain Python values.
py::list toList(DuckResult& result) {
    Column col;
    col.type = result.columnType(0);
    while (DuckChunk* chunk = result.next()) readChunk(*chunk, 0, col);
    py::object values = finish(col, true);
    if (py::isinstance<py::list>(values)) return values;
    return values.attr("tolist")();
}

namespace {

// Chosen once per column by classify; it fixes both the SQL type and how appendValue reads the
// array. Flag, Whole and Number may come as a typed array or as objects, Time is always int64
// microseconds and Text always objects.
enum class Kind { Flag, Whole, Number, Text, Time };

// How a pandas column is stored, and its values as a numpy array.
std::pair<Kind, py::array> classify(const py::handle& series) {
    py::module_ np = py::module_::import("numpy");
    py::module_ pd = py::module_::import("pandas");
    py::object s = py::reinterpret_borrow<py::object>(series);
    py::object dtype = s.attr("dtype");
    std::string kind = py::str(dtype.attr("kind"));
    // A categorical column is unpacked to its values, so that the inference at the end judges
    // these and not the category type.
    if (py::str(dtype).cast<std::string>() == "category") {
        s = s.attr("astype")("object");
        kind = "O";
    }
    if (kind == "b") {
        // pandas' flag type with missing values holds them as its own NA
        if (py::hasattr(s, "hasnans") && s.attr("hasnans").cast<bool>())
            return {Kind::Flag, np.attr("asarray")(s, "dtype"_a = "object")};
        return {Kind::Flag, np.attr("asarray")(s, "dtype"_a = "bool")};
    }
    if (kind == "i" || kind == "u") {
        // Integers with missing values go through float64, where NaN can mark the gap, and are
        // therefore stored as DOUBLE.
        if (py::hasattr(s, "hasnans") && s.attr("hasnans").cast<bool>())
            return {Kind::Number, np.attr("asarray")(s.attr("astype")("float64"), "dtype"_a = "float64")};
        return {Kind::Whole, np.attr("asarray")(s.attr("astype")("int64"), "dtype"_a = "int64")};
    }
    if (kind == "f") return {Kind::Number, np.attr("asarray")(s, "dtype"_a = "float64")};
    if (kind == "M") {
        py::object naive = s;
        // Removing the zone with tz_localize(None) keeps the local clock time: 12:00+02:00 is
        // stored as 12:00, not as 10:00.
        if (py::hasattr(s, "dt") && !s.attr("dt").attr("tz").is_none()) naive = s.attr("dt").attr("tz_localize")(py::none());
        // Brought to microseconds, DuckDB's TIMESTAMP unit. NaT keeps its smallest-int64 value
        // through the view, and appendValue looks for it.
        return {Kind::Time, np.attr("asarray")(naive, "dtype"_a = "datetime64[us]").attr("view")("int64")};
    }
    py::object values = np.attr("asarray")(s, "dtype"_a = "object");
    // Object columns are judged by their values, with missing ones left out: 1, None, 3 is
    // "integer" and 1, 2.5 is "mixed-integer-float". A mix such as 1 and "a", or a column of
    // nothing but missing values, falls through to Text.
    std::string inferred = py::str(pd.attr("api").attr("types").attr("infer_dtype")(values, "skipna"_a = true));
    if (inferred == "boolean") return {Kind::Flag, values};
    if (inferred == "integer") return {Kind::Whole, values};
    if (inferred == "floating" || inferred == "mixed-integer-float" || inferred == "decimal") return {Kind::Number, values};
    return {Kind::Text, values};
}

const char* sqlOf(Kind k) {
    switch (k) {
        case Kind::Flag: return "BOOLEAN";
        case Kind::Whole: return "BIGINT";
        case Kind::Number: return "DOUBLE";
        case Kind::Time: return "TIMESTAMP";
        default: return "VARCHAR";
    }
}

// The cheap tests come first, since this runs for each object cell; pandas.isna is left for values
// such as pd.NA and NaT. For a list or an array isna answers with an array, not a bool, and such a
// value counts as present.
bool missing(const py::handle& v) {
    if (v.is_none()) return true;
    if (PyFloat_Check(v.ptr())) return std::isnan(PyFloat_AsDouble(v.ptr()));
    static py::object isna = py::module_::import("pandas").attr("isna");
    if (py::isinstance<py::str>(v)) return false;
    py::object r = isna(v);
    return py::isinstance<py::bool_>(r) && r.cast<bool>();
}

// Appends row i of one column with exactly one appender call, a value or a null. That one call per
// cell keeps the row in step with the table's columns. The dtype is tested because classify can
// return the same Kind as a typed or as an object array.
void appendValue(DuckDatabase::Appender& app, Kind k, const py::array& a, py::ssize_t i) {
    switch (k) {
        case Kind::Flag:
            if (a.dtype().kind() == 'b') app.flag(static_cast<const bool*>(a.data())[i]);
            else {
                py::handle v = static_cast<PyObject* const*>(a.data())[i];
                if (missing(v)) app.null();
                else app.flag(PyObject_IsTrue(v.ptr()) == 1);
            }
            return;
        case Kind::Whole:
            if (a.dtype().kind() != 'O') app.whole(static_cast<const int64_t*>(a.data())[i]);
            else {
                py::handle v = static_cast<PyObject* const*>(a.data())[i];
                if (missing(v)) app.null();
                else app.whole(v.cast<int64_t>());
            }
            return;
        case Kind::Number: {
            double d;
            if (a.dtype().kind() == 'f') d = static_cast<const double*>(a.data())[i];
            else {
                py::handle v = static_cast<PyObject* const*>(a.data())[i];
                // py::float_ converts as Python's float() does, so Decimal and int objects are
                // accepted as well.
                d = missing(v) ? NAN : py::float_(py::reinterpret_borrow<py::object>(v)).cast<double>();
            }
            // NaN and a missing value are not told apart: both become NULL.
            if (std::isnan(d)) app.null();
            else app.number(d);
            return;
        }
        case Kind::Time: {
            int64_t t = static_cast<const int64_t*>(a.data())[i];
            if (t == kNaT) app.null();
            else app.timestamp(t);
            return;
        }
        case Kind::Text: {
            py::handle v = static_cast<PyObject* const*>(a.data())[i];
            if (missing(v)) {
                app.null();
                return;
            }
            // Values that are no text are stored as str() gives them. The UTF-8 pointer taken
            // below belongs to s, so s must live until app.text() has returned.
            py::str s = py::isinstance<py::str>(v) ? py::reinterpret_borrow<py::str>(v) : py::str(v);
            Py_ssize_t len = 0;
            const char* u = PyUnicode_AsUTF8AndSize(s.ptr(), &len);
            // A text with a lone surrogate has no UTF-8 form; the conversion then leaves a Python
            // error pending, which is passed on.
            if (!u) throw py::error_already_set();
            app.text(std::string_view(u, static_cast<size_t>(len)));
            return;
        }
    }
}

// Creates a table with columns c0, c1 and so on, fills it and wraps it in a frame. The given names
// become the frame's names only, so odd or repeated labels never reach the SQL.
DuckFrame build(const std::vector<std::string>& names, const std::vector<py::object>& columns) {
    DuckDatabase& db = DuckDatabase::shared();
    std::vector<std::pair<Kind, py::array>> parts;
    // All columns are classified before the table exists, so a failure here leaves nothing to
    // drop.
    for (const auto& c : columns) parts.push_back(classify(c));
    py::ssize_t rows = columns.empty() ? 0 : static_cast<py::ssize_t>(py::len(columns[0]));
    std::string table = duckNewTableName();
    std::string create = "CREATE TABLE " + sqlIdent(table) + " (";
    for (size_t i = 0; i < parts.size(); ++i)
        create += (i ? ", c" : "c") + std::to_string(i) + " " + sqlOf(parts[i].first);
    // SQL allows no table without columns, so an empty frame gets a placeholder, which select({})
    // leaves out again below.
    if (parts.empty()) create += "c0 VARCHAR";
    db.execute(create + ")");
    try {
        if (!parts.empty()) {
            // The appender's scope ends before the catch block runs, so it is gone when the table
            // is dropped. close() is called inside the try so that an error while writing the last
            // rows also leads to the drop.
            DuckDatabase::Appender app(db, table);
            for (py::ssize_t r = 0; r < rows; ++r) {
                for (auto& [kind, values] : parts) appendValue(app, kind, values, r);
                app.endRow();
            }
            app.close();
        }
    } catch (...) {
        db.execute("DROP TABLE IF EXISTS " + sqlIdent(table));
        throw;
    }
    // Ownership starts only once the table is complete; up to here the catch block is what removes
    // it.
    auto t = DuckTable::owned(table);
    if (parts.empty()) return DuckFrame(t, {"__empty"}).select({});
    return DuckFrame(t, names);
}

}  // namespace

// Collects labels and columns for build; the frame's index is not stored.
DuckFrame fromPandas(const py::handle& frame) {
    std::vector<std::string> names;
    std::vector<py::object> columns;
    py::object df = py::reinterpret_borrow<py::object>(frame);
    py::list labels = py::list(df.attr("columns"));
    py::object iloc = df.attr("iloc");
    for (size_t i = 0; i < labels.size(); ++i) {
        // Labels need not be texts: the number 2024 becomes "2024".
        names.push_back(py::str(labels[i]));
        // Taken by position, because looking up a label that occurs twice would give a frame
        // instead of a series.
        columns.push_back(iloc[py::make_tuple(py::slice(py::none(), py::none(), py::none()), py::int_(i))]);
    }
    return build(names, columns);
}

// Stores a single column named "value". A Series keeps its dtype; any other iterable is listed
// first and pandas chooses the dtype.
DuckFrame fromValues(const py::handle& values) {
    py::module_ pd = py::module_::import("pandas");
    py::object series = py::isinstance(values, pd.attr("Series"))
                            ? py::reinterpret_borrow<py::object>(values)
                            : pd.attr("Series")(py::list(py::reinterpret_borrow<py::object>(values)));
    return build({"value"}, {series});
}

}  // namespace duckpandas

// ---------------------------------------------------------------- columns shown as a view

namespace duckpandas {
namespace columnview {

// The Arrow C data interface, as DuckDB's Arrow scan reads it: a stream of
// record batches, each a structure with one child array per column.
struct ArrowSchema {
    // The order and types of the fields in these three structures are the binary interface DuckDB
    // reads, so they must not be changed or reordered.
    const char* format;
    const char* name;
    const char* metadata;
    int64_t flags;
    int64_t n_children;
    ArrowSchema** children;
    ArrowSchema* dictionary;
    // Called by the consumer when it is done. Setting it to null marks the structure as released.
    void (*release)(ArrowSchema*);
    void* private_data;
};

struct ArrowArray {
    int64_t length;
    int64_t null_count;
    // Counted in rows, not bytes, and applied by the reader to the buffers, validity bits
    // included.
    int64_t offset;
    int64_t n_buffers;
    int64_t n_children;
    const void** buffers;
    ArrowArray** children;
    ArrowArray* dictionary;
    void (*release)(ArrowArray*);
    void* private_data;
};

struct ArrowArrayStream {
    int (*get_schema)(ArrowArrayStream*, ArrowSchema*);
    // Returns 0 with a structure whose release is null at the end of the rows, and a nonzero errno
    // value on failure.
    int (*get_next)(ArrowArrayStream*, ArrowArray*);
    const char* (*get_last_error)(ArrowArrayStream*);
    void (*release)(ArrowArrayStream*);
    void* private_data;
};

// Arrow's flag bit for a field that may hold nulls; schemaOf sets it on every column, with gaps or
// without.
constexpr int64_t kNullable = 2;
// Rows per batch: one row group of the Parquet writer each.
constexpr int64_t kBatchRows = 122880;
// Texts longer than 12 bytes are kept in blocks of this size.
constexpr size_t kBlockBytes = size_t(16) << 20;

// The type words of mycore/DuckArrays.h and their Arrow formats.
struct Format {
    // The word is what callers pass, the format what DuckDB is told. Where dtype is an integer and
    // the format a time, the numbers must already be in the format's unit.
    const char* word;
    const char* format;
    const char* dtype;  // numpy dtype of the values; nullptr: objects
};

constexpr Format kFormats[] = {
    {"bool", "b", "bool"},          {"int8", "c", "int8"},           {"int16", "s", "int16"},
    {"int32", "i", "int32"},        {"int64", "l", "int64"},         {"uint8", "C", "uint8"},
    {"uint16", "S", "uint16"},      {"uint32", "I", "uint32"},       {"uint64", "L", "uint64"},
    {"float32", "f", "float32"},    {"float64", "g", "float64"},     {"str", "vu", nullptr},
    {"bytes", "vz", nullptr},       {"timestamp_ns", "tsn:", "int64"}, {"timestamp_us", "tsu:", "int64"},
    {"timestamp_ms", "tsm:", "int64"}, {"timestamp_s", "tss:", "int64"}, {"timestamptz_us", "tsu:UTC", "int64"},
    {"date", "tdD", "int32"},
};

const Format& formatOf(const std::string& word) {
    // An unknown word throws here, before threads are started or a view is made.
    for (const Format& f : kFormats)
        if (word == f.word) return f;
    throw std::invalid_argument("no column type " + word);
}

// A text as a string view: its length, then the text itself when it has at
// most 12 bytes, else its first 4 bytes, the block it is in and where.
struct View {
    int32_t length;
    char bytes[12];
};
// The vector of views is handed over as a raw buffer of 16-byte entries, so padding would shift
// every entry after the first.
static_assert(sizeof(View) == 16);

// A column's input together with what prepare() makes of it. data and gaps point into the arrays
// held by keepValues and keepMissing, and batches point into the vectors, so none of these may
// change once the stream is being read.
struct Column {
    std::string name;   // c0, c1, ...
    std::string label;  // the name messages give
    const Format* format = nullptr;
    py::object keepValues, keepMissing;
    // For "str" and "bytes" this is an array of object pointers, otherwise the plain values.
    const char* data = nullptr;
    // Null without a mask; true means the row is missing, the opposite of a validity bit.
    const bool* gaps = nullptr;
    int64_t rows = 0;
    // made by prepare()
    std::vector<uint8_t> validity;  // bit set: the row has a value; empty: every row has one
    std::vector<uint8_t> flags;     // "bool" values, one bit each
    std::vector<View> views;        // "str" and "bytes"
    std::vector<std::unique_ptr<char[]>> blocks;
    // Bytes used in each block, also passed to DuckDB as the column's last buffer. stored() takes
    // the last entry as the next free offset.
    std::vector<int64_t> blockSizes;
    size_t blockCapacity = 0;
    // what prepare() found wrong
    int64_t badRow = -1;
    // The preparing threads cannot raise Python errors, so they leave their findings in these
    // fields and withColumnsView reports them. Rows count from 0, and -1 means nothing was found.
    int64_t surrogateRow = -1;
    bool unready = false;
    std::string error;
};

// The text's UTF-8 bytes; false for a text holding a lone surrogate, which
// has none (and which no reader of the file would take).
template <typename Unit>
bool utf8Of(const Unit* units, Py_ssize_t length, std::string& out) {
    out.clear();
    // Three bytes cover any unit up to 0xFFFF; characters above need four, and the string then
    // grows by itself.
    out.reserve(static_cast<size_t>(length) * 3);
    for (Py_ssize_t i = 0; i < length; ++i) {
        const uint32_t ch = units[i];
        // Python keeps whole code points even in 2-byte texts, so a surrogate here is never half
        // of a valid pair.
        if (ch >= 0xD800 && ch <= 0xDFFF) return false;
        utf8::append(out, ch);
    }
    return true;
}

// Views of a column's texts. Runs without the interpreter's lock on a thread
// of its own: it only reads the (unchanging) text objects the column holds,
// while the thread that holds the lock waits for it.
class ViewMaker {
public:
    explicit ViewMaker(Column& c) : c_(c) {}

    // Makes one view per row, trying the cheapest way first: inline, plain copy, the view of an
    // object met earlier, and last conversion to UTF-8. It stops at the first row it cannot handle
    // and leaves the reason in the column.
    void run() {
        // Rows with a gap keep this zeroed view, an empty text; the validity bit is what makes
        // them missing.
        c_.views.assign(static_cast<size_t>(c_.rows), View{});
        auto* const* cells = reinterpret_cast<PyObject* const*>(c_.data);
        const bool text = c_.format->dtype == nullptr && std::strcmp(c_.format->word, "str") == 0;
        for (int64_t r = 0; r < c_.rows; ++r) {
            // Tested before the object is touched, so a missing row may hold None or any other
            // object.
            if (c_.gaps && c_.gaps[r]) continue;
            PyObject* o = cells[r];
            const char* p = nullptr;
            size_t n = 0;
            bool plain = true;  // bytes that are the text's UTF-8 as they are
            if (text) {
                if (!PyUnicode_Check(o)) {
                    c_.badRow = r;
                    return;
                }
                // Making an old-form text ready needs the interpreter, which must not be called
                // here. The column is given up for now and withColumnsView prepares it again.
                if (!PyUnicode_IS_READY(o)) {
                    c_.unready = true;
                    return;
                }
                // ASCII is already valid UTF-8, so the object's own bytes can be used without
                // conversion.
                if (PyUnicode_IS_COMPACT_ASCII(o)) {
                    p = static_cast<const char*>(PyUnicode_DATA(o));
                    n = static_cast<size_t>(PyUnicode_GET_LENGTH(o));
                } else {
                    plain = false;
                }
            } else {
                if (!PyBytes_Check(o)) {
                    c_.badRow = r;
                    return;
                }
                p = PyBytes_AS_STRING(o);
                n = static_cast<size_t>(PyBytes_GET_SIZE(o));
            }
            if (plain && n <= 12) {
                c_.views[r] = inlined(p, n);
                continue;
            }
            // a short text is copied sooner than looked up
            if (plain && n <= kCopiedBytes) {
                c_.views[r] = stored(p, n);
                continue;
            }
            // the same object met before: its view again
            if (const View* seen = find(o)) {
                // The view is copied at once, since find() points into slots_, which remember()
                // may replace when the table grows.
                c_.views[r] = *seen;
                continue;
            }
            if (!plain) {
                const void* units = PyUnicode_DATA(o);
                const Py_ssize_t length = PyUnicode_GET_LENGTH(o);
                bool valid = true;
                switch (PyUnicode_KIND(o)) {
                    case PyUnicode_1BYTE_KIND: valid = utf8Of(static_cast<const Py_UCS1*>(units), length, scratch_); break;
                    case PyUnicode_2BYTE_KIND: valid = utf8Of(static_cast<const Py_UCS2*>(units), length, scratch_); break;
                    default: valid = utf8Of(static_cast<const Py_UCS4*>(units), length, scratch_); break;
                }
                if (!valid) {
                    c_.surrogateRow = r;
                    return;
                }
                // scratch_ is overwritten by the next conversion; that is fine because inlined()
                // and stored() copy the bytes before the loop goes on.
                p = scratch_.data();
                n = scratch_.size();
            }
            if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
                c_.error = "the column '" + c_.label + "' holds a text longer than 2 GB";
                return;
            }
            // The byte length decides, not the character count: five characters of three bytes
            // each make 15 bytes and go into a block.
            const View v = n <= 12 ? inlined(p, n) : stored(p, n);
            c_.views[r] = v;
            remember(o, v);
        }
    }

private:
    struct Slot {
        // Compared by address only. That is sound because the column's array keeps the objects
        // alive, so no address can be reused during the run.
        const PyObject* key;  // null: free
        View view;
    };
    Column& c_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
    int64_t hits_ = 0, misses_ = 0;
    std::string scratch_;
    // a column whose objects are mostly new is no longer looked up once the
    // table is large
    static constexpr size_t kMaxSlots = size_t(1) << 20;
    // UTF-8 texts up to this length are copied without looking for their object
    static constexpr size_t kCopiedBytes = 64;

    // The lowest four bits of an object's address say little, so they are dropped, and the odd
    // multiplier spreads the rest over the table.
    static size_t hashOf(const PyObject* o) {
        auto x = reinterpret_cast<uintptr_t>(o) >> 4;
        return static_cast<size_t>(x * 0x9E3779B97F4A7C15ull);
    }

    // Below the limit lookups always run. At the limit they go on only while hits keep up with
    // misses; once they fall behind, find() stops counting and lookups stay off for the column.
    bool looking() const { return used_ < kMaxSlots || hits_ >= misses_; }

    const View* find(const PyObject* o) {
        if (slots_.empty() || !looking()) return nullptr;
        // The table size is a power of two, so the mask replaces a division. The probe always
        // ends, because remember() keeps at least half of the slots free.
        const size_t mask = slots_.size() - 1;
        for (size_t i = hashOf(o) & mask;; i = (i + 1) & mask) {
            if (!slots_[i].key) break;
            if (slots_[i].key == o) {
                ++hits_;
                return &slots_[i].view;
            }
        }
        ++misses_;
        return nullptr;
    }

    void remember(const PyObject* o, const View& v) {
        // The limit counts entries, not slots, so the table itself grows to at most twice as many
        // slots. It also covers the case where find() returned without searching: then the table
        // is full and no key can be added twice.
        if (used_ >= kMaxSlots) return;
        // With 1,024 slots the 513th entry makes 1,026 > 1,024 and doubles the table. Entries are
        // placed anew because the mask has changed.
        if ((used_ + 1) * 2 > slots_.size()) {
            std::vector<Slot> old(std::max<size_t>(slots_.size() * 2, 1024), Slot{nullptr, View{}});
            old.swap(slots_);
            const size_t mask = slots_.size() - 1;
            for (const Slot& s : old) {
                if (!s.key) continue;
                size_t i = hashOf(s.key) & mask;
                while (slots_[i].key) i = (i + 1) & mask;
                slots_[i] = s;
            }
        }
        const size_t mask = slots_.size() - 1;
        size_t i = hashOf(o) & mask;
        while (slots_[i].key) i = (i + 1) & mask;
        slots_[i] = Slot{o, v};
        ++used_;
    }

    // For at most 12 bytes. The view starts zeroed because Arrow wants the unused bytes to be
    // zero.
    static View inlined(const char* p, size_t n) {
        View v{};
        v.length = static_cast<int32_t>(n);
        if (n) std::memcpy(v.bytes, p, n);
        return v;
    }

    // For texts longer than 12 bytes, so the 4-byte prefix always exists. With 100 bytes used in
    // the current block, a text of 30 gets offset 100 and the block then counts 130.
    View stored(const char* p, size_t n) {
        if (c_.blocks.empty() || static_cast<size_t>(c_.blockSizes.back()) + n > c_.blockCapacity) {
            // A text larger than the usual block gets a block of its own size. Since n is at most
            // the int32 maximum, every offset fits an int32. Older blocks never move: the vector
            // holds only their pointers.
            c_.blockCapacity = std::max(kBlockBytes, n);
            c_.blocks.emplace_back(new char[c_.blockCapacity]);
            c_.blockSizes.push_back(0);
        }
        const auto block = static_cast<int32_t>(c_.blocks.size() - 1);
        const auto offset = static_cast<int32_t>(c_.blockSizes.back());
        std::memcpy(c_.blocks.back().get() + offset, p, n);
        c_.blockSizes.back() += static_cast<int64_t>(n);
        View v{};
        v.length = static_cast<int32_t>(n);
        std::memcpy(v.bytes, p, 4);
        std::memcpy(v.bytes + 4, &block, 4);
        std::memcpy(v.bytes + 8, &offset, 4);
        return v;
    }
};

// Everything a column needs before DuckDB reads it; no interpreter calls.
void prepare(Column& c) {
    // Nothing may be thrown out of here, because an exception leaving a std::thread ends the
    // process; the message is kept for the calling thread.
    try {
        if (c.gaps) {
            // One bit per row, lowest bit first: 10 rows take 2 bytes, and row 10 would be byte 1,
            // bit 2.
            c.validity.assign(static_cast<size_t>((c.rows + 7) / 8), 0);
            bool any = false;
            for (int64_t r = 0; r < c.rows; ++r) {
                if (c.gaps[r])
                    any = true;
                else
                    c.validity[static_cast<size_t>(r >> 3)] |= static_cast<uint8_t>(1u << (r & 7));
            }
            // An empty vector tells nextBatch that there is no mask to pass and that the null
            // count is 0.
            if (!any) c.validity.clear();
        }
        if (c.format->dtype && std::strcmp(c.format->word, "bool") == 0) {
            // numpy keeps a bool in a byte and Arrow in a bit, so this is the one plain type that
            // cannot be passed on as it is.
            c.flags.assign(static_cast<size_t>((c.rows + 7) / 8), 0);
            for (int64_t r = 0; r < c.rows; ++r)
                if (c.data[r]) c.flags[static_cast<size_t>(r >> 3)] |= static_cast<uint8_t>(1u << (r & 7));
        }
        if (!c.format->dtype) ViewMaker(c).run();
    } catch (const std::exception& e) {
        c.error = e.what();
    }
}

// All that the stream callbacks reach through private_data. DuckDB is given the address of the
// stream inside it, so the object must stay in place, which the shared pointer ensures.
struct State {
    ArrowArrayStream stream{};
    std::vector<Column> columns;
    int64_t rows = 0;
    std::mutex mutex;
    // First row not yet handed out, guarded by the mutex. It only moves forward, so the stream
    // gives its rows once.
    int64_t next = 0;
    std::string lastError;
    // Lets nextBatch take a shared reference from a raw pointer; held weakly, since a strong one
    // would keep the state alive for ever.
    std::weak_ptr<State> self;
};

// Owns the pointer arrays an ArrowArray refers to, and lives from nextBatch until releaseBatch.
// keep holds the state, and with it the column buffers, as long as DuckDB has the batch.
struct Batch {
    std::shared_ptr<State> keep;
    std::vector<ArrowArray> children;
    std::vector<ArrowArray*> childPointers;
    std::vector<std::vector<const void*>> buffers;
    // The only buffer of the outer structure, its validity; null means that no row is missing as a
    // whole.
    const void* top[1] = {nullptr};
};

struct SchemaHolder {
    std::vector<ArrowSchema> children;
    std::vector<ArrowSchema*> childPointers;
};

// Passed for a text column without any block, so that the sizes buffer is still a real pointer.
const int64_t kNoBlockSizes[1] = {0};

// Children lie inside the parent's holder, so they are only marked; the parent's release frees the
// memory.
void releaseChildSchema(ArrowSchema* s) { s->release = nullptr; }

void releaseSchema(ArrowSchema* s) {
    delete static_cast<SchemaHolder*>(s->private_data);
    s->release = nullptr;
}

void releaseChildArray(ArrowArray* a) { a->release = nullptr; }

void releaseBatch(ArrowArray* a) {
    // May also drop the last reference to the state.
    delete static_cast<Batch*>(a->private_data);
    a->release = nullptr;
}

State& stateOf(ArrowArrayStream* s) { return *static_cast<State*>(s->private_data); }

int schemaOf(ArrowArrayStream* s, ArrowSchema* out) {
    State& st = stateOf(s);
    try {
        auto holder = std::make_unique<SchemaHolder>();
        // Sized once before addresses are taken; growing the vector later would leave
        // childPointers dangling.
        holder->children.resize(st.columns.size());
        for (size_t c = 0; c < st.columns.size(); ++c) {
            holder->children[c] = ArrowSchema{st.columns[c].format->format, st.columns[c].name.c_str(), nullptr,
                                              kNullable, 0, nullptr, nullptr, releaseChildSchema, nullptr};
            holder->childPointers.push_back(&holder->children[c]);
        }
        *out = ArrowSchema{"+s", "", nullptr, 0, static_cast<int64_t>(st.columns.size()),
                           holder->childPointers.data(), nullptr, releaseSchema, holder.get()};
        // Ownership passes to releaseSchema only after the output is filled; on an exception
        // before this the unique_ptr still frees the holder.
        holder.release();
        return 0;
    } catch (const std::exception& e) {
        st.lastError = e.what();
        // A C++ exception must not cross the C interface, so it becomes an error code, with the
        // text kept for lastErrorOf.
        return ENOMEM;
    }
}

// Cuts the next range of rows without copying any values. 300,000 rows give batches of 122,880,
// 122,880 and 54,240, and then a released array that marks the end. The lock makes reading and
// advancing st.next one step.
int nextBatch(ArrowArrayStream* s, ArrowArray* out) {
    State& st = stateOf(s);
    std::lock_guard<std::mutex> lock(st.mutex);
    try {
        if (st.next >= st.rows) {
            *out = ArrowArray{};
            out->release = nullptr;
            return 0;
        }
        const int64_t at = st.next, length = std::min(kBatchRows, st.rows - st.next);
        auto batch = std::make_unique<Batch>();
        batch->keep = st.self.lock();
        const size_t n = st.columns.size();
        batch->children.resize(n);
        batch->buffers.resize(n);
        for (size_t c = 0; c < n; ++c) {
            const Column& col = st.columns[c];
            std::vector<const void*>& b = batch->buffers[c];
            // Arrow fixes the buffer order: validity first, then values. For texts it is validity,
            // views, each block and the block sizes, so a column with two blocks has five buffers.
            b.push_back(col.validity.empty() ? nullptr : col.validity.data());
            if (!col.format->dtype) {
                b.push_back(col.views.data());
                for (const auto& block : col.blocks) b.push_back(block.get());
                b.push_back(col.blockSizes.empty() ? kNoBlockSizes : col.blockSizes.data());
            } else {
                b.push_back(col.flags.empty() ? static_cast<const void*>(col.data) : col.flags.data());
            }
            // Buffers always start at row 0 of the column and the offset picks the batch, since a
            // pointer could not start in the middle of a byte of bits. A null count of -1 means
            // not counted. b.data() is taken only now, after the last push_back.
            batch->children[c] = ArrowArray{length, col.validity.empty() ? 0 : -1, at, static_cast<int64_t>(b.size()),
                                            0, b.data(), nullptr, nullptr, releaseChildArray, nullptr};
            batch->childPointers.push_back(&batch->children[c]);
        }
        *out = ArrowArray{length, 0, 0, 1, static_cast<int64_t>(n), batch->top, batch->childPointers.data(),
                          nullptr, releaseBatch, batch.get()};
        batch.release();
        // Advanced only when the batch is complete, so a failure does not skip rows.
        st.next += length;
        return 0;
    } catch (const std::exception& e) {
        st.lastError = e.what();
        return ENOMEM;
    }
}

// The pointer is good only until lastError changes or the state is gone.
const char* lastErrorOf(ArrowArrayStream* s) { return stateOf(s).lastError.c_str(); }

// DuckDB may release the stream when its scan ends; the state stays ours.
void releaseStream(ArrowArrayStream* s) { s->release = nullptr; }

}  // namespace columnview

// Shows the columns as a view named c0, c1 and so on, calls run with the view's name and drops the
// view. Each item is a tuple of type word, values and a mask or None; labels serve the error
// messages only. The caller must hold the interpreter's lock, and run should read the view once,
// as the stream does not start over.
void withColumnsView(const py::handle& columns, const std::vector<std::string>& labels,
                     const std::function<void(const std::string& view)>& run) {
    namespace cv = columnview;
    auto state = std::make_shared<cv::State>();
    state->self = state;
    py::object ascontiguous = py::module_::import("numpy").attr("ascontiguousarray");
    int64_t rows = -1;
    for (py::handle item : columns) {
        py::tuple t = py::reinterpret_borrow<py::tuple>(item);
        cv::Column c;
        c.name = "c" + std::to_string(state->columns.size());
        c.label = state->columns.size() < labels.size() ? labels[state->columns.size()] : c.name;
        c.format = &cv::formatOf(t[0].cast<std::string>());
        // The values are later read through a bare pointer, so they must be contiguous and of the
        // exact dtype. The result may be a new array, which keepValues keeps alive.
        c.keepValues = ascontiguous(t[1], "dtype"_a = c.format->dtype ? c.format->dtype : "object");
        c.data = static_cast<const char*>(py::array(c.keepValues).data());
        c.rows = static_cast<int64_t>(py::len(c.keepValues));
        if (!t[2].is_none()) {
            c.keepMissing = ascontiguous(t[2], "dtype"_a = "bool");
            c.gaps = static_cast<const bool*>(py::array(c.keepMissing).data());
            if (static_cast<int64_t>(py::len(c.keepMissing)) != c.rows)
                throw std::invalid_argument("a mask of another length");
        }
        if (rows >= 0 && c.rows != rows) throw std::invalid_argument("columns of different lengths");
        rows = c.rows;
        // Moving the column leaves data and gaps valid, as they point into the numpy arrays and
        // not into the column.
        state->columns.push_back(std::move(c));
    }
    // rows is still -1 when there was no column.
    state->rows = std::max<int64_t>(rows, 0);

    // Each column made ready on a thread (texts take the time); this thread
    // takes part and holds the interpreter's lock, so nothing changes the
    // objects meanwhile.
    std::vector<cv::Column>& cols = state->columns;
    // Each increment hands out one index, so every column is prepared by exactly one thread and
    // the columns need no lock.
    std::atomic<size_t> nextColumn{0};
    auto work = [&] {
        for (size_t c; (c = nextColumn++) < cols.size();) cv::prepare(cols[c]);
    };
    // This thread counts as one worker: 10 columns on 4 cores make 3 helpers, 3 columns on 8 cores
    // make 2. hardware_concurrency() may answer 0, hence the lower bound of 1.
    const size_t helpers =
        std::min<size_t>(cols.size(), std::max(1u, std::thread::hardware_concurrency())) - (cols.empty() ? 0 : 1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();
    // The joins must come before the findings are read, and before cols and nextColumn, which the
    // threads use by reference, go out of scope.
    for (auto& t : threads) t.join();
    // Checked in column order, so with several bad columns the first is reported, whichever thread
    // finished first.
    for (cv::Column& c : cols) {
        if (c.unready) {
            // texts of an old form made ready by the interpreter first
            auto* const* cells = reinterpret_cast<PyObject* const*>(c.data);
            for (int64_t r = 0; r < c.rows; ++r)
                if (PyUnicode_Check(cells[r]) && PyUnicode_READY(cells[r]) < 0) throw py::error_already_set();
            c.unready = false;
            // The column is prepared again from row 0, this time on the calling thread, and its
            // findings are then checked like the others.
            cv::prepare(c);
        }
        if (c.badRow >= 0)
            throw std::invalid_argument("the column '" + c.label + "' holds a value that is no " +
                                        (std::strcmp(c.format->word, "str") == 0 ? "text" : "bytes"));
        if (c.surrogateRow >= 0)
            throw std::invalid_argument("the column '" + c.label + "' holds a text with a lone surrogate (row " +
                                        std::to_string(c.surrogateRow + 1) +
                                        "), which is no valid Unicode and which a Parquet file does not hold; "
                                        "nothing was written");
        if (!c.error.empty()) throw std::runtime_error(c.error);
    }

    // Filled in only after the columns are final. private_data is a raw pointer, so the local
    // state has to live until run has returned.
    state->stream = cv::ArrowArrayStream{cv::schemaOf, cv::nextBatch, cv::lastErrorOf, cv::releaseStream, state.get()};
    DuckDatabase& db = DuckDatabase::shared();
    const std::string view = db.newName("columns_view");
    if (duckdb_arrow_scan(db.connection(), view.c_str(), reinterpret_cast<duckdb_arrow_stream>(&state->stream)) !=
        DuckDBSuccess)
        throw DuckError("the columns cannot be shown to DuckDB: " + state->lastError);
    // Qualified with temp.main so that only the temporary view can be hit, not something of the
    // same name in another schema.
    const std::string drop = "DROP VIEW IF EXISTS temp.main." + sqlIdent(view);
    try {
        run(view);
    } catch (...) {
        // On failure the drop is handed to later() instead of being executed here, and the
        // exception from run goes on unchanged.
        db.later(drop);
        throw;
    }
    db.execute(drop);
}

}  // namespace duckpandas
