// A column label as the engine gives it. Labels need not be texts (a frame may
// have the column 0, or a tuple label): the label keeps its own value inside
// the engine and offers two printed forms made when it was read.
//
// Copies share the label; dropping the last copy takes the interpreter's lock
// itself. Equality is the label's own equality (1 and 1.0 are the same label,
// 1 and "1" are not).
#pragma once

#include <memory>
#include <string>
#include <vector>

class ColumnLabel {
public:
    ColumnLabel() = default;
    // What a check box shows for the label (before shortening): str() of the
    // label, its repr when str() fails.
    const std::string& text() const;
    // The interpreter's printed form of the label (repr): 'a', 0, ('x', 1).
    const std::string& repr() const;
    bool empty() const { return !impl_; }
    // True when the label is a text (the interpreter's str, or a kind of it).
    bool isText() const;

    bool operator==(const ColumnLabel& other) const;
    bool operator!=(const ColumnLabel& other) const { return !(*this == other); }

    struct Impl;  // engine side (mycore/PyValues.h)
    explicit ColumnLabel(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<Impl>& impl() const { return impl_; }

private:
    std::shared_ptr<Impl> impl_;
};

using ColumnLabels = std::vector<ColumnLabel>;

// The interpreter's printed form of a list of labels: "['a', 0]".
std::string printed(const ColumnLabels& labels);
