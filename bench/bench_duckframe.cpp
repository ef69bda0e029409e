// The out-of-core frame layer on a large CSV, side by side with pandas.
//
//   build/bench/bench_duckframe [folder]          the 300 MB file (2M rows x 10)
//   build/bench/bench_duckframe --big [folder]    also the out-of-core proof on a
//                                                 CSV of at least 5 GB (needs about
//                                                 15 GB free; the file is removed)
//
// The file is made by the benchmark (Chinese names and notes, dates, times,
// numbers with gaps, quoted fields) in `folder` (default: the temporary folder).
// Every measurement runs in a child process of its own, so that its peak
// resident memory (the whole process: interpreter, pandas and DuckDB) is its
// own:
//   open V     from_csv with a 200 MB memory limit, vs pandas.read_csv
//   page       the rows 1,000,000 to 1,000,020 as a pandas frame (goal 50 ms)
//   isin       the rows whose id is in a list of 100,000 ids, counted, and
//              their first page (rows in the frame's order), vs pandas
//   convert    from_csv(convert=True) writing the converted copy; then, in a
//              fresh process, reopening the copy and showing a page (goal 0.3 s)
//   build/bench/bench_duckframe --make PATH MB    only writes such a file
//
//   big        the 5 GB file with a 1 GB limit: open, page at the middle and at
//              the end (goal: peak memory below 1.5 GB)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/DuckDatabase.h"
#include "mycore/DuckFrameModule.h"
#include "myutil/pyhost.h"

namespace fs = std::filesystem;

namespace {


// Writes rows until the file has at least `bytes` bytes; answers the rows.
long long makeCsv(const std::string& path, long long bytes) {
    static const char* surnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
    static const char* given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "洋", "艳", "勇", "军"};
    static const char* cities[] = {"北京", "上海", "广州", "深圳", "杭州", "成都", "武汉", "西安"};
    static const char* words[] = {"数据", "分析", "报告", "客户", "订单", "发货", "退款", "质量", "服务", "备注"};
    std::mt19937_64 rng(42);
    std::ofstream out(path, std::ios::binary);
    out << "id,姓名,城市,日期,时间,金额,数量,标记,备注,编码\n";
    long long written = 0, row = 0;
    std::string line;
    char buf[256];
    while (written < bytes) {
        line.clear();
        line += std::to_string(row) + ",";
        line += std::string(surnames[rng() % 10]) + given[rng() % 12] + given[rng() % 12] + ",";
        line += std::string(cities[rng() % 8]) + ",";
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d,", 2000 + int(rng() % 24), 1 + int(rng() % 12), 1 + int(rng() % 28));
        line += buf;
        std::snprintf(buf, sizeof buf, "2023-%02d-%02d %02d:%02d:%02d,", 1 + int(rng() % 12), 1 + int(rng() % 28),
                      int(rng() % 24), int(rng() % 60), int(rng() % 60));
        line += buf;
        if (row % 97 == 5) line += ",";
        else {
            std::snprintf(buf, sizeof buf, "%.2f,", double(rng() % 10000000) / 100.0);
            line += buf;
        }
        line += std::to_string(rng() % 1000) + ",";
        line += (rng() % 2) ? "True," : "False,";
        std::string note;
        for (int i = 0; i < 10; ++i) note += words[rng() % 10];
        if (row % 13 == 0) line += "\"" + note + ",含逗号\",";
        else line += note + ",";
        std::snprintf(buf, sizeof buf, "AB-%06d\n", int(rng() % 1000000));
        line += buf;
        out << line;
        written += static_cast<long long>(line.size());
        ++row;
    }
    return row;
}

// Runs this program again with `args`; answers its printed "key=value" lines
// and its peak resident memory in MB.

// ---- the child processes ----

// The same in both engines: a list of 100,000 ids, the rows holding them
// counted, their first page, and whether that page is in the frame's order.
const char* kIsin =
    "ids = list(range(0, 2 * len(df), 17))[:100000]\n"
    "hit = df[df['id'].isin(ids)]\n"
    "first = list(hit[:20].to_pandas_df()['id']) if hasattr(hit, 'to_pandas_df') else list(hit[:20]['id'])\n"
    "hits = '%d, first page in order: %s' % (len(hit), first == sorted(first))\n";

int childPandas(const std::string& csv) {
    pyhost::start();
    py::dict g;
    g["__builtins__"] = py::module_::import("builtins");
    g["pd"] = py::module_::import("pandas");
    g["path"] = csv;
    double t0 = benchutil::now();
    pyhost::run("df = pd.read_csv(path)", "exec", g, g);
    double t1 = benchutil::now();
    std::printf("open=%.3f\nrows=%s\n", t1 - t0, pyhost::str(pyhost::run("len(df)", "eval", g, g)).c_str());
    t0 = benchutil::now();
    pyhost::run("page = df.iloc[1000000:1000020]; str(page)", "exec", g, g);
    std::printf("page=%.4f\n", benchutil::now() - t0);
    t0 = benchutil::now();
    pyhost::run(kIsin, "exec", g, g);
    std::printf("isin=%.3f\nhits=%s\n", benchutil::now() - t0, pyhost::str(pyhost::run("hits", "eval", g, g)).c_str());
    return 0;
}

int childDuck(const std::string& csv, const std::string& limit, bool convert, bool reopenOnly) {
    DuckSettings s;
    s.memory_limit = limit;
    DuckDatabase::configure(s);
    pyhost::start();
    py::dict g;
    g["__builtins__"] = py::module_::import("builtins");
    g["vaex"] = duckmodule::import();
    g["path"] = csv;
    g["convert"] = convert;
    double t0 = benchutil::now();
    pyhost::run("df = vaex.from_csv(path, convert=convert)", "exec", g, g);
    double t1 = benchutil::now();
    std::printf("%s=%.3f\n", reopenOnly ? "reopen" : "open", t1 - t0);
    long long n = pyhost::run("len(df)", "eval", g, g).cast<long long>();
    std::printf("rows=%lld\n", n);
    for (auto [label, at] : std::vector<std::pair<const char*, long long>>{{"page", 1000000}, {"page_mid", n / 2},
                                                                          {"page_end", n - 20}}) {
        g["at"] = at;
        double p0 = benchutil::now();
        pyhost::run("page = df[at:at + 20].to_pandas_df()", "exec", g, g);
        std::printf("%s=%.4f\n", label, benchutil::now() - p0);
        if (reopenOnly) {
            std::printf("reopen_page=%.3f\n", benchutil::now() - t0);
            break;
        }
    }
    double p0 = benchutil::now();
    pyhost::run("text = str(df)", "exec", g, g);
    std::printf("print=%.4f\n", benchutil::now() - p0);
    p0 = benchutil::now();
    pyhost::run(kIsin, "exec", g, g);
    std::printf("isin=%.3f\nhits=%s\n", benchutil::now() - p0, pyhost::str(pyhost::run("hits", "eval", g, g)).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string self = fs::canonical("/proc/self/exe").string();
    if (argc >= 4 && std::strcmp(argv[1], "--make") == 0) return makeCsv(argv[2], std::stoll(argv[3]) << 20) > 0 ? 0 : 1;
    if (argc >= 3 && std::strcmp(argv[1], "--child-pandas") == 0) return childPandas(argv[2]);
    if (argc >= 6 && std::strcmp(argv[1], "--child-duck") == 0)
        return childDuck(argv[2], argv[3], std::strcmp(argv[4], "1") == 0, std::strcmp(argv[5], "1") == 0);

    bool big = false;
    std::string folder = fs::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--big") == 0) big = true;
        else folder = argv[i];
    }
    std::string csv = folder + "/bench_duckframe_300mb.csv";
    double t0 = benchutil::now();
    long long rows = makeCsv(csv, 300LL << 20);
    std::printf("made %s: %lld rows, %.0f MB in %.1f s\n", csv.c_str(), rows, double(fs::file_size(csv)) / 1048576.0,
                benchutil::now() - t0);

    double peakP = 0, peakV = 0, peakC = 0, peakR = 0;
    auto p = benchutil::runChild(self, {"--child-pandas", csv}, peakP);
    auto v = benchutil::runChild(self, {"--child-duck", csv, "200MB", "0", "0"}, peakV);
    fs::remove(csv + ".duckdb");
    auto c = benchutil::runChild(self, {"--child-duck", csv, "200MB", "1", "0"}, peakC);
    auto r = benchutil::runChild(self, {"--child-duck", csv, "200MB", "1", "1"}, peakR);
    std::printf("\n%-34s %10s %12s\n", "", "seconds", "peak MB");
    std::printf("%-34s %10s %12.0f\n", "pandas.read_csv", p["open"].c_str(), peakP);
    std::printf("%-34s %10s %12.0f\n", "from_csv, 200 MB limit", v["open"].c_str(), peakV);
    std::printf("%-34s %10s %12.0f\n", "from_csv convert (writes the copy)", c["open"].c_str(), peakC);
    std::printf("%-34s %10s %12.0f\n", "reopen the copy", r["reopen"].c_str(), peakR);
    std::printf("%-34s %10s\n", "reopen the copy + a page", r["reopen_page"].c_str());
    std::printf("%-34s %10s\n", "page at 1,000,000 (pandas)", p["page"].c_str());
    std::printf("%-34s %10s\n", "page at 1,000,000 (V)", v["page"].c_str());
    std::printf("%-34s %10s\n", "page at the middle (V)", v["page_mid"].c_str());
    std::printf("%-34s %10s\n", "page at the end (V)", v["page_end"].c_str());
    std::printf("%-34s %10s\n", "printed form (V)", v["print"].c_str());
    std::printf("%-34s %10s\n", "isin of 100,000 ids (pandas)", p["isin"].c_str());
    std::printf("%-34s %10s\n", "isin of 100,000 ids (V)", v["isin"].c_str());
    std::printf("isin hits: pandas %s; V %s\n", p["hits"].c_str(), v["hits"].c_str());
    std::printf("rows: pandas %s, V %s\n", p["rows"].c_str(), v["rows"].c_str());
    fs::remove(csv + ".duckdb");
    fs::remove(csv);

    if (big) {
        std::string bigCsv = folder + "/bench_duckframe_5gb.csv";
        t0 = benchutil::now();
        long long bigRows = makeCsv(bigCsv, 5LL << 30);
        std::printf("\nmade %s: %lld rows, %.2f GB in %.0f s\n", bigCsv.c_str(), bigRows,
                    double(fs::file_size(bigCsv)) / 1073741824.0, benchutil::now() - t0);
        double peakB = 0;
        auto b = benchutil::runChild(self, {"--child-duck", bigCsv, "1GB", "0", "0"}, peakB);
        std::printf("%-34s %10s %12.0f\n", "5 GB from_csv, 1 GB limit", b["open"].c_str(), peakB);
        std::printf("%-34s %10s\n", "page at the middle", b["page_mid"].c_str());
        std::printf("%-34s %10s\n", "page at the end", b["page_end"].c_str());
        std::printf("rows: %s (written %lld)%s\n", b["rows"].c_str(), bigRows, b.count("failed") ? " FAILED" : "");
        fs::remove(bigCsv);
    }
    return 0;
}
