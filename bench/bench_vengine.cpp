// The out-of-core engine through its own operations, side by side with the
// in-memory engine in one run: opening a large CSV, showing a page (the page
// operation and its printed form, which is what the data view draws), and
// reopening the converted copy.
//
//   build/bench/bench_vengine [folder]          the 300 MB file (2M rows x 10)
//   build/bench/bench_vengine --big [folder]    also a CSV of at least 5 GB
//                                               with a 1 GB limit (needs about
//                                               15 GB free; the file is removed)
//   build/bench/bench_vengine --big=PATH [folder]  the same on a file already
//                                               made (kept)
//
// The files are made by bench_duckframe (--make), beside this program. Every
// measurement runs in a child process of its own, so that its peak resident
// memory (interpreter, pandas, DuckDB) is its own. Goals: open under "V" with
// a 200 MB limit no slower than the in-memory engine with at most 40 % of its
// memory; the page at row 1,000,000 within 50 ms; the converted copy reopened
// and a page shown within 0.3 s; the 5 GB file opened and paged to its middle
// and end below 1.5 GB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "mycore/CsvVaex.h"
#include "myutil/getPrintText.h"
#include "myutil/pyhost.h"

namespace fs = std::filesystem;

namespace {



py::dict settings(const std::string& type, bool convert) {
    py::dict p;
    p["file_type"] = type;
    p["encoding"] = "utf-8";
    p["segment"] = ",";
    p["header"] = 0;
    p["on_bad_lines"] = "skip";
    p["engine"] = "c";
    p["convert"] = convert;
    return p;
}

// One page through the engine and its printed form; answers the seconds.
double page(PyCore& e, const std::string& name, long long at) {
    double t0 = benchutil::now();
    py::dict p;
    p["begin_row"] = at;
    p["show_rows"] = 20;
    p["go"] = 0;
    PyResult r = e.PandasPageShow(name, p);
    if (pyresult::kind(r) != "OK") std::fprintf(stderr, "%s\n", pyresult::status(r).c_str());
    std::string text = pyhost::str(pyresult::get(r, pyresult::kInfo));
    return benchutil::now() - t0 + (text.empty() ? 1.0 : 0.0);
}

int childEngine(const std::string& letter, const std::string& csv, const std::string& limit, bool convert,
                bool reopen) {
    if (letter == "V") {
        DuckSettings s;
        s.memory_limit = limit;
        CsvVaex::configure(s);
    }
    pyhost::start();
    PyCore& e = letter == "V" ? static_cast<PyCore&>(CsvVaex::construct()) : CsvPandas::construct();
    double t0 = benchutil::now();
    PyResult r;
    {
        GetPrint quiet;
        r = e.OpenDataFiles(csv, settings(letter == "V" ? "from_csv" : "csv", convert));
    }
    if (pyresult::kind(r) != "OK") {
        std::fprintf(stderr, "%s\n", pyresult::status(r).c_str());
        return 1;
    }
    std::printf("%s=%.3f\n", reopen ? "reopen" : "open", benchutil::now() - t0);
    const long long n = static_cast<long long>(py::len(e.GetDataFrameFromDicts(csv)));
    std::printf("rows=%lld\n", n);
    std::printf("page=%.4f\n", page(e, csv, 1000000));
    if (reopen) {
        std::printf("reopen_page=%.3f\n", benchutil::now() - t0);
        return 0;
    }
    std::printf("page_mid=%.4f\n", page(e, csv, n / 2));
    std::printf("page_end=%.4f\n", page(e, csv, n - 20));
    py::dict next;
    next["go"] = 1;
    double p0 = benchutil::now();
    pyhost::str(pyresult::get(e.PandasPageShow(csv, next), pyresult::kInfo));
    std::printf("page_next=%.4f\n", benchutil::now() - p0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (argc >= 7 && std::strcmp(argv[1], "--child") == 0)
        return childEngine(argv[2], argv[3], argv[4], std::strcmp(argv[5], "1") == 0, std::strcmp(argv[6], "1") == 0);

    bool big = false;
    std::string bigGiven;
    std::string folder = fs::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--big") == 0) big = true;
        else if (std::strncmp(argv[i], "--big=", 6) == 0) big = true, bigGiven = argv[i] + 6;
        else folder = argv[i];
    }
    const std::string maker = (fs::path(self).parent_path() / "bench_duckframe").string();
    double ignored = 0;
    const std::string csv = folder + "/bench_vengine_300mb.csv";
    benchutil::runChild(maker, {"--make", csv, "300"}, ignored);

    double peakP = 0, peakV = 0, peakC = 0, peakR = 0;
    auto p = benchutil::runChild(self, {"--child", "P", csv, "", "0", "0"}, peakP);
    fs::remove(csv + ".duckdb");
    auto v = benchutil::runChild(self, {"--child", "V", csv, "200MB", "0", "0"}, peakV);
    auto c = benchutil::runChild(self, {"--child", "V", csv, "200MB", "1", "0"}, peakC);
    auto r = benchutil::runChild(self, {"--child", "V", csv, "200MB", "1", "1"}, peakR);
    std::printf("%-44s %10s %10s\n", "300 MB CSV, through the engines", "seconds", "peak MB");
    std::printf("%-44s %10s %10.0f\n", "open, in-memory engine (P)", p["open"].c_str(), peakP);
    std::printf("%-44s %10s %10.0f\n", "open, out-of-core engine (V), 200 MB limit", v["open"].c_str(), peakV);
    std::printf("%-44s %10s %10.0f\n", "open V with conversion (writes the copy)", c["open"].c_str(), peakC);
    std::printf("%-44s %10s %10.0f\n", "reopen the converted copy", r["reopen"].c_str(), peakR);
    std::printf("%-44s %10s\n", "reopen the converted copy + page shown", r["reopen_page"].c_str());
    std::printf("%-44s %10s\n", "page at 1,000,000 shown (P)", p["page"].c_str());
    std::printf("%-44s %10s\n", "page at 1,000,000 shown (V)", v["page"].c_str());
    std::printf("%-44s %10s\n", "page at the middle shown (V)", v["page_mid"].c_str());
    std::printf("%-44s %10s\n", "page at the end shown (V)", v["page_end"].c_str());
    std::printf("%-44s %10s\n", "next page shown (V)", v["page_next"].c_str());
    std::printf("rows: P %s, V %s%s\n", p["rows"].c_str(), v["rows"].c_str(),
                p.count("failed") || v.count("failed") || c.count("failed") || r.count("failed") ? " FAILED" : "");
    fs::remove(csv + ".duckdb");
    fs::remove(csv);

    if (big) {
        const std::string bigCsv = bigGiven.empty() ? folder + "/bench_vengine_5gb.csv" : bigGiven;
        double t0 = benchutil::now();
        if (bigGiven.empty()) benchutil::runChild(maker, {"--make", bigCsv, "5120"}, ignored);
        std::printf("\nmade %s: %.2f GB in %.0f s\n", bigCsv.c_str(), double(fs::file_size(bigCsv)) / 1073741824.0,
                    benchutil::now() - t0);
        double peakB = 0;
        auto b = benchutil::runChild(self, {"--child", "V", bigCsv, "1GB", "0", "0"}, peakB);
        std::printf("%-44s %10s %10.0f\n", "5 GB, V, 1 GB limit: open", b["open"].c_str(), peakB);
        std::printf("%-44s %10s\n", "page at the middle shown", b["page_mid"].c_str());
        std::printf("%-44s %10s\n", "page at the end shown", b["page_end"].c_str());
        std::printf("rows: %s%s\n", b["rows"].c_str(), b.count("failed") ? " FAILED" : "");
        if (bigGiven.empty()) fs::remove(bigCsv);
    }
    return 0;
}
