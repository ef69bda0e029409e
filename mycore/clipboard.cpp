/*
 * Keeps one process-wide atomic pointer to the host, null until install().
 */
#include "mycore/clipboard.h"

#include <atomic>

namespace clipboard {

namespace {
std::atomic<Host*> g_host{nullptr};
}

void install(Host* h) { g_host.store(h); }

Host* host() { return g_host.load(); }

}  // namespace clipboard
