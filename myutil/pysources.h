// The program's own Python modules (mycore/python/*.py), built into the
// program: the build turns each file into data (tools/embed_python.cmake), so
// no C++ source holds Python text and nothing is read from disk at run time.
#pragma once

#include <span>
#include <string_view>

namespace pyhost {

struct ModuleSource {
    std::string_view name;  // its name in the package, the file's stem ("open_helpers")
    std::string_view file;  // the file it was made from ("mycore/python/open_helpers.py")
    std::string_view text;  // its source text, UTF-8
};

// Every module built into the program.
std::span<const ModuleSource> moduleSources();

}  // namespace pyhost
