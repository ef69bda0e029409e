// The pattern filter, extract and replace on one text column of N rows (N =
// 10,000,000 by default, no missing values), through the in-memory engine,
// side by side in one process with the same work done by pandas' own string
// methods (str.contains / str.match, str.findall or str.split with str.join,
// str.replace, str.count). The pandas outputs are written as the texts the
// engine stores ("True"/"False", joined pieces, the count as text) and must
// equal the engine's result column. Goal: engine time <= 1.2 x pandas time.
//
//   build/bench/bench_patterns [N] [repeats]
//
// Each side runs `repeats` times (default 3) and its best time counts. Exit
// status 1 on any difference or a ratio above 1.2.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "myutil/pyhost.h"

namespace {

using namespace pybind11::literals;

// 2,000 distinct cells: Chinese place and company words, numbers and letters,
// the shapes an address or a customer column holds.
py::list baseCells() {
    const std::vector<std::string> places = {"北京", "上海", "广州", "深圳", "杭州", "成都", "武汉", "西安"};
    const std::vector<std::string> kinds = {"分公司", "贸易有限公司", "科技", "门店", "仓库", "办事处"};
    const std::vector<std::string> tails = {"号楼", "室", "-A", "栋", "", " Room", "层"};
    py::list out;
    unsigned long long x = 88172645463325252ULL;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 2000; ++i) {
        std::string s = places[next() % places.size()] + kinds[next() % kinds.size()];
        if (next() % 4 != 0) s += std::to_string(next() % 100000);
        s += tails[next() % tails.size()];
        if (next() % 3 == 0) s += "abc" + std::to_string(next() % 100);
        out.append(py::str(s));
    }
    return out;
}

double bestOf(int repeats, const std::function<void()>& fn) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const double t0 = benchutil::now();
        fn();
        best = std::min(best, benchutil::now() - t0);
    }
    return best;
}

struct Case {
    const char* label;
    const char* op;  // the engine operation
    py::dict params;
    // pandas' own methods on the column, written as the engine's texts
    std::function<py::object(const py::object& s)> pandas;
};

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 10000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    if (n <= 0 || repeats <= 0) {
        std::fprintf(stderr, "usage: bench_patterns [N] [repeats]\n");
        return 2;
    }
    pyhost::start();
    bool ok = true;
    {
        py::gil_scoped_acquire gil;
        benchutil::Texts texts;
        CsvPandas& eng = CsvPandas::construct();
        eng.setgui(&texts);
        py::object pd = py::module_::import("pandas");
        py::object np = py::module_::import("numpy");
        py::object object = py::module_::import("builtins").attr("object");

        py::object base = np.attr("array")(baseCells(), "dtype"_a = object);
        py::object picks = np.attr("random").attr("default_rng")(1).attr("integers")(0, 2000, n);
        py::object column = pd.attr("Series")(base[picks], "dtype"_a = object);
        py::dict cols;
        cols["地址"] = column;
        py::object df = pd.attr("DataFrame")(cols);
        eng.dataframe_dicts[py::str("bench.csv")] = df;

        py::dict asText;
        asText[py::bool_(true)] = "True";
        asText[py::bool_(false)] = "False";
        auto truth = [asText](const py::object& b) { return b.attr("map")(asText).attr("astype")("object"); };
        auto params = [](const char* fn, const char* regex, py::dict extra = py::dict()) {
            py::dict p;
            p["result_name"] = "结果";
            p["column_name"] = "地址";
            p["re_function"] = fn;
            p["regex"] = regex;
            for (auto item : extra) p[item.first] = item.second;
            return p;
        };
        py::dict comma, bar, sub, times;
        comma["separators"] = ",";
        bar["separators"] = "|";
        sub["regex_replace"] = "#";
        sub["replace_type"] = "sub";
        times["regex_replace"] = "#";
        times["replace_type"] = "times";

        std::vector<Case> cases = {
            {"filter, search \\d{3}", "SuperFilter", params("search", "\\d{3}"),
             [&](const py::object& s) { return truth(s.attr("str").attr("contains")("\\d{3}")); }},
            {"filter, match 北京|上海", "SuperFilter", params("match", "北京|上海"),
             [&](const py::object& s) { return truth(s.attr("str").attr("match")("北京|上海")); }},
            {"extract, findall \\d+ joined by ,", "SuperGet", params("findall", "\\d+", comma),
             [&](const py::object& s) { return s.attr("str").attr("findall")("\\d+").attr("str").attr("join")(","); }},
            {"extract, split at \\d+ joined by |", "SuperGet", params("split", "\\d+", bar),
             [&](const py::object& s) {
                 return s.attr("str").attr("split")("\\d+", "regex"_a = true).attr("str").attr("join")("|");
             }},
            {"replace \\d+ by #, the text", "SuperReplace", params("replace", "\\d+", sub),
             [&](const py::object& s) { return s.attr("str").attr("replace")("\\d+", "#", "regex"_a = true); }},
            {"replace \\d+ by #, the count", "SuperReplace", params("replace", "\\d+", times),
             [&](const py::object& s) { return s.attr("str").attr("count")("\\d+").attr("astype")("str").attr("astype")("object"); }},
        };

        std::printf("pattern tools on a text column of %ld rows (best of %d)\n", n, repeats);
        std::printf("  %-36s %10s %10s %7s  %s\n", "work", "engine s", "pandas s", "ratio", "same");
        for (auto& c : cases) {
            PyResult r;
            const double ours = bestOf(repeats, [&] {
                if (std::string(c.op) == "SuperFilter") r = eng.SuperFilter("bench.csv", c.params);
                else if (std::string(c.op) == "SuperGet") r = eng.SuperGet("bench.csv", c.params);
                else r = eng.SuperReplace("bench.csv", c.params);
            });
            if (pyresult::kind(r) != "OK") {
                std::printf("  %s failed: %s\n", c.label, pyresult::status(r).c_str());
                ok = false;
                continue;
            }
            py::object want;
            const double theirs = bestOf(repeats, [&] { want = c.pandas(df[py::str("地址")]); });
            const bool same = df[py::str("结果")].attr("equals")(want).cast<bool>();
            const double ratio = ours / theirs;
            std::printf("  %-36s %10.3f %10.3f %7.2f  %s\n", c.label, ours, theirs, ratio, same ? "yes" : "NO");
            ok = ok && same && ratio <= 1.2;
            want = py::none();
            df.attr("__delitem__")("结果");
        }
        eng.dataframe_dicts.clear();
    }
    pyhost::stop();
    std::printf(ok ? "goal met\n" : "goal NOT met\n");
    return ok ? 0 : 1;
}
