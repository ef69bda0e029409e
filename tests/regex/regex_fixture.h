// Drawings made in code, and the interpreter's re module to check the patterns
// the builder gives (the pattern tools compile them with it).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/regex_drawings.h"
#include "common/testutil.h"
#include "myregex/Nodes_Tree_Antv.h"
#include "myregex/crocs_regex.h"
#include "myregex/regex_error.h"
#include "myregex/regex_json.h"

namespace rxtest {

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
