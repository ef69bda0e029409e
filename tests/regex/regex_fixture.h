// Drawings made in code, and the interpreter's re module to check the patterns
// the builder gives (the pattern tools compile them with it).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/testutil.h"
#include "myregex/Nodes_Tree_Antv.h"
#include "myregex/crocs_regex.h"
#include "myregex/regex_error.h"
#include "myregex/regex_json.h"

namespace rxtest {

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

// The expression of a drawing (diagnostic lines into lines when given).
inline std::string expressionOf(const ojson& d, std::ostringstream* lines = nullptr) {
    std::ostringstream sink;
    Nodes_Tree_Antv tree(lines ? *lines : sink);
    return tree.create_exp_from_regex_image_data(d);
}

// The failure message of a call that must fail with a RegexError.
template <class F>
std::string failureOf(F&& f) {
    try {
        f();
    } catch (const RegexError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

// The interpreter's re: compiles the pattern and tells whether it finds a match
// in text; a pattern re refuses fails the test.
inline bool reFinds(const std::string& pattern, const std::string& text) {
    py::object re = py::module_::import("re");
    try {
        return !re.attr("search")(py::str(pattern), py::str(text)).is_none();
    } catch (const py::error_already_set& e) {
        ADD_FAILURE() << "re refuses " << pattern << ": " << e.what();
        return false;
    }
}

inline std::string reCompileError(const std::string& pattern) {
    try {
        py::module_::import("re").attr("compile")(py::str(pattern));
        return {};
    } catch (const py::error_already_set& e) {
        return pyhost::errorMessage(e);
    }
}

}  // namespace rxtest
