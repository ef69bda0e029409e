#include "myutil/msgbox.h"

#include "myutil/displaytext.h"
#include "myutil/tk.h"

namespace msgbox {

namespace {
Hook& hook() {
    static Hook h;
    return h;
}
}  // namespace

void setHook(Hook h) { hook() = std::move(h); }

std::string show(const std::string& parent, const Request& r) {
    if (hook()) return hook()(r);
    // A message may quote the data (a file or column name): too long a text
    // would make a box taller than X draws.
    std::vector<tk::Arg> words{"tk_messageBox", "-icon", r.icon, "-type", r.type, "-title", r.title, "-message",
                               displaytext::shorten(r.message, displaytext::kMessageChars)};
    auto& tcl = tk::Interp::get();
    if (!parent.empty() && tcl.windowExists(parent)) {
        words.emplace_back("-parent");
        words.emplace_back(parent);
    }
    return tcl.callBlocking(words);
}

}  // namespace msgbox
