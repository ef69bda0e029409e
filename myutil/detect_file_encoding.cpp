/*
 * Reads the first bytes of a file, lets uchardet guess their encoding and turns the guess into a
 * codec name of the interpreter. detect_by_chardet chains these steps, prints the verdict through
 * Python's sys.stdout and returns the encoding; detect does the same for bytes already in memory,
 * without printing. Python objects are created along the way, so callers must hold the GIL.
 */
#include "myutil/detect_file_encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uchardet/uchardet.h>

#include <cerrno>
#include <memory>

namespace mydetect {
namespace {

// Raises the interpreter's OSError for errno (FileNotFoundError,
// IsADirectoryError, PermissionError, ...) with the file name, as open() does.
[[noreturn]] void raiseOsError(int err, const std::string& filename) {
    // The Python call below takes its error code from the global errno, so the code passed in is
    // put there first. From that code Python picks the matching subclass of OSError.
    errno = err;
    py::str name(filename);
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
    throw py::error_already_set();
}

// At most max bytes from the start of the file.
std::string readHead(const std::string& filename, std::size_t max) {
    int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) raiseOsError(errno, filename);
    // Closes the descriptor on each way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Opening a directory read-only succeeds on POSIX systems, so it has to be recognised here to
    // be reported as EISDIR.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) raiseOsError(EISDIR, filename);
    std::string data(max, '\0');
    std::size_t got = 0;
    // read() may deliver fewer bytes than asked for, so the loop goes on until max bytes are there
    // or the file ends (n == 0). An interrupted call is simply repeated.
    while (got < max) {
        ssize_t n = ::read(fd, data.data() + got, max - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            raiseOsError(errno, filename);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // The buffer was created at full size; a shorter file must not leave zero bytes at its end,
    // which would take part in the guess.
    data.resize(got);
    return data;
}

std::string uchardetGuess(std::string_view bytes) {
    std::unique_ptr<struct uchardet, void (*)(uchardet_t)> ud(uchardet_new(), uchardet_delete);
    if (!ud) throw std::runtime_error("the encoding detector cannot start");
    if (!bytes.empty() && uchardet_handle_data(ud.get(), bytes.data(), bytes.size()) != 0)
        throw std::runtime_error("the encoding detector failed");
    // Tells uchardet that the input is complete; the charset is settled only then, so this call
    // has to come before the query.
    uchardet_data_end(ud.get());
    const char* name = uchardet_get_charset(ud.get());
    return name ? name : "";
}

}  // namespace

std::optional<std::string> codecName(const std::string& detectorName) {
    if (detectorName.empty()) return std::nullopt;
    if (detectorName == "ASCII") return std::string("utf-8");
    try {
        // codecs.lookup brings aliases to one spelling: "UTF-8" becomes "utf-8", for instance.
        return py::module_::import("codecs").attr("lookup")(detectorName).attr("name").cast<std::string>();
    } catch (const py::error_already_set&) {
        return detectorName;  // unknown to the interpreter: opening with it fails later
    }
}

py::dict detect(std::string_view bytes) {
    std::optional<std::string> name = codecName(uchardetGuess(bytes));
    py::dict verdict;
    // Both branches are wrapped as py::object because the conditional operator needs one common
    // type.
    verdict["encoding"] = name ? py::object(py::str(*name)) : py::object(py::none());
    verdict["confidence"] = py::none();
    verdict["language"] = py::none();
    return verdict;
}

py::object detect_by_chardet(const std::string& filename) {
    std::string head = readHead(filename, kSampleBytes);
    py::dict verdict = detect(head);
    py::module_::import("sys").attr("stdout").attr("write")(
        py::str("自动探测文件编码（探测准确率预估）： " + pyhost::repr(verdict) + "\n"));
    return verdict.contains("encoding") ? py::object(verdict["encoding"]) : py::object(py::none());
}

}  // namespace mydetect

PYBIND11_EMBEDDED_MODULE(zerav_detect_file_encoding, m) {
    m.doc() = "Guesses the text encoding of a file from its first 10000 bytes.";
    m.def("detect_by_chardet", &mydetect::detect_by_chardet, py::arg("filename"));
    m.def("detect", [](const py::bytes& data) { return mydetect::detect(std::string_view(data)); },
          py::arg("data"));
}

namespace mydetect {
py::module_ module() { return py::module_::import("zerav_detect_file_encoding"); }
}  // namespace mydetect
