// Typed commands on a frame read from a CSV file, as the command line sends
// them (placeholder "df", run type "auto").
#include "engine_fixture.h"

namespace {

class CsvFrame : public EngineTest {};

// The steps share one registered frame and build on each other: columns added by an earlier
// command are still there for the later ones, so their order matters.
TEST_F(CsvFrame, TypedCommandsAnswerTheirExactStatuses) {
    testutil::TempDir dir;
    const std::string path = dir.file("城市.csv");
    testutil::writeFile(path,
                        "城市,人口,省份\n"
                        "北京,2189,北京\n"
                        "上海,2487,上海\n"
                        "广州,1868,广东\n"
                        "深圳,1756,广东\n");
    // Bound as a name, so the path needs no quoting or escaping inside the expression.
    bind("path", py::str(path));
    put(path, "pd.read_csv(path, encoding='utf-8')");

    // What each "df" of a command turns into before it runs; the expected statuses contain this
    // text, not the typed one.
    const std::string R = "self.dataframe_dicts[filename]";
    auto run = [&](const std::string& command) {
        py::dict p;
        p["c_str"] = command;
        p["key_replace"] = "df";
        p["run_type"] = "auto";
        return eng().runCommand(path, p);
    };
    // The status layout for results that are neither a frame nor a column; cmd is the command
    // after replacement.
    auto printed = [&](const std::string& cmd, const std::string& value) {
        return path + "\n运行成功：\n命令:\n" + cmd + "\n执行结果为:\n" + value + "\n";
    };

    // A frame: registered under the path followed by "(Command)".
    PyResult r = run("df[df['人口'] > 2000]");
    // Comparing the printed dicts checks the order of the keys as well as their values.
    EXPECT_EQ(pyhost::repr(r),
              pyhost::repr(py::dict(py::arg("result") = "OK",
                                    py::arg("status") = "执行命令操作成功，命令为：" + R + "[" + R +
                                                        "['人口'] > 2000]\n",
                                    py::arg("info") = path + "(Command)", py::arg("newname") = path + "(Command)")));
    EXPECT_EQ(pyhost::str(get(path + "(Command)").attr("城市").attr("tolist")()), "['北京', '上海']");

    // Values that are printed, as the interpreter prints them.
    EXPECT_EQ(pyresult::status(run("df.shape")), printed(R + ".shape", "(4, 3)"));
    EXPECT_EQ(pyresult::status(run("df['城市'].tolist()")),
              printed(R + "['城市'].tolist()", "['北京', '上海', '广州', '深圳']"));
    // groupby sorts its keys by code point, so 上海 comes before 北京; 广东 is 1868 + 1756 = 3624.
    EXPECT_EQ(pyresult::status(run("df.groupby('省份')['人口'].sum().to_dict()")),
              printed(R + ".groupby('省份')['人口'].sum().to_dict()", "{'上海': 2487, '北京': 2189, '广东': 3624}"));
    // A tuple is printed as a whole, even though its first item is a frame.
    EXPECT_EQ(pyresult::status(run("(df.head(2), df.empty)")),
              printed("(" + R + ".head(2), " + R + ".empty)",
                      "(   城市  人口  省份\n0  北京  2189  北京\n1  上海  2487  上海, False)"));

    // A column: stored as Series_Result.
    r = run("df['人口'] / 100");
    EXPECT_EQ(pyresult::kind(r), "OK_Command");
    EXPECT_EQ(pyresult::status(r), "执行命令操作成功，命令为：" + R +
                                       "['人口'] / 100\n结果存在新列：Series_Result\n"
                                       "变化请查看源文件，若无赋值命令，则源文件无变化。\n");
    // The column went into the source frame, so the answer names that frame and not a "(Command)"
    // one.
    EXPECT_EQ(pyresult::infoName(r), path);
    EXPECT_EQ(pyhost::str(get(path).attr("Series_Result").attr("tolist")()), "[21.89, 24.87, 18.68, 17.56]");

    // A statement.
    r = run("df['密度'] = df['人口'] // 10");
    // An assignment has no value: the status lacks the Series_Result line and the dict has no
    // newname.
    EXPECT_EQ(pyhost::repr(r),
              pyhost::repr(py::dict(py::arg("result") = "OK_Command",
                                    py::arg("status") = "执行命令操作成功，命令为：" + R + "['密度'] = " + R +
                                                        "['人口'] // 10\n"
                                                        "变化请查看源文件，若无赋值命令，则源文件无变化。\n",
                                    py::arg("info") = path)));
    // Series_Result is left from the division above, and 密度 follows it because new columns are
    // appended.
    EXPECT_EQ(pyhost::str(eng().getColumns(path)), "['城市', '人口', '省份', 'Series_Result', '密度']");

    // A failure.
    r = run("df['面积']");
    // A KeyError's text is the repr of the key, hence the quotes around 面积. The dict carries no
    // info.
    EXPECT_EQ(pyhost::repr(r), pyhost::repr(py::dict(py::arg("result") = "Exception",
                                                     py::arg("status") = path + "错误:\n命令:\n" + R +
                                                                         "['面积']\n信息:\n'面积'\n")));
}

}  // namespace
