#include "mainprogram/logger.h"

#include "myutil/pyhost_control.h"

logger::logger(zlog::Level level_, const std::string& filename_) {
    if (zlog::configured()) return;
    zlog::configure(level_, filename_);
    if (!pyhost::running()) return;
    // Python's root log writes the same lines to the same place.
    pyhost::routeLogging(static_cast<int>(level_), filename_);
}
