// The engines by letter: the one place where a new engine is plugged in.
#pragma once

#include <string>

#include "mycore/CsvCore.h"

namespace engines {

// The engine an engine letter names ("P" the in-memory pandas engine; "V"
// and "X" will name the out-of-core and accelerated engines), constructed
// (and set up) once; a letter no engine has gives the in-memory engine. Needs
// the interpreter running.
CsvCore& create(const std::string& letter);

}  // namespace engines
