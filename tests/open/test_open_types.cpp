// Every file type of the open settings, from real files: the frames it gives,
// their shapes and the kind of result.
#include "open_fixture.h"

namespace {

// Opens real fixture files through the OpenTest helpers and compares the outcome with tables of
// expected values. A row is turned into a settings map, the map and a path go to open(), and the
// answer is checked twice: the returned result through pyresult, and the frames registered in
// eng().dataframe_dicts. That registry is shared by the rows of a table, so the tests that
// register frames in a loop empty it before each row. Shapes are checked over the widest range of
// types, cell values for a smaller selection, and exact status texts for one text file and one
// JSON file.
struct TypeCase {
    std::string type;       // file_type as the settings give it
    std::string file;       // fixture name
    // An empty suffix means that the frame is registered under the path itself; "---A" means the
    // key is the path followed by "---A". The order counts, because the keys are compared with
    // registered() as a whole list.
    std::vector<std::pair<std::string, std::string>> frames;  // key suffix after the path -> shape
    // Also selects the checks that follow: "OK" expects info to be the path, while any other value
    // expects the maps keyed by frame name.
    std::string kind;       // result kind
    // The text is pasted into a p.update(...) call, so it must be a valid Python expression. With
    // "{'header': None}" the header row of book.xlsx counts as data, and sheet A grows from (3, 2)
    // to (4, 2).
    std::string overrides;  // a Python dict literal applied to the default settings
};

class OpenTypes : public OpenTest {};

TEST_F(OpenTypes, EveryTypeGivesItsFrames) {
    // Some rows differ only in how the type is written or matched: " CSV " and " XLS " must work
    // despite blanks and capitals, and "xls" must also read book.xlsx. Names such as "---B---x"
    // and "---x---y" contain the separator a second time, so a key cannot be split at its last
    // "---".
    const std::vector<TypeCase> cases = {
        {"csv", "cities.csv", {{"", "(3, 2)"}}, "OK", ""},
        {" CSV ", "cities.csv", {{"", "(3, 2)"}}, "OK", ""},
        {"auto_file_type", "REPORT.TXT", {{"", "(3, 2)"}}, "OK", ""},
        {"csv", "cities_gbk.csv", {{"", "(3, 2)"}}, "OK", ""},
        {"csv", "cities_crlf.csv", {{"", "(3, 2)"}}, "OK", ""},
        {"csv", "semicolon.csv", {{"", "(2, 2)"}}, "OK", "{'segment': ';'}"},
        {"csv", "noheader.csv", {{"", "(3, 2)"}}, "OK", "{'header': None}"},
        {"csv", "cities.csv", {{"", "(3, 2)"}}, "OK", "{'engine': 'python'}"},
        {"dat", "cities.csv", {{"", "(3, 2)"}}, "OK", ""},
        {"csv", "数据 表 'q' \"dq\" [b] (c) {d}.csv", {{"", "(3, 2)"}}, "OK", ""},
        {"xlsx", "book.xlsx", {{"---A", "(3, 2)"}, {"---B---x", "(4, 2)"}, {"---empty", "(0, 0)"}}, "OK_OpenFiles", ""},
        {"auto_file_type", "book.xlsx", {{"---A", "(3, 2)"}, {"---B---x", "(4, 2)"}, {"---empty", "(0, 0)"}},
         "OK_OpenFiles", ""},
        {" XLS ", "book.xls", {{"---one", "(3, 2)"}, {"---two", "(4, 2)"}}, "OK_OpenFiles", ""},
        {"xls", "book.xlsx", {{"---A", "(3, 2)"}, {"---B---x", "(4, 2)"}, {"---empty", "(0, 0)"}}, "OK_OpenFiles", ""},
        {"xlsx", "book.xlsx", {{"---A", "(4, 2)"}, {"---B---x", "(5, 2)"}, {"---empty", "(0, 0)"}}, "OK_OpenFiles",
         "{'header': None}"},
        {"dbf", "people.dbf", {{"", "(2, 3)"}}, "OK", ""},
        {"dbf", "people_gbk.dbf", {{"", "(2, 3)"}}, "OK", "{'encoding': 'gbk'}"},
        {"json", "cities.json", {{"", "(3, 2)"}}, "OK", ""},
        {"html", "cities.html", {{"", "(3, 2)"}}, "OK", ""},
        {"xml", "plain.xml", {{"", "(4, 2)"}}, "OK", ""},
        {"h5", "fixed.h5", {{"", "(3, 2)"}}, "OK", ""},
        {"hdf5", "table.h5", {{"", "(4, 2)"}}, "OK", ""},
        {"hdf", "fixed.h5", {{"", "(3, 2)"}}, "OK", ""},
        {"dta", "plain.dta", {{"", "(4, 2)"}}, "OK", ""},
        {"pkl", "cities.pkl", {{"", "(3, 2)"}}, "OK", ""},
        {"pkl", "cities_pickle.bin", {{"", "(3, 2)"}}, "OK", ""},
        {"xpt", "scores.xpt", {{"", "(3, 2)"}}, "OK", ""},
        {"sas", "scores.sas", {{"", "(3, 2)"}}, "OK", ""},
        {"sas7bdat", "scores.xpt", {{"", "(3, 2)"}}, "OK", ""},
        {"table", "cities_tab.tsv", {{"", "(3, 2)"}}, "OK", ""},
        {"fwf", "fixed.txt", {{"", "(4, 2)"}}, "OK", ""},
        {"sqlite3", "db.sqlite", {{"---cities", "(3, 2)"}, {"---we\"ird na-me", "(4, 2)"}, {"---x---y", "(2, 2)"}},
         "OK_OpenFiles", ""},
        {"sqlite", "db.sqlite", {{"---cities", "(3, 2)"}, {"---we\"ird na-me", "(4, 2)"}, {"---x---y", "(2, 2)"}},
         "OK_OpenFiles", ""},
        {"sql", "db.sqlite", {{"---cities", "(3, 2)"}, {"---we\"ird na-me", "(4, 2)"}, {"---x---y", "(2, 2)"}},
         "OK_OpenFiles", ""},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type + " " + c.file + " " + c.overrides);
        // Several rows open the same fixture. A frame left from an earlier row would show up in
        // registered(), and a text path that is still registered would be answered without being
        // read.
        eng().dataframe_dicts.clear();
        const std::string path = file(c.file);
        py::dict params = settings(c.type);
        if (!c.overrides.empty()) {
            py::dict scope;
            // The scope holds a reference to the same dict, so the update run in Python changes
            // params itself.
            scope["p"] = params;
            pyhost::run("p.update(" + c.overrides + ")", "exec", scope, scope);
        }
        PyResult r = open(path, params);
        // A wrong kind ends the whole test, not just this row, because the lookups below depend on
        // the keys that this kind of result has.
        ASSERT_EQ(pyresult::kind(r), c.kind) << pyhost::repr(r);
        std::vector<std::string> expected;
        for (const auto& [suffix, shape] : c.frames) {
            expected.push_back(path + suffix);
            ASSERT_TRUE(has(path + suffix)) << path + suffix;
            // The loop variable shape hides the fixture's method of that name, hence the explicit
            // this->.
            EXPECT_EQ(this->shape(path + suffix), shape) << suffix;
        }
        // Comparing the full list also catches an additional frame or a different order, which the
        // lookups by name above would miss.
        EXPECT_EQ(registered(), expected);
        if (c.kind == "OK") {
            EXPECT_EQ(pyresult::infoName(r), path);
        } else {
            // The names in the order read; status and info keyed by them, info
            // holding the registered frames themselves.
            py::list names;
            // The expected names become a Python list so that both sides are quoted by Python's
            // own rules, which matters for a name like we"ird na-me.
            for (const std::string& name : expected) names.append(name);
            EXPECT_EQ(pyhost::repr(r["open_filenames"]), pyhost::repr(names));
            for (const std::string& name : expected) {
                EXPECT_EQ(py::str(r["status"][py::str(name)]).cast<std::string>(),
                          "打开文件操作成功，文件名为：" + name + "\n");
                // This compares identity, not content: an equal copy of the frame would fail.
                EXPECT_TRUE(py::object(r["info"][py::str(name)]).is(frame(name)));
            }
        }
    }
}

TEST_F(OpenTypes, StatusTextsOfOneFrame) {
    // Text files: the reader's three lines, with the encoding as detected.
    const std::string csv = file("cities_gbk.csv");
    PyResult r = open(csv, settings("csv"));
    // Comparing the repr of the whole dict fixes the order of the keys as well, and rules out any
    // further key.
    EXPECT_EQ(pyhost::repr(r),
              pyhost::repr(py::dict(py::arg("result") = "OK",
                                    py::arg("status") = "打开文件操作成功，文件名为：" + csv +
                                                        "\n文件编码为：gb18030\n警告行数为：0\n",
                                    py::arg("info") = csv)));
    // The shape would be the same with garbled text, so the decoded column name and cells are
    // checked too.
    EXPECT_EQ(pyhost::str(frame(csv).attr("城市").attr("tolist")()), "['北京', '上海', '广州']");

    // Other types: one line, and a trace line with the shape on standard output.
    const std::string json = file("cities.json");
    // The capture has to exist before the call, since the trace line is printed while the file is
    // being opened.
    GetPrint capture;
    r = eng().OpenDataFiles(json, settings("json", py::str("utf-8")));
    const std::string printed = capture.getOutText();
    EXPECT_EQ(pyhost::repr(r), pyhost::repr(py::dict(py::arg("result") = "OK",
                                                     py::arg("status") = "打开文件操作成功，文件名为：" + json + "\n",
                                                     py::arg("info") = json)));
    EXPECT_EQ(printed, json + " (3, 2)\n");
}

TEST_F(OpenTypes, ValuesSurviveTheReaders) {
    struct Row {
        std::string type, file, expr, value;
    };
    // The values are compared as Python prints them, so number types count: POP must print as 12,
    // not 12.0, and SCORE as 2.0, not 2. The order of the columns in to_dict counts as well.
    const std::vector<Row> rows = {
        {"csv", "cities_crlf.csv", "df['人口'].tolist()", "[2189, 2487, 1868]"},
        {"xls", "book.xls", "df['城市'].tolist()", "['北京', '上海', '广州']"},
        {"dbf", "people.dbf", "df.to_dict('list')", "{'NAME': ['ann', 'bob'], 'CITY': ['paris', 'rome'], 'POP': [12, 7]}"},
        {"h5", "fixed.h5", "df['城市'].tolist()", "['北京', '上海', '广州']"},
        {"xpt", "scores.xpt", "df.to_dict('list')", "{'SCORE': [1.5, 2.0, 3.25], 'NAME': ['ann', 'bob', 'cy']}"},
        {"fwf", "fixed.txt", "df['score'].tolist()", "[1.5, 2.0, 3.25, 4.0]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        eng().dataframe_dicts.clear();
        const std::string path = file(row.file);
        PyResult r = open(path, settings(row.type));
        // An "Exception" result carries no info, so the lookup on the next line could not work.
        ASSERT_NE(pyresult::kind(r), "Exception") << pyhost::repr(r);
        // A single frame is registered under the path. For several frames the first name read is
        // used, which for book.xls is the path followed by "---one".
        py::object df = pyresult::kind(r) == "OK" ? frame(path) : py::object(r["info"][r["open_filenames"][py::int_(0)]]);
        py::dict scope;
        scope["df"] = df;
        EXPECT_EQ(pyhost::str(pyhost::run(row.expr, "eval", scope, scope)), row.value);
    }
}

TEST_F(OpenTypes, TypesWhoseLibraryIsMissingNameIt) {
    struct Row {
        std::string type, library;
    };
    // The expectations hold only where neither library is installed. The fixture is plain CSV, so
    // the missing library must be reported ahead of any complaint about the content.
    const std::vector<Row> rows = {{"orc", "pyarrow"}, {"gbq", "pandas-gbq"}};
    const std::string path = file("cities.csv");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        py::dict params = settings(row.type);
        PyResult r = open(path, params);
        EXPECT_EQ(pyresult::kind(r), "Exception");
        EXPECT_NE(pyresult::status(r).find("needs the Python library " + row.library + ", which is not installed"),
                  std::string::npos)
            << pyresult::status(r);
        EXPECT_TRUE(registered().empty());
        // Detection ran (the type does not matter), but the caller's map is unchanged.
        EXPECT_EQ(py::str(params["encoding"]).cast<std::string>(), "auto_select");
    }
}

}  // namespace
