#include "myutil/cancel.h"

#include <atomic>

namespace cancel {
namespace {

std::atomic<bool> g_requested{false};
std::atomic<bool> g_committed{false};
std::atomic<void (*)()> g_hook{nullptr};

}  // namespace

bool requested() noexcept {
    return g_requested.load(std::memory_order_acquire) && !g_committed.load(std::memory_order_acquire);
}

void commitPoint() {
    g_committed.store(true, std::memory_order_release);
    if (auto hook = g_hook.load(std::memory_order_acquire)) hook();
}

void reset() noexcept {
    g_committed.store(false, std::memory_order_release);
    g_requested.store(false, std::memory_order_release);
}

void request() noexcept { g_requested.store(true, std::memory_order_release); }

bool committed() noexcept { return g_committed.load(std::memory_order_acquire); }

void setCommitHook(void (*hook)()) { g_hook.store(hook, std::memory_order_release); }

}  // namespace cancel
