/*
 * Moves the builder's JSON between text, values and files. parse scans the raw text for nesting
 * before handing it to readDocument, because that reader recurses once per level. Parsing,
 * indented dumping and file access report failure as RegexError, while dumpLine substitutes bytes
 * that are not UTF-8 instead of failing on them.
 */
#include "myregex/regex_json.h"

#include <fstream>
#include <sstream>

#include "myregex/regex_error.h"
#include "myregex/regex_limits.h"
#include "myutil/atomicfile.h"

namespace regexjson {

namespace {

// The deepest nesting of arrays and objects, strings skipped; stops counting
// once past the limit.
bool nestsTooDeep(std::string_view text) {
    // The characters that matter outside strings, and inside them.
    static const auto marks = [] {
        struct Marks {
            bool outside[256] = {}, inside[256] = {};
        } m;
        for (unsigned char c : {'"', '[', '{', ']', '}'}) m.outside[c] = true;
        m.inside[static_cast<unsigned char>('"')] = m.inside[static_cast<unsigned char>('\\')] = true;
        return m;
    }();
    std::size_t depth = 0;
    bool inString = false;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Brackets inside a string are text, so there only a quote or a backslash stops the scan.
        const bool* stop = inString ? marks.inside : marks.outside;
        while (i < n && !stop[static_cast<unsigned char>(text[i])]) ++i;
        if (i == n) break;
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string. After a final backslash
            // i passes n, which the loop's < test allows for.
            if (c == '\\') ++i;
            else inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Exactly kMaxJsonDepth open levels pass; the next one fails.
            if (++depth > regexlimits::kMaxJsonDepth) return true;
        } else if (depth > 0) {
            // A stray closing bracket at depth 0 is ignored, as the unsigned count would wrap.
            --depth;
        }
    }
    return false;
}

}  // namespace

void throwNestsTooDeep() {
    throw RegexError("the JSON document nests arrays and objects deeper than " +
                     std::to_string(regexlimits::kMaxJsonDepth) + " levels");
}

void checkNesting(std::string_view text) {
    if (nestsTooDeep(text)) throwNestsTooDeep();
}

nlohmann::ordered_json parse(std::string_view text) {
    checkNesting(text);
    return readDocument(text);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RegexError("cannot open the file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets failbit on text, not on in, so it yields an empty string.
    if (in.bad()) throw RegexError("cannot read the file " + path);
    return text.str();
}

std::string dumpIndented(const nlohmann::ordered_json& value) {
    try {
        // The default error handler throws on invalid UTF-8, hence the catch.
        return value.dump(4, ' ', false);
    } catch (const nlohmann::ordered_json::exception& e) {
        throw RegexError(e.what());
    }
}

void writeFile(const std::string& path, const std::string& text) {
    try {
        atomicfile::writeText(path, text);
    } catch (const std::exception& e) {
        throw RegexError(e.what());
    }
}

std::string dumpLine(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace regexjson
