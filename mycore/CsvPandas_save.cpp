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
#include "mycore/filestage.h"
#include "myutil/cancel.h"
#include "myutil/log.h"
#include "myutil/tk.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveCode = R"PY(
import io, ntpath, os, select, signal, sqlite3, warnings
from pandas.io.common import infer_compression

def quiet(fn, *args, **kwargs):
    # Notices of the writers about their own future (the xls writer, to_latex)
    # are not the user's concern.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", FutureWarning)
        return fn(*args, **kwargs)

def to_excel_file(df, tmp, engine, header, index):
    # Through an open file: the temporary file's name has no workbook extension.
    with open(tmp, "wb") as f:
        quiet(df.to_excel, f, header=header, index=index, engine=engine)

def _first_unencodable(df, encoding):
    # (row label, column, value) of the first text the encoding cannot hold,
    # column names and row labels included; None when there is none.
    def bad(v):
        if not isinstance(v, str):
            return False
        try:
            v.encode(encoding)
            return False
        except UnicodeEncodeError:
            return True
        except LookupError:
            return False
    for c in df.columns:
        if bad(c):
            return ("", c, c)
    if df.index.dtype == object:
        for label in df.index:
            if bad(label):
                return (label, "", label)
    for j in range(df.shape[1]):
        col = df.iloc[:, j]
        if col.dtype != object:
            continue
        hits = col.map(bad).to_numpy()
        if hits.any():
            k = int(hits.argmax())
            return (df.index[k], df.columns[j], col.iloc[k])
    return None

def encode_guard(df, encoding, where_text, fn, /, *args, **kwargs):
    # A text the encoding cannot hold: the message says where it is.
    try:
        return fn(*args, **kwargs)
    except UnicodeEncodeError as e:
        where = _first_unencodable(df, encoding)
        if where is None:
            raise
        raise ValueError(str(e) + "\n" + where_text + " " + ", ".join(repr(x) for x in where)) from None

def to_latex_file(df, tmp, header, index, encoding, where_text):
    # Whole cells: the writer otherwise cuts texts at the display width.
    import pandas
    with pandas.option_context("display.max_colwidth", None):
        encode_guard(df, encoding, where_text, quiet, df.to_latex, tmp, header=header, index=index,
                     encoding=encoding)

def _hdf_write_and_check(pd, df, tmp, mode):
    df.to_hdf(tmp, key="zerav", mode=mode)
    # The HDF5 library does not report every failed write (a full disk among
    # them): the frame is read back before the file may replace anything.
    try:
        back = pd.read_hdf(tmp, "zerav")
    except Exception as e:
        raise OSError("the HDF5 file could not be written completely, the disk may be full (" + str(e) + ")") from None
    if back.shape != df.shape:
        raise OSError("the HDF5 file could not be written completely")

def _read_until_closed(fd):
    # Waits in short steps, so that a stop of the work is taken.
    data = b""
    while True:
        if not select.select([fd], [], [], 0.25)[0]:
            continue
        part = os.read(fd, 65536)
        if not part:
            return data
        data += part

def to_hdf_file(pd, df, tmp, existed, target):
    mode = "a" if existed else "w"
    if not hasattr(os, "fork"):
        _hdf_write_and_check(pd, df, tmp, mode)
        return
    # The HDF5 library is given the file in a child process: a write that
    # fails there leaves the library holding the file open (and touching it
    # again when the program ends), which must not happen to this process.
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        code = 1
        try:
            os.close(r)
            try:
                _hdf_write_and_check(pd, df, tmp, mode)
                code = 0
            except BaseException as e:
                os.write(w, str(e).encode("utf-8", "replace")[:8000])
        finally:
            os._exit(code)
    os.close(w)
    try:
        message = _read_until_closed(r)
        _, status = os.waitpid(pid, 0)
    except BaseException:
        # The work was stopped: the child writing the file ends with it.
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except OSError:
            pass  # already gone and collected
        raise
    finally:
        os.close(r)
    if status != 0:
        text = message.decode("utf-8", "replace") or "the HDF5 writer ended abnormally (status " + str(status) + ")"
        raise OSError(text + ": " + target)

def compression_of(target):
    # The compression the target's name asks for (".gz", ".zip", ...), as the
    # writers would infer it from the target itself.
    return infer_compression(target, "infer")

def clipboard_text(df, sep, index):
    # The text the library's clipboard writer puts on the clipboard.
    if sep is None:
        sep = "\t"
    try:
        buf = io.StringIO()
        df.to_csv(buf, sep=sep, encoding="utf-8", index=index)
        return buf.getvalue()
    except TypeError:
        warnings.warn("to_clipboard in excel mode requires a single character separator.")
        import pandas
        with pandas.option_context("display.max_colwidth", None):
            return df.to_string(index=index)

def sqlite_table_name(filename):
    # The sheet or table part of a frame name; the whole name without one.
    if "---" not in filename:
        return filename
    name = filename.rsplit("---", 1)[1]
    return name if name else ntpath.basename(filename)

def _refuse_if_in_use(target):
    # A journal beside the database belongs to the file being replaced: left
    # there, it would be applied to the new file. Its presence means that
    # another program has the database open (or did not close it).
    for suffix in ("-wal", "-journal"):
        if os.path.exists(target + suffix):
            raise sqlite3.OperationalError(
                "the database is in use by another program (" + os.path.basename(target + suffix)
                + " is present): " + target)

def sqlite_write(df, table, target, tmp, existed):
    if existed:
        _refuse_if_in_use(target)
        # The database as it is now becomes the copy that receives the table
        # (read through the database's own locking, so a change being made by
        # another program is not copied half-done).
        src = sqlite3.connect(target)
        try:
            dst = sqlite3.connect(tmp)
            try:
                src.backup(dst)
            finally:
                dst.close()
        finally:
            src.close()
        _refuse_if_in_use(target)
    con = sqlite3.connect(tmp)
    try:
        # The library quotes the table and column names as identifiers and
        # passes the values as bound parameters.
        df.to_sql(table, con, if_exists="replace", index=False)
        con.commit()
    finally:
        con.close()

def key_pieces(df, key):
    # (value, rows) for each distinct value of the column, rows without a
    # value included (as one piece of their own); rows keep their order.
    col = df[key]
    if col.ndim != 1:
        raise ValueError("the column name " + repr(key) + " is not unique")
    return [(k, piece) for k, piece in df.groupby(col, sort=False, dropna=False, observed=True)]
)PY";

py::dict& helpers() { return pyhost::helperNamespace("zerav_save_helpers", kSaveCode); }

py::object helper(const char* name) {
    return helpers()[name];
}

// A truth value as the writers take it: 1 and 0 become True and False.
py::object truth(const py::object& v) {
    if (py::isinstance<py::int_>(v)) return py::bool_(PyObject_IsTrue(v.ptr()) == 1);
    return v;
}

py::object compressionOf(const std::string& target) {
    return helper("compression_of")(target);
}

// A workbook writer that matches the extension: real .xls content for "xls".
void writeExcel(const py::object& df, const std::string& tmp, const std::string& ext, const py::object& header,
                const py::object& index) {
    helper("to_excel_file")(df, tmp, ext == "xls" ? "xlwt" : "openpyxl", truth(header), truth(index));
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

// The file-name part made from a key value: characters that separate folders
// or are not allowed in file names on common systems become "_", and the name
// is kept short enough for the file system.
std::string safeNamePart(const std::string& text, std::size_t maxBytes) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool bad = c < 0x20 || c == 0x7F ||
                   std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
        out += bad ? '_' : static_cast<char>(c);
    }
    if (out.size() > maxBytes) {
        std::size_t n = maxBytes;
        while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;  // whole characters only
        out.resize(n);
    }
    return out;
}

// Names of the files one cut save writes, each unique and in the stem's folder.
class PieceNames {
public:
    PieceNames(const std::string& stem, const std::string& ext) : stem_(stem), ext_(ext) {
        folder_ = fs::path(stem).parent_path();
        base_ = fs::path(stem).filename().string();
    }
    std::string byKey(const std::string& keyText) {
        // Room for the temporary file's marks and a counter within 255 bytes.
        const std::size_t fixed = base_.size() + 2 + ext_.size() + 12 + 8;
        const std::size_t room = fixed < 255 ? 255 - fixed : 1;
        const std::string part = safeNamePart(keyText, std::max<std::size_t>(room, 1));
        std::string candidate = part;
        for (int n = 2; used_.count(name(candidate)); ++n) candidate = part + "_" + std::to_string(n);
        return take(name(candidate));
    }
    std::string byNumber(long long i) { return take(name(std::to_string(i))); }

private:
    std::string name(const std::string& part) const { return stem_ + "_" + part + "." + ext_; }
    std::string take(const std::string& path) {
        if (fs::path(path).parent_path() != folder_)
            throw std::runtime_error("a piece would be written outside the chosen folder: " + path);
        used_.insert(path);
        return path;
    }
    std::string stem_, ext_, base_;
    fs::path folder_;
    std::set<std::string> used_;
};

}  // namespace

OperationResult CsvPandas::SaveDataFiles(const std::string& filename, const std::string& to_filename,
                                         const py::dict& params_dict) {
    // All six keys are read first: a missing one is the caller's error.
    py::object file_type = params_dict["file_type"];
    py::object header = params_dict["header"];
    py::object encoding = params_dict["encoding"];
    py::object index = params_dict["index"];
    py::object segment = params_dict["segment"];
    py::object lineterminator = params_dict["lineterminator"];
    if (!py::isinstance<py::str>(file_type)) throw py::type_error("file_type must be a text");
    const std::string type = file_type.attr("strip")().attr("lower")().cast<std::string>();

    const std::string whereText = statusWord("savecsv_encoding_cell", "所选编码无法保存的第一个值（行、列、值）：");
    return guarded(filename, [&] {
        py::object df = frame(filename);
        if (type == "剪贴板") {
            const std::string text = helper("clipboard_text")(df, segment, truth(index)).cast<std::string>();
            if (!tk::Interp::exists()) throw std::runtime_error("the clipboard cannot be reached: no window system");
            // Tk is used on its own thread only (the save may run on the interpreter's worker).
            cancel::commitPoint();
            tk::Interp::runOnTkThread([&text] {
                tk::Interp& tcl = tk::Interp::get();
                tcl.call({"clipboard", "clear"});
                tcl.call({"clipboard", "append", "--", text});
            });
        } else if (type == "sqlite3" || type == "sqlite" || type == "sql") {
            filestage::Batch batch;
            const std::string tmp = batch.add(to_filename);
            std::error_code ec;
            const bool existed = fs::exists(to_filename, ec);
            helper("sqlite_write")(df, helper("sqlite_table_name")(filename), to_filename, tmp, existed);
            batch.commit();
        } else {
            filestage::Batch batch;
            if (type == "h5" || type == "hdf5" || type == "hdf") {
                // Other keys of an existing file stay: the frame is added to a copy.
                bool existed = false;
                const std::string tmp = batch.addCopy(to_filename, &existed);
                helper("to_hdf_file")(pd(), df, tmp, existed, to_filename);
            } else {
                const std::string tmp = batch.add(to_filename);
                if (type == "xlsx" || type == "xls") {
                    writeExcel(df, tmp, type, header, index);
                } else if (type == "pkl") {
                    df.attr("to_pickle")(tmp, py::arg("compression") = compressionOf(to_filename));
                } else if (type == "json") {
                    df.attr("to_json")(tmp, py::arg("index") = truth(index),
                                       py::arg("compression") = compressionOf(to_filename));
                } else if (type == "html") {
                    df.attr("to_html")(tmp, py::arg("header") = truth(header), py::arg("index") = truth(index));
                } else if (type == "xml") {
                    df.attr("to_xml")(tmp, py::arg("index") = truth(index), py::arg("encoding") = encoding,
                                      py::arg("compression") = compressionOf(to_filename));
                } else if (type == "latex") {
                    helper("to_latex_file")(df, tmp, truth(header), truth(index), encoding, whereText);
                } else if (type == "feather") {
                    df.attr("to_feather")(tmp);
                } else if (type == "parquet") {
                    df.attr("to_parquet")(tmp, py::arg("index") = truth(index));
                } else if (type == "orc") {
                    df.attr("to_orc")(tmp);
                } else if (type == "dta") {
                    df.attr("to_stata")(tmp, py::arg("compression") = compressionOf(to_filename));
                } else {
                    // "csv" and every other word: comma-separated text.
                    writeCsv(df, tmp, to_filename, encoding, header, index, lineterminator, whereText);
                }
            }
            batch.commit();
        }
        return opresult::make(opresult::kOK,
                              statusWord("savecsv_result", "保存文件操作成功，文件信息为：") + to_filename + "\n",
                              filename);
    });
}

OperationResult CsvPandas::cutSavetoCsvorExcel(const std::string& filename, const std::string& to_filename,
                                               const py::dict& params_dict) {
    // All six keys are read first: a missing one is the caller's error.
    const std::string to_ext = py::object(params_dict["to_ext"]).cast<std::string>();
    py::object encoding = params_dict["encoding"];
    py::object header = params_dict["header"];
    py::object index = params_dict["index"];
    py::object cut_obj = params_dict["cut"];
    const std::string cut_key = py::object(params_dict["cut_key"]).cast<std::string>();

    const std::string whereText = statusWord("savecsv_encoding_cell", "所选编码无法保存的第一个值（行、列、值）：");
    return guarded(filename, [&]() -> OperationResult {
        zlog::info("cutSavetoCsvorExcel 存储的参数为：" + to_filename + " " + to_ext + " " + pyhost::str(encoding) +
                   " " + pyhost::str(header) + " " + pyhost::str(index) + " " + pyhost::str(cut_obj) + " " + cut_key);
        const long long cut = py::int_(cut_obj).cast<long long>();
        const bool excel = to_ext == "xls" || to_ext == "xlsx";
        // Pieces: comma-separated text with the platform's line ending, or workbooks.
        auto writePiece = [&](const py::object& piece, const std::string& tmp, const std::string& target) {
            if (excel)
                writeExcel(piece, tmp, to_ext, header, index);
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
            PieceNames names(to_filename, to_ext);
            filestage::Batch batch;
            for (py::handle item : helper("key_pieces")(df, cut_key)) {
                py::tuple kv = item.cast<py::tuple>();
                const std::string target = names.byKey(pyhost::str(kv[0]));
                writePiece(kv[1], batch.add(target), target);
            }
            batch.commit();
            mark = "_" + cut_key;
        } else {
            // A number of pieces of consecutive rows.
            if (cut < 1)
                throw std::invalid_argument(statusWord("savecsv_cut_wrong", "分割文件的数量必须是正整数：") +
                                            pyhost::str(cut_obj));
            py::object df = frame(filename);
            const long long n = py::len(df);
            const long long s = n / cut;
            PieceNames names(to_filename, to_ext);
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
        return opresult::make(
            opresult::kOK,
            statusWord("savecsv_result", "保存文件操作成功，文件信息为：") + to_filename + mark + "." + to_ext + "\n",
            filename);
    });
}
