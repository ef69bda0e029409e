// Shared helpers of the row and column dialog tests: column labels and type
// lists made from Python values, and the English texts of config.ini.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/testutil.h"
#include "mycore/ColumnTypes.h"
#include "mycore/PyValues.h"
#include "myutil/textlookup.h"

namespace rowtest {

// A label from a Python expression ("'city'", "0", "1.5").
inline ColumnLabel label(const std::string& expr) {
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    return pyvalues::label(pyhost::run(expr, "eval", scope, scope));
}

inline ColumnLabels labels(const std::vector<std::string>& exprs) {
    ColumnLabels out;
    for (const auto& e : exprs) out.push_back(label(e));
    return out;
}

// Columns with types: (label expression, type name).
inline ColumnTypes types(const std::vector<std::pair<std::string, std::string>>& cols) {
    ColumnTypes out;
    for (const auto& [e, t] : cols) out.push_back({label(e), t});
    return out;
}

// The texts of the English interface, read from the shipped config.ini.
class EnglishTexts : public TextLookup {
public:
    EnglishTexts() {
        std::ifstream in(testutil::sourceDir() + "/config.ini");
        std::string line, section;
        while (std::getline(in, line)) {
            if (!line.empty() && line.front() == '[') {
                section = line.substr(1, line.find(']') - 1);
                continue;
            }
            const auto eq = line.find(" = ");
            const auto bar = line.rfind('|');
            if (eq == std::string::npos || bar == std::string::npos || bar < eq) continue;
            words_[section + "/" + line.substr(0, eq)] = line.substr(bar + 1);
        }
    }
    std::string getLanguageWord(const std::string& sec, const std::string& item,
                                const std::string& d = "") const override {
        auto it = words_.find(sec + "/" + item);
        return it == words_.end() ? d : it->second;
    }

private:
    std::map<std::string, std::string> words_;
};

}  // namespace rowtest
