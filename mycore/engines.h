// The engines by letter: the one place where a new engine is plugged in.
#pragma once

#include <string>

#include "mycore/CsvCore.h"

class SettingsStore;

namespace engines {

// Hands the engine a letter names the settings it reads before it is
// constructed: "V" (the out-of-core engine) its database's [OutOfCore]
// settings (unreadable ones are logged and the defaults kept); the
// accelerated engine ("X") the dask scheduler named under [Accelerated]
// scheduler_address (this machine's cores when none is named). Call before
// create().
void configure(const std::string& letter, const SettingsStore& conf);

// The engine an engine letter names ("P" the in-memory pandas engine, "V" the
// out-of-core engine, "X" the accelerated engine), constructed (and set up)
// once; a letter no engine has gives the in-memory engine. Needs the
// interpreter running.
CsvCore& create(const std::string& letter);

}  // namespace engines
