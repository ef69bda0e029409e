// Time-based (version 1) identifiers.
#pragma once

#include <string>

// A fresh version-1 UUID in its canonical text form: 36 characters, lower-case
// hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
//
// libuuid draws the first identifier of each thread, which fixes the thread's
// node and clock sequence; later identifiers of the thread advance the 100-ns
// clock from there, at least one tick apart, the way libuuid keeps its own
// per-thread clock. (libuuid itself asks the uuidd daemon twice for every
// identifier, about 10 microseconds each where none runs, which would make
// UUIDs most of the cost of a small drawing.)
std::string newUuid1();
