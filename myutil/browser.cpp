/*
 * Sends an address to the installed opener if there is one, otherwise starts xdg-open as a child
 * process.
 */
#include "myutil/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <utility>

#include "myutil/log.h"

extern char** environ;

namespace browser {
namespace {

// The function-local static is built on first use, so setOpener works even during another file's
// static initialization.
Opener& hook() {
    static Opener opener;
    return opener;
}

void openOnDesktop(const std::string& url) {
    pid_t pid = 0;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        zlog::warning("cannot start the web browser for " + url);
        return;
    }
    // xdg-open hands the address over and ends; reap it without blocking the window.
    std::thread([pid] {
        // The thread outlives the call, so it holds its own copy of pid; without this wait the
        // ended child would stay a zombie.
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

}  // namespace

void open(const std::string& url) {
    if (hook())
        hook()(url);
    else
        openOnDesktop(url);
}

void setOpener(Opener opener) { hook() = std::move(opener); }

}  // namespace browser
