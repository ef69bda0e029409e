/*
 * Keeps the stop state of the one running operation in process-wide atomics, plus a list of
 * callbacks that wake native work which cannot poll. A request sets its flag and then runs the
 * registered callbacks on the asking thread; a commit masks the request from then on. The runner
 * has to call reset() between operations, because neither flag clears itself.
 */
#include "myutil/cancel.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace cancel {
namespace {

std::atomic<bool> g_requested{false};
std::atomic<bool> g_committed{false};
std::atomic<void (*)()> g_hook{nullptr};

std::mutex& hooksMutex() {
    static std::mutex m;
    return m;
}
std::vector<const std::function<void()>*>& stopHooks() {
    static std::vector<const std::function<void()>*> hooks;
    return hooks;
}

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

void request() noexcept {
    g_requested.store(true, std::memory_order_release);
    if (g_committed.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lk(hooksMutex());
    // The hooks run with the mutex held, so a StopHook destructor on another thread waits until
    // its callback has finished. The mutex is not recursive: a callback must not create or destroy
    // a StopHook.
    for (const auto* hook : stopHooks()) {
        try {
            (*hook)();
        } catch (...) {
        }
    }
}

StopHook::StopHook(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    std::lock_guard<std::mutex> lk(hooksMutex());
    // The list keeps the address of the member, which is why the class can be neither copied nor
    // assigned.
    stopHooks().push_back(&onStop_);
}

StopHook::~StopHook() {
    std::lock_guard<std::mutex> lk(hooksMutex());
    auto& hooks = stopHooks();
    hooks.erase(std::remove(hooks.begin(), hooks.end(), &onStop_), hooks.end());
}

bool committed() noexcept { return g_committed.load(std::memory_order_acquire); }

void setCommitHook(void (*hook)()) { g_hook.store(hook, std::memory_order_release); }

}  // namespace cancel
