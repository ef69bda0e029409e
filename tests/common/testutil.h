// Helpers shared by the test programs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "myutil/pyhost.h"
#include "myutil/textlookup.h"

namespace testutil {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Runs in another working folder for its lifetime.
class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& dir);
    ~ScopedCwd();

private:
    fs::path old_;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);

// The repository's folder (for shipped files such as config.ini).
std::string sourceDir();

// Starts Tk once for the test program; fails the test when there is no display.
bool ensureTk();

// Texts as the Chinese interface shows them: the default text.
class DefaultTexts : public TextLookup {
public:
    std::string getLanguageWord(const std::string&, const std::string&, const std::string& d = "") const override {
        return d;
    }
};

// Captures what is written to a file descriptor (1 or 2) while alive.
class CaptureFd {
public:
    explicit CaptureFd(int fd);
    ~CaptureFd();
    std::string text();  // stops the capture and answers what was written

private:
    int fd_;
    int saved_ = -1;
    std::string path_;
    bool done_ = false;
    std::string text_;
};

}  // namespace testutil
