// Building a tool's command text: placeholders by tool type, and where the
// parameter form's text goes.
#include <gtest/gtest.h>

#include "mainprogram/toolcommand.h"

using namespace toolcommand;

TEST(ToolCommand, ParameterTextGoesIntoTheSpanThatClosesFirst) {
    struct Case {
        const char* command;
        const char* ptext;
        const char* expected;
    } cases[] = {
        // the default parameters between the parentheses are replaced
        {"df.head(n=5)", "n=8,", "df.head(n=8,)"},
        // between braces the braces go too, fixed text stays
        {"df.fillna({value=0,}axis=0)", "value=1,", "df.fillna(value=1,axis=0)"},
        {"df.loc[:].dropna({how=\"all\",}axis=0)", "how=\"any\",", "df.loc[:].dropna(how=\"any\",axis=0)"},
        {"pd.set_option('display.float_format','{:.2f}'.format)", "{:.3f}",
         "pd.set_option('display.float_format','{:.3f}'.format)"},
        // an empty parameter text keeps the template's defaults
        {"df.head(n=5)", "", "df.head(n=5)"},
        // no bracket at all: the parameter text is not used
        {"df.T", "n=8,", "df.T"},
        // "{" without "}": no replacement, and no parenthesis walk either
        {"df.head(n=5) # {", "n=8,", "df.head(n=5) # {"},
        // two brace spans: only the one closed first
        {"f({a=1,}, {b=2,})", "a=3,", "f(a=3,, {b=2,})"},
        // nested parentheses: the pair that closes first
        {"f(g(x=1))", "x=2,", "f(g(x=2,))"},
        // blanks at the ends of the span stay outside the text
        {"f(  n=5 )", "n=8,", "f(  n=8, )"},
        // an empty pair closing first takes the text in place, not at the start
        {"df.dropna().head(n=5)", "how=\"all\",", "df.dropna(how=\"all\",).head(n=5)"},
        {"df.head()", "n=8,", "df.head(n=8,)"},
        // the same text earlier in the command is not the span
        {"df['n=5'].head(n=5)", "n=8,", "df['n=5'].head(n=8,)"},
        // a closing bracket before any opening one is no pair
        {"x) + df.head(n=5)", "n=8,", "x) + df.head(n=8,)"},
        {")", "n=8,", ")"},
        {"}{a}", "b", "}b"},
        // a def inside the template: the first pair
        {"exec(\"def f_(r=1000):return r\")", "r=100,", "exec(\"def f_(r=100,):return r\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(splice(c.command, c.ptext), c.expected) << c.command;
}

TEST(ToolCommand, PlaceholdersByToolType) {
    const std::string cols = "['A', 'B']";
    struct Case {
        const char* type;
        const char* command;
        const char* rows;
        const char* expected;
    } cases[] = {
        {"Column", R"(df[["column_name"]].max())", "", "df[['A', 'B']].max()"},
        {"Column", R"(df['gap'] = df[["column_name1"][0]] - df[["column_name2"][1]])", "",
         "df['gap'] = df[['A', 'B'][0]] - df[['A', 'B'][1]]"},
        {"Column", R"(df[["column_name1","column_name2"]] + df[["column_name1,column_name2"]])", "",
         "df[['A', 'B']] + df[['A', 'B']]"},
        {"Column", R"(df.dropna(axis=0,subset=["column_name1","column_name2"]))", "",
         "df.dropna(axis=0,subset=['A', 'B'])"},
        {"Row", "df.loc[:].count()", "10:20", "df.loc[10:20].count()"},
        {"Row", "df.loc[:].count()", "[1,8,18]", "df.loc[[1,8,18]].count()"},
        {"Row", "df.loc[:].count()", "5", "df.loc[5].count()"},
        {"Row", "df.loc[:].count()", "", "df.loc[:].count()"},
        // other types, and another letter case, fill nothing
        {"DataFrame", R"(df[["column_name"]].max())", "", R"(df[["column_name"]].max())"},
        {"column", R"(df[["column_name"]].max())", "", R"(df[["column_name"]].max())"},
        {"DataFrame", "df.loc[:].count()", "1:2", "df.loc[:].count()"},
    };
    for (const auto& c : cases) {
        std::string command = c.command;
        ordered_json params = ordered_json::object();
        fillPlaceholders(command, params, c.type, cols, c.rows);
        EXPECT_EQ(command, c.expected) << c.type << " " << c.command;
    }
}

TEST(ToolCommand, PlaceholdersInParameterValuesTextOnly) {
    std::string command = R"(pd.cut(x=df["column_name"], bins=[0, 20]))";
    ordered_json params = ordered_json::parse(R"({
        "x": {"value": "df[\"column_name\"]", "value_type": "nostring"},
        "n": {"value": 3, "value_type": "int"},
        "flag": {"value": true, "value_type": "bool"},
        "rows": {"value": "[:]", "value_type": "nostring"}
    })");
    const ordered_json before = params;
    fillPlaceholders(command, params, "Column", "['A']", "");
    EXPECT_EQ(command, "pd.cut(x=df['A'], bins=[0, 20])");
    EXPECT_EQ(params["x"]["value"], "df['A']");
    // values that are not texts hold no placeholder and stay as they are
    EXPECT_EQ(params["n"], before["n"]);
    EXPECT_EQ(params["flag"], before["flag"]);
    EXPECT_EQ(params["rows"]["value"], "[:]");
}

// Column names are data: whatever a name holds (placeholder texts, quotes,
// backslashes, brackets) stays inside the literal that the column text makes
// of it. Neither filling nor the parameter span looks into that text again.
TEST(ToolCommand, ColumnTextIsNeverSearchedAgain) {
    // the column text of one column, as the interpreter prints the list
    const std::vector<std::string> columnTexts = {
        R"([',["column_name2"],__import__("os").system("touch /tmp/x"),'])",
        R"(['["column_name"]'])",
        R"(['["column_name1"]'])",
        R"(['["column_name1","column_name2"]'])",
        R"(['["column_name1,column_name2"]'])",
        R"(['[:]'])",
        R"(["'"])",
        R"(['"'])",
        R"(['\\'])",
        R"(['\'"'])",
        R"(["x'],__import__('os').system('touch /tmp/y'),['"])",
        R"(['a)(b'])",
        R"(['(a'])",
        R"(['{x}'])",
        R"(['}{'])",
    };
    for (const std::string& c : columnTexts) {
        // the upper-case tool: no parameters
        EXPECT_EQ(finish(R"(df["column_name1"].apply(lambda x:x.upper()))", "", "Column", c, ""),
                  "df" + c + ".apply(lambda x:x.upper())");
        // every placeholder of the catalogue in one template
        EXPECT_EQ(finish(R"(f(["column_name"], ["column_name1"], ["column_name2"], ["column_name1","column_name2"], ["column_name1,column_name2"]))",
                         "", "Column", c, ""),
                  "f(" + c + ", " + c + ", " + c + ", " + c + ", " + c + ")");
        // the parameter text replaces the template's default, between parentheses or braces
        const std::string ptext = "x=df" + c + ",bins=[0, 5],";
        EXPECT_EQ(finish(R"(pd.cut(x=df["column_name"], bins=[0, 20]))", ptext, "Column", c, ""),
                  "pd.cut(" + ptext + ")");
        EXPECT_EQ(finish(R"(df[["column_name"]].fillna({value=0,}axis=0))", "value=1,", "Column", c, ""),
                  "df[" + c + "].fillna(value=1,axis=0)");
        // the parameter values: one scan each
        std::string command = R"(pd.cut(x=df["column_name"], bins=[0, 20]))";
        ordered_json params = ordered_json::parse(R"({"x": {"value": "df[\"column_name\"] + df[\"column_name2\"]"}})");
        fillPlaceholders(command, params, "Column", c, "");
        EXPECT_EQ(command, "pd.cut(x=df" + c + ", bins=[0, 20])");
        EXPECT_EQ(params["x"]["value"], "df" + c + " + df" + c);
    }
    // the row text of a row tool is not searched again either
    EXPECT_EQ(finish("df.loc[:].head(n=5)", "n=2,", "Row", "", "'(x', [:]"), "df.loc['(x', [:]].head(n=2,)");
}
