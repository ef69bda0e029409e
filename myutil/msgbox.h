// Message boxes (information, error, OK/cancel, yes/no) shown over a window.
// Tests can answer them without showing anything.
#pragma once

#include <functional>
#include <string>

namespace msgbox {

struct Request {
    std::string icon;     // "info", "error", "warning" or "question"
    std::string type;     // "ok", "okcancel" or "yesno"
    std::string title;
    std::string message;
};

// Shows the box over parent and waits; answers the button pressed: "ok",
// "cancel", "yes" or "no" (closing the box answers "cancel" or "no").
std::string show(const std::string& parent, const Request& r);

inline void info(const std::string& parent, const std::string& title, const std::string& message) {
    show(parent, {"info", "ok", title, message});
}
inline void error(const std::string& parent, const std::string& title, const std::string& message) {
    show(parent, {"error", "ok", title, message});
}
// True when the user pressed OK.
inline bool askOkCancel(const std::string& parent, const std::string& title, const std::string& message) {
    return show(parent, {"question", "okcancel", title, message}) == "ok";
}
// True when the user pressed Yes.
inline bool askYesNo(const std::string& parent, const std::string& title, const std::string& message) {
    return show(parent, {"question", "yesno", title, message}) == "yes";
}

// While set, every box is handed to the hook instead of being shown, and the
// hook's answer is the button pressed. An empty hook shows real boxes again.
using Hook = std::function<std::string(const Request&)>;
void setHook(Hook hook);

}  // namespace msgbox
