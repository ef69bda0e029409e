// Log set-up: one root log at INFO, lines "asctime::LEVEL::message" on the
// standard error stream (or appended to a file), for C++ and Python alike.
#pragma once

#include <string>

#include "myutil/log.h"

class logger {
public:
    explicit logger(zlog::Level level_ = zlog::Level::Info, const std::string& filename_ = "");
};
