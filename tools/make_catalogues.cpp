// Writes the default catalogues: make_catalogues [folder] (default ./mydata).
#include <cstdio>
#include <exception>
#include <string>

#include "myutil/default_catalogues.h"

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "./mydata";
    try {
        // With "out" as argument this writes out/tools_map.json; if it throws, the regex catalogue
        // is not attempted.
        tools_map_creator(dir + "/tools_map.json");
        regex_map_creator(dir + "/regex_map.json");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_catalogues: %s\n", e.what());
        // A non-zero exit status lets a calling script notice the failure.
        return 1;
    }
    return 0;
}
