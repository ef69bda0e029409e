// Opening files into the out-of-core registry: OpenDataFiles chooses the
// library's reader by the file type; OpenCsv reads separated text with the
// chosen settings; several files open as one frame (OpenConcatDataFiles, or
// OpenDataFiles with a several-files type).
//
// How a failure is answered: the registry is left as it was (a frame is
// stored only once it is read), and the status is the frame's name, the
// failure text and the message. A CSV read that fails to decode its text is
// tried once more with the encoding "gbk", as files written by Chinese Windows
// programs often are; when that attempt fails too, the first failure is the
// one reported, since it names what went wrong with the settings as chosen.
// Other failures are reported at once.
//
// The caller's settings map is never changed: the "gbk" attempt works on a
// copy, so that every file of a multi-file pick starts from the settings as
// the user chose them. The encoding a text file was read with is named in its
// status.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "mycore/CsvVaex.h"
#include "mycore/openchecks.h"
#include "myutil/cancel.h"
#include "myutil/detect_file_encoding.h"
#include "myutil/getPrintText.h"

namespace {

constexpr const char* kAutoEncoding = "auto_select";

using openchecks::isDecodingFailure;
using openchecks::oneOf;
using openchecks::OpenFailure;

// The types that open a list of paths as one frame.
bool severalFiles(const std::string& type) {
    return oneOf(type, {"many", "export_many", "open_many", "open_concat_files"});
}

bool isText(const py::handle& v, const char* word) {
    return py::isinstance<py::str>(v) && v.cast<std::string>() == word;
}

}  // namespace

// ---------------------------------------------------------------- reading by type

namespace {

// Reads one file (or the list, for the several-files types) into a frame of
// the library; every failure propagates.
class VaexOpener {
public:
    VaexOpener(const TextLookup* gui, const PyCore::OpenLimits& limits, py::object vaex, py::object pd)
        : gui_(gui), limits_(limits), vaex_(std::move(vaex)), pd_(std::move(pd)) {}

    py::object read(const std::string& type, const std::string& path, const py::dict& params);

private:
    std::string word(const std::string& key, const std::string& def) const {
        return gui_ ? gui_->getLanguageWord("Status_Result", key, def) : def;
    }
    py::object workbook(const std::string& type, const std::string& path, const py::object& header);
    py::object dbf(const std::string& path, const py::object& encoding);

    const TextLookup* gui_;
    PyCore::OpenLimits limits_;
    py::object vaex_, pd_;
};

py::object VaexOpener::read(const std::string& type, const std::string& path, const py::dict& params) {
    if (oneOf(type, {"from_ascii", "ascii"}))
        return vaex_.attr("from_ascii")(path, py::arg("seperator") = params["segment"]);
    if (oneOf(type, {"from_json", "json"})) return vaex_.attr("from_json")(path);
    if (oneOf(type, {"xlsx", "xls"})) return workbook(type, path, params["header"]);
    if (type == "dbf") return dbf(path, params["encoding"]);
    // "arrow", "hdf5", "parquet", "feather", "fits" and any other type: the
    // library's general open, by the path's extension
    return vaex_.attr("open")(path);
}

py::object VaexOpener::workbook(const std::string& type, const std::string& path, const py::object& header) {
    openchecks::checkWorkbookSize(path, limits_.workbookUnpacked,
                                  [this](const std::string& key, const std::string& def) { return word(key, def); });
    // The first sheet only, read whole by pandas, then handed to the library.
    py::object df = pd_.attr("read_excel")(path, py::arg("sheet_name") = 0, py::arg("header") = header,
                                           py::arg("engine") = type == "xlsx" ? "openpyxl" : "xlrd");
    return vaex_.attr("from_pandas")(df);
}

py::object VaexOpener::dbf(const std::string& path, const py::object& encoding) {
    // Detection for this read only: the map keeps "auto_select".
    py::object enc = isText(encoding, kAutoEncoding) ? mydetect::detect_by_chardet(path) : encoding;
    py::object table = py::module_::import("dbfread").attr("DBF")(path, py::arg("encoding") = enc);
    openchecks::checkDbfHeader(path, table, [this](const std::string& key, const std::string& def) { return word(key, def); });
    py::object df = pd_.attr("DataFrame")(py::list(table), py::arg("columns") = table.attr("field_names"));
    return vaex_.attr("from_pandas")(df);
}

// The keys every open reads first: a missing one is the caller's error.
std::string readOpenKeys(const py::dict& params_dict) {
    py::object type_value = params_dict["file_type"];
    for (const char* key : {"header", "on_bad_lines", "encoding", "segment", "engine", "convert"})
        (void)py::object(params_dict[key]);
    if (!py::isinstance<py::str>(type_value)) throw py::type_error("file_type must be a text");
    return type_value.attr("strip")().attr("lower")().cast<std::string>();
}

}  // namespace

// ---------------------------------------------------------------- OpenDataFiles

PyResult CsvVaex::OpenDataFiles(const std::string& filename, const py::dict& params_dict) {
    const std::string file_type = readOpenKeys(params_dict);
    // One path given for a type that opens several: it is a list of one path.
    if (severalFiles(file_type)) return OpenConcatDataFiles({filename}, params_dict);
    if (file_type == "from_csv") return OpenCsv(filename, params_dict);

    const std::string wrong = statusWord("wrong_info", "错误，信息:\n");
    try {
        py::object df;
        if (file_type == "csv") {
            try {
                df = vaex().attr("open")(filename);
            } catch (const std::exception&) {
                // The library's own reading with its defaults did not take the
                // file: it is read with the settings as chosen.
                if (cancel::requested()) throw;
                return OpenCsv(filename, params_dict);
            }
        } else {
            df = VaexOpener(mygui, openLimits(), vaex(), pd()).read(file_type, filename, params_dict);
        }
        store(filename, df);
        return pyresult::make(pyresult::kOK,
                              statusWord("opencsv_result_1", "打开文件操作成功，文件名为：") + filename + "\n", filename);
    } catch (const std::exception& e) {
        return pyresult::exception(filename + wrong + errorText(e));
    } catch (...) {
        return pyresult::exception(filename + wrong + "unknown error");
    }
}

PyResult CsvVaex::OpenConcatDataFiles(const std::vector<std::string>& filenames, const py::dict& params_dict) {
    readOpenKeys(params_dict);
    if (filenames.empty()) throw std::invalid_argument("no files to open");
    const std::string& first = filenames.front();
    py::list paths;
    for (const auto& f : filenames) paths.append(py::str(f));
    try {
        py::object df = vaex().attr("open_many")(paths);
        store(first, df);
        return pyresult::make(pyresult::kOK,
                              statusWord("opencsv_result_4", "拼接打开文件操作成功，拼接的文件有：") +
                                  pyhost::repr(paths) + "\n" +
                                  statusWord("opencsv_result_5", "已经拼接到第一个的文件：") + first + "\n",
                              first);
    } catch (const std::exception& e) {
        return pyresult::exception(first + statusWord("wrong_info", "错误，信息:\n") + errorText(e));
    } catch (...) {
        return pyresult::exception(first + statusWord("wrong_info", "错误，信息:\n") + "unknown error");
    }
}

// ---------------------------------------------------------------- OpenCsv

PyResult CsvVaex::OpenCsv(const std::string& filename, const py::dict& params_dict) {
    py::object header = params_dict["header"];
    py::object on_bad_lines = params_dict["on_bad_lines"];
    py::object encoding = params_dict["encoding"];
    py::object segment = params_dict["segment"];
    py::object engine = params_dict["engine"];
    py::object convert = params_dict["convert"];

    if (dataframe_dicts.contains(py::str(filename)))
        return pyresult::make(pyresult::kOK, statusWord("opencsv_result", "文件已打开，文件名为：") + filename + "\n",
                              filename);

    struct Attempt {
        bool ok = false;
        PyResult result;
        std::string message;
        bool decoding = false;
    };
    auto attempt = [&](const py::object& chosen) {
        Attempt a;
        try {
            // The detector's own line is printed before the capture begins.
            py::object used = chosen;
            if (isText(chosen, kAutoEncoding)) {
                used = mydetect::detect_by_chardet(filename);
                // no guess (an empty file, say): the reader's own encoding
                if (used.is_none()) used = py::str("utf-8");
            }
            GetPrint capture;
            py::dict kwargs;
            kwargs["header"] = header;
            kwargs["on_bad_lines"] = on_bad_lines;
            kwargs["encoding"] = used;
            kwargs["sep"] = segment;
            kwargs["engine"] = engine;
            // Only the flag itself (or what equals it) turns the conversion on.
            if (convert.equal(py::bool_(true))) {
                kwargs["convert"] = true;
                kwargs["chunk_size"] = 500000;
            }
            py::object df = vaex().attr("from_csv")(filename, **kwargs);
            const std::string warnings = capture.getFormatErrText();
            store(filename, df);
            a.result = pyresult::make(pyresult::kOK,
                                      statusWord("opencsv_result_1", "打开文件操作成功，文件名为：") + filename + "\n" +
                                          statusWord("opencsv_result_2", "文件编码为：") + pyhost::str(used) + "\n" +
                                          statusWord("opencsv_result_3", "警告行数为：") + warnings + "\n",
                                      filename);
            a.ok = true;
        } catch (const std::exception& e) {
            a.message = errorText(e);
            a.decoding = isDecodingFailure(e);
        } catch (...) {
            a.message = "unknown error";
        }
        return a;
    };

    Attempt first = attempt(encoding);
    if (first.ok) return first.result;
    if (first.decoding && !isText(encoding, "gbk") && !cancel::requested()) {
        Attempt second = attempt(py::str("gbk"));
        if (second.ok) return second.result;
    }
    return pyresult::exception(filename + statusWord("wrong_info", "错误，信息:\n") + first.message);
}
