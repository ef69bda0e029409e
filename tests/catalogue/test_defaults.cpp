// The default catalogues: their shape, every
// pattern against texts it must and must not match, and default tool templates
// resolved and run on a small frame.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/testutil.h"
#include "myutil/default_catalogues.h"

namespace {

// ------------------------------------------------------------------- tools

TEST(DefaultTools, ShapeAndOrder) {
    // The map keeps its keys in written order, so the comparisons below check the order of fields
    // as well as their names.
    ordered_json t = catalogue::defaultToolsMap();
    EXPECT_EQ(OrderedDict_Json::dumps(t["ToolsMap_Version"]), "0.3");
    // Keys of the three groups are gathered into one list, so the positions checked at the end
    // count on from one group into the next.
    std::vector<std::string> all;
    const std::set<std::string> kinds{"auto", "eval", "exec"};
    for (const char* group : {"DF_Tools", "Column_Tools", "Row_Tools"}) {
        for (auto it = t[group].begin(); it != t[group].end(); ++it) {
            all.push_back(it.key());
            const ordered_json& e = it.value();
            std::vector<std::string> keys;
            for (auto k = e.begin(); k != e.end(); ++k) keys.push_back(k.key());
            EXPECT_EQ(keys, (std::vector<std::string>{"Name", "Note", "Type", "Command", "Params", "Excute_type"}))
                << it.key();
            // The Chinese name must come first among the languages of an entry.
            EXPECT_EQ(e["Name"].begin().key(), "中文");
            std::string letters;
            // The execution kinds are keyed by single letters. Joining the keys in order lets one
            // comparison check both which are present and their order: "PXV" passes, "XP" or "P"
            // alone does not.
            for (auto k = e["Excute_type"].begin(); k != e["Excute_type"].end(); ++k) {
                letters += k.key();
                EXPECT_TRUE(kinds.count(k.value().get<std::string>())) << it.key();
            }
            EXPECT_TRUE(letters == "PX" || letters == "PXV" || letters == "V") << it.key() << " " << letters;
            // Tools without parameters pass through this loop untouched; where there are any, each
            // must carry these three fields in this order.
            for (auto p = e["Params"].begin(); p != e["Params"].end(); ++p) {
                std::vector<std::string> pk;
                for (auto k = p.value().begin(); k != p.value().end(); ++k) pk.push_back(k.key());
                EXPECT_EQ(pk, (std::vector<std::string>{"value", "value_type", "value_note"})) << it.key();
            }
        }
    }
    // An assertion and not an expectation, since the fixed positions 22 and 23 are read right
    // after it.
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all.front(), "小数显示");
    EXPECT_EQ(all[22], "转置表格");
    EXPECT_EQ(all[23], "去除空列");
    EXPECT_EQ(all.back(), "增加空行");
    // This command starts with a blank, which is part of the default data. Python would take it
    // for indentation, which is why the tests that compile templates strip the text first.
    EXPECT_EQ(t["Column_Tools"]["替换最大为零"]["Command"].get<std::string>().substr(0, 4), " df[");
}

TEST(DefaultTools, MendedEntries) {
    ordered_json t = catalogue::defaultToolsMap();
    // ascending=True sorts ascending, and the hint says so
    EXPECT_EQ(t["DF_Tools"]["序号排序"]["Params"]["ascending"]["value_note"]["中文"], "升序True，降序False");
    // reverse=True sorts descending: that hint was right
    EXPECT_EQ(t["DF_Tools"]["列名排序"]["Params"]["reverse"]["value_note"]["中文"], "升序False，降序True");
    // the row tool works on the selected rows
    EXPECT_NE(t["Row_Tools"]["多行去空"]["Command"].get<std::string>().find("[:]"), std::string::npos);
    EXPECT_EQ(t["Column_Tools"]["一列分割"]["Note"]["English"], "split");
}

// The template rules the controller applies, enough to run the defaults here.
std::string resolve(const ordered_json& tool, const std::string& columnsLiteral, const std::string& rows,
                    const std::string& paramText) {
    // Placeholders are filled in a fixed order: columns, then rows, then parameters. The parameter
    // span is therefore searched for in a command whose columns and rows are already in place.
    std::string cmd = tool["Command"].get<std::string>();
    auto replaceAll = [](std::string& s, const std::string& from, const std::string& to) {
        // The search resumes behind the inserted text, so a replacement that contained the
        // placeholder itself could not loop for ever.
        for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    };
    // The brackets belong to the placeholder, so with the literal ['a'] the text df["column_name"]
    // becomes df['a'], not df[['a']]. The two-column forms are replaced by the same literal as a
    // whole.
    if (tool["Type"] == "Column")
        for (const char* ph : {"[\"column_name\"]", "[\"column_name1\"]", "[\"column_name2\"]",
                               "[\"column_name1\",\"column_name2\"]", "[\"column_name1,column_name2\"]"})
            replaceAll(cmd, ph, columnsLiteral);
    // With rows "1:3" the text df.loc[:] becomes df.loc[1:3]. Without a selection [:] stays, which
    // in pandas means all rows.
    if (tool["Type"] == "Row" && !rows.empty()) replaceAll(cmd, "[:]", "[" + rows + "]");
    // Empty parameter text leaves the command's own arguments as they are.
    if (!paramText.empty()) {
        std::string span;
        // Braces take precedence over parentheses. The first "}" is paired with the nearest "{"
        // before it, and both braces belong to the span: '{:.2f}' between quotes turns into
        // '{:.3f}' and the quotes stay.
        if (cmd.find('{') != std::string::npos) {
            size_t end = cmd.find('}');
            size_t start = cmd.rfind('{', end);
            span = cmd.substr(start, end - start + 1);
        } else {
            // Without braces the span is the inside of the first parentheses to close, so of
            // nested calls the innermost comes first. Here the parentheses themselves are kept.
            size_t end = cmd.find(')');
            size_t start = cmd.rfind('(', end);
            span = cmd.substr(start + 1, end - start - 1);
            // Blanks at either end are not part of the span and survive the replacement. There
            // must be some text between the parentheses, as substr throws when no non-blank
            // character is found.
            span = span.substr(span.find_first_not_of(' '));
            span = span.substr(0, span.find_last_not_of(' ') + 1);
        }
        // The whole span gives way to the new text, so a default argument inside it that the text
        // does not name is gone, while anything outside it stays.
        cmd.replace(cmd.find(span), span.size(), paramText);
    }
    return cmd;
}

// The parameter text the tool form answers when every field keeps its default
// (values shown as the interpreter prints them: True, 0, text as it is).
std::string defaultParamText(const ordered_json& tool, const std::string& columnsLiteral) {
    // Builds a list such as axis=0,ascending=True, in the order the parameters are written. The
    // trailing comma is legal in a Python call and lets template text follow directly.
    std::string out;
    for (auto it = tool["Params"].begin(); it != tool["Params"].end(); ++it) {
        const ordered_json& v = it.value()["value"];
        // Strings are taken without quotes here, since the type decides on quoting further down.
        // Booleans need Python's capitalised spelling, and the rest, numbers for example, is
        // written as JSON.
        std::string value = v.is_string() ? v.get<std::string>()
                            : v.is_boolean() ? (v.get<bool>() ? "True" : "False")
                                             : OrderedDict_Json::dumps(v);
        // A default may itself refer to the ticked column, as in x=df["column_name"]; it gets the
        // same literal as the template. One occurrence of each form is replaced.
        for (const char* ph : {"[\"column_name\"]", "[\"column_name1\"]"}) {
            auto p = value.find(ph);
            if (p != std::string::npos) value.replace(p, std::string(ph).size(), columnsLiteral);
        }
        std::string type = it.value()["value_type"];
        std::string lower = value;
        // The cast matters for Chinese text: its UTF-8 bytes can be negative as char, and tolower
        // is undefined for such values.
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Types in this list are inserted bare as Python source. A "bool" is reduced to True for
        // "1" or "true" in any case and to False otherwise, "justvalue" gives the value without
        // name or comma, and any other type is put in double quotes, as in how="all",.
        if (type == "int" || type == "float" || type == "list" || type == "nostring")
            out += it.key() + "=" + value + ",";
        else if (type == "bool")
            out += it.key() + "=" + (lower == "1" || lower == "true" ? "True" : "False") + ",";
        else if (type == "justvalue")
            out += value;
        else
            out += it.key() + "=\"" + value + "\",";
    }
    return out;
}

// Checks syntax only: the resolved commands are compiled and never run. The "exec" kind of compile
// accepts statements and single expressions alike, so tools of either sort can go through one
// check.
TEST(DefaultTools, EveryTemplateCompilesWithItsDefaultParameters) {
    ordered_json t = catalogue::defaultToolsMap();
    py::dict g;
    for (const char* group : {"DF_Tools", "Column_Tools", "Row_Tools"})
        for (auto it = t[group].begin(); it != t[group].end(); ++it) {
            // Handing the command over as a variable avoids having to quote it inside Python
            // source.
            g["text"] = resolve(it.value(), "['a', 'b']", "1:3", defaultParamText(it.value(), "['a', 'b']"));
            try {
                pyhost::run("compile(text.strip(), '<string>', 'exec')", "eval", g, g);
            } catch (py::error_already_set& e) {
                // Records the failure and goes on, so a single run lists every template that does
                // not compile.
                ADD_FAILURE() << it.key() << ": " << pyhost::errorMessage(e);
            }
        }
}

// Resolves a default tool and runs it over a small frame bound to "df" (in
// the interpreter's own compile/eval/exec, as commands run); returns the
// local table afterwards, with "result" for an expression.
py::dict runTool(const char* group, const char* key, const std::string& rows, const std::string& paramText,
                 const char* mode) {
    // The map is built afresh for each call, so nothing a caller changed in its own copy can reach
    // the command.
    ordered_json t = catalogue::defaultToolsMap();
    std::string cmd = resolve(t[group][key], "['a', 'b']", rows, paramText);
    py::dict g;
    pyhost::run("import pandas as pd, numpy as np", "exec", g, g);
    // The frame sits in a local table apart from the imports. A command that assigns to df rebinds
    // it here, and the caller reads the new frame from the same table.
    py::dict l;
    // Columns and index are out of order on purpose of the sort checks, and the row labelled 2 is
    // wholly empty so that dropping empty rows has an effect. The None turns the numbers into
    // floats.
    l["df"] = pyhost::run("pd.DataFrame({'b': [3, 1, None, 4], 'a': [3, 2, None, 9], 'c': [1, 1, None, 1]},"
                          " index=[10, 1, 2, 3])",
                          "eval", g, g);
    // Kept beside the results so that a test can compare the exact command that was run.
    l["command"] = cmd;
    // An expression leaves its value in "result". Statements give no value, and their effect has
    // to be read from df or from the pandas options.
    if (std::string(mode) == "eval")
        l["result"] = pyhost::run(cmd, "eval", g, l);
    else
        pyhost::run(cmd, "exec", g, l);
    return l;
}

// Evaluates the expression with the object bound to v. The expression must yield a Python str,
// since the cast to std::string would throw for a list; hence the str(...) around the callers'
// expressions.
std::string pyText(const py::handle& h, const char* expr) {
    py::dict l;
    l["v"] = h;
    return pyhost::run(expr, "eval", py::globals(), l).cast<std::string>();
}

// Covers the different ways a template is filled, each with its exact outcome: a brace span, a
// parenthesis span, a row range and a pair of columns. Tools that set pandas options are followed
// by a reset.
TEST(DefaultTools, TemplatesResolveAndRunOnASmallFrame) {
    // the span "{:.2f}" takes the value of the "justvalue" parameter
    auto l = runTool("DF_Tools", "小数显示设置", "", "{:.3f}", "exec");
    // Just the braces and their content were replaced; the quotes and the .format after them come
    // from the template.
    EXPECT_EQ(l["command"].cast<std::string>(), "pd.set_option('display.float_format','{:.3f}'.format)");
    py::dict g;
    pyhost::run("import pandas as pd", "exec", g, g);
    // The option belongs to the pandas module, which the interpreter shares, so this fresh table
    // of globals sees what the tool set. 1.23456 with three decimals is 1.235.
    EXPECT_EQ(pyhost::run("pd.get_option('display.float_format')(1.23456)", "eval", g, g).cast<std::string>(), "1.235");
    // Options outlive the test within the process, so they are put back to keep later output from
    // depending on this one.
    pyhost::run("pd.reset_option('display.float_format')", "exec", g, g);

    // The frame's columns come as b, a, c; sorted by name in reverse they are c, b, a.
    l = runTool("DF_Tools", "列名排序", "", "reverse=True,", "exec");
    EXPECT_EQ(pyText(l["df"], "str(list(v.columns))"), "['c', 'b', 'a']");

    // The index 10, 1, 2, 3 comes out in ascending order. The tool is run as an expression, so the
    // sorted frame is the result.
    l = runTool("DF_Tools", "序号排序", "", "axis=0,ascending=True,", "eval");
    EXPECT_EQ(l["command"].cast<std::string>(), "df.sort_index(axis=0,ascending=True,)");
    EXPECT_EQ(pyText(l["result"], "str(list(v.index))"), "[1, 2, 3, 10]");

    // the rows text selects the rows by label, both ends included
    l = runTool("Row_Tools", "多行去空", "1:3", "how=\"all\",", "eval");
    // The range 1:3 takes labels 1, 2 and 3 and leaves out 10. Row 2 is empty and dropped, so 1
    // and 3 remain. The axis=0 behind the parameter text shows that the template around the span
    // is kept.
    EXPECT_EQ(l["command"].cast<std::string>(), "df.loc[1:3].dropna(how=\"all\",axis=0)");
    EXPECT_EQ(pyText(l["result"], "str(list(v.index))"), "[1, 3]");

    // The pairs of a and b are 3 and 3, 2 and 1, empty and empty, 9 and 4. Only the first is
    // equal: a missing value does not equal another missing value.
    l = runTool("Column_Tools", "两列是否相等", "", "", "exec");
    EXPECT_EQ(pyText(l["df"], "str(list(v['__Result__']))"), "[True, False, False, False]");

    // The count columns are appended behind the existing ones, in the order of the column literal,
    // a before b, although the frame itself has b first.
    l = runTool("Column_Tools", "该类总数", "", "", "exec");
    EXPECT_EQ(pyText(l["df"], "str(list(v.columns))"), "['b', 'a', 'c', 'a_Count', 'b_Count']");

    // The single parameter r has to reach two options, the minimum and the maximum number of rows
    // shown.
    l = runTool("DF_Tools", "显示行数", "", "r=100,", "exec");
    EXPECT_EQ(pyhost::run("str((pd.get_option('display.min_rows'), pd.get_option('display.max_rows')))", "eval", g, g)
                  .cast<std::string>(),
              "(100, 100)");
    // Both options are restored for the tests that follow.
    pyhost::run("pd.reset_option('display.min_rows'); pd.reset_option('display.max_rows')", "exec", g, g);
}

// Runs each tool that has a "P" kind with its default parameters on a small frame. It asks only
// that Python raises no error; the results themselves are not compared.
TEST(DefaultTools, EveryPandasToolRunsWithItsDefaults) {
    // each tool on a frame it is meant for, with the columns it is meant for
    const std::set<std::string> textTools{"多列去除特殊字符", "一列分割", "大写字母", "小写字母", "去除特殊"};
    // These are given the pair a and b. Tools in neither set get the single column a.
    const std::set<std::string> twoColumnTools{"两列是否相等", "去除空行"};
    py::dict g;
    // Defines the Python helper once; each call then builds a new frame, so a tool cannot spoil
    // the next one's data. In the remaining mode, auto, the command is compiled as an expression
    // first and as statements when that is a syntax error. The run stands in the else branch,
    // outside the try, so an error raised while running is reported and does not cause a second
    // attempt.
    pyhost::run(R"(
import pandas as pd, numpy as np
def run_tool(cmd, mode, text):
    if text:
        df = pd.DataFrame({'s': [' x ', 'y,z', 'Ab ', 'c', 'd', 'e']}, index=[10, 1, 2, 3, 4, 5])
    else:
        df = pd.DataFrame({'a': [3.0, 2, None, 9, 30, 50], 'b': [3, 1, None, 4, 5, 6]}, index=[10, 1, 2, 3, 4, 5])
    g = {'pd': pd, 'np': np}
    l = {'df': df}
    code = cmd.strip()
    if mode == 'exec':
        exec(compile(code, '<string>', 'exec'), g, l)
    elif mode == 'eval':
        eval(compile(code, '<string>', 'eval'), g, l)
    else:
        try:
            c = compile(code, '<string>', 'eval')
        except SyntaxError:
            exec(compile(code, '<string>', 'exec'), g, l)
        else:
            eval(c, g, l)
)",
                "exec", g, g);
    ordered_json t = catalogue::defaultToolsMap();
    int ran = 0;
    for (const char* group : {"DF_Tools", "Column_Tools", "Row_Tools"})
        for (auto it = t[group].begin(); it != t[group].end(); ++it) {
            const ordered_json& tool = it.value();
            // Tools that have the "V" kind alone are passed over here; with 40 tools in the
            // catalogue and 36 expected to run, those are four.
            if (!tool["Excute_type"].contains("P")) continue;
            bool text = textTools.count(it.key()) > 0;
            // The literal must name columns that exist in the frame the helper will build: s in
            // the text frame, a and b in the numeric one.
            std::string cols = text ? "['s']" : twoColumnTools.count(it.key()) ? "['a', 'b']" : "['a']";
            // The same literal goes to the template and to the parameter defaults, so a
            // placeholder in either ends up naming the same column.
            std::string cmd = resolve(tool, cols, "1:3", defaultParamText(tool, cols));
            g["cmd"] = cmd;
            g["mode"] = tool["Excute_type"]["P"].get<std::string>();
            g["text"] = text;
            try {
                pyhost::run("run_tool(cmd, mode, text)", "eval", g, g);
                // Counted after the call has returned, so a tool that raised is missing from the
                // total as well as reported by name.
                ++ran;
            } catch (py::error_already_set& e) {
                ADD_FAILURE() << it.key() << ": " << cmd << "\n" << pyhost::errorMessage(e);
            }
        }
    // Catches tools silently left out, for instance by a lost "P" entry, which the loop alone
    // would not notice.
    EXPECT_EQ(ran, 36);
    // Some default tools change the pandas display options for the whole process, so those are
    // reset once at the end.
    pyhost::run("pd.reset_option('display.float_format'); pd.reset_option('display.min_rows');"
                "pd.reset_option('display.max_rows'); pd.reset_option('display.max_columns')",
                "exec", g, g);
}

// Follows one tool whose parameter default holds a column placeholder of its own, from the
// filled-in parameter to the finished command and its result.
TEST(DefaultTools, CutTakesTheTickedColumnInTemplateAndParameter) {
    ordered_json t = catalogue::defaultToolsMap();
    ordered_json cut = t["Column_Tools"]["数据分段"];
    // the placeholder in the parameter value is replaced as in the template
    std::string x = cut["Params"]["x"]["value"].get<std::string>();
    // 15 is the length of ["column_name"] with its quotes and brackets: 11 letters and underscore
    // plus four.
    x.replace(x.find("[\"column_name\"]"), 15, "['a']");
    // Written in the form the tool dialog's answer takes: name=value pairs in parameter order,
    // each followed by a comma.
    std::string params = "x=" + x + ",bins=" + cut["Params"]["bins"]["value"].get<std::string>() +
                         ",labels=" + cut["Params"]["labels"]["value"].get<std::string>() + ",";
    auto l = runTool("Column_Tools", "数据分段", "", params, "eval");
    EXPECT_EQ(l["command"].cast<std::string>(),
              "pd.cut(x=df['a'],bins=[0, 20, 40, 60, 80],labels=[0, 1, 2, 3],)");
    // Five bin edges make four ranges, one per label. The values 3, 2 and 9 all lie above 0 and up
    // to 20 and get label 0; the missing one gets no label. The cast to object lets None stand in
    // for it in the printed list.
    EXPECT_EQ(pyText(l["result"], "str(list(v.astype(object).where(v.notna(), None)))"), "[0, 0, None, 0]");
}

// ---------------------------------------------------------------- patterns

TEST(DefaultPatterns, ShapeAndPickList) {
    // The 93 entries are the version and 92 patterns, so the pattern keys run from index 0 to 91.
    // The size is asserted first because fixed positions are read further down.
    ordered_json r = catalogue::defaultRegexMap();
    ASSERT_EQ(r.size(), 93u);
    EXPECT_EQ(r.begin().key(), "RegexMap_Version");
    EXPECT_EQ(OrderedDict_Json::dumps(r["RegexMap_Version"]), "0.32");
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) {
        // The version is a plain value without fields of its own, and leaving it out keeps the
        // indexes below counting patterns only.
        if (it.key() == "RegexMap_Version") continue;
        keys.push_back(it.key());
        std::vector<std::string> k;
        for (auto f = it.value().begin(); f != it.value().end(); ++f) k.push_back(f.key());
        EXPECT_EQ(k, (std::vector<std::string>{"Name", "Note", "Regex", "Modifiers"})) << it.key();
        // No default pattern carries modifiers; the field is still present, but empty.
        EXPECT_EQ(it.value()["Modifiers"], "");
    }
    EXPECT_EQ(keys[0], "数字");
    EXPECT_EQ(keys[28], "HTML标签");
    EXPECT_EQ(keys[29], "1-数字");
    EXPECT_EQ(keys[91], "1-IP地址2");
    const ordered_json& first = r["数字"];
    // Name and note joined by " => " make the text by which a pattern is offered, checked here in
    // both languages.
    EXPECT_EQ(first["Name"]["中文"].get<std::string>() + " => " + first["Note"]["中文"].get<std::string>(),
              "数字 => 数字，如\"1.1\"等");
    EXPECT_EQ(first["Name"]["English"].get<std::string>() + " => " + first["Note"]["English"].get<std::string>(),
              "Number => Number,for example 1.1");
}

// Writes the default patterns to a file and reads them back. Control characters, non-ASCII ranges
// and backslashes must come out as they went in, since a single changed character alters what a
// pattern matches.
TEST(DefaultPatterns, SpecialCharactersSurviveWritingAndReading) {
    testutil::TempDir d;
    regex_map_creator(d.file("r.json"));
    std::string text = testutil::readFile(d.file("r.json"));
    EXPECT_NE(text.find(R"("Regex": "[^ -\u007f\uff61-\uff9f\n]")"), std::string::npos);
    ordered_json back = OrderedDict_Json().dict_load_from_json_file(d.file("r.json"));
    // Once read, the escapes are real characters again. A newline belongs to neither of these two
    // classes: the first excludes it by name, and it lies below the blank where the second begins.
    EXPECT_EQ(back["全角字符"]["Regex"], std::string("[^ -\x7f") + "｡-ﾟ\n]");
    EXPECT_EQ(back["半角字符"]["Regex"], std::string("[ -\x7f") + "｡-ﾟ]");
    // The blank at the end of this name is part of the data and must not be trimmed on the way.
    EXPECT_EQ(back["1-非零开头的最多带两位小数的数字"]["Name"]["English"], "two decimal number ");
    // Each backslash is doubled in JSON, so this pattern shows whether the escaping is undone
    // exactly once.
    EXPECT_EQ(back["文件路径及扩展名"]["Regex"], R"(([a-zA-Z]\:|\\)\\([^\\]+\\)*[^\/:*?"<>|]+\.txt(l)?)");
}

// Looks for slips in the pattern text that still compile: the Chinese word for "or" left between
// alternatives, a blank at the end that would have to be matched, and a bare 1 as an alternative.
TEST(DefaultPatterns, NoPatternCarriesStrayBlanksOrJoinedAlternatives) {
    ordered_json r = catalogue::defaultRegexMap();
    for (auto it = r.begin(); it != r.end(); ++it) {
        if (it.key() == "RegexMap_Version") continue;
        std::string re = it.value()["Regex"];
        EXPECT_EQ(re.find("或"), std::string::npos) << it.key();
        EXPECT_NE(re.back(), ' ') << it.key();
        EXPECT_EQ(re.find("|1|"), std::string::npos) << it.key();
    }
}

// One text tried against one pattern, looked up by its key in the default map.
struct PatternCase {
    const char* key;
    const char* text;
    const char* match;  // the first match re.search finds; nullptr: none
};

const PatternCase kPatternCases[] = {
    {"数字", "价格1.1元", "1.1"},
    {"数字", "-3", "-3"},
    {"数字", "abc", nullptr},
    {"整数", "共-12个", "-12"},
    {"整数", "35", "35"},
    {"整数", "1.5", nullptr},
    {"整数", "共12.", "12"},
    {"整数", "abc", nullptr},
    {"字母", "12abc3", "abc"},
    {"字母", "数据123", nullptr},
    {"全角字符", "a中b", "中"},
    {"全角字符", "ab 1\n", nullptr},
    {"全角字符", "ｱ", nullptr},
    {"半角字符", "中a", "a"},
    {"半角字符", "中文", nullptr},
    {"IPV4", "ip 192.168.1.100 end", "192.168.1.100"},
    {"IPV4", "255.255.255.255", "255.255.255.255"},
    {"IPV4", "1.2.3", nullptr},
    {"IPV4-1", "192.168.1.1", "192.168.1.1"},
    {"IPV4-1", "ip 192.168.1.1", nullptr},
    {"IPV4-1", "256.1.1.1", nullptr},
    {"IPV6", "addr 2001:db8::1 end", "2001:db8::1"},
    {"IPV6", "fe80::1", "fe80::1"},
    {"IPV6", "2001:0db8:85a3:0000:0000:8a2e:0370:7334", "2001:0db8:85a3:0000:0000:8a2e:0370:7334"},
    {"IPV6", "::ffff:192.168.1.1", "::ffff:192.168.1.1"},
    {"IPV6", "::1", "::1"},
    {"IPV6", "12:30", nullptr},
    {"IPV6", "1:2:3:4:5:6:7:8:9", nullptr},
    {"IPV6", "2001:db8:::1", nullptr},
    {"Email", "mail: someone@example.com.", "someone@example.com"},
    {"Email", "someone@example", nullptr},
    {"Email", "@example.com", nullptr},
    {"Email-1", "a.b-c@mail.example.cn", "a.b-c@mail.example.cn"},
    {"Email-1", "someone@", nullptr},
    {"Phone", "电话13999999999", "13999999999"},
    {"Phone", "+8613812345678", "+8613812345678"},
    {"Phone", "1399999999", nullptr},
    {"Phone", "12345678901", nullptr},
    {"Phone-1", "13999999999", "13999999999"},
    {"Phone-1", "电话13999999999", nullptr},
    {"身份证", "11010519491231002X", "11010519491231002X"},
    {"身份证", "110105491231002", "110105491231002"},
    {"身份证", "1101051949|231002X", nullptr},
    {"身份证", "11010519491331002X", nullptr},
    {"身份证-15", "110105491231002", "110105491231002"},
    {"身份证-15", "110105491331002", nullptr},
    {"身份证-15", "11010549123100", nullptr},
    {"身份证-18", "11010519491231002X", "11010519491231002X"},
    {"身份证-18", "110105194912310021", "110105194912310021"},
    {"身份证-18", "11010517491231002X", nullptr},
    {"身份证-18", "1101051949123100", nullptr},
    {"密码强度", "Abcdef12", "Abcdef12"},
    {"密码强度", "abcdef12", nullptr},
    {"密码强度", "Abcdef1!", nullptr},
    {"密码强度", "Ab1", nullptr},
    {"中文", "abc数据xyz", "数据"},
    {"中文", "abc", nullptr},
    {"英文组合", "a_b1 c", "a_b1"},
    {"英文组合", "  ", nullptr},
    {"日期", "日期2024-02-29止", "2024-02-29"},
    {"日期", "2023-02-29", nullptr},
    {"日期", "2023-04-31", nullptr},
    {"日期", "2000-02-29", "2000-02-29"},
    {"日期", "1900-02-29", nullptr},
    {"金额", "合计1,234.50元", "1,234.50"},
    {"金额", "-12.5", "-12.5"},
    {"金额", "1234.5", "1234.5"},
    {"金额", "0.99", "0.99"},
    {"金额", "12.345", nullptr},
    {"金额", "abc", nullptr},
    {"IE版本", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", "MSIE 9.0"},
    {"IE版本", "Mozilla/5.0 (Windows NT 10.0; Trident/7.0; rv:11.0) like Gecko", "Trident/7.0; rv:11.0"},
    {"IE版本", "Mozilla/5.0 Firefox/115.0", nullptr},
    {"URL链接", "见https://www.example.com/a?b=1。", "https://www.example.com/a?b=1"},
    {"URL链接", "ftp://files.example.org/x.zip", "ftp://files.example.org/x.zip"},
    {"URL链接", "www.example.com", nullptr},
    {"文件路径及扩展名", "C:\\dir\\sub\\file.txt", "C:\\dir\\sub\\file.txt"},
    {"文件路径及扩展名", "\\\\server\\share\\a.txt", "\\\\server\\share\\a.txt"},
    {"文件路径及扩展名", "C:\\dir\\file.doc", nullptr},
    {"文件路径及扩展名", "C:/dir/a.txt", nullptr},
    {"Color Hex Codes", "color:#FF0000;", "#FF0000"},
    {"Color Hex Codes", "#f00色", "#f00"},
    {"Color Hex Codes", "#abcd", nullptr},
    {"Color Hex Codes", "#ggg", nullptr},
    {"网页图片", "<p><img class=\"x\" src=\"a/b.png\" alt=\"\"></p>", "<img class=\"x\" src=\"a/b.png\" alt=\"\">"},
    {"网页图片", "<IMG SRC=pic.jpg>", "<IMG SRC=pic.jpg>"},
    {"网页图片", "<image src=\"a.png\">", nullptr},
    {"页面超链接", "<a href=\"https://www.example.com\">site</a>", "<a href=\"https://www.example.com\">"},
    {"页面超链接", "<abbr title=\"x\">", nullptr},
    {"CSS属性", "p{color: red; margin:0}", "color: red"},
    {"CSS属性", "a:hover{", nullptr},
    {"抽取注释", "a<!-- 注释\n两行 -->b", "<!-- 注释\n两行 -->"},
    {"抽取注释", "<!- x ->", nullptr},
    {"HTML标签", "<div class=\"a\">x</div>", "<div class=\"a\">"},
    {"HTML标签", "a</div>", "</div>"},
    {"HTML标签", "<br/>", "<br/>"},
    {"HTML标签", "1 < 2 > 0", nullptr},
    {"1-数字", "0123", "0123"},
    {"1-数字", "12a", nullptr},
    {"1-数字", "", nullptr},
    {"1-数字", "１２", nullptr},
    {"1-n位数字", "123456", "123456"},
    {"1-n位数字", "12345", nullptr},
    {"1-n位数字", "1234567", nullptr},
    {"1-至少n位的数字", "1234567", "1234567"},
    {"1-至少n位的数字", "12345", nullptr},
    {"1-m-n位的数字", "123", "123"},
    {"1-m-n位的数字", "123456", "123456"},
    {"1-m-n位的数字", "12", nullptr},
    {"1-m-n位的数字", "1234567", nullptr},
    {"1-零和非零开头的数字", "0", "0"},
    {"1-零和非零开头的数字", "105", "105"},
    {"1-零和非零开头的数字", "012", nullptr},
    {"1-非零开头的最多带两位小数的数字", "12.34", "12.34"},
    {"1-非零开头的最多带两位小数的数字", "12", "12"},
    {"1-非零开头的最多带两位小数的数字", "0.5", nullptr},
    {"1-非零开头的最多带两位小数的数字", "1.234", nullptr},
    {"1-带1-2位小数的正数或负数", "-1.5", "-1.5"},
    {"1-带1-2位小数的正数或负数", "12.25", "12.25"},
    {"1-带1-2位小数的正数或负数", "12", nullptr},
    {"1-带1-2位小数的正数或负数", "1.234", nullptr},
    {"1-正数、负数、和小数", "-3", "-3"},
    {"1-正数、负数、和小数", "+2.75", "+2.75"},
    {"1-正数、负数、和小数", "1.", nullptr},
    {"1-正数、负数、和小数", "--1", nullptr},
    {"1-有两位小数的正实数", "3.14", "3.14"},
    {"1-有两位小数的正实数", "3.1", nullptr},
    {"1-有两位小数的正实数", "0.00", nullptr},
    {"1-有两位小数的正实数", "-3.14", nullptr},
    {"1-有1~3位小数的正实数", "3.141", "3.141"},
    {"1-有1~3位小数的正实数", "0.5", "0.5"},
    {"1-有1~3位小数的正实数", "3.1415", nullptr},
    {"1-有1~3位小数的正实数", "0.000", nullptr},
    {"1-非零的正整数", "12", "12"},
    {"1-非零的正整数", "+7", "+7"},
    {"1-非零的正整数", "0", nullptr},
    {"1-非零的正整数", "012", nullptr},
    {"1-非零的正整数", "-3", nullptr},
    {"1-非零的负整数", "-12", "-12"},
    {"1-非零的负整数", "-0", nullptr},
    {"1-非零的负整数", "12", nullptr},
    {"1-非负整数", "0", "0"},
    {"1-非负整数", "42", "42"},
    {"1-非负整数", "-1", nullptr},
    {"1-非正整数", "0", "0"},
    {"1-非正整数", "-5", "-5"},
    {"1-非正整数", "5", nullptr},
    {"1-非正浮点数", "-1.5", "-1.5"},
    {"1-非正浮点数", "0.0", "0.0"},
    {"1-非正浮点数", "1.5", nullptr},
    {"1-非负浮点数", "1.5", "1.5"},
    {"1-非负浮点数", "0", "0"},
    {"1-非负浮点数", "-1.5", nullptr},
    {"1-正浮点数", "0.5", "0.5"},
    {"1-正浮点数", "3", "3"},
    {"1-正浮点数", "0.0", nullptr},
    {"1-正浮点数", "-0.5", nullptr},
    {"1-负浮点数", "-0.5", "-0.5"},
    {"1-负浮点数", "-0.0", nullptr},
    {"1-负浮点数", "0.5", nullptr},
    {"1-浮点数", "-1.5e3", "-1.5e3"},
    {"1-浮点数", ".5", ".5"},
    {"1-浮点数", "7", "7"},
    {"1-浮点数", "1e", nullptr},
    {"1-浮点数", ".", nullptr},
    {"1-汉字", "数据", "数据"},
    {"1-汉字", "数据a", nullptr},
    {"1-汉字", "", nullptr},
    {"1-英文和数字", "abc123", "abc123"},
    {"1-英文和数字", "abc_123", nullptr},
    {"1-长度为3-20的所有字符", "abc", "abc"},
    {"1-长度为3-20的所有字符", "ab", nullptr},
    {"1-长度为3-20的所有字符", "aaaaaaaaaaaaaaaaaaaaa", nullptr},
    {"1-由26个英文字母组成的字符串", "abcXYZ", "abcXYZ"},
    {"1-由26个英文字母组成的字符串", "abc1", nullptr},
    {"1-由26个大写英文字母组成的字符串", "ABC", "ABC"},
    {"1-由26个大写英文字母组成的字符串", "ABc", nullptr},
    {"1-由26个小写英文字母组成的字符串", "abc", "abc"},
    {"1-由26个小写英文字母组成的字符串", "aBc", nullptr},
    {"1-由数字和26个英文字母组成的字符串", "a1B2", "a1B2"},
    {"1-由数字和26个英文字母组成的字符串", "a1-B2", nullptr},
    {"1-由数字、26个英文字母或者下划线组成的字符串", "a_1", "a_1"},
    {"1-由数字、26个英文字母或者下划线组成的字符串", "a-1", nullptr},
    {"1-由数字、26个英文字母或者下划线组成的字符串", "数据", nullptr},
    {"1-中文、英文、数字包括下划线", "数据_a1", "数据_a1"},
    {"1-中文、英文、数字包括下划线", "数据 a", nullptr},
    {"1-中文、英文、数字但不包括下划线等符号", "数据a1", "数据a1"},
    {"1-中文、英文、数字但不包括下划线等符号", "数据_a1", nullptr},
    {"1-可以输入含有^%&',;=?$\"等字符", "a=b", "="},
    {"1-可以输入含有^%&',;=?$\"等字符", "50%", "%"},
    {"1-可以输入含有^%&',;=?$\"等字符", "abc", nullptr},
    {"1-禁止输入含有~的字符", "abc", "abc"},
    {"1-禁止输入含有~的字符", "a~b", nullptr},
    {"1-Email地址", "someone@example.com", "someone@example.com"},
    {"1-Email地址", "mail someone@example.com", nullptr},
    {"1-Email地址", "someone@com", nullptr},
    {"1-域名", "www.example.com", "www.example.com"},
    {"1-域名", "example", nullptr},
    {"1-域名", "-bad.com", nullptr},
    {"1-InternetURL", "https://www.example.com/a?b=1", "https://www.example.com/a?b=1"},
    {"1-InternetURL", "www.example.com", nullptr},
    {"1-InternetURL", "https://a.com/b c", nullptr},
    {"1-手机号码", "13812345678", "13812345678"},
    {"1-手机号码", "+8613812345678", "+8613812345678"},
    {"1-手机号码", "12812345678", nullptr},
    {"1-手机号码", "1381234567", nullptr},
    {"1-电话号码", "010-12345678", "010-12345678"},
    {"1-电话号码", "(0571)1234567", "(0571)1234567"},
    {"1-电话号码", "12345678", "12345678"},
    {"1-电话号码", "010-123", nullptr},
    {"1-国内电话号码", "电话0512-6543210", "0512-6543210"},
    {"1-国内电话号码", "021-87654321", "021-87654321"},
    {"1-国内电话号码", "87654321", nullptr},
    {"1-身份证号(15位、18位数字)", "110105491231002", "110105491231002"},
    {"1-身份证号(15位、18位数字)", "110105194912310021", "110105194912310021"},
    {"1-身份证号(15位、18位数字)", "1101054912310021", nullptr},
    {"1-短身份证号码", "1234567x", "1234567x"},
    {"1-短身份证号码", "123456", nullptr},
    {"1-帐号是否合法", "user_01", "user_01"},
    {"1-帐号是否合法", "1user", nullptr},
    {"1-帐号是否合法", "usr", nullptr},
    {"1-密码", "abc123", "abc123"},
    {"1-密码", "1abc23", nullptr},
    {"1-密码", "abc12", nullptr},
    {"1-强密码", "Abcdef1!", "Abcdef1!"},
    {"1-强密码", "Abcdef12", nullptr},
    {"1-强密码", "Ab1!", nullptr},
    {"1-日期格式", "2024-01-31", "2024-01-31"},
    {"1-日期格式", "2024-1-5", "2024-1-5"},
    {"1-日期格式", "2024-13-01", nullptr},
    {"1-日期格式", "24-01-01", nullptr},
    {"1-一年的12个月", "09", "09"},
    {"1-一年的12个月", "12", "12"},
    {"1-一年的12个月", "13", nullptr},
    {"1-一年的12个月", "0", nullptr},
    {"1-一个月的31天", "31", "31"},
    {"1-一个月的31天", "7", "7"},
    {"1-一个月的31天", "32", nullptr},
    {"1-一个月的31天", "00", nullptr},
    {"1-钱的输入格式", "10000", "10000"},
    {"1-钱的输入格式", "0", nullptr},
    {"1-钱的输入格式", "10000.00", nullptr},
    {"1-钱的输入格式2", "0", "0"},
    {"1-钱的输入格式2", "-5", nullptr},
    {"1-钱的输入格式3", "-5", "-5"},
    {"1-钱的输入格式3", "-0", nullptr},
    {"1-钱的输入格式4", "10.2", "10.2"},
    {"1-钱的输入格式4", "10", "10"},
    {"1-钱的输入格式4", "10.", nullptr},
    {"1-钱的输入格式5", "10.25", "10.25"},
    {"1-钱的输入格式5", "10.2", nullptr},
    {"1-钱的输入格式6", "10.2", "10.2"},
    {"1-钱的输入格式6", "10.255", nullptr},
    {"1-钱的输入格式7", "10,000.00", "10,000.00"},
    {"1-钱的输入格式7", "10000", nullptr},
    {"1-钱的输入格式7", "10,00", nullptr},
    {"1-钱的输入格式8", "10000.00", "10000.00"},
    {"1-钱的输入格式8", "10,000", "10,000"},
    {"1-钱的输入格式8", "10,00", nullptr},
    {"1-xml文件", "data.xml", "data.xml"},
    {"1-xml文件", "DATA.XML", "DATA.XML"},
    {"1-xml文件", "data.xmlx", nullptr},
    {"1-xml文件", "a/b.xml", nullptr},
    {"1-中文字符", "a中文b", "中文"},
    {"1-中文字符", "abc", nullptr},
    {"1-双字节字符", "a中ｱb", "中ｱ"},
    {"1-双字节字符", "abcé", nullptr},
    {"1-空白行", "a\n  \nb", "  \n"},
    {"1-空白行", "a\nb", nullptr},
    {"1-HTML标记", "x<b>粗体</b>y", "<b>粗体</b>"},
    {"1-HTML标记", "<br/>", "<br/>"},
    {"1-HTML标记", "<b>", nullptr},
    {"1-首尾空白字符", "  a b ", "  "},
    {"1-首尾空白字符", "a b", nullptr},
    {"1-腾讯QQ号", "QQ:12345", "12345"},
    {"1-腾讯QQ号", "9999", nullptr},
    {"1-腾讯QQ号", "012", nullptr},
    {"1-中国邮政编码", "100101", "100101"},
    {"1-中国邮政编码", "010010", nullptr},
    {"1-中国邮政编码", "1001011", nullptr},
    {"1-IP地址", "10.0.0.255", "10.0.0.255"},
    {"1-IP地址", "10.0.0.256", nullptr},
    {"1-IP地址", "01.0.0.1", nullptr},
    {"1-IP地址2", "ip 10.0.0.1 ok", "10.0.0.1"},
    {"1-IP地址2", "10.0.1", nullptr},
};

// Runs the whole table through Python's re module, then checks the other direction: that no
// default pattern is without a matching and a refused text.
TEST(DefaultPatterns, EveryPatternMatchesWhatItShouldAndNothingElse) {
    ordered_json r = catalogue::defaultRegexMap();
    std::map<std::string, std::pair<int, int>> seen;  // key -> (texts matched, texts refused)
    py::dict g;
    pyhost::run("import re", "exec", g, g);
    for (const auto& c : kPatternCases) {
        // Needed before the lookup, because operator[] on a changeable JSON object adds a missing
        // key instead of failing, which would also add an entry to the loop below.
        ASSERT_TRUE(r.contains(c.key)) << c.key;
        // Pattern and text are passed as Python strings, so their quotes and backslashes need no
        // further escaping.
        g["p"] = r[c.key]["Regex"].get<std::string>();
        g["t"] = std::string(c.text);
        // Group 0 is the whole match, whatever groups the pattern defines. The lambda keeps the
        // search result so that it is tested for None and read from one single search.
        py::object m = pyhost::run("(lambda m: None if m is None else m.group(0))(re.search(p, t))", "eval", g, g);
        // A missing match gets a text of its own, so it cannot be confused with a pattern that
        // matched an empty string.
        std::string got = m.is_none() ? "(no match)" : m.cast<std::string>();
        EXPECT_EQ(got, c.match ? c.match : "(no match)") << c.key << " on \"" << c.text << "\"";
        (c.match ? seen[c.key].first : seen[c.key].second)++;
    }
    for (auto it = r.begin(); it != r.end(); ++it) {
        if (it.key() == "RegexMap_Version") continue;
        // The map creates a pair of zeros for a key the table never mentioned, so a pattern
        // without cases fails here by name.
        EXPECT_GT(seen[it.key()].first, 0) << it.key() << " has no text it must match";
        EXPECT_GT(seen[it.key()].second, 0) << it.key() << " has no text it must refuse";
    }
}

// Python's findall returns whole matches for a pattern without capturing groups, the group's text
// when there is one, and tuples when there are several. The expected lists therefore show which
// patterns capture: the image pattern gives the src value, a.png, where a search returns the
// entire tag.
TEST(DefaultPatterns, PatternsWithoutGroupsFindWholeMatches) {
    // extraction gives whole matches, not pieces of groups
    ordered_json r = catalogue::defaultRegexMap();
    py::dict g;
    pyhost::run("import re", "exec", g, g);
    struct C {
        const char* key;
        const char* text;
        const char* found;
    } cases[] = {
        {"IPV4", "a 10.0.0.1 b 192.168.1.100", "['10.0.0.1', '192.168.1.100']"},
        {"IPV6", "fe80::1 and 2001:db8::ff00:42:8329", "['fe80::1', '2001:db8::ff00:42:8329']"},
        {"金额", "1,234.50 与 -3 与 12.345", "['1,234.50', '-3']"},
        {"网页图片", "<img src=\"a.png\"><img alt='' src='b.jpg'/>", "['a.png', 'b.jpg']"},
        {"1-IP地址2", "1.2.3.4, 5.6.7.8", "['1.2.3.4', '5.6.7.8']"},
        {"1-空白行", "a\n\n \t\nb\n", "['\\n', ' \\t\\n']"},
    };
    // Several hits in one text show where matching starts and stops: 12.345 yields nothing at all,
    // not a piece such as 12.34, and each blank line is found separately together with its own
    // newline.
    for (const auto& c : cases) {
        g["p"] = r[c.key]["Regex"].get<std::string>();
        g["t"] = std::string(c.text);
        // Compared as the list's printed form, in which Python escapes control characters; that is
        // why the expected texts hold a doubled backslash before n and t.
        EXPECT_EQ(pyhost::run("str(re.findall(p, t))", "eval", g, g).cast<std::string>(), c.found) << c.key;
    }
}

}  // namespace
