// Opening files: OpenDataFiles reads a file of any supported type (or the
// clipboard's table) into the registry; OpenCsv reads separated text.
//
// How a failure is answered: the registry is left as it was (frames are stored
// only once everything of the file has been read; OpenCsv removes its own entry
// when it fails after storing). A failure to decode the text (a codec error) is
// tried once more with the encoding "gbk", as files written by Chinese Windows
// programs often are; when that attempt fails too, the first failure is the one
// reported, since it names what went wrong with the settings as chosen. Other
// failures are reported at once.
//
// The caller's settings map is never changed: each call works on a copy, so
// every file of a multi-file pick starts from the settings as the user chose
// them (a detected encoding or the "gbk" retry of one file does not carry over
// to the next). The encoding a text file was read with is named in its status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "mycore/CsvPandas.h"
#include "myutil/cancel.h"
#include "myutil/detect_file_encoding.h"
#include "myutil/getPrintText.h"
#include "myutil/log.h"
#include "myutil/tk.h"

namespace {

constexpr const char* kClipboard = "剪贴板";
constexpr const char* kAutoFileType = "auto_file_type";
constexpr const char* kAutoEncoding = "auto_select";

// A failure this unit states itself (its message is the one the user reads).
struct OpenFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

py::object helper(const char* name) { return pyhost::helperModule("open_helpers").attr(name); }

bool moduleAvailable(const char* name) {
    try {
        return !py::module_::import("importlib.util").attr("find_spec")(name).is_none();
    } catch (const py::error_already_set& e) {
        if (e.matches(PyExc_ImportError) || e.matches(PyExc_ValueError)) return false;
        throw;
    }
}

// Fails, naming the library, when a reader's library is not installed.
void requireLibrary(const char* module, const char* library, const std::string& what) {
    if (!moduleAvailable(module))
        throw OpenFailure(what + " needs the Python library " + library + ", which is not installed.");
}

[[noreturn]] void raiseOsError(int err, const std::string& filename) {
    errno = err;
    py::str name(filename);
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
    throw py::error_already_set();
}

// A file that can be read at all: the interpreter's own errors for a missing
// path, a folder or a refused read, and a plain one for an empty file.
void checkReadable(const std::string& filename) {
    struct stat st {};
    if (::stat(filename.c_str(), &st) != 0) raiseOsError(errno, filename);
    if (S_ISDIR(st.st_mode)) raiseOsError(EISDIR, filename);
    int fd = ::open(filename.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) raiseOsError(errno, filename);
    ::close(fd);
    if (!S_ISREG(st.st_mode)) throw OpenFailure("The path is not a regular file.");
    if (st.st_size == 0) throw OpenFailure("The file is empty.");
}

// True when the first bytes of the file hold a NUL byte.
bool startsWithBinary(const std::string& filename) {
    int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // the reader reports it
    std::string head(65536, '\0');
    ssize_t n;
    do {
        n = ::read(fd, head.data(), head.size());
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n > 0 && head.find('\0', 0) < static_cast<std::size_t>(n);
}

// A failure to decode text: a codec error, or an encoding name no codec has.
bool isDecodingFailure(const std::exception& e) {
    auto* pe = dynamic_cast<const py::error_already_set*>(&e);
    if (!pe) return false;
    if (pe->matches(PyExc_UnicodeError)) return true;
    if (pe->type().ptr() == PyExc_LookupError)
        return pyhost::errorMessage(*pe).rfind("unknown encoding", 0) == 0;
    return false;
}

std::string errorMessageOf(const std::exception& e) {
    if (auto* pe = dynamic_cast<const py::error_already_set*>(&e)) return pyhost::errorMessage(*pe);
    return e.what();
}

void closeQuietly(const py::object& o) {
    try {
        o.attr("close")();
    } catch (const std::exception&) {
    }
}

std::string lastExtension(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = base.find_last_of('.');
    if (dot == std::string::npos) return "";
    return py::str(base.substr(dot + 1)).attr("lower")().cast<std::string>();
}

bool oneOf(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s == w) return true;
    return false;
}

// A size for messages: megabytes with one decimal.
std::string megabytes(double bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
    return text;
}

// The number (from 1) of the first line longer than limit bytes, or 0 when no
// line is. A line ends at "\n", "\r\n" or "\r", as the text reader sees it.
// Reads in blocks; a stop asked for ends it (cancel::Stopped).
long long firstLongLine(const std::string& filename, std::uint64_t limit) {
    std::FILE* f = std::fopen(filename.c_str(), "rb");
    if (!f) return 0;  // the reader reports it
    std::vector<char> block(1 << 20);
    std::uint64_t length = 0;
    long long line = 1;
    bool afterCR = false;
    long long found = 0;
    try {
        while (!found) {
            cancel::check();
            const std::size_t n = std::fread(block.data(), 1, block.size(), f);
            if (n == 0) break;
            for (std::size_t i = 0; i < n; ++i) {
                const char c = block[i];
                if (c == '\r' || (c == '\n' && !afterCR)) {
                    ++line;
                    length = 0;
                } else if (c != '\n' && ++length > limit) {
                    found = line;
                    break;
                }
                afterCR = c == '\r';
            }
        }
    } catch (...) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    return found;
}

// The type codes of readers other than the separated-text one (which also
// takes every code not listed).
constexpr std::initializer_list<const char*> kOtherTypes = {
    "xlsx", "xls",    "dbf",  "json", "html",     "xml", "h5",  "hdf5",  "hdf",   "feather", "parquet", "dta",
    "sav",  "pkl",    "sas7bdat", "xpt", "sas", "spss", "table", "gbq", "fwf", "orc",     "sqlite3", "sqlite", "sql"};

}  // namespace

// ---------------------------------------------------------------- reading by type

namespace {

// A reader's failure named as such ("The file cannot be read as a JSON file:
// ..."); failures to find or decode the file keep their own kind and text.
template <class Read>
py::object readAs(const char* kind, Read&& read) {
    try {
        return read();
    } catch (py::error_already_set& e) {
        if (e.matches(PyExc_OSError) || isDecodingFailure(e)) throw;
        throw OpenFailure(std::string("The file cannot be read as ") + kind + ": " + pyhost::errorMessage(e));
    }
}

// One attempt at opening one file with one set of settings; every failure
// propagates to OpenDataFiles.
class Opener {
public:
    Opener(CsvPandas& engine, const std::string& filename, const py::dict& settings)
        : eng_(engine), filename_(filename), settings_(settings), pd_(engine.engineGlobals()["pd"]) {}

    PyResult open(std::string file_type);

private:
    std::string word(const std::string& key, const std::string& def) const {
        return eng_.mygui ? eng_.mygui->getLanguageWord("Status_Result", key, def) : def;
    }
    std::string openedText(const std::string& key) const {
        return word("opencsv_result_1", "打开文件操作成功，文件名为：") + key + "\n";
    }
    PyResult storeFrame(py::object value);
    PyResult storeFrames(const std::vector<std::pair<std::string, py::object>>& frames);
    PyResult openWorkbook();
    PyResult openDatabase();
    // The bounds of opening (PyCore::OpenLimits), checked before a reader runs.
    void checkLineLengths();
    void checkWorkbookSize();
    void checkDbfHeader(const py::object& table) const;
    static std::string clipboardText();

    CsvPandas& eng_;
    const std::string& filename_;
    py::dict settings_;
    py::object pd_;
};

PyResult Opener::open(std::string file_type) {
    const bool clipboard = file_type == kClipboard;
    if (file_type == kAutoFileType) {
        file_type = lastExtension(filename_);
        // A pickle runs code when it is loaded: it is opened only when chosen.
        if (oneOf(file_type, {"pkl", "pickle"}))
            throw OpenFailure("A pickle file can run code when it is opened, so it is not opened by the automatic "
                              "file type: choose the type pkl to open it.");
    }
    // Separated text under a path already open is not read again: the text
    // reader answers so at once.
    const bool text = !clipboard && !oneOf(file_type, kOtherTypes);
    if (text && eng_.dataframe_dicts.contains(py::str(filename_))) return eng_.OpenCsv(filename_, settings_);
    if (!clipboard) checkReadable(filename_);
    if (text || oneOf(file_type, {"table", "fwf"})) checkLineLengths();

    // Automatic encoding: the detected name (or none) is used from here on.
    py::object enc = settings_["encoding"];
    const bool detected = py::isinstance<py::str>(enc) && enc.cast<std::string>() == kAutoEncoding;
    if (!clipboard && detected) {
        enc = mydetect::detect_by_chardet(filename_);
        settings_["encoding"] = enc;
    }
    // Readers of text that take an encoding read UTF-8 when none is known.
    py::object textEnc = enc.is_none() ? py::object(py::str("utf-8")) : enc;
    const std::string& f = filename_;

    if (file_type == "csv") return eng_.OpenCsv(f, settings_);
    if (oneOf(file_type, {"xlsx", "xls"})) return openWorkbook();
    if (oneOf(file_type, {"sqlite3", "sqlite", "sql"})) return openDatabase();

    if (file_type == "dbf") {
        return storeFrame(readAs("a DBF table", [&] {
            py::object table = py::module_::import("dbfread").attr("DBF")(f, py::arg("encoding") = enc);
            checkDbfHeader(table);
            return pd_.attr("DataFrame")(py::list(table), py::arg("columns") = table.attr("field_names"));
        }));
    }
    if (file_type == "json")
        return storeFrame(readAs("a JSON file", [&] { return pd_.attr("read_json")(f, py::arg("encoding") = textEnc); }));
    if (file_type == "html")
        // lxml only: the library would otherwise turn to parsers missing here, and
        // a file without tables would be reported as a missing library.
        return storeFrame(readAs("an HTML file", [&] {
            return py::object(pd_.attr("read_html")(f, py::arg("encoding") = textEnc, py::arg("flavor") = "lxml")[py::int_(0)]);
        }));
    if (file_type == "xml")
        return storeFrame(readAs("an XML file", [&] { return pd_.attr("read_xml")(f, py::arg("encoding") = textEnc); }));
    if (clipboard) {
        const std::string text = clipboardText();
        return storeFrame(readAs("a table (the clipboard's text)",
                                 [&] { return helper("read_clipboard_text")(pd_, text, settings_["segment"]); }));
    }
    if (oneOf(file_type, {"h5", "hdf5", "hdf"}))
        return storeFrame(readAs("an HDF5 file", [&] { return helper("read_hdf5")(pd_, f); }));
    if (file_type == "feather") {
        requireLibrary("pyarrow", "pyarrow", "Reading Feather files");
        return storeFrame(pd_.attr("read_feather")(f));
    }
    if (file_type == "parquet") {
        requireLibrary("pyarrow", "pyarrow", "Reading Parquet files");
        return storeFrame(pd_.attr("read_parquet")(f, py::arg("engine") = "pyarrow"));
    }
    if (file_type == "dta") return storeFrame(readAs("a Stata file", [&] { return pd_.attr("read_stata")(f); }));
    if (oneOf(file_type, {"sav", "spss"})) {
        requireLibrary("pyreadstat", "pyreadstat", "Reading SPSS files");
        return storeFrame(pd_.attr("read_spss")(f));
    }
    if (file_type == "pkl") return storeFrame(readAs("a pickle file", [&] { return pd_.attr("read_pickle")(f); }));
    if (oneOf(file_type, {"sas7bdat", "xpt", "sas"})) {
        // Text as text, not bytes: a SAS data set names its own encoding, which
        // is better than a guess from binary data; a transport file does not.
        return storeFrame(readAs("a SAS file", [&] {
            py::object format = helper("sas_format")(f);
            py::object sasEnc = textEnc;
            if (detected && format.cast<std::string>() == "sas7bdat") sasEnc = py::str("infer");
            return pd_.attr("read_sas")(f, py::arg("format") = format, py::arg("encoding") = sasEnc);
        }));
    }
    if (file_type == "table")
        return storeFrame(
            readAs("tab-separated text", [&] { return pd_.attr("read_table")(f, py::arg("encoding") = textEnc); }));
    if (file_type == "gbq") {
        requireLibrary("pandas_gbq", "pandas-gbq", "Reading from Google BigQuery");
        return storeFrame(pd_.attr("read_gbq")(f));
    }
    if (file_type == "fwf")
        return storeFrame(
            readAs("fixed-width text", [&] { return pd_.attr("read_fwf")(f, py::arg("encoding") = textEnc); }));
    if (file_type == "orc") {
        requireLibrary("pyarrow", "pyarrow", "Reading ORC files");
        return storeFrame(pd_.attr("read_orc")(f));
    }
    return eng_.OpenCsv(f, settings_);
}

// One frame under the path: a series becomes a one-column frame; anything
// else is no table.
PyResult Opener::storeFrame(py::object value) {
    if (py::isinstance(value, pd_.attr("Series"))) value = value.attr("to_frame")();
    if (!py::isinstance(value, pd_.attr("DataFrame")))
        throw OpenFailure("The file holds a " + pyhost::str(py::type::handle_of(value).attr("__name__")) +
                          ", not a table.");
    try {
        py::module_::import("sys").attr("stdout").attr("write")(
            py::str(filename_ + " " + pyhost::repr(value.attr("shape")) + "\n"));
    } catch (const std::exception&) {
        // a trace line that cannot be written does not stop the open
    }
    eng_.store(filename_, value);
    return pyresult::make(pyresult::kOK, openedText(filename_), filename_);
}

// Several frames, stored together once all of them are read.
PyResult Opener::storeFrames(const std::vector<std::pair<std::string, py::object>>& frames) {
    py::dict status, info;
    py::list names;
    for (const auto& [key, df] : frames) {
        eng_.store(key, df);
        status[py::str(key)] = openedText(key);
        info[py::str(key)] = df;
        names.append(key);
    }
    PyResult r;
    r[pyresult::kResult] = pyresult::kOKOpenFiles;
    r[pyresult::kStatus] = status;
    r[pyresult::kInfo] = info;
    r[pyresult::kOpenFilenames] = names;
    return r;
}

void Opener::checkLineLengths() {
    const std::uint64_t limit = eng_.openLimits().textLine;
    struct stat st {};
    if (::stat(filename_.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) <= limit) return;
    if (const long long line = firstLongLine(filename_, limit))
        throw OpenFailure(word("open_line_too_long",
                               "文件中有一行过长，不予打开（上限可在config.ini的[Limits] text_line_mb中调整）。行号、上限：") +
                          std::to_string(line) + ", " + megabytes(static_cast<double>(limit)));
}

void Opener::checkWorkbookSize() {
    py::object members = helper("workbook_members")(filename_);
    if (members.is_none()) return;  // no zip archive: an .xls workbook, or no workbook at all
    py::object total = members[py::int_(0)];
    py::list odd = members[py::int_(1)];
    if (!odd.empty())
        throw OpenFailure(word("open_workbook_packing", "工作簿中有成员使用了不支持的压缩方式，不予打开：") +
                          pyhost::repr(odd));
    const std::uint64_t limit = eng_.openLimits().workbookUnpacked;
    if (total > py::int_(limit))
        throw OpenFailure(
            word("open_workbook_too_large",
                 "工作簿解压后过大，不予打开（上限可在config.ini的[Limits] workbook_unpacked_mb中调整）。解压后大小、上限：") +
            megabytes(py::float_(total).cast<double>()) + ", " + megabytes(static_cast<double>(limit)));
}

// The reader trusts the header: a header length or record length that does
// not match the fields reads every record shifted (garbage, or no end at all
// for a record length of 0), and a record count that does not match the
// file's size means records are missing or were never counted. Such a file
// is refused. After the records there may be the end mark (0x1A) and, after
// it, anything.
void Opener::checkDbfHeader(const py::object& table) const {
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
    if (::stat(filename_.c_str(), &st) != 0) raiseOsError(errno, filename_);
    const long long size = st.st_size;
    const long long end = headerlen + numrecords * recordlen;
    bool fits = recordlen >= 1 && recordlen == 1 + fieldBytes && headerlen >= 32 + 32 * fields + 1 && size >= end;
    if (fits && size > end) {
        // the byte after the counted records must be the end mark
        unsigned char mark = 0;
        int fd = ::open(filename_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) raiseOsError(errno, filename_);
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

PyResult Opener::openWorkbook() {
    // Before any reader looks into the archive.
    checkWorkbookSize();
    // The reader follows the file's format, whatever its name says.
    py::object format;
    try {
        format = py::module_::import("pandas.io.excel._base").attr("inspect_excel_format")(filename_);
    } catch (const py::error_already_set& e) {
        throw OpenFailure("The file cannot be read as an Excel workbook: " + pyhost::errorMessage(e));
    }
    const std::string kind = format.is_none() ? "" : format.cast<std::string>();
    std::string engine;
    if (kind == "xlsx")
        engine = "openpyxl";
    else if (kind == "xls")
        engine = "xlrd";
    else if (kind == "xlsb" || kind == "ods")
        throw OpenFailure("Workbooks of the format " + kind + " are not read; save the workbook as .xlsx or .xls.");
    else
        throw OpenFailure("The file is not an Excel workbook (.xlsx or .xls).");

    py::object book;
    try {
        book = pd_.attr("ExcelFile")(filename_, py::arg("engine") = engine);
    } catch (const py::error_already_set& e) {
        throw OpenFailure("The file cannot be read as an Excel workbook: " + pyhost::errorMessage(e));
    }
    py::object header = settings_["header"];
    std::vector<std::pair<std::string, py::object>> frames;
    std::string firstError;
    try {
        py::list sheets = book.attr("sheet_names");
        for (py::handle sheet : sheets) {
            const std::string key = filename_ + "---" + pyhost::str(sheet);
            try {
                frames.emplace_back(key, book.attr("parse")(py::arg("sheet_name") = sheet, py::arg("header") = header));
            } catch (const std::exception& e) {
                // A sheet that cannot be read is left out; the others open.
                const std::string message = errorMessageOf(e);
                zlog::info("读取Excel文件出错，文件名：" + key + "，错误信息：" + message);
                if (firstError.empty()) firstError = "sheet " + pyhost::str(sheet) + ": " + message;
            }
        }
    } catch (...) {
        closeQuietly(book);
        throw;
    }
    closeQuietly(book);
    if (frames.empty())
        throw OpenFailure("No sheet of the workbook could be read" +
                          (firstError.empty() ? std::string(".") : " (" + firstError + ")."));
    return storeFrames(frames);
}

PyResult Opener::openDatabase() {
    py::object read_sql_query = pd_.attr("read_sql_query");
    // Read-only: opening never creates or changes the file.
    const std::string uri =
        "file:" + py::module_::import("urllib.parse").attr("quote")(filename_).cast<std::string>() + "?mode=ro";
    py::object con = py::module_::import("sqlite3").attr("connect")(uri, py::arg("uri") = true);
    std::vector<std::pair<std::string, py::object>> frames;
    try {
        py::list names;
        try {
            names = read_sql_query("SELECT name FROM sqlite_master WHERE type='table'", con)["name"].attr("tolist")();
        } catch (const py::error_already_set& e) {
            // The database's own message ("file is not a database"), not the
            // library's wrapping of it.
            py::object cause = e.value().attr("__cause__");
            throw OpenFailure("The file cannot be read as a SQLite database: " +
                              (cause.is_none() ? pyhost::errorMessage(e) : pyhost::str(cause)));
        }
        if (names.empty()) throw OpenFailure("The database holds no tables.");
        for (py::handle name : names) {
            const std::string table = pyhost::str(name);
            // Only the table name enters the query: an identifier in double
            // quotes, a double quote inside it doubled.
            std::string quoted;
            for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            frames.emplace_back(filename_ + "---" + table,
                                read_sql_query(py::str("SELECT * FROM \"" + quoted + "\""), con));
        }
    } catch (...) {
        closeQuietly(con);
        throw;
    }
    closeQuietly(con);
    return storeFrames(frames);
}

std::string Opener::clipboardText() {
    if (!tk::Interp::exists()) throw OpenFailure("The clipboard cannot be read: the window system is not running.");
    // Tk is used on its own thread only (the open may run on the interpreter's worker).
    std::string text;
    bool got = false;
    tk::Interp::runOnTkThread([&] {
        tk::Interp& tcl = tk::Interp::get();
        // When another program has taken the clipboard since Tk last looked, Tk
        // learns it from a window event: let those arrive first.
        while (Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_DONT_WAIT)) {
        }
        // As UTF-8 text first: the plain form carries Latin-1 only, and another
        // program's Chinese text would arrive as question marks.
        got = tcl.tryCall({"clipboard", "get", "-type", "UTF8_STRING"}, &text) || tcl.tryCall({"clipboard", "get"}, &text);
    });
    if (!got) throw OpenFailure("The clipboard holds no text (" + text + ").");
    return text;
}

}  // namespace

// ---------------------------------------------------------------- OpenDataFiles

PyResult CsvPandas::OpenDataFiles(const std::string& filename, const py::dict& params_dict) {
    // The six keys are required; a missing one, or a type code that is no text,
    // is the caller's error.
    py::object type_value = params_dict["file_type"];
    for (const char* key : {"header", "on_bad_lines", "encoding", "segment", "engine"})
        (void)py::object(params_dict[key]);
    if (!py::isinstance<py::str>(type_value)) throw py::type_error("file_type must be a text");
    const std::string file_type = type_value.attr("strip")().attr("lower")().cast<std::string>();

    // Each file starts from the settings as chosen: the work is done on a copy.
    py::dict settings = params_dict.attr("copy")();

    struct Attempt {
        bool ok = false;
        PyResult result;
        std::string message;
        bool decoding = false;
    };
    auto attempt = [&] {
        Attempt a;
        try {
            a.result = Opener(*this, filename, settings).open(file_type);
            a.ok = true;
        } catch (const std::exception& e) {
            a.message = errorMessageOf(e);
            a.decoding = isDecodingFailure(e);
        } catch (...) {
            a.message = "unknown error";
        }
        return a;
    };

    Attempt first = attempt();
    if (first.ok) return first.result;
    py::object used = settings["encoding"];
    if (first.decoding && !(py::isinstance<py::str>(used) && used.cast<std::string>() == "gbk")) {
        settings["encoding"] = "gbk";
        Attempt second = attempt();
        if (second.ok) return second.result;
        zlog::info("以gbk编码再次打开文件失败：" + filename + "，错误信息：" + second.message);
    }
    return pyresult::exception(filename + statusWord("wrong_info", "错误，信息:\n") + first.message);
}

// ---------------------------------------------------------------- OpenCsv

PyResult CsvPandas::OpenCsv(const std::string& filename, const py::dict& params_dict) {
    py::object header = params_dict["header"];
    py::object on_bad_lines = params_dict["on_bad_lines"];
    py::object encoding = params_dict["encoding"];
    py::object segment = params_dict["segment"];
    py::object engine = params_dict["engine"];

    py::str key(filename);
    if (dataframe_dicts.contains(key))
        return pyresult::make(pyresult::kOK, statusWord("opencsv_result", "文件已打开，文件名为：") + filename + "\n",
                              filename);

    const bool pyarrow = py::isinstance<py::str>(engine) && engine.cast<std::string>() == "pyarrow";
    bool stored = false;
    try {
        if (pyarrow && !moduleAvailable("pyarrow"))
            throw OpenFailure(
                "The pyarrow parser needs the Python library pyarrow, which is not installed; choose the parser c or "
                "python.");
        // Strict decoding; "\r\n" and "\r" read as "\n".
        py::object stream = py::module_::import("builtins").attr("open")(filename, "r", py::arg("encoding") = encoding);
        try {
            const std::string codec =
                py::module_::import("codecs").attr("lookup")(stream.attr("encoding")).attr("name").cast<std::string>();
            if (codec.rfind("utf-16", 0) != 0 && codec.rfind("utf-32", 0) != 0 && startsWithBinary(filename))
                throw OpenFailure("The file holds binary data (NUL bytes), not text in the encoding " +
                                  pyhost::str(stream.attr("encoding")) + ".");
            PyResult r;
            {
                GetPrint capture;
                py::dict kwargs;
                kwargs["header"] = header;
                if (!pyarrow) kwargs["on_bad_lines"] = on_bad_lines;
                kwargs["sep"] = segment;
                kwargs["engine"] = engine;
                py::object df = pd().attr("read_csv")(stream, **kwargs);
                store(filename, df);
                stored = true;
                const std::string warnings = capture.getFormatErrText();
                const std::string used = encoding.is_none() ? pyhost::str(stream.attr("encoding")) : pyhost::str(encoding);
                r = pyresult::make(pyresult::kOK,
                                   statusWord("opencsv_result_1", "打开文件操作成功，文件名为：") + filename + "\n" +
                                       statusWord("opencsv_result_2", "文件编码为：") + used + "\n" +
                                       statusWord("opencsv_result_3", "警告行数为：") + warnings + "\n",
                                   filename);
            }
            stream.attr("close")();
            return r;
        } catch (...) {
            try {
                stream.attr("close")();
            } catch (const std::exception&) {
            }
            throw;
        }
    } catch (...) {
        if (stored) ReleaseDataFrameFromDicts(filename);
        throw;
    }
}
