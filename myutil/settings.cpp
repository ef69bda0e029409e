#include "myutil/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "myutil/atomicfile.h"

SettingsStore::SettingsStore() {
    conf_ = py::module_::import("configparser").attr("ConfigParser")();
}

SettingsStore::~SettingsStore() {
    if (pyhost::running()) {
        py::gil_scoped_acquire gil;
        conf_ = py::object();
    } else {
        conf_.release();  // the interpreter is gone: nothing to give back
    }
}

void SettingsStore::read(const std::string& path) {
    py::object io = py::module_::import("io");
    py::object f = io.attr("open")(path, "r", py::arg("encoding") = "utf-8");
    try {
        conf_.attr("read_file")(f);
    } catch (...) {
        f.attr("close")();
        throw;
    }
    f.attr("close")();
}

void SettingsStore::readString(const std::string& text) { conf_.attr("read_string")(text); }

std::string SettingsStore::get(const std::string& section, const std::string& key) const {
    return conf_.attr("get")(section, key).cast<std::string>();
}

bool SettingsStore::has(const std::string& section, const std::string& key) const {
    return conf_.attr("has_option")(section, key).cast<bool>();
}

void SettingsStore::set(const std::string& section, const std::string& key, const std::string& value) {
    conf_.attr("set")(section, key, value);
}

std::string SettingsStore::dump() const {
    py::object buf = py::module_::import("io").attr("StringIO")();
    conf_.attr("write")(buf);
    return buf.attr("getvalue")().cast<std::string>();
}

void SettingsStore::save(const std::string& path) const {
    // The file is rewritten, not created: it must still be there and writable.
    if (::access(path.c_str(), F_OK) != 0)
        throw std::runtime_error("cannot save settings: " + path + ": " + std::strerror(errno));
    if (::access(path.c_str(), W_OK) != 0)
        throw std::runtime_error("cannot save settings: " + path + ": " + std::strerror(errno));
    atomicfile::writeText(path, dump());
}
