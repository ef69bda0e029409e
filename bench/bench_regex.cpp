// The regex builder from posted text to pattern (JSON reading, the tree, the
// expression text, its evaluation and the pattern), on drawings of 50, 1,000
// and 10,000 boxes: one long chain, chains of five, groups nested 200 deep.
// Goals: 50 boxes under 1 ms, 10,000 under 1 s.
//
//   build/bench/bench_regex
#include <chrono>
#include <cstdio>
#include <sstream>
#include <vector>

#include "bench_util.h"
#include "myregex/Nodes_Tree_Antv.h"
#include "myregex/crocs_regex.h"
#include "myregex/regex_json.h"
#include "regex_drawings.h"

namespace {

// Times one conversion from JSON text to pattern. The clock starts before the parse, so reading
// the JSON counts, and it is read again in the return expression, before the tree and the
// expression text are destroyed, so freeing those two does not.
double convertMs(const std::string& body, std::size_t& patternBytes) {
    auto start = std::chrono::steady_clock::now();
    std::ostringstream sink;
    Nodes_Tree_Antv tree(sink);
    std::string expression = tree.create_exp_from_regex_image_data(regexjson::parse(body));
    patternBytes = Nodes_Expression_to_Regex(expression).mkregex().size();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    struct Shape {
        const char* name;
        // A plain function pointer, so a lambda stored here must capture nothing.
        regexbench::ojson (*make)(int);
    } shapes[] = {
        {"one long chain", regexbench::longChain},
        {"chains of five", regexbench::shortChains},
        {"nested 200 deep", [](int n) { return regexbench::nested(n); }},
    };
    std::printf("%-16s %7s %7s %9s %11s %11s %8s\n", "drawing", "boxes", "cells", "bytes", "median ms", "max ms", "goal");
    bool allMet = true;
    for (int boxes : {50, 1000, 10000}) {
        for (const Shape& s : shapes) {
            std::string body = s.make(boxes).dump();
            std::size_t cells = regexjson::parse(body)["cells"].size();
            // Fewer runs as drawings grow: 50 x 2000 and 10,000 x 10 both convert 100,000 boxes
            // per shape, 1,000 x 200 twice that.
            int runs = boxes == 50 ? 2000 : boxes == 1000 ? 200 : 10;
            std::vector<double> ms;
            std::size_t patternBytes = 0;
            for (int i = 0; i < runs; ++i) ms.push_back(convertMs(body, patternBytes));
            // 0 stands for no goal: the 1,000-box rows print "-" and cannot fail the run.
            double goal = boxes == 50 ? 1.0 : boxes == 10000 ? 1000.0 : 0;
            double worst = *std::max_element(ms.begin(), ms.end());
            double med = benchutil::median(ms);
            // Only the median is judged, and strictly: exactly 1.0 ms for 50 boxes is a miss. The
            // maximum is just printed.
            bool met = goal == 0 || med < goal;
            allMet = allMet && met;
            std::printf("%-16s %7d %7zu %9zu %11.3f %11.3f %8s\n", s.name, boxes, cells, body.size(), med, worst,
                        goal == 0 ? "-" : met ? "met" : "MISSED");
        }
    }
    // The peak covers the whole process, including building the drawings, not a single shape or
    // size.
    std::printf("peak resident memory: %lld kB\n", benchutil::procStatusKb("VmHWM"));
    return allMet ? 0 : 1;
}
