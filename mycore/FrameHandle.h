// An opaque handle of a frame: what an engine hands out when a result shows a
// frame that is not registered under a name (a page of rows, a description),
// or when the window asks for a registered frame itself.
//
// Copies share the frame; the last copy to go releases it. Copying needs no
// lock; releasing the last copy takes the interpreter's lock itself, so a
// handle may be dropped on any thread. An empty handle (default) holds nothing.
// Only the engine that made a handle can look inside it.
#pragma once

#include <memory>

class FrameHandle {
public:
    FrameHandle() = default;
    // True when the handle holds no frame.
    bool empty() const { return !impl_; }
    // True when both handles hold the very same frame object.
    bool sameFrame(const FrameHandle& other) const;

    struct Impl;  // engine side (mycore/PyValues.h)
    explicit FrameHandle(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<Impl>& impl() const { return impl_; }

private:
    std::shared_ptr<Impl> impl_;
};
