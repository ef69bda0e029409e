// The system clipboard as the engines reach it. The window host installs its
// own at start-up; without one there is no window system holding a clipboard.
#pragma once

#include <string>

namespace clipboard {

class Host {
public:
    virtual ~Host() = default;
    // False when no window system is running.
    virtual bool available() const = 0;
    // The clipboard's text into text; false, with the reason in text, when it
    // holds none.
    virtual bool readText(std::string& text) = 0;
    // Replaces the clipboard's content with text; throws when it cannot.
    virtual void writeText(const std::string& text) = 0;
};

// The host the engines use (not owned; nullptr removes it).
void install(Host* host);
// The installed host, nullptr when none is.
Host* host();
// True when a host is installed and its window system runs.
inline bool available() { return host() && host()->available(); }

}  // namespace clipboard
