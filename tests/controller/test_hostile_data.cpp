// Data files that try to run code through the window: a column name made to
// break out of a tool's command, and a pickle picked with the open dialog's
// defaults. Both go the user's way, with the real engine behind the window.
#include <gtest/gtest.h>

#include <filesystem>

#include "controller_fixture.h"

using namespace ctltest;

namespace {

namespace fs = std::filesystem;

// Runs code with names as its only scope.
void pyrun(const std::string& code, py::dict names) {
    names["__builtins__"] = py::module_::import("builtins");
    pyhost::run(code, "exec", names, names);
}

std::string pyRepr(const std::string& text) { return pyhost::repr(py::str(text)); }

}  // namespace

TEST(HostileData, AColumnNameNeverRunsAsPartOfAToolCommand) {
    AppWindow w;
    RecordingEngine engine;
    UseEngine use{engine};
    Boxes boxes;
    const std::string mark = w.file("ran");
    const std::vector<std::string> labels = {
        ",[\"column_name2\"],__import__(\"os\").system(\"touch " + mark + "\"),",
        "x'],__import__('os').system('touch " + mark + "'),['",
        "\"]),__import__(\"os\").system(\"touch " + mark + "\"),([\"",
        "[\"column_name\"]",
        "[\"column_name1\",\"column_name2\"]",
        "[\"column_name1,column_name2\"]",
        "[:]",
        "\\",
        "'\"",
        "a)(b",
        "{x}",
    };
    py::dict data;
    for (const auto& l : labels) data[py::str(l)] = py::make_tuple("ab", "cd");
    engine.dataframe_dicts[py::str("/d/h.csv")] = py::module_::import("pandas").attr("DataFrame")(data);
    filedatas::construct().savetoFilenameList("/d/h.csv");
    controller().UpdateData("/d/h.csv", pyresult::result(pyresult::make("OK", "opened\n", std::string("/d/h.csv"))));

    w.press(w.buttonLabelled("开列操作"));
    for (const auto& label : labels) {
        engine.calls.clear();
        w.pick(0);
        w.tick(label);
        auto form = onDialog("参数设置-对一列字符串列的英文字符转大写",
                             [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
        w.press(w.buttonLabelled("大写字母"));
        EXPECT_TRUE(form->seen) << label;
        ASSERT_EQ(engine.ops(), std::vector<std::string>{"runCommand"}) << label;
        // the name stands once, as the literal of a one-name list
        py::dict params = pyhost::run(engine.calls[0].params, "eval", py::dict(), py::dict());
        EXPECT_EQ(pyhost::str(params["c_str"]), "df[" + pyRepr(label) + "].apply(lambda x:x.upper())") << label;
        // and the tool did its work on that column
        py::dict l;
        l["df"] = pyvalues::object(controller().mycsv->frameOf("/d/h.csv"));
        EXPECT_EQ(pyhost::str(pyhost::run("list(df.get('Series_Result', []))", "eval", l, l)), "['AB', 'CD']")
            << label;
        EXPECT_FALSE(fs::exists(mark)) << label;
        fs::remove(mark);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(HostileData, APickleOpensOnlyWhenItsTypeIsChosen) {
    AppWindow w;
    Boxes boxes;
    Pickers pickers;
    // Pickles that make a folder when they are loaded, under the names a
    // pickle goes by, and a plain frame's pickle.
    const std::string made = w.file("made");
    py::dict l;
    l["d"] = w.dir();
    l["made"] = made;
    pyrun("import os, pickle, pandas as pd\n"
          "class Load:\n"
          "    def __reduce__(self):\n"
          "        return (os.mkdir, (made,))\n"
          "for name in ('evil.pkl', 'EVIL.PKL', 'evil.pickle'):\n"
          "    with open(os.path.join(d, name), 'wb') as f:\n"
          "        pickle.dump(Load(), f)\n"
          "pd.DataFrame({'k': [1, 2]}).to_pickle(os.path.join(d, 'frame.pkl'))\n",
          l);

    // the dialog's defaults: the automatic type loads none of them
    pickers.answers = {{w.file("evil.pkl"), w.file("EVIL.PKL"), w.file("evil.pickle"), w.file("frame.pkl")}};
    auto settings = onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    w.press(w.gui().top_open_button);
    ASSERT_TRUE(settings->seen);
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(w.rows().empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string& message = boxes.shown[0].message;
    for (const char* name : {"evil.pkl", "EVIL.PKL", "frame.pkl"})
        EXPECT_NE(message.find(w.file(name) + "错误，信息:\nA pickle file can run code when it is opened"),
                  std::string::npos)
            << name << "\n" << message;

    // the type pkl chosen: the pickle opens
    pickers.answers = {{w.file("frame.pkl")}};
    settings = onDialog("文件参数", [](const std::string& top) {
        setText(widgets(top, "TCombobox").at(0), "pkl");
        tcl().call({button(top, "确定"), "invoke"});
    });
    w.press(w.gui().top_open_button);
    ASSERT_TRUE(settings->seen);
    EXPECT_EQ(w.rows(), std::vector<std::string>{"frame.pkl"});
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(fs::exists(made));
}
