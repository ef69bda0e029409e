// Time-based (version 1) identifiers, through libuuid.
#pragma once

#include <string>

// A fresh version-1 UUID in its canonical text form: 36 characters, lower-case
// hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
std::string newUuid1();
