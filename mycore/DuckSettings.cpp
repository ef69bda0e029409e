/*
 * Reads the engine's settings from the store and works out machine-based defaults when the
 * effective values are asked for. A blank entry counts as missing. The thread count is parsed and
 * range-checked on loading, while the memory limit and folder are kept as trimmed text.
 */
#include "mycore/DuckSettings.h"

#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "myutil/settings.h"

namespace {

constexpr const char* kSection = "OutOfCore";

std::string trimmed(std::string s) {
    const char* blanks = " \t\r\n";
    // For an all-blank string the search gives npos and everything is erased; the next line's npos
    // + 1 wraps to 0, which is valid on an empty string.
    s.erase(0, s.find_first_not_of(blanks));
    s.erase(s.find_last_not_of(blanks) + 1);
    return s;
}

std::string value(const SettingsStore& store, const char* key) {
    return store.has(kSection, key) ? trimmed(store.get(kSection, key)) : std::string();
}

}  // namespace

DuckSettings DuckSettings::fromStore(const SettingsStore& store) {
    DuckSettings s;
    std::string threads = value(store, "threads");
    if (!threads.empty()) {
        size_t used = 0;
        long n = -1;
        try {
            n = std::stol(threads, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stol stops at the first character it cannot use, so "4x" gives used 1 against size 2 and
        // is refused. A failed parse leaves used at 0, which cannot match a non-empty text.
        if (used != threads.size() || n < 0 || n > 4096)
            throw std::invalid_argument("[OutOfCore] threads must be a whole number from 0 up: " + threads);
        s.threads = static_cast<int>(n);
    }
    s.memory_limit = value(store, "memory_limit");
    s.temp_directory = value(store, "temp_directory");
    return s;
}

int DuckSettings::effectiveThreads() const {
    if (threads > 0) return threads;
    // The standard allows 0 here when the core count is unknown.
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

std::string DuckSettings::effectiveMemoryLimit() const {
    if (!memory_limit.empty()) return memory_limit;
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 on failure, hence the tests before multiplying. With 16 GiB of memory the
    // result is "8192MiB".
    unsigned long long half = pages > 0 && page > 0 ? static_cast<unsigned long long>(pages) * page / 2 : 0;
    if (half == 0) return "1GB";
    return std::to_string(half / (1024 * 1024)) + "MiB";
}
