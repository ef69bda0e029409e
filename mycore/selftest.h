// The file self-tests of the test menu: an optional component (the interpreter
// package "mytest", not shipped with the program) that creates and saves
// sample files under an engine, then opens them again.
#pragma once

#include <memory>
#include <string>

class FileSelfTest {
public:
    struct Answer {
        bool ok = false;
        std::string info;  // str() of the component's "info" when it did not pass
    };

    FileSelfTest();
    ~FileSelfTest();
    FileSelfTest(const FileSelfTest&) = delete;
    FileSelfTest& operator=(const FileSelfTest&) = delete;

    // Loads the component's test class: false, with the failure's message in
    // *error, when the component cannot be imported (this object is then left
    // as it was).
    bool load(std::string* error);
    // Makes a fresh test object for the engine letter and runs its file
    // creation; the object stays for openFiles(). Failures other than a
    // non-"OK" result pass through.
    Answer createFiles(const std::string& engineLetter);
    // True once createFiles made a test object.
    bool created() const;
    // Runs the opening test of the object createFiles made.
    Answer openFiles();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
