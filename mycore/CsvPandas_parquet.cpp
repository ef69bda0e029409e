// Parquet, SPSS and Feather files of the in-memory engine (CsvPandas_formats.h).
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "mycore/CsvPandas_formats.h"
#include "mycore/DuckArrays.h"
#include "mycore/DuckChunkQueue.h"
#include "mycore/DuckDatabase.h"
#include "mycore/DuckPandas.h"
#include "mycore/DuckParquet.h"
#include "myutil/pyhost.h"

namespace pandasformats {
namespace {

py::object helper(const char* module, const char* name) { return pyhost::helperModule(module).attr(name); }

// The SQL that reads a column of a type without a type word as one that has
// it: exact numbers, 128-bit integers and unsigned ones as numbers, anything
// else (times of day, spans, lists, structures) as its text.
std::string readable(const std::string& column, duckdb_type type) {
    switch (type) {
        case DUCKDB_TYPE_DECIMAL:
        case DUCKDB_TYPE_HUGEINT:
        case DUCKDB_TYPE_UHUGEINT:
            return "CAST(" + column + " AS DOUBLE)";
        case DUCKDB_TYPE_BOOLEAN: case DUCKDB_TYPE_TINYINT: case DUCKDB_TYPE_SMALLINT: case DUCKDB_TYPE_INTEGER:
        case DUCKDB_TYPE_BIGINT: case DUCKDB_TYPE_UTINYINT: case DUCKDB_TYPE_USMALLINT: case DUCKDB_TYPE_UINTEGER:
        case DUCKDB_TYPE_UBIGINT: case DUCKDB_TYPE_FLOAT: case DUCKDB_TYPE_DOUBLE: case DUCKDB_TYPE_VARCHAR:
        case DUCKDB_TYPE_BLOB: case DUCKDB_TYPE_TIMESTAMP_NS: case DUCKDB_TYPE_TIMESTAMP: case DUCKDB_TYPE_TIMESTAMP_MS:
        case DUCKDB_TYPE_TIMESTAMP_S: case DUCKDB_TYPE_TIMESTAMP_TZ: case DUCKDB_TYPE_DATE:
            return column;
        default:
            return "CAST(" + column + " AS VARCHAR)";
    }
}

}  // namespace

namespace {

py::object readParquetFile(const std::string& path) {
    DuckDatabase& db = DuckDatabase::shared();
    const DuckParams file{path};
    const auto rows = std::get<int64_t>(db.query("SELECT count(*) FROM read_parquet(?)", file).scalar());
    py::dict kv;
    for (auto& row : db.query("SELECT key, value FROM parquet_kv_metadata(?)", file).all()) {
        // Keys and values are bytes; metadata that is no UTF-8 text is not ours.
        py::object key = py::reinterpret_steal<py::object>(
            PyUnicode_DecodeUTF8(duckText(row[0]).data(), static_cast<Py_ssize_t>(duckText(row[0]).size()), "replace"));
        const std::string value = duckText(row[1]);
        PyObject* text = PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "strict");
        if (!text) {
            PyErr_Clear();
            continue;
        }
        kv[key] = py::reinterpret_steal<py::object>(text);
    }
    std::string select;
    {
        // the file's own names: DuckDB renames a second "a" beside "A"
        const std::vector<std::string> stored = duckparquet::fieldNames(path);
        DuckResult shape = db.query("SELECT * FROM read_parquet(?) LIMIT 0", file);
        for (idx_t c = 0; c < shape.columnCount(); ++c) {
            const std::string name = sqlIdent(shape.columnName(c));
            const std::string as = stored.size() == shape.columnCount() ? sqlIdent(stored[c]) : name;
            select += (c ? ", " : "") + readable(name, shape.columnType(c)) + " AS " + as;
        }
        while (shape.next()) {
        }
    }
    if (select.empty()) return helper("parquet_frames", "build_frame")(py::list(), kv);
    StreamedReading streamed(db);
    DuckResult result = db.query("SELECT " + select + " FROM read_parquet(?)", file);
    py::list columns = duckarrays::readResult(result, rows, py::none());
    return helper("parquet_frames", "build_frame")(columns, kv);
}

}  // namespace

py::object readParquet(const std::string& path) {
    try {
        return readParquetFile(path);
    } catch (const DuckError& e) {
        // DuckDB's message without the statement it quotes.
        const std::string message = e.what();
        PyErr_SetString(PyExc_ValueError, message.substr(0, message.find("\n\nLINE ")).c_str());
        throw py::error_already_set();
    }
}

void writeParquet(const py::object& df, bool index, const std::string& path) {
    py::tuple plan = helper("parquet_frames", "plan_write")(df, index);
    py::object columns = plan[0];
    std::vector<std::string> names = plan[1].cast<std::vector<std::string>>();
    py::dict kv = plan[2];
    if (names.empty()) throw std::invalid_argument("a frame without columns is not written as a Parquet file");
    std::string meta;
    for (auto item : kv)
        meta += (meta.empty() ? "" : ", ") + sqlString(pyhost::str(item.first)) + ": " + sqlString(pyhost::str(item.second));
    // The columns are read where they are (no copy into a table first), by
    // all of DuckDB's threads, the rows in order.
    duckpandas::withColumnsView(columns, names, [&](const std::string& view) {
        std::string select;
        for (size_t i = 0; i < names.size(); ++i)
            select += (i ? ", c" : "c") + std::to_string(i) + " AS " + sqlIdent(names[i]);
        DuckDatabase::shared().execute("COPY (SELECT " + select + " FROM " + sqlIdent(view) + ") TO " +
                                       sqlString(path) + " (FORMAT parquet, KV_METADATA {" + meta + "})");
    });
}

py::object readSpss(const std::string& path) { return helper("spss_files", "read_spss")(path); }

py::object readFeather(const std::string& path) { return helper("feather_files", "read_feather")(path); }

void writeFeather(const py::object& df, const std::string& path) {
    helper("feather_files", "write_feather")(df, path);
}

}  // namespace pandasformats
