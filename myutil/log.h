// The process-wide progress log: lines "date time,ms::LEVEL::message".
#pragma once

#include <string>

namespace zlog {

enum class Level { Debug = 10, Info = 20, Warning = 30, Error = 40 };

// Sets the threshold and the destination: an empty file name means the
// standard error stream as it was at set-up; else lines are appended to the file.
void configure(Level level, const std::string& filename);
bool configured();

void write(Level level, const std::string& message);
inline void info(const std::string& m) { write(Level::Info, m); }
inline void warning(const std::string& m) { write(Level::Warning, m); }
inline void error(const std::string& m) { write(Level::Error, m); }

// The text of one line, without its line break (local time, milliseconds).
std::string formatLine(Level level, const std::string& message, long long epochMillis);
const char* levelName(Level level);

}  // namespace zlog
