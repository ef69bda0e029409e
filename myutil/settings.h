// The settings store: config.ini parsed with the interpreter's configparser
// (sections, case-insensitive keys, continuation lines, DEFAULT, % references),
// written back whole and atomically.
#pragma once

#include <memory>
#include <string>

class SettingsStore {
public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Reads the file as UTF-8. A missing or unreadable file, or one that breaks
    // the reading rules, throws (the interpreter's error or std::runtime_error).
    void read(const std::string& path);
    // Parses text directly (tests).
    void readString(const std::string& text);

    // The value with % references resolved; throws when the section or key is
    // missing or the value holds an unreadable percent sign.
    std::string get(const std::string& section, const std::string& key) const;
    bool has(const std::string& section, const std::string& key) const;
    void set(const std::string& section, const std::string& key, const std::string& value);

    // The whole store in the written form.
    std::string dump() const;
    // Writes the store over an existing file: to a temporary file in the same
    // folder, then renamed over it, so the file is never left half written.
    // Throws when the file is gone or not writable.
    void save(const std::string& path) const;

private:
    struct Impl;  // the interpreter's parser
    std::unique_ptr<Impl> impl_;
};
