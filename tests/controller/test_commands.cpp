// The controller's commands from the window's buttons, with an engine that
// records what it is asked: the result path, the guards, the questions and
// forms, and the parameter maps each command hands the engine.
#include <gtest/gtest.h>

#include "controller_fixture.h"

using namespace ctltest;

namespace {

OperationResult result(const std::string& kind, const std::string& status) {
    return opresult::make(kindFromText(kind), status);
}

// Two frames a.csv (x, y) and b.csv (k), both listed, a.csv shown.
struct TwoFrames {
    // The order of the members matters. The window is built before the engine is switched, and on
    // the way out use restores the former engine before engine and w are destroyed.
    AppWindow w;
    RecordingEngine engine;
    UseEngine use{engine};
    Boxes boxes;
    Pickers pickers;
    TwoFrames(const Options& o = {}) : w(o) {
        engine.addFrame("/d/b.csv", "{'k': [1, 2]}");
        engine.addFrame("/d/a.csv", "{'x': [3, 1, 2], 'y': ['p', 'q', 'r']}");
        auto& ctl = controller();
        // The registry puts the newest name in front, so opening b.csv first leaves a.csv in row 0
        // and shown.
        for (const char* n : {"/d/b.csv", "/d/a.csv"}) {
            filedatas::construct().savetoFilenameList(n);
            // Hands the controller a finished result instead of running an open command: the
            // status line and, as content, the name of the frame added above.
            ctl.UpdateData(n, opresult::make(ResultKind::OK, std::string("opened ") + n + "\n", std::string(n)));
        }
        // Whatever building the scene asked of the engine is dropped, so a test counts its own
        // calls from zero.
        engine.calls.clear();
    }
};

// The status window shows line first (its history is newest first).
::testing::AssertionResult heads(const std::string& status, const std::string& line) {
    // An entry starts with ">>>". Searching backwards from position 0 can match only at the very
    // start, so an older entry further down does not count.
    if (status.rfind(">>>" + line, 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the status window starts with\n" << status.substr(0, 300)
                                         << "\nnot with\n" << line;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::shared_ptr<Expect> acceptOpenSettings() {
    return onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
}

std::string entryKeys(const std::string& name) {
    // The keys come in the order the entry holds them, so a comparison with the text also checks
    // that order.
    py::list keys;
    for (const auto& [k, v] : filedatas::construct().getFileInfoFromDicts(name).entries()) keys.append(k);
    return pyhost::repr(keys);
}

}  // namespace

// Sends one result of each listed kind to a.csv and checks what it replaces. The status is stored
// and shown every time, while the content changes for OK_Command and OK alone. The letter p tells
// the frames apart: it is a value of a.csv and does not occur in b.csv's column k with 1 and 2.
TEST(Controller, UpdateDataStoresByResultKindAndRedraws) {
    TwoFrames f;
    auto& ctl = controller();
    EXPECT_EQ(f.w.rows(), (std::vector<std::string>{"a.csv", "b.csv"}));
    EXPECT_EQ(f.w.selected(), std::vector<int>{0});
    EXPECT_NE(f.w.dataText().find("p"), std::string::npos);

    struct Case {
        std::string kind;
        bool withInfo;  // the result names b.csv's frame as content
        bool contentChanges;
    } cases[] = {
        {"OK_Status", false, false}, {"Exception", false, false}, {"Other", true, false},
        {"OK_Command", true, true},  {"OK", true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // back to a.csv's own frame, one column ticked
        ctl.UpdateData("/d/a.csv", pyresult::result(pyresult::make("OK", "reset\n", std::string("/d/a.csv"))));
        // A column is ticked so that the check for no selected columns at the end of the round has
        // something to undo.
        f.w.tick("x");
        ASSERT_EQ(f.w.gui().getSelectedColumns().size(), 1u);
        // Numbered statuses ("status 1" to "status 5") keep a line left from the round before from
        // passing as the new one.
        OperationResult r = result(c.kind, "status " + std::to_string(++n) + "\n");
        // "Other" also names b.csv and must still leave the content alone, so it is the kind that
        // decides and not the presence of a name.
        if (c.withInfo) r.info = std::string("/d/b.csv");
        ctl.UpdateData("/d/a.csv", r);
        // the status heads the history; the content is replaced only by content kinds
        EXPECT_TRUE(heads(f.w.statusText(), "status " + std::to_string(n))) << c.kind;
        EXPECT_EQ(f.w.dataText().find("p") == std::string::npos, c.contentChanges) << c.kind;
        const ParamMap& entry = filedatas::construct().getFileInfoFromDicts("/d/a.csv");
        // The entry stays under a.csv's name but may point to another frame: after OK_Command its
        // open_info is "/d/b.csv".
        EXPECT_EQ(*entry.find("open_info")->text(), c.contentChanges ? "/d/b.csv" : "/d/a.csv") << c.kind;
        EXPECT_EQ(*entry.find("open_status")->text(), "status " + std::to_string(n) + "\n");
        // the frame's row alone is selected, its columns unticked
        EXPECT_EQ(f.w.selected(), std::vector<int>{0});
        EXPECT_EQ(f.w.gui().getSelectedColumns().size(), 0u) << c.kind;
    }

    // a frame that never had content: its entry holds its name and status only
    filedatas::construct().savetoFilenameList("/d/new");
    ctl.UpdateData("/d/new", result("Exception", "failed\n"));
    EXPECT_EQ(entryKeys("/d/new"), "['/d/new', 'open_status']");
    EXPECT_EQ(f.w.rows().front(), "new");

    // a frame no longer listed (closed while a dialog waited) gets nothing
    ctl.UpdateData("/d/gone", result("OK_Status", "late\n"));
    EXPECT_FALSE(filedatas::construct().file_info_dicts.contains("/d/gone"));
}

// Presses the column commands with too few and with enough ticked columns, then goes through the
// three ways to answer the sort question. A guard must stop the command before the engine is
// called.
TEST(Controller, GuardsAndTheSortQuestion) {
    TwoFrames f;
    const std::string sort = f.w.buttonLabelled("排序"), swap = f.w.buttonLabelled("交换两列"),
                      del = f.w.buttonLabelled("删除列");
    struct Case {
        std::string button;
        std::vector<std::string> ticks;
        std::string status;  // the guard's text; "" when the engine is called
    } cases[] = {
        {sort, {}, "请选择需要排序的列名（可以多个）！"},
        {del, {}, "请选择需要删除的列名（可以多个）！"},
        {swap, {}, "请选择需要交换顺序的两个列名！"},
        {swap, {"x"}, "请选择需要交换顺序的两个列名！"},
        {swap, {"x", "y"}, ""},
        {del, {"y"}, ""},
    };
    for (const auto& c : cases) {
        f.engine.calls.clear();
        // Picking the row again starts the case with no column ticked. This matters because tick
        // toggles: an x left over from the case before would be switched off.
        f.w.pick(0);
        for (const auto& t : c.ticks) f.w.tick(t);
        f.w.press(c.button);
        if (c.status.empty()) {
            EXPECT_EQ(f.engine.calls.size(), 1u);
        } else {
            EXPECT_TRUE(f.engine.calls.empty());
            // the bare text heads the history
            EXPECT_TRUE(heads(f.w.statusText(), c.status));
        }
    }

    // the question: yes ascending, no descending, closed nothing
    struct Answer {
        std::string how;
        std::string params;  // "" when nothing is sorted
    } answers[] = {{"升序", "{'v': ['x'], 'ascending': True}"},
                   {"降序", "{'v': ['x'], 'ascending': False}"},
                   {"close", ""}};
    for (const auto& a : answers) {
        f.engine.calls.clear();
        f.w.pick(0);
        f.w.tick("x");
        // Set up before the press, since the question is answered while press is still running.
        // For the same reason the callback may refer to this round's a.
        auto seen = onDialog("选择排序方式", [&](const std::string& top) {
            if (a.how == "close")
                closeByWindowManager(top);
            else
                tcl().call({button(top, a.how), "invoke"});
        });
        f.w.press(sort);
        EXPECT_TRUE(seen->seen);
        if (a.params.empty()) {
            EXPECT_TRUE(f.engine.calls.empty());
        } else {
            ASSERT_EQ(f.engine.ops(), std::vector<std::string>{"SortbyValue"});
            // The recorded text is a Python repr, hence True and False; the ticked columns arrive
            // as a list even when there is one.
            EXPECT_EQ(f.engine.calls[0].params, a.params);
        }
    }
}

TEST(Controller, CloseAskFirstKeepWhatFailsCloseAllNewestFirst) {
    TwoFrames f;
    const std::string close = f.w.gui().top_close_button;

    // Scripted for the first question only; the closes further down expect to be let through.
    f.boxes.answers = {"cancel"};
    f.w.press(close);
    EXPECT_TRUE(f.engine.calls.empty());
    EXPECT_EQ(registered().size(), 2u);
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].message, "重要文件关闭前请保存，您确定要关闭吗？");

    // a close the engine refuses keeps the frame listed, with the failure shown
    f.engine.answers["CloseCsv"] = [](const std::string& n, py::dict) {
        return pyresult::exception(n + "错误，信息:\nbusy\n");
    };
    f.w.press(close);
    EXPECT_EQ(registered(), (std::vector<std::string>{"/d/a.csv", "/d/b.csv"}));
    EXPECT_EQ(f.w.rows().size(), 2u);
    EXPECT_NE(f.w.statusText().find("busy"), std::string::npos);
    // Without a script the next close reaches the in-memory engine, which really has to drop the
    // frame.
    f.engine.answers.erase("CloseCsv");

    f.w.pick(1);
    f.w.press(close);
    EXPECT_EQ(registered(), std::vector<std::string>{"/d/a.csv"});
    EXPECT_FALSE(filedatas::construct().file_info_dicts.contains("/d/b.csv"));
    EXPECT_TRUE(f.engine.GetDataFrameFromDicts("/d/b.csv").is_none());
    // After a close no other row is selected in its place, so the status window is empty too,
    // although a.csv is still listed.
    EXPECT_TRUE(f.w.selected().empty());
    EXPECT_EQ(f.w.statusText(), "");

    // Listing b.csv again makes it the newest. The expected closing order is now b, a, which
    // differs from the order of the names and so shows that the list decides.
    filedatas::construct().savetoFilenameList("/d/b.csv");
    f.engine.addFrame("/d/b.csv", "{'k': [1]}");
    controller().UpdateData("/d/b.csv", pyresult::result(pyresult::make("OK", "again\n", std::string("/d/b.csv"))));
    f.engine.calls.clear();
    f.w.pressMenu(f.w.gui().filemenu, "关闭所有");
    std::vector<std::string> closed;
    for (const auto& c : f.engine.calls) closed.push_back(c.name);
    EXPECT_EQ(closed, (std::vector<std::string>{"/d/b.csv", "/d/a.csv"}));
    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(f.w.rows().empty());
    EXPECT_EQ(filedatas::construct().file_info_dicts.size(), 0u);
}

TEST(Controller, RenameKeepsThePlaceOrRefuses) {
    TwoFrames f;
    myGUI& g = f.w.gui();
    // Calls the rename step itself, without the menu and its prompt. The renamed frame keeps row
    // 1, stays selected and is found in the engine under its new name.
    g.ModifyFileNameProcess("/d/b.csv", "/d/c.csv");
    EXPECT_EQ(registered(), (std::vector<std::string>{"/d/a.csv", "/d/c.csv"}));
    EXPECT_EQ(f.w.rows(), (std::vector<std::string>{"a.csv", "c.csv"}));
    EXPECT_EQ(f.w.selected(), std::vector<int>{1});
    EXPECT_TRUE(heads(f.w.statusText(), "修改文件操作成功，文件名称为：/d/c.csv\n"));
    EXPECT_FALSE(f.engine.GetDataFrameFromDicts("/d/c.csv").is_none());

    // The second target is the frame's own present name; it is refused like the name of another
    // open frame.
    for (const char* to : {"/d/a.csv", "/d/c.csv"}) {
        g.ModifyFileNameProcess("/d/c.csv", to);
        EXPECT_EQ(registered(), (std::vector<std::string>{"/d/a.csv", "/d/c.csv"}));
        EXPECT_TRUE(heads(f.w.statusText(), "修改文件操作失败，已有相同文件打开，文件名称为：" + std::string(to)));
    }
    // blank names are not asked for; blanks around a name are kept
    g.ModifyFileNameProcess("/d/c.csv", "   ");
    EXPECT_EQ(registered(), (std::vector<std::string>{"/d/a.csv", "/d/c.csv"}));
    g.ModifyFileNameProcess("/d/c.csv", " c2 ");
    EXPECT_EQ(registered(), (std::vector<std::string>{"/d/a.csv", " c2 "}));
}

TEST(Controller, OpenFilesEachFromTheChosenSettings) {
    TwoFrames f;
    // the engine writes into the map it gets, as detection does
    f.engine.answers["OpenDataFiles"] = [&](const std::string& path, py::dict p) {
        p["encoding"] = "gbk";
        // This branch comes after the write to the map, so a failing file changes its settings
        // too.
        if (path.find("bad") != std::string::npos) return pyresult::exception(path + "错误，信息:\nunreadable\n");
        if (path.find(".xlsx") != std::string::npos) {
            // A workbook opens as several frames in one result: open_filenames lists them in
            // order, while info and status become dictionaries with the frame names as keys.
            PyResult r;
            r["result"] = "OK_OpenFiles";
            py::list names;
            py::dict infos, statuses;
            for (const char* sheet : {"S1", "S2"}) {
                std::string n = path + "---" + sheet;
                f.engine.addFrame(n, "{'s': [1]}");
                names.append(n);
                infos[py::str(n)] = n;
                statuses[py::str(n)] = "sheet " + std::string(sheet) + "\n";
            }
            r["open_filenames"] = names;
            r["info"] = infos;
            r["status"] = statuses;
            return r;
        }
        f.engine.addFrame(path, "{'c': [1]}");
        return pyresult::make("OK", "opened " + path + "\n", path);
    };
    // One pick with four cases: an extension in capitals, a file that fails, a workbook with two
    // sheets and a name without an extension.
    f.pickers.answers = {{"/d/one.CSV", "/d/bad.txt", "/d/book.xlsx", "/d/noext"}};
    auto settings = onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    f.w.press(f.w.gui().top_open_button);
    EXPECT_TRUE(settings->seen);

    std::vector<std::string> types;
    for (const auto& c : f.engine.calls) {
        // The recorded text is evaluated back into a dictionary, so that single settings can be
        // compared without fixing the whole map.
        py::dict p = pyhost::run(c.params, "eval", py::dict(), py::dict());
        types.push_back(pyhost::str(p["file_type"]));
        // The answer above writes gbk into every map it gets. That each call still shows
        // auto_select means each file received its own copy of the chosen settings.
        EXPECT_EQ(pyhost::str(p["encoding"]), "auto_select") << c.name;
    }
    // The type is the extension in lower case, so "one.CSV" gives csv, and a name without a dot
    // gives an empty type.
    EXPECT_EQ(types, (std::vector<std::string>{"csv", "txt", "xlsx", ""}));
    // Newest first: one.CSV was opened before the sheets S1 and S2, and noext last. The failed
    // bad.txt is not listed and did not stop the files after it.
    EXPECT_EQ(registered(), (std::vector<std::string>{"/d/noext", "/d/book.xlsx---S2", "/d/book.xlsx---S1",
                                                      "/d/one.CSV", "/d/a.csv", "/d/b.csv"}));
    EXPECT_EQ(f.w.selected(), std::vector<int>{0});
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].title, "错误信息");
    // The failure's text is followed by one more newline here, unlike the failure of a
    // concatenated open further down, which is shown as it is.
    EXPECT_EQ(f.boxes.shown[0].message, "/d/bad.txt错误，信息:\nunreadable\n\n");

    // nothing picked, or the settings closed: nothing opens
    f.engine.calls.clear();
    // The scripted pick is used up, so this picker returns no paths and the command ends there.
    f.w.press(f.w.gui().top_open_button);
    f.pickers.answers = {{"/d/z.csv"}};
    settings = onDialog("文件参数", [](const std::string& top) { closeByWindowManager(top); });
    f.w.press(f.w.gui().top_open_button);
    EXPECT_TRUE(settings->seen);
    EXPECT_TRUE(f.engine.calls.empty());
    // The two frames of the fixture, one.CSV, the two sheets and noext make six.
    EXPECT_EQ(registered().size(), 6u);

    // opening several files as one frame, named by the first
    f.engine.answers["OpenConcatDataFiles"] = [&](const std::string&, py::dict p) {
        // The script checks the type as well: with another file_type it fails, and the check on
        // the front of the registry below would not hold.
        if (pyhost::str(p["file_type"]) != "open_concat_files") return pyresult::exception("wrong type\n");
        f.engine.addFrame("/d/p1.csv", "{'c': [1, 2]}");
        return pyresult::make("OK", "concatenated\n", std::string("/d/p1.csv"));
    };
    f.pickers.answers = {{"/d/p1.csv", "/d/p2.csv"}};
    settings = acceptOpenSettings();
    controller().OpenConcatFiles();
    EXPECT_TRUE(settings->seen);
    // The engine is called once with the whole list, not once per file.
    EXPECT_EQ(f.engine.calls.back().name, "['/d/p1.csv', '/d/p2.csv']");
    EXPECT_EQ(registered().front(), "/d/p1.csv");
    f.engine.answers["OpenConcatDataFiles"] = [](const std::string&, py::dict) {
        return pyresult::exception("/d/p1.csv错误，信息:\nbad\n");
    };
    f.pickers.answers = {{"/d/p1.csv"}};
    settings = acceptOpenSettings();
    controller().OpenConcatFiles();
    EXPECT_EQ(f.boxes.shown.back().message, "/d/p1.csv错误，信息:\nbad\n");
    // Six from before and the concatenated frame make seven; the failed second attempt adds
    // nothing.
    EXPECT_EQ(registered().size(), 7u);
}

TEST(Controller, SaveAndSplitHandTheEngineTheirMaps) {
    TwoFrames f;
    // quick save: the type from the chosen name's extension, fixed settings
    f.pickers.answers = {{"/d/out/Report.CSV"}, {}, {"/d/out/result.csv"}};
    f.w.press(f.w.gui().top_save_button);
    ASSERT_EQ(f.engine.ops(), std::vector<std::string>{"SaveDataFiles"});
    // The target keeps the name as it was picked, capitals included, while the file_type taken
    // from it is csv.
    EXPECT_EQ(f.engine.calls[0].target, "/d/out/Report.CSV");
    EXPECT_EQ(f.engine.calls[0].params,
              "{'file_type': 'csv', 'encoding': 'gbk', 'header': 1, 'index': True, 'segment': ',', "
              "'lineterminator': '\\n'}");
    // cancelled: nothing
    f.w.press(f.w.gui().top_save_button);
    EXPECT_EQ(f.engine.calls.size(), 1u);

    // settings save: the type from the dialog, the typed extension dropped
    auto settings = onDialog("保存文件设置", [](const std::string& top) {
        // The first combo box of the form holds the file type. The xlsx chosen here must win over
        // the .csv of the picked name.
        setText(widgets(top, "TCombobox").at(0), "xlsx");
        tcl().call({button(top, "确定"), "invoke"});
    });
    f.w.press(f.w.gui().top_cut_button);
    EXPECT_TRUE(settings->seen);
    ASSERT_EQ(f.engine.calls.size(), 2u);
    EXPECT_EQ(f.engine.calls[1].op, "cutSavetoCsvorExcel");
    EXPECT_EQ(f.engine.calls[1].target, "/d/out/result");
    // Only the start of the map is compared, which carries the chosen type; the rest is left open
    // and printed on failure.
    EXPECT_TRUE(startsWith(f.engine.calls[1].params, "{'to_ext': 'xlsx', 'header': 1, 'ext': 'xlsx', 'encoding': "))
        << f.engine.calls[1].params;

    // split: a failure in a box, a success listed and shown
    f.engine.answers["SplitFile"] = [](const std::string& path, py::dict) {
        return pyresult::exception(path + "错误，信息:\nno file\n");
    };
    f.pickers.answers = {{"/d/big.csv"}};
    auto split = onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    f.w.press(f.w.gui().top_split_button);
    EXPECT_TRUE(split->seen);
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].message, "/d/big.csv错误，信息:\nno file\n");
    // A failed split is reported in the box and lists nothing, so the two frames of the fixture
    // remain.
    EXPECT_EQ(registered().size(), 2u);

    f.engine.answers["SplitFile"] = [&](const std::string&, py::dict) {
        f.engine.addFrame("/d/big_split_1.csv", "{'c': [1]}");
        // The result names the first part and not the picked /d/big.csv, and it is the part that
        // has to appear in the list.
        PyResult r = pyresult::make("OK", "split\n", std::string("/d/big_split_1.csv"));
        r["newfilename"] = "/d/big_split_1.csv";
        return r;
    };
    f.pickers.answers = {{"/d/big.csv"}};
    split = onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    f.w.press(f.w.gui().top_split_button);
    EXPECT_EQ(registered().front(), "/d/big_split_1.csv");
    EXPECT_EQ(f.w.selected(), std::vector<int>{0});
}

TEST(Controller, TypedCommandsGoAsTyped) {
    TwoFrames f;
    f.w.typeCommand(" df.head(2) ");
    f.w.press(f.w.gui().command_button);
    ASSERT_EQ(f.engine.ops(), std::vector<std::string>{"runCommand"});
    // The blanks around the command have to arrive untouched, so nothing on the way may trim it.
    EXPECT_EQ(f.engine.calls[0].params, "{'c_str': ' df.head(2) ', 'key_replace': 'df', 'run_type': 'auto'}");
    // runCommand has no script here, so the in-memory engine really runs it. The resulting frame
    // is listed as the source's name with "(Command)" added.
    EXPECT_EQ(registered().front(), "/d/a.csv(Command)");

    // a value that is no frame reports in the source frame's history
    f.w.pick(1);
    f.w.typeCommand("len(df)");
    f.w.press(f.w.gui().command_button);
    EXPECT_EQ(registered().front(), "/d/a.csv(Command)");
    EXPECT_EQ(f.w.selected(), std::vector<int>{1});
    // a.csv has three rows, so len(df) gives 3. The number is no frame: the list is unchanged and
    // the selection stays on the source.
    EXPECT_NE(f.w.statusText().find("3"), std::string::npos);
}

TEST(Controller, CatalogueToolsFromTheirForms) {
    TwoFrames f;
    auto& ctl = controller();
    myGUI& g = f.w.gui();
    // A copy of the whole catalogue, compared after the tool has run: what is typed into a form
    // must not get into the shared templates.
    const ordered_json before = g.tools_map;

    // a frame tool: the form's text replaces the template's default
    f.w.press(f.w.buttonLabelled("开表操作"));
    auto form = onDialog("参数设置-随机抽样", [](const std::string& top) {
        // The 2 typed into the first field ends up as n=2 in the command the engine receives.
        setText(widgets(top, "Entry").at(0), "2");
        tcl().call({button(top, "确定"), "invoke"});
    });
    f.w.press(f.w.buttonLabelled("抽样记录"));
    EXPECT_TRUE(form->seen);
    ASSERT_EQ(f.engine.ops(), std::vector<std::string>{"runCommand"});
    EXPECT_EQ(f.engine.calls[0].params,
              "{'c_str': 'df.sample(n=2,)', 'key_replace': 'df', 'run_type': 'eval', 'to_filename_extend': '抽样记录'}");
    EXPECT_EQ(registered().front(), "/d/a.csv(抽样记录)");
    EXPECT_EQ(g.tools_map, before);

    // a column tool fills its placeholders with the ticked columns
    f.engine.calls.clear();
    // The sampled frame is now in row 0, so a.csv with its column y is in row 1.
    f.w.pick(1);
    f.w.tick("y");
    form = onDialog("参数设置-对一列字符串列的英文字符转大写",
                    [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    f.w.press(f.w.buttonLabelled("开列操作"));
    f.w.press(f.w.buttonLabelled("大写字母"));
    EXPECT_TRUE(form->seen);
    ASSERT_EQ(f.engine.calls.size(), 1u);
    // The ticked y appears in the command as df['y'] with the form accepted unchanged. Only the
    // start of the map is compared.
    EXPECT_TRUE(startsWith(f.engine.calls[0].params, "{'c_str': \"df['y'].apply(lambda x:x.upper())\", "))
        << f.engine.calls[0].params;

    // without a ticked column: the guard, no form
    f.engine.calls.clear();
    // Picking a row leaves no column ticked, which is the state the guard is meant for.
    f.w.pick(1);
    f.w.press(f.w.buttonLabelled("大写字母"));
    EXPECT_TRUE(f.engine.calls.empty());
    EXPECT_TRUE(heads(f.w.statusText(), "请选择需要操作的列名！"));

    // a cancelled form runs nothing
    form = onDialog("参数设置-随机抽样", [](const std::string& top) { closeByWindowManager(top); });
    // Nothing else changes between this press and the earlier successful one but the way the form
    // is closed.
    f.w.press(f.w.buttonLabelled("抽样记录"));
    EXPECT_TRUE(form->seen);
    EXPECT_TRUE(f.engine.calls.empty());

    // a tool without this engine's letter; a label without the language's name
    ordered_json entry = ordered_json::parse(R"({"Name": {"中文": "只有V"}, "Key_Name": "onlyV", "Note": {"中文": "n"},
        "Type": "DataFrame", "Command": "df.T", "Params": {}, "Excute_type": {"V": "eval"}})");
    // The selection is filled by hand, as no button exists for this entry. It holds a pointer, so
    // entry has to live until runToolsCommand is done.
    Selection toolOnA;
    toolOnA.frame = "/d/a.csv";
    toolOnA.tool = &entry;
    ctl.runToolsCommand(toolOnA);
    // Excute_type knows only V, while the engine here is the pandas one, so the tool is refused
    // before a form opens or the engine is called.
    EXPECT_TRUE(heads(f.w.statusText(), "/d/a.csv此方法不适合当前的核心！"));
    EXPECT_TRUE(f.engine.calls.empty());
}

TEST(Controller, ToolLabelFallsBackToTheCatalogueKey) {
    // The 1 goes to Options::lang and the other options keep their defaults; the captions below
    // are then in English.
    TwoFrames f({1});
    // The entry has an English note but no English name. The form's title therefore ends in the
    // note's T, while the new frame is labelled with Key_Name, "transpose".
    ordered_json entry = ordered_json::parse(R"({"Name": {"中文": "转置"}, "Key_Name": "transpose", "Note": {"English": "T"},
        "Type": "DataFrame", "Command": "df.T", "Params": {}, "Excute_type": {"P": "eval"}})");
    auto form = onDialog("Parameters-T", [](const std::string& top) { tcl().call({button(top, "OK"), "invoke"}); });
    Selection toolOnA;
    toolOnA.frame = "/d/a.csv";
    toolOnA.tool = &entry;
    controller().runToolsCommand(toolOnA);
    EXPECT_TRUE(form->seen);
    EXPECT_EQ(registered().front(), "/d/a.csv(transpose)");
}

TEST(Controller, PageFormAndPaging) {
    TwoFrames f;
    const std::string page = f.w.buttonLabelled("分页查看");
    auto form = onDialog("参数设置-分页显示", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    f.w.press(page);
    EXPECT_TRUE(form->seen);
    ASSERT_EQ(f.engine.ops(), std::vector<std::string>{"PandasPageShow"});
    // The form accepted as it opens sends its defaults as numbers, not as text.
    EXPECT_EQ(f.engine.calls[0].params, "{'begin_row': 0, 'show_rows': 20, 'show_columns': 1000, 'go': 0}");

    // a field left empty keeps the engine's value; the form opens with its defaults again
    form = onDialog("参数设置-分页显示", [](const std::string& top) {
        auto es = widgets(top, "Entry");
        // Checked before typing: the second field must show its default again each time the form
        // opens.
        EXPECT_EQ(tcl().call({es.at(1), "get"}), "20");
        setText(es.at(0), "1");
        setText(es.at(1), "");
        tcl().call({button(top, "确定"), "invoke"});
    });
    f.w.press(page);
    // The emptied second field is left out of the map instead of being sent as an empty value.
    EXPECT_EQ(f.engine.calls.at(1).params, "{'begin_row': 1, 'show_columns': 1000, 'go': 0}");
    // With show_rows missing, the engine uses the 20 from before: starting at row 1, that gives
    // the range 1:21.
    EXPECT_NE(f.w.statusText().find("1:21"), std::string::npos);

    form = onDialog("参数设置-分页显示", [](const std::string& top) { tcl().call({button(top, "取消"), "invoke"}); });
    f.w.press(page);
    // Cancelling adds no call to the two made so far.
    EXPECT_EQ(f.engine.calls.size(), 2u);

    f.w.press(f.w.buttonLabelled(">>"));
    f.w.press(f.w.buttonLabelled("<<"));
    // The arrows send only a direction, 1 forward and -1 back, so the engine itself has to keep
    // the current page and its size.
    EXPECT_EQ(f.engine.calls.at(2).params, "{'go': 1}");
    EXPECT_EQ(f.engine.calls.at(3).params, "{'go': -1}");
}

TEST(Controller, ExitAsksFirst) {
    AppWindow w;
    Boxes boxes;
    // Copied now, because the path is still needed once the window has been closed.
    const std::string root = w.gui().root;
    // The exit question is a window of its own that nobody waits for.
    auto answer = [&](const std::string& caption) {
        auto ask = onDialog("退出Data.zerav", [&](const std::string& top) { tcl().call({button(top, caption), "invoke"}); });
        w.pressMenu(w.gui().filemenu, "退出");
        // The menu command returns while the question is still open, so the events have to be run
        // here until the callback has found it. At 20 ms a round, 250 rounds limit this to about
        // five seconds.
        for (int i = 0; i < 250 && !ask->seen; ++i) {
            tcl().call({"after", 20});
            tcl().update();
        }
        EXPECT_TRUE(ask->seen);
    };
    answer("取消");
    EXPECT_TRUE(boxes.shown.empty());
    // Cancelling must leave the main window standing, which the second round needs for its menu.
    EXPECT_TRUE(tcl().windowExists(root));
    answer("确定");
    // With the window gone, the destructor of AppWindow skips its own destroy.
    EXPECT_FALSE(tcl().windowExists(root));
}
