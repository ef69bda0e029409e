// Files are replaced, never overwritten in place: the new content goes to a
// temporary file in the target's folder, which is renamed over the target only
// once it is complete and flushed to disk.
#pragma once

#include <cstddef>
#include <string>

namespace atomicfile {

// A fresh temporary path in the folder of target (the file is created, empty,
// with the permissions the target has, or 0644). Its name is "." + target's
// name + ".tmp-" and six random characters; where that, with reserve bytes
// more (for names a writer makes from it), would be longer than the folder
// allows, target's name is cut short (at the start of a character).
std::string makeTemp(const std::string& target, std::size_t reserve = 0);

// Renames tmp over target after flushing it; removes tmp and throws on failure.
void commit(const std::string& tmp, const std::string& target);

// Writes text to target through a temporary file; throws std::runtime_error.
void writeText(const std::string& target, const std::string& text);

}  // namespace atomicfile
