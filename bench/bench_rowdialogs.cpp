// The row editor and the rename check on wide frames: reading the column types
// and one row from the engine, building the row editor's form (Load, laid out
// by Tk), and checking a rename of every column for clashes, for frames of
// 200, 2,000 and 10,000 columns. Goal: a Load of 2,000 columns under 1.5 s
// (Tk's layout of the mapped form is most of it, and grows faster than the
// column count: about 12 s for 10,000 columns). Exit status 1 past the goal.
//
//   source scripts/xvfb.sh; start_xvfb
//   build/bench/bench_rowdialogs [repeats = 3]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "mymodule/popeditrow.h"
#include "mymodule/poprename.h"
#include "myutil/pyhost.h"
#include "myutil/tk.h"

namespace {

// The dialogs' owner: default texts, the in-memory engine.
struct Owner : PopOwner {
    std::string getLanguageWord(const std::string&, const std::string&, const std::string& d) const override {
        return d;
    }
    std::string engineLetter() const override { return "P"; }
    int languageIndex() const override { return 0; }
    std::vector<std::string> openFrameNames() const override { return {}; }
    std::optional<ColumnLabels> frameColumns(const std::string&) const override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    pyhost::start();
    int rc = 0;
    {
        auto& tcl = tk::Interp::init(true);
        benchutil::Texts texts;
        Owner owner;
        CsvPandas& e = CsvPandas::construct();
        e.setgui(&texts);
        CsvCore& core = e;
        std::printf("%8s %12s %12s %12s %12s %12s\n", "columns", "types ms", "row ms", "load ms", "(layout ms)",
                    "rename ms");
        for (int width : {200, 2000, 10000}) {
            py::dict g;
            g["__builtins__"] = py::module_::import("builtins");
            g["n"] = width;
            pyhost::run("import pandas as pd\n"
                        "df = pd.DataFrame({'c%d' % i: [i, i * 0.5, None] for i in range(n)})\n",
                        "exec", g, g);
            e.dataframe_dicts["wide.csv"] = g["df"];
            std::vector<double> types, row, load, layout, rename;
            for (int r = 0; r < repeats; ++r) {
                double t0 = benchutil::now();
                const ColumnTypes v = *core.columnTypes("wide.csv");
                types.push_back((benchutil::now() - t0) * 1000);

                t0 = benchutil::now();
                const RowCells cells = core.rowCells("wide.csv", 1);
                row.push_back((benchutil::now() - t0) * 1000);
                if (cells.cells.size() != static_cast<size_t>(width)) rc = 1;

                auto d = basePopWindow::create<editRowSetting>(
                    owner, "wide.csv", v, [&core](const ParamValue& n) { return core.rowCells("wide.csv", n); });
                tcl.call({"update"});
                t0 = benchutil::now();
                d->load();
                const double formBuilt = benchutil::now();
                tcl.call({"update", "idletasks"});
                load.push_back((benchutil::now() - t0) * 1000);
                layout.push_back((benchutil::now() - formBuilt) * 1000);
                d.reset();
                tcl.call({"update"});

                const ColumnLabels all = core.columnLabels("wide.csv");
                std::vector<std::string> names;
                for (int i = 0; i < width; ++i) names.push_back("n" + std::to_string(i));
                t0 = benchutil::now();
                const auto built = renameColumnsSetting::makeMap(all, names, all, "twice:");
                rename.push_back((benchutil::now() - t0) * 1000);
                if (!built.map) rc = 1;
            }
            std::printf("%8d %12.1f %12.1f %12.1f %12.1f %12.1f\n", width, benchutil::median(types),
                        benchutil::median(row), benchutil::median(load), benchutil::median(layout),
                        benchutil::median(rename));
            if (width == 2000 && benchutil::median(load) > 1500) rc = 1;
        }
        e.dataframe_dicts.clear();
    }
    return rc;
}
