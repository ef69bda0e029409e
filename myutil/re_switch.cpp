#include "myutil/re_switch.h"

namespace {

// Modes by index; -1 for any other text.
constexpr const char* kModes[] = {"match", "search", "findall", "split", "replace"};

// The per-cell work runs inside the interpreter: `one` is the rule for a
// single cell; `column` gives the same texts for a whole sequence in one pass.
// `column` runs the first cell through `one` (so the keys are read, and a bad
// template or a missing key fails, exactly as for any cell) and then the rest
// with the bound methods and the keys taken once: the map cannot change while
// the pass runs.
constexpr const char* kSwitchCode = R"PY(
def _join(pieces, params):
    if 'separators' in params:
        sep = params['separators']
        return ''.join(pieces) if sep is None else str(sep).join(pieces)
    return str(pieces)

def one(regex_p, mode, params, cell):
    s = str(cell)
    if mode == 0:
        return 'False' if regex_p.match(s) is None else 'True'
    if mode == 1:
        return 'False' if regex_p.search(s) is None else 'True'
    if mode == 2:
        return _join(regex_p.findall(s), params)
    if mode == 3:
        return _join(regex_p.split(s), params)
    if mode == 4:
        r = regex_p.subn(params['regex_replace'], s)
        t = params['replace_type']
        if t == 'sub':
            return r[0]
        if t == 'times':
            return str(r[1])
        return str(r)
    return ''

def column(regex_p, mode, params, values):
    it = iter(values)
    for first in it:
        break
    else:
        return []
    out = [one(regex_p, mode, params, first)]
    texts = map(str, it)
    if mode == 0:
        m = regex_p.match
        out += ['False' if m(s) is None else 'True' for s in texts]
    elif mode == 1:
        m = regex_p.search
        out += ['False' if m(s) is None else 'True' for s in texts]
    elif mode == 2 or mode == 3:
        f = regex_p.findall if mode == 2 else regex_p.split
        if 'separators' in params:
            sep = params['separators']
            join = ('' if sep is None else str(sep)).join
            out += [join(f(s)) for s in texts]
        else:
            out += [str(f(s)) for s in texts]
    elif mode == 4:
        repl = params['regex_replace']
        t = params['replace_type']
        if t == 'sub':
            sub = regex_p.sub
            out += [sub(repl, s) for s in texts]
        elif t == 'times':
            subn = regex_p.subn
            out += [str(subn(repl, s)[1]) for s in texts]
        else:
            subn = regex_p.subn
            out += [str(subn(repl, s)) for s in texts]
    else:
        out += ['' for s in texts]
    return out
)PY";

struct SwitchCode {
    py::object one;
    py::object column;
    py::object compile;
};

const SwitchCode& switchCode() {
    // Made once per interpreter; dropped when it ends.
    static SwitchCode* code = nullptr;
    if (!code) {
        py::dict ns;
        ns["__builtins__"] = py::module_::import("builtins");
        pyhost::run(kSwitchCode, "exec", ns, ns);
        code = new SwitchCode{ns["one"], ns["column"], py::module_::import("re").attr("compile")};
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
    for (int i = 0; i < 5; ++i)
        if (myfunc == kModes[i]) return i;
    return -1;
}

std::string reSwitch::switch_refuc(const py::handle& mystr) const {
    return switchCode().one(regex_p, modeIndex(), params_dict, mystr).cast<std::string>();
}

py::list reSwitch::switch_column(const py::handle& values) const {
    return switchCode().column(regex_p, modeIndex(), params_dict, values);
}
