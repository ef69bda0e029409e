// A thin binding of Tcl/Tk 8.6. Every command is built as a list object and
// evaluated as such, so no text of the user (file names, cell values,
// patterns) is ever read as script. C++ callbacks are Tcl object commands
// that catch every failure and report it on standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Tcl's own types, declared here only: code that calls Tcl's C functions
// includes <tcl.h> (or <tk.h>) itself.
struct Tcl_Obj;
struct Tcl_Interp;

namespace tk {

// A counted reference to a Tcl value.
class Obj {
public:
    Obj() = default;
    explicit Obj(Tcl_Obj* o);
    Obj(const Obj& other) : Obj(other.o_) {}
    Obj(Obj&& other) noexcept : o_(other.o_) { other.o_ = nullptr; }
    Obj& operator=(Obj other) noexcept { std::swap(o_, other.o_); return *this; }
    ~Obj();

    Tcl_Obj* get() const { return o_; }
    explicit operator bool() const { return o_ != nullptr; }
    std::string str() const;
    long long toInt() const;     // throws tk::Error when not an integer
    double toDouble() const;     // throws tk::Error when not a number
    std::vector<Obj> list() const;  // the elements of a Tcl list

private:
    Tcl_Obj* o_ = nullptr;
};

// One word of a command: a text, a number, a list of texts or a Tcl value.
class Arg {
public:
    Arg(const char* s);
    Arg(const std::string& s);
    Arg(std::string_view s);
    Arg(int v);
    Arg(long v);
    Arg(long long v);
    Arg(unsigned v);
    Arg(unsigned long v);
    Arg(double v);
    Arg(bool v);
    Arg(const std::vector<std::string>& items);  // passed as one Tcl list
    Arg(const Obj& o);
    Tcl_Obj* make() const;  // a new, unreferenced Tcl value
    // The word as text, when it was given as text (for option scanning).
    const std::string* text() const { return kind_ == Kind::Text ? &s_ : nullptr; }

private:
    enum class Kind { Text, Int, Double, List, Value } kind_;
    std::string s_;
    long long i_ = 0;
    double d_ = 0;
    std::vector<std::string> items_;
    Obj obj_;
};

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Arguments of a callback: objv[1..] of the Tcl command.
using Args = std::vector<Obj>;
using Callback = std::function<std::string(const Args&)>;

class Interp {
public:
    // The process's interpreter, created by init().
    static Interp& get();
    static bool exists();

    // Creates the Tcl interpreter and Tk's main window ".". withTk=false gives a
    // plain Tcl interpreter (for code that needs no display).
    static Interp& init(bool withTk = true);
    // Deletes the interpreter (tests that start over).
    static void shutdown();

    Tcl_Interp* raw() const { return interp_; }

    // Runs one command built from the words; returns its result. A Tcl error
    // becomes a tk::Error carrying the message.
    Obj callObj(const std::vector<Arg>& words);
    std::string call(const std::vector<Arg>& words) { return callObj(words).str(); }
    // Same, without raising: the result and whether it succeeded.
    bool tryCall(const std::vector<Arg>& words, std::string* result = nullptr);
    // For commands that wait for the user (message boxes, file dialogs): the
    // interpreter's lock is released while they wait.
    std::string callBlocking(const std::vector<Arg>& words);

    // Registers fn as a new Tcl command and returns its name. When owner is a
    // widget path, the command is deleted together with that widget.
    std::string createCommand(Callback fn, const std::string& owner = "");
    // Registers fn under a fixed name (replacing any command of that name).
    void createNamedCommand(const std::string& name, Callback fn);
    // Registers fn as a new Tcl command that runs without the interpreter's
    // lock (fn must not touch Python): for windows that have to answer while
    // an engine operation holds the lock. The caller deletes it.
    std::string createPlainCommand(Callback fn);
    void deleteCommand(const std::string& name);

    // Runs the event loop until the main window is destroyed (or exit is asked).
    void mainloop();
    // Nested loop: returns when the window is destroyed.
    void waitWindow(const std::string& path);
    // Processes pending events ("update"), or only idle tasks.
    void update();
    void updateIdle();
    bool windowExists(const std::string& path);

    // Tcl variables (global).
    void setVar(const std::string& name, const Arg& value);
    std::string getVar(const std::string& name);

    // A fresh widget path below parent: parent + "." + prefix + counter.
    std::string newPath(const std::string& parent, const std::string& prefix = "w");

    // True once the program has asked to end (exit, or "." destroyed).
    bool ended() const { return ended_; }

    // ---- other threads
    // True on the thread that created the interpreter (the only one that may
    // use it).
    static bool onTkThread();
    // Runs fn on the Tk thread and returns once it has run, rethrowing what it
    // threw. On the Tk thread fn runs at once; from another thread the
    // interpreter's lock is released while waiting, and the Tk thread must be
    // handling events (it is, while it waits for an engine operation). fn
    // runs without the interpreter's lock: it must not touch Python.
    static void runOnTkThread(const std::function<void()>& fn);
    // Wakes the Tk thread's event loop (one event that does nothing). Any thread.
    static void wakeTkThread();

    // Windows system colour names are unknown on X11: this maps them.
    static std::string mapColor(const std::string& name);

private:
    Interp() = default;
    void install();
    static int dispatch(void* cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
    static void freeCallback(void* cd);

    Tcl_Interp* interp_ = nullptr;
    bool withTk_ = false;
    bool ended_ = false;
    std::uint64_t counter_ = 0;
};

// The lock of the program's embedded interpreter, as the Tk host sees it: it
// is handed over at start-up. Blocking sections (the event loop's waits,
// callBlocking, runOnTkThread) give it up while they wait; callbacks made with
// createCommand or createNamedCommand hold it while they run. Without one, Tk
// knows no lock.
struct HostLock {
    // Gives the lock up when this thread holds it: a token for reacquire, else nullptr.
    void* (*release)() = nullptr;
    void (*reacquire)(void* token) = nullptr;
    // Runs fn holding the lock. A failure of the interpreter is caught and
    // answered as false with its trace in *trace; any other passes through.
    bool (*runLocked)(const std::function<void()>& fn, std::string* trace) = nullptr;
};
void setHostLock(const HostLock& lock);

// Shorthand for Interp::get().call(...)
inline std::string call(const std::vector<Arg>& words) { return Interp::get().call(words); }

}  // namespace tk
