#include "myutil/dict_save_and_load.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

ordered_json OrderedDict_Json::dict_load_from_json_file(const std::string& from_filename) const {
    std::ifstream in(from_filename, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open catalogue file: " + from_filename);
    std::stringstream ss;
    ss << in.rdbuf();
    return ordered_json::parse(ss.str());
}
