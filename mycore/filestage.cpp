#include "mycore/filestage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "myutil/atomicfile.h"
#include "myutil/cancel.h"

namespace fs = std::filesystem;

namespace filestage {

std::string osErrorText(int err, const std::string& path) {
    return "[Errno " + std::to_string(err) + "] " + std::strerror(err) + ": '" + path + "'";
}

Batch::~Batch() {
    for (const Entry& e : files_) {
        if (!e.committed) ::unlink(e.tmp.c_str());
        for (const std::string& ending : e.sidecars) ::unlink((e.tmp + ending).c_str());
    }
}

std::string Batch::add(const std::string& target, const std::vector<std::string>& sidecars) {
    for (const Entry& e : files_)
        if (e.target == target) throw std::logic_error("the file is written twice: '" + target + "'");
    Entry e;
    e.target = target;
    e.resolved = target;
    std::error_code ec;
    if (fs::is_symlink(target, ec) && fs::exists(target, ec)) {
        fs::path real = fs::canonical(target, ec);
        if (!ec) e.resolved = real.string();
    }
    if (fs::is_directory(e.resolved, ec)) throw std::runtime_error(osErrorText(EISDIR, target));
    std::size_t reserve = 0;
    for (const std::string& ending : sidecars) reserve = std::max(reserve, ending.size());
    e.tmp = atomicfile::makeTemp(e.resolved, reserve);
    e.sidecars = sidecars;
    files_.push_back(e);
    return files_.back().tmp;
}

std::string Batch::addCopy(const std::string& target, bool* existed) {
    std::string tmp = add(target);
    const std::string& from = files_.back().resolved;
    std::error_code ec;
    bool there = fs::exists(from, ec);
    if (existed) *existed = there;
    if (there) fs::copy_file(from, tmp, fs::copy_options::overwrite_existing);
    return tmp;
}

void Batch::commit() {
    // Everything reaches the disk before anything is replaced: a write that the
    // system could only refuse late (a full disk) leaves every target as it was.
    for (const Entry& e : files_) {
        if (e.committed) continue;
        int fd = ::open(e.tmp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error(osErrorText(errno, e.target));
        int rc = ::fsync(fd);
        int err = errno;
        ::close(fd);
        if (rc != 0) throw std::runtime_error(osErrorText(err, e.target));
    }
    // The targets are replaced now: the operation is no longer stopped, so that
    // it either leaves every target as it was or replaces all of them.
    cancel::commitPoint();
    for (Entry& e : files_) {
        if (e.committed) continue;
        atomicfile::commit(e.tmp, e.resolved);
        e.committed = true;
    }
}

std::vector<std::string> Batch::targets() const {
    std::vector<std::string> out;
    for (const Entry& e : files_) out.push_back(e.target);
    return out;
}

}  // namespace filestage
