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
#include <cstring>
#include <stdexcept>
#include <vector>

#include "mycore/CsvPandas.h"
#include "mycore/clipboard.h"
#include "mycore/filetypes.h"
#include "mycore/openchecks.h"
#include "mycore/CsvPandas_formats.h"
#include "mycore/DuckPandasCsv.h"
#include "myutil/cancel.h"
#include "myutil/detect_file_encoding.h"
#include "myutil/getPrintText.h"
#include "myutil/log.h"
#include "myutil/pathname.h"
#include "myutil/pytext.h"

namespace {

constexpr const char* kClipboard = "剪贴板";
constexpr const char* kAutoFileType = "auto_file_type";
constexpr const char* kAutoEncoding = "auto_select";

using openchecks::isDecodingFailure;
using openchecks::megabytes;
using openchecks::oneOf;
using openchecks::OpenFailure;
using openchecks::raiseOsError;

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

// Whether some run of bytes between two "\n" (or the file's ends) is longer
// than limit. When none is, no line is either, however lines end: the quick
// first look, at the speed of memchr. Reads in blocks; a stop asked for ends
// it (cancel::Stopped).
bool anyLongRunBetweenNewlines(std::FILE* f, std::uint64_t limit) {
    std::vector<char> block(4 << 20);
    std::uint64_t run = 0;
    for (;;) {
        cancel::check();
        const std::size_t n = std::fread(block.data(), 1, block.size(), f);
        if (n == 0) return false;
        const char* p = block.data();
        const char* const end = p + n;
        while (const void* q = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            run += static_cast<std::uint64_t>(static_cast<const char*>(q) - p);
            if (run > limit) return true;
            run = 0;
            p = static_cast<const char*>(q) + 1;
        }
        run += static_cast<std::uint64_t>(end - p);
        if (run > limit) return true;
    }
}

// The number (from 1) of the first line longer than limit bytes, or 0 when no
// line is. A line ends at "\n", "\r\n" or "\r", as the text reader sees it.
// Reads in blocks; a stop asked for ends it (cancel::Stopped).
long long firstLongLine(const std::string& filename, std::uint64_t limit) {
    std::FILE* f = std::fopen(filename.c_str(), "rb");
    if (!f) return 0;  // the reader reports it
    try {
        const bool suspect = anyLongRunBetweenNewlines(f, limit);
        if (!suspect) {
            std::fclose(f);
            return 0;
        }
    } catch (...) {
        std::fclose(f);
        throw;
    }
    std::rewind(f);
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

}  // namespace

// ---------------------------------------------------------------- readers

std::string filetypes::ReadSource::word(const std::string& key, const std::string& def) const {
    return engine.mygui ? engine.mygui->getLanguageWord("Status_Result", key, def) : def;
}

namespace {

using filetypes::NamedFrames;
using filetypes::ReadSource;

// ---- checks some readers make before reading

void checkLineLengths(const ReadSource& s) {
    const std::uint64_t limit = s.engine.openLimits().textLine;
    struct stat st {};
    if (::stat(s.filename.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) <= limit) return;
    if (const long long line = firstLongLine(s.filename, limit))
        throw OpenFailure(s.word("open_line_too_long",
                                 "文件中有一行过长，不予打开（上限可在config.ini的[Limits] text_line_mb中调整）。行号、上限：") +
                          std::to_string(line) + ", " + megabytes(static_cast<double>(limit)));
}

void checkWorkbookSize(const ReadSource& s) {
    openchecks::checkWorkbookSize(s.filename, s.engine.openLimits().workbookUnpacked,
                                  [&s](const std::string& key, const std::string& def) { return s.word(key, def); });
}

void checkDbfHeader(const ReadSource& s, const py::object& table) {
    openchecks::checkDbfHeader(s.filename, table,
                               [&s](const std::string& key, const std::string& def) { return s.word(key, def); });
}

std::string clipboardText() {
    if (!clipboard::available()) throw OpenFailure("The clipboard cannot be read: the window system is not running.");
    std::string text;
    if (!clipboard::host()->readText(text)) throw OpenFailure("The clipboard holds no text (" + text + ").");
    return text;
}

// ---- readers of one frame

py::object readDbf(const ReadSource& s) {
    py::object table = py::module_::import("dbfread").attr("DBF")(s.filename, py::arg("encoding") = s.encoding);
    checkDbfHeader(s, table);
    return s.pd.attr("DataFrame")(py::list(table), py::arg("columns") = table.attr("field_names"));
}

py::object readJson(const ReadSource& s) {
    return s.pd.attr("read_json")(s.filename, py::arg("encoding") = s.textEncoding);
}

// lxml only: the library would otherwise turn to parsers missing here, and a
// file without tables would be reported as a missing library.
py::object readHtml(const ReadSource& s) {
    return s.pd.attr("read_html")(s.filename, py::arg("encoding") = s.textEncoding,
                                  py::arg("flavor") = "lxml")[py::int_(0)];
}

py::object readXml(const ReadSource& s) {
    return s.pd.attr("read_xml")(s.filename, py::arg("encoding") = s.textEncoding);
}

py::object readClipboard(const ReadSource& s) {
    const std::string text = clipboardText();
    return helper("read_clipboard_text")(s.pd, text, s.settings["segment"]);
}

py::object readHdf5(const ReadSource& s) { return helper("read_hdf5")(s.pd, s.filename); }

py::object readFeather(const ReadSource& s) { return pandasformats::readFeather(s.filename); }

py::object readParquet(const ReadSource& s) { return pandasformats::readParquet(s.filename); }

py::object readStata(const ReadSource& s) { return s.pd.attr("read_stata")(s.filename); }

py::object readSpss(const ReadSource& s) { return pandasformats::readSpss(s.filename); }

py::object readPickle(const ReadSource& s) { return s.pd.attr("read_pickle")(s.filename); }

// Text as text, not bytes: a SAS data set names its own encoding, which is
// better than a guess from binary data; a transport file does not.
py::object readSas(const ReadSource& s) {
    py::object format = helper("sas_format")(s.filename);
    py::object sasEnc = s.textEncoding;
    if (s.encodingDetected && format.cast<std::string>() == "sas7bdat") sasEnc = py::str("infer");
    return s.pd.attr("read_sas")(s.filename, py::arg("format") = format, py::arg("encoding") = sasEnc);
}

py::object readTable(const ReadSource& s) {
    return s.pd.attr("read_table")(s.filename, py::arg("encoding") = s.textEncoding);
}

py::object readGbq(const ReadSource& s) {
    requireLibrary("pandas_gbq", "pandas-gbq", "Reading from Google BigQuery");
    return s.pd.attr("read_gbq")(s.filename);
}

py::object readFwf(const ReadSource& s) {
    return s.pd.attr("read_fwf")(s.filename, py::arg("encoding") = s.textEncoding);
}

py::object readOrc(const ReadSource& s) {
    requireLibrary("pyarrow", "pyarrow", "Reading ORC files");
    return s.pd.attr("read_orc")(s.filename);
}

// ---- readers of several frames

// Every readable sheet of a workbook, each under path---sheet.
NamedFrames readWorkbook(const ReadSource& s) {
    const std::string& filename = s.filename;
    // Before any reader looks into the archive.
    checkWorkbookSize(s);
    // The reader follows the file's format, whatever its name says.
    py::object format;
    try {
        format = py::module_::import("pandas.io.excel._base").attr("inspect_excel_format")(filename);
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
        book = s.pd.attr("ExcelFile")(filename, py::arg("engine") = engine);
    } catch (const py::error_already_set& e) {
        throw OpenFailure("The file cannot be read as an Excel workbook: " + pyhost::errorMessage(e));
    }
    py::object header = s.settings["header"];
    NamedFrames frames;
    std::string firstError;
    try {
        py::list sheets = book.attr("sheet_names");
        for (py::handle sheet : sheets) {
            const std::string key = filename + "---" + pyhost::str(sheet);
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
    return frames;
}

// Every table of a SQLite database, each under path---table.
NamedFrames readDatabase(const ReadSource& s) {
    const std::string& filename = s.filename;
    py::object read_sql_query = s.pd.attr("read_sql_query");
    // Read-only: opening never creates or changes the file.
    const std::string uri =
        "file:" + py::module_::import("urllib.parse").attr("quote")(filename).cast<std::string>() + "?mode=ro";
    py::object con = py::module_::import("sqlite3").attr("connect")(uri, py::arg("uri") = true);
    NamedFrames frames;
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
            frames.emplace_back(filename + "---" + table,
                                read_sql_query(py::str("SELECT * FROM \"" + quoted + "\""), con));
        }
    } catch (...) {
        closeQuietly(con);
        throw;
    }
    closeQuietly(con);
    return frames;
}

// ---------------------------------------------------------------- the reader table

// One row per file type. A type code no row names is read as separated text.
struct Reader {
    std::vector<std::string> codes;
    // How its failures are named ("The file cannot be read as a JSON file:
    // ..."); none: they keep their own text (the reader states them itself).
    const char* kind;
    // Exactly one of the two: one frame under the file's path, or several
    // frames under names of their own.
    py::object (*frame)(const ReadSource&);
    NamedFrames (*frames)(const ReadSource&);
    // Lines longer than the text-line limit are refused before reading.
    bool checksLineLengths = false;
    // Reads the clipboard's text, not a file.
    bool fromClipboard = false;
};

const std::vector<Reader>& readers() {
    static const std::vector<Reader> table = {
        {{"xlsx", "xls"}, nullptr, nullptr, readWorkbook},
        {{"sqlite3", "sqlite", "sql"}, nullptr, nullptr, readDatabase},
        {{"dbf"}, "a DBF table", readDbf, nullptr},
        {{"json"}, "a JSON file", readJson, nullptr},
        {{"html"}, "an HTML file", readHtml, nullptr},
        {{"xml"}, "an XML file", readXml, nullptr},
        {{kClipboard}, "a table (the clipboard's text)", readClipboard, nullptr, false, true},
        {{"h5", "hdf5", "hdf"}, "an HDF5 file", readHdf5, nullptr},
        {{"feather"}, "a Feather file", readFeather, nullptr},
        {{"parquet"}, "a Parquet file", readParquet, nullptr},
        {{"dta"}, "a Stata file", readStata, nullptr},
        {{"sav", "spss"}, "an SPSS file", readSpss, nullptr},
        {{"pkl"}, "a pickle file", readPickle, nullptr},
        {{"sas7bdat", "xpt", "sas"}, "a SAS file", readSas, nullptr},
        {{"table"}, "tab-separated text", readTable, nullptr, true},
        {{"gbq"}, nullptr, readGbq, nullptr},
        {{"fwf"}, "fixed-width text", readFwf, nullptr, true},
        {{"orc"}, nullptr, readOrc, nullptr},
    };
    return table;
}

// The row for a type code; none for separated text ("csv" and every code no
// row names).
const Reader* readerFor(const std::string& code) {
    for (const Reader& r : readers())
        for (const std::string& c : r.codes)
            if (c == code) return &r;
    return nullptr;
}

// A reader's failure named as such ("The file cannot be read as a JSON file:
// ..."); failures to find or decode the file keep their own kind and text.
template <class Read>
auto readAs(const char* kind, Read&& read) -> decltype(read()) {
    if (!kind) return read();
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
    std::string openedText(const ReadSource& s, const std::string& key) const {
        return s.word("opencsv_result_1", "打开文件操作成功，文件名为：") + key + "\n";
    }
    PyResult storeFrame(const ReadSource& s, py::object value);
    PyResult storeFrames(const ReadSource& s, const NamedFrames& frames);

    CsvPandas& eng_;
    const std::string& filename_;
    py::dict settings_;
    py::object pd_;
};

PyResult Opener::open(std::string file_type) {
    if (file_type == kAutoFileType) {
        file_type = pathname::extensionWord(filename_, pathname::LeadingDots::Count);
        // A pickle runs code when it is loaded: it is opened only when chosen.
        if (oneOf(file_type, {"pkl", "pickle"}))
            throw OpenFailure("A pickle file can run code when it is opened, so it is not opened by the automatic "
                              "file type: choose the type pkl to open it.");
    }
    const Reader* reader = readerFor(file_type);
    const bool clipboard = reader && reader->fromClipboard;
    // Separated text under a path already open is not read again: the text
    // reader answers so at once.
    if (!reader && eng_.dataframe_dicts.contains(py::str(filename_))) return eng_.OpenCsv(filename_, settings_);
    ReadSource source{eng_, filename_, settings_, pd_, settings_["encoding"], py::none()};
    if (!clipboard) checkReadable(filename_);
    if (!reader || reader->checksLineLengths) checkLineLengths(source);

    // Automatic encoding: the detected name (or none) is used from here on.
    source.encodingDetected = py::isinstance<py::str>(source.encoding) &&
                              source.encoding.cast<std::string>() == kAutoEncoding;
    if (!clipboard && source.encodingDetected) {
        source.encoding = mydetect::detect_by_chardet(filename_);
        settings_["encoding"] = source.encoding;
    }
    // Readers of text that take an encoding read UTF-8 when none is known.
    source.textEncoding = source.encoding.is_none() ? py::object(py::str("utf-8")) : source.encoding;

    if (!reader) return eng_.OpenCsv(filename_, settings_);
    if (reader->frames) return storeFrames(source, readAs(reader->kind, [&] { return reader->frames(source); }));
    return storeFrame(source, readAs(reader->kind, [&] { return reader->frame(source); }));
}

// One frame under the path: a series becomes a one-column frame; anything
// else is no table.
PyResult Opener::storeFrame(const ReadSource& s, py::object value) {
    py::module_ pandas = py::module_::import("pandas");
    if (py::isinstance(value, pandas.attr("Series"))) value = value.attr("to_frame")();
    // Readers of our own (Parquet, SPSS, Feather) give pandas' frames: under an
    // engine whose frames are of a library over pandas, the library's frame
    // (same data, no copy).
    if (!py::isinstance(value, pd_.attr("DataFrame")) && py::isinstance(value, pandas.attr("DataFrame")))
        value = pd_.attr("DataFrame")(value, py::arg("copy") = false);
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
    return pyresult::make(pyresult::kOK, openedText(s, filename_), filename_);
}

// Several frames, stored together once all of them are read.
PyResult Opener::storeFrames(const ReadSource& s, const NamedFrames& frames) {
    py::dict status, info;
    py::list names;
    for (const auto& [key, df] : frames) {
        eng_.store(key, df);
        status[py::str(key)] = openedText(s, key);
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

}  // namespace

// ---------------------------------------------------------------- OpenDataFiles

PyResult CsvPandas::OpenDataFiles(const std::string& filename, const py::dict& params_dict) {
    // The six keys are required; a missing one, or a type code that is no text,
    // is the caller's error.
    py::object type_value = params_dict["file_type"];
    for (const char* key : {"header", "on_bad_lines", "encoding", "segment", "engine"})
        (void)py::object(params_dict[key]);
    if (!py::isinstance<py::str>(type_value)) throw py::type_error("file_type must be a text");
    const std::string file_type = pytext::lower(pytext::strip(type_value.cast<std::string>()));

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
                // The parser choice "pyarrow": DuckDB's parallel reader, or
                // the C parser where its frame could differ.
                py::object df = py::none();
                if (pyarrow) df = duckpandascsv::readOrLog(filename, header, pyhost::str(stream.attr("encoding")), segment);
                if (df.is_none()) {
                    py::dict kwargs;
                    kwargs["header"] = header;
                    kwargs["on_bad_lines"] = on_bad_lines;
                    kwargs["sep"] = segment;
                    kwargs["engine"] = pyarrow ? py::object(py::str("c")) : engine;
                    df = pd().attr("read_csv")(stream, **kwargs);
                }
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
