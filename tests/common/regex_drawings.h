// Drawings of the regex editor page made in code: boxes (node cells), arrows
// (edge cells) and the worked example, for the builder's and the service's tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rxtest {

using ojson = nlohmann::ordered_json;

// A box of the editor page. text absent: attrs.text holds no "text".
inline ojson box(const std::string& id, const std::string& type, std::optional<std::string> text = std::nullopt,
                 ojson params = nullptr, std::optional<std::string> parent = std::nullopt,
                 const std::string& shape = "flow-chart-rect") {
    ojson cell = {{"shape", shape}, {"id", id}};
    if (parent) cell["parent"] = *parent;
    ojson attrs = ojson::object();
    attrs["regex"] = {{"type", type}};
    if (!params.is_null()) attrs["params"] = params;
    attrs["text"] = ojson::object();
    if (text) attrs["text"]["text"] = *text;
    cell["attrs"] = attrs;
    return cell;
}

inline ojson edge(const std::string& source, const std::string& target) {
    return {{"shape", "edge"}, {"source", {{"cell", source}}}, {"target", {{"cell", target}}}};
}

inline ojson drawing(std::vector<ojson> cells) {
    ojson d = ojson::object();
    d["cells"] = ojson::array();
    for (ojson& c : cells) d["cells"].push_back(std::move(c));
    return d;
}

// The worked example: start of line, the text ab, end of line, joined by arrows.
inline ojson workedExample() {
    return drawing({box("c", "Caret"), box("s", "String", "ab"), box("d", "Dollar"), edge("c", "s"), edge("s", "d")});
}

// Groups nested n deep with a text box in the innermost.
inline ojson nestedParents(int n) {
    ojson d = drawing({box("n0", "Group")});
    for (int i = 1; i < n; ++i) d["cells"].push_back(box("n" + std::to_string(i), "Group", std::nullopt, nullptr, "n" + std::to_string(i - 1)));
    d["cells"].push_back(box("t", "String", "x", nullptr, "n" + std::to_string(n - 1)));
    return d;
}

// Each level: a group with two boxes inside, both with an arrow to the next
// level's group, which is thus walked twice for every walk of this level.
inline ojson doublingShares(int levels) {
    ojson d = drawing({});
    for (int k = 0; k < levels; ++k) {
        std::string g = "g" + std::to_string(k), next = "g" + std::to_string(k + 1);
        d["cells"].push_back(box(g, "Group", std::nullopt, nullptr, std::nullopt));
        for (const char* m : {"a", "b"}) {
            d["cells"].push_back(box(g + m, "String", m, nullptr, g));
            d["cells"].push_back(edge(g + m, next));
        }
    }
    d["cells"].push_back(box("g" + std::to_string(levels), "String", "end"));
    return d;
}

}  // namespace rxtest
