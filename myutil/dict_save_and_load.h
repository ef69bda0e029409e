// Storage of the catalogue files: JSON objects whose key order matters at
// every level.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

using ordered_json = nlohmann::ordered_json;

class OrderedDict_Json {
public:
    // Parses the file, keeping the order of every object's keys. A missing file
    // or a text that is no JSON throws.
    ordered_json dict_load_from_json_file(const std::string& from_filename) const;
};
