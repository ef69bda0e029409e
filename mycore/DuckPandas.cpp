#include "mycore/DuckPandas.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <limits>

#include "mycore/DuckDatabase.h"

using namespace pybind11::literals;

namespace duckpandas {
namespace {

constexpr int64_t kNaT = std::numeric_limits<int64_t>::min();

// One column being read.
struct Column {
    duckdb_type type;
    std::vector<int64_t> ints;
    std::vector<uint64_t> uints;
    std::vector<double> doubles;
    std::vector<uint8_t> flags;
    std::vector<uint8_t> valid;
    py::list objects;
    bool anyNull = false;
};

bool isSigned(duckdb_type t) {
    return t == DUCKDB_TYPE_TINYINT || t == DUCKDB_TYPE_SMALLINT || t == DUCKDB_TYPE_INTEGER ||
           t == DUCKDB_TYPE_BIGINT || t == DUCKDB_TYPE_UTINYINT || t == DUCKDB_TYPE_USMALLINT ||
           t == DUCKDB_TYPE_UINTEGER;
}

// Whole numbers of one column of a chunk appended as int64 (0 where missing).
template <typename T>
void appendWhole(const T* data, const uint64_t* valid, idx_t n, Column& col) {
    for (idx_t r = 0; r < n; ++r) {
        bool ok = !valid || duckdb_validity_row_is_valid(const_cast<uint64_t*>(valid), r);
        col.anyNull |= !ok;
        col.ints.push_back(ok ? static_cast<int64_t>(data[r]) : 0);
        col.valid.push_back(ok);
    }
}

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
                col.ints.push_back(null ? kNaT : int64_t(cell(duckdb_date{}, r).days) * 86400000000000LL);
                break;
            case DUCKDB_TYPE_TIMESTAMP:
            case DUCKDB_TYPE_TIMESTAMP_TZ:
                col.ints.push_back(null ? kNaT : cell(duckdb_timestamp{}, r).micros * 1000);
                break;
            case DUCKDB_TYPE_VARCHAR: {
                if (null) {
                    col.objects.append(py::float_(NAN));
                } else {
                    duckdb_string_t* s = static_cast<duckdb_string_t*>(const_cast<void*>(raw)) + r;
                    col.objects.append(py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
                        duckdb_string_t_data(s), static_cast<Py_ssize_t>(duckdb_string_t_length(*s)), "replace")));
                }
                break;
            }
            default: {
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
    return py::array_t<T>(static_cast<py::ssize_t>(v.size()), v.data());
}

py::object finish(Column& col, bool listForm) {
    py::module_ np = py::module_::import("numpy");
    switch (col.type) {
        case DUCKDB_TYPE_BOOLEAN: {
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
            if (!col.anyNull) return numbers(col.uints);
            std::vector<double> d(col.uints.size());
            for (size_t i = 0; i < d.size(); ++i) d[i] = col.valid[i] ? double(col.uints[i]) : NAN;
            return numbers(d);
        }
        case DUCKDB_TYPE_DATE: case DUCKDB_TYPE_TIMESTAMP: case DUCKDB_TYPE_TIMESTAMP_TZ:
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
        if (listForm && col.anyNull) {
            py::list out;
            for (size_t i = 0; i < col.ints.size(); ++i)
                out.append(col.valid[i] ? py::object(py::int_(col.ints[i])) : py::object(py::none()));
            return out;
        }
        if (!col.anyNull) return numbers(col.ints);
        std::vector<double> d(col.ints.size());
        for (size_t i = 0; i < d.size(); ++i) d[i] = col.valid[i] ? double(col.ints[i]) : NAN;
        return numbers(d);
    }
    if (listForm) return std::move(col.objects);
    return np.attr("array")(col.objects, "dtype"_a = "object");
}

}  // namespace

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
    for (idx_t c = 0; c < n && c < names.size(); ++c) {
        data[py::str(names[c])] = finish(cols[c], false);
        columns.append(py::str(names[c]));
    }
    py::object index = pd.attr("RangeIndex")(firstLabel, firstLabel + rows);
    return pd.attr("DataFrame")(data, "index"_a = index, "columns"_a = columns);
}

py::list toList(DuckResult& result) {
    Column col;
    col.type = result.columnType(0);
    while (DuckChunk* chunk = result.next()) readChunk(*chunk, 0, col);
    py::object values = finish(col, true);
    if (py::isinstance<py::list>(values)) return values;
    return values.attr("tolist")();
}

namespace {

enum class Kind { Flag, Whole, Number, Text, Time };

// How a pandas column is stored, and its values as a numpy array.
std::pair<Kind, py::array> classify(const py::handle& series) {
    py::module_ np = py::module_::import("numpy");
    py::module_ pd = py::module_::import("pandas");
    py::object s = py::reinterpret_borrow<py::object>(series);
    py::object dtype = s.attr("dtype");
    std::string kind = py::str(dtype.attr("kind"));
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
        if (py::hasattr(s, "hasnans") && s.attr("hasnans").cast<bool>())
            return {Kind::Number, np.attr("asarray")(s.attr("astype")("float64"), "dtype"_a = "float64")};
        return {Kind::Whole, np.attr("asarray")(s.attr("astype")("int64"), "dtype"_a = "int64")};
    }
    if (kind == "f") return {Kind::Number, np.attr("asarray")(s, "dtype"_a = "float64")};
    if (kind == "M") {
        py::object naive = s;
        if (py::hasattr(s, "dt") && !s.attr("dt").attr("tz").is_none()) naive = s.attr("dt").attr("tz_localize")(py::none());
        return {Kind::Time, np.attr("asarray")(naive, "dtype"_a = "datetime64[us]").attr("view")("int64")};
    }
    py::object values = np.attr("asarray")(s, "dtype"_a = "object");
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

bool missing(const py::handle& v) {
    if (v.is_none()) return true;
    if (PyFloat_Check(v.ptr())) return std::isnan(PyFloat_AsDouble(v.ptr()));
    static py::object isna = py::module_::import("pandas").attr("isna");
    if (py::isinstance<py::str>(v)) return false;
    py::object r = isna(v);
    return py::isinstance<py::bool_>(r) && r.cast<bool>();
}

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
                d = missing(v) ? NAN : py::float_(py::reinterpret_borrow<py::object>(v)).cast<double>();
            }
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
            py::str s = py::isinstance<py::str>(v) ? py::reinterpret_borrow<py::str>(v) : py::str(v);
            Py_ssize_t len = 0;
            const char* u = PyUnicode_AsUTF8AndSize(s.ptr(), &len);
            if (!u) throw py::error_already_set();
            app.text(std::string_view(u, static_cast<size_t>(len)));
            return;
        }
    }
}

DuckFrame build(const std::vector<std::string>& names, const std::vector<py::object>& columns) {
    DuckDatabase& db = DuckDatabase::shared();
    std::vector<std::pair<Kind, py::array>> parts;
    for (const auto& c : columns) parts.push_back(classify(c));
    py::ssize_t rows = columns.empty() ? 0 : static_cast<py::ssize_t>(py::len(columns[0]));
    std::string table = duckNewTableName();
    std::string create = "CREATE TABLE " + sqlIdent(table) + " (";
    for (size_t i = 0; i < parts.size(); ++i)
        create += (i ? ", c" : "c") + std::to_string(i) + " " + sqlOf(parts[i].first);
    if (parts.empty()) create += "c0 VARCHAR";
    db.execute(create + ")");
    try {
        if (!parts.empty()) {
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
    auto t = DuckTable::owned(table);
    if (parts.empty()) return DuckFrame(t, {"__empty"}).select({});
    return DuckFrame(t, names);
}

}  // namespace

DuckFrame fromPandas(const py::handle& frame) {
    std::vector<std::string> names;
    std::vector<py::object> columns;
    py::object df = py::reinterpret_borrow<py::object>(frame);
    py::list labels = py::list(df.attr("columns"));
    py::object iloc = df.attr("iloc");
    for (size_t i = 0; i < labels.size(); ++i) {
        names.push_back(py::str(labels[i]));
        columns.push_back(iloc[py::make_tuple(py::slice(py::none(), py::none(), py::none()), py::int_(i))]);
    }
    return build(names, columns);
}

DuckFrame fromValues(const py::handle& values) {
    py::module_ pd = py::module_::import("pandas");
    py::object series = py::isinstance(values, pd.attr("Series"))
                            ? py::reinterpret_borrow<py::object>(values)
                            : pd.attr("Series")(py::list(py::reinterpret_borrow<py::object>(values)));
    return build({"value"}, {series});
}

}  // namespace duckpandas
