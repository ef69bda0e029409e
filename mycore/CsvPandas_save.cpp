// Saving a frame: by file type (SaveDataFiles) and whole or in pieces
// (cutSavetoCsvorExcel).
//
// No target is ever written in place. Each new file is written to a temporary
// file in the target's folder and renamed over the target only once it is
// complete and on disk (filestage::Batch); the pieces of a cut save are renamed
// together, after the last one is written. A failure of any kind leaves every
// file that existed before as it was, and leaves no temporary file behind.
// Formats that change a file in place (HDF5, SQLite) work on a copy.
#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "mycore/CsvPandas.h"
#include "mycore/clipboard.h"
#include "mycore/cutsave_names.h"
#include "mycore/filestage.h"
#include "mycore/filetypes.h"
#include "mycore/CsvPandas_formats.h"
#include "myutil/cancel.h"
#include "myutil/log.h"
#include "myutil/pytext.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWorkbookCellText = "工作表无法保存的第一个值（行、列、值）：";

py::object helper(const char* name) {
    return pyhost::helperModule("save_helpers").attr(name);
}

// A truth value as the writers take it: 1 and 0 become True and False.
py::object truth(const py::object& v) {
    if (py::isinstance<py::int_>(v)) return py::bool_(PyObject_IsTrue(v.ptr()) == 1);
    return v;
}

// The compression the target's name asks for (".gz", ".zip", ...), as the
// writers would infer it from the target itself.
py::object compressionOf(const std::string& target) {
    return py::module_::import("pandas.io.common").attr("infer_compression")(target, "infer");
}

// A workbook writer that matches the extension: real .xls content for "xls".
void writeExcel(const py::object& df, const std::string& tmp, const std::string& ext, const py::object& header,
                const py::object& index, const std::string& whereText) {
    helper("to_excel_file")(df, tmp, ext == "xls" ? "xlwt" : "openpyxl", truth(header), truth(index), whereText);
}

// Comma-separated text, lineterminator None meaning the platform's line ending.
void writeCsv(const py::object& df, const std::string& tmp, const std::string& target, const py::object& encoding,
              const py::object& header, const py::object& index, const py::object& lineterminator,
              const std::string& whereText) {
    py::dict kw;
    kw["encoding"] = encoding;
    kw["header"] = truth(header);
    kw["index"] = truth(index);
    if (!lineterminator.is_none()) kw["lineterminator"] = lineterminator;
    kw["compression"] = compressionOf(target);
    helper("encode_guard")(df, encoding, whereText, df.attr("to_csv"), tmp, **kw);
}

// ---------------------------------------------------------------- writers

using filetypes::WriteTarget;

void writeClipboard(const WriteTarget& t) {
    const std::string text = helper("clipboard_text")(t.df, t.segment, truth(t.index)).cast<std::string>();
    if (!clipboard::available()) throw std::runtime_error("the clipboard cannot be reached: no window system");
    cancel::commitPoint();
    clipboard::host()->writeText(text);
}

void writeDatabase(const WriteTarget& t) {
    helper("sqlite_write")(t.df, helper("sqlite_table_name")(t.frameName), t.target, t.tmp, t.existed);
}

// Other keys of an existing file stay: the frame is added to a copy.
void writeHdf5(const WriteTarget& t) { helper("to_hdf_file")(t.pd, t.df, t.tmp, t.existed, t.target); }

// A workbook in the row's format (ext "xls" or "xlsx").
void writeWorkbook(const WriteTarget& t, const char* ext) {
    writeExcel(t.df, t.tmp, ext, t.header, t.index, t.word("savecsv_excel_cell", kWorkbookCellText));
}

void writeXlsx(const WriteTarget& t) { writeWorkbook(t, "xlsx"); }

void writeXls(const WriteTarget& t) { writeWorkbook(t, "xls"); }

void writePickle(const WriteTarget& t) {
    t.df.attr("to_pickle")(t.tmp, py::arg("compression") = compressionOf(t.target));
}

void writeJson(const WriteTarget& t) {
    t.df.attr("to_json")(t.tmp, py::arg("index") = truth(t.index), py::arg("compression") = compressionOf(t.target));
}

void writeHtml(const WriteTarget& t) {
    t.df.attr("to_html")(t.tmp, py::arg("header") = truth(t.header), py::arg("index") = truth(t.index));
}

void writeXml(const WriteTarget& t) {
    t.df.attr("to_xml")(t.tmp, py::arg("index") = truth(t.index), py::arg("encoding") = t.encoding,
                        py::arg("compression") = compressionOf(t.target));
}

void writeLatex(const WriteTarget& t) {
    helper("to_latex_file")(t.df, t.tmp, truth(t.header), truth(t.index), t.encoding, t.encodingCellText);
}

void writeFeather(const WriteTarget& t) { pandasformats::writeFeather(t.df, t.tmp); }

void writeParquet(const WriteTarget& t) { pandasformats::writeParquet(t.df, PyObject_IsTrue(t.index.ptr()) == 1, t.tmp); }

void writeOrc(const WriteTarget& t) { t.df.attr("to_orc")(t.tmp); }

void writeStata(const WriteTarget& t) {
    t.df.attr("to_stata")(t.tmp, py::arg("compression") = compressionOf(t.target));
}

// Comma-separated text: "csv" and every type code no row names.
void writeText(const WriteTarget& t) {
    writeCsv(t.df, t.tmp, t.target, t.encoding, t.header, t.index, t.lineterminator, t.encodingCellText);
}

// ---------------------------------------------------------------- the writer table

// How a row's target is written.
enum class Staging {
    // Not a file (the clipboard).
    Direct,
    // A new file beside the target, renamed over it when complete.
    NewFile,
    // A copy of the target (when it exists) that the writer adds to.
    Copy,
    // A new database file: the database keeps its journal (or its log) beside
    // the file it writes, and on a full disk it stays there when the write
    // fails. The writer is told whether the target existed.
    Database,
};

// One row per file type. A type code no row names is written as
// comma-separated text.
struct Writer {
    std::vector<std::string> codes;
    void (*write)(const WriteTarget&);
    Staging staging = Staging::NewFile;
};

const std::vector<Writer>& writers() {
    static const std::vector<Writer> table = {
        {{"剪贴板"}, writeClipboard, Staging::Direct},
        {{"sqlite3", "sqlite", "sql"}, writeDatabase, Staging::Database},
        {{"h5", "hdf5", "hdf"}, writeHdf5, Staging::Copy},
        {{"xlsx"}, writeXlsx},
        {{"xls"}, writeXls},
        {{"pkl"}, writePickle},
        {{"json"}, writeJson},
        {{"html"}, writeHtml},
        {{"xml"}, writeXml},
        {{"latex"}, writeLatex},
        {{"feather"}, writeFeather},
        {{"parquet"}, writeParquet},
        {{"orc"}, writeOrc},
        {{"dta"}, writeStata},
    };
    return table;
}

const Writer& writerFor(const std::string& code) {
    static const Writer text{{"csv"}, writeText};
    for (const Writer& w : writers())
        for (const std::string& c : w.codes)
            if (c == code) return w;
    return text;
}

// Writes t.df to t.target with the row's writer, staged as the row says; the
// target is replaced only when the whole write succeeded.
void writeStaged(const Writer& writer, WriteTarget t) {
    filestage::Batch batch;
    switch (writer.staging) {
        case Staging::Direct:
            writer.write(t);
            return;
        case Staging::NewFile:
            t.tmp = batch.add(t.target);
            break;
        case Staging::Copy:
            t.tmp = batch.addCopy(t.target, &t.existed);
            break;
        case Staging::Database: {
            t.tmp = batch.add(t.target, {"-journal", "-wal", "-shm"});
            std::error_code ec;
            t.existed = fs::exists(t.target, ec);
            break;
        }
    }
    writer.write(t);
    batch.commit();
}

}  // namespace

PyResult CsvPandas::SaveDataFiles(const std::string& filename, const std::string& to_filename,
                                         const py::dict& params_dict) {
    // All six keys are read first: a missing one is the caller's error.
    py::object file_type = params_dict["file_type"];
    py::object header = params_dict["header"];
    py::object encoding = params_dict["encoding"];
    py::object index = params_dict["index"];
    py::object segment = params_dict["segment"];
    py::object lineterminator = params_dict["lineterminator"];
    if (!py::isinstance<py::str>(file_type)) throw py::type_error("file_type must be a text");
    const std::string type = pytext::lower(pytext::strip(file_type.cast<std::string>()));

    WriteTarget target;
    target.target = to_filename;
    target.frameName = filename;
    target.header = header;
    target.index = index;
    target.encoding = encoding;
    target.segment = segment;
    target.lineterminator = lineterminator;
    target.encodingCellText = statusWord("savecsv_encoding_cell", "所选编码无法保存的第一个值（行、列、值）：");
    target.word = [this](const std::string& key, const std::string& def) { return statusWord(key, def); };
    return guarded(filename, [&] {
        target.df = frame(filename);
        target.pd = pd();
        writeStaged(writerFor(type), target);
        return pyresult::make(pyresult::kOK,
                              statusWord("savecsv_result", "保存文件操作成功，文件信息为：") + to_filename + "\n",
                              filename);
    });
}

PyResult CsvPandas::cutSavetoCsvorExcel(const std::string& filename, const std::string& to_filename,
                                               const py::dict& params_dict) {
    // All six keys are read first: a missing one is the caller's error.
    const std::string to_ext = py::object(params_dict["to_ext"]).cast<std::string>();
    py::object encoding = params_dict["encoding"];
    py::object header = params_dict["header"];
    py::object index = params_dict["index"];
    py::object cut_obj = params_dict["cut"];
    const std::string cut_key = py::object(params_dict["cut_key"]).cast<std::string>();

    const std::string whereText = statusWord("savecsv_encoding_cell", "所选编码无法保存的第一个值（行、列、值）：");
    const std::string excelWhereText = statusWord("savecsv_excel_cell", kWorkbookCellText);
    return guarded(filename, [&]() -> PyResult {
        zlog::info("cutSavetoCsvorExcel 存储的参数为：" + to_filename + " " + to_ext + " " + pyhost::str(encoding) +
                   " " + pyhost::str(header) + " " + pyhost::str(index) + " " + pyhost::str(cut_obj) + " " + cut_key);
        // The count is compared as the interpreter's whole number: a count no
        // C++ integer holds is refused like any other count out of range.
        const py::int_ count(cut_obj);
        if (count < py::int_(1))
            throw std::invalid_argument(statusWord("savecsv_cut_wrong", "分割文件的数量必须是正整数：") +
                                        pyhost::str(cut_obj));
        if (count > py::int_(1)) {
            const py::ssize_t rows = py::len(frame(filename));
            if (count > py::int_(rows))
                throw std::invalid_argument(statusWord("savecsv_cut_too_many",
                                                       "分割文件的数量多于数据的行数（行数、分割数量）：") +
                                            std::to_string(rows) + ", " + pyhost::str(count));
        }
        const long long cut = count.cast<long long>();
        const bool excel = to_ext == "xls" || to_ext == "xlsx";
        // Pieces: comma-separated text with the platform's line ending, or workbooks.
        auto writePiece = [&](const py::object& piece, const std::string& tmp, const std::string& target) {
            if (excel)
                writeExcel(piece, tmp, to_ext, header, index, excelWhereText);
            else
                writeCsv(piece, tmp, target, encoding, header, index, py::none(), whereText);
        };

        std::string mark;
        if (cut == 1 && cut_key.empty()) {
            // The whole frame.
            if (!excel && to_ext != "csv") {
                py::dict p = params_dict.attr("copy")();
                p["file_type"] = to_ext;
                p["segment"] = ",";
                p["lineterminator"] = "\n";
                return SaveDataFiles(filename, to_filename + "." + to_ext, p);
            }
            py::object df = frame(filename);
            const std::string target = to_filename + "." + to_ext;
            filestage::Batch batch;
            writePiece(df, batch.add(target), target);
            batch.commit();
        } else if (cut == 1) {
            // One file per value of the key column; rows without a value get a
            // piece of their own.
            py::object df = frame(filename);
            CutSaveNames names(to_filename, to_ext);
            filestage::Batch batch;
            for (py::handle item : helper("key_pieces")(df, cut_key)) {
                py::tuple kv = item.cast<py::tuple>();
                const std::string target = names.byKey(pyhost::str(kv[0]));
                writePiece(kv[1], batch.add(target), target);
            }
            batch.commit();
            mark = "_" + cut_key;
        } else {
            // A number of pieces of consecutive rows, none of them empty.
            py::object df = frame(filename);
            const long long n = py::len(df);
            const long long s = n / cut;
            CutSaveNames names(to_filename, to_ext);
            filestage::Batch batch;
            py::object iloc = df.attr("iloc");
            for (long long i = 0; i < cut; ++i) {
                const long long a = s * i;
                const long long b = i == cut - 1 ? n : a + s;
                zlog::info("文件行数为：" + std::to_string(n) + "|第几个文件：" + std::to_string(i) + "|a，b分别为：" +
                           std::to_string(a) + "," + std::to_string(b));
                const std::string target = names.byNumber(i);
                py::object piece = iloc[py::slice(a, b, 1)];
                writePiece(piece, batch.add(target), target);
            }
            batch.commit();
            mark = statusWord("savecsv_result_1", "_序号");
        }
        return pyresult::make(
            pyresult::kOK,
            statusWord("savecsv_result", "保存文件操作成功，文件信息为：") + to_filename + mark + "." + to_ext + "\n",
            filename);
    });
}
