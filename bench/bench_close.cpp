// Memory after frames are closed: the resident size with the frames open,
// after the engine has closed them (the interpreter has freed them), and
// after the allocator has given its free memory back (malloc_trim, as the
// program does after a close).
//
//   build/bench/bench_close [frames] [rows]      (default: 8 frames of 500000 rows)
//
// Each frame is read from CSV text (numbers, texts, dates) the way a file is
// opened. Prints the figures in MB.
#include <malloc.h>

#include <cstdio>
#include <string>

#include "bench/bench_util.h"
#include "mycore/CsvPandas.h"
#include "myutil/pyhost.h"

namespace {

double rssMb() { return static_cast<double>(benchutil::procStatusKb("VmRSS")) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::stoi(argv[1]) : 8;
    const long rows = argc > 2 ? std::stol(argv[2]) : 500000;
    pyhost::start();
    {
        benchutil::Texts texts;
        CsvPandas& e = CsvPandas::construct();
        e.setgui(&texts);
        malloc_trim(0);
        const double start = rssMb();
        py::dict g;
        g["__builtins__"] = py::module_::import("builtins");
        g["n"] = rows;
        pyhost::run(
            "import io, pandas as pd\n"
            "text = 'id,name,amount,day\\n' + ''.join(f'{i},name {i % 977},{i * 0.25},2024-01-{i % 28 + 1:02d}\\n'"
            " for i in range(n))\n",
            "exec", g, g);
        for (int i = 0; i < frames; ++i) {
            const std::string name = "/data/frame" + std::to_string(i) + ".csv";
            e.dataframe_dicts[py::str(name)] =
                pyhost::run("pd.read_csv(io.StringIO(text), parse_dates=['day'])", "eval", g, g);
        }
        g.clear();
        const double open = rssMb();
        for (int i = 0; i < frames; ++i) e.CloseCsv("/data/frame" + std::to_string(i) + ".csv");
        py::module_::import("gc").attr("collect")();
        const double closed = rssMb();
        malloc_trim(0);
        const double trimmed = rssMb();
        std::printf("%d frames of %ld rows: RSS at start %.1f MB, frames open %.1f MB, closed %.1f MB, "
                    "closed and trimmed %.1f MB (%.1f MB given back)\n",
                    frames, rows, start, open, closed, trimmed, closed - trimmed);
    }
    pyhost::stop();
    return 0;
}
