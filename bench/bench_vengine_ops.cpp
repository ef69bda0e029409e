// The out-of-core engine's operations on a large frame, side by side with the
// in-memory engine in one run: sort by two columns then a page, group-by with
// 5,000 groups, a left join with a frame of 1M rows, dropping duplicates on two
// columns, saving as CSV and as Parquet, and group-by, dropping duplicates and
// a filter keeping about half the rows (then a page) on a sorted frame, and
// group-by on a joined frame.
//
//   build/bench/bench_vengine_ops [--limit=SIZE] [--ops=sort,join] [folder]
//                                                     the 300 MB file (2M rows x 10),
//                                                     "V" with that memory limit (none
//                                                     by default: the program's own
//                                                     settings, as a user runs it);
//                                                     the operations named (all
//                                                     when none); a file already in
//                                                     the folder is used and kept
//   build/bench/bench_vengine_ops --big=PATH [folder] also sort, group-by, join,
//                                                     duplicates and the saves on PATH (a CSV of 5 GB,
//                                                     made by bench_duckframe
//                                                     --make PATH 5120) under "V"
//                                                     with a 1 GB limit
//
// Each operation runs in a child process of its own that opens the file
// first (not timed), so that the peak resident memory is that of the open
// frame and the operation; the open's time and peak, and what stays resident
// after it, are shown beside. Goals: each operation at least twice as fast under
// "V" as in memory, with at most half the peak memory; on the 5 GB file sort,
// group-by and save complete below 1.5 GB.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "mycore/CsvVaex.h"
#include "mycore/PyValues.h"
#include "mycore/requests.h"
#include "myutil/getPrintText.h"
#include "myutil/pyhost.h"

namespace fs = std::filesystem;

namespace {

// "sorted_X": X on the frame sorted by 金额 (descending; the sort not timed)
const char* const kOperations[] = {"sort",         "groupby",        "join",         "dedup",
                                   "save_csv",     "save_parquet",   "sorted_groupby", "sorted_dedup",
                                   "sorted_filter", "joined_groupby"};

py::dict openSettings(const std::string& type) {
    return pyvalues::pyParams(OpenRequest{type, "utf-8", ",", 0, "skip", "c", false}.params());
}

bool ok(const PyResult& r) {
    const std::string k = pyresult::kind(r);
    if (k == "OK" || k == "OK_Command" || k == "OK_Status") return true;
    std::fprintf(stderr, "%s\n", pyresult::status(r).c_str());
    return false;
}

py::dict command(const std::string& c_str) {
    return pyvalues::pyParams(CommandRequest{c_str, "df", "exec", std::nullopt}.params());
}

int child(const std::string& letter, const std::string& csv, std::string op, const std::string& limit,
          const std::string& out) {
    const bool sortFirst = op.rfind("sorted_", 0) == 0;
    if (sortFirst) op = op.substr(7);
    // "joined_X": X on the left join with the 1M-row frame (the join not timed)
    const bool joinFirst = op.rfind("joined_", 0) == 0;
    if (joinFirst) op = op.substr(7);
    const std::string target = joinFirst ? csv + "(Merge:left)" : csv;
    const bool v = letter == "V";
    if (v) {
        DuckSettings s;
        s.memory_limit = limit;
        CsvVaex::configure(s);
    }
    pyhost::start();
    PyCore& e = v ? static_cast<PyCore&>(CsvVaex::construct()) : CsvPandas::construct();
    const double opened = benchutil::now();
    {
        GetPrint quiet;
        if (!ok(e.OpenDataFiles(csv, openSettings(v ? "from_csv" : "csv")))) return 1;
    }
    // the open's time, its peak, and what stays resident after it
    std::printf("open_seconds=%.2f\nopen_peak=%lld\nopen_rss=%lld\n", benchutil::now() - opened,
                benchutil::procStatusKb("VmHWM") / 1024, benchutil::procStatusKb("VmRSS") / 1024);
    py::dict p;
    PyResult r;
    // what the operation needs besides the file, made before the clock starts
    if (op == "groupby" && !ok(e.runCommand(csv, command("df['g'] = df['id'] % 5000")))) return 1;
    if (op == "join" || joinFirst) {
        py::object pd = py::module_::import("pandas");
        py::object np = py::module_::import("numpy");
        py::dict cols;
        cols["id"] = np.attr("arange")(1000000);
        cols["extra"] = np.attr("arange")(1000000).attr("__mul__")(3);
        py::object other = pd.attr("DataFrame")(cols);
        e.dataframe_dicts["other"] = v ? py::module_::import("vaex").attr("from_pandas")(other) : other;
    }
    if (sortFirst) {
        py::dict sp;
        py::list by;
        by.append("金额");
        sp["v"] = by;
        sp["ascending"] = false;
        if (!ok(e.SortbyValue(csv, sp))) return 1;
    }
    if (joinFirst) {
        py::dict jp;
        py::list keys;
        keys.append("id");
        if (v) keys.append("id");
        jp["keys"] = keys;
        jp["how"] = "left";
        if (!ok(e.MergeDFs({csv, "other"}, jp))) return 1;
    }
    const double t0 = benchutil::now();
    if (op == "sort") {
        py::list by;
        by.append("城市");
        by.append("金额");
        p["v"] = by;
        p["ascending"] = true;
        if (!ok(e.SortbyValue(csv, p))) return 1;
        py::dict page;
        page["begin_row"] = 0;
        page["show_rows"] = 20;
        page["go"] = 0;
        r = e.PandasPageShow(csv, page);
        if (!ok(r) || pyhost::str(pyresult::get(r, pyresult::kInfo)).empty()) return 1;
    } else if (op == "groupby") {
        py::list cols;
        cols.append("g");
        cols.append("金额");
        p["v"] = cols;
        p["gtype"] = "sum()";
        r = e.GroupbyKeys(target, p);
        if (!ok(r)) return 1;
        std::printf("groups=%zu\n", py::len(e.dataframe_dicts[py::str(target + "(GroupBy)")]));
    } else if (op == "join") {
        py::list keys;
        keys.append("id");
        if (v) keys.append("id");
        p["keys"] = keys;
        p["how"] = "left";
        r = e.MergeDFs({csv, "other"}, p);
        if (!ok(r)) return 1;
        std::printf("joined=%zu\n", py::len(e.dataframe_dicts[py::str(csv + "(Merge:left)")]));
    } else if (op == "dedup") {
        py::list subset;
        subset.append("城市");
        subset.append("数量");
        p["subset"] = subset;
        p["keep"] = "first";
        r = e.Drop_Duplicates(csv, p);
        if (!ok(r)) return 1;
        std::printf("kept=%zu\n", py::len(e.dataframe_dicts[py::str(csv + "(Drop_Duplicates)")]));
    } else if (op == "filter") {
        // about half the rows (数量 runs over 1..1000), then the first page
        p["c_str"] = "df['数量'] <= 500";
        p["key_replace"] = "df";
        r = e.Select(csv, p);
        if (!ok(r)) return 1;
        const std::string picked = csv + "(Select)";
        py::dict page;
        page["begin_row"] = 0;
        page["show_rows"] = 20;
        page["go"] = 0;
        r = e.PandasPageShow(picked, page);
        if (!ok(r) || pyhost::str(pyresult::get(r, pyresult::kInfo)).empty()) return 1;
        std::printf("picked=%zu\n", py::len(e.dataframe_dicts[py::str(picked)]));
    } else if (op == "save_csv" || op == "save_parquet") {
        const std::string type = op == "save_csv" ? "csv" : "parquet";
        p["file_type"] = type;
        p["header"] = 1;
        p["encoding"] = "utf-8";
        p["index"] = false;
        p["segment"] = ",";
        p["lineterminator"] = "\n";
        if (!ok(e.SaveDataFiles(csv, out + "." + type, p))) return 1;
        std::printf("bytes=%ju\n", static_cast<uintmax_t>(fs::file_size(out + "." + type)));
        fs::remove(out + "." + type);
    }
    std::printf("seconds=%.3f\n", benchutil::now() - t0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (argc >= 7 && std::strcmp(argv[1], "--child") == 0) return child(argv[2], argv[3], argv[4], argv[5], argv[6]);

    std::string big;
    std::string ops;
    std::string limit;
    std::string folder = fs::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--big=", 6) == 0) big = argv[i] + 6;
        else if (std::strncmp(argv[i], "--limit=", 8) == 0) limit = argv[i] + 8;
        else if (std::strncmp(argv[i], "--ops=", 6) == 0) ops = std::string(",") + (argv[i] + 6) + ",";
        else folder = argv[i];
    }
    const std::string maker = (fs::path(self).parent_path() / "bench_duckframe").string();
    const std::string csv = folder + "/bench_vengine_ops_300mb.csv";
    const std::string out = folder + "/bench_vengine_ops_out";
    double ignored = 0;
    const bool made = !fs::exists(csv);
    if (made) benchutil::runChild(maker, {"--make", csv, "300"}, ignored);

    std::printf("%-14s %9s %9s %9s %9s %8s %8s %7s %7s %9s %9s   (V limit %s)\n", "300 MB CSV", "P s", "V s", "P MB",
                "V MB", "speed-up", "memory", "open P", "open V", "V open MB", "V after", limit.empty() ? "none" : limit.c_str());
    for (const char* op : kOperations) {
        if (!ops.empty() && ops.find(std::string(",") + op + ",") == std::string::npos) continue;
        double peakP = 0, peakV = 0;
        auto p = benchutil::runChild(self, {"--child", "P", csv, op, "", out}, peakP);
        auto v = benchutil::runChild(self, {"--child", "V", csv, op, limit, out}, peakV);
        const bool failed = p.count("failed") || v.count("failed");
        const double ps = failed ? 0 : std::stod(p["seconds"]);
        const double vs = failed ? 0 : std::stod(v["seconds"]);
        std::printf("%-14s %9s %9s %9.0f %9.0f %7.1fx %7.0f%% %7s %7s %9s %9s%s\n", op, p["seconds"].c_str(),
                    v["seconds"].c_str(), peakP, peakV, vs > 0 ? ps / vs : 0.0, peakP > 0 ? 100.0 * peakV / peakP : 0.0,
                    p["open_seconds"].c_str(), v["open_seconds"].c_str(), v["open_peak"].c_str(),
                    v["open_rss"].c_str(), failed ? " FAILED" : "");
    }
    if (made) fs::remove(csv);

    if (!big.empty()) {
        std::printf("\n%-14s %9s %9s   (V, 1 GB limit: %s)\n", "5 GB CSV", "V s", "V MB", big.c_str());
        for (const char* op : {"sort", "groupby", "join", "dedup", "save_csv", "save_parquet", "sorted_groupby",
                               "sorted_dedup", "sorted_filter"}) {
            double peak = 0;
            auto v = benchutil::runChild(self, {"--child", "V", big, op, "1GB", out}, peak);
            std::printf("%-14s %9s %9.0f%s\n", op, v["seconds"].c_str(), peak, v.count("failed") ? " FAILED" : "");
        }
    }
    return 0;
}
