// The generic parameter map: what every typed request turns into before an
// engine reads it. Ordered by first insertion (setting a key again keeps its
// place), like the interpreter's dict, so that a map printed by an engine reads
// as the dict it stands for.
//
// A value is one of: nothing (None), a truth value, a whole number (a
// WideInt when it is beyond 64 bits), a floating number, a text, a list of
// texts, a list of column labels, a frame handle, a nested map, a list of
// maps, or a map from column label to text (LabelTexts).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "mycore/ColumnLabel.h"
#include "mycore/FrameHandle.h"

class ParamMap;

// A whole number too wide for 64 bits, kept as its decimal digits
// (an optional leading '-').
struct WideInt {
    std::string digits;
    bool operator==(const WideInt& o) const { return digits == o.digits; }
};

using ParamMapList = std::vector<ParamMap>;
// A map keyed by column labels (a label keeps its own kind: 0 is not '0'),
// in order; the interpreter sees a dict.
using LabelTexts = std::vector<std::pair<ColumnLabel, std::string>>;

struct ParamValue {
    // A nested map is held through a pointer (the map type is not complete here).
    using Nested = std::shared_ptr<const ParamMap>;
    std::variant<std::monostate, bool, std::int64_t, WideInt, double, std::string, std::vector<std::string>,
                 ColumnLabels, FrameHandle, Nested, ParamMapList, LabelTexts>
        v;

    ParamValue() = default;
    ParamValue(std::nullptr_t) {}
    ParamValue(bool b) : v(b) {}
    ParamValue(int i) : v(std::int64_t(i)) {}
    ParamValue(long i) : v(std::int64_t(i)) {}
    ParamValue(long long i) : v(std::int64_t(i)) {}
    ParamValue(WideInt w) : v(std::move(w)) {}
    ParamValue(double d) : v(d) {}
    ParamValue(const char* s) : v(std::string(s)) {}
    ParamValue(std::string s) : v(std::move(s)) {}
    ParamValue(std::vector<std::string> l) : v(std::move(l)) {}
    ParamValue(ColumnLabels l) : v(std::move(l)) {}
    ParamValue(FrameHandle f) : v(std::move(f)) {}
    ParamValue(const ParamMap& m);
    ParamValue(ParamMapList l) : v(std::move(l)) {}
    ParamValue(LabelTexts m) : v(std::move(m)) {}

    bool isNone() const { return std::holds_alternative<std::monostate>(v); }
    // The text, or nullptr when the value is not a text.
    const std::string* text() const { return std::get_if<std::string>(&v); }
    // The nested map, or nullptr.
    const ParamMap* map() const;
};

class ParamMap {
public:
    using Entry = std::pair<std::string, ParamValue>;

    ParamMap() = default;
    ParamMap(std::initializer_list<Entry> entries);

    // Sets key; a new key goes to the end, a known one keeps its place.
    ParamMap& set(const std::string& key, ParamValue value);
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    // The value under key, or nullptr.
    const ParamValue* find(const std::string& key) const;
    // Removes key; false when it was absent.
    bool erase(const std::string& key);

    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<Entry> entries_;
};

// The interpreter's printed form of the dict the map stands for (repr).
std::string printed(const ParamMap& map);
// The interpreter's printed form of a tuple of texts: "()", "('a',)", "('a', 'b')".
std::string printedTuple(const std::vector<std::string>& texts);
