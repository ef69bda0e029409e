// What the row and column dialogs write, as functions of their widgets'
// texts: no window needed.
#include <gtest/gtest.h>

#include "mymodule/columntext.h"
#include "mymodule/popeditrow.h"
#include "mymodule/popnewcolumn.h"
#include "mymodule/poprename.h"
#include "mymodule/popretype.h"
#include "mymodule/popselect.h"
#include "rowdialogs_fixture.h"

using namespace rowtest;

namespace {

// The name that stands for the frame in the written texts. The requests carry the same name beside
// them, as repalce_key or 'key_replace'.
const std::string P = "__df_replace_key__";
// The builder puts this and the next text before the column's name when it refuses one, so an
// unknown "zz" gives "no column:zz".
const std::string NO = "no column:";
const std::string TWICE = "twice:";

// Brings both outcomes into one string, so that a table needs a single expected text: the
// expression itself, or "ERROR " and the message. The fields of a row are joiner, opening bracket,
// column, operator, value and closing bracket.
std::string filter(const std::vector<selectRecordsSetting::RowTexts>& rows, const ColumnTypes& v,
                   const TextLookup& texts = testutil::DefaultTexts()) {
    auto built = selectRecordsSetting::makeToString(rows, v, selectRecordsSetting::codeTable(texts), NO, TWICE);
    return built.text ? *built.text : "ERROR " + built.error;
}

}  // namespace

TEST(FilterText, WorkedExampleAndRowsJoined) {
    const ColumnTypes v = types({{"'city'", "object"}, {"'age'", "int64"}});
    // Each row becomes its joiner, its opening bracket, a comparison in brackets of its own and
    // its closing bracket, with nothing between the rows. Row two therefore gives | then the
    // comparison with 'Shanghai' and one more ")", which closes the bracket opened in row one.
    EXPECT_EQ(filter({{"", "(", "city", "等于", "Beijing", ""},
                      {"或者", "", "city", "等于", "Shanghai", ")"},
                      {"并且", "", "age", "大于或等于", "30", ""}},
                     v),
              "((" + P + "['city'] == 'Beijing')|(" + P + "['city'] == 'Shanghai'))&(" + P + "['age'] >= 30)");

    // Words found in the code table are replaced by their codes, others are copied as they stand.
    // Nothing is put around a joiner, so a typed "and" stands directly against the brackets beside
    // it.
    struct Case {
        const char* what;
        std::vector<selectRecordsSetting::RowTexts> rows;
        std::string text;
    } cases[] = {
        {"every operator by its code",
         {{"", "", "age", "不等于", "1", ""}, {"|", "", "age", "大于", "2", ""}, {"|", "", "age", "小于", "3", ""},
          {"|", "", "age", "小于或等于", "4", ""}},
         "(" + P + "['age'] != 1)|(" + P + "['age'] > 2)|(" + P + "['age'] < 3)|(" + P + "['age'] <= 4)"},
        {"a joiner in the first row and an empty one later pass as they are",
         {{"并且", "", "age", "等于", "1", ""}, {"", "", "age", "等于", "2", ""}},
         "&(" + P + "['age'] == 1)(" + P + "['age'] == 2)"},
        {"typed operators and joiners pass through",
         {{"", "", "age", "==", "1", ""}, {"and", "((", "age", "%", "2", "))"}},
         "(" + P + "['age'] == 1)and(((" + P + "['age'] % 2)))"},
        {"untouched on a text column compares with the empty text", {{"", "", "city", "等于", "", ""}},
         "(" + P + "['city'] == '')"},
        {"untouched on a number column leaves the value out", {{"", "", "age", "等于", "", ""}},
         "(" + P + "['age'] == )"},
        {"nothing trimmed: spaces stay in a quoted value", {{"", "", "city", "等于", " Beijing ", ""}},
         "(" + P + "['city'] == ' Beijing ')"},
    };
    for (const auto& c : cases) EXPECT_EQ(filter(c.rows, v), c.text) << c.what;

    // the English interface maps its own texts to the same codes
    rowtest::EnglishTexts english;
    // The first row's joiner is empty and writes nothing; "Or" becomes the same | as its Chinese
    // counterpart above.
    EXPECT_EQ(filter({{"", "", "age", "Greater or equal", "3", ""}, {"Or", "", "city", "Equal", "x", ""}}, v, english),
              "(" + P + "['age'] >= 3)|(" + P + "['city'] == 'x')");
}

TEST(FilterText, QuotingByTypeUnderEveryEngineAndEscaping) {
    // A text value is quoted for "object" and for the dedicated "string" type
    // alike (the engine letter plays no part): under the in-memory engine an
    // unquoted text value would fail or select nothing.
    struct Case {
        std::string type;
        std::string value;
        std::string written;
    } cases[] = {
        {"object", "Beijing", "'Beijing'"},
        {"string", "Beijing", "'Beijing'"},
        {"object", "it's", "'it\\'s'"},
        {"string", "C:\\dir\\", "'C:\\\\dir\\\\'"},
        {"int64", "30", "30"},
        {"float64", "1.5 + 1", "1.5 + 1"},
        {"bool", "True", "True"},
        {"int64", "1'\\", "1'\\"},  // a plain value goes in exactly as typed
        {"datetime64[ns]", "pd.Timestamp('2020-01-01')", "pd.Timestamp('2020-01-01')"},
    };
    for (const auto& c : cases) {
        const ColumnTypes v = types({{"'c'", c.type}});
        EXPECT_EQ(filter({{"", "", "c", "等于", c.value, ""}}, v), "(" + P + "['c'] == " + c.written + ")")
            << c.type << " " << c.value;
    }
    // a column name with a quote and a backslash stays one quoted name
    EXPECT_EQ(filter({{"", "", "a'b\\c", "等于", "1", ""}}, types({{"\"a'b\\\\c\"", "int64"}})),
              "(" + P + "['a\\'b\\\\c'] == 1)");
}

TEST(FilterText, ColumnsFoundByShownTextOrRefused) {
    // the numbered columns of a file read without a header row are written
    // with their own literal; a text column "0" keeps its quotes
    const ColumnTypes v = types({{"0", "int64"}, {"1.5", "object"}, {"'0 '", "object"}, {"'a'", "int64"},
                                 {"'a'", "object"}});
    // The entered text is matched exactly against the text each label shows, and the label's own
    // literal is then written: "0" finds the number and gives [0], while "0 " with its blank finds
    // the text label and gives ['0 ']. The 7 is quoted wherever the found column is of type
    // object. A name shown by two columns is refused because the text cannot tell which is meant.
    struct Case {
        std::string column;
        std::string text;
    } cases[] = {
        {"0", "(" + P + "[0] == 7)"},
        {"1.5", "(" + P + "[1.5] == '7')"},
        {"0 ", "(" + P + "['0 '] == '7')"},
        {"a", "ERROR " + TWICE + "a"},        // a name held by two columns
        {"zz", "ERROR " + NO + "zz"},         // a typed name the frame lacks
        {" 0", "ERROR " + NO + " 0"},         // nothing trimmed
        {"", "ERROR " + NO},                  // a frame without columns offers none
    };
    for (const auto& c : cases) EXPECT_EQ(filter({{"", "", c.column, "等于", "7", ""}}, v), c.text) << c.column;
}

TEST(NewColumnText, ExampleOperandsAndEscaping) {
    // The numbered column and the name with a quote and a backslash are here to be found as
    // operands, each by its shown text.
    const ColumnTypes v = types({{"'price'", "int64"}, {"'tax'", "float64"}, {"0", "int64"}, {"\"a'b\\\\c\"", "object"}});
    using R = newColumnSetting::RowTexts;
    // A row is opening bracket, first operand, operator, second operand and closing bracket. An
    // operand equal to a column's shown text becomes a lookup in the frame; other text is copied
    // as typed, so there is no refusal as in the filter. In the worked example the second row has
    // no first operand, so its "/" and "2" continue the bracket closed by the first row. The new
    // name is always written as a quoted text.
    struct Case {
        const char* what;
        std::string name;
        std::vector<R> rows;
        std::string text;
    } cases[] = {
        {"the worked example", "Total", {{"(", "price", "+", "tax", ")"}, {"", "", "/", "2", ""}},
         P + "['Total']=(" + P + "['price']+" + P + "['tax'])/2"},
        {"untouched: the prompt text names the column", "请输入新列的名称", {{"", "price", "+", "price", ""}},
         P + "['请输入新列的名称']=" + P + "['price']+" + P + "['price']"},
        {"加 is +, typed operators pass", "n", {{"", "price", "加", "2", ""}, {"", "", "**", "2", ""}},
         P + "['n']=" + P + "['price']+2**2"},
        {"a name with a quote and a backslash", "x'\\y", {{"", "1", "+", "2", ""}}, P + "['x\\'\\\\y']=1+2"},
        {"a column named with a quote and a backslash", "n", {{"", "a'b\\c", "*", "'t'", ""}},
         P + "['n']=" + P + "['a\\'b\\\\c']*'t'"},
        {"a numbered column by its shown text", "n", {{"", "0", "-", "price", ""}}, P + "['n']=" + P + "[0]-" + P + "['price']"},
        {"a space around a name: a typed value", "n", {{"", " price", "+", "price ", ""}}, P + "['n']= price+price "},
        {"an empty first operand leaves the sign first", "n", {{"", "", "-", "tax", ""}}, P + "['n']=-" + P + "['tax']"},
        {"an empty name", "", {{"", "1", "+", "1", ""}}, P + "['']=1+1"},
    };
    for (const auto& c : cases) EXPECT_EQ(newColumnSetting::makeToString(c.name, c.rows, v), c.text) << c.what;
}

TEST(RetypeText, StatementsInBothLanguages) {
    const ColumnLabels v = labels({"'a'", "0", "\"x'y\\\\z\""});
    const auto zh = retypeColumnsSetting::choices(testutil::DefaultTexts());
    const auto en = retypeColumnsSetting::choices(rowtest::EnglishTexts());
    // Builds the expected statement. col comes with its brackets and escapes: "[0]" and "int" give
    // a statement that assigns the column [0] its own values passed through int.
    auto stmt = [](const std::string& col, const std::string& f) {
        return P + col + " = " + P + col + ".apply(lambda x:" + f + "(x))";
    };
    // texts holds what the three boxes show, functions what has to be written for them. The words
    // belong to one language: "Integer" becomes int in the English table but passes unchanged
    // through the Chinese one.
    struct Case {
        const char* what;
        retypeColumnsSetting::Choices choices;
        std::vector<std::string> texts;
        std::vector<std::string> functions;
    } cases[] = {
        {"Chinese", zh, {"字符串", "整数", "小数"}, {"str", "int", "float"}},
        {"English", en, {"String", "Integer", "Float"}, {"str", "int", "float"}},
        {"a typed name passes, an emptied box writes none", zh, {"bool", "", "Integer"}, {"bool", "", "Integer"}},
    };
    for (const auto& c : cases) {
        const RetypeRequest r = retypeColumnsSetting::makeRequest(v, c.texts, c.choices);
        // One statement for each label, in the order of the labels.
        EXPECT_EQ(r.c_str, (std::vector<std::string>{stmt("['a']", c.functions[0]), stmt("[0]", c.functions[1]),
                                                      stmt("['x\\'y\\\\z']", c.functions[2])}))
            << c.what;
        // The request keeps the words as shown in the boxes, not the functions they stand for.
        EXPECT_EQ(r.column_type, c.texts) << c.what;
        // The labels keep their kind: 0 is printed as a number and not as '0'.
        EXPECT_EQ(printed(r.column_name), "['a', 0, \"x'y\\\\z\"]") << c.what;
        EXPECT_EQ(r.repalce_key, P);
    }
    // a column ticked twice: one statement, at its first place, with the lower box's text
    const RetypeRequest twice = retypeColumnsSetting::makeRequest(labels({"'a'", "'b'", "'a'"}), {"整数", "小数", "字符串"}, zh);
    // The third box overrides the first but takes its place: 'a' is written first, with str from
    // the last text, and int appears nowhere.
    EXPECT_EQ(twice.c_str, (std::vector<std::string>{stmt("['a']", "str"), stmt("['b']", "float")}));
    EXPECT_EQ(twice.column_type, (std::vector<std::string>{"字符串", "小数"}));
}

TEST(RenameMap, EntriesDuplicatesAndNumericLabels) {
    // ticked and texts go together by position; frame lists the whole set of columns, because a
    // clash is judged on the names after the renaming. Exchanging a and b passes since both give
    // up their old name, while renaming a to c fails as long as c keeps its own. A name the frame
    // already holds twice does not matter unless a new name meets it.
    struct Case {
        const char* what;
        std::vector<std::string> ticked;  // label expressions
        std::vector<std::string> texts;
        std::vector<std::string> frame;   // every column of the frame
        std::string map;                  // the printed map, or "ERROR <name>"
    } cases[] = {
        {"an empty entry keeps its column's name", {"'a'", "'b'"}, {"x", ""}, {"'a'", "'b'", "'c'"}, "{'a': 'x'}"},
        {"every entry empty: nothing to rename", {"'a'"}, {""}, {"'a'"}, "{}"},
        {"texts as typed, spaces kept", {"'a'"}, {" x "}, {"'a'"}, "{'a': ' x '}"},
        {"a column ticked twice: its first place, the lower text", {"'a'", "'b'", "'a'"}, {"1", "2", "3"},
         {"'a'", "'b'"}, "{'a': '3', 'b': '2'}"},
        {"a numbered column keeps its number as key", {"0", "1"}, {"first", "second"}, {"0", "1"},
         "{0: 'first', 1: 'second'}"},
        {"two names exchanged", {"'a'", "'b'"}, {"b", "a"}, {"'a'", "'b'"}, "{'a': 'b', 'b': 'a'}"},
        {"the text '0' beside the number 0 is another name", {"'a'"}, {"0"}, {"0", "'a'"}, "{'a': '0'}"},
        {"a name another column keeps", {"'a'"}, {"c"}, {"'a'", "'b'", "'c'"}, "ERROR c"},
        {"two new names alike", {"'a'", "'b'"}, {"n", "n"}, {"'a'", "'b'"}, "ERROR n"},
        {"a numbered column given a text column's name", {"0"}, {"a"}, {"0", "'a'"}, "ERROR a"},
        {"a frame that already holds a name twice renames other columns", {"'b'"}, {"c"}, {"'a'", "'a'", "'b'"},
         "{'b': 'c'}"},
    };
    for (const auto& c : cases) {
        auto built = renameColumnsSetting::makeMap(labels(c.ticked), c.texts, labels(c.frame), "ERROR ");
        // The map is printed as the single entry 'm' of a parameter map, and the expected text is
        // wrapped in the same way below. A refusal has no map, and its message is "ERROR " with
        // the name that clashed.
        const std::string got = built.map ? printed(ParamMap{{"m", *built.map}}) : built.error;
        const std::string want = c.map.rfind("ERROR", 0) == 0 ? c.map : "{'m': " + c.map + "}";
        EXPECT_EQ(got, want) << c.what;
    }
}

TEST(RowNumber, ReadAsTheInterpreterReadsAWholeNumber) {
    // The rules are those of Python's int() on a text: blanks around it, one sign, digits of other
    // scripts and single underscores between digits are accepted. decimal is the normalised form,
    // so "007" gives "7" and "-0" gives "0". The literal with the ideographic space is split
    // because the 7 would otherwise be taken into the hexadecimal escape before it. The long
    // negative number is one below the smallest 64-bit integer.
    struct Case {
        std::string text;
        std::string decimal;  // "" when it is not a whole number
    } cases[] = {
        {"0", "0"},
        {" 12 ", "12"},
        {"+3", "3"},
        {"-3", "-3"},
        {"\xEF\xBC\x91\xEF\xBC\x92", "12"},            // full-width digits
        {"\xD9\xA3", "3"},                             // an Arabic-Indic digit
        {"\xE3\x80\x80" "7\t", "7"},                   // ideographic space around it
        {"1_000", "1000"},
        {"007", "7"},
        {"-0", "0"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"-9223372036854775809", "-9223372036854775809"},
        {"3.0", ""},
        {"", ""},
        {"   ", ""},
        {"abc", ""},
        {"1__0", ""},
        {"_1", ""},
        {"1_", ""},
        {"+", ""},
        {"+-1", ""},
        {"1 2", ""},
        {"\xFF", ""},
    };
    for (const auto& c : cases) {
        const auto n = columntext::readRowNumber(c.text);
        // A text that is refused gives no value, which the table writes as the empty text.
        EXPECT_EQ(n ? n->decimal : "", c.decimal) << "'" << c.text << "'";
        // the value is the interpreter's int of the text, whatever its size
        if (n) {
            EXPECT_EQ(printed(ParamMap{{"n", n->value}}), "{'n': " + c.decimal + "}") << c.text;
        }
    }
    // Thirty digits do not fit in 64 bits, so the value has to be held as a WideInt and not cut
    // off or turned into a floating-point number.
    const auto wide = columntext::readRowNumber("123456789012345678901234567890");
    ASSERT_TRUE(wide);
    EXPECT_TRUE(std::holds_alternative<WideInt>(wide->value.v));
}

TEST(EditRowRequestFromForm, CellsLeftOutAndTargets) {
    // The entries and the loaded cells match these columns by position. The label 0 is a number
    // and has to stay one as a key in the printed dictionary.
    const ColumnTypes v = types({{"'a'", "int64"}, {"'b'", "float64"}, {"0", "object"}});
    using Cells = std::vector<std::optional<std::string>>;
    // The missing middle value stands for a null cell, which differs from a cell holding the empty
    // text.
    const Cells loaded = {std::string("1"), std::nullopt, std::string("x")};
    // An empty entry is left out when its cell was null or no row was loaded, and sent when the
    // cell held a value. So with "1", null and "x" loaded, the entries "", "" and "x" send 'a' as
    // '' and 0 as 'x', but no 'b'.
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        std::optional<Cells> loaded;
        std::string target;
        std::string params;  // printed params(), "" for no request
    } cases[] = {
        {"untouched: the loaded values, without the null cell", {"1", "", "x"}, loaded, "3",
         "{'row_number': 3, 'row_value_dict': {'a': '1', 0: 'x'}, 'key_replace': '__df_replace_key__'}"},
        {"a cleared cell that held a value sends the empty text", {"", "", "x"}, loaded, "3",
         "{'row_number': 3, 'row_value_dict': {'a': '', 0: 'x'}, 'key_replace': '__df_replace_key__'}"},
        {"a value typed into a null cell, blanks kept", {"1", " 2 ", "x"}, loaded, " 4",
         "{'row_number': 4, 'row_value_dict': {'a': '1', 'b': ' 2 ', 0: 'x'}, 'key_replace': '__df_replace_key__'}"},
        {"no row loaded: empty entries are left out", {"5", "", ""}, std::nullopt, "-1",
         "{'row_number': -1, 'row_value_dict': {'a': '5'}, 'key_replace': '__df_replace_key__'}"},
        {"a target of thirty digits stays a whole number", {"", "", ""}, std::nullopt, "123456789012345678901234567890",
         "{'row_number': 123456789012345678901234567890, 'row_value_dict': {}, 'key_replace': '__df_replace_key__'}"},
        {"a target that is not a whole number: no request", {"1", "", "x"}, loaded, "3.0", ""},
        {"an empty target: no request", {"1", "", "x"}, loaded, "", ""},
    };
    for (const auto& c : cases) {
        // The target is read by the whole-number rules tested above: " 4" gives 4, while "3.0" and
        // the empty text give no request at all. Having no cells to send is no obstacle, as the
        // case with thirty digits shows.
        const auto r = editRowSetting::makeRequest(v, c.texts, c.loaded, c.target);
        EXPECT_EQ(r ? printed(r->params()) : "", c.params) << c.what;
    }
}
