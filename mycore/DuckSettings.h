// How the out-of-core engine's database may use the machine: its worker
// threads, its memory limit and the folder it spills to. Read from config.ini,
// section "OutOfCore"; an empty or missing value takes the default.
#pragma once

#include <string>

class SettingsStore;

struct DuckSettings {
    // Worker threads; 0 (the default) means one per core.
    int threads = 0;
    // A size as DuckDB reads it ("200MB", "1.5GB", "512MiB"); "" (the default)
    // means half of the machine's memory.
    std::string memory_limit;
    // The folder for data that does not fit the memory limit; "" (the default)
    // means the run's own temporary folder, removed at exit.
    std::string temp_directory;

    // Section "OutOfCore", keys "threads", "memory_limit", "temp_directory".
    // A threads value that is no whole number, or a negative one, throws
    // std::invalid_argument naming the key; sizes are checked when applied.
    static DuckSettings fromStore(const SettingsStore& store);

    int effectiveThreads() const;
    std::string effectiveMemoryLimit() const;
};
