// The values that cross between the window and an engine: results, parameter
// maps, column labels and frame handles. The window prints them in log lines
// and the engine reads them as the dicts they stand for, so each must print
// and convert exactly as the interpreter's own value would.
#include "engine_fixture.h"
#include "mycore/PyValues.h"
#include "mycore/requests.h"

TEST_F(EngineTest, ResultsPrintAsTheEnginesDictsDid) {
    put("/d/a.csv", "pd.DataFrame({'x': [1, 2]})");
    struct Case {
        const char* what;
        PyResult made;  // as an engine body makes it
    } cases[] = {
        {"status only", pyresult::exception("/d/a.csv错误\n")},
        {"a frame name", pyresult::make(pyresult::kOK, "ok\n", std::string("/d/a.csv"))},
        {"a frame", pyresult::make(pyresult::kOK, "page\n", get("/d/a.csv"))},
        {"a new frame", pyresult::newFrame("made\n", "/d/a.csv(Command)")},
        {"a split", [] {
             PyResult r = pyresult::make(pyresult::kOK, "split\n", std::string("/d/p_1.csv"));
             r[pyresult::kNewfilename] = "/d/p_1.csv";
             return r;
         }()},
    };
    for (const auto& c : cases) EXPECT_EQ(printed(pyresult::result(c.made)), pyhost::repr(c.made)) << c.what;

    // several frames from one file: per-frame texts and frames, names in order
    py::dict status, info;
    py::list names;
    for (const char* n : {"/d/b.xlsx---S2", "/d/b.xlsx---S1"}) {
        status[n] = std::string("opened ") + n;
        info[n] = get("/d/a.csv");
        names.append(n);
    }
    PyResult many = pyresult::make(pyresult::kOKOpenFiles, "", py::object(info));
    many[pyresult::kStatus] = status;
    many[pyresult::kOpenFilenames] = names;
    const OperationResult r = pyresult::result(many);
    EXPECT_EQ(printed(r), pyhost::repr(many));
    EXPECT_EQ(r.open_filenames, (std::vector<std::string>{"/d/b.xlsx---S2", "/d/b.xlsx---S1"}));
    EXPECT_EQ(r.statusOf("/d/b.xlsx---S1"), "opened /d/b.xlsx---S1");
    const ResultInfo shown = r.infoOf("/d/b.xlsx---S1");
    ASSERT_TRUE(std::holds_alternative<FrameHandle>(shown));
    EXPECT_TRUE(std::get<FrameHandle>(shown).sameFrame(eng().frameOf("/d/a.csv")));
}

TEST_F(EngineTest, KindTextsReadBackAndAnUnknownOneIsAStatus) {
    for (ResultKind k : {ResultKind::OK, ResultKind::OK_Status, ResultKind::OK_Command, ResultKind::OK_OpenFiles,
                         ResultKind::Exception})
        EXPECT_EQ(kindFromText(kindText(k)), k) << kindText(k);
    EXPECT_EQ(kindFromText("Other"), ResultKind::OK_Status);
    EXPECT_EQ(kindFromText("ok"), ResultKind::OK_Status);
}

TEST_F(EngineTest, ParamMapsBecomeTheDictsTheyStandFor) {
    put("/d/a.csv", "pd.DataFrame({'x': [1], 0: [2], ('t', 1): [3]})");
    const ColumnLabels labels = eng().columnLabels("/d/a.csv");
    ASSERT_EQ(labels.size(), 3u);
    ParamMap m{{"none", nullptr},          {"flag", true},   {"n", -3},
               {"wide", WideInt{"123456789012345678901234567890"}},
               {"f", 0.5},                 {"text", "文本"}, {"texts", std::vector<std::string>{"a", "b"}},
               {"labels", labels}};
    m.set("flag", false);  // a key set again keeps its place
    m.set("nested", ParamMap{{"k", 1}});
    const std::string want = "{'none': None, 'flag': False, 'n': -3, 'wide': 123456789012345678901234567890, "
                             "'f': 0.5, 'text': '文本', 'texts': ['a', 'b'], 'labels': ['x', 0, ('t', 1)], "
                             "'nested': {'k': 1}}";
    EXPECT_EQ(printed(m), want);
    // and back: a dict read as a map prints the same
    EXPECT_EQ(printed(pyvalues::paramsFrom(pyvalues::pyParams(m))), want);
    // the labels printed as the interpreter prints their list; their texts as shown
    EXPECT_EQ(printed(labels), "['x', 0, ('t', 1)]");
    EXPECT_EQ(labels[2].text(), "('t', 1)");
}

TEST_F(EngineTest, LabelsCompareAsTheirValues) {
    const ColumnLabel one = pyvalues::label(py::int_(1)), oneFloat = pyvalues::label(py::float_(1.0)),
                      oneText = pyvalues::label(py::str("1"));
    EXPECT_EQ(one, oneFloat);
    EXPECT_NE(one, oneText);
    EXPECT_EQ(oneText.text(), "1");
    EXPECT_EQ(oneText.repr(), "'1'");
}

TEST_F(EngineTest, RequestsGiveTheMapsTheWindowSent) {
    // the maps as the window built them before requests existed
    struct Case {
        const char* what;
        ParamMap got;
        const char* want;
    } cases[] = {
        {"save", [] { SaveRequest r; r.file_type = "csv"; return r.params(); }(),
         "{'file_type': 'csv', 'encoding': 'gbk', 'header': 1, 'index': True, 'segment': ',', 'lineterminator': '\\n'}"},
        {"paging, fields left empty", [] { PagingRequest r; r.show_rows = ParamValue(30); return r.params(); }(),
         "{'show_rows': 30, 'go': 0}"},
        {"command", [] { CommandRequest r; r.c_str = "df.head()"; r.run_type = "auto"; return r.params(); }(),
         "{'c_str': 'df.head()', 'key_replace': 'df', 'run_type': 'auto'}"},
        {"tool", [] { CommandRequest r; r.c_str = "df.T"; r.run_type = "eval"; r.to_filename_extend = "转置";
                      return r.params(); }(),
         "{'c_str': 'df.T', 'key_replace': 'df', 'run_type': 'eval', 'to_filename_extend': '转置'}"},
        {"sort", SortRequest{{}, false}.params(), "{'v': [], 'ascending': False}"},
        {"cut", [] { CutRequest r; r.to_ext = r.ext = "xlsx"; r.encoding = "utf-8"; r.index = ParamValue(1);
                     r.cut = ParamValue(2); return r.params(); }(),
         "{'to_ext': 'xlsx', 'header': 1, 'ext': 'xlsx', 'encoding': 'utf-8', 'index': 1, 'cut': 2, 'cut_key': ''}"},
        {"concatenate", ConcatRequest{{"/d/a.csv", "/d/b.csv"}, 1}.params(), "{'axis': 1}"},
        {"merge",
         MergeRequest{{"/d/a.csv", "/d/b.csv"}, {pyvalues::label(py::str("id")), pyvalues::label(py::str("年"))}, "inner"}
                 .params(),
         "{'keys': ['id', '年'], 'how': 'inner'}"},
        // numbered columns of a file read without field names stay numbers
        {"merge on numbered columns",
         MergeRequest{{"/d/a.csv", "/d/b.csv"}, {pyvalues::label(py::int_(0)), pyvalues::label(py::str("0"))}, "left"}
                 .params(),
         "{'keys': [0, '0'], 'how': 'left'}"},
    };
    for (const auto& c : cases) EXPECT_EQ(printed(c.got), c.want) << c.what;

    // the row and column dialogs' answers as their log lines print them, each
    // against the interpreter's printing of the same dict
    const ColumnLabel zero = pyvalues::label(py::int_(0)), named = pyvalues::label(py::str("名"));
    struct Answer {
        const char* what;
        std::string got;
        const char* dict;
    } answers[] = {
        {"record filter", [] { FilterRequest r; r.c_str = "__df_replace_key__['a'] == \"it's\""; return r.printedAnswer(); }(),
         "{'c_str': \"__df_replace_key__['a'] == \\\"it's\\\"\", 'repalce_key': '__df_replace_key__'}"},
        {"new column", [] { NewColumnRequest r; r.c_str = "x = 1"; r.newcolumnname = "新"; return r.printedAnswer(); }(),
         "{'c_str': 'x = 1', 'repalce_key': '__df_replace_key__', 'newcolumnname': '新'}"},
        {"row edit, a label beyond 64 bits and a numbered column",
         [&] { EditRowRequest r; r.row_number = WideInt{"123456789012345678901234567890"};
               r.row_value_dict = {{zero, "6"}, {named, "a\\b"}}; return r.printedAnswer(); }(),
         "{'row_number': 123456789012345678901234567890, 'row_value_dict': {0: '6', '名': 'a\\\\b'},"
         " 'repalce_key': '__df_replace_key__'}"},
        {"retype", [&] { RetypeRequest r; r.c_str = {"s1", "s2"}; r.column_name = {zero, named};
                         r.column_type = {"字符串", "整数"}; return r.printedAnswer(); }(),
         "{'c_str': ['s1', 's2'], 'repalce_key': '__df_replace_key__', 'column_name': [0, '名'],"
         " 'column_type': ['字符串', '整数']}"},
    };
    for (const auto& a : answers) EXPECT_EQ(a.got, pyhost::repr(py(a.dict))) << a.what;
}

TEST_F(EngineTest, TheInterfaceAnswersValuesAndHandles) {
    put("/d/a.csv", "pd.DataFrame({'x': [3, 1, 2]})");
    CsvCore& core = eng();
    EXPECT_TRUE(core.frameOf("/d/none").empty());
    const OperationResult sorted = core.SortbyValue("/d/a.csv", SortRequest{core.columnLabels("/d/a.csv"), true});
    EXPECT_EQ(sorted.kind, ResultKind::OK) << sorted.status;
    EXPECT_EQ(sorted.infoName(), "/d/a.csv");
    EXPECT_EQ(pyhost::repr(get("/d/a.csv")["x"].attr("tolist")()), "[1, 2, 3]");
    // a page is shown as a frame, not by name
    PagingRequest page;
    page.show_rows = ParamValue(2);
    const OperationResult shown = core.PandasPageShow("/d/a.csv", page);
    ASSERT_EQ(shown.kind, ResultKind::OK) << shown.status;
    ASSERT_TRUE(std::holds_alternative<FrameHandle>(shown.info));
    EXPECT_EQ(py::len(pyvalues::object(std::get<FrameHandle>(shown.info))), 2u);
    // a missing frame is an Exception with the engine's text
    const OperationResult missing = core.DelColumns("/d/none", ColumnsOfRequest{core.columnLabels("/d/a.csv")});
    EXPECT_EQ(missing.kind, ResultKind::Exception);
}
