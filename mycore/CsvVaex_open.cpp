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
#include "myutil/cancel.h"
#include "myutil/detect_file_encoding.h"
#include "myutil/getPrintText.h"

namespace {

constexpr const char* kAutoEncoding = "auto_select";

// A failure this unit states itself (its message is the one the user reads).
struct OpenFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool oneOf(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s == w) return true;
    return false;
}

// The types that open a list of paths as one frame.
bool severalFiles(const std::string& type) {
    return oneOf(type, {"many", "export_many", "open_many", "open_concat_files"});
}

bool isText(const py::handle& v, const char* word) {
    return py::isinstance<py::str>(v) && v.cast<std::string>() == word;
}

// A failure to decode text: a codec error, or an encoding name no codec has.
bool isDecodingFailure(const std::exception& e) {
    auto* pe = dynamic_cast<const py::error_already_set*>(&e);
    if (!pe) return false;
    if (pe->matches(PyExc_UnicodeError)) return true;
    if (pe->type().ptr() == PyExc_LookupError) return pyhost::errorMessage(*pe).rfind("unknown encoding", 0) == 0;
    return false;
}

std::string megabytes(double bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
    return text;
}

[[noreturn]] void raiseOsError(int err, const std::string& filename) {
    errno = err;
    py::str name(filename);
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
    throw py::error_already_set();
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
    void checkWorkbookSize(const std::string& path);
    void checkDbfHeader(const std::string& path, const py::object& table) const;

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

void VaexOpener::checkWorkbookSize(const std::string& path) {
    py::object members = pyhost::helperModule("open_helpers").attr("workbook_members")(path);
    if (members.is_none()) return;  // no zip archive: an .xls workbook, or no workbook at all
    py::object total = members[py::int_(0)];
    py::list odd = members[py::int_(1)];
    if (!odd.empty())
        throw OpenFailure(word("open_workbook_packing", "工作簿中有成员使用了不支持的压缩方式，不予打开：") +
                          pyhost::repr(odd));
    if (total > py::int_(limits_.workbookUnpacked))
        throw OpenFailure(
            word("open_workbook_too_large",
                 "工作簿解压后过大，不予打开（上限可在config.ini的[Limits] workbook_unpacked_mb中调整）。解压后大小、上限：") +
            megabytes(py::float_(total).cast<double>()) + ", " +
            megabytes(static_cast<double>(limits_.workbookUnpacked)));
}

py::object VaexOpener::workbook(const std::string& type, const std::string& path, const py::object& header) {
    checkWorkbookSize(path);
    // The first sheet only, read whole by pandas, then handed to the library.
    py::object df = pd_.attr("read_excel")(path, py::arg("sheet_name") = 0, py::arg("header") = header,
                                           py::arg("engine") = type == "xlsx" ? "openpyxl" : "xlrd");
    return vaex_.attr("from_pandas")(df);
}

py::object VaexOpener::dbf(const std::string& path, const py::object& encoding) {
    // Detection for this read only: the map keeps "auto_select".
    py::object enc = isText(encoding, kAutoEncoding) ? mydetect::detect_by_chardet(path) : encoding;
    py::object table = py::module_::import("dbfread").attr("DBF")(path, py::arg("encoding") = enc);
    checkDbfHeader(path, table);
    py::object df = pd_.attr("DataFrame")(py::list(table), py::arg("columns") = table.attr("field_names"));
    return vaex_.attr("from_pandas")(df);
}

// The reader trusts the header: a header or record length that does not match
// the fields reads every record shifted (garbage, or no end at all for a
// record length of 0), and a record count that does not match the file's size
// means records are missing. Such a file is refused.
void VaexOpener::checkDbfHeader(const std::string& path, const py::object& table) const {
    py::object header = table.attr("header");
    const long long headerlen = header.attr("headerlen").cast<long long>();
    const long long recordlen = header.attr("recordlen").cast<long long>();
    const long long numrecords = header.attr("numrecords").cast<long long>();
    long long fields = 0, fieldBytes = 0;
    for (py::handle field : table.attr("fields")) {
        ++fields;
        fieldBytes += field.attr("length").cast<long long>();
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) raiseOsError(errno, path);
    const long long size = st.st_size;
    const long long end = headerlen + numrecords * recordlen;
    bool fits = recordlen >= 1 && recordlen == 1 + fieldBytes && headerlen >= 32 + 32 * fields + 1 && size >= end;
    if (fits && size > end) {
        // the byte after the counted records must be the end mark
        unsigned char mark = 0;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) raiseOsError(errno, path);
        const ssize_t n = ::pread(fd, &mark, 1, static_cast<off_t>(end));
        ::close(fd);
        fits = n == 1 && mark == 0x1A;
    }
    if (!fits)
        throw OpenFailure(word("opendbf_header_wrong",
                               "DBF文件头与文件不符，文件未打开（文件头长度、记录长度、记录数、字段数、字段长度之和、文件字节数）：") +
                          std::to_string(headerlen) + ", " + std::to_string(recordlen) + ", " +
                          std::to_string(numrecords) + ", " + std::to_string(fields) + ", " +
                          std::to_string(fieldBytes) + ", " + std::to_string(size));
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
