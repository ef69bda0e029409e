// The per-cell pattern switch: one regular expression (the interpreter's `re`
// dialect, compiled once with no flags) applied to a cell value, the outcome
// turned into a text by the mode:
//
//   "match"    "True" when the pattern matches at the start of the text, else "False"
//   "search"   "True" when it matches anywhere, else "False"
//   "findall"  all matches (whole match, the one group, or a tuple of groups), joined
//   "split"    the pieces between the matches (with the groups' texts), joined
//   "replace"  every match replaced by params_dict["regex_replace"]; by
//              params_dict["replace_type"]: "sub" the new text, "times" the count,
//              anything else the printed pair ('text', count)
//   other      "" (modes are compared exactly, case included)
//
// Joining (findall, split): with the key "separators" present, None joins with
// nothing between the items and any other value with its str() between them
// (a tuple or None item fails); without the key, the printed list.
//
// The cell is taken as str(cell) ("nan" for a missing number, "1.0" for a
// whole float). The keys of params_dict are read when a cell is processed, so
// a missing key fails at the first cell, and never when there is no cell. An
// invalid replacement template fails at the first cell, matching or not.
// Nothing is caught here: failures arrive as py::error_already_set.
#pragma once

#include <string>

#include "myutil/pyhost.h"

class reSwitch {
public:
    // Compiles myregex (re.compile, no flags); a pattern that does not compile
    // throws the compiler's error. params_dict is held, not copied.
    reSwitch(const std::string& myfunc, const std::string& myregex, const py::dict& params_dict);

    // The result text for one cell value of any type.
    std::string switch_refuc(const py::handle& mystr) const;

    // switch_refuc for every item of an iterable, in order, as a list of texts,
    // computed in one pass inside the interpreter (no call back into C++ per
    // cell). The first failing cell stops the pass.
    py::list switch_column(const py::handle& values) const;

    // True for the five mode names (exact, case-sensitive).
    static bool isMode(const std::string& mode);
    bool knownMode() const { return isMode(myfunc); }

    // Two small helpers the class has always carried: the decimal text of a + b,
    // and x + 8.
    static std::string test(long long a, long long b) { return std::to_string(a + b); }
    static long long test1(long long x) { return x + 8; }

    const std::string myfunc;
    const std::string myregex;
    py::object regex_p;
    py::dict params_dict;

private:
    int modeIndex() const;
};
