// The per-cell pattern switch: one table of (mode, pattern, cell, map) -> text
// or failure, checked through the per-cell function and through the one-pass
// column function, which must agree on every cell.
#include "patterns_fixture.h"
#include "myutil/re_switch.h"

// The case table leaves the trailing member at its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// A namespace of its own: the test program is compiled as one unit.
namespace re_switch_test {

namespace {

// One row of the table. The cell and params are held as Python source text and become objects
// inside the test through py(), so building the table needs no Python objects. A non-empty error
// marks a row that must fail; the other rows leave that member out, and aggregate initialization
// makes it an empty string.
struct Case {
    const char* label;
    std::string mode;
    std::string pattern;
    std::string cell;    // a Python expression
    std::string params;  // a Python dict expression
    // An empty want beside an empty error is a real expectation of the empty text, as in the rows
    // for unknown modes. In a row that must fail it is not compared.
    std::string want;    // the text, when error is empty
    // Searched for within the message, so a fragment is enough. The missing-key rows include the
    // quotes around the key, because Python prints a KeyError as the repr of its key.
    std::string error;   // a part of the failure's message
};

// Has to stay above kCases: the rows copy this string while the table is built, and such objects
// are initialized in the order of their definition within one unit.
const std::string SEP = "{'separators': ','}";
// With an empty pattern on 'ab' there are three empty matches, before a, before b and at the end,
// so this map turns the cell into xaxbx.
const std::string SUB = "{'regex_replace': 'x', 'replace_type': 'sub'}";

// Cells pass two levels of escaping: "'a\\nb'" in C++ reaches Python as 'a\nb' and evaluates to a,
// line feed, b. Two results worth tracing: separators 0 joins the matches 1 and 2 with "0", giving
// 102; splitting 'a-bxc' on (-)|x inserts the group after each piece cut off, '-' for the first
// match and None for the second, where the group took no part. Joining such a None with a
// separator is what fails in the row for the optional group.
const Case kCases[] = {
    // match / search
    {"match at the start", "match", "a", "'abc'", "{}", "True"},
    {"match not at the start", "match", "b", "'abc'", "{}", "False"},
    {"search anywhere", "search", "b", "'abc'", "{}", "True"},
    {"search without a match", "search", "z", "'abc'", "{}", "False"},
    {"match need not reach the end", "match", "ab", "'abc'", "{}", "True"},
    {"case-sensitive", "search", "A", "'abc'", "{}", "False"},
    {"dot does not match a line feed", "match", "a.b", "'a\\nb'", "{}", "False"},
    {"$ matches before a final line feed", "match", "a$", "'a\\n'", "{}", "True"},
    {"^ anchors at the start of the whole text", "search", "^b", "'a\\nb'", "{}", "False"},
    {"\\w is Unicode", "match", "^\\w+$", "'中文abc'", "{}", "True"},
    {"\\d is Unicode", "match", "^\\d+$", "'١٢٣'", "{}", "True"},
    // empty pattern
    {"empty pattern: match", "match", "", "'ab'", "{}", "True"},
    {"empty pattern: search on an empty text", "search", "", "''", "{}", "True"},
    {"empty pattern: findall finds three empty matches", "findall", "", "'ab'", SEP, ",,"},
    {"empty pattern: split", "split", "", "'ab'", SEP, ",a,b,"},
    {"empty pattern: replace", "replace", "", "'ab'", SUB, "xaxbx"},
    {"empty pattern: replace count", "replace", "", "'ab'", "{'regex_replace': 'x', 'replace_type': 'times'}", "3"},
    // findall
    {"findall: whole matches joined", "findall", "\\d+", "'a1b22c333'", "{'separators': '-'}", "1-22-333"},
    {"findall: without separators the printed list", "findall", "\\d+", "'a1b22'", "{}", "['1', '22']"},
    {"findall: no match, no separators: []", "findall", "\\d", "'abc'", "{}", "[]"},
    {"findall: no match with separators: empty text", "findall", "\\d", "'abc'", SEP, ""},
    {"findall: separators None joins with nothing", "findall", "\\d", "'a1b2'", "{'separators': None}", "12"},
    {"findall: a separator that is not a text joins with its str()", "findall", "\\d", "'a1b2'",
     "{'separators': 0}", "102"},
    {"findall: one group gives the group", "findall", "(\\d)x", "'1x2y3x'", SEP, "1,3"},
    {"findall: a group that took no part gives an empty text", "findall", "(x)?a", "'aa'", SEP, ","},
    {"findall: two groups give tuples (printed)", "findall", "(\\w)(\\d)", "'a1 b2'", "{}",
     "[('a', '1'), ('b', '2')]"},
    {"findall: two groups with separators fail on a match", "findall", "(\\w)(\\d)", "'a1'", SEP, "",
     "expected str instance, tuple found"},
    {"findall: two groups with separators, no match: empty text", "findall", "(\\w)(\\d)", "'ab'", SEP, ""},
    {"findall: quoted forms in the printed list", "findall", "\\S+", "'it\\'s \"q\" a\\\\b'", "{}",
     "[\"it's\", '\"q\"', 'a\\\\b']"},
    // split
    {"split: pieces joined", "split", ",\\s*", "'a, b,c'", "{'separators': '|'}", "a|b|c"},
    {"split: a match at both ends gives empty pieces", "split", "-", "'-a-'", SEP, ",a,"},
    {"split: groups are inserted between the pieces", "split", "(-)", "'a-b'", "{'separators': '|'}", "a|-|b"},
    {"split: an optional group that took no part fails the join", "split", "x(-)?", "'axb'", SEP, "",
     "expected str instance, NoneType found"},
    {"split: without separators the printed list", "split", "(-)|x", "'a-bxc'", "{}", "['a', '-', 'b', None, 'c']"},
    {"split: no limit on the pieces", "split", "\\.", "'1.2.3.4.5'", "{'separators': ' '}", "1 2 3 4 5"},
    // replace
    {"replace: sub", "replace", "a", "'banana'", "{'regex_replace': 'o', 'replace_type': 'sub'}", "bonono"},
    {"replace: times", "replace", "a", "'banana'", "{'regex_replace': 'o', 'replace_type': 'times'}", "3"},
    {"replace: subn gives the printed pair", "replace", "a", "'banana'",
     "{'regex_replace': 'o', 'replace_type': 'subn'}", "('bonono', 3)"},
    {"replace: any other type gives the pair", "replace", "a", "'ab'", "{'regex_replace': '', 'replace_type': 'Sub'}",
     "('b', 1)"},
    {"replace: the pair quotes a text holding a single quote", "replace", "x", "'x'",
     "{'regex_replace': \"it's\", 'replace_type': None}", "(\"it's\", 1)"},
    {"replace: group references in the template", "replace", "(\\w+)@(\\w+)", "'me@host'",
     "{'regex_replace': r'\\2 at \\g<1>', 'replace_type': 'sub'}", "host at me"},
    {"replace: named groups", "replace", "(?P<y>\\d{4})-(?P<m>\\d\\d)", "'2024-05'",
     "{'regex_replace': r'\\g<m>/\\g<y>', 'replace_type': 'sub'}", "05/2024"},
    {"replace: escapes in the template", "replace", " ", "'a b'", "{'regex_replace': r'\\t', 'replace_type': 'sub'}",
     "a\tb"},
    {"replace: no match", "replace", "z", "'ab'", "{'regex_replace': 'o', 'replace_type': 'subn'}", "('ab', 0)"},
    {"replace: an invalid group reference fails without a match", "replace", "z", "'ab'",
     "{'regex_replace': r'\\1', 'replace_type': 'sub'}", "", "invalid group reference 1"},
    {"replace: an unknown escape fails", "replace", "a", "'ab'", "{'regex_replace': r'\\q', 'replace_type': 'sub'}",
     "", "bad escape \\q"},
    {"replace: missing regex_replace", "replace", "a", "'ab'", "{'replace_type': 'sub'}", "", "'regex_replace'"},
    {"replace: missing replace_type", "replace", "a", "'ab'", "{'regex_replace': 'x'}", "", "'replace_type'"},
    // the text form of the cell
    {"missing number reads nan", "search", "n", "np.nan", "{}", "True"},
    {"whole float reads with .0", "findall", "\\d+", "1.0", SEP, "1,0"},
    {"integer", "findall", "\\d", "np.int64(42)", SEP, "4,2"},
    {"None reads None", "match", "None$", "None", "{}", "True"},
    {"a timestamp reads as printed", "replace", " 00:00:00", "pd.Timestamp('2024-01-02')", SUB, "2024-01-02x"},
    {"a bool", "match", "True", "True", "{}", "True"},
    // other modes
    {"unknown mode gives the empty text", "fullmatch", "a", "'a'", "{}", ""},
    {"a mode differing in case is not recognised", "Match", "a", "'a'", "{}", ""},
    {"empty mode", "", "a", "'a'", "{}", ""},
};

// TEST_F takes the suite name from the class, so this empty subclass gives the tests a suite of
// their own on top of PatternsTest.
class ReSwitch : public PatternsTest {};

// Sends each row through one reSwitch object, first as a single cell and then as a column. Sharing
// the object also shows that the single call leaves nothing behind that changes the column's
// answer.
TEST_F(ReSwitch, CaseTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        py::dict params = py(c.params);
        // Built outside the try blocks below, so a failure here is not mistaken for the expected
        // one. The rows with a bad template or a missing key therefore require construction to
        // succeed and the failure to come from the call on a cell.
        reSwitch sw(c.mode, c.pattern, params);
        EXPECT_EQ(sw.knownMode(), reSwitch::isMode(c.mode));
        py::object cell = py(c.cell);
        py::list column;
        // The same cell goes in twice, so the second entry would reveal anything the column pass
        // carries over from the first.
        column.append(cell);
        column.append(cell);
        if (c.error.empty()) {
            EXPECT_EQ(sw.switch_refuc(cell), c.want);
            py::list out = sw.switch_column(column);
            // ASSERT rather than EXPECT, because the lines below index both entries. It leaves the
            // whole test, so the rows after a wrong size are not run.
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(out[0].cast<std::string>(), c.want);
            EXPECT_EQ(out[1].cast<std::string>(), c.want);
        } else {
            try {
                sw.switch_refuc(cell);
                // Records the failure without throwing or returning, so the column check below
                // still runs for this row.
                ADD_FAILURE() << "no failure for one cell";
            } catch (const py::error_already_set& e) {
                EXPECT_NE(pyhost::errorMessage(e).find(c.error), std::string::npos) << pyhost::errorMessage(e);
            }
            try {
                // One failing cell has to fail the whole call; no partly filled list is accepted.
                sw.switch_column(column);
                ADD_FAILURE() << "no failure for the column";
            } catch (const py::error_already_set& e) {
                EXPECT_NE(pyhost::errorMessage(e).find(c.error), std::string::npos) << pyhost::errorMessage(e);
            }
        }
    }
}

// The map is empty and no cell is passed, so the failure can come from nothing but the pattern.
// The message is compared whole here, unlike in the table; position 0 is the index of the
// parenthesis left open in "(a".
TEST_F(ReSwitch, PatternThatDoesNotCompileFailsAtConstruction) {
    py::dict params;
    try {
        reSwitch sw("search", "(a", params);
        FAIL() << "constructed";
    } catch (const py::error_already_set& e) {
        EXPECT_EQ(pyhost::errorMessage(e), "missing ), unterminated subpattern at position 0");
    }
}

// Takes the per-cell results as the rule and requires the column pass to reproduce them for each
// combination of 6 modes, 5 patterns and 6 maps, 180 in all, over the same ten values.
TEST_F(ReSwitch, ColumnPassAgreesWithTheCellRuleOnMixedValues) {
    py::list values = py("['a1 b2', '', np.nan, None, 3, 2.5, 'x-y-z', '中文 12', 'it\\'s', pd.Timestamp('2024-01-02')]");
    // The first three maps have no regex_replace, so in replace mode they drive the failing branch
    // below. In the fourth, \g<0> stands for the whole match: with the pattern [a-z]\d the text
    // 'a1 b2' becomes '<a1> <b2>'.
    const char* maps[] = {"{}", "{'separators': '/'}", "{'separators': None}",
                          "{'regex_replace': r'<\\g<0>>', 'replace_type': 'sub'}",
                          "{'regex_replace': '#', 'replace_type': 'times'}",
                          "{'regex_replace': '#', 'replace_type': 'subn'}"};
    // The empty pattern matches even the empty text, "(\\d)" adds a group, and "n" is found in the
    // text forms nan and None of the missing values.
    const char* patterns[] = {"\\w", "[a-z]\\d|-", "", "(\\d)", "n"};
    for (const char* mode : {"match", "search", "findall", "split", "replace", "other"}) {
        for (const char* pattern : patterns) {
            for (const char* m : maps) {
                SCOPED_TRACE(std::string(mode) + " " + pattern + " " + m);
                py::dict params = py(m);
                reSwitch sw(mode, pattern, params);
                py::list want;
                bool failed = false;
                try {
                    // Stops at the first cell that fails. The list is then incomplete, which does
                    // no harm because it is compared only when no cell failed.
                    for (py::handle v : values) want.append(py::str(sw.switch_refuc(v)));
                } catch (const py::error_already_set&) {
                    failed = true;
                }
                if (failed) {
                    // Only the kind of exception is compared; the table test is the one that looks
                    // at messages.
                    EXPECT_THROW(sw.switch_column(values), py::error_already_set);
                } else {
                    // equal() is Python's ==, so length, order and content must all match, and an
                    // entry that is None or a number does not equal its printed text.
                    EXPECT_TRUE(sw.switch_column(values).equal(want));
                }
            }
        }
    }
}

// The table shows that a single cell fails when either key is missing. With no cells the same map
// must give an empty list, so looking the keys up before the first cell would break this test.
TEST_F(ReSwitch, KeysAreNotReadWithoutCells) {
    py::dict params;  // no regex_replace, no replace_type
    reSwitch sw("replace", "a", params);
    EXPECT_EQ(sw.switch_column(py::list()).size(), 0u);
}

// A py::dict is a reference to a Python object, so params and the switch can share one dict. The
// separators must be read from it when a cell is processed, not at construction.
TEST_F(ReSwitch, TheMapIsHeldNotCopied) {
    py::dict params = py("{'separators': ','}");
    reSwitch sw("findall", "\\d", params);
    // The change has to come after the constructor and before the first call; made any earlier, it
    // could not tell a held map from a copied one.
    params["separators"] = "+";
    EXPECT_EQ(sw.switch_refuc(py::str("1a2")), "1+2");
}

}  // namespace

}  // namespace re_switch_test
