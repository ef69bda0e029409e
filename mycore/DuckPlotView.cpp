/*
 * Holds one process-wide viewer pointer in an atomic, so threads can read it unlocked.
 */
#include "mycore/DuckPlotView.h"

#include <atomic>

namespace plotview {

namespace {
std::atomic<Host*> installed{nullptr};
}

void install(Host* h) { installed.store(h); }
Host* host() { return installed.load(); }

}  // namespace plotview
