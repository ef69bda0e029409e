// Parquet and the parser choice through the window's own widgets, under the
// in-memory and the accelerated engine: a file opened with the parser
// "pyarrow" picked in the open settings, saved as Parquet by its name's
// extension and opened again with every type kept; a frame a Parquet file
// cannot hold is refused and leaves the file as it was.
#include <gtest/gtest.h>

#include <cstdlib>

#include "controller/controller_fixture.h"
#include "mycore/PyValues.h"

using namespace ctltest;

// A namespace of its own: the test program is compiled as one unit.
namespace parquet_window {

namespace {

// The open settings answered with OK after the parser box is set to `parser`.
std::shared_ptr<Expect> openWithParser(const std::string& parser) {
    return onDialog("文件参数", [parser](const std::string& top) {
        bool found = false;
        for (const std::string& box : widgets(top, "TCombobox")) {
            if (box.size() < 9 || box.compare(box.size() - 9, 9, "enginebox") != 0) continue;
            setText(box, parser);
            found = true;
        }
        EXPECT_TRUE(found) << "no parser box";
        tcl().call({button(top, "确定"), "invoke"});
    });
}

py::object frameOf(const std::string& name) { return pyvalues::object(controller().mycsv->frameOf(name)); }

// Empty when a and b hold the same values, dtypes and labels (as plain
// pandas frames); else what differs.
std::string differences(const py::object& a, const py::object& b) {
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    scope["pd"] = py::module_::import("pandas");
    scope["a"] = a;
    scope["b"] = b;
    pyhost::run(R"(
def _diff(a, b):
    a, b = pd.DataFrame(a), pd.DataFrame(b)
    try:
        pd.testing.assert_frame_equal(a, b, check_exact=True)
    except AssertionError as e:
        return str(e)
    return ''
diff = _diff(a, b)
)",
                "exec", scope, scope);
    return py::str(scope["diff"]).cast<std::string>();
}

}  // namespace

TEST(ParquetWindow, OpenedWithTheParallelParserSavedAsParquetAndOpenedAgain) {
    // each engine's frames are of its own library
    const std::pair<const char*, const char*> engines[] = {{"P", "pandas.core.frame"}, {"X", "zerav.xorbits_layer"}};
    for (const auto& [core, library] : engines) {
        SCOPED_TRACE(core);
        auto libraryOf = [](const py::object& frame) {
            return pyhost::str(frame.attr("__class__").attr("__module__"));
        };
        Options o;
        o.core = core;
        AppWindow w(o);
        Boxes boxes;
        Pickers pickers;
        myGUI& g = w.gui();
        testutil::writeFile(w.file("data.csv"),
                            "id,amount,名称,ok,day\n1,1.5,北京,True,2020-01-01\n2,,上海,False,2020-01-02\n"
                            "3,-0.25,😀 emoji,True,\n");
        const std::string csv = w.file("data.csv"), pq = w.file("data.parquet");

        pickers.answers = {{csv}};
        auto settings = openWithParser("pyarrow");
        w.press(g.top_open_button);
        ASSERT_TRUE(settings->seen);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_NE(w.statusText().find("打开文件操作成功"), std::string::npos) << w.statusText();
        ASSERT_FALSE(frameOf(csv).is_none());
        py::object expected = py::module_::import("pandas").attr("read_csv")(csv);
        EXPECT_EQ(differences(frameOf(csv), expected), "");
        EXPECT_EQ(libraryOf(frameOf(csv)), library);

        // saved by the name's extension, then opened with the dialog's defaults
        pickers.answers = {{pq}};
        w.press(g.top_save_button);
        EXPECT_NE(w.statusText().find("保存文件操作成功"), std::string::npos) << w.statusText();
        pickers.answers = {{pq}};
        auto again = onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
        w.press(g.top_open_button);
        ASSERT_TRUE(again->seen);
        EXPECT_EQ(w.rows().front(), "data.parquet");
        ASSERT_FALSE(frameOf(pq).is_none());
        EXPECT_EQ(differences(frameOf(pq), expected), "");
        EXPECT_EQ(libraryOf(frameOf(pq)), library);

        // a column of numbers and texts: refused by name, the file unchanged
        const std::string before = testutil::readFile(pq);
        w.pick(1);
        w.typeCommand("df.assign(mix=[1, 'a', 2.5])");
        w.press(g.command_button);
        ASSERT_EQ(w.rows().front(), "data.csv(Command)");
        pickers.answers = {{pq}};
        w.press(g.top_save_button);
        EXPECT_NE(w.statusText().find("the column 'mix' holds values of several types"), std::string::npos)
            << w.statusText();
        EXPECT_EQ(testutil::readFile(pq), before);

        if (const char* shots = std::getenv("ZERAV_SHOT_DIR")) {
            tcl().update();
            tcl().call({"exec", "/usr/bin/import", "-window", "root",
                        std::string(shots) + "/parquet-window-" + core + ".png"});
        }
    }
}

}  // namespace parquet_window
