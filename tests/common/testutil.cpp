/*
 * Implements the scoped helpers the tests lean on: temporary folders, a changed working folder,
 * reading and writing whole files, and sending a descriptor's output into a file. Each object
 * undoes its change in its destructor, so the order of declaration in a test is also the order of
 * cleanup, reversed.
 */
#include "common/testutil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "myutil/tk.h"

namespace testutil {

TempDir::TempDir() {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        fs::path p = fs::temp_directory_path() / ("zerav-test-" + std::to_string(rd()));
        // create_directory answers false for a folder that already exists, so a number already
        // taken leads to another draw.
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // give back permissions a test may have taken away
    for (auto& e : fs::recursive_directory_iterator(path_, ec))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

ScopedCwd::ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    fs::current_path(old_, ec);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string sourceDir() {
    const char* d = std::getenv("ZERAV_SOURCE_DIR");
    return d ? d : ZERAV_SOURCE_DIR_DEFAULT;
}

bool ensureTk() {
    if (tk::Interp::exists()) return true;
    if (!std::getenv("DISPLAY")) {
        ADD_FAILURE() << "this test needs a display (the test command starts Xvfb)";
        return false;
    }
    tk::Interp::init(true);
    tk::call({"wm", "withdraw", "."});
    return true;
}

CaptureFd::CaptureFd(int fd) : fd_(fd) {
    char tmpl[] = "/tmp/zerav-capture-XXXXXX";
    int tmp = mkstemp(tmpl);
    path_ = tmpl;
    // Text still buffered by stdio goes to the old target first; otherwise it would land in the
    // capture.
    fflush(fd == 1 ? stdout : stderr);
    saved_ = dup(fd);
    dup2(tmp, fd);
    close(tmp);
}

std::string CaptureFd::text() {
    // The first call restores and reads; later ones, the destructor's included, return the kept
    // text.
    if (!done_) {
        // Flushed while the descriptor still points at the file, or the last output would be
        // missing.
        fflush(fd_ == 1 ? stdout : stderr);
        dup2(saved_, fd_);
        close(saved_);
        text_ = readFile(path_);
        unlink(path_.c_str());
        done_ = true;
    }
    return text_;
}

CaptureFd::~CaptureFd() { text(); }

}  // namespace testutil
