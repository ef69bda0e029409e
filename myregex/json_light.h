// A JSON document read for one look: its values in a few flat arrays, its
// texts left where they stand in the source (copied only when they hold
// escapes), so that reading a drawing makes a handful of allocations instead
// of several per value. It reads exactly what regexjson::parse reads, fails
// with the same messages, and gives the same value as an ordered_json on
// request (a repeated member: the last value, in the first one's place).
//
// The source text must outlive the document and its values.
#pragma once

#include <cstdint>
#include <forward_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace regexjson {

class LightDocument;

// One value of a LightDocument (a small handle, passed by value).
class LightValue {
public:
    enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

    LightValue() = default;
    LightValue(const LightDocument* doc, std::uint32_t at) : doc_(doc), at_(at) {}

    Kind kind() const;
    bool is_null() const { return kind() == Kind::Null; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }
    // String: its text.
    std::string_view text() const;
    // Array: its items; Object: its members.
    std::size_t size() const;
    LightValue item(std::size_t i) const;
    std::string_view key(std::size_t i) const;
    LightValue value(std::size_t i) const;
    // Object: the member name, or a missing value (valid() false).
    LightValue find(std::string_view name) const;
    bool valid() const { return doc_ != nullptr; }

    // The same value as the ordered_json regexjson::parse gives.
    nlohmann::ordered_json toJson() const;

private:
    const LightDocument* doc_ = nullptr;
    std::uint32_t at_ = 0;
};

class LightDocument {
public:
    // Reads text as regexjson::parse does (the nesting check, UTF-8, then the
    // reading), throwing the same RegexError for the same faults.
    explicit LightDocument(std::string_view text);
    LightDocument(const LightDocument&) = delete;
    LightDocument& operator=(const LightDocument&) = delete;

    LightValue root() const { return {this, root_}; }

    struct Item {
        LightValue::Kind kind = LightValue::Kind::Null;
        bool truth = false;
        std::uint32_t first = 0, size = 0;  // Array: in items_; Object: in members_
        std::string_view text;              // String
        union {
            std::int64_t integer;
            std::uint64_t unsignedInteger;
            double number;
        };
        Item() : integer(0) {}
    };
    struct Member {
        std::string_view key;
        std::uint32_t value;
    };

private:
    friend class LightValue;
    friend struct LightBuilder;

    std::vector<Item> values_;
    std::vector<std::uint32_t> items_;  // the items of each array, one run per array
    std::vector<Member> members_;       // the members of each object, one run per object
    std::forward_list<std::string> decoded_;  // texts that held escapes
    std::uint32_t root_ = 0;
};

}  // namespace regexjson
