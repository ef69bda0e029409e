/*
 * Passes settings operations on to one ConfigParser object of the embedded Python interpreter, so
 * lookup and % references follow Python's rules. Reading adds to what that parser already holds;
 * queries and changes work on the same object, and saving writes its dumped text. Callers must
 * hold the interpreter's lock, which only the destructor takes itself.
 */
#include "myutil/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "myutil/atomicfile.h"
#include "myutil/pyhost.h"

struct SettingsStore::Impl {
    py::object conf;
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {
    impl_->conf = py::module_::import("configparser").attr("ConfigParser")();
}

SettingsStore::~SettingsStore() {
    if (pyhost::running()) {
        py::gil_scoped_acquire gil;
        // Emptied here because impl_ is destroyed after the body, when the lock has been given
        // back.
        impl_->conf = py::object();
    } else {
        impl_->conf.release();  // the interpreter is gone: nothing to give back
    }
}

void SettingsStore::read(const std::string& path) {
    py::object io = py::module_::import("io");
    py::object f = io.attr("open")(path, "r", py::arg("encoding") = "utf-8");
    try {
        impl_->conf.attr("read_file")(f);
    } catch (...) {
        // The file is closed on failure too, before the parser's error goes on to the caller.
        f.attr("close")();
        throw;
    }
    f.attr("close")();
}

void SettingsStore::readString(const std::string& text) { impl_->conf.attr("read_string")(text); }

std::string SettingsStore::get(const std::string& section, const std::string& key) const {
    return impl_->conf.attr("get")(section, key).cast<std::string>();
}

bool SettingsStore::has(const std::string& section, const std::string& key) const {
    return impl_->conf.attr("has_option")(section, key).cast<bool>();
}

void SettingsStore::set(const std::string& section, const std::string& key, const std::string& value) {
    impl_->conf.attr("set")(section, key, value);
}

std::string SettingsStore::dump() const {
    py::object buf = py::module_::import("io").attr("StringIO")();
    impl_->conf.attr("write")(buf);
    return buf.attr("getvalue")().cast<std::string>();
}

void SettingsStore::save(const std::string& path) const {
    // The file is rewritten, not created: it must still be there and writable.
    if (::access(path.c_str(), F_OK) != 0)
        throw std::runtime_error("cannot save settings: " + path + ": " + std::strerror(errno));
    if (::access(path.c_str(), W_OK) != 0)
        throw std::runtime_error("cannot save settings: " + path + ": " + std::strerror(errno));
    // dump() finishes before writing starts, so an error in it leaves the file as it was.
    atomicfile::writeText(path, dump());
}
