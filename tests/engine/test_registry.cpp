// The engine as a single instance, its frame registry, the accessors, closing
// and the operations that are not offered yet.
#include "engine_fixture.h"
#include "mainprogram/controller.h"

namespace {

class Registry : public EngineTest {};

TEST_F(Registry, StoreReplaceRenameRelease) {
    CsvPandas& e = eng();
    py::object a = put("a.csv", "pd.DataFrame({'x': [1, 2]})");
    put("b.csv", "pd.DataFrame({'y': [3]})");
    EXPECT_TRUE(e.GetDataFrameFromDicts("a.csv").is(a));
    EXPECT_TRUE(e.GetDataFrameFromDicts("nofile").is_none());
    EXPECT_TRUE(e.GetPrintText_DataFrameFromDicts("nofile").is_none());

    // Re-keying to its own name or onto a name in use changes nothing.
    EXPECT_FALSE(e.ModifyDataFrameKeyFromDict("a.csv", "a.csv"));
    EXPECT_FALSE(e.ModifyDataFrameKeyFromDict("a.csv", "b.csv"));
    EXPECT_FALSE(e.ModifyDataFrameKeyFromDict("nofile", "c.csv"));
    EXPECT_EQ(pyhost::repr(py::list(e.dataframe_dicts)), "['a.csv', 'b.csv']");
    // A re-keyed frame moves to the end, under its new name only.
    EXPECT_TRUE(e.ModifyDataFrameKeyFromDict("a.csv", "新名.csv"));
    EXPECT_TRUE(e.GetDataFrameFromDicts("a.csv").is_none());
    EXPECT_TRUE(e.GetDataFrameFromDicts("新名.csv").is(a));
    EXPECT_EQ(pyhost::repr(py::list(e.dataframe_dicts)), "['b.csv', '新名.csv']");

    // Releasing an unknown name is silent.
    e.ReleaseDataFrameFromDicts("nofile");
    e.ReleaseDataFrameFromDicts("b.csv");
    EXPECT_EQ(pyhost::repr(py::list(e.dataframe_dicts)), "['新名.csv']");
}

TEST_F(Registry, CommandsSeeTheSameRegistry) {
    put("a.csv", "pd.DataFrame({'x': [1, 2]})");
    py::object self = eng().pySelf();
    EXPECT_TRUE(py::object(self.attr("dataframe_dicts")).is(eng().dataframe_dicts));
    // A frame stored by a command is seen by the engine, and the other way round.
    py::dict p;
    p["c_str"] = "self.dataframe_dicts['made.csv'] = self.GetDataFrameFromDicts(filename) * 2";
    p["key_replace"] = "df";
    p["run_type"] = "exec";
    EXPECT_EQ(pyresult::kind(eng().runCommand("a.csv", p)), "OK_Command");
    EXPECT_EQ(pyhost::str(py::list(eng().getColumns("made.csv"))), "['x']");
    EXPECT_EQ(pyhost::str(eng().GetDataFrameFromDicts("made.csv").attr("x").attr("tolist")()), "[2, 4]");
    // The registry itself cannot be swapped for another object.
    p["c_str"] = "self.dataframe_dicts = {}";
    PyResult r = eng().runCommand("a.csv", p);
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(py::len(eng().dataframe_dicts), 2u);
}

TEST_F(Registry, CloseAnswersOkAlsoForAnUnknownName) {
    put("a.csv", "pd.DataFrame({'x': [1]})");
    for (int i = 0; i < 2; ++i) {
        PyResult r = eng().CloseCsv("a.csv", py::dict());
        EXPECT_EQ(pyhost::repr(r), "{'result': 'OK', 'info': 'a.csv', 'status': 'a.csv'}");
        EXPECT_FALSE(has("a.csv"));
    }
}

TEST_F(Registry, Accessors) {
    put("a.csv", "pd.DataFrame({'名称': ['甲', '乙'], 2: [1.5, 2.5]}, index=[7, 7])");
    put("b.csv", "pd.DataFrame({'n': [1, 2, 3]}, index=[10, 20, 30])");
    EXPECT_EQ(pyhost::repr(eng().getColumns("a.csv")), "['名称', 2]");
    EXPECT_EQ(pyhost::repr(eng().getColumns("nofile")), "[]");
    EXPECT_EQ(pyhost::str(eng().getDtypes("a.csv").attr("to_dict")()),
              "{'名称': dtype('O'), 2: dtype('float64')}");
    EXPECT_TRUE(eng().getDtypes("nofile").is_none());

    py::dict p;
    p["row_number"] = 20;
    EXPECT_EQ(pyhost::str(eng().getLineValue("b.csv", p).attr("to_dict")()), "{'n': 2}");
    p["row_number"] = 1;  // a label the index does not hold (not a position)
    EXPECT_TRUE(eng().getLineValue("b.csv", p).is_none());
    p["row_number"] = 7;  // a repeated label: both rows
    EXPECT_EQ(py::len(eng().getLineValue("a.csv", p)), 2u);
    EXPECT_TRUE(eng().getLineValue("nofile", p).is_none());
    EXPECT_THROW(eng().getLineValue("b.csv", py::dict()), py::error_already_set);
}

TEST_F(Registry, SetUpBindsPandasAndTheDisplayOptions) {
    EXPECT_EQ(eng().check_import_core().rfind("<module 'pandas' from '", 0), 0u) << eng().check_import_core();
    EXPECT_EQ(option("display.unicode.east_asian_width"), "True");
    EXPECT_EQ(option("display.unicode.ambiguous_as_wide"), "True");
    EXPECT_EQ(option("display.width"), "None");
    EXPECT_EQ(option("display.max_rows"), "50");
    EXPECT_EQ(option("display.max_columns"), "50");
    // 50 rows print whole, 60 truncated.
    EXPECT_EQ(pyhost::str(py("pd.DataFrame({'a': range(50)})")).find("..."), std::string::npos);
    EXPECT_NE(pyhost::str(py("pd.DataFrame({'a': range(60)})")).find("[60 rows x 1 columns]"), std::string::npos);
    // Wide characters count as two columns: the values line up under their names.
    EXPECT_EQ(pyhost::str(py("pd.DataFrame({'城市': ['北京', 'A'], 'n': [1, 22]})")),
              "   城市   n\n0  北京   1\n1     A  22");
}

TEST_F(Registry, OneInstanceWhateverTheCoreType) {
    CsvPandas& first = CsvPandas::construct();
    CsvPandas& again = CsvPandas::construct("xorbits");  // not bound: set-up ran already
    EXPECT_EQ(&first, &again);
    EXPECT_FALSE(again.first_time_flag);
    EXPECT_NE(again.check_import_core().find("pandas"), std::string::npos);
    EXPECT_EQ(&GuiPandasDataCreator::createEngine("P"), static_cast<CsvCore*>(&first));
    EXPECT_EQ(&GuiPandasDataCreator::createEngine("Q"), static_cast<CsvCore*>(&first));
}

// An engine derived from the in-memory one gets an instance of its own.
class DerivedEngine : public CsvPandas, public Singleton<DerivedEngine> {
    friend class Singleton<DerivedEngine>;

public:
    using Singleton<DerivedEngine>::instance;
    using Singleton<DerivedEngine>::construct;
    using Singleton<DerivedEngine>::destroy;
    using Singleton<DerivedEngine>::first_time_flag;
    void setUp() {
        ++setups;
        bindCore("pandas");
    }
    int setups = 0;

private:
    DerivedEngine() = default;
};

TEST_F(Registry, DerivedEngineHasItsOwnInstance) {
    DerivedEngine& d = DerivedEngine::construct();
    DerivedEngine::construct();
    EXPECT_EQ(d.setups, 1);
    EXPECT_NE(static_cast<CsvCore*>(&d), static_cast<CsvCore*>(&CsvPandas::instance()));
    d.dataframe_dicts["x"] = py::int_(1);
    EXPECT_FALSE(eng().dataframe_dicts.contains("x"));
    DerivedEngine::destroy();
    EngineTest::SetUp();  // the options as the in-memory engine set them
}

TEST(EngineEnd, DestroyedEngineDropsItsFramesAndItsSelf) {
    CsvPandas& e = CsvPandas::construct();
    py::object self = e.pySelf();
    py::object frame = py::module_::import("pandas").attr("DataFrame")();
    py::object weak = py::module_::import("weakref").attr("ref")(frame);
    e.dataframe_dicts["a.csv"] = frame;
    frame = py::object();
    CsvPandas::destroy();
    EXPECT_TRUE(weak().is_none());  // the frame went with the engine
    // A `self` kept beyond the engine fails cleanly.
    EXPECT_THROW(py::object(self.attr("dataframe_dicts")), py::error_already_set);
    CsvPandas::construct();
}

}  // namespace
