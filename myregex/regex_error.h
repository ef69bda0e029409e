// The failures of the regex builder: each carries the message that the editor
// page shows. No failure of the builder is anything but one of these (or
// std::bad_alloc).
#pragma once

#include <stdexcept>
#include <string>

// A drawing, node list or expression that cannot be turned into a pattern.
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An expression text that is not expression syntax; the message names the
// source "<string>" and the line, as the interpreter's own syntax errors do.
class RegexSyntaxError : public RegexError {
public:
    RegexSyntaxError(const std::string& what, int line)
        : RegexError(what + " (<string>, line " + std::to_string(line) + ")"), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};
