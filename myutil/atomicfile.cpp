/*
 * Replaces a file's content by filling a temporary sibling and renaming it over the target.
 * writeText runs the whole sequence: makeTemp creates the sibling, the text is written and
 * flushed, and commit renames it. A caller may instead fill the path from makeTemp itself and then
 * call commit. When the write or the rename fails, the temporary file is unlinked and the error is
 * thrown.
 */
#include "myutil/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace atomicfile {
namespace {

// Reads errno, so it must run before any cleanup that could change it; callers build the error
// before they unlink.
std::runtime_error sysError(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

std::string makeTemp(const std::string& target, std::size_t reserve) {
    std::filesystem::path p(target);
    const std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    static const std::string kMark = ".tmp-XXXXXX";
    long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = 255;
    // With a limit of 255 and reserve 0, fixed is 1 + 11 = 12, which leaves 243 bytes for the
    // target's name.
    const std::size_t fixed = 1 + kMark.size() + reserve;
    const std::size_t room = static_cast<std::size_t>(nameMax) > fixed ? static_cast<std::size_t>(nameMax) - fixed : 0;
    std::string name = p.filename().string();
    if (name.size() > room) {
        std::size_t n = room;
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;  // whole characters only
        name.resize(n);
    }
    std::string pattern = dir + "/." + name + kMark;
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) throw sysError("cannot create a temporary file in", dir);
    struct stat st {};
    // mkstemp creates the file for its owner alone, so without an explicit mode the replaced
    // target would lose its permissions.
    mode_t mode = 0644;
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    ::fchmod(fd, mode);
    ::close(fd);
    return std::string(buf.data());
}

void commit(const std::string& tmp, const std::string& target) {
    int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        auto err = sysError("cannot replace", target);
        ::unlink(tmp.c_str());
        throw err;
    }
}

void writeText(const std::string& target, const std::string& text) {
    std::string tmp = makeTemp(target);
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        auto err = sysError("cannot write", tmp);
        ::unlink(tmp.c_str());
        throw err;
    }
    size_t n = std::fwrite(text.data(), 1, text.size(), f);
    bool ok = n == text.size() && std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    // fclose may overwrite errno, so the write's own error is kept for the message.
    int saved = errno;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        errno = saved ? saved : errno;
        auto err = sysError("cannot write", target);
        ::unlink(tmp.c_str());
        throw err;
    }
    commit(tmp, target);
}

}  // namespace atomicfile
