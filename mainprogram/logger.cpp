#include "mainprogram/logger.h"

#include "myutil/pyhost.h"

logger::logger(zlog::Level level_, const std::string& filename_) {
    if (zlog::configured()) return;
    zlog::configure(level_, filename_);
    if (!pyhost::running()) return;
    // Code run by the interpreter (typed commands, the readers) logs through
    // Python's root log: same format, same stream, never caught by the output
    // capture since the handler keeps the stream it was given here.
    py::module_ logging = py::module_::import("logging");
    py::object handler;
    if (filename_.empty())
        handler = logging.attr("StreamHandler")(py::module_::import("sys").attr("__stderr__"));
    else
        handler = logging.attr("FileHandler")(filename_, py::arg("encoding") = "utf-8");
    handler.attr("setFormatter")(logging.attr("Formatter")("%(asctime)s::%(levelname)s::%(message)s"));
    py::object rootLog = logging.attr("getLogger")();
    rootLog.attr("addHandler")(handler);
    rootLog.attr("setLevel")(static_cast<int>(level_));
}
