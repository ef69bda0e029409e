// Small helpers shared by the benchmarks.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "myutil/textlookup.h"

namespace benchutil {

// Texts as the Chinese interface shows them: the default text.
struct Texts : TextLookup {
    std::string getLanguageWord(const std::string&, const std::string&, const std::string& d) const override {
        return d;
    }
};

// A field of /proc/self/status in kB (VmRSS, VmHWM, …); -1 when absent.
inline long long procStatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
    return -1;
}

// Resets the peak resident size (VmHWM) to the current one.
inline bool resetPeakRss() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out);
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace benchutil
