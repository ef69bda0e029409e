// What the pattern dialogs decide without a window: the answer for the texts
// their row reads (codes of shown choices in both languages, typed texts
// handed on, the no-separator choice as None, numbered columns as numbers),
// and the catalogue list (lines, patterns, the version key and malformed
// entries left out).
#include <gtest/gtest.h>

#include "dialogs/dialog_helpers.h"
#include "mycore/PyValues.h"
#include "mymodule/poppatterns.h"
#include "myutil/default_catalogues.h"

using patterns::Kind;

namespace {

// Rows are written with the words the owner itself returns, so a single table of cases serves both
// languages.
std::string pw(const dlgtest::StandInOwner& o, const char* key, const char* def) {
    return o.getLanguageWord("Pop_Window", key, def);
}

// Builds one label per value in the given order, starting from Python objects so that a column
// numbered 0 and a column named "0" can be told apart.
ColumnLabels labels(const std::vector<py::object>& values) {
    ColumnLabels out;
    for (const auto& v : values) out.push_back(pyvalues::label(v));
    return out;
}

}  // namespace

// Feeds answerOf the texts a dialog row would hold and compares the resulting parameters with the
// expected map, running the whole table once for each language.
TEST(PatternAnswers, CodesOfEveryChoiceInBothLanguagesAndTypedTexts) {
    // The column labels of the frame: one text, one integer and one float. The column text of a
    // row is matched against them, which is how "0" comes out as the number 0 and "2.5" as 2.5,
    // while "typed col", which is not among them, stays a text.
    const ColumnLabels offered = labels({py::str("名称"), py::int_(0), py::float_(2.5)});
    for (int lang : {0, 1}) {
        // Must exist before the table is built, since the rows and the expected maps take their
        // words from it.
        dlgtest::StandInOwner o("P", lang);
        // Two shown choices with opposite treatment: the first becomes None, while the second is
        // not translated and reaches the parameters as the very text shown.
        const std::string sepNone = pw(o, "super_separators_type1", "无分割符"),
                          sepOwn = pw(o, "super_separators_type7", "自行填写");
        // A case pairs a dialog kind and its row with the full set of parameters expected. Keys
        // that do not belong to a kind must be absent: a filter has no separators, and a replace
        // has none either.
        struct Case {
            Kind kind;
            // Seven texts in a fixed order: result name, column, function, pattern, separators,
            // replacement, kind of replace result. Texts a kind does not use are ignored, such as
            // the third one for Replace, where the function comes out as "replace" whatever the
            // row holds.
            patterns::RowTexts row;
            // The values keep their types: nullptr is the None parameter, and the column 0 is a
            // number, not the text "0".
            ParamMap want;
        } cases[] = {
            // the filter dialog untouched ("包含" is preselected), and its first choice
            {Kind::Filter,
             {pw(o, "superfilter_name", "筛选结果"), "名称", pw(o, "superfilter_type2", "包含"), "", "", "", ""},
             {{"result_name", pw(o, "superfilter_name", "筛选结果")},
              {"column_name", "名称"},
              {"re_function", "search"},
              {"regex", ""}}},
            {Kind::Filter,
             {"r", "名称", pw(o, "superfilter_type1", "开头匹配"), "^[0-9]*$", "", "", ""},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "match"}, {"regex", "^[0-9]*$"}}},
            // the extract dialog untouched: findall joined by ","
            {Kind::Get,
             {pw(o, "superget_name", "抽取结果"), "名称", pw(o, "superget_type1", "抽取内容"), "", ",", "", ""},
             {{"result_name", pw(o, "superget_name", "抽取结果")},
              {"column_name", "名称"},
              {"re_function", "findall"},
              {"regex", ""},
              {"separators", ","}}},
            {Kind::Get,
             {"r", "名称", pw(o, "superget_type2", "分割内容"), "\\d", pw(o, "super_separators_type2", "空格"), "", ""},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "split"}, {"regex", "\\d"},
              {"separators", " "}}},
            {Kind::Get,
             {"r", "名称", "findall", "x", pw(o, "super_separators_type3", "跳格"), "", ""},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "findall"}, {"regex", "x"},
              {"separators", "\t"}}},
            {Kind::Get,
             {"r", "名称", "findall", "x", pw(o, "super_separators_type4", "回车"), "", ""},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "findall"}, {"regex", "x"},
              {"separators", "\r"}}},
            {Kind::Get,
             {"r", "名称", "findall", "x", pw(o, "super_separators_type5", "换行"), "", ""},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "findall"}, {"regex", "x"},
              {"separators", "\n"}}},
            // "无分割符" is None; the prompt "自行填写" goes on as its own text
            {Kind::Get,
             {"r", "名称", "findall", "x", sepNone, "", ""},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "findall"}, {"regex", "x"},
              {"separators", nullptr}}},
            {Kind::Get,
             {"r", "名称", "findall", "x", sepOwn, "", ""},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "findall"}, {"regex", "x"},
              {"separators", sepOwn}}},
            // the choice not offered maps only when typed
            {Kind::Get,
             {"r", "名称", "findall", "x", pw(o, "super_separators_type6", "隐形字符"), "", ""},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "findall"}, {"regex", "x"},
              {"separators", "\t|\r|\n|\\s"}}},
            // typed codes and unknown texts pass unchanged, untrimmed
            {Kind::Get,
             {" r ", "typed col", "search", " a ", "::", "", ""},
             {{"result_name", " r "}, {"column_name", "typed col"}, {"re_function", "search"}, {"regex", " a "},
              {"separators", "::"}}},
            // replace: always "replace"; the replacement unmapped; each result kind
            {Kind::Replace,
             {pw(o, "superreplace_name", "替换结果"), "名称", "ignored", "", "", "", pw(o, "superreplace_type1", "展示内容")},
             {{"result_name", pw(o, "superreplace_name", "替换结果")},
              {"column_name", "名称"},
              {"re_function", "replace"},
              {"regex", ""},
              {"regex_replace", ""},
              {"replace_type", "sub"}}},
            {Kind::Replace,
             {"r", "名称", "", "(\\d+)", "", pw(o, "superreplace_type2", "展示次数"),
              pw(o, "superreplace_type2", "展示次数")},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "replace"}, {"regex", "(\\d+)"},
              {"regex_replace", pw(o, "superreplace_type2", "展示次数")}, {"replace_type", "times"}}},
            {Kind::Replace,
             {"r", "名称", "", "a", "", "<\\1>", pw(o, "superreplace_type3", "展示内容和次数")},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "replace"}, {"regex", "a"},
              {"regex_replace", "<\\1>"}, {"replace_type", "subn"}}},
            {Kind::Replace,
             {"r", "名称", "", "a", "", "b", "both"},
             {{"result_name", "r"}, {"column_name", "名称"}, {"re_function", "replace"}, {"regex", "a"},
              {"regex_replace", "b"}, {"replace_type", "both"}}},
            // a numbered column picked stays a number; the text "0" of a frame with the label 0
            {Kind::Filter,
             {"r", "0", "search", "", "", "", ""},
             {{"result_name", "r"}, {"column_name", 0}, {"re_function", "search"}, {"regex", ""}}},
            {Kind::Filter,
             {"r", "2.5", "search", "", "", "", ""},
             {{"result_name", "r"}, {"column_name", 2.5}, {"re_function", "search"}, {"regex", ""}}},
            // a frame without columns: the empty name goes on
            {Kind::Filter,
             {"r", "", "search", "", "", "", ""},
             {{"result_name", "r"}, {"column_name", ""}, {"re_function", "search"}, {"regex", ""}}},
        };
        // The cases carry no label, so this position within the table, counted from 0 and
        // restarted for each language, identifies a failing one.
        int n = 0;
        for (const auto& c : cases) {
            // Both sides are compared in printed form, where a number and a text of the same
            // digits differ: 0 against '0'. It also makes a mismatch readable in the test output.
            EXPECT_EQ(printed(patterns::answerOf(c.kind, o, c.row, offered).params()), printed(c.want))
                << "language " << lang << ", case " << n;
            ++n;
        }
    }
}

// Checks the step from column label to parameter on its own. The texts "0" and "1e5" look like
// numbers but must stay texts, so the type of the label decides and not its spelling.
TEST(PatternAnswers, LabelParameterKeepsNumbersAndTexts) {
    struct Case {
        py::object label;
        std::string want;  // printed parameter
    } cases[] = {
        {py::str("名称"), "'名称'"}, {py::str("0"), "'0'"},   {py::int_(0), "0"},
        {py::int_(-12), "-12"},      {py::float_(2.5), "2.5"}, {py::str("1e5"), "'1e5'"},
    };
    for (const auto& c : cases) {
        // printed() is given a map, so the parameter is wrapped under a single key; the label -12
        // is then expected as {'k': -12}.
        ParamMap m{{"k", labelParam(pyvalues::label(c.label))}};
        EXPECT_EQ(printed(m), "{'k': " + c.want + "}") << pyhost::repr(c.label);
    }
}

// Runs the built-in catalogue through catalogueList and follows one entry, "1-数字", to its place in
// the result. The position is computed from the map, so adding or moving entries does not break
// the test.
TEST(PatternCatalogue, DefaultCatalogueInBothLanguages) {
    // An ordered_json keeps its keys in insertion order, which makes a position in this map
    // comparable with a position in the list.
    const ordered_json map = catalogue::defaultRegexMap();
    // A reference into map, valid as long as map is. at() throws if the key is gone, which ends
    // the test before anything is compared.
    const ordered_json& entry = map.at("1-数字");
    // the position of "1-数字" among the entries, the version key not counted
    int pos = -1, i = 0;
    for (const auto& [key, value] : map.items()) {
        (void)value;
        // Skipped before the counter moves, so the version key shifts nothing: with the keys
        // version, A, B the position of B is 1.
        if (key == "RegexMap_Version") continue;
        if (key == "1-数字") pos = i;
        ++i;
    }
    // Has to hold before pos is cast to size_t below; the -1 of a key not found would turn into a
    // huge index.
    ASSERT_GE(pos, 0);
    // Language 1 gives the English line. The numbers 2 and -1 match no language tested here and
    // are expected to give the same Chinese line as 0.
    struct Case {
        int lang;
        std::string line;
    } cases[] = {{0, "数字 => 数字"}, {1, "Number => Number"}, {2, "数字 => 数字"}, {-1, "数字 => 数字"}};
    for (const auto& c : cases) {
        auto list = patterns::catalogueList(map, c.lang);
        EXPECT_TRUE(list.skipped.empty()) << c.lang;
        // One less than the map because of the version key, so no other entry of the built-in
        // catalogue may drop out. This and the next check are ASSERTs since the lists are indexed
        // afterwards.
        ASSERT_EQ(list.lines.size(), map.size() - 1) << c.lang;
        // The two lists run in parallel: the pattern at an index belongs to the line at the same
        // index.
        ASSERT_EQ(list.patterns.size(), list.lines.size());
        EXPECT_EQ(list.lines[static_cast<size_t>(pos)], c.line) << c.lang;
        // Compared with the catalogue's own Regex value, so a changed default pattern needs no
        // change here.
        EXPECT_EQ(list.patterns[static_cast<size_t>(pos)], entry.at("Regex").get<std::string>()) << c.lang;
    }
}

// Malformed entries must be left out and reported by key while the sound ones around them keep
// their order. The version key sits second here and may appear neither among the lines nor among
// the skipped keys.
TEST(PatternCatalogue, VersionKeyAnywhereAndMalformedEntriesLeftOut) {
    // Inside the raw string the backslashes are JSON escapes: "\\d{2}$" is read as \d{2}$, and
    // "{\\" as a brace and one backslash. The entries break one rule each: Name missing, its
    // English text missing, Regex a number, Note a plain text instead of an object.
    const ordered_json map = ordered_json::parse(R"({
        "a": {"Name": {"中文": "甲", "English": "A"}, "Note": {"中文": "注", "English": "n"}, "Regex": "[0-9]*"},
        "RegexMap_Version": 0.5,
        "no name": {"Note": {"中文": "注", "English": "n"}, "Regex": "x"},
        "no english": {"Name": {"中文": "乙"}, "Note": {"中文": "注", "English": "n"}, "Regex": "x"},
        "number regex": {"Name": {"中文": "丙", "English": "C"}, "Note": {"中文": "注", "English": "n"}, "Regex": 5},
        "note a text": {"Name": {"中文": "丁", "English": "D"}, "Note": "注", "Regex": "x"},
        "b": {"Name": {"中文": "$x", "English": "B"}, "Note": {"中文": "{\\", "English": "m"}, "Regex": "\\d{2}$"}
    })");
    // The entry "no english" separates the two cases. In language 0 it is listed as "乙 => 注", in
    // language 1 it is skipped, so an entry needs its texts only in the language asked for.
    struct Case {
        int lang;
        std::vector<std::string> lines, patterns, skipped;
    } cases[] = {
        {0, {"甲 => 注", "乙 => 注", "$x => {\\"}, {"[0-9]*", "x", "\\d{2}$"},
         {"no name", "number regex", "note a text"}},
        {1, {"A => n", "B => m"}, {"[0-9]*", "\\d{2}$"}, {"no name", "no english", "number regex", "note a text"}},
    };
    for (const auto& c : cases) {
        auto list = patterns::catalogueList(map, c.lang);
        EXPECT_EQ(list.lines, c.lines) << c.lang;
        EXPECT_EQ(list.patterns, c.patterns) << c.lang;
        // Skipped entries are named by their key in catalogue order, not by their Name, which may
        // be the very part that is missing.
        EXPECT_EQ(list.skipped, c.skipped) << c.lang;
    }
    // the version key last
    auto last = patterns::catalogueList(
        ordered_json::parse(R"({"a": {"Name": {"中文": "甲"}, "Note": {"中文": "注"}, "Regex": "x"}, "RegexMap_Version": 1})"),
        0);
    // The one entry has Chinese texts alone, which is enough for language 0, and the version key
    // after it adds no line.
    EXPECT_EQ(last.lines, std::vector<std::string>{"甲 => 注"});
    EXPECT_TRUE(last.skipped.empty());
    // only the version key, or no catalogue at all: an empty list
    EXPECT_TRUE(patterns::catalogueList(ordered_json::parse(R"({"RegexMap_Version": 1})"), 0).lines.empty());
    // A default-constructed ordered_json is null, not an object, and has to give an empty list
    // rather than an exception.
    EXPECT_TRUE(patterns::catalogueList(ordered_json(), 0).lines.empty());
}
