// The out-of-core road through the window on a file larger than the memory
// limit, run on request only: with ZERAV_VENGINE_BIG naming a large CSV file
// (bench_duckframe --make PATH 5120 writes one of 5 GB), the file is opened
// through the open button and then sorted, grouped, commanded, filtered,
// searched for duplicates, plotted, saved as CSV and as Parquet, cut-saved
// and joined, each through its button and dialog. Each step's wall time and
// the process's peak resident memory during it are printed (and appended to
// the file ZERAV_ROAD_FIGURES names); the database's memory limit is
// ZERAV_VENGINE_LIMIT (default 1GB), its worker threads ZERAV_VENGINE_THREADS
// (default one per core). Written files go to ZERAV_ROAD_OUT
// (default: beside the big file) and are removed after they are read;
// ZERAV_SHOT_DIR takes pictures of the sorted page and of both plots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "vwindow_fixture.h"

using namespace ctltest;
using namespace vwindow;
using combinetest::choose;
using combinetest::framesClicks;

namespace {

// Returns the number behind a field of the process status, in kB as the kernel writes it, or -1 if
// the field is not found. The colon is part of the match, so a longer field name with the same
// beginning does not count. For "VmHWM:   204800 kB" atoll skips the blanks, stops before the unit
// and gives 204800.
long long statusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1);
    return -1;
}

// One step: its wall time and the peak resident memory while it ran.
struct Step {
    std::string name;
    double seconds = 0;
    double peakMb = 0;
};

// Runs the steps one at a time and adds a Step for each to a vector it only refers to, so that
// vector must outlive the meter. The measured time covers the whole function passed in, with the
// picking, the dialogs and any expectations in it.
class Meter {
public:
    explicit Meter(std::vector<Step>& out) : out_(out) {}
    void run(const std::string& name, const std::function<void()>& fn) {
        // Writing 5 here makes Linux reset the peak, VmHWM, to the memory resident at this moment.
        // The peak of a step thus includes what earlier steps still hold, but not their higher
        // peaks. The temporary stream is closed at the end of the statement, so the reset is done
        // before the clock starts.
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The kernel's kB become MB: 204800 / 1024 gives 200.
        out_.push_back({name, s, static_cast<double>(statusKb("VmHWM")) / 1024.0});
        std::printf("[road] %-40s %8.1f s %8.0f MB\n", name.c_str(), s, out_.back().peakMb);
        // Flushed at once, so the figures of finished steps are kept if a later step brings the
        // process down.
        std::fflush(stdout);
    }

private:
    std::vector<Step>& out_;
};

void shootWindow(AppWindow& w, const std::string& file) {
    tcl().update();
    // The picture is cut out of the whole screen. Tk's geometry, width x height + x + y, has the
    // form that import's -crop takes, so it is passed on unchanged.
    const std::string top = tcl().call({"winfo", "toplevel", w.gui().listboxfilenames});
    tcl().call({"exec", "/usr/bin/import", "-window", "root", "-crop", tcl().call({"wm", "geometry", top}), file});
}

// Plot windows are recognised by their path alone: children of the root window whose name begins
// with ".plot".
std::vector<std::string> plotWindows() {
    std::vector<std::string> out;
    for (const auto& c : tk::Obj(tcl().callObj({"winfo", "children", "."})).list())
        if (c.str().rfind(".plot", 0) == 0) out.push_back(c.str());
    return out;
}

}  // namespace

// All steps work on one window and one engine, so frames made by a step stay listed for the next
// ones. The count taken after opening is the measure for the saved files and the join.
TEST(VaexWindowRoad, ALargeFileThroughTheWindowWithinTheMemoryLimit) {
    const char* big = std::getenv("ZERAV_VENGINE_BIG");
    if (!big) GTEST_SKIP() << "set ZERAV_VENGINE_BIG to a large CSV file to run the road on it";
    const char* shots = std::getenv("ZERAV_SHOT_DIR");
    const std::string out = std::getenv("ZERAV_ROAD_OUT") ? std::getenv("ZERAV_ROAD_OUT")
                                                          : std::filesystem::path(big).parent_path().string();
    // The list shows a file by its name alone, while the engine keeps the frame under the full
    // path. Picks therefore use bigName and lookups in the engine use big, each with the same
    // suffix for a new frame.
    const std::string bigName = std::filesystem::path(big).filename().string();

    AppWindow w({0, "V"});
    // the database opens with the first file: the limit holds from there
    DuckSettings limit;
    limit.memory_limit = std::getenv("ZERAV_VENGINE_LIMIT") ? std::getenv("ZERAV_VENGINE_LIMIT") : "1GB";
    if (const char* threads = std::getenv("ZERAV_VENGINE_THREADS")) limit.threads = std::atoi(threads);
    CsvVaex::configure(limit);
    Boxes boxes;
    Pickers pickers;
    engine().row_number_current = 0;
    engine().row_show_numbers = 20;
    std::vector<Step> steps;
    Meter meter(steps);
    // Searches the list afresh each time, because every new frame goes on top and moves the others
    // down. A name that is not found is recorded as a failure, but the step goes on.
    auto pick = [&](const std::string& listed) {
        const auto rows = w.rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == listed) return w.pick(static_cast<int>(i));
        ADD_FAILURE() << listed << " is not listed";
    };
    // The message is read only when the expectation fails, so front() is never called on an empty
    // list. Clearing keeps one box from being reported again by a later check.
    auto expectNoBox = [&] {
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().message;
        boxes.shown.clear();
    };

    // a small frame to join with: each city's region
    const std::string regions = w.file("regions.csv");
    testutil::writeFile(regions, "城市,区域\n北京,华北\n上海,华东\n广州,华南\n深圳,华南\n杭州,华东\n成都,西南\n");

    meter.run("open (the open button, default settings)", [&] {
        pickers.answers = {{big, regions}};
        // Set up before the button is pressed: the dialog runs inside the press, and seen is
        // checked right after it.
        auto dialog = acceptOpenSettings();
        w.press(w.gui().top_open_button);
        EXPECT_TRUE(dialog->seen);
    });
    // Stops the test here, since every later step needs both files open.
    ASSERT_TRUE(boxes.shown.empty()) << boxes.shown.front().message;
    const long long rows = static_cast<long long>(py::len(engine().GetDataFrameFromDicts(big)));
    std::printf("[road] %lld rows\n", rows);
    ASSERT_GT(rows, 100000);

    meter.run("sort by the amount, descending", [&] {
        pick(bigName);
        w.tick("金额");
        auto question = onDialog("选择排序方式", [](const std::string& top) { tcl().call({button(top, "降序"), "invoke"}); });
        w.press(w.buttonLabelled("排序"));
        EXPECT_TRUE(question->seen);
    });
    EXPECT_EQ(newestStatus(w), "排序操作成功，排序关键字为：['金额']\n升降模式为:False");
    {
        py::gil_scoped_acquire gil;
        // Only the first two rows are turned into a pandas frame, so the check itself does not
        // load the large file.
        py::object top = engine().GetDataFrameFromDicts(big)[py::slice(0, 2, 1)].attr("to_pandas_df")()["金额"];
        EXPECT_GE(top[py::int_(0)].cast<double>(), top[py::int_(1)].cast<double>());
    }
    if (shots) shootWindow(w, std::string(shots) + "/t24gui-sorted-page.png");

    meter.run("group by the city, sum of the amount", [&] {
        pick(bigName);
        w.tick("城市");
        w.tick("金额");
        auto dialog = onDialog("分组统计设置", choose(1));
        w.press(w.buttonLabelled("分组统计"));
        EXPECT_TRUE(dialog->seen);
    });
    EXPECT_EQ(w.rows().front(), bigName + "(GroupBy)");
    // The file must hold eight different cities. Dropping duplicates on the city below has to
    // arrive at the same eight.
    EXPECT_EQ(py::len(engine().GetDataFrameFromDicts(std::string(big) + "(GroupBy)")), 8u);

    meter.run("a typed command (a computed column)", [&] {
        pick(bigName);
        w.typeCommand("df['金额'] * 2");
        w.press(w.gui().command_button);
    });
    EXPECT_NE(newestStatus(w).find("结果存在新列：Expression_Result"), std::string::npos) << newestStatus(w);

    meter.run("filter: quantity below 10", [&] {
        pick(bigName);
        auto dialog = onDialog("设置条件", [](const std::string& top) {
            setText(top + ".rows.r0.column", "数量");
            setText(top + ".rows.r0.op", "小于");
            setText(top + ".rows.r0.value", "10");
            tcl().call({button(top, "确定"), "invoke"});
        });
        w.press(w.buttonLabelled("筛选记录"));
        EXPECT_TRUE(dialog->seen);
    });
    EXPECT_EQ(w.rows().front(), bigName + "(Select)");
    const long long selected = static_cast<long long>(py::len(engine().GetDataFrameFromDicts(std::string(big) + "(Select)")));
    std::printf("[road] %lld rows selected\n", selected);
    // Between 0.5 and 2 percent of the rows must pass the filter: of 1,000,000 rows, more than
    // 5,000 and fewer than 20,000.
    EXPECT_GT(selected, rows / 200);
    EXPECT_LT(selected, rows / 50);

    meter.run("drop duplicates on the city, keep the first", [&] {
        pick(bigName);
        w.tick("城市");
        auto dialog = onDialog("设置剔除参数", choose(0));
        w.press(w.buttonLabelled("剔除重复"));
        EXPECT_TRUE(dialog->seen);
    });
    EXPECT_EQ(w.rows().front(), bigName + "(Drop_Duplicates)");
    EXPECT_EQ(py::len(engine().GetDataFrameFromDicts(std::string(big) + "(Drop_Duplicates)")), 8u);

    meter.run("find duplicated ids, show all", [&] {
        pick(bigName);
        w.tick("id");
        auto dialog = onDialog("找出重复设置", choose(0));
        w.press(w.buttonLabelled("找出重复"));
        EXPECT_TRUE(dialog->seen);
    });
    EXPECT_EQ(w.rows().front(), bigName + "(Duplicated)");
    // The ids must be unique in the file, so no row is found, yet the empty frame is still listed.
    EXPECT_EQ(py::len(engine().GetDataFrameFromDicts(std::string(big) + "(Duplicated)")), 0u);

    meter.run("plot: histogram of the amount", [&] {
        pick(bigName);
        w.tick("金额");
        w.press(w.buttonLabelled("一维显示"));
    });
    EXPECT_NE(newestStatus(w).find("Figure("), std::string::npos) << newestStatus(w);
    meter.run("plot: heat map of quantity and amount", [&] {
        pick(bigName);
        w.tick("金额");
        w.tick("数量");
        w.press(w.buttonLabelled("二维显示"));
    });
    EXPECT_NE(newestStatus(w).find("Figure("), std::string::npos) << newestStatus(w);
    // Taken after both plots, so both windows must still be open.
    const auto windows = plotWindows();
    EXPECT_EQ(windows.size(), 2u);
    for (size_t i = 0; shots && i < windows.size(); ++i) {
        // Raised and redrawn first, so that the picture shows the finished plot. The file number
        // is i + 1, so the names end in 1d and 2d.
        tcl().call({"raise", windows[i]});
        tcl().update();
        tcl().call({"exec", "/usr/bin/import", "-window", tcl().call({"winfo", "id", windows[i]}),
                    std::string(shots) + "/t24gui-plot-" + std::to_string(i + 1) + "d.png"});
    }
    for (const auto& win : windows) tcl().call({"destroy", win});

    // saves: each file is checked, then removed (disk is shared)
    auto remove = [](const std::string& p) {
        // With an error code, remove does not throw when the file is missing, so a failed save
        // does not end the test here.
        std::error_code ec;
        std::filesystem::remove(p, ec);
    };
    for (const char* ext : {"csv", "parquet"}) {
        const std::string target = out + "/t24gui-road-save." + ext;
        meter.run(std::string("save as ") + ext, [&] {
            pick(bigName);
            pickers.answers = {{target}};
            w.press(w.gui().top_save_button);
        });
        EXPECT_EQ(newestStatus(w), "保存文件操作成功，文件信息为：" + target);
        // More than 1 MiB, 1,048,576 bytes, which rules out a file holding little more than a
        // header.
        EXPECT_GT(std::filesystem::file_size(target), 1u << 20);
        {
            // The saved file is opened again and its rows are counted against the original. The
            // block ends before the removal, so the Python dictionary is released while the lock
            // is still held.
            py::gil_scoped_acquire gil;
            py::dict scope;
            scope["vaex"] = duckmodule::import();
            scope["path"] = target;
            scope["__builtins__"] = py::module_::import("builtins");
            EXPECT_EQ(pyhost::run("len(vaex.open(path))", "eval", scope, scope).cast<long long>(), rows) << ext;
        }
        remove(target);
    }

    meter.run("cut save in two pieces as parquet", [&] {
        pick(bigName);
        pickers.answers = {{out + "/t24gui-road-cut"}};
        auto dialog = onDialog("保存文件设置", [](const std::string& top) {
            // The settings are found by position: the first combobox is the format, the fourth the
            // number of pieces. A change in the dialog's layout must be followed here.
            const auto b = widgets(top, "TCombobox");
            setText(b.at(0), "parquet");
            setText(b.at(3), "2");
            tcl().call({button(top, "确定"), "invoke"});
        });
        w.press(w.gui().top_cut_button);
        EXPECT_TRUE(dialog->seen);
    });
    // The status names the pattern of the files, with 序号 in place of the number; the pieces
    // themselves are counted from 0.
    EXPECT_EQ(newestStatus(w), "保存文件操作成功，文件信息为：" + out + "/t24gui-road-cut_序号.parquet");
    for (const char* piece : {"_0", "_1"}) {
        const std::string p = out + "/t24gui-road-cut" + piece + ".parquet";
        EXPECT_TRUE(std::filesystem::exists(p)) << p;
        remove(p);
    }
    expectNoBox();

    // the join last: it writes the largest new table
    meter.run("left join with the regions on the city", [&] {
        // Left frame, left key, right frame, right key, then the choice of join, where 0 is the
        // left join.
        auto dialog = onDialog("文件合并", framesClicks({{bigName}, {"城市"}, {"regions.csv"}, {"城市"}}, 0));
        pick(bigName);
        w.press(w.buttonLabelled("合并文件"));
        EXPECT_TRUE(dialog->seen);
    });
    expectNoBox();
    EXPECT_EQ(w.rows().front(), bigName + "(Merge:left)");
    // The regions name six of the eight cities, each once. A left join keeps the rows of the other
    // two and multiplies none, so the count must not change.
    EXPECT_EQ(static_cast<long long>(py::len(engine().GetDataFrameFromDicts(std::string(big) + "(Merge:left)"))), rows);


    double worst = 0;
    for (const auto& s : steps) worst = std::max(worst, s.peakMb);
    std::printf("[road] highest peak %.0f MB\n", worst);
    if (const char* figures = std::getenv("ZERAV_ROAD_FIGURES")) {
        // Opened for appending, so the tables of several runs collect in one file.
        std::ofstream f(figures, std::ios::app);
        f << "| step | seconds | peak MB |\n|---|---|---|\n";
        for (const auto& s : steps) f << "| " << s.name << " | " << s.seconds << " | " << s.peakMb << " |\n";
        f << "rows: " << rows << ", selected: " << selected << ", highest peak: " << worst << " MB\n";
    }
    // The bound is for the whole process, so it lies above the default database limit of 1GB. It
    // does not follow ZERAV_VENGINE_LIMIT: a run with a much higher limit can exceed it.
    EXPECT_LT(worst, 1536.0);
}
