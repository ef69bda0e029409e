// Hostile drawings and expression texts: each ends quickly in a failure that
// says what is wrong (or, where the drawing is merely large, in its pattern),
// never in a crash, a hang or memory without bound.
#include <chrono>

#include "regex_fixture.h"

namespace {

using rxtest::box;
using rxtest::drawing;
using rxtest::edge;
using rxtest::doublingShares;
using rxtest::nestedParents;

// What one run of convert gives. An empty regex is a valid result, since an empty drawing has an
// empty pattern, so failure and not regex tells whether the conversion succeeded.
struct Timed {
    std::string failure;  // empty: no failure
    std::string regex;
    double seconds = 0;
};

// Runs all stages in one try block: JSON parse, reading of the drawing, evaluation of the
// expression. Whichever throws a RegexError first leaves its message in failure and regex empty;
// an exception of another type passes through and fails the test.
Timed convert(const std::string& body) {
    Timed t;
    auto start = std::chrono::steady_clock::now();
    try {
        std::ostringstream sink;
        Nodes_Tree_Antv tree(sink);
        t.regex = Nodes_Expression_to_Regex(tree.create_exp_from_regex_image_data(regexjson::parse(body))).mkregex();
    } catch (const RegexError& e) {
        t.failure = e.what();
    }
    // Taken after the try block, so a failed run is timed too, and so is the destruction of the
    // tree, which may be large.
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return t;
}

TEST(BadInput, EachEndsQuicklyAndSaysWhy) {
    ojson manyCells = drawing({});
    for (int i = 0; i < 100000; ++i) manyCells["cells"].push_back(box("c" + std::to_string(i), "String", "x"));
    ojson manyLoops = drawing({});
    // Sixty separate triangles, a0 to b0 to c0 and back to a0 and so on: 180 boxes and 180 arrows
    // make 360 cells. That is far below the bounds on cells and boxes, so the bound on links is
    // the one this drawing meets.
    for (int k = 0; k < 60; ++k) {
        std::string a = "a" + std::to_string(k), b = "b" + std::to_string(k), c = "c" + std::to_string(k);
        for (const std::string& id : {a, b, c}) manyLoops["cells"].push_back(box(id, "String", "x"));
        for (auto [s, t] : {std::pair{a, b}, {b, c}, {c, a}}) manyLoops["cells"].push_back(edge(s, t));
    }
    std::string deepParams = "{\"cells\": [" + box("r", "Repeat", "a").dump();
    // The last character so far is the brace that closes the box; inserting before it adds one
    // more member to the cell and keeps the brackets balanced. The text is thus valid JSON, and
    // its depth is what gets refused.
    deepParams.insert(deepParams.size() - 1, ",\"params\":{\"min\":" + std::string(300, '[') + std::string(300, ']') + "}");
    deepParams += "]}";

    // nestedParents(n) gives n + 1 boxes, so the rows can sit right at a bound: 10000 gives 10001
    // boxes, one too many, while 9999 gives 10000, which passes the count and fails on depth
    // instead.
    struct Case {
        const char* name;
        std::string body;
        const char* says;
    } cases[] = {
        {"not JSON", "{\"cells\": [", "parse error"},
        {"not UTF-8", "{\"cells\": [{\"shape\": \"\xff\"}]}", "parse error"},
        {"100,000 nested parents", nestedParents(100000).dump(), "cells, more than 20000"},
        {"10,001 boxes", nestedParents(10000).dump(), "boxes, more than 10000"},
        {"10,000 nested parents", nestedParents(9999).dump(), "deeper than 256 levels"},
        {"100,000 cells", manyCells.dump(), "cells, more than 20000"},
        {"loops that copy their chains", manyLoops.dump(), "more than 100000 links"},
        {"shared boxes inside shared boxes", doublingShares(40).dump(), "visit more than"},
        {"JSON nested 600 levels", deepParams, "deeper than 128 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timed t = convert(c.body);
        // A conversion that succeeds leaves failure empty, where no fragment is found, so success
        // fails this check as well.
        EXPECT_NE(t.failure.find(c.says), std::string::npos) << t.failure;
        EXPECT_LT(t.seconds, 2.0);
    }
}

TEST(BadInput, LargeButSoundDrawingsGiveTheirPattern) {
    // a text of 1 MB, with quotes, NULs and characters beyond the basic plane
    std::string big;
    while (big.size() < (1u << 20)) big += std::string("ab'c\\\0😀\n", 10);
    Timed t = convert(drawing({box("t", "String", big)}).dump());
    // Stops here on a failure, since the pattern compared below would then be empty.
    ASSERT_EQ(t.failure, "");
    EXPECT_LT(t.seconds, 2.0);
    EXPECT_EQ(t.regex, patternclass::reEscape(big));
    EXPECT_TRUE(rxtest::reFinds(t.regex, big));

    // 256 levels of boxes in boxes are still fine
    Timed deep = convert(nestedParents(255).dump());
    EXPECT_EQ(deep.failure, "");
    // The 255 groups give one pair of parentheses each, and the text box inside them is level 256,
    // the deepest the reader takes.
    EXPECT_EQ(deep.regex, std::string(255, '(') + "x" + std::string(255, ')'));
    EXPECT_EQ(rxtest::reCompileError(deep.regex), "");
}

TEST(BadInput, ExpressionTextsWithoutEnd) {
    // These texts go straight to the expression reader without a drawing. Plain parentheses, calls
    // and lists are all expected to end in the same nesting message.
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"100,000 nested parentheses", std::string(100000, '(') + std::string(100000, ')'), "too many nested parentheses"},
        {"100,000 nested calls", [] {
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "Group(";
             return s + "'x'" + std::string(100000, ')');
         }(),
         "too many nested parentheses"},
        {"100,000 nested lists", std::string(100000, '[') + std::string(100000, ']'), "too many nested parentheses"},
        {"a text that never ends", "'" + std::string(1 << 20, 'a'), "unterminated string literal"},
        {"100,000 minus signs", std::string(100000, '-') + "1", "more than one sign"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = std::chrono::steady_clock::now();
        // Reading and evaluation both run inside the lambda, so a failure of either is caught and
        // the time covers both.
        std::string message = rxtest::failureOf([&] { Nodes_Expression_to_Regex(c.text).mkregex(); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

}  // namespace
