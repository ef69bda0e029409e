// The pattern tools and the mapping under the out-of-core engine: the same
// operations of the engine base, on its own kind of frame.
#include <gtest/gtest.h>

#include "vengine/vengine_fixture.h"

namespace {

// Runs the three pattern tools and the mapping straight on the out-of-core engine, without a
// window. One parameter map serves all the tools, and each result is read back by evaluating a
// Python expression on the stored frame.
py::dict patternParams(const char* fn, const char* regex) {
    py::dict p;
    p["result_name"] = "结果";
    p["column_name"] = "名称";
    p["re_function"] = fn;
    p["regex"] = regex;
    p["separators"] = ",";
    p["regex_replace"] = "#";
    p["replace_type"] = "sub";
    return p;
}

}  // namespace

TEST_F(VaexTest, PatternToolsAndMappingWriteTheirColumns) {
    struct Case {
        const char* op;
        const char* fn;
        const char* regex;
        std::string want;
    } cases[] = {
        {"SuperFilter", "search", "\\d", "['True', 'True', 'False']"},
        {"SuperGet", "findall", "\\d", "['1,0,1', '2', '']"},
        {"SuperReplace", "replace", "\\d+", "['北京#', '上海#号', 'abc']"},
    };
    for (const auto& c : cases) {
        // The frame is rebuilt for each case, so the column 结果 that is read back can only come
        // from this case's call.
        eng().dataframe_dicts[py::str("t.csv")] =
            py("vaex.from_pandas(pd.DataFrame({'名称': ['北京101', '上海2号', 'abc'], '城市': ['北京市', '上海', '广州']}))");
        const std::string op = c.op;
        PyResult r = op == "SuperFilter" ? eng().SuperFilter("t.csv", patternParams(c.fn, c.regex))
                     : op == "SuperGet"  ? eng().SuperGet("t.csv", patternParams(c.fn, c.regex))
                                         : eng().SuperReplace("t.csv", patternParams(c.fn, c.regex));
        ASSERT_EQ(kind(r), "OK") << c.op << ": " << status(r);
        scope_["df"] = frame("t.csv");
        EXPECT_EQ(pyhost::repr(py("df['结果'].tolist()")), c.want) << c.op;
    }
    // Runs on the frame the last case left; col1 is mapped onto col2.
    py::dict m;
    m["col1"] = "城市";
    m["col2"] = "名称";
    PyResult r = eng().SuperMapping("t.csv", m);
    ASSERT_EQ(kind(r), "OK") << status(r);
    scope_["df"] = frame("t.csv");
    // The third row is left out: 广州 and abc have no character in common.
    EXPECT_EQ(pyhost::repr(py("df['__SimilarStr__'].tolist()[:2]")), "['北京101', '上海2号']");
}
