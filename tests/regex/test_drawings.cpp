// From drawing to expression text to regular expression: one table of
// drawings with the expression each gives and the pattern it stands for, each
// pattern compiled by the interpreter's re and tried on texts; then the
// drawings that must fail, and what each failure says.
#include "regex_fixture.h"

namespace {

using rxtest::box;
using rxtest::drawing;
using rxtest::edge;
using rxtest::failureOf;

// One row of the table. The expression is compared for each row; after that a row takes one of two
// ways, depending on failure: either the evaluation must fail with that message, or the pattern
// must match, compile and pass the trial texts.
struct DrawingCase {
    const char* name;
    ojson drawing;
    // Needed in failing rows too: there the reader still has to produce this text, and only its
    // evaluation is refused.
    std::string expression;  // the expression text
    std::string regex;       // the pattern, when failure is empty
    // A fragment to look for, not the whole message. When it is set, regex, finds and misses are
    // not looked at, so a row that fails leaves them empty.
    std::string failure = {};  // what the evaluation's failure says
    // Texts for a search anywhere in the text, not a full match: (ab) finds xaby. To rule out
    // surrounding characters a pattern needs its own anchors, as ^ab$ misses xab.
    std::vector<std::string> finds = {}, misses = {};
};

// Boxes without a parent end up as members of the outer Any, boxes joined by arrows as members of
// a Pattern, and the boxes inside a parent as the members of its call, followed by its parameters
// as keywords. So a and b inside g, with an arrow from a to b, give Any(Group(Pattern('a','b')))
// and then (ab). The order of arrows counts: a to b and then a to c gives abac, the reverse order
// acab. In the row of metacharacters the loose box 7 comes before the chain, although it is drawn
// last.
std::vector<DrawingCase> drawingCases() {
    // Fills the place of the parameters in rows that go on to name a parent. It differs from
    // std::nullopt in the place of the text, which means a box without text: a String box with
    // nullopt is refused, while one with "" gives Any('').
    const ojson none = nullptr;
    // Texts pass through two layers of escaping. The reader writes a quoted literal, the evaluator
    // reads it back and escapes the result for re. So it's becomes 'it\'s' and then it's again; a
    // backslash and t in the drawing are read as a tab, and the pattern has a backslash before
    // that tab; \d is no known escape, keeps its backslash, and ends as \\d, which finds the two
    // characters \d and not a digit. A repetition wraps its own text in a Group, giving (ab)+, but
    // takes a child box as it is, giving 中*.
    return {
        {"an empty drawing", drawing({}), "Any", ""},
        {"a lone text box hangs under the root", drawing({box("t", "String", "x")}), "Any('x')", "x", "", {"x"}, {"y"}},
        {"two lone boxes are alternatives", drawing({box("a", "String", "a"), box("b", "String", "b")}), "Any('a','b')",
         "a|b", "", {"b"}, {"c"}},
        {"the worked example", rxtest::workedExample(), "Any(Pattern(Caret(),'ab',Dollar()))", "^ab$", "", {"ab"}, {"xab", "abx"}},
        {"the worked example, arrows the other way round",
         drawing({box("c", "Caret"), box("s", "String", "ab"), box("d", "Dollar"), edge("s", "d"), edge("c", "s")}),
         "Any(Pattern(Caret(),'ab',Dollar()))", "^ab$"},
        {"a chain inside a group",
         drawing({box("g", "Group"), box("a", "String", "a", none, "g"), box("b", "String", "b", none, "g"), edge("a", "b")}),
         "Any(Group(Pattern('a','b')))", "(ab)", "", {"xaby"}, {"ba"}},
        {"a repetition's text goes into a group", drawing({box("r", "OneOrMore", "ab")}), "Any(OneOrMore(Group('ab')))", "(ab)+",
         "", {"abab"}, {"ba"}},
        {"a group's text", drawing({box("g", "Group", "ab")}), "Any(Group('ab'))", "(ab)"},
        {"a text group ignores its parameters", drawing({box("g", "String_Group", "ab", {{"x", 1}})}), "Any(Group('ab'))", "(ab)"},
        {"an anchor ignores its parameters", drawing({box("c", "Caret", std::nullopt, {{"x", 1}})}), "Any(Caret())", "^"},
        {"hint members are dropped, Hint stays",
         drawing({box("r", "Repeat", "ab", {{"min", 1}, {"min_hint", "h"}, {"Hint", "H"}})}),
         "Any(Repeat(Group('ab'),min=1,Hint='H'))", "", "Repeat got an unexpected keyword 'Hint'"},
        {"neg given as text becomes a whole number",
         drawing({box("a", "String", "a"), box("n", "ConsumeBack", "x", {{"neg", " 1 "}}), edge("a", "n")}),
         "Any(Pattern('a',ConsumeBack('x',neg=1)))", "a(?!x)", "", {"ab"}, {"ax"}},
        {"neg given as true",
         drawing({box("a", "String", "a"), box("n", "ConsumeBack", "x", {{"neg", true}}), edge("a", "n")}),
         "Any(Pattern('a',ConsumeBack('x',neg=1)))", "a(?!x)"},
        {"a loose arrow end is skipped",
         drawing({box("a", "String", "a"), {{"shape", "edge"}, {"source", ojson::object()}}}), "Any('a')", "a"},
        {"a cell of another shape is ignored", drawing({{{"shape", "note"}, {"id", "n"}}, box("a", "String", "a")}), "Any('a')",
         "a"},
        {"a type that makes no node leaves no trace", drawing({box("si", "Seq_Include"), box("a", "String", "a")}), "Any('a')",
         "a"},
        {"a repeated id: the later box takes the earlier one's place",
         drawing({box("d", "String", "first"), box("e", "String", "z"), box("d", "String", "second")}), "Any('second','z')",
         "second|z"},
        {"two arrows into one box", drawing({box("a", "String", "a"), box("b", "String", "b"), box("c", "String", "c"), edge("a", "c"), edge("b", "c")}),
         "Any(Pattern('a','c'),Pattern('b','c'))", "ac|bc", "", {"bc"}, {"ab"}},
        {"two arrows out of one box nest the second chain",
         drawing({box("a", "String", "a"), box("b", "String", "b"), box("c", "String", "c"), edge("a", "b"), edge("a", "c")}),
         "Any(Pattern('a','b',Pattern('a','c')))", "abac"},
        {"two arrows out of one box, the other way round",
         drawing({box("a", "String", "a"), box("b", "String", "b"), box("c", "String", "c"), edge("a", "c"), edge("a", "b")}),
         "Any(Pattern('a','c',Pattern('a','b')))", "acab"},
        {"an arrow from a box to itself", drawing({box("a", "String", "a"), edge("a", "a")}), "Any(Pattern('a'))", "a"},
        {"a loop of two arrows", drawing({box("a", "String", "a"), box("b", "String", "b"), edge("a", "b"), edge("b", "a")}),
         "Any(Pattern('a','b'))", "ab"},
        {"only the empty parameter leaves a trailing comma",
         drawing({box("g", "Group", std::nullopt, {{"empty", "()"}}), box("a", "String", "a", none, "g"),
                  box("b", "String", "b", none, "g")}),
         "Any(Group('a','b',))", "(ab)"},
        {"a named group",
         drawing({box("m", "MyNamedGroup", std::nullopt, {{"gname", "year"}}), box("1", "String", "abc", none, "m"),
                  box("2", "X", std::nullopt, none, "m"), box("3", "String", "efg", none, "m")}),
         "Any(MyNamedGroup('abc',X(),'efg',gname='year'))", "(?P<year>abc.efg)", "", {"abcZefg"}, {"abcefg"}},
        {"a quote stays literal text", drawing({box("t", "String", "it's")}), R"(Any('it\'s'))", "it's", "", {"it's"}, {"its"}},
        {"a backslash sequence keeps its meaning", drawing({box("t", "String", R"(a\tb)")}), R"(Any('a\tb'))", "a\\\tb", "",
         {"a\tb"}, {R"(a\tb)"}},
        {"a lone backslash at the end is a backslash", drawing({box("t", "String", "a\\")}), R"(Any('a\\'))", R"(a\\)", "",
         {"a\\"}},
        {"an unknown escape keeps its backslash", drawing({box("t", "String", R"(\d)")}), R"(Any('\d'))", R"(\\d)", "", {R"(\d)"},
         {"5"}},
        {"a line break in a text", drawing({box("t", "String", "x\ny")}), R"(Any('x\ny'))", "x\\\ny", "", {"x\ny"}},
        {"a NUL in a text", drawing({box("t", "String", std::string("n\0l", 3))}), R"(Any('n\x00l'))", std::string("n\0l", 3), "",
         {std::string("n\0l", 3)}},
        {"characters beyond the basic plane", drawing({box("r", "OneOrMore", "😀")}), "Any(OneOrMore(Group('😀')))", "(😀)+", "",
         {"😀😀"}, {"x"}},
        {"one character is repeated without a group",
         drawing({box("r", "ZeroOrMore"), box("t", "String", "中", none, "r")}), "Any(ZeroOrMore('中'))", "中*"},
        {"a character set with a range",
         drawing({box("i", "Include"), box("s", "Seq", std::nullopt, {{"start", "a"}, {"end", "z"}}, "i"),
                  box("u", "String", "_", none, "i")}),
         "Any(Include(Seq(start='a',end='z'),'_'))", "[a-z_]", "", {"_", "q"}, {"A"}},
        {"a negated set from a text", drawing({box("e", "Exclude", "a-c")}), "Any(Exclude('a-c'))", R"([^a\-c])", "", {"b"},
         {"a-c"}},
        {"alternatives in a chain are wrapped",
         drawing({box("any", "Any"), box("a", "String", "a", none, "any"), box("b", "String", "b", none, "any"),
                  box("c", "String", "c"), edge("any", "c")}),
         "Any(Pattern(Any('a','b'),'c'))", "(?:a|b)c", "", {"bc"}, {"ab"}},
        {"a word box with a text", drawing({box("w", "Word", "x")}), "Any(Word('x',))", "", "Word takes no members"},
        {"an empty chain box", drawing({box("p", "Pattern")}), "Any(Pattern)", "",
         "Any: the member Pattern is a class name without its call"},
        {"a look-behind",
         drawing({box("n", "ConsumeNext", "ab"), box("c", "String", "c"), edge("n", "c")}),
         "Any(Pattern(ConsumeNext('ab'),'c'))", "(?<=ab)c", "", {"abc"}, {"xc"}},
        {"a negative look-behind",
         drawing({box("n", "ConsumeNext", "ab", {{"neg", 1}}), box("c", "String", "c"), edge("n", "c")}),
         "Any(Pattern(ConsumeNext('ab',neg=1),'c'))", "(?<!ab)c", "", {"xc"}, {"abc"}},
        {"a look-behind of varying width",
         drawing({box("n", "ConsumeNext"), box("r", "OneOrMore", "a", none, "n")}), "Any(ConsumeNext(OneOrMore(Group('a'))))", "",
         "ConsumeNext: a look-behind must match a fixed number of characters"},
        {"a repetition's bounds given as text", drawing({box("r", "Repeat", "ab", {{"min", "2"}, {"max", "3"}})}),
         "Any(Repeat(Group('ab'),min='2',max='3'))", "(ab){2,3}", "", {"abab"}, {"ab"}},
        {"a repetition without a maximum", drawing({box("r", "Repeat", "ab", {{"min", 2}, {"max", ""}})}),
         "Any(Repeat(Group('ab'),min=2,max=''))", "(ab){2,}"},
        {"a repetition whose bounds cross", drawing({box("r", "Repeat", "a", {{"min", 3}, {"max", 1}})}),
         "Any(Repeat(Group('a'),min=3,max=1))", "", "Repeat: min 3 is more than max 1"},
        // \b and \B take no parameters of their own: the page sends "empty" for their parentheses
        {"the metacharacters",
         drawing({box("1", "Metab", std::nullopt, {{"empty", "()"}}), box("2", "String", "a"), box("3", "X"), box("4", "NotWord"),
                  box("5", "Word"), box("6", "Dollar"), box("7", "MetaB", std::nullopt, {{"empty", "()"}}), edge("1", "2"),
                  edge("2", "3"), edge("3", "4"), edge("4", "5"), edge("5", "6")}),
         "Any(MetaB(),Pattern(Metab(),'a',X(),NotWord(),Word(),Dollar()))", R"(\B|\ba.\W\w$)", "", {"a1 b"}},
        {"a word boundary without its parentheses", drawing({box("b", "Metab")}), "Any(Metab)", "",
         "the member Metab is a class name without its call"},
        {"groups and repetitions in a chain",
         drawing({box("1", "NonCapture", "ab"), box("2", "OneOrZero", "c"), box("3", "ZeroOrMore", "d"), edge("1", "2"),
                  edge("2", "3")}),
         "Any(Pattern(NonCapture('ab'),OneOrZero(Group('c')),ZeroOrMore(Group('d'))))", "(?:ab)(c)?(d)*", "", {"abcdd"}, {"ac"}},
        {"a text box holding boxes is called by its text",
         drawing({box("x", "String", "xmake"), box("a", "String", "a+", none, "x")}), "Any(xmake('a+'))", "a+", "", {"aaa"}},
        {"a set range from a quote", drawing({box("i", "Include"), box("s", "Seq", std::nullopt, {{"start", "'"}, {"end", "z"}}, "i")}),
         R"(Any(Include(Seq(start='\'',end='z'))))", "['-z]", "", {"a"}, {"!"}},
        {"a range outside a set", drawing({box("s", "Seq", std::nullopt, {{"start", "a"}, {"end", "z"}})}),
         "Any(Seq(start='a',end='z'))", "", "Seq can stand only inside Include or Exclude"},
        {"one group name twice",
         drawing({box("1", "MyNamedGroup", "a", {{"gname", "g"}}), box("2", "MyNamedGroup", "b", {{"gname", "g"}})}),
         "Any(MyNamedGroup('a',gname='g'),MyNamedGroup('b',gname='g'))", "", "the group name 'g' is used twice"},
        {"an empty text box", drawing({box("t", "String", "")}), "Any('')", ""},
        {"parameter values other than text",
         drawing({box("g", "Group", "a", {{"t", true}, {"n", nullptr}, {"f", 2.5}})}), "Any(Group('a',t=True,n=None,f=2.5))", "",
         "Group got an unexpected keyword 't'"},
    };
}

TEST(Drawings, ExpressionAndPatternOfEachDrawing) {
    for (const DrawingCase& c : drawingCases()) {
        // Names the row in each message below; without it a mismatch inside the loop would not
        // tell which drawing it came from.
        SCOPED_TRACE(c.name);
        std::string expression;
        try {
            expression = rxtest::expressionOf(c.drawing);
        } catch (const RegexError& e) {
            // A reader failure is recorded against this row alone and the loop goes on. No row
            // expects one here: the failure field is about evaluation, and drawings the reader
            // must refuse have a test of their own.
            ADD_FAILURE() << "the reader failed: " << e.what();
            continue;
        }
        // Not fatal, so a row with a wrong expression still shows what its evaluation gives.
        EXPECT_EQ(expression, c.expression);
        if (!c.failure.empty()) {
            // Evaluates the text the reader really gave, not the expected one from the table, so
            // the two stages are tested joined together.
            std::string message = failureOf([&] { Nodes_Expression_to_Regex(expression).mkregex(); });
            EXPECT_NE(message.find(c.failure), std::string::npos) << message;
            continue;
        }
        // Outside the try block: a throw here ends the whole test, and the rows after it do not
        // run.
        std::string regex = Nodes_Expression_to_Regex(expression).mkregex();
        EXPECT_EQ(regex, c.regex);
        // An empty answer means that re compiled the pattern. This catches a pattern that equals
        // the expected text when that text itself is not valid.
        EXPECT_EQ(rxtest::reCompileError(regex), "");
        // The trial texts check the meaning of the pattern, which the comparison of its spelling
        // cannot: (?<=ab)c has to find abc and miss xc.
        for (const std::string& t : c.finds) EXPECT_TRUE(rxtest::reFinds(regex, t)) << "should find " << t;
        for (const std::string& t : c.misses) EXPECT_FALSE(rxtest::reFinds(regex, t)) << "should miss " << t;
    }
}

TEST(Drawings, ALoopOfArrowsPrintsTheLoopLine) {
    std::ostringstream lines;
    // The arrow from b to a closes the loop that a to b began. This is no failure: the same
    // drawing stands in the table and gives Any(Pattern('a','b')), so the diagnostic line is the
    // only sign of the loop. The second argument receives what the reader prints.
    rxtest::expressionOf(drawing({box("a", "String", "a"), box("b", "String", "b"), edge("a", "b"), edge("b", "a")}), &lines);
    EXPECT_EQ(lines.str(), "mergeTwoList出现回路，不做操作。\n");
}

// Covers the drawings the reader itself refuses. Each row names a fragment that points to the
// member, box or arrow at fault, so a failure for some other reason does not pass.
TEST(Drawings, FailuresNameWhatIsWrong) {
    // The JSON library reads a list of pairs that start with a text as an object, so this is an
    // object whose cells member is the list [1]. The number 1 then stands where a cell should be.
    ojson cellsOfNumbers = {{"cells", {1}}};
    // Takes the cell by value, so the shared good box stays whole for the next row. The pointer is
    // split into its parent and its last part: /attrs/regex/type erases type from the object at
    // /attrs/regex, and /id has the empty pointer as parent, which is the cell itself.
    auto withoutMember = [](ojson cell, const ojson::json_pointer& at) {
        cell[at.parent_pointer()].erase(at.back());
        return drawing({cell});
    };
    // A box that converts when left alone. The rows copy it and remove or change one member, so
    // the message can only come from that change.
    const ojson good = box("b", "String", "x");
    // Some cells are harmless alone and refused only when something refers to them. A note cell or
    // a Seq_Include box is passed over in the table above, yet an arrow to the note or a parent
    // that names the Seq_Include box is a failure here, because neither has a node. In the last
    // row b lies inside g and an arrow also links b to g, so g would have to hold a chain that has
    // g in it.
    struct Bad {
        const char* name;
        ojson drawing;
        const char* says;
    } bad[] = {
        {"not an object", ojson::array(), "not a JSON object"},
        {"no cells", ojson::object(), "has no member 'cells'"},
        {"cells not a list", {{"cells", ojson::object()}}, "'cells' of the drawing is not a list"},
        {"a cell that is no object", cellsOfNumbers, "is not an object: 1"},
        {"a cell without a shape", drawing({ojson::object()}), "has no member 'shape'"},
        {"a box without an id", withoutMember(good, "/id"_json_pointer), "has no member 'id'"},
        {"a box without attrs", withoutMember(good, "/attrs"_json_pointer), "has no member 'attrs'"},
        {"a box without regex", withoutMember(good, "/attrs/regex"_json_pointer), "has no member 'regex'"},
        {"a box without a type", withoutMember(good, "/attrs/regex/type"_json_pointer), "has no member 'type'"},
        {"a box without attrs.text", withoutMember(good, "/attrs/text"_json_pointer), "has no member 'text'"},
        {"parameters that are no object", drawing({box("b", "Group", "x", ojson::array({1}))}), "are not an object"},
        {"an id that is no text", drawing({[&] { ojson c = good; c["id"] = 7; return c; }()}), "id of a box cell is not text"},
        {"a parent that is no text", drawing({box("b", "String", "x", nullptr, std::nullopt), [&] { ojson c = good; c["id"] = "c"; c["parent"] = 1; return c; }()}),
         "parent of the box c is not text"},
        {"a text that is no text", drawing({[&] { ojson c = good; c["attrs"]["text"]["text"] = 5; return c; }()}), "is not text: 5"},
        {"a look-behind's neg that is no number", drawing({box("n", "ConsumeBack", "x", {{"neg", "yes"}})}),
         "the parameter neg of ConsumeBack cannot be read as a whole number: \"yes\""},
        {"an arrow without a source", drawing({{{"shape", "edge"}}}), "has no member 'source'"},
        {"an arrow without a target", drawing({{{"shape", "edge"}, {"source", {{"cell", "b"}}}}}), "has no member 'target'"},
        {"an arrow to no box", drawing({good, edge("b", "q")}), "an arrow names 'q', which is no box"},
        {"an arrow to a cell of another shape", drawing({good, {{"shape", "note"}, {"id", "n"}}, edge("b", "n")}),
         "an arrow names 'n'"},
        {"a parent that is no box", drawing({box("b", "String", "x", nullptr, "q")}), "names the parent 'q'"},
        {"a parent whose type makes no node", drawing({box("si", "Seq_Include"), box("b", "String", "x", nullptr, "si")}),
         "names the parent 'si'"},
        {"a text box without text", drawing({box("b", "String")}), "has no text"},
        {"boxes that contain each other through arrows",
         drawing({box("x", "String", "x"), box("g", "Group"), box("b", "String", "b", nullptr, "g"), edge("x", "g"), edge("b", "g")}),
         "contain each other"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        // Only the reader runs; the expression is not evaluated. A drawing that slipped through
        // and failed later, in the evaluation, would not pass this test.
        std::string message = failureOf([&] { rxtest::expressionOf(b.drawing); });
        EXPECT_NE(message.find(b.says), std::string::npos) << message;
    }
}

// Reading from a file has to agree with reading from memory: the worked example gives the same
// expression as in the table, and a missing or cut-off file ends in a RegexError like any other
// bad drawing.
TEST(Drawings, StoredDrawingFiles) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("g.json"), rxtest::workedExample().dump());
    // Cut off inside the list of cells, so the file can be opened and the failure comes from the
    // parser.
    testutil::writeFile(dir.file("bad.json"), "{\"cells\": [");
    Nodes_Tree_Antv tree;
    // The state of a tree before its first conversion: empty text, no nodes, no root. The relation
    // map already exists at this point and can be followed without a null check.
    EXPECT_EQ(tree.the_expression, "");
    EXPECT_TRUE(tree.allRegexNodes.empty());
    EXPECT_TRUE(tree.RegexNodesRelation->nodeMap.empty());
    EXPECT_EQ(tree.the_tree, nullptr);
    EXPECT_EQ(tree.create_exp_from_regex_image_data_file(dir.file("g.json")), "Any(Pattern(Caret(),'ab',Dollar()))");
    // A new tree for each failing call, so neither works on the nodes the good drawing left in the
    // first one.
    EXPECT_THROW(Nodes_Tree_Antv().create_exp_from_regex_image_data_file(dir.file("missing.json")), RegexError);
    EXPECT_NE(failureOf([&] { Nodes_Tree_Antv().create_exp_from_regex_image_data_file(dir.file("bad.json")); }).find("parse error"),
              std::string::npos);
}

}  // namespace
