// The expression grammar: what it reads (checked against the interpreter's
// own reading of the same literals and syntax errors), what it refuses, and
// the failures of the pattern classes.
#include <thread>

#include "regex_fixture.h"

namespace {

using rxtest::failureOf;

// The constructor reads the text and mkregex builds the pattern. Either may throw, so callers that
// expect a failure wrap the whole call.
std::string regexOf(const std::string& text) { return Nodes_Expression_to_Regex(text).mkregex(); }

// Numbers follow Python's spelling: min=-0 and max=0x2 give {0,2}, 1_0 is 10, True counts as 1,
// and None as max leaves the upper bound open. RegexStr escapes its text, while xmake takes it as
// a pattern, so 'a|b' from xmake is wrapped as (?:a|b) before c follows. A repeated member that is
// longer than one unit or is itself a repetition is wrapped the same way.
TEST(Grammar, AcceptedTexts) {
    struct Case {
        const char* text;
        const char* regex;
    } cases[] = {
        {"Any(Pattern(Caret(),'ab',Dollar()))", "^ab$"},
        {" \t Group('a','b') \t", "(ab)"},
        {"Group('a','b',)", "(ab)"},
        {"Any", ""},
        {"Any(\n  'a',  # a comment\n  'b'\n)\n", "a|b"},
        {"Caret\\\n()", "^"},
        {"((Caret()))", "^"},
        {"Repeat(X(), min=-0, max=0x2)", ".{0,2}"},
        {"Repeat('a', min=1_0)", "a{10,}"},
        {"Repeat('a', min=True, max=None)", "a{1,}"},
        {"ConsumeBack('a', neg=None)", "(?=a)"},
        {"Pattern('a', Any('b', 'c'))", "a(?:b|c)"},
        {"RegexStr(\"a\" 'b' r'\\d')", R"(ab\\d)"},
        {"xmake('[0-9]+')", "[0-9]+"},
        {"Pattern(xmake('a|b'), 'c')", "(?:a|b)c"},
        {"RegexStr('[0-9]+')", R"(\[0\-9\]\+)"},
        {"NamedGroup('n', 'x')", "(?P<n>x)"},
        {"Include(Seq('0', '9'), Seq(start='a', end='f'))", "[0-9a-f]"},
        {"Exclude(Word(), ' ')", R"([^\w\ ])"},
        {"'''tri\nple'''", "tri\\\nple"},
        {"OneOrMore(Pattern('a', 'b'))", "(?:ab)+"},
        {"OneOrMore(Caret())", "(?:^)+"},
        {"Repeat(OneOrMore('a'), min=2)", "(?:a+){2,}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string regex;
        // Has a check of its own because a throw leaves regex empty, which is just what the row
        // Any expects.
        EXPECT_NO_THROW(regex = regexOf(c.text));
        EXPECT_EQ(regex, c.regex);
        EXPECT_EQ(rxtest::reCompileError(regex), "");
    }
    // the text is kept as given, blanks and all
    EXPECT_EQ(Nodes_Expression_to_Regex(" Any ").the_expression, " Any ");
    // MyNamedGroup takes its name after the members, NamedGroup before them
    EXPECT_EQ(regexOf("MyNamedGroup('abc',X(),'efg',gname='year')"), regexOf("NamedGroup('year','abc',X(),'efg')"));
}

// The expected values are not written down but asked of Python's ast.literal_eval at run time, so
// a new row needs only its text.
TEST(Grammar, LiteralsReadAsTheInterpreterReadsThem) {
    py::object ast = py::module_::import("ast");
    const char* strings[] = {
        "'a'", "\"b\"", "'''x\ny'''", "r'a\\nb'", "u'x'", "R'\\''", "'a' \"b\" r'\\c'",
        "'\\x41\\u4e2d\\U0001F600\\101\\7\\0'", "'\\q\\w\\d'", "'\\\\'", "'it\\'s'", "'a\\\nb'", "'\\a\\b\\f\\n\\r\\t\\v'",
        "'😀中'", "'\\777'", "'''a''b'''", "\"\"\"x\"y\"\"\"",
    };
    for (const char* text : strings) {
        SCOPED_TRACE(text);
        Nodes_Expression_to_Regex x(text);
        // Fatal, because the text compared next has a meaning only for a string value.
        ASSERT_EQ(x.e.kind, patternclass::Value::Kind::Str);
        // Both sides are compared as UTF-8 bytes: the octal escape \777 is 511, or U+01FF, and so
        // takes two bytes.
        EXPECT_EQ(x.e.text, ast.attr("literal_eval")(py::str(text)).cast<std::string>());
    }
    const char* values[] = {"-5", "0x1f", "0o17", "0b101", "1_000", "2.5", "1e3", ".5", "1e-7", "3j", "-0", "1.5e300",
                            "[1, 'a', None, True]", "{'k': [1.5, False]}", "[]", "{}"};
    for (const char* text : values) {
        SCOPED_TRACE(text);
        // Compares the printed form, not the value: 0x1f has to come back as 31 and 1e3 as 1000.0,
        // as Python's repr writes them.
        EXPECT_EQ(Nodes_Expression_to_Regex(text).mkcode(), py::repr(ast.attr("literal_eval")(py::str(text))).cast<std::string>());
    }
}

// Each text is compiled by the interpreter first, and its message is the one expected here, so the
// two must agree word for word with the Python the tests run on.
TEST(Grammar, SyntaxErrorsAreTheInterpreters) {
    const char* texts[] = {"", "'it's'", "'\\x4'", "'\\u12'", "'''", "Any(", "Any)", "Any(]", "1__0", "012", "0x", "1e",
                           "'\\U00110000'", "\n\n", "Caret()\nX()", "Any(a=1, 'b')", "Any(a=1,a=2)", "'a' b'a'", "Any $",
                           "\n  Any", "Any(\n'a'", "Any('a' 'b", "Any((((", "Group('a' 'b')'"};
    py::object builtins = py::module_::import("builtins");
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            // The eval mode accepts a single expression, which is why Caret() and X() on two lines
            // is an error.
            builtins.attr("compile")(py::str(text), "<string>", "eval");
        } catch (const py::error_already_set& e) {
            expected = pyhost::errorMessage(e);
        }
        // Guards the list itself: a text the interpreter accepts would leave expected empty and
        // have nothing to compare with.
        ASSERT_FALSE(expected.empty()) << "the interpreter reads it";
        try {
            Nodes_Expression_to_Regex x(text);
            ADD_FAILURE() << "read";
        } catch (const RegexSyntaxError& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

// Most of these are valid Python, so the message cannot be a plain syntax error: it has to name
// the construct that this grammar leaves out.
TEST(Grammar, RefusedConstructsAreNamed) {
    using namespace std::string_literals;
    struct Case {
        // A std::string and not a const char*, because one row has a NUL inside. With the s suffix
        // its length of 8 is kept; as a C string it would end after Any('.
        std::string text;
        const char* says;
    } cases[] = {
        {"os.system('x')", "the name 'os'"},
        {"__import__('os')", "the name '__import__'"},
        {"Caret().mkregex()", "attribute access"},
        {"Any('a')[0]", "subscripts"},
        {"Any('a') + Any('b')", "the operator '+'"},
        {"Caret() if True else X()", "conditional expressions"},
        {"[Caret() for Caret in 'ab']", "comprehensions"},
        {"Group(Caret() for Caret in 'ab')", "generator expressions"},
        {"lambda: Caret()", "lambda"},
        {"(Caret := 1)", "assignment expressions"},
        {"Group(*['a'])", "starred arguments"},
        {"Group(**{})", "starred arguments"},
        {"f'{1}'", "formatted string literals"},
        {"b'x'", "bytes literals"},
        {"Any('a') == Any('b')", "comparisons"},
        {"Any('a') and X()", "boolean operators"},
        {"not Any", "the operator 'not'"},
        {"Caret()()", "calling anything but a class name"},
        {"('a', 'b')", "tuples"},
        {"Caret(), X()", "tuples"},
        {"{'a'}", "sets"},
        {"-Caret()", "a minus sign before anything but a number"},
        {"--5", "more than one sign"},
        {"~1", "the operator '~'"},
        {"...", "'...'"},
        {"'\\N{DIGIT ONE}'", "\\N{...} escapes"},
        {"'\\ud800'", "lone surrogate"},
        {"Any('\0')"s, "null bytes"},
        {"Any('\xff')", "not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Constructing is enough: the refusal has to come while the text is read, before any
        // pattern is built.
        std::string message = failureOf([&] { Nodes_Expression_to_Regex x(c.text); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// Here the texts are well formed and the fault lies in what a class is given. Of the two rows with
// a huge min, 99999999999 fits in 64 bits and the one of thirty digits does not, yet both must end
// in the same message and neither may wrap around to a small number.
TEST(Grammar, ClassesRefuseArgumentsTheyDoNotTake) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"Word('x')", "Word takes no members"},
        {"Pattern()", "Pattern needs at least one member"},
        {"Repeat(X(), Hint='h')", "Repeat got an unexpected keyword 'Hint'"},
        {"MyNamedGroup('a')", "MyNamedGroup needs its group name gname"},
        {"MyNamedGroup('a', gname='1x')", "the group name '1x' is not a name"},
        {"Any(Pattern)", "the member Pattern is a class name without its call"},
        {"Pattern(5)", "the member 5 is neither text nor a pattern"},
        {"Repeat('a', min='x')", "min must be a whole number"},
        {"Repeat('a', min=-1)", "must not be negative"},
        {"Repeat('a', min=99999999999)", "too large"},
        {"Repeat('a', min=123456789012345678901234567890)", "too large"},
        {"Include(X())", "X cannot stand in a character set"},
        {"Include('')", "needs at least one character"},
        {"Seq('ab', 'z')", "must be one character"},
        {"Include(Seq('z', 'a'))", "comes after"},
        {"Seq(start='a')", "needs its start and its end"},
        {"xmake('a', 'b')", "takes exactly one text"},
        {"Pattern", "class name without its call"},
        {"5", "which is not a pattern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string message = failureOf([&] { Nodes_Expression_to_Regex(c.text).mkregex(); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// Conversions share nothing: several threads converting at once give what
// one thread gives.
TEST(Grammar, ConcurrentConversionsShareNothing) {
    const ojson d = rxtest::workedExample();
    std::vector<std::thread> threads;
    // Sized before the threads start, so no thread moves the strings. Each writes only the slot of
    // its own number, and no lock is needed.
    std::vector<std::string> results(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::ostringstream sink;
                // The tree and its sink are made anew in each round; only the constant drawing d
                // is shared between threads, and it is only read.
                Nodes_Tree_Antv tree(sink);
                std::string r = Nodes_Expression_to_Regex(tree.create_exp_from_regex_image_data(d)).mkregex();
                // Keeps the first pattern and appends any later one that differs. One wrong round
                // out of 200 thus leaves more than ^ab$ in the slot, and the comparison after the
                // join sees it.
                if (i == 0 || r != results[t]) results[t] += r;
            }
        });
    // The results may be read only once all threads have ended.
    for (auto& th : threads) th.join();
    for (const std::string& r : results) EXPECT_EQ(r, "^ab$");
}

}  // namespace
