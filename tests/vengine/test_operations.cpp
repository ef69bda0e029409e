// The out-of-core engine's operations on frames: the same rows, columns and
// order as the in-memory engine where both promise the same, and the engine's
// own answers (names of new frames, status texts, failures) where they differ.
#include <functional>

#include "mycore/CsvPandas.h"
#include "vengine_fixture.h"

namespace {

// A small frame with Chinese text, a repeated key, a missing value and a
// column name holding quotes.
constexpr const char* kFixture =
    "pd.DataFrame({'id': [3, 1, 2, 1, 5], 'key': ['乙', '甲', '乙', '甲', '丙'],"
    " 'val': [1.5, None, 2.5, 0.5, 4.0], \"q'\\\"\": [1, 1, 2, 2, 3]})";

}  // namespace

class VaexOperations : public VaexTest {
protected:
    void SetUp() override {
        VaexTest::SetUp();
        CsvPandas& p = CsvPandas::construct();
        p.setgui(&texts_);
        p.dataframe_dicts.clear();
        put("t");
    }
    void TearDown() override {
        CsvPandas::instance().dataframe_dicts.clear();
        VaexTest::TearDown();
    }
    CsvPandas& mem() { return CsvPandas::instance(); }
    // The fixture in both engines under name.
    void put(const std::string& name) {
        mem().dataframe_dicts[py::str(name)] = py(kFixture);
        eng().dataframe_dicts[py::str(name)] = py(std::string("vaex.from_pandas(") + kFixture + ")");
    }
    // A registered frame's cells (columns and rows in order) as a pandas frame.
    static py::object cells(const py::object& f) {
        return py::hasattr(f, "to_pandas_df") ? f.attr("to_pandas_df")() : f;
    }
    // columns and rows (labels left out) as the interpreter prints them
    static std::string rows(const py::object& f) {
        py::object pdf = cells(f).attr("reset_index")(py::arg("drop") = true);
        return pyhost::repr(pdf.attr("to_dict")("split").attr("__getitem__")("columns")) + " " +
               pyhost::repr(pdf.attr("values").attr("tolist")());
    }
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
        std::function<PyResult(PyCore&)> op;
    };
    auto list = [this](const char* text) { return py(text); };
    const std::vector<Case> cases = {
        {"sort by two columns, descending",
         [&](PyCore& e) {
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
             return e.PivotTable("t", params({{"index", list("['key']")}, {"columns", list("[]")},
                                              {"values", list("['id']")}, {"aggfunc", list("['sum', 'count']")},
                                              {"fill_value", py::none()}, {"margins", py::bool_(true)},
                                              {"dropna", py::bool_(true)}, {"margins_name", py::str("All")}}));
         }},
        {"a typed command making a new frame",
         [&](PyCore& e) {
             return e.runCommand("t", params({{"c_str", py::str("df[df['id'] > 1]")}, {"key_replace", py::str("df")},
                                              {"run_type", py::str("auto")}}));
         }},
    };
    for (const auto& c : cases) {
        put("t");
        PyResult v = c.op(eng());
        PyResult p = c.op(mem());
        ASSERT_EQ(kind(v), kind(p)) << c.what << "\n" << status(v) << "\n" << status(p);
        const std::string name = pyresult::has(v, pyresult::kNewname) ? pyresult::text(v, pyresult::kNewname) : "t";
        EXPECT_EQ(name, pyresult::has(p, pyresult::kNewname) ? pyresult::text(p, pyresult::kNewname) : "t") << c.what;
        EXPECT_EQ(rows(eng().dataframe_dicts[py::str(name)]), rows(mem().dataframe_dicts[py::str(name)])) << c.what;
        // duplicates and pivot tables are pandas frames: their labels agree too
        py::object kept = eng().dataframe_dicts[py::str(name)];
        if (!py::hasattr(kept, "to_pandas_df"))
            EXPECT_EQ(pyhost::repr(kept.attr("index").attr("tolist")()),
                      pyhost::repr(mem().dataframe_dicts[py::str(name)].attr("index").attr("tolist")()))
                << c.what;
    }
}
