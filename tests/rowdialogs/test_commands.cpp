// The five commands end to end in the real window: the buttons, the dialogs'
// widgets, the engine and what the window shows afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "controller/controller_fixture.h"

using namespace ctltest;

namespace {

// The full path is the key in the engine's dictionary and in the file list's registry. The
// window's list shows only the last part, so a filtered frame is "/d/a.csv(Select)" to eval() and
// "a.csv(Select)" in rows().
const std::string A = "/d/a.csv";

// One frame a.csv listed and shown: city (text), age (whole numbers), note
// (text with a missing value), row labels 10, 20, 30.
struct OneFrame {
    // The order of these members matters. The engine keeps a pointer to the window's gui and
    // UseEngine refers to the engine, so each is declared after what it depends on and destroyed
    // before it.
    AppWindow w;
    RecordingEngine engine;
    UseEngine use{engine};
    Boxes boxes;
    explicit OneFrame(const Options& o = {}) : w(o) {
        engine.setgui(&w.gui());  // the engine's texts in the window's language
        // The row labels differ from the positions 0, 1, 2 on purpose of the checks: a command
        // that mixes up label and position gives a visibly different result.
        put(A, "pd.DataFrame({'city': ['北京', '上海', '北京'], 'age': [25, 35, 45], 'note': ['x', None, 'z']},"
               " index=[10, 20, 30])");
        show(A);
    }
    // Evaluates a pandas expression and stores the frame straight in the engine's dictionary,
    // replacing one of the same name. The window learns of it only through show().
    void put(const std::string& name, const std::string& expr) {
        py::dict scope;
        scope["__builtins__"] = py::module_::import("builtins");
        scope["pd"] = py::module_::import("pandas");
        engine.dataframe_dicts[py::str(name)] = pyhost::run(expr, "eval", scope, scope);
    }
    // Registers the name first, then reports it to the window as a successful opening. The call
    // record is emptied last, so that a test sees only what its own commands caused.
    void show(const std::string& name) {
        filedatas::construct().savetoFilenameList(name);
        controller().UpdateData(name, opresult::make(ResultKind::OK, "opened\n", name));
        engine.calls.clear();
    }
    // An expression over the frame `f` registered under name.
    std::string eval(const std::string& name, const std::string& expr) {
        // The result comes back as Python's str() text, which fixes how expected values are
        // written: a lone string has no quotes (广州), while strings inside a list or tuple keep
        // theirs ('上海').
        py::dict scope;
        scope["__builtins__"] = py::module_::import("builtins");
        scope["pd"] = py::module_::import("pandas");
        scope["f"] = engine.GetDataFrameFromDicts(name);
        // One dictionary serves as both globals and locals, so that f is also found inside a
        // comprehension such as "[str(f[c].dtype) for c in f.columns]".
        return pyhost::str(pyhost::run(expr, "eval", scope, scope));
    }
    bool hasFrame(const std::string& name) { return engine.dataframe_dicts.contains(py::str(name)); }
};

::testing::AssertionResult heads(const std::string& status, const std::string& line) {
    // rfind with position 0 can match only at the very start, which makes it a prefix test. The
    // line given may therefore be just the beginning of the message.
    if (status.rfind(">>>" + line, 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the status window starts with\n"
                                         << status.substr(0, 300) << "\nnot with\n"
                                         << line;
}

// The toplevels open now with this title.
bool windowTitled(const std::string& title) {
    for (const auto& top : widgets(".", "Toplevel"))
        if (tcl().call({"wm", "title", top}) == title) return true;
    return false;
}

// Tk runs the button's command before invoke returns, so a handler can check the outcome on its
// next line. Tk ignores invoke on a disabled button.
void invoke(const std::string& widget) { tcl().call({widget, "invoke"}); }

// How a dialog is left in the table cases below.
enum class Leave { Ok, Cancel, Close };
// The OK caption is fixed to the Chinese one, so the English test invokes its buttons directly
// instead of coming through here.
void leave(const std::string& top, Leave how, const std::string& cancelCaption = "取消") {
    if (how == Leave::Ok) invoke(button(top, "确定"));
    if (how == Leave::Cancel) invoke(button(top, cancelCaption));
    if (how == Leave::Close) closeByWindowManager(top);
}

}  // namespace

TEST(RowCommands, GuardsOpenNoDialog) {
    OneFrame f;
    // a listed frame the engine does not hold: its types cannot be read
    filedatas::construct().savetoFilenameList("/d/gone.csv");
    // The name listed last stands on top, which makes gone.csv row 0 and a.csv row 1 in the cases
    // below.
    controller().UpdateData("/d/gone.csv", opresult::make(ResultKind::OK_Status, "listed\n"));
    // Two kinds of refusal: the first three commands need column types, which cannot be read for
    // gone.csv. The last two run on a.csv, which is readable, but no column is ticked there.
    struct Case {
        std::string caption;
        int row;  // the file list's row to pick
        std::string status;
    } cases[] = {
        {"筛选记录", 0, "/d/gone.csv获取各列的类型时出错，请检查各列的数据，请删除出错的列！"},
        {"增改一列", 0, "/d/gone.csv获取各列的类型时出错，请检查各列的数据，请删除出错的列！"},
        {"增改一行", 0, "/d/gone.csv获取各列的类型时出错，请检查各列的数据，请删除出错的列！"},
        {"修改列名", 1, "请选择需要修改名称的列名（可以多个）！"},
        {"修改类型", 1, "请选择需要修改类型的列名（可以多个）！"},
    };
    for (const auto& c : cases) {
        f.w.pick(c.row);
        f.w.press(f.w.buttonLabelled(c.caption));
        EXPECT_TRUE(heads(f.w.statusText(), c.status)) << c.caption;
        // Every title is tried for every button, so that a wrong dialog opening is noticed as well
        // as the command's own.
        for (const char* title : {"设置条件", "新列设置", "编辑记录", "修改列名", "修改列类型"})
            EXPECT_FALSE(windowTitled(title)) << c.caption;
    }
    EXPECT_TRUE(f.engine.calls.empty());
}

TEST(RowCommands, FilterMakesAFrameReplacedAndChained) {
    OneFrame f;
    const std::string sel = A + "(Select)";
    // city is 北京 or age above 30: two rows, then one
    auto first = onDialog("设置条件", [](const std::string& top) {
        // Only the value is set in the first row; its column and operator stay as the dialog
        // offers them, city and equals, as the expression in the status text below shows.
        setText(top + ".rows.r0.value", "北京");
        invoke(button(top, "增加条件"));
        setText(top + ".rows.r1.andor", "或者");
        setText(top + ".rows.r1.column", "age");
        setText(top + ".rows.r1.op", "大于");
        setText(top + ".rows.r1.value", "30");
        leave(top, Leave::Ok);
    });
    // The handler has to be registered before this press, because the dialog is opened, filled in
    // and left while the press is still running.
    f.w.press(f.w.buttonLabelled("筛选记录"));
    ASSERT_TRUE(first->seen);
    // City 北京 matches rows 10 and 30, and age above 30 matches rows 20 (35) and 30 (45); joined by
    // "or" that gives all three.
    EXPECT_EQ(f.eval(sel, "list(f.index)"), "[10, 20, 30]");
    EXPECT_EQ(f.w.rows().front(), "a.csv(Select)");
    // The expression shows how types steer the text: the value for the text column city is quoted,
    // the one for the whole-number column age is not.
    EXPECT_TRUE(heads(f.w.statusText(), "条件选取记录操作成功，选取条件为：(self.dataframe_dicts[filename]['city'] == "
                                        "'北京')|(self.dataframe_dicts[filename]['age'] > 30)"));

    // a second run on a.csv replaces the frame of that name, listed once
    f.w.pick(1);
    auto second = onDialog("设置条件", [](const std::string& top) {
        setText(top + ".rows.r0.value", "上海");
        leave(top, Leave::Ok);
    });
    f.w.press(f.w.buttonLabelled("筛选记录"));
    ASSERT_TRUE(second->seen);
    // Only row 20 has 上海. Had the command filtered the earlier result or added to it, other labels
    // could appear here.
    EXPECT_EQ(f.eval(sel, "list(f.index)"), "[20]");
    auto listed = f.w.rows();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "a.csv(Select)"), 1);

    // filtering the filtered frame: the suffix twice
    f.w.pick(0);
    // The source is now a.csv(Select), which holds just row 20 with age 35, so age equal to 35
    // keeps that single row.
    auto chained = onDialog("设置条件", [](const std::string& top) {
        setText(top + ".rows.r0.column", "age");
        setText(top + ".rows.r0.value", "35");
        leave(top, Leave::Ok);
    });
    f.w.press(f.w.buttonLabelled("筛选记录"));
    ASSERT_TRUE(chained->seen);
    EXPECT_EQ(f.w.rows().front(), "a.csv(Select)(Select)");
    EXPECT_EQ(f.eval(sel + "(Select)", "list(f['age'])"), "[35]");
}

TEST(RowCommands, FilterRefusesWhatItCannotBuildAndCancels) {
    OneFrame f;
    // a typed column the frame lacks: a message, the window stays open
    std::string message;
    // Starts as an empty Expect so that the pointer can be read after the press even if the
    // handler never got as far as replacing it.
    auto warned = std::make_shared<Expect>();
    auto dlg = onDialog("设置条件", [&](const std::string& top) {
        setText(top + ".rows.r0.column", "nope");
        // The answer must be arranged before OK is pressed: the message box holds up the invoke
        // until something answers it.
        warned = answerWarning(&message);
        leave(top, Leave::Ok);  // returns once the message box is answered
        EXPECT_TRUE(tcl().windowExists(top));
        // The refused dialog is still open and has to be left here, since the press that opened it
        // is waiting for it.
        leave(top, Leave::Cancel);
    });
    f.w.press(f.w.buttonLabelled("筛选记录"));
    ASSERT_TRUE(dlg->seen);
    EXPECT_TRUE(warned->seen);
    EXPECT_EQ(message, "数据中没有这一列：nope");
    EXPECT_FALSE(f.hasFrame(A + "(Select)"));

    // cancelled or closed: no frame, nothing written
    for (Leave how : {Leave::Cancel, Leave::Close}) {
        // Comparing the whole status text catches any message written by a cancelled dialog,
        // whatever it says.
        const std::string before = f.w.statusText();
        auto d = onDialog("设置条件", [how](const std::string& top) { leave(top, how); });
        f.w.press(f.w.buttonLabelled("筛选记录"));
        ASSERT_TRUE(d->seen);
        EXPECT_FALSE(f.hasFrame(A + "(Select)"));
        EXPECT_EQ(f.w.statusText(), before);
    }
}

TEST(RowCommands, NewColumnAndTheClosedFrame) {
    OneFrame f;
    auto d = onDialog("新列设置", [](const std::string& top) {
        setText(top + ".rows.r0.name", "double");
        setText(top + ".rows.r0.first", "age");
        setText(top + ".rows.r0.op", "*");
        setText(top + ".rows.r0.operand", "2");
        leave(top, Leave::Ok);
    });
    f.w.press(f.w.buttonLabelled("增改一列"));
    ASSERT_TRUE(d->seen);
    EXPECT_TRUE(heads(f.w.statusText(), "新列增加操作成功，列名为:double"));
    EXPECT_EQ(f.eval(A, "list(f['double'])"), "[50, 70, 90]");
    // The engine's frame was checked above; this checks that the window's column list was
    // refreshed too.
    const auto shown = f.w.columnsShown();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "double"), shown.end());

}

TEST(RowCommands, FrameClosedWhileTheDialogWaitsEndsTheCommand) {
    // fill brings each dialog to a state where its OK would really change something or be
    // accepted: the row editor needs its form loaded, the rename needs a new name.
    struct Case {
        std::string button, title;
        std::function<void(const std::string& top)> fill;  // before OK
    } cases[] = {
        {"筛选记录", "设置条件", [](const std::string&) {}},
        {"增改一列", "新列设置", [](const std::string&) {}},
        {"增改一行", "编辑记录", [](const std::string& top) { invoke(button(top, "载入数据")); }},
        {"修改列名", "修改列名", [](const std::string& top) { setText(widgets(top, "Entry").front(), "town"); }},
        {"修改类型", "修改列类型", [](const std::string&) {}},
    };
    for (const auto& c : cases) {
        OneFrame f;
        // Renaming and retyping refuse to open without a ticked column, so age is ticked for all
        // cases alike.
        f.w.tick("age");
        const std::string before = f.eval(A, "repr(f)");
        auto d = onDialog(c.title, [&](const std::string& top) {
            c.fill(top);
            // closed meanwhile (the registry forgets it; the engine still holds it)
            filedatas::construct().removeFilenameList(A);
            // The row editor's confirming button has its own caption, unlike the other four
            // dialogs.
            invoke(c.title == "编辑记录" ? button(top, "新增或修改") : button(top, "确定"));
        });
        f.w.press(f.w.buttonLabelled(c.button));
        ASSERT_TRUE(d->seen) << c.button;
        // The engine still has the frame, so a command sent to it could succeed. An empty record
        // shows that the command ended before reaching the engine.
        EXPECT_TRUE(f.engine.calls.empty()) << c.button;
        EXPECT_EQ(f.eval(A, "repr(f)"), before) << c.button;
        // Filtering leaves its source unchanged and makes a new frame, so the repr comparison
        // alone would not reveal it.
        EXPECT_FALSE(f.hasFrame(A + "(Select)")) << c.button;
    }
}

TEST(RowCommands, RowEditKeepsTypesAndCellsLeftOut) {
    OneFrame f;
    auto d = onDialog("编辑记录", [&](const std::string& top) {
        const std::string frame = top + ".canvas.frame";
        // The spaces test the reading of the label: row 20 is still found, the target entry
        // repeats the text as typed, and the status line names plain 20.
        setText(frame + ".first.ln", " 20 ");
        invoke(button(top, "载入数据"));
        // the loaded row: each value in its entry, the null cell empty
        EXPECT_EQ(tcl().call({frame + ".lines1.b0.v0", "get"}), "上海");
        EXPECT_EQ(tcl().call({frame + ".lines1.b0.v1", "get"}), "35");
        EXPECT_EQ(tcl().call({frame + ".lines1.b0.v2", "get"}), "");
        EXPECT_EQ(tcl().call({frame + ".lines1.b0.t1", "cget", "-text"}), "int64");
        EXPECT_EQ(tcl().call({frame + ".target1.b.e", "get"}), " 20 ");
        setText(frame + ".lines1.b0.v1", "36");
        invoke(button(top, "新增或修改"));
    });
    f.w.press(f.w.buttonLabelled("增改一行"));
    ASSERT_TRUE(d->seen);
    EXPECT_TRUE(heads(f.w.statusText(), "编辑记录操作成功，序号为：20"));
    // Only age was changed. It stays int64 although it was typed as text, and the empty entry for
    // note leaves the cell None instead of turning it into an empty string.
    EXPECT_EQ(f.eval(A, "(str(f['age'].dtype), f.loc[20, 'age'], f.loc[20, 'city'], f.loc[20, 'note'])"),
              "('int64', 36, '上海', None)");

    // closed by the window manager after loading: nothing written
    f.engine.calls.clear();
    const std::string before = f.w.statusText();
    auto closed = onDialog("编辑记录", [](const std::string& top) {
        invoke(button(top, "载入数据"));
        closeByWindowManager(top);
    });
    f.w.press(f.w.buttonLabelled("增改一行"));
    ASSERT_TRUE(closed->seen);
    EXPECT_TRUE(f.engine.calls.empty());
    EXPECT_EQ(f.w.statusText(), before);

    // a label several rows carry: a message, the form not built
    f.put("/d/dup.csv", "pd.DataFrame({'a': [1, 2]}, index=[5, 5])");
    f.show("/d/dup.csv");
    std::string message;
    auto warned = std::make_shared<Expect>();
    auto dup = onDialog("编辑记录", [&](const std::string& top) {
        setText(top + ".canvas.frame.first.ln", "5");
        warned = answerWarning(&message);
        invoke(button(top, "载入数据"));
        // lines1 holds the entries for the cells; its absence means that no row can be edited or
        // saved by mistake while the label 5 is ambiguous.
        EXPECT_FALSE(tcl().windowExists(top + ".canvas.frame.lines1"));
        closeByWindowManager(top);
    });
    f.w.press(f.w.buttonLabelled("增改一行"));
    ASSERT_TRUE(dup->seen);
    EXPECT_TRUE(warned->seen);
    EXPECT_EQ(message, "有多行使用这个序号，无法编辑其中一行：5");
}

TEST(RowCommands, RowEditorOfTwoHundredColumnsReachesItsButton) {
    OneFrame f;
    // One row where column ci holds i, so c199 starts as 199 and the 7 typed later is clearly a
    // change.
    f.put("/d/wide.csv", "pd.DataFrame({'c%d' % i: [i] for i in range(200)})");
    f.show("/d/wide.csv");
    auto d = onDialog("编辑记录", [&](const std::string& top) {
        invoke(button(top, "载入数据"));
        // Lets Tk lay out the freshly built form, so that there is a real height to scroll
        // through.
        tcl().call({"update"});
        const std::string canvas = top + ".canvas";
        const std::string ok = top + ".canvas.frame.target1.c.b";
        // the wheel scrolls the form down to its end
        for (int i = 0; i < 400; ++i) tcl().call({"event", "generate", top + ".canvas.frame.first.ln", "<Button-5>"});
        tcl().call({"update"});
        const long long canvasTop = tcl().callObj({"winfo", "rooty", canvas}).toInt();
        const long long canvasBottom = canvasTop + tcl().callObj({"winfo", "height", canvas}).toInt();
        const long long okTop = tcl().callObj({"winfo", "rooty", ok}).toInt();
        const long long okBottom = okTop + tcl().callObj({"winfo", "height", ok}).toInt();
        // Both positions are screen coordinates, so they compare directly. The button must lie
        // wholly inside the visible canvas; invoke alone would prove nothing, as it also works on
        // a button scrolled out of sight.
        EXPECT_GE(okTop, canvasTop);
        EXPECT_LE(okBottom, canvasBottom);
        setText(top + ".canvas.frame.lines1.b1.v199", "7");
        invoke(ok);
    });
    f.w.press(f.w.buttonLabelled("增改一行"));
    ASSERT_TRUE(d->seen);
    // No label was typed in this test, so the edit goes to row 0, the frame's only row.
    EXPECT_TRUE(heads(f.w.statusText(), "编辑记录操作成功，序号为：0"));
    EXPECT_EQ(f.eval("/d/wide.csv", "(f.loc[0, 'c199'], str(f['c199'].dtype))"), "(7, 'int64')");
}

TEST(RowCommands, RenameRenamesOrRefusesAndCancelRenamesNothing) {
    OneFrame f;
    // cancelled or closed: nothing renamed, nothing written
    for (Leave how : {Leave::Cancel, Leave::Close}) {
        f.w.tick("city");
        const std::string before = f.w.statusText();
        auto d = onDialog("修改列名", [how](const std::string& top) {
            setText(widgets(top, "Entry").front(), "town");
            leave(top, how);
        });
        f.w.press(f.w.buttonLabelled("修改列名"));
        ASSERT_TRUE(d->seen);
        EXPECT_EQ(f.eval(A, "list(f.columns)"), "['city', 'age', 'note']");
        EXPECT_EQ(f.w.statusText(), before);
        f.w.pick(0);
    }
    // a name another column has: refused in the dialog, then a good one
    f.w.tick("city");
    f.w.tick("note");
    std::string message;
    auto warned = std::make_shared<Expect>();
    auto d = onDialog("修改列名", [&](const std::string& top) {
        const auto entries = widgets(top, "Entry");
        // The column age is not ticked, so the check for duplicates has to look at all columns of
        // the frame and not only at those being renamed.
        setText(entries[0], "age");
        warned = answerWarning(&message);
        leave(top, Leave::Ok);
        EXPECT_TRUE(tcl().windowExists(top));
        setText(entries[0], "城市");  // note's entry stays empty: note keeps its name
        leave(top, Leave::Ok);
    });
    f.w.press(f.w.buttonLabelled("修改列名"));
    ASSERT_TRUE(d->seen);
    EXPECT_EQ(message, "修改后会有多个列使用这个列名：age");
    EXPECT_EQ(f.eval(A, "list(f.columns)"), "['城市', 'age', 'note']");
    // The map holds city alone: an empty entry adds no pair, not even one from note to itself.
    EXPECT_TRUE(heads(f.w.statusText(), "修改列名操作成功，修改关键字为：{'city': '城市'}"));
    EXPECT_EQ(f.w.columnsShown().front(), "城市");
}

TEST(RowCommands, RetypeFoldsItsAnswersAndGoesOnAfterAFailure) {
    OneFrame f;
    // Columns a and c convert to whole numbers and b cannot. The failure sits in the middle to
    // show that the columns after it are still handled.
    f.put("/d/t.csv", "pd.DataFrame({'a': ['1', '2'], 'b': ['x', 'y'], 'c': ['3', '4']})");
    f.show("/d/t.csv");
    for (const char* c : {"a", "b", "c"}) f.w.tick(c);
    auto d = onDialog("修改列类型", [](const std::string& top) {
        for (const auto& box : widgets(top, "TCombobox")) setText(box, "整数");
        leave(top, Leave::Ok);
    });
    f.w.press(f.w.buttonLabelled("修改类型"));
    ASSERT_TRUE(d->seen);
    // One command for each column, including c after b has failed.
    EXPECT_EQ(f.engine.ops(), (std::vector<std::string>{"runCommand", "runCommand", "runCommand"}));
    const std::string status = f.w.statusText();
    const std::string lineA = "修改列类型操作成功，列名为:a, 修改类型为:整数\n";
    const std::string lineC = "修改列类型操作成功，列名为:c, 修改类型为:整数\n";
    // The answers of one run are written together in column order, so the line for a comes first,
    // then the failure of b, then c.
    EXPECT_TRUE(heads(status, lineA)) << status;
    const auto failure = status.find("/d/t.csv错误:\n命令:\n");
    const auto posC = status.find(lineC);
    // These must be asserts: a missing line for c gives npos, the largest value, and the order
    // check below would then pass wrongly.
    ASSERT_NE(failure, std::string::npos) << status;
    ASSERT_NE(posC, std::string::npos) << status;
    EXPECT_LT(failure, posC);
    EXPECT_NE(status.find("invalid literal for int() with base 10: 'x'"), std::string::npos);
    EXPECT_EQ(f.eval("/d/t.csv", "[str(f[c].dtype) for c in f.columns]"), "['int64', 'object', 'int64']");

    // cancelled: nothing runs, nothing is written
    f.engine.calls.clear();
    for (const char* c : {"a"}) f.w.tick(c);
    const std::string before = f.w.statusText();
    auto cancelled = onDialog("修改列类型", [](const std::string& top) { leave(top, Leave::Cancel); });
    f.w.press(f.w.buttonLabelled("修改类型"));
    ASSERT_TRUE(cancelled->seen);
    EXPECT_TRUE(f.engine.calls.empty());
    EXPECT_EQ(f.w.statusText(), before);
}

TEST(RowCommands, EnglishWindowRunsEveryCommand) {
    // Option 1 selects the English window. The commands below run one after another in it, and
    // most build on the frame as the previous one left it.
    OneFrame f(Options{1});
    auto d = onDialog("Set Conditions", [](const std::string& top) {
        setText(top + ".rows.r0.column", "age");
        setText(top + ".rows.r0.op", "Greater or equal");
        setText(top + ".rows.r0.value", "35");
        invoke(button(top, "OK"));
    });
    f.w.press(f.w.buttonLabelled("Filter Rows"));
    ASSERT_TRUE(d->seen);
    // Ages are 25, 35 and 45; row 20 with exactly 35 is included, which tells "greater or equal"
    // from "greater".
    EXPECT_EQ(f.eval(A + "(Select)", "list(f.index)"), "[20, 30]");

    // The filter result took the top row, so a.csv is now row 1 and must be picked again before
    // its columns are ticked.
    f.w.pick(1);
    f.w.tick("age");
    auto r = onDialog("Change Column Type", [](const std::string& top) {
        setText(widgets(top, "TCombobox").front(), "Float");
        invoke(button(top, "OK"));
    });
    f.w.press(f.w.buttonLabelled("Change Type"));
    ASSERT_TRUE(r->seen);
    EXPECT_EQ(f.eval(A, "str(f['age'].dtype)"), "float64");
    EXPECT_TRUE(heads(f.w.statusText(), "Column type changed, column:age, New type:Float")) << f.w.statusText();

    auto n = onDialog("New Column Settings", [](const std::string& top) {
        setText(top + ".rows.r0.name", "half");
        setText(top + ".rows.r0.first", "age");
        setText(top + ".rows.r0.op", "/");
        setText(top + ".rows.r0.operand", "2");
        invoke(button(top, "OK"));
    });
    f.w.press(f.w.buttonLabelled("New Column"));
    ASSERT_TRUE(n->seen);
    EXPECT_TRUE(heads(f.w.statusText(), "New column added, name:half")) << f.w.statusText();
    // Half of 25, 35 and 45.
    EXPECT_EQ(f.eval(A, "list(f['half'])"), "[12.5, 17.5, 22.5]");

    auto e = onDialog("Edit Row", [](const std::string& top) {
        setText(top + ".canvas.frame.first.ln", "10");
        invoke(button(top, "Load Row"));
        setText(top + ".canvas.frame.lines1.b0.v0", "广州");
        invoke(button(top, "Add or Update"));
    });
    f.w.press(f.w.buttonLabelled("Edit Row"));
    ASSERT_TRUE(e->seen);
    EXPECT_TRUE(heads(f.w.statusText(), "Row edited, index:10")) << f.w.statusText();
    EXPECT_EQ(f.eval(A, "f.loc[10, 'city']"), "广州");

    f.w.tick("city");
    auto r2 = onDialog("Rename Columns", [](const std::string& top) {
        setText(widgets(top, "Entry").front(), "town");
        invoke(button(top, "OK"));
    });
    f.w.press(f.w.buttonLabelled("Rename Cols"));
    ASSERT_TRUE(r2->seen);
    EXPECT_TRUE(heads(f.w.statusText(), "Columns renamed:{'city': 'town'}")) << f.w.statusText();
    EXPECT_EQ(f.w.columnsShown().front(), "town");
}
