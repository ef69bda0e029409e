// The catalogues the program ships (mydata/tools_map.json and
// mydata/regex_map.json) and the routines that write them. The running program
// never calls the writers: tools/make_catalogues does, and a test checks that
// the shipped files are exactly what they write.
#pragma once

#include <string>

#include "myutil/dict_save_and_load.h"

namespace catalogue {

// The default tools catalogue: version 0.3, 23 whole-table, 12 column and 5 row
// tools.
ordered_json defaultToolsMap();

// The default patterns catalogue: version 0.32 and 92 named patterns in the
// interpreter's regular-expression dialect.
ordered_json defaultRegexMap();

}  // namespace catalogue

// Writes the default tools catalogue to path, reads it back and prints (to
// standard output) "DF_Tools 已经存在 抽样记录" when the read-back catalogue
// holds that tool, then the kind of the read-back value.
void tools_map_creator(const std::string& path = "./mydata/tools_map.json");

// Writes the default patterns catalogue to path and prints "已生成RegexMap".
void regex_map_creator(const std::string& path = "./mydata/regex_map.json");
