// Splitting a large CSV file: time and peak memory of SplitFile on a 100 MB
// and a 1 GB file, against reading the same file once with pandas in chunks.
//
//   build/bench/bench_split [folder] [rows per piece]   (default: /tmp, 1000000)
//
// The files (mixed columns: integers, decimals, dates, Chinese and quoted texts
// with commas and quotes) are generated in the folder and removed afterwards,
// pieces included; about 2.5 GB of free space is needed and checked first.
// Before each measurement the file is read once so that both sides read from
// the page cache.
//
// Each measurement runs in a fresh process of this program (so that memory
// kept by earlier work does not hide a peak): peak resident size growth during
// the call (/proc/self/clear_refs "5" resets the peak; VmHWM after minus VmRSS
// before). The split's first piece stays registered as a frame, as it does
// for the user.
//
// Exit status 1 when the 1 GB split needs more than 1.2 times the peak memory
// of the 100 MB split, or takes more than 1.2 times as long as reading the
// 1 GB file once with pandas in chunks.
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "myutil/pyhost.h"

namespace fs = std::filesystem;

namespace {

using benchutil::Texts;
using benchutil::procStatusKb;
using benchutil::resetPeakRss;

// 100 MB of mixed columns; the 1 GB file is its rows ten times; the GBK file
// is the 100 MB file in GBK.
constexpr const char* kGenerate = R"PY(
import numpy as np, pandas as pd, shutil
rng = np.random.default_rng(1)
rows, step = 2_400_000, 200_000
with open(small, 'w', encoding='utf-8', newline='') as f:
    for start in range(0, rows, step):
        n = min(step, rows - start)
        pd.DataFrame({
            'id': np.arange(start, start + n),
            'city': rng.choice(['北京', '上海', 'Guangzhou', 'Shenzhen, CN', '"Quoted" town'], n),
            'amount': np.round(rng.normal(100, 30, n), 2),
            'qty': rng.integers(0, 1000, n),
            'date': pd.Timestamp('2024-01-01') + pd.to_timedelta(rng.integers(0, 365, n), unit='D'),
            'note': rng.choice(['ok', 'late "x"', '', 'n/a', '多行\n备注'], n),
        }).to_csv(f, index=False, header=start == 0)
with open(small, 'rb') as src:
    header = src.readline()
    body_at = src.tell()
with open(large, 'wb') as out:
    out.write(header)
    for _ in range(10):
        with open(small, 'rb') as src:
            src.seek(body_at)
            shutil.copyfileobj(src, out, 1 << 22)
with open(small, 'r', encoding='utf-8', newline='') as src, open(gbk, 'w', encoding='gbk', newline='') as out:
    shutil.copyfileobj(src, out, 1 << 22)
)PY";

struct Run {
    double seconds = 0;
    double peak_mb = 0;  // peak resident growth over the process's size before the work
};

void warm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buf(1 << 22);
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
    }
}

void removePieces(const fs::path& folder, const std::string& stem) {
    for (auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(stem + "_split_", 0) == 0) fs::remove(e.path());
}

// One measurement in this (fresh) process: "read" (pandas in chunks) or
// "split" (SplitFile). Prints "RESULT seconds peak_mb status".
int child(const std::string& what, const std::string& path, const std::string& encoding, long long chunksize) {
    pyhost::start();
    {
        Texts texts;
        CsvPandas& engine = CsvPandas::construct();
        engine.setgui(&texts);
        py::dict g;
        g["__builtins__"] = py::module_::import("builtins");
        g["pd"] = py::module_::import("pandas");
        g["path"] = path;
        g["enc"] = encoding;
        g["cs"] = chunksize;
        py::dict params;
        params["encoding"] = encoding;
        params["header"] = 0;
        params["segment"] = ",";
        params["on_bad_lines"] = "skip";
        params["chunksize"] = chunksize;
        warm(path);
        benchutil::resetPeakRss();
        const long long before = procStatusKb("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        std::string status = "-";
        if (what == "read") {
            pyhost::run(
                "with open(path, 'r', encoding=enc) as fh:\n"
                "    for chunk in pd.read_csv(fh, chunksize=cs):\n"
                "        pass\n",
                "exec", g, g);
        } else {
            PyResult r = engine.SplitFile(path, params);
            status = pyresult::kind(r);
            if (status != "OK") std::fprintf(stderr, "%s\n", pyresult::status(r).c_str());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double peak = (procStatusKb("VmHWM") - before) / 1024.0;
        std::printf("RESULT %.3f %.1f %s\n", seconds, peak, status.c_str());
        std::fflush(stdout);
    }
    pyhost::stop();
    return 0;
}

// Runs this program again for one measurement (no shell involved).
Run measure(const std::string& what, const fs::path& file, const std::string& encoding, long long chunksize) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const std::string cs = std::to_string(chunksize);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const char* args[] = {"bench_split",    "--child",  what.c_str(), file.c_str(),
                              encoding.c_str(), cs.c_str(), nullptr};
        execv("/proc/self/exe", const_cast<char* const*>(args));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    Run r;
    char status[64] = {0};
    const std::size_t at = out.find("RESULT ");
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at, "RESULT %lf %lf %63s", &r.seconds, &r.peak_mb, status) != 3 ||
        (what == "split" && std::string(status) != "OK"))
        throw std::runtime_error("the " + what + " run failed: " + out);
    return r;
}

struct Figures {
    double size_mb = 0;
    Run read, split;
};

Figures bench(const fs::path& file, const std::string& encoding, long long chunksize) {
    Figures f;
    f.size_mb = static_cast<double>(fs::file_size(file)) / (1 << 20);
    f.read = measure("read", file, encoding, chunksize);
    f.split = measure("split", file, encoding, chunksize);
    removePieces(file.parent_path(), file.stem().string());
    return f;
}

void print(const char* label, const Figures& f) {
    std::printf(
        "%-13s %6.0f MB | pandas read in chunks %6.2f s (%5.1f MB/s), peak +%5.0f MB | split %6.2f s "
        "(%5.1f MB/s), peak +%5.0f MB | time split/read %.2f\n",
        label, f.size_mb, f.read.seconds, f.size_mb / f.read.seconds, f.read.peak_mb, f.split.seconds,
        f.size_mb / f.split.seconds, f.split.peak_mb, f.split.seconds / f.read.seconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--child") return child(argv[2], argv[3], argv[4], std::stoll(argv[5]));
    const fs::path folder = argc > 1 ? argv[1] : "/tmp";
    const long long chunksize = argc > 2 ? std::stoll(argv[2]) : 1000000;
    struct statvfs st {};
    if (statvfs(folder.c_str(), &st) != 0 || static_cast<double>(st.f_bavail) * st.f_frsize < 2.6 * (1ull << 30)) {
        std::fprintf(stderr, "less than 2.6 GB free in %s\n", folder.c_str());
        return 2;
    }
    const fs::path small = folder / "zerav_bench_100mb.csv";
    const fs::path large = folder / "zerav_bench_1gb.csv";
    const fs::path gbk = folder / "zerav_bench_100mb_gbk.csv";
    int rc = 0;
    try {
        std::printf("generating %s, %s and %s ...\n", small.c_str(), large.c_str(), gbk.c_str());
        std::fflush(stdout);
        pyhost::start();
        {
            py::dict g;
            g["__builtins__"] = py::module_::import("builtins");
            g["small"] = small.string();
            g["large"] = large.string();
            g["gbk"] = gbk.string();
            pyhost::run(kGenerate, "exec", g, g);
        }
        pyhost::stop();
        std::printf("rows per piece: %lld\n", chunksize);
        const Figures f100 = bench(small, "utf-8", chunksize);
        print("utf-8 100 MB", f100);
        const Figures f1g = bench(large, "utf-8", chunksize);
        print("utf-8 1 GB", f1g);
        const Figures fgbk = bench(gbk, "gbk", chunksize);
        print("gbk 100 MB", fgbk);
        const double memRatio = f1g.split.peak_mb / f100.split.peak_mb;
        const double timeRatio = f1g.split.seconds / f1g.read.seconds;
        std::printf("split peak memory, 1 GB / 100 MB: %.2f (goal <= 1.2)\n", memRatio);
        std::printf("split time / pandas chunked read time, 1 GB: %.2f (goal <= 1.2)\n", timeRatio);
        if (memRatio > 1.2 || timeRatio > 1.2) rc = 1;
        std::printf("%s", rc ? "FAIL\n" : "PASS\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 2;
    }
    for (const fs::path& p : {small, large, gbk}) {
        std::error_code ec;
        fs::remove(p, ec);
        removePieces(folder, p.stem().string());
    }
    return rc;
}
