// Drawings for the regex builder's benchmarks, as the editor page posts them
// (the members the reader reads, without positions and styles).
#pragma once

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

namespace regexbench {

using ojson = nlohmann::ordered_json;

inline ojson box(const std::string& id, const char* type, const std::string& text, const std::string& parent = "") {
    ojson cell = {{"shape", "flow-chart-rect"}, {"id", id}};
    if (!parent.empty()) cell["parent"] = parent;
    cell["attrs"] = {{"regex", {{"type", type}}}, {"params", ojson::object()}, {"text", {{"text", text}}}};
    return cell;
}

inline ojson edge(const std::string& s, const std::string& t) {
    return {{"shape", "edge"}, {"source", {{"cell", s}}}, {"target", {{"cell", t}}}};
}

// The i-th box of a run: mostly text, with a dot, a word character and a
// repeated group among them.
inline ojson mixedBox(int i, const std::string& parent = "") {
    std::string id = "b" + std::to_string(i);
    switch (i % 5) {
        case 1: return box(id, "X", "", parent);
        case 3: return box(id, "OneOrMore", "ab", parent);
        default: return box(id, "String", "t" + std::to_string(i), parent);
    }
}

// One chain through all boxes.
inline ojson longChain(int boxes) {
    ojson d = {{"cells", ojson::array()}};
    for (int i = 0; i < boxes; ++i) d["cells"].push_back(mixedBox(i));
    for (int i = 1; i < boxes; ++i) d["cells"].push_back(edge("b" + std::to_string(i - 1), "b" + std::to_string(i)));
    return d;
}

// Chains of five boxes each.
inline ojson shortChains(int boxes) {
    ojson d = {{"cells", ojson::array()}};
    for (int i = 0; i < boxes; ++i) d["cells"].push_back(mixedBox(i));
    for (int i = 1; i < boxes; ++i)
        if (i % 5 != 0) d["cells"].push_back(edge("b" + std::to_string(i - 1), "b" + std::to_string(i)));
    return d;
}

// Groups nested depth deep (200 at most), the other boxes spread over the levels.
inline ojson nested(int boxes, int depth = 200) {
    depth = std::min(depth, boxes);
    ojson d = {{"cells", ojson::array()}};
    for (int level = 0; level < depth; ++level)
        d["cells"].push_back(box("g" + std::to_string(level), "Group", level == depth - 1 ? "end" : "",
                                 level ? "g" + std::to_string(level - 1) : ""));
    for (int i = 0; i < boxes - depth; ++i)
        d["cells"].push_back(box("b" + std::to_string(i), "String", "t" + std::to_string(i), "g" + std::to_string(i % depth)));
    return d;
}

}  // namespace regexbench
