// Opening a web address in the desktop's browser.
#pragma once

#include <functional>
#include <string>

namespace browser {

// Hands url to the desktop's browser (xdg-open, started without a shell, so
// the address is never read as a command). Returns at once; whether a browser
// could be started is only logged, never reported.
void open(const std::string& url);

// While set, every address goes to the opener instead of the desktop (tests
// record them). An empty opener sends addresses to the desktop again.
using Opener = std::function<void(const std::string& url)>;
void setOpener(Opener opener);

}  // namespace browser
