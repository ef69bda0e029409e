// Reading and writing the regex builder's JSON documents.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace regexjson {

// Parses a JSON document whose members keep their order. Throws RegexError with
// the parser's message for text that is not JSON (bytes that are not UTF-8
// included), and for arrays and objects nested deeper than
// regexlimits::kMaxJsonDepth, which is checked before parsing.
nlohmann::ordered_json parse(std::string_view text);

// The nesting check of parse alone, and its failure.
void checkNesting(std::string_view text);
[[noreturn]] void throwNestsTooDeep();

// The reading itself, without the nesting check (the reader recurses once per
// level). Throws RegexError with the line and column at fault.
nlohmann::ordered_json readDocument(std::string_view text);

// The whole content of a file, read as bytes; throws RegexError naming the
// file when it cannot be read.
std::string readFile(const std::string& path);

// The indented form of the builder's files: four spaces per level, non-ASCII
// characters as themselves. Throws RegexError for text that is not UTF-8.
std::string dumpIndented(const nlohmann::ordered_json& value);

// Writes text to a file through a temporary file in its folder, so a failed
// write leaves the old file whole; throws RegexError naming the file.
void writeFile(const std::string& path, const std::string& text);

// One line of JSON, any text that is not UTF-8 replaced (for answers and
// console lines, which must never fail).
std::string dumpLine(const nlohmann::ordered_json& value);

}  // namespace regexjson
