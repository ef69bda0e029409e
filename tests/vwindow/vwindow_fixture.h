// The main window under the engine letter "V" with small CSV files opened
// through the open button and the open dialog's defaults, and the means to
// read what the out-of-core engine holds behind each listed frame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combine/combine_fixture.h"
#include "controller/controller_fixture.h"
#include "mycore/CsvPandas.h"
#include "mycore/CsvVaex.h"
#include "mycore/DuckFrameModule.h"

namespace vwindow {

using namespace ctltest;

// sales: a key repeated (2), a whole row repeated, a missing city, a note with
// a comma in quotes. rates: keys under another name, one key sales lacks.
// more: the columns of sales, two rows.
inline constexpr const char* kSales =
        "key,城市,n,note\n1,北京,10,a\n2,上海,20,b\n2,上海,20,b\n3,,5.5,c\n4,广州,7,\"x,y\"\n";
inline constexpr const char* kRates = "id,rate\n2,0.5\n3,0.25\n5,1.0\n";
inline constexpr const char* kMore = "key,城市,n,note\n8,深圳,1,m\n9,北京,2,n\n";

inline PyCore& engine() { return static_cast<PyCore&>(*controller().mycsv); }

// The newest status of the selected frame, as the status window shows it.
inline std::string newestStatus(AppWindow& w) {
    std::string s = w.statusText();
    if (s.rfind(">>>", 0) == 0) s = s.substr(3);
    size_t end = s.find("\n\n>>>");
    return end == std::string::npos ? s.substr(0, s.find_last_not_of('\n') + 1) : s.substr(0, end);
}

inline std::shared_ptr<Expect> acceptOpenSettings() {
    return onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
}

// A registered frame (of the library, or of pandas) as CSV text; with
// labels, the row labels lead each line.
inline std::string csvOf(const py::object& f, bool labels = false) {
    py::gil_scoped_acquire gil;
    if (f.is_none()) return "None";
    py::object pdf = py::hasattr(f, "to_pandas_df") ? f.attr("to_pandas_df")() : f;
    return pyhost::str(pdf.attr("to_csv")(py::arg("index") = labels));
}
inline std::string csvOf(const std::string& name, bool labels = false) {
    return csvOf(engine().GetDataFrameFromDicts(name), labels);
}

// The window under "V" with sales, rates and more opened through the open
// button (one pick, the open dialog's defaults): the file list shows
// more.csv, rates.csv, sales.csv from the top.
struct Road {
    AppWindow w{Options{0, "V"}};
    Boxes boxes;
    Pickers pickers;
    std::string sales, rates, more;
    Road() {
        EXPECT_NE(dynamic_cast<CsvVaex*>(controller().mycsv), nullptr);
        engine().row_number_current = 0;
        engine().row_show_numbers = 20;
        sales = w.file("sales.csv");
        rates = w.file("rates.csv");
        more = w.file("more.csv");
        testutil::writeFile(sales, kSales);
        testutil::writeFile(rates, kRates);
        testutil::writeFile(more, kMore);
        pickers.answers = {{sales, rates, more}};
        auto dialog = acceptOpenSettings();
        w.press(w.gui().top_open_button);
        EXPECT_TRUE(dialog->seen);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].message;
        EXPECT_EQ(w.rows(), (std::vector<std::string>{"more.csv", "rates.csv", "sales.csv"}));
    }
    int rowOf(const std::string& shown) {
        const auto rows = w.rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == shown) return static_cast<int>(i);
        ADD_FAILURE() << shown << " is not listed";
        return 0;
    }
    // Selects the listed frame, ticks the columns, presses the button captioned so.
    void run(const std::string& listed, const std::vector<std::string>& ticks, const std::string& caption) {
        w.pick(rowOf(listed));
        for (const auto& t : ticks) w.tick(t);
        w.press(w.buttonLabelled(caption));
    }
    // The new frame is listed once, on top and selected, its page shown.
    void expectShownOnTop(const std::string& listed) {
        const auto rows = w.rows();
        EXPECT_EQ(std::count(rows.begin(), rows.end(), listed), 1) << listed;
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), listed);
        EXPECT_EQ(w.selected(), std::vector<int>{0});
    }
};

}  // namespace vwindow
