/*
 * Decides whether a file may be opened and words the refusal. The two checks compare what a file
 * states about itself with what is supported, a limit or its real size, and throw OpenFailure with
 * a text from word followed by the values found. Failed system calls leave as the interpreter's
 * OSError instead, so a caller can tell the two apart. Nothing is kept between calls, but Python
 * objects are handled without taking the interpreter's lock, so the caller must hold it.
 */
#include "mycore/openchecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace openchecks {

bool oneOf(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s == w) return true;
    return false;
}

bool isDecodingFailure(const std::exception& e) {
    auto* pe = dynamic_cast<const py::error_already_set*>(&e);
    if (!pe) return false;
    if (pe->matches(PyExc_UnicodeError)) return true;
    // The type is compared exactly because KeyError and IndexError derive from LookupError and say
    // nothing about encodings.
    if (pe->type().ptr() == PyExc_LookupError) return pyhost::errorMessage(*pe).rfind("unknown encoding", 0) == 0;
    return false;
}

std::string megabytes(double bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
    return text;
}

void raiseOsError(int err, const std::string& filename) {
    errno = err;
    py::str name(filename);
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
    throw py::error_already_set();
}

void checkWorkbookSize(const std::string& path, std::uint64_t limit, const Word& word) {
    py::object members = pyhost::helperModule("open_helpers").attr("workbook_members")(path);
    if (members.is_none()) return;  // no zip archive: an .xls workbook, or no workbook at all
    py::object total = members[py::int_(0)];
    py::list odd = members[py::int_(1)];
    if (!odd.empty())
        throw OpenFailure(word("open_workbook_packing", "工作簿中有成员使用了不支持的压缩方式，不予打开：") +
                          pyhost::repr(odd));
    // Compared as Python integers, so a stated total beyond 64 bits is not cut; a total equal to
    // limit passes.
    if (total > py::int_(limit))
        throw OpenFailure(
            word("open_workbook_too_large",
                 "工作簿解压后过大，不予打开（上限可在config.ini的[Limits] workbook_unpacked_mb中调整）。解压后大小、上限：") +
            megabytes(py::float_(total).cast<double>()) + ", " + megabytes(static_cast<double>(limit)));
}

void checkDbfHeader(const std::string& path, const py::object& table, const Word& word) {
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
    // Two fields of 10 and 5 bytes need recordlen 16 (one flag byte leads each record) and
    // headerlen of at least 97 (32, 32 per field, 1). With headerlen 97 and 100 records, end is
    // 1697: a shorter file is refused, and one of exactly 1697 bytes passes without an end mark.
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

}  // namespace openchecks
