// The out-of-core engine's operations on frames: the same rows, columns and
// order as the in-memory engine where both promise the same, and the engine's
// own answers (names of new frames, status texts, failures) where they differ.
#include <functional>

#include "mainprogram/toolcommand.h"
#include "mycore/CsvPandas.h"
#include "myutil/default_catalogues.h"
#include "vengine_fixture.h"

// A namespace of its own: the test program is compiled as one unit.
namespace operations_test {

namespace {

// A small frame with Chinese text, a repeated key, a missing value and a
// column name holding quotes.
constexpr const char* kFixture =
    "pd.DataFrame({'id': [3, 1, 2, 1, 5], 'key': ['乙', '甲', '乙', '甲', '丙'],"
    " 'val': [1.5, None, 2.5, 0.5, 4.0], \"q'\\\"\": [1, 1, 2, 2, 3]})";

}  // namespace

// Keeps the same small frame "t" in the out-of-core engine and in the in-memory one, so that one
// operation can be run on both and the results compared as text.
class VaexOperations : public VaexTest {
protected:
    void SetUp() override {
        VaexTest::SetUp();
        CsvPandas& p = CsvPandas::construct();
        p.setgui(&texts_);
        // The in-memory engine is not part of the fixture object, so frames from an earlier test
        // could still be in it.
        p.dataframe_dicts.clear();
        put("t");
    }
    void TearDown() override {
        // Emptied before the base class takes down what it set up, so that no frame of this test
        // stays behind in the in-memory engine.
        CsvPandas::instance().dataframe_dicts.clear();
        VaexTest::TearDown();
    }
    CsvPandas& mem() { return CsvPandas::instance(); }
    // The fixture in both engines under name.
    void put(const std::string& name) {
        // The fixture expression is evaluated once for each engine, so the two never share a
        // pandas frame and a change made in place by one cannot show in the other.
        mem().dataframe_dicts[py::str(name)] = py(kFixture);
        eng().dataframe_dicts[py::str(name)] = py(std::string("vaex.from_pandas(") + kFixture + ")");
    }
    // A registered frame's cells (columns and rows in order) as a pandas frame.
    static py::object cells(const py::object& f) {
        // Tells the two kinds of frame apart by the method they offer. Some operations of the
        // out-of-core engine leave pandas frames in its registry, and these pass through
        // unchanged.
        return py::hasattr(f, "to_pandas_df") ? f.attr("to_pandas_df")() : f;
    }
    // columns and rows (labels left out) as the interpreter prints them
    static std::string rows(const py::object& f) {
        // Compared as printed text because a missing value is not equal to itself: two nan would
        // fail a comparison by value but print alike. Row labels are dropped here; the tests that
        // care about them compare them separately.
        py::object pdf = cells(f).attr("reset_index")(py::arg("drop") = true);
        return pyhost::repr(pdf.attr("to_dict")("split").attr("__getitem__")("columns")) + " " +
               pyhost::repr(pdf.attr("values").attr("tolist")());
    }
    // The settings of a typed command. key_replace names the word, here df, that stands for the
    // frame inside the command text.
    static py::dict params_of(const std::string& c_str, const std::string& run_type, const std::string& label) {
        py::dict p;
        p["c_str"] = c_str;
        p["key_replace"] = "df";
        p["run_type"] = run_type;
        p["to_filename_extend"] = label;
        return p;
    }
    // Builds the settings from pairs whose values are already Python objects, so a call must
    // choose between py::str, py::bool_ and py::none itself.
    static py::dict params(std::initializer_list<std::pair<const char*, py::object>> items) {
        py::dict p;
        for (const auto& [k, v] : items) p[k] = v;
        return p;
    }
};

// Each operation on the fixture in both engines: the frame it leaves (under the
// name the answer gives, or the source's own) holds the same rows in the same
// order with the same columns.
TEST_F(VaexOperations, SameRowsAsTheInMemoryEngine) {
    struct Case {
        const char* what;
        // Takes the base class, so the very same call runs against either engine.
        std::function<PyResult(PyCore&)> op;
    };
    // Evaluates a Python literal, which keeps lists and dicts readable in the tables below.
    auto list = [this](const char* text) { return py(text); };
    const std::vector<Case> cases = {
        {"sort by two columns, descending",
         [&](PyCore& e) {
             // The two 甲 rows both have id 1, so they tie on both keys and differ only in the
             // other columns. The comparison therefore also covers how ties are ordered.
             return e.SortbyValue("t", params({{"v", list("['key', 'id']")}, {"ascending", py::bool_(false)}}));
         }},
        {"sort ascending with a missing value",
         [&](PyCore& e) { return e.SortbyValue("t", params({{"v", list("['val']")}, {"ascending", py::bool_(true)}})); }},
        {"swap two columns", [&](PyCore& e) { return e.SwapTwoColumns("t", params({{"v", list("['id', 'val']")}})); }},
        {"swap a column with itself", [&](PyCore& e) { return e.SwapTwoColumns("t", params({{"v", list("['id', 'id']")}})); }},
        {"delete columns", [&](PyCore& e) { return e.DelColumns("t", params({{"v", list("['val', 'key']")}})); }},
        {"rename", [&](PyCore& e) { return e.RenameColumns("t", params({{"name_dicts", list("{'id': '编号', 'key': 'k'}")}})); }},
        {"select rows by a condition",
         [&](PyCore& e) { return e.Select("t", params({{"c_str", py::str("df['id'] >= 2")}, {"key_replace", py::str("df")}})); }},
        {"select on text", [&](PyCore& e) {
             // Keeps the second and fourth rows, one of which has the missing val.
             return e.Select("t", params({{"c_str", py::str("df['key'] == '甲'")}, {"key_replace", py::str("df")}}));
         }},
        {"columns in a chosen order",
         [&](PyCore& e) { return e.PandasColumnsSelectedOut("t", params({{"columns", list("['val', \"q'\\\"\"]")}})); }},
        {"drop duplicates, keep first",
         [&](PyCore& e) { return e.Drop_Duplicates("t", params({{"subset", list("['key']")}, {"keep", py::str("first")}})); }},
        {"drop duplicates, keep last",
         [&](PyCore& e) { return e.Drop_Duplicates("t", params({{"subset", list("['key']")}, {"keep", py::str("last")}})); }},
        {"drop duplicates, keep none, two columns",
         [&](PyCore& e) {
             // The pairs of key and q'" are all different (乙 1, 甲 1, 乙 2, 甲 2, 丙 3), so nothing is
             // a duplicate and all five rows must stay. The quotes in the second name also test
             // how names are put into the query.
             return e.Drop_Duplicates("t", params({{"subset", list("['key', \"q'\\\"\"]")}, {"keep", py::bool_(false)}}));
         }},
        {"drop duplicates over all columns",
         [&](PyCore& e) { return e.Drop_Duplicates("t", params({{"subset", list("[]")}, {"keep", py::str("first")}})); }},
        {"find duplicates, keep first",
         [&](PyCore& e) { return e.Find_Duplicated("t", params({{"subset", list("['key']")}, {"keep", py::str("first")}})); }},
        {"find duplicates, keep none",
         [&](PyCore& e) { return e.Find_Duplicated("t", params({{"subset", list("['key']")}, {"keep", py::bool_(false)}})); }},
        {"pivot table with margins",
         [&](PyCore& e) {
             // By key the ids sum to 5 for 丙, 5 for 乙 and 2 for 甲, with counts 1, 2 and 2; the
             // margin row All holds 12 and 5.
             return e.PivotTable("t", params({{"index", list("['key']")}, {"columns", list("[]")},
                                              {"values", list("['id']")}, {"aggfunc", list("['sum', 'count']")},
                                              {"fill_value", py::none()}, {"margins", py::bool_(true)},
                                              {"dropna", py::bool_(true)}, {"margins_name", py::str("All")}}));
         }},
        {"a typed command making a new frame",
         [&](PyCore& e) {
             // The command is an expression that yields a frame, so its result is looked up under
             // the name the answer gives. The ids 3, 2 and 5 pass the condition.
             return e.runCommand("t", params({{"c_str", py::str("df[df['id'] > 1]")}, {"key_replace", py::str("df")},
                                              {"run_type", py::str("auto")}}));
         }},
    };
    for (const auto& c : cases) {
        // Sorting, renaming and deleting change "t" itself, so each case needs a new copy in both
        // engines.
        put("t");
        PyResult v = c.op(eng());
        PyResult p = c.op(mem());
        ASSERT_EQ(kind(v), kind(p)) << c.what << "\n" << status(v) << "\n" << status(p);
        // An answer without a new name means that the source frame was changed, so the result is
        // found under "t".
        const std::string name = pyresult::has(v, pyresult::kNewname) ? pyresult::text(v, pyresult::kNewname) : "t";
        EXPECT_EQ(name, pyresult::has(p, pyresult::kNewname) ? pyresult::text(p, pyresult::kNewname) : "t") << c.what;
        EXPECT_EQ(rows(eng().dataframe_dicts[py::str(name)]), rows(mem().dataframe_dicts[py::str(name)])) << c.what;
        // duplicates and pivot tables are pandas frames: their labels agree too
        py::object kept = eng().dataframe_dicts[py::str(name)];
        // Frames with to_pandas_df have no row labels to compare, so this applies only where the
        // engine kept a pandas frame.
        if (!py::hasattr(kept, "to_pandas_df")) {
            EXPECT_EQ(pyhost::repr(kept.attr("index").attr("tolist")()),
                      pyhost::repr(mem().dataframe_dicts[py::str(name)].attr("index").attr("tolist")()))
                << c.what;
        }
    }
}

// Duplicates of a selection are labelled by their positions in it.
TEST_F(VaexOperations, DuplicatesOfASelectionAreLabelledByPosition) {
    // Leaves the ids 3, 2 and 5 with the keys 乙, 乙 and 丙. They stood at 0, 2 and 4 in "t" and are
    // at 0, 1 and 2 in the selection.
    eng().Select("t", params({{"c_str", py::str("df['id'] >= 2")}, {"key_replace", py::str("df")}}));
    for (const char* keep : {"first", "last"}) {
        // The answer of one operation is the source of the next, so the suffixes add up: t,
        // t(Select), t(Select)(Drop_Duplicates).
        PyResult r = eng().Drop_Duplicates("t(Select)", params({{"subset", py("['key']")}, {"keep", py::str(keep)}}));
        ASSERT_EQ(kind(r), "OK") << status(r);
        py::object kept = frame("t(Select)(Drop_Duplicates)");
        // 乙 occurs at 0 and 1, so "first" keeps 0 and "last" keeps 1, while 丙 at 2 stays in both.
        // Labels carried over from the source would read [0, 4] for "first".
        EXPECT_EQ(pyhost::repr(py::make_tuple(kept.attr("index").attr("tolist")(), kept["id"].attr("tolist")())),
                  std::string(keep) == "first" ? "([0, 2], [3, 5])" : "([1, 2], [2, 5])")
            << keep;
    }
    PyResult r = eng().Find_Duplicated("t(Select)", params({{"subset", py("['key']")}, {"keep", py::bool_(false)}}));
    ASSERT_EQ(kind(r), "OK") << status(r);
    // With keep False each row of a repeated key counts as a duplicate, so both 乙 rows are listed
    // and 丙 is not.
    EXPECT_EQ(pyhost::repr(frame("t(Select)(Duplicated)").attr("index").attr("tolist")()), "[0, 1]");
}

// Every answer as the user reads it: the kind, the new frame's name and the
// status text, on the fixture in Chinese.
TEST_F(VaexOperations, AnswersReadAsGiven) {
    // Unlike the table above, op takes no engine: these texts and names are checked for the
    // out-of-core engine alone.
    struct Case {
        const char* what;
        std::function<PyResult()> op;
        const char* kind;
        const char* newname;  // "" for none
        std::string status;
    };
    auto list = [this](const char* text) { return py(text); };
    // Statuses are compared whole, including how settings are printed: "mean()" comes back as
    // mean, an empty subset as None, and a condition with df already replaced by the registry
    // expression. The concatenation text lists index 1 before index 0, since the last frame goes
    // first.
    const std::vector<Case> cases = {
        {"delete", [&] { return eng().DelColumns("t", params({{"v", list("['val']")}})); }, "OK", "",
         "删除列操作成功，删除关键字为：['val']\n"},
        {"swap three names", [&] { return eng().SwapTwoColumns("t", params({{"v", list("['id', 'val', 'key']")}})); },
         "OK", "", "交换操作成功，交换关键字为：['id', 'val', 'key']\n"},
        {"rename nothing", [&] { return eng().RenameColumns("t", params({{"name_dicts", list("{}")}})); }, "OK", "",
         "修改列名操作成功，修改关键字为：{}\n"},
        {"sort", [&] { return eng().SortbyValue("t", params({{"v", list("['id']")}, {"ascending", py::bool_(true)}})); },
         "OK", "", "排序操作成功，排序关键字为：['id']\n升降模式为:True\n"},
        {"edit", [&] { return eng().EditRow("t", params({{"row_number", py::int_(1)}, {"row_value_dict", list("{'id': '7'}")}})); },
         "OK", "", "编辑记录操作成功，原序号为（已重新排序）：1\n"},
        {"select", [&] { return eng().Select("t", params({{"c_str", py::str("df.id > 2")}, {"key_replace", py::str("df")}})); },
         "OK", "t(Select)", "条件选取记录操作成功，选取条件为：self.dataframe_dicts[filename_].id > 2\n"},
        {"new column", [&] {
             // Both occurrences of df are replaced, on either side of the assignment. The column
             // is added to "t" itself, so the answer carries no new name.
             return eng().NewColumn("t", params({{"c_str", py::str("df['two'] = df['id'] * 2")}, {"key_replace", py::str("df")}}));
         },
         "OK_Command", "",
         "执行命令操作成功，命令为：self.dataframe_dicts[filename]['two'] = self.dataframe_dicts[filename]['id'] * 2\n"
         "变化请查看源文件，若无赋值命令，则源文件无变化。\n"},
        {"group by", [&] { return eng().GroupbyKeys("t", params({{"v", list("['key', 'id', 'val']")}, {"gtype", py::str("mean()")}})); },
         "OK", "t(GroupBy)", "分组统计操作成功，分组统计关键字为：['key', 'id', 'val']\n分组统计类型为：mean\n"},
        {"group by one column", [&] { return eng().GroupbyKeys("t", params({{"v", list("['key']")}, {"gtype", py::str("sum()")}})); },
         "Exception", "", "t错误，信息:\n请选择两个关键字。"},
        {"join", [&] {
             // The join mode becomes part of the new name, so joins of the same frames in
             // different modes do not overwrite each other.
             return eng().MergeDFs({"t", "u"}, params({{"keys", list("['id', 'id']")}, {"how", py::str("inner")}}));
         },
         "OK", "t(Merge:inner)", "连接操作成功，连接方式为：inner\n连接关键字为：['id', 'id']\n"},
        {"pivot", [&] {
             // The status shows only index, columns, values and aggfunc, separated by bars; the
             // margin and fill settings are not echoed.
             return eng().PivotTable("t", params({{"index", list("['key']")}, {"columns", list("[]")}, {"values", list("['id']")},
                                                  {"aggfunc", list("['sum']")}, {"fill_value", py::none()},
                                                  {"margins", py::bool_(true)}, {"dropna", py::bool_(true)},
                                                  {"margins_name", py::str("All")}}));
         },
         "OK", "t(PivotTable)", "数据透视操作成功，透视参数信息为：['key']|[]|['id']|['sum']\n"},
        {"drop duplicates on all columns",
         [&] { return eng().Drop_Duplicates("t", params({{"subset", list("[]")}, {"keep", py::bool_(false)}})); }, "OK",
         "t(Drop_Duplicates)", "剔除重复操作成功，剔除关键字为：None\n剔除方式为：False\n"},
        {"find duplicates", [&] { return eng().Find_Duplicated("t", params({{"subset", list("['key']")}, {"keep", py::str("last")}})); },
         "OK", "t(Duplicated)", "寻找重复操作成功，寻找关键字为：['key']\n保留方式为：last\n"},
        {"describe nothing", [&] { return eng().RapidDescribe("t", params({{"v", list("[]")}})); }, "Exception", "",
         "请选择需要快速统计的列名（可以多个）！"},
        {"concatenate", [&] { return eng().ConcatDFs({"t", "u"}, params({{"axis", py::int_(0)}})); }, "OK", "t(Concat)",
         "执行命令操作成功，命令为：vaex.concat([self.dataframe_dicts[params_dict['filenames'][1]],"
         "self.dataframe_dicts[params_dict['filenames'][0]],])\n"},
    };
    for (const auto& c : cases) {
        // Both frames are made again for each case, since the delete, rename and new-column cases
        // change "t" in place.
        put("t");
        eng().dataframe_dicts["u"] = py("vaex.from_pandas(pd.DataFrame({'id': [1, 2], 'w': ['x', 'y']}))");
        PyResult r = c.op();
        EXPECT_EQ(kind(r), c.kind) << c.what << "\n" << status(r);
        EXPECT_EQ(status(r), c.status) << c.what;
        // For an answer without a new name the text is expected to be empty, which matches the ""
        // in the table.
        EXPECT_EQ(pyresult::text(r, pyresult::kNewname), c.newname) << c.what;
        // True when the name has a first character, so cases that expect no new frame skip the
        // lookup.
        if (*c.newname) {
            EXPECT_TRUE(has(c.newname)) << c.what;
        }
    }
}

// Each failing call must answer with a status that begins with the name of its frame, leave "t" as
// it was and add nothing to the registry.
TEST_F(VaexOperations, FailuresNameTheFrameAndKeepTheRegistry) {
    struct Case {
        const char* what;
        std::function<PyResult()> op;
        // Only the beginning is fixed here; what follows is the message of the underlying error.
        std::string head;  // the status starts with it
    };
    auto list = [this](const char* text) { return py(text); };
    // The heads differ by operation. Select also quotes the condition after its substitution, a
    // join names both frames on separate lines, and a join given one frame has nothing after the
    // first line break.
    const std::vector<Case> cases = {
        {"swap one name", [&] { return eng().SwapTwoColumns("t", params({{"v", list("['id']")}})); }, "t错误，信息:\n"},
        {"swap an unknown name", [&] { return eng().SwapTwoColumns("t", params({{"v", list("['id', 'zz']")}})); },
         "t错误，信息:\n"},
        {"sort by an unknown name",
         [&] { return eng().SortbyValue("t", params({{"v", list("['zz']")}, {"ascending", py::bool_(true)}})); },
         "t错误，信息:\n"},
        {"delete an unknown name", [&] { return eng().DelColumns("t", params({{"v", list("['zz']")}})); }, "t错误，信息:\n"},
        {"select on a missing column",
         [&] { return eng().Select("t", params({{"c_str", py::str("df['zz'] > 1")}, {"key_replace", py::str("df")}})); },
         "t错误，\n选取条件:\nself.dataframe_dicts[filename_]['zz'] > 1\n信息:\n"},
        {"join on an unknown key",
         [&] { return eng().MergeDFs({"t", "u"}, params({{"keys", list("['id', 'zz']")}, {"how", py::str("left")}})); },
         "t\nu错误，信息:\n"},
        {"join with one frame", [&] { return eng().MergeDFs({"t"}, params({{"keys", list("['id', 'id']")}, {"how", py::str("left")}})); },
         "t\n错误，信息:\n"},
        {"duplicates on an unknown column",
         [&] { return eng().Drop_Duplicates("t", params({{"subset", list("['zz']")}, {"keep", py::str("first")}})); },
         "t错误，信息:\n"},
        {"duplicates with an unknown keep",
         [&] { return eng().Find_Duplicated("t", params({{"subset", list("['id']")}, {"keep", py::str("both")}})); },
         "t错误，信息:\n"},
        {"a row number below 0",
         [&] { return eng().EditRow("t", params({{"row_number", py::int_(-1)}, {"row_value_dict", list("{'id': 1}")}})); },
         "t错误，信息:\n"},
        {"a typed value its column cannot hold",
         [&] { return eng().EditRow("t", params({{"row_number", py::int_(0)}, {"row_value_dict", list("{'id': 'abc'}")}})); },
         "t错误，信息:\n数值与列的类型不符，记录未修改：\n"},
        {"an unknown frame", [&] { return eng().BasicInfo("nope", py::dict()); }, "nope错误，信息:\n"},
        {"describe a text column",
         [&] { return eng().RapidDescribe("nope", params({{"v", list("['id']")}})); }, "nope错误，信息:\n"},
    };
    for (const auto& c : cases) {
        put("t");
        eng().dataframe_dicts["u"] = py("vaex.from_pandas(pd.DataFrame({'id': [1, 2]}))");
        // Kept as text, not as a reference to the frame, so a change made in place would still be
        // noticed.
        const std::string before = rows(frame("t"));
        PyResult r = c.op();
        EXPECT_EQ(kind(r), "Exception") << c.what;
        EXPECT_EQ(status(r).rfind(c.head, 0), 0u) << c.what << "\n" << status(r);
        // These failures end with a line break, in contrast to those of OpenDataFiles, whose
        // statuses must not.
        EXPECT_EQ(status(r).back(), '\n') << c.what;
        EXPECT_EQ(rows(frame("t")), before) << c.what;
        // Only "t" and "u" may be there: a failed operation must not leave a half-made result
        // under a new name.
        EXPECT_EQ(py::len(eng().dataframe_dicts), 2u) << c.what;
    }
    // pandas frames kept by the duplicates and pivot operations offer no second pass
    put("t");
    // Succeeds and registers a pandas frame as t(Drop_Duplicates); the next call then fails
    // because of the kind of frame it is given.
    eng().Drop_Duplicates("t", params({{"subset", list("[]")}, {"keep", py::str("first")}}));
    EXPECT_EQ(kind(eng().Find_Duplicated("t(Drop_Duplicates)", params({{"subset", list("[]")}, {"keep", py::str("first")}}))),
              "Exception");
}

// A row edit moves the edited row to the end; a number past the end adds a row.
TEST_F(VaexOperations, RowEditsTakeTheRowOutAndAppendTheNewOne) {
    struct Case {
        long long row;
        const char* ids;
    };
    // Row numbers count from 0. Row 0 takes out id 3, row 2 takes out id 2 and row 4 the last row,
    // each with 9 added at the end. At 5, the number of rows, nothing is taken out, and 50 gives
    // the same result without filling the gap.
    const Case cases[] = {{0, "[1, 2, 1, 5, 9]"}, {2, "[3, 1, 1, 5, 9]"}, {4, "[3, 1, 2, 1, 9]"}, {5, "[3, 1, 2, 1, 5, 9]"},
                          {50, "[3, 1, 2, 1, 5, 9]"}};
    for (const auto& c : cases) {
        put("t");
        // The values are texts, as typed by a user, so the engine has to convert them to the types
        // of the columns.
        PyResult r = eng().EditRow("t", params({{"row_number", py::int_(c.row)},
                                               {"row_value_dict", py("{'id': '9', 'key': '新', 'val': '', 'q\\'\"': '4'}")}}));
        ASSERT_EQ(kind(r), "OK") << status(r);
        EXPECT_EQ(pyhost::repr(frame("t")["id"].attr("tolist")()), c.ids) << c.row;
        // typed texts took their columns' types; an empty text is a missing value
        EXPECT_EQ(pyhost::repr(py::list(frame("t").attr("dtypes"))), "['int64', 'string', 'float64', 'int64']");
        // Index -1 reads the last row, which must be the new one whichever row was taken out.
        EXPECT_EQ(pyhost::repr(frame("t")[py::int_(-1)]), "[9, '新', nan, 4]") << c.row;
    }
    // one row, replaced
    eng().dataframe_dicts["one"] = py("vaex.from_pandas(pd.DataFrame({'a': [1]}))");
    // Taking out the only row leaves nothing to append to, so the new row alone has to make up the
    // frame.
    eng().EditRow("one", params({{"row_number", py::int_(0)}, {"row_value_dict", py("{'a': '2'}")}}));
    EXPECT_EQ(pyhost::repr(frame("one")["a"].attr("tolist")()), "[2]");
}

// Checks group totals, row order and missing values of frames built from several others. The id 2
// is repeated in "u" so that a join has a row with two matches.
TEST_F(VaexOperations, GroupingConcatenationAndJoins) {
    eng().dataframe_dicts["u"] = py("vaex.from_pandas(pd.DataFrame({'id': [1, 2, 2], 'w': ['x', 'y', 'z']}))");
    // group by the key, the first aggregated column only; names with quotes are bound values
    eng().GroupbyKeys("t", params({{"v", py("['key', \"q'\\\"\"]")}, {"gtype", py::str("sum()")}}));
    // q'" adds up to 3 for each key: 3 alone for 丙, and 1 + 2 for both 乙 and 甲. The groups come
    // sorted by key in code point order, which puts 丙 first.
    EXPECT_EQ(rows(frame("t(GroupBy)")), "['key', 'q\\'\"'] [['丙', 3], ['乙', 3], ['甲', 3]]");
    // rows: the last frame first
    PyResult r = eng().ConcatDFs({"u", "t"}, params({{"axis", py::int_(0)}}));
    ASSERT_EQ(kind(r), "OK") << status(r);
    // The five ids of "t" come before the three of "u", though "u" is named first and gives the
    // result its name.
    EXPECT_EQ(pyhost::repr(frame("u(Concat)")["id"].attr("tolist")()), "[3, 1, 2, 1, 5, 1, 2, 2]");
    // side by side: names must differ
    eng().dataframe_dicts["v"] = py("vaex.from_pandas(pd.DataFrame({'a': [7]}))");
    r = eng().ConcatDFs({"u", "v"}, params({{"axis", py::int_(1)}}));
    ASSERT_EQ(kind(r), "OK") << status(r);
    // "v" has one row against three in "u", so a is filled up with missing values and its 7
    // becomes 7.0. The result replaces the u(Concat) made above.
    EXPECT_EQ(rows(frame("u(Concat)")), "['id', 'w', 'a'] [[1, 'x', 7.0], [2, 'y', nan], [2, 'z', nan]]");
    // Both frames have a column id, so they cannot be put side by side.
    EXPECT_EQ(kind(eng().ConcatDFs({"u", "t"}, params({{"axis", py::int_(1)}}))), "Exception");
    // one frame: its own entry under the new name
    EXPECT_EQ(kind(eng().ConcatDFs({"v"}, params({{"axis", py::int_(1)}}))), "OK");
    // Nothing needs filling for a single frame, so the value stays the integer 7.
    EXPECT_EQ(rows(frame("v(Concat)")), "['a'] [[7]]");
    // a join keeps the left frame's rows in order, each match once
    r = eng().MergeDFs({"t", "u"}, params({{"keys", py("['id', 'id']")}, {"how", py::str("left")}}));
    ASSERT_EQ(kind(r), "OK") << status(r);
    // For the ids 3, 1, 2, 1, 5 of "t": 3 and 5 have no match and give None, each 1 gives x, and 2
    // matches two rows and gives y and z. Five rows become six.
    EXPECT_EQ(pyhost::repr(frame("t(Merge:left)")["w"].attr("tolist")()), "[None, 'x', 'y', 'z', 'x', None]");
}

TEST_F(VaexOperations, BasicInfoAndQuickStatistics) {
    PyResult r = eng().BasicInfo("t", py::dict());
    EXPECT_EQ(kind(r), "OK_Status");
    // The beginning is checked exactly: five rows, four columns, then the types in column order,
    // starting with id.
    EXPECT_EQ(status(r).rfind("基本信息操作成功，信息为：\n\n（行数，列数）为：\n(5, 4)\n\n数据类型为：\nid", 0), 0u) << status(r);
    EXPECT_NE(status(r).find("string"), std::string::npos);
    eng().dataframe_dicts["empty"] = py("vaex.from_pandas(pd.DataFrame({'a': []}))");
    // A frame without rows must still report its one column.
    EXPECT_NE(status(eng().BasicInfo("empty", py::dict())).find("(0, 1)"), std::string::npos);

    // The second pass finds t(Describe) already registered and must succeed all the same.
    for (int pass = 0; pass < 2; ++pass) {
        r = eng().RapidDescribe("t", params({{"v", py("['val', 'id']")}}));
        ASSERT_EQ(kind(r), "OK") << status(r);
    }
    py::object summary = frame("t(Describe)");
    // The summary's columns follow the order of the request, not the order in the frame.
    EXPECT_EQ(pyhost::repr(summary.attr("columns").attr("tolist")()), "['val', 'id']");
    // In order: count, mean, standard deviation, minimum, maximum. The missing value is left out,
    // so the count is 4 and the mean 8.5 / 4 = 2.125. The deviation is pandas' sample one (divisor
    // n - 1), and since the texts are compared it must agree to the last printed digit.
    EXPECT_EQ(pyhost::repr(summary["val"].attr("tolist")()), pyhost::repr(py("[4, 2.125, pd.Series([1.5, 2.5, 0.5, 4.0]).std(), 0.5, 4.0]")));
    EXPECT_EQ(status(r).rfind("快速统计操作成功，快速统计结果（总个数、均值、标准差、最小值、最大值）为：\n", 0), 0u);
    // describing a summary again names it twice
    EXPECT_EQ(kind(eng().RapidDescribe("t(Describe)", params({{"v", py("['val']")}}))), "OK");
    EXPECT_TRUE(has("t(Describe)(Describe)"));
}

// The plots bin in DuckDB; the names reach the command only as bound values.
TEST_F(VaexOperations, PlotsCountTheValuesOfTheNamedColumns) {
    run("counts = vaex._bin_counts([vaex.from_pandas(pd.DataFrame({'x': [0.0, 1.0, 2.0, 3.0, None]}))['x']], 2)");
    // The range 0 to 3 splits at 1.5: 0 and 1 fall in the first bin, 2 and 3 in the second. The
    // largest value, lying on the upper limit, counts in the last bin, and the missing value is in
    // neither.
    EXPECT_EQ(pyhost::repr(py("counts['counts'], counts['limits']")), "([2, 2], [(0.0, 3.0)])");
    run("f = vaex.from_pandas(pd.DataFrame({'x': [1, 1, 2], 'y': [5.0, 5.0, 6.0]}))");
    // The first index is the bin of x and the second that of y: (1, 5) occurs twice in the low
    // corner and (2, 6) once in the high one.
    EXPECT_EQ(pyhost::repr(py("vaex._bin_counts([f['x'], f['y']], 2)['counts']")), "[[2, 0], [0, 1]]");

    // The column name holds both kinds of quotes, so it would break the command if it were pasted
    // into the text.
    PyResult r = eng().Plot1d("t", params({{"key", py("\"q'\\\"\"")}, {"show", py::bool_(false)}}));
    EXPECT_EQ(kind(r), "OK_Status") << status(r);
    // The command shows params_dict['key'] where the name would stand, which is how a name with
    // quotes gets through.
    EXPECT_NE(status(r).find("命令:\nself.dataframe_dicts[filename].viz.histogram(self.dataframe_dicts[filename]"
                             "[params_dict['key']], show=False)\n"),
              std::string::npos)
        << status(r);
    EXPECT_NE(status(r).find("Figure("), std::string::npos) << status(r);
    // The column val has a missing value, which must not make the plot fail.
    r = eng().Plot2d("t", params({{"key_1", py::str("id")}, {"key_2", py::str("val")}, {"show", py::bool_(false)}}));
    EXPECT_EQ(kind(r), "OK_Status") << status(r);
    // a text column cannot be plotted; the failure is the command's
    r = eng().Plot1d("t", params({{"key", py::str("key")}, {"show", py::bool_(false)}}));
    EXPECT_EQ(kind(r), "Exception");
    EXPECT_NE(status(r).find("only numbers can be plotted"), std::string::npos) << status(r);
    // pyplot keeps each figure until it is closed, shown or not, so those made here would stay in
    // memory for the tests that follow.
    py::module_::import("matplotlib.pyplot").attr("close")("all");
}

// The column tools every engine offers work on out-of-core frames and fill
// the same column as under the in-memory engine; the other columns stay.
TEST_F(VaexOperations, PatternToolsAndMappingFillTheSameColumn) {
    struct Case {
        const char* what;
        std::function<PyResult(PyCore&)> op;
        const char* column;
    };
    // Builds a new settings dict at each call. As it is called inside op, each engine gets its own
    // dict and cannot see changes the other made to it.
    auto pattern = [&](const char* mode, const char* regex, const char* result) {
        py::dict p = params({{"result_name", py::str(result)}, {"column_name", py::str("key")},
                             {"re_function", py::str(mode)}, {"regex", py::str(regex)}});
        p["regex_replace"] = "X";
        p["replace_type"] = "sub";
        return p;
    };
    // Each case names the column its tool fills. For the pattern tools it is the result name
    // passed in; the fuzzy mapping takes no such name and writes to the fixed column
    // __SimilarStr__.
    const std::vector<Case> cases = {
        {"filter", [&](PyCore& e) { return e.SuperFilter("t", pattern("search", "甲", "hit")); }, "hit"},
        {"extract", [&](PyCore& e) { return e.SuperGet("t", pattern("findall", "[甲乙]", "got")); }, "got"},
        {"replace", [&](PyCore& e) { return e.SuperReplace("t", pattern("replace", "乙", "rep")); }, "rep"},
        {"fuzzy mapping",
         [&](PyCore& e) { return e.SuperMapping("t", params({{"col1", py::str("key")}, {"col2", py::str("key")}})); },
         "__SimilarStr__"},
    };
    for (const auto& c : cases) {
        put("t");
        PyResult r = c.op(eng());
        ASSERT_EQ(kind(r), "OK") << c.what << "\n" << status(r);
        ASSERT_EQ(kind(c.op(mem())), "OK") << c.what;
        // The column is compared by value with the in-memory engine's, so the table needs no
        // expected results of its own.
        EXPECT_EQ(pyhost::repr(frame("t")[py::str(c.column)].attr("tolist")()),
                  pyhost::repr(mem().dataframe_dicts["t"][py::str(c.column)].attr("tolist")()))
            << c.what;
        // The ids in their original order show that the tool neither moved nor dropped rows.
        EXPECT_EQ(pyhost::repr(frame("t")["id"].attr("tolist")()), "[3, 1, 2, 1, 5]") << c.what;
    }
}

// Every catalogue tool that the out-of-core engine offers runs on its frames
// with the values its form starts with: none fails.
TEST_F(VaexOperations, EveryCatalogueToolRuns) {
    // The catalogue is read at run time, so a tool added to it later is covered here without
    // changing the test.
    const ordered_json tools = catalogue::defaultToolsMap();
    int ran = 0;
    for (const auto& [group, entries] : tools.items()) {
        // Entries at the group level that are not objects hold no tools and are passed over.
        if (!entries.is_object()) continue;
        for (const auto& [label, tool] : entries.items()) {
            // A tool is offered to this engine when its Excute_type has a "V" entry; the value of
            // that entry is the run type used below.
            if (!tool.contains("Excute_type") || !tool["Excute_type"].contains("V")) continue;
            const std::string type = tool["Type"].get<std::string>();
            // text tools get the text column, the others a number column
            const std::string command = tool["Command"].get<std::string>();
            // Judged by the command text: .str, .upper( or .lower( mark a tool that works on text.
            // Given the number column val, such a command would fail for a reason that has nothing
            // to do with the tool.
            const bool text = command.find(".str") != std::string::npos || command.find(".upper(") != std::string::npos ||
                              command.find(".lower(") != std::string::npos;
            // A copy, like c_str below, so that filling in the placeholders leaves the catalogue
            // entry untouched.
            ordered_json params = tool["Params"];
            std::string c_str = command;
            // Completes c_str in place; the filled text, not the catalogue's template, is what
            // runs.
            toolcommand::fillPlaceholders(c_str, params, type, text ? "['key']" : "['val']", "1:3");
            // A tool may change the frame it works on, so each one starts from the unchanged
            // fixture.
            put("t");
            py::dict p = params_of(c_str, tool["Excute_type"]["V"].get<std::string>(), label);
            PyResult r = eng().runCommand("t", p);
            // Successful answers come in several kinds, such as OK, OK_Command and OK_Status, so
            // the check is for the absence of failure. It is not fatal, so one run reports each
            // failing tool.
            EXPECT_NE(kind(r), "Exception") << group << "/" << label << "\n" << status(r);
            ++ran;
        }
    }
    // If the filters above skipped all entries, the loop would pass without having tested
    // anything; this makes that case fail.
    EXPECT_GT(ran, 0);
}

}  // namespace operations_test
