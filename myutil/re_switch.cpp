/*
 * Turns the mode name into an index and passes it, with the compiled pattern and the parameter
 * dict, to Python functions that handle one cell or a whole column.
 */
#include "myutil/re_switch.h"

namespace {

// Modes by index; -1 for any other text.
constexpr const char* kModes[] = {"match", "search", "findall", "split", "replace"};

struct SwitchCode {
    py::object one;
    py::object column;
    py::object compile;
};

const SwitchCode& switchCode() {
    // Made once per interpreter; dropped when it ends.
    static SwitchCode* code = nullptr;
    if (!code) {
        py::module_ m = pyhost::helperModule("re_switch");
        code = new SwitchCode{m.attr("one"), m.attr("column"), py::module_::import("re").attr("compile")};
        // These references must go before the interpreter is finalized; the null pointer makes a
        // later call load them again.
        pyhost::atShutdown([] {
            delete code;
            code = nullptr;
        });
    }
    return *code;
}

}  // namespace

reSwitch::reSwitch(const std::string& myfunc_, const std::string& myregex_, const py::dict& params)
    : myfunc(myfunc_), myregex(myregex_), params_dict(params) {
    regex_p = switchCode().compile(py::str(myregex));
}

bool reSwitch::isMode(const std::string& mode) {
    for (const char* m : kModes)
        if (mode == m) return true;
    return false;
}

int reSwitch::modeIndex() const {
    // The index goes to the Python functions, so the order of kModes matters: "split" gives 3. The
    // bound 5 must equal its length.
    for (int i = 0; i < 5; ++i)
        if (myfunc == kModes[i]) return i;
    return -1;
}

std::string reSwitch::switch_refuc(const py::handle& mystr) const {
    return switchCode().one(regex_p, modeIndex(), params_dict, mystr).cast<std::string>();
}

py::list reSwitch::switch_column(const py::handle& values) const {
    // Converting to py::list keeps a list as it is and builds one from another iterable.
    return switchCode().column(regex_p, modeIndex(), params_dict, values);
}
