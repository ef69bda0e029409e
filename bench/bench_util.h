// Small helpers shared by the benchmarks.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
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

// Seconds on the steady clock.
inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs prog with args as a child process and reads what it prints: each
// "key=value" line into the map, any other line passed on to standard error.
// peakMb receives the child's peak resident size; "failed" is set when the
// child did not end with status 0.
inline std::map<std::string, std::string> runChild(const std::string& prog, const std::vector<std::string>& args,
                                                   double& peakMb) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        std::vector<char*> argv{const_cast<char*>(prog.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    peakMb = double(ru.ru_maxrss) / 1024.0;
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
        else if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out["failed"] = "1";
    return out;
}

}  // namespace benchutil
