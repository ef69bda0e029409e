// Pattern filter, extract and replace on a column: results, statuses, the
// result column (place, labels, texts) and failures that leave the frame as it
// was.
#include "patterns_fixture.h"

namespace {

// Runs regular expressions over one column of a frame through SuperFilter, SuperGet and
// SuperReplace, mostly from a table of cases. Each row carries its parameters and its final
// condition as Python source, evaluated in the fixture's scope. The frame is registered and copied
// before the operation runs, so a condition can compare df with before. Separate tests cover
// parameters whose absence must throw and statuses built from another set of texts.
const std::string FILTER_OK = "超级筛选成功，结果存取在列：";
const std::string GET_OK = "超级抽取成功，结果存取在列：";
const std::string REPLACE_OK = "超级替换操作成功，结果保存在本表新列中，列名为：";
// Builds the status of a failed operation: the requested frame's name, the error text, then the
// message on its own line. failed("'名'") gives "t.csv错误，信息:\n'名'\n". The name is a parameter
// because a frame that is not registered is reported under the name asked for.
std::string failed(const std::string& message, const std::string& name = "t.csv") {
    return name + "错误，信息:\n" + message + "\n";
}

// 名称 has a missing value; labels are not 0, 1, 2.
const char* kFrame =
    "pd.DataFrame({'名称': ['apple pie', 'banana', np.nan], '数量': [1, 22, 333], '备注': ['x', 'y', 'z']},"
    " index=[10, 20, 30])";
// Needs before in the scope, copied ahead of the operation. equals accepts missing values in the
// same place as equal, which kFrame requires because 名称 holds one.
const char* kUnchanged = "df.equals(before) and list(df.columns) == list(before.columns)";

// Selects the engine method to call, not the kind of matching. That comes from re_function in the
// parameters, which is why some cases pair Filter with 'findall' or Get with 'replace'.
enum class Op { Filter, Get, Replace };

// Rows are filled by position. The two fields with defaults stand last so that most rows can omit
// them, and a row with its own frame must therefore spell out the name too, even when it is
// "t.csv".
struct Case {
    const char* label;
    Op op;
    std::string params;  // Python dict expression
    // Compared with the kind of the returned result. It also decides whether the result must carry
    // an info entry or must not have one.
    std::string result;  // "OK" or "Exception"
    std::string status;
    std::string check;   // Python condition over df and before (a copy taken first)
    std::string name = "t.csv";
    std::string frame = kFrame;
};

// Cells are matched as text: 22 under \d yields two matches, joined with '-' to '2-2', and a
// missing value is read as 'nan', so splitting it at 'a' gives 'n|n'. Results are texts too, hence
// 'True' and '3'. The rows use the status strings and failed() while they are being built, so
// those definitions must stay above the table.
const Case kCases[] = {
    {"filter: search, a missing value reads nan", Op::Filter,
     "{'result_name': '结果', 'column_name': '名称', 're_function': 'search', 'regex': 'an'}", "OK", FILTER_OK + "结果\n",
     "list(df.columns) == ['名称', '数量', '备注', '结果'] and df['结果'].tolist() == ['False', 'True', 'True']"
     " and list(df.index) == [10, 20, 30] and df['结果'].dtype == object and df['名称'].equals(before['名称'])"},
    {"filter: match at the start only", Op::Filter,
     "{'result_name': 'm', 'column_name': '名称', 're_function': 'match', 'regex': 'b'}", "OK", FILTER_OK + "m\n",
     "df['m'].tolist() == ['False', 'True', 'False']"},
    {"extract: findall on a numeric column", Op::Get,
     "{'result_name': '抽取结果', 'column_name': '数量', 're_function': 'findall', 'regex': r'\\d', "
     "'separators': '-'}",
     "OK", GET_OK + "抽取结果\n", "df['抽取结果'].tolist() == ['1', '2-2', '3-3-3'] and df['数量'].dtype == 'int64'"},
    {"extract: split", Op::Get,
     "{'result_name': 's', 'column_name': '名称', 're_function': 'split', 'regex': 'a', 'separators': '|'}", "OK",
     GET_OK + "s\n", "df['s'].tolist() == ['|pple pie', 'b|n|n|', 'n|n']"},
    {"extract: separators None", Op::Get,
     "{'result_name': 's', 'column_name': '名称', 're_function': 'findall', 'regex': '[aeiou]', "
     "'separators': None}",
     "OK", GET_OK + "s\n", "df['s'].tolist() == ['aeie', 'aaa', 'a']"},
    {"replace: sub", Op::Replace,
     "{'result_name': 'r', 'column_name': '名称', 're_function': 'replace', 'regex': 'a', 'regex_replace': 'A', "
     "'replace_type': 'sub'}",
     "OK", REPLACE_OK + "r\n", "df['r'].tolist() == ['Apple pie', 'bAnAnA', 'nAn']"},
    {"replace: times", Op::Replace,
     "{'result_name': 'r', 'column_name': '名称', 're_function': 'replace', 'regex': 'a', 'regex_replace': 'A', "
     "'replace_type': 'times'}",
     "OK", REPLACE_OK + "r\n", "df['r'].tolist() == ['1', '3', '1']"},
    {"replace: subn", Op::Replace,
     "{'result_name': 'r', 'column_name': '名称', 're_function': 'replace', 'regex': 'p+', 'regex_replace': 'P', "
     "'replace_type': 'subn'}",
     "OK", REPLACE_OK + "r\n", "df['r'].tolist() == [\"('aPle Pie', 2)\", \"('banana', 0)\", \"('nan', 0)\"]"},
    {"result column named like the source: the source is overwritten where it stands", Op::Replace,
     "{'result_name': '名称', 'column_name': '名称', 're_function': 'replace', 'regex': ' ', 'regex_replace': '_', "
     "'replace_type': 'sub'}",
     "OK", REPLACE_OK + "名称\n",
     "list(df.columns) == ['名称', '数量', '备注'] and df['名称'].tolist() == ['apple_pie', 'banana', 'nan']"},
    {"result column named like another column: replaced where it stands", Op::Filter,
     "{'result_name': '名称', 'column_name': '数量', 're_function': 'search', 'regex': '3'}", "OK", FILTER_OK + "名称\n",
     "list(df.columns) == ['名称', '数量', '备注'] and df['名称'].tolist() == ['False', 'False', 'True']"},
    {"the mode decides: the filter extracts", Op::Filter,
     "{'result_name': 'x', 'column_name': '数量', 're_function': 'findall', 'regex': '2', 'separators': '+'}", "OK",
     FILTER_OK + "x\n", "df['x'].tolist() == ['', '2+2', '']"},
    {"the mode decides: extract replaces", Op::Get,
     "{'result_name': 'x', 'column_name': '备注', 're_function': 'replace', 'regex': 'y', 'regex_replace': 'Y', "
     "'replace_type': 'sub'}",
     "OK", GET_OK + "x\n", "df['x'].tolist() == ['x', 'Y', 'z']"},
    {"an unknown mode is refused", Op::Filter,
     "{'result_name': 'x', 'column_name': '名称', 're_function': 'Search', 'regex': 'a'}", "Exception",
     failed("unknown pattern mode 'Search' (expected 'match', 'search', 'findall', 'split' or 'replace')"),
     kUnchanged},
    {"a pattern that does not compile", Op::Get,
     "{'result_name': 'x', 'column_name': '名称', 're_function': 'findall', 'regex': '(a', 'separators': ''}",
     "Exception", failed("missing ), unterminated subpattern at position 0"), kUnchanged},
    {"a frame that is not registered", Op::Filter,
     "{'result_name': 'x', 'column_name': '名称', 're_function': 'search', 'regex': 'a'}", "Exception",
     failed("'nope.csv'", "nope.csv"), kUnchanged, "nope.csv"},
    {"a column the frame does not have", Op::Filter,
     "{'result_name': 'x', 'column_name': '名', 're_function': 'search', 'regex': 'a'}", "Exception", failed("'名'"),
     kUnchanged},
    {"column names are matched with their type", Op::Filter,
     "{'result_name': 'x', 'column_name': '1', 're_function': 'search', 'regex': 'a'}", "Exception", failed("'1'"),
     kUnchanged, "t.csv", "pd.DataFrame({1: ['a'], 2: ['b']})"},
    {"a name shared by two columns is refused", Op::Filter,
     "{'result_name': 'x', 'column_name': 'a', 're_function': 'search', 'regex': 'a'}", "Exception",
     failed("the column name 'a' does not name a single column"), kUnchanged, "t.csv",
     "pd.DataFrame([['a', 'b']], columns=['a', 'a'])"},
    {"a failure at the last cell leaves no partial column", Op::Get,
     "{'result_name': 'x', 'column_name': '名称', 're_function': 'findall', 'regex': '^(n)(a)', "
     "'separators': ','}",
     "Exception", failed("sequence item 0: expected str instance, tuple found"), kUnchanged},
    {"an invalid template fails though nothing matches", Op::Replace,
     "{'result_name': 'x', 'column_name': '名称', 're_function': 'replace', 'regex': 'zzz', "
     "'regex_replace': r'\\2', 'replace_type': 'sub'}",
     "Exception", failed("invalid group reference 2 at position 1"), kUnchanged},
    {"replace without replace_type", Op::Replace,
     "{'result_name': 'x', 'column_name': '名称', 're_function': 'replace', 'regex': 'a', 'regex_replace': 'b'}",
     "Exception", failed("'replace_type'"), kUnchanged},
    {"no rows: an empty result column", Op::Filter,
     "{'result_name': 'x', 'column_name': 'a', 're_function': 'search', 'regex': 'a'}", "OK", FILTER_OK + "x\n",
     "list(df.columns) == ['a', 'x'] and len(df) == 0", "t.csv", "pd.DataFrame({'a': pd.Series([], dtype=float)})"},
    {"no rows: a pattern that does not compile still fails", Op::Filter,
     "{'result_name': 'x', 'column_name': 'a', 're_function': 'search', 'regex': '*'}", "Exception",
     failed("nothing to repeat at position 0"), kUnchanged, "t.csv", "pd.DataFrame({'a': []})"},
    {"no rows: a missing replace_type goes unnoticed", Op::Replace,
     "{'result_name': 'x', 'column_name': 'a', 're_function': 'replace', 'regex': 'a', 'regex_replace': 'b'}", "OK",
     REPLACE_OK + "x\n", "list(df.columns) == ['a', 'x']", "t.csv", "pd.DataFrame({'a': []})"},
    {"no rows: an unknown mode is still refused", Op::Filter,
     "{'result_name': 'x', 'column_name': 'a', 're_function': 'nope', 'regex': 'a'}", "Exception",
     failed("unknown pattern mode 'nope' (expected 'match', 'search', 'findall', 'split' or 'replace')"), kUnchanged,
     "t.csv", "pd.DataFrame({'a': []})"},
    {"repeated row labels keep their rows", Op::Filter,
     "{'result_name': 'x', 'column_name': 'a', 're_function': 'match', 'regex': 'b'}", "OK", FILTER_OK + "x\n",
     "df['x'].tolist() == ['False', 'True', 'False'] and list(df.index) == [1, 1, 0]", "t.csv",
     "pd.DataFrame({'a': ['a', 'b', 'c']}, index=[1, 1, 0])"},
    {"a categorical column with a missing value", Op::Filter,
     "{'result_name': 'x', 'column_name': 'a', 're_function': 'match', 'regex': 'nan$'}", "OK", FILTER_OK + "x\n",
     "df['x'].tolist() == ['False', 'True']", "t.csv", "pd.DataFrame({'a': pd.Categorical(['a', np.nan])})"},
};

class PatternTools : public PatternsTest {
protected:
    // Lets the table drive all three operations through one call. The name is passed separately
    // from the registered frame so that a case can ask for one that does not exist.
    PyResult run(Op op, const std::string& name, const py::dict& p) {
        switch (op) {
            case Op::Filter: return eng().SuperFilter(name, p);
            case Op::Get: return eng().SuperGet(name, p);
            case Op::Replace: return eng().SuperReplace(name, p);
        }
        // None of the three operations gets here, since each case returns. It only gives the
        // function a value on the path after the switch.
        return {};
    }
};

TEST_F(PatternTools, CaseTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // Starts each case from an empty registry, so "nope.csv" is certain to be absent and no
        // frame of an earlier case can answer for it.
        eng().dataframe_dicts.clear();
        put("t.csv", c.frame);
        // Binds the registry itself, so the last check can compare object identity. An engine that
        // stored a changed copy under the name would satisfy the status check but fail there.
        bind("reg", eng().dataframe_dicts);
        // Must follow put, which binds df, and precede run, which changes that frame in place; a
        // copy taken later would already contain the result column.
        pyExec("before = df.copy()");
        PyResult r = run(c.op, c.name, py(c.params));
        EXPECT_EQ(pyresult::kind(r), c.result);
        EXPECT_EQ(pyresult::status(r), c.status);
        // The literal name is enough here because the cases expecting "OK" all leave the default
        // name in place.
        if (c.result == "OK")
            EXPECT_EQ(pyresult::infoName(r), "t.csv");
        else
            EXPECT_FALSE(pyresult::has(r, "info"));
        EXPECT_TRUE(holds(c.check)) << pyhost::str(py("df"));
        EXPECT_TRUE(holds("df is reg['t.csv']")) << "the frame is changed in place";
    }
}

TEST_F(PatternTools, MissingKeysAreTheCallersError) {
    // Holds the keys that the three operations need before they look at any cell, regex_replace
    // for SuperReplace included. After one is popped, that key alone accounts for the exception.
    const char* full = "{'result_name': 'x', 'column_name': '名称', 're_function': 'search', 'regex': 'a', "
                       "'regex_replace': 'b'}";
    for (const char* key : {"result_name", "column_name", "re_function", "regex"}) {
        SCOPED_TRACE(key);
        put("t.csv", kFrame);
        pyExec("before = df.copy()");
        // The dict is evaluated afresh for each key because pop changes it; reusing one would
        // leave the earlier keys missing as well.
        py::dict p = py(full);
        p.attr("pop")(key);
        EXPECT_THROW(eng().SuperFilter("t.csv", p), py::error_already_set);
        EXPECT_THROW(eng().SuperGet("t.csv", p), py::error_already_set);
        EXPECT_THROW(eng().SuperReplace("t.csv", p), py::error_already_set);
        // Checked after all three calls, so none of them may have touched the frame before
        // noticing the missing key.
        EXPECT_TRUE(holds(kUnchanged));
    }
    // SuperReplace needs regex_replace up front, even on a frame without rows.
    put("t.csv", "pd.DataFrame({'a': []})");
    // Has replace_type but no regex_replace, so the latter is the only key SuperReplace can miss.
    // Compare the table, where a missing replace_type goes unnoticed on a frame without rows.
    py::dict p = py("{'result_name': 'x', 'column_name': 'a', 're_function': 'replace', 'regex': 'a', "
                    "'replace_type': 'sub'}");
    // Caught by hand because the message matters: it has to name the missing key, quoted as Python
    // prints a KeyError. If nothing is thrown, FAIL leaves the test at once.
    try {
        eng().SuperReplace("t.csv", p);
        FAIL() << "no error";
    } catch (const py::error_already_set& e) {
        EXPECT_EQ(pyhost::errorMessage(e), "'regex_replace'");
    }
    EXPECT_TRUE(holds("list(df.columns) == ['a']"));
    // The other two do not read it.
    EXPECT_EQ(pyresult::kind(eng().SuperFilter("t.csv", p)), "OK");
}

TEST_F(PatternTools, EnglishTexts) {
    // Answers just the two entries this test reads back and returns the caller's default for
    // everything else. A status in these words therefore shows that the engine asked the lookup it
    // was given.
    struct English : TextLookup {
        std::string getLanguageWord(const std::string& s, const std::string& k, const std::string& d) const override {
            if (s == "Status_Result" && k == "super_get_result") return "Extracted into:";
            if (s == "Status_Result" && k == "wrong_info") return " error:\n";
            return d;
        }
    } english;
    eng().setgui(&english);
    put("t.csv", kFrame);
    // The parameters leave out 'separators', and the extraction is still expected to succeed.
    PyResult ok = eng().SuperGet(
        "t.csv", py("{'result_name': 'x', 'column_name': '名称', 're_function': 'findall', 'regex': 'p'}"));
    PyResult bad = eng().SuperGet(
        "t.csv", py("{'result_name': 'x', 'column_name': '名称', 're_function': 'findall', 'regex': '['}"));
    // english is a local object whose address was handed to the engine, and the engine outlives
    // this test. The fixture's texts are put back before the checks, so no later call can reach a
    // destroyed lookup.
    eng().setgui(&texts_);
    EXPECT_EQ(pyresult::status(ok), "Extracted into:x\n");
    // The name, the replaced error text and Python's own message are joined as in failed(). The
    // message itself does not pass through the lookup, so it reads the same under either set of
    // texts.
    EXPECT_EQ(pyresult::status(bad), "t.csv error:\nunterminated character set at position 0\n");
}

}  // namespace
