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

}  // namespace rxtest
