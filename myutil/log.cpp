/*
 * Writes time-stamped lines to one file descriptor shared by the whole process. The first
 * configure() call fixes threshold and destination and later ones change nothing; before it, lines
 * from Info upwards go to descriptor 2. write() sends each line out under the mutex, so lines from
 * several threads do not mix.
 */
#include "myutil/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace zlog {
namespace {

std::mutex g_mu;
Level g_level = Level::Info;
int g_fd = 2;
bool g_configured = false;

}  // namespace

const char* levelName(Level level) {
    switch (level) {
        case Level::Debug: return "DEBUG";
        case Level::Info: return "INFO";
        case Level::Warning: return "WARNING";
        case Level::Error: return "ERROR";
    }
    return "INFO";
}

std::string formatLine(Level level, const std::string& message, long long epochMillis) {
    // 1700000000123 splits into 1700000000 seconds and 123 milliseconds.
    std::time_t secs = static_cast<std::time_t>(epochMillis / 1000);
    int ms = static_cast<int>(epochMillis % 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d,%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return std::string(stamp) + "::" + levelName(level) + "::" + message;
}

void configure(Level level, const std::string& filename) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_configured) return;  // the log is configured once
    g_level = level;
    if (!filename.empty()) {
        int fd = ::open(filename.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // If the file cannot be opened, the descriptor stays at 2 and the lines go to standard
        // error.
        if (fd >= 0) g_fd = fd;
    } else {
        // The process's standard error; the output capture of the readers swaps
        // only the interpreter's streams, never this one.
        g_fd = 2;
    }
    g_configured = true;
}

bool configured() { return g_configured; }

void write(Level level, const std::string& message) {
    if (static_cast<int>(level) < static_cast<int>(g_level)) return;
    auto now = std::chrono::system_clock::now();
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::string line = formatLine(level, message, ms);
    line += '\n';
    std::lock_guard<std::mutex> lock(g_mu);
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        // The system may take only part of a line, so the loop goes on from there; on an error the
        // rest of the line is dropped.
        ssize_t n = ::write(g_fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace zlog
