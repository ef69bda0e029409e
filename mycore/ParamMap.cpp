/*
 * Keeps parameters in a vector in order of first insertion and searches it from the front.
 */
#include "mycore/ParamMap.h"

// Copies m, so later changes to it do not reach this value.
ParamValue::ParamValue(const ParamMap& m) : v(std::make_shared<const ParamMap>(m)) {}

const ParamMap* ParamValue::map() const {
    const auto* n = std::get_if<Nested>(&v);
    return n ? n->get() : nullptr;
}

ParamMap::ParamMap(std::initializer_list<Entry> entries) {
    for (const auto& [k, v] : entries) set(k, v);
}

ParamMap& ParamMap::set(const std::string& key, ParamValue value) {
    for (auto& e : entries_)
        if (e.first == key) {
            // Replacing in place keeps keys unique, which find and erase rely on when they stop at
            // the first match.
            e.second = std::move(value);
            return *this;
        }
    entries_.emplace_back(key, std::move(value));
    return *this;
}

const ParamValue* ParamMap::find(const std::string& key) const {
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

bool ParamMap::erase(const std::string& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    return false;
}
