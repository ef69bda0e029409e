// Saving out-of-core frames: by file type (SaveDataFiles) and whole, by key
// or in a number of pieces (cutSavetoCsvorExcel).
//
// The rows go from DuckDB to the file without passing through memory (COPY
// for CSV, JSON and Parquet; a chunked writer for HDF5). Only workbooks are
// made through pandas, and a workbook holds at most 1,048,576 rows, so a frame
// larger than that is refused before any row is read. Every file is written
// to a temporary file in its folder and renamed over its target once
// complete (filestage::Batch), so a failed save never leaves a damaged file.
#include <filesystem>
#include <set>
#include <stdexcept>

#include "mycore/CsvVaex.h"
#include "mycore/DuckDatabase.h"
#include "mycore/DuckFrameModule.h"
#include "mycore/DuckPandas.h"
#include "mycore/cutsave_names.h"
#include "mycore/filestage.h"
#include "myutil/log.h"
#include "myutil/pytext.h"

namespace fs = std::filesystem;

namespace {

constexpr long long kWorkbookRows = 1048576;

// A truth value as the writers take it: 1 and 0 become True and False.
py::object truth(const py::object& v) {
    if (py::isinstance<py::int_>(v) && !py::isinstance<py::bool_>(v)) return py::bool_(PyObject_IsTrue(v.ptr()) == 1);
    return v;
}

DuckFrame& libraryFrame(const py::object& df) {
    DuckFrame* f = duckmodule::unwrap(df);
    if (!f) throw py::type_error("this frame is kept in memory by pandas: save it under the in-memory engine");
    return *f;
}

// A workbook of the frame (ext "xlsx", or "xls" for the old format), the
// header row and the row labels as the map says.
void writeWorkbook(const py::object& df, const std::string& tmp, const std::string& ext, const py::object& header,
                   const py::object& index, const std::string& whereText) {
    DuckFrame& f = libraryFrame(df);
    const long long rows = f.length() + (PyObject_IsTrue(header.ptr()) == 1 ? 1 : 0);
    if (rows > kWorkbookRows)
        throw py::value_error("a worksheet holds at most " + std::to_string(kWorkbookRows) + " rows; this frame has " +
                              std::to_string(f.length()));
    py::object pdf = df.attr("to_pandas_df")();
    pyhost::helperModule("save_helpers")
        .attr("to_excel_file")(pdf, tmp, ext == "xls" ? "xlwt" : "openpyxl", truth(header), truth(index), whereText);
}

// The distinct values of the key column, missing values last, each with
// the rows that hold it (missing: the rows without a value).
std::vector<std::pair<py::object, py::object>> keyPieces(const py::object& df, const std::string& key) {
    DuckFrame& f = libraryFrame(df);
    const std::vector<size_t> cols = {f.at(key)};
    DuckParams params;
    // the distinct values do not depend on the rows' order
    const std::string inner = f.anyOrderSql(params, &cols);
    DuckResult r = DuckDatabase::shared().query("SELECT DISTINCT c0 FROM (" + inner + ") ORDER BY c0 NULLS LAST", params);
    std::vector<std::pair<py::object, py::object>> pieces;
    py::object column = df[py::str(key)];
    for (py::handle v : duckpandas::toList(r)) {
        const bool missing = v.is_none() || (py::isinstance<py::float_>(v) && v.cast<double>() != v.cast<double>());
        py::object mask = missing ? column.attr("isna")() : column.attr("__eq__")(v);
        pieces.emplace_back(py::reinterpret_borrow<py::object>(v), df[mask]);
    }
    return pieces;
}

}  // namespace

PyResult CsvVaex::SaveDataFiles(const std::string& filename, const std::string& to_filename,
                                const py::dict& params_dict) {
    // All six keys are read first: a missing one is the caller's error.
    py::object file_type = params_dict["file_type"];
    py::object header = params_dict["header"];
    py::object encoding = params_dict["encoding"];
    py::object index = params_dict["index"];
    py::object segment = params_dict["segment"];
    py::object lineterminator = params_dict["lineterminator"];
    const std::string type = pytext::lower(pytext::strip(py::str(file_type).cast<std::string>()));
    const std::string whereText = statusWord("savecsv_excel_cell", "工作表无法保存的第一个值（行、列、值）：");
    return guarded(filename, [&] {
        py::object df = frame(filename);
        if (type == "export_many") {
            // several files, named by the library from the path
            df.attr("export_many")(to_filename);
        } else if (type == "export_arrow" || type == "export_feather" || type == "export_fits") {
            // the library names what it lacks for these
            df.attr(type.c_str())(to_filename);
        } else {
            DuckFrame& f = libraryFrame(df);
            std::string format;
            py::dict options;
            if (type == "xlsx" || type == "xls") format = type;
            else if (type == "export_csv") {
                format = "csv";
                options["encoding"] = encoding;
                options["header"] = truth(header);
                options["index"] = truth(index);
                options["lineterminator"] = lineterminator;
            } else if (type == "export_csv_arrow" || type == "export_csv_pandas") format = "csv";
            else if (type == "export_hdf5") format = "hdf5";
            else if (type == "export_json") format = "json";
            else if (type == "export_parquet") format = "parquet";
            else format = duckmodule::exportFormatOf(to_filename);  // the generic export: by the name's extension
            filestage::Batch batch;
            const std::string tmp = batch.add(to_filename);
            if (format == "xlsx" || format == "xls") writeWorkbook(df, tmp, format, header, index, whereText);
            else duckmodule::exportFrame(f, tmp, format, options);
            batch.commit();
        }
        return pyresult::make(pyresult::kOK,
                              statusWord("savecsv_result", "保存文件操作成功，文件信息为：") + to_filename + "\n",
                              filename);
    });
}

PyResult CsvVaex::cutSavetoCsvorExcel(const std::string& filename, const std::string& to_name,
                                      const py::dict& params_dict) {
    // All six keys are read first: a missing one is the caller's error.
    const std::string to_ext = py::str(params_dict["to_ext"]).cast<std::string>();
    py::object encoding = params_dict["encoding"];
    py::object header = params_dict["header"];
    py::object index = params_dict["index"];
    py::object cut_obj = params_dict["cut"];
    const std::string cut_key = py::str(params_dict["cut_key"]).cast<std::string>();
    const std::string whereText = statusWord("savecsv_excel_cell", "工作表无法保存的第一个值（行、列、值）：");
    return guarded(filename, [&] {
        zlog::info("cutSavetoCsvorExcel 存储的参数为：" + to_name + " " + to_ext + " " + pyhost::str(encoding) + " " +
                   pyhost::str(header) + " " + pyhost::str(index) + " " + pyhost::str(cut_obj) + " " + cut_key);
        // A count below 1 has no pieces to write: refused, never answered as a
        // save that wrote nothing.
        const py::int_ count(cut_obj);
        if (count < py::int_(1))
            throw py::value_error(statusWord("savecsv_cut_wrong", "分割文件的数量必须是正整数：") +
                                  pyhost::str(cut_obj));
        const long long cut = count.cast<long long>();
        py::object df = frame(filename);
        const std::string path_ext = to_ext;
        auto writePiece = [&](const py::object& piece, const std::string& target, filestage::Batch& batch) {
            const std::string tmp = batch.add(target);
            if (to_ext == "xlsx" || to_ext == "xls") {
                writeWorkbook(piece, tmp, to_ext, header, index, whereText);
                return;
            }
            DuckFrame& f = libraryFrame(piece);
            if (to_ext == "csv" || to_ext == "txt" || to_ext == "export_csv") {
                py::dict options;
                options["encoding"] = encoding;
                options["lineterminator"] = "\n";
                duckmodule::exportFrame(f, tmp, "csv", options);
            } else {
                duckmodule::exportFrame(f, tmp, duckmodule::exportFormatOf(target));
            }
        };

        std::string mark;
        filestage::Batch batch;
        if (cut == 1 && cut_key.empty()) {
            writePiece(df, to_name + "." + path_ext, batch);
        } else if (cut == 1) {
            CutSaveNames names(to_name, path_ext);
            for (auto& [value, piece] : keyPieces(df, cut_key)) writePiece(piece, names.byKey(pyhost::str(value)), batch);
            mark = "_" + cut_key;
        } else {
            const long long l = static_cast<long long>(py::len(df));
            const long long s = l / cut;
            CutSaveNames names(to_name, path_ext);
            for (long long i = 0; i < cut; ++i) {
                const long long a = s * i;
                const long long b = i == cut - 1 ? l : a + s;
                zlog::info("文件行数为：" + std::to_string(l) + "|第几个文件：" + std::to_string(i) + "|a，b分别为：" +
                           std::to_string(a) + "," + std::to_string(b));
                writePiece(df[py::slice(a, b, 1)], names.byNumber(i), batch);
            }
            mark = statusWord("savecsv_result_1", "_序号");
        }
        batch.commit();
        return pyresult::make(
            pyresult::kOK,
            statusWord("savecsv_result", "保存文件操作成功，文件信息为：") + to_name + mark + "." + to_ext + "\n",
            filename);
    });
}
