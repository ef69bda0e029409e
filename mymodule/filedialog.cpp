/*
 * Asks for file paths through Tk's dialogs, or through a hook while one is set. Each picker tries
 * the hook first; otherwise words() builds the Tk command and callBlocking runs it.
 */
#include "mymodule/filedialog.h"

#include "myutil/tk.h"

namespace filedialog {
namespace {

Hook& hook() {
    static Hook h;
    return h;
}

std::string first(const std::vector<std::string>& paths) { return paths.empty() ? std::string() : paths.front(); }

std::vector<tk::Arg> words(const char* cmd, const Options& o) {
    std::vector<tk::Arg> w{cmd};
    // An empty option is left out, so that Tk applies its own default.
    if (!o.parent.empty()) w.insert(w.end(), {"-parent", o.parent});
    if (!o.title.empty()) w.insert(w.end(), {"-title", o.title});
    if (!o.initialdir.empty()) w.insert(w.end(), {"-initialdir", o.initialdir});
    return w;
}

}  // namespace

void setHook(Hook h) { hook() = std::move(h); }

std::string askopenfilename(const Options& o) {
    if (hook()) return first(hook()({"open", o}));
    return tk::Interp::get().callBlocking(words("tk_getOpenFile", o));
}

std::vector<std::string> askopenfilenames(const Options& o) {
    if (hook()) return hook()({"open_multiple", o});
    auto w = words("tk_getOpenFile", o);
    w.insert(w.end(), {"-multiple", 1});
    // Cancelling gives an empty answer, which is also an empty Tcl list, so the loop below adds
    // nothing.
    std::string answer = tk::Interp::get().callBlocking(w);
    std::vector<std::string> out;
    // The answer is a Tcl list of paths (a path may hold blanks or braces).
    for (const auto& item : tk::Interp::get().callObj({"lrange", answer, 0, "end"}).list()) out.push_back(item.str());
    return out;
}

std::string asksaveasfilename(const Options& o) {
    if (hook()) return first(hook()({"save", o}));
    return tk::Interp::get().callBlocking(words("tk_getSaveFile", o));
}

}  // namespace filedialog
