// Single-instance classes: constructing one again yields the instance made the
// first time, and its set-up runs only then.
#pragma once

#include <memory>
#include <utility>

template <class T>
class Singleton {
public:
    // The instance, made (without set-up) when there is none yet.
    static T& instance() {
        auto& slot = instanceSlot();
        if (!slot) slot.reset(new T());
        return *slot;
    }

    // "Construction" with arguments: the set-up T::setUp(args...) runs only while
    // first_time_flag is set, which it then clears. Later calls change nothing.
    template <class... Args>
    static T& construct(Args&&... args) {
        T& t = instance();
        if (t.first_time_flag) {
            t.setUp(std::forward<Args>(args)...);
            t.first_time_flag = false;
        }
        return t;
    }

    static bool exists() { return static_cast<bool>(instanceSlot()); }

    // Drops the instance (program end, or a test that starts over).
    static void destroy() { instanceSlot().reset(); }

    bool first_time_flag = true;

protected:
    Singleton() = default;
    virtual ~Singleton() = default;

private:
    // The slot itself is never destroyed: an instance may hold values of the
    // embedded interpreter, and an exit() from a library (Xlib's, when the
    // display goes away) would otherwise free them without the interpreter's
    // lock. Instances go through destroy(), in order, at a normal end.
    static std::unique_ptr<T>& instanceSlot() {
        static auto* slot = new std::unique_ptr<T>();
        return *slot;
    }
};
