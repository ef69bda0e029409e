// Storage of the catalogue files: JSON objects whose key order matters at
// every level.
//
// The written form is the interpreter's json.dumps(obj) with its defaults: one
// line, ", " between members and ": " after keys, pure ASCII (every other
// character as a lower-case \uXXXX escape, a surrogate pair beyond the basic
// plane), numbers in their shortest form. Any ASCII-compatible reader reads it
// alike, whatever its default encoding.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using ordered_json = nlohmann::ordered_json;

class OrderedDict_Json {
public:
    OrderedDict_Json() = default;

    // Parses the file, keeping the order of every object's keys. A missing file
    // or a text that is no JSON throws std::runtime_error naming the file.
    ordered_json dict_load_from_json_file(const std::string& from_filename) const;

    // Writes d in the form above. The file is replaced as a whole (temporary
    // file in the same folder, then renamed), so a failed write leaves the old
    // file as it was. A folder that does not exist, or text that is not valid
    // UTF-8, throws.
    void dict_save_to_json_file(const ordered_json& d, const std::string& to_filename) const;

    // The text dict_save_to_json_file writes, without a line break at the end.
    static std::string dumps(const ordered_json& d);
};

namespace catalogue {

// Reads a catalogue for start-up: the file must exist, hold one JSON object,
// carry a number under versionKey and an object under each of groups. Throws
// std::runtime_error naming the file and what is wrong. The version comes back
// in its written form (e.g. "0.3").
ordered_json loadCatalogueFile(const std::string& path, const std::string& versionKey, std::string* version,
                               const std::vector<std::string>& groups = {});

}  // namespace catalogue
