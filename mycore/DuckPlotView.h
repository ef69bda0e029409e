// Where the out-of-core frames' plots are shown: the window host installs a
// viewer at start-up (mainprogram/hosts.cpp); without one (tests, a program
// with no window system) a plot is drawn and not shown.
#pragma once

#include <string>

namespace plotview {

class Host {
public:
    virtual ~Host() = default;
    // False when no window system is running.
    virtual bool available() const = 0;
    // Opens a window titled title showing the image (PNG, base64-encoded).
    // Called from any thread; returns once the window is up. Throws when it
    // cannot.
    virtual void showImage(const std::string& pngBase64, const std::string& title) = 0;
};

// The viewer the plots use (not owned; nullptr removes it).
void install(Host* host);
Host* host();
inline bool available() { return host() && host()->available(); }

}  // namespace plotview
