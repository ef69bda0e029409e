// Fuzzy mapping of a column of N values onto a column of N candidates (N = 5000
// by default): the engine's SuperMapping against the same mapping written with
// the interpreter's difflib (every candidate compared, the first strictly
// greatest ratio kept), side by side in one process.
//
//   build/bench/bench_fuzzy [N] [python_rows] [threads]
//
// difflib needs N x N ratio computations (25 million for N = 5000: hours), so it
// is timed on python_rows rows spread evenly over the column (default 100) and
// its time is extrapolated to N rows. Every row difflib computed is compared
// with ours: chosen text and ratio must be identical. Also shown: our time on
// one thread (the native matcher alone, without the frame work) and the
// threads used. Exit status 1 on any difference or when the speed-up (full
// engine call, all threads) is below 20.
//
// The data: company names in English, Chinese names and addresses, a few long
// texts (200-400 characters, where difflib's popular-character rule applies),
// empty texts and repeated values; the values are near copies (1-3 edits) of
// candidates or unrelated texts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <pybind11/stl.h>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "mycore/similarity.h"
#include "myutil/pyhost.h"

namespace {

using benchutil::Texts;

const char* kData = R"PY(
import random, difflib, time
def make_table(n, kind, seed=2024):
    rng = random.Random(seed)
    syll = ['an', 'bei', 'cheng', 'da', 'fu', 'gang', 'hua', 'jin', 'kai', 'long', 'ming', 'ning', 'ping',
            'qiang', 'rui', 'shan', 'tai', 'wei', 'xin', 'yang', 'zhou']
    words = ['Alpha', 'Beta', 'Global', 'Trading', 'Systems', 'Foods', 'Logistics', 'Tech', 'Holdings',
             'Partners', 'Group', 'Ltd', 'Inc', 'Co', 'International', 'Services', 'Medical', 'Energy']
    zh = '北京上海广州深圳天津重庆成都杭州南京武汉西安苏州长沙郑州东莞青岛沈阳宁波昆明科技有限公司集团股份贸易实业发展路街道号楼室'
    def one():
        k = rng.random()
        if k < 0.45:
            return ' '.join(rng.choice(words) for _ in range(rng.randint(1, 4))) + ' ' + \
                ''.join(rng.choice(syll) for _ in range(2)).title()
        if k < 0.88:
            return ''.join(rng.choice(zh) for _ in range(rng.randint(3, 16)))
        if k < 0.97:
            return 'No. %d %s Road, %s' % (rng.randint(1, 999), rng.choice(syll).title(), rng.choice(words))
        if k < 0.99:
            return ' '.join(rng.choice(words + syll) for _ in range(rng.randint(30, 60)))
        return ''
    def noisy(s):
        t = list(s)
        for _ in range(rng.randint(1, 3)):
            p = rng.randrange(len(t) + 1)
            op = rng.randrange(3)
            if op == 0 or not t:
                t.insert(p, rng.choice('aeiou 公司-'))
            elif op == 1:
                del t[min(p, len(t) - 1)]
            else:
                t[min(p, len(t) - 1)] = rng.choice('xyz集')
        return ''.join(t)
    cands = [one() for _ in range(n)]
    if kind == 'unrelated':
        vals = [one() for _ in range(n)]
    else:
        vals = [noisy(rng.choice(cands)) if rng.random() < 0.75 else
                (rng.choice(cands) if rng.random() < 0.3 else one()) for _ in range(n)]
    return vals, cands

def difflib_rows(vals, cands, rows):
    t0 = time.perf_counter()
    out = []
    for i in rows:
        v = vals[i]
        best, best_ratio = None, -1.0
        for c in cands:
            r = difflib.SequenceMatcher(None, v, c).ratio()
            if r > best_ratio:
                best, best_ratio = c, r
        out.append((best, best_ratio))
    return time.perf_counter() - t0, out
)PY";

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One table: runs both mappings, prints the figures; false on a difference or
// a speed-up below 20.
bool runTable(CsvPandas& eng, py::dict& ns, long n, long pyRows, unsigned threads, const char* kind) {
    py::tuple table = ns["make_table"](n, kind);
    py::list vals = table[0], cands = table[1];
    py::object pd = py::module_::import("pandas");
    py::dict cols;
    cols["值"] = vals;
    cols["候选"] = cands;
    py::object df = pd.attr("DataFrame")(cols);
    eng.dataframe_dicts[py::str("bench.csv")] = df;

    // Ours: the whole engine operation (reading the columns, mapping, writing).
    py::dict p;
    p["col1"] = "值";
    p["col2"] = "候选";
    auto t0 = std::chrono::steady_clock::now();
    PyResult r = eng.SuperMapping("bench.csv", p);
    const double ours = seconds(std::chrono::steady_clock::now() - t0);
    if (pyresult::kind(r) != "OK") {
        std::printf("SuperMapping failed: %s\n", pyresult::status(r).c_str());
        return false;
    }
    // The native matcher alone, on one thread (and on the given count).
    std::vector<std::u32string> v = vals.cast<std::vector<std::u32string>>();
    std::vector<std::u32string> c = cands.cast<std::vector<std::u32string>>();
    double oneThread = 0, someThreads = 0;
    {
        py::gil_scoped_release nogil;
        auto t1 = std::chrono::steady_clock::now();
        similarity::bestMatches(v, c, 1);
        oneThread = seconds(std::chrono::steady_clock::now() - t1);
        if (threads) {
            auto t2 = std::chrono::steady_clock::now();
            similarity::bestMatches(v, c, threads);
            someThreads = seconds(std::chrono::steady_clock::now() - t2);
        }
    }

    // difflib on rows spread over the column.
    py::list rows;
    const long k = std::min(pyRows, n);
    for (long i = 0; i < k; ++i) rows.append(py::int_(i * n / k));
    py::tuple pyResult = ns["difflib_rows"](vals, cands, rows);
    const double pyTime = pyResult[0].cast<double>();
    py::list want = pyResult[1];
    const double pyFull = pyTime * static_cast<double>(n) / static_cast<double>(k);

    py::list gotStr = df.attr("__getitem__")("__SimilarStr__").attr("tolist")();
    py::list gotRatio = df.attr("__getitem__")("__Similarity__").attr("tolist")();
    long diffs = 0;
    for (long i = 0; i < k; ++i) {
        const long row = rows[i].cast<long>();
        py::tuple w = want[i];
        const bool same = py::object(w[0]).equal(py::object(gotStr[row])) &&
                          w[1].cast<double>() == gotRatio[row].cast<double>();
        if (!same && ++diffs <= 5)
            std::printf("row %ld differs: ours %s %s, difflib %s\n", row, pyhost::repr(gotStr[row]).c_str(),
                        pyhost::repr(gotRatio[row]).c_str(), pyhost::repr(w).c_str());
    }
    const double speedup = pyFull / ours;
    std::printf("fuzzy mapping, %s table: %ld values onto %ld candidates (%ld ratios)\n", kind, n, n, n * n);
    std::printf("  ours, SuperMapping (%u threads):    %9.3f s\n",
                std::max(1u, std::thread::hardware_concurrency()), ours);
    std::printf("  ours, native matcher, 1 thread:      %9.3f s\n", oneThread);
    if (threads) std::printf("  ours, native matcher, %u threads:    %9.3f s\n", threads, someThreads);
    std::printf("  difflib, %ld rows measured:         %9.3f s\n", k, pyTime);
    std::printf("  difflib, extrapolated to %ld rows:  %9.1f s\n", n, pyFull);
    std::printf("  speed-up: %.0fx (engine call, all threads), %.0fx (one thread)\n", speedup, pyFull / oneThread);
    std::printf("  rows compared with difflib: %ld, differences: %ld\n\n", k, diffs);
    eng.dataframe_dicts.clear();
    return diffs == 0 && speedup >= 20;
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 5000;
    const long pyRows = argc > 2 ? std::atol(argv[2]) : 100;
    const unsigned threads = argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 0;
    if (n <= 0 || pyRows <= 0) {
        std::fprintf(stderr, "usage: bench_fuzzy [N] [python_rows] [threads]\n");
        return 2;
    }
    pyhost::start();
    bool ok = true;
    {
        py::gil_scoped_acquire gil;
        Texts texts;
        CsvPandas& eng = CsvPandas::construct();
        eng.setgui(&texts);
        py::dict ns;
        ns["__builtins__"] = py::module_::import("builtins");
        pyhost::run(kData, "exec", ns, ns);
        for (const char* kind : {"matching", "unrelated"}) ok = runTable(eng, ns, n, pyRows, threads, kind) && ok;
    }
    pyhost::stop();
    return ok ? 0 : 1;
}
