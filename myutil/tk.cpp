/*
 * Drives one Tcl/Tk interpreter: commands go out as lists of words, and C++ functions come back in
 * as Tcl commands. Interp::init must run before Interp::get, and the thread that creates the
 * interpreter becomes the Tk thread. callObj turns words into Tcl objects, evaluates them and
 * wraps the result; dispatch does the reverse for callbacks. Other threads queue their work as
 * events for the loop to run. Event waits give up the host's lock, and callbacks that need it take
 * it back through the hooks in g_lock.
 */
#include "myutil/tk.h"

#include <tcl.h>
#include <tk.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>

#ifndef TCL_SIZE_MAX
typedef int Tcl_Size;  // Tcl 8.6 counts with int
#endif

namespace tk {

// ---------------------------------------------------------------- the host's lock

namespace {

// Without hooks, Unlocked does nothing and callbacks run directly.
HostLock g_lock;

// Gives the host's lock up for the life of a blocking section.
class Unlocked {
public:
    // A null token means that nothing was given up, so the destructor has nothing to take back.
    Unlocked() : token_(g_lock.release ? g_lock.release() : nullptr) {}
    ~Unlocked() {
        if (token_) g_lock.reacquire(token_);
    }
    // A copy would hold the same token and take the lock back twice.
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

private:
    void* token_;
};

}  // namespace

// The hooks must not change while a blocking section is open: it releases through one set and
// would reacquire through the other.
void setHostLock(const HostLock& lock) { g_lock = lock; }

// ---------------------------------------------------------------- texts

// Tcl 8.6 holds a character beyond U+FFFF as two surrogates of three bytes
// each and NUL as the two bytes C0 80; neither is UTF-8 that the interpreter
// or the file system reads. Every text crossing between Tcl and the program
// goes through Tcl's own conversion to and from UTF-8. Plain ASCII is the same
// on both sides and is passed as it is.
namespace {

// An empty text counts as plain and skips the conversion.
bool plainAscii(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0 || c >= 0x80) return false;
    }
    return true;
}

// Looked up on first use and kept for the life of the process.
Tcl_Encoding utf8Encoding() {
    static Tcl_Encoding enc = Tcl_GetEncoding(nullptr, "utf-8");
    return enc;
}

std::string fromTcl(const char* s, size_t n) {
    if (plainAscii(s, n)) return std::string(s, n);
    Tcl_DString ds;
    Tcl_UtfToExternalDString(utf8Encoding(), s, static_cast<Tcl_Size>(n), &ds);
    // The bytes are copied out before the buffer is freed. The explicit length keeps a NUL inside
    // the text from cutting it short.
    std::string out(Tcl_DStringValue(&ds), static_cast<size_t>(Tcl_DStringLength(&ds)));
    Tcl_DStringFree(&ds);
    return out;
}

// The returned object has no owner yet (reference count zero), so the caller must put it into a
// list or take a reference.
Tcl_Obj* newText(std::string_view text) {
    if (plainAscii(text.data(), text.size())) return Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size()));
    Tcl_DString ds;
    Tcl_ExternalToUtfDString(utf8Encoding(), text.data(), static_cast<Tcl_Size>(text.size()), &ds);
    Tcl_Obj* o = Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
    Tcl_DStringFree(&ds);
    return o;
}

}  // namespace

// ---------------------------------------------------------------- Obj

Obj::Obj(Tcl_Obj* o) : o_(o) {
    // The reference makes a new object owned, and keeps an interpreter result alive after the next
    // command has replaced it.
    if (o_) Tcl_IncrRefCount(o_);
}

Obj::~Obj() {
    if (o_) Tcl_DecrRefCount(o_);
}

// A null object reads as empty text.
std::string Obj::str() const {
    if (!o_) return {};
    Tcl_Size n = 0;
    const char* s = Tcl_GetStringFromObj(o_, &n);
    return fromTcl(s, static_cast<size_t>(n));
}

// The null interpreter keeps Tcl from storing its own message; the failure is reported by the
// exception instead. A null object fails as well.
long long Obj::toInt() const {
    Tcl_WideInt v = 0;
    if (!o_ || Tcl_GetWideIntFromObj(nullptr, o_, &v) != TCL_OK)
        throw Error("expected an integer but got \"" + str() + "\"");
    return v;
}

double Obj::toDouble() const {
    double v = 0;
    if (!o_ || Tcl_GetDoubleFromObj(nullptr, o_, &v) != TCL_OK)
        throw Error("expected a number but got \"" + str() + "\"");
    return v;
}

// A null object gives an empty list.
std::vector<Obj> Obj::list() const {
    std::vector<Obj> out;
    if (!o_) return out;
    Tcl_Size n = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(nullptr, o_, &n, &items) != TCL_OK)
        throw Error("not a list: " + str());
    out.reserve(static_cast<size_t>(n));
    // Each element takes its own reference, because the array belongs to the list object and may
    // go when that object changes its internal form.
    for (Tcl_Size i = 0; i < n; ++i) out.emplace_back(items[i]);
    return out;
}

// ---------------------------------------------------------------- Arg

Arg::Arg(const char* s) : kind_(Kind::Text), s_(s ? s : "") {}
Arg::Arg(const std::string& s) : kind_(Kind::Text), s_(s) {}
Arg::Arg(std::string_view s) : kind_(Kind::Text), s_(s) {}
Arg::Arg(int v) : kind_(Kind::Int), i_(v) {}
Arg::Arg(long v) : kind_(Kind::Int), i_(v) {}
Arg::Arg(long long v) : kind_(Kind::Int), i_(v) {}
Arg::Arg(unsigned v) : kind_(Kind::Int), i_(v) {}
Arg::Arg(unsigned long v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
Arg::Arg(double v) : kind_(Kind::Double), d_(v) {}
// Tcl reads 1 and 0 as booleans, so no separate kind is needed.
Arg::Arg(bool v) : kind_(Kind::Int), i_(v ? 1 : 0) {}
Arg::Arg(const std::vector<std::string>& items) : kind_(Kind::List), items_(items) {}
Arg::Arg(const Obj& o) : kind_(Kind::Value), obj_(o) {}

// Most kinds give a new object without an owner, but Value hands out the very object that obj_
// holds. Callers therefore add a reference, or append the object to a list, and never free it
// outright.
Tcl_Obj* Arg::make() const {
    switch (kind_) {
        case Kind::Text: return newText(s_);
        case Kind::Int: return Tcl_NewWideIntObj(i_);
        case Kind::Double: return Tcl_NewDoubleObj(d_);
        case Kind::List: {
            Tcl_Obj* l = Tcl_NewListObj(0, nullptr);
            for (const auto& it : items_)
                Tcl_ListObjAppendElement(nullptr, l, newText(it));
            return l;
        }
        case Kind::Value: return obj_ ? obj_.get() : Tcl_NewObj();
    }
    return Tcl_NewObj();
}

// ---------------------------------------------------------------- colours

namespace {

// These are Windows colour names that Tk on X11 doesn't know, with fixed replacements.
const std::map<std::string, std::string>& systemColors() {
    static const std::map<std::string, std::string> m = {
        {"SystemButtonFace", "#d9d9d9"}, {"SystemButtonText", "black"},
        {"SystemButtonHighlight", "white"}, {"SystemButtonShadow", "#a0a0a0"},
        {"System3dDarkShadow", "#696969"}, {"System3dLight", "#e3e3e3"},
        {"SystemActiveBorder", "#b4b4b4"}, {"SystemActiveCaption", "#99b4d1"},
        {"SystemAppWorkspace", "#ababab"}, {"SystemBackground", "#000000"},
        {"SystemCaptionText", "black"}, {"SystemDisabledText", "#a3a3a3"},
        {"SystemGrayText", "#6d6d6d"}, {"SystemHighlight", "#0078d7"},
        {"SystemHighlightText", "white"}, {"SystemInactiveBorder", "#f4f7fc"},
        {"SystemInactiveCaption", "#bfcddb"}, {"SystemInactiveCaptionText", "black"},
        {"SystemInfoBackground", "#ffffe1"}, {"SystemInfoText", "black"},
        {"SystemMenu", "#f0f0f0"}, {"SystemMenuText", "black"},
        {"SystemScrollbar", "#c8c8c8"}, {"SystemWindow", "white"},
        {"SystemWindowFrame", "#646464"}, {"SystemWindowText", "black"},
    };
    return m;
}

// Limits colour handling to values that follow one of these options. A label whose -text happens
// to be "SystemWindow" keeps its text.
bool isColorOption(const std::string& w) {
    static const std::unordered_set<std::string> opts = {
        "-bg", "-fg", "-background", "-foreground", "-activebackground", "-activeforeground",
        "-selectbackground", "-selectforeground", "-highlightbackground", "-highlightcolor",
        "-disabledforeground", "-disabledbackground", "-insertbackground", "-troughcolor",
        "-selectcolor", "-readonlybackground", "-fill", "-outline", "-activefill",
        "-inactiveselectbackground"};
    return opts.count(w) != 0;
}

// Tk's message for a colour it does not know: unknown color name "X"
bool unknownColor(const std::string& msg, std::string* name) {
    static const char kPrefix[] = "unknown color name \"";
    auto p = msg.find(kPrefix);
    if (p == std::string::npos) return false;
    // sizeof counts the closing NUL, hence the -1. For unknown color name "foo" the prefix is 20
    // characters long, so p is 20, q is 23 and the name is foo.
    p += sizeof(kPrefix) - 1;
    auto q = msg.find('"', p);
    if (q == std::string::npos) return false;
    *name = msg.substr(p, q - p);
    return true;
}

// Every X error that no part of Tk expects ends here: it is logged, and the
// program goes on (what failed is at worst not drawn).
int logXError(ClientData, XErrorEvent* e) {
    char text[256] = "";
    XGetErrorText(e->display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X error ignored: %s (request %d.%d, resource 0x%lx)\n", text, e->request_code,
                 e->minor_code, e->resourceid);
    std::fflush(stderr);
    // Zero tells Tk that the error is dealt with, so it isn't passed on to Xlib's own handler.
    return 0;
}

// Belongs to the Tcl command created with it; freeCallback deletes it when the command goes.
struct CallbackBox {
    Callback fn;
    bool python = true;  // runs with the interpreter's lock
};

Interp* g_interp = nullptr;
// Set together with g_interp in init; other threads address their events to it.
Tcl_ThreadId g_tkThread{};

// Work handed to the Tk thread by another thread, which waits for it.
struct TkJob {
    const std::function<void()>* fn = nullptr;
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m and set after error, so a waiter that sees done also sees the stored exception.
    bool done = false;
    std::exception_ptr error;
};

// A Tcl event carrying a job (Tcl frees the event once its handler returns 1).
struct TkJobEvent {
    // Must stay the first member: Tcl knows just the header, and runTkJob casts its address back
    // to the whole event.
    Tcl_Event header;
    TkJob* job;
};

int runTkJob(Tcl_Event* ev, int) {
    TkJob* job = reinterpret_cast<TkJobEvent*>(ev)->job;
    // A null job is a bare wake-up with nothing to run.
    if (job) {
        try {
            (*job->fn)();
        } catch (...) {
            // The exception is kept for the waiting thread, since it must not unwind through Tcl's
            // C code.
            job->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lk(job->m);
            job->done = true;
        }
        job->cv.notify_all();
    }
    return 1;
}

void queueToTkThread(TkJob* job) {
    // Tcl frees a handled event with its own allocator, so the memory has to come from ckalloc
    // rather than new.
    auto* ev = reinterpret_cast<TkJobEvent*>(ckalloc(sizeof(TkJobEvent)));
    ev->header.proc = &runTkJob;
    ev->header.nextPtr = nullptr;
    ev->job = job;
    Tcl_ThreadQueueEvent(g_tkThread, &ev->header, TCL_QUEUE_TAIL);
    // Queueing alone doesn't end a wait that the Tk thread is already in; the alert does.
    Tcl_ThreadAlert(g_tkThread);
}

// Runs the event loop one step with the host's lock released, so that the
// interpreter's threads can run while the window waits.
void doOneEvent(int flags) {
    // Released for the whole step, handlers included. A callback that needs the lock gets it in
    // dispatch.
    Unlocked unlocked;
    Tcl_DoOneEvent(flags);
}

}  // namespace

// A name that isn't in the table comes back unchanged.
std::string Interp::mapColor(const std::string& name) {
    auto it = systemColors().find(name);
    return it == systemColors().end() ? name : it->second;
}

// ---------------------------------------------------------------- Interp

Interp& Interp::get() {
    if (!g_interp) throw Error("Tcl interpreter not initialised");
    return *g_interp;
}

bool Interp::exists() { return g_interp != nullptr; }

Interp& Interp::init(bool withTk) {
    // A second call returns the existing interpreter and ignores withTk.
    if (g_interp) return *g_interp;
    static bool found = false;
    // Tcl wants this call before the first interpreter is created, and once per process is enough,
    // even after a shutdown and a new init.
    if (!found) {
        Tcl_FindExecutable(nullptr);
        found = true;
    }
    auto* ip = new Interp();
    ip->interp_ = Tcl_CreateInterp();
    if (Tcl_Init(ip->interp_) != TCL_OK) {
        // The message is copied before the interpreter that holds it is deleted.
        std::string msg = Obj(Tcl_GetObjResult(ip->interp_)).str();
        Tcl_DeleteInterp(ip->interp_);
        delete ip;
        throw Error("Tcl_Init: " + msg);
    }
    Tcl_SetSystemEncoding(ip->interp_, "utf-8");
    if (withTk) {
        if (Tk_Init(ip->interp_) != TCL_OK) {
            std::string msg = Obj(Tcl_GetObjResult(ip->interp_)).str();
            Tcl_DeleteInterp(ip->interp_);
            delete ip;
            throw Error("Tk_Init: " + msg);
        }
        ip->withTk_ = true;
        // Xlib's own handler ends the process on any X error, such as a
        // pixmap the server refuses for a widget too large to draw.
        if (Tk_Window main = Tk_MainWindow(ip->interp_))
            Tk_CreateErrorHandler(Tk_Display(main), -1, -1, -1, &logXError, nullptr);
    }
    // Published after the steps that can fail, so a failed init leaves it null and may be tried
    // again.
    g_interp = ip;
    g_tkThread = Tcl_GetCurrentThread();
    ip->install();
    return *ip;
}

// The windows go first, while commands and callbacks still work, so <Destroy> bindings can run.
// Deleting the interpreter then frees the callbacks through freeCallback, and g_interp stays set
// until that is over.
void Interp::shutdown() {
    if (!g_interp) return;
    Interp* ip = g_interp;
    if (ip->withTk_ && ip->windowExists(".")) ip->tryCall({"destroy", "."});
    Tcl_DeleteInterp(ip->interp_);
    g_interp = nullptr;
    delete ip;
}

void Interp::install() {
    // Errors of callbacks go to standard error, never to a dialog.
    createNamedCommand("::zerav::bgerror", [](const Args& a) -> std::string {
        std::string msg = a.size() > 0 ? a[0].str() : "";
        std::string info;
        // The second argument is Tcl's dictionary of return options; its -errorinfo entry holds
        // the stack trace.
        if (a.size() > 1) {
            Tcl_Obj* key = Tcl_NewStringObj("-errorinfo", -1);
            Tcl_IncrRefCount(key);
            Tcl_Obj* val = nullptr;
            if (Tcl_DictObjGet(nullptr, a[1].get(), key, &val) == TCL_OK && val) info = Obj(val).str();
            Tcl_DecrRefCount(key);
        }
        std::fprintf(stderr, "Error in event handler: %s\n%s\n", msg.c_str(), info.c_str());
        std::fflush(stderr);
        return {};
    });
    // The empty path names this interpreter itself.
    call({"interp", "bgerror", "", "::zerav::bgerror"});
    // exit ends the run in order instead of ending the process.
    createNamedCommand("exit", [this](const Args&) -> std::string {
        // This flag ends mainloop and any nested waitWindow.
        ended_ = true;
        if (withTk_ && windowExists(".")) tryCall({"destroy", "."});
        return {};
    });
}

// Evaluates the words as one command in the global scope. They are passed as a ready list, so Tcl
// substitutes nothing in them: a $ or [ in a text stays as it is.
Obj Interp::callObj(const std::vector<Arg>& words) {
    std::vector<Arg> w = words;
    // Map Windows system colours that the window descriptions use.
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        const std::string* opt = w[i].text();
        const std::string* val = w[i + 1].text();
        // Both words must be texts; numbers, lists and ready Tcl values are left alone.
        if (opt && val && isColorOption(*opt) && systemColors().count(*val)) w[i + 1] = Arg(mapColor(*val));
    }
    // Each round may drop one colour. Seven unknown ones can go and the eighth try still succeeds;
    // an eighth unknown colour leads to the error after the loop.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Tcl_Obj* cmd = Tcl_NewListObj(0, nullptr);
        Tcl_IncrRefCount(cmd);
        // The words are converted anew in each round, since w may have lost a pair.
        for (const auto& a : w) Tcl_ListObjAppendElement(nullptr, cmd, a.make());
        int rc = Tcl_EvalObjEx(interp_, cmd, TCL_EVAL_DIRECT | TCL_EVAL_GLOBAL);
        Tcl_DecrRefCount(cmd);
        if (rc == TCL_OK) return Obj(Tcl_GetObjResult(interp_));
        std::string msg = Obj(Tcl_GetObjResult(interp_)).str();
        // An unknown colour must not stop a window from being built: drop it.
        std::string bad;
        if (unknownColor(msg, &bad)) {
            bool dropped = false;
            for (size_t i = 0; i + 1 < w.size(); ++i) {
                const std::string* opt = w[i].text();
                const std::string* val = w[i + 1].text();
                if (opt && val && isColorOption(*opt) && *val == bad) {
                    std::fprintf(stderr, "unknown colour \"%s\" for %s ignored\n", bad.c_str(), opt->c_str());
                    // Option and value go together: "label .l -bg foo" is tried again as "label
                    // .l".
                    w.erase(w.begin() + static_cast<long>(i), w.begin() + static_cast<long>(i) + 2);
                    dropped = true;
                    break;
                }
            }
            if (dropped) continue;
        }
        throw Error(msg);
    }
    throw Error("too many unknown colours");
}

// result receives the value on success and the error message on failure. Exceptions other than
// Error pass through.
bool Interp::tryCall(const std::vector<Arg>& words, std::string* result) {
    try {
        Obj r = callObj(words);
        if (result) *result = r.str();
        return true;
    } catch (const Error& e) {
        if (result) *result = e.what();
        return false;
    }
}

// For commands that wait inside Tcl. The lock is free throughout, and callbacks that run meanwhile
// take it for themselves.
std::string Interp::callBlocking(const std::vector<Arg>& words) {
    Unlocked unlocked;
    return call(words);
}

int Interp::dispatch(void* cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* box = static_cast<CallbackBox*>(cd);
    Args args;
    args.reserve(objc > 0 ? static_cast<size_t>(objc - 1) : 0);
    // objv[0] is the command's own name, so the arguments start at 1.
    for (int i = 1; i < objc; ++i) args.emplace_back(objv[i]);
    std::string result;
    try {
        if (box->python && g_lock.runLocked) {
            std::string trace;
            if (!g_lock.runLocked([&] { result = box->fn(args); }, &trace)) {
                std::fprintf(stderr, "Error in callback %s:\n%s", Tcl_GetString(objv[0]), trace.c_str());
                std::fflush(stderr);
                // A failed callback still reports success to Tcl, so the script or binding that
                // called it goes on; the trace goes to standard error.
                return TCL_OK;
            }
        } else {
            result = box->fn(args);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error in callback %s: %s\n", Tcl_GetString(objv[0]), e.what());
        std::fflush(stderr);
        return TCL_OK;
    } catch (...) {
        // Anything else that was thrown is stopped here too, because no C++ exception may cross
        // Tcl's C frames.
        std::fprintf(stderr, "Error in callback %s: unknown failure\n", Tcl_GetString(objv[0]));
        std::fflush(stderr);
        return TCL_OK;
    }
    Tcl_SetObjResult(interp, newText(result));
    return TCL_OK;
}

// Tcl calls this when the command is deleted, replaced or renamed to nothing, or when the
// interpreter goes.
void Interp::freeCallback(void* cd) {
    auto* box = static_cast<CallbackBox*>(cd);
    if (box->python && box->fn && g_lock.runLocked) {
        // The function may hold the interpreter's values.
        std::string trace;
        g_lock.runLocked([box] { delete box; }, &trace);
    } else {
        delete box;
    }
}

void Interp::createNamedCommand(const std::string& name, Callback fn) {
    // python keeps its default of true, so the function runs under the host's lock.
    auto* box = new CallbackBox{std::move(fn)};
    Tcl_CreateObjCommand(interp_, name.c_str(), &Interp::dispatch, box, &Interp::freeCallback);
}

// The function runs without taking the lock, so it must not touch the interpreter's values.
std::string Interp::createPlainCommand(Callback fn) {
    std::string name = "::zerav::cb" + std::to_string(++counter_);
    auto* box = new CallbackBox{std::move(fn), false};
    Tcl_CreateObjCommand(interp_, name.c_str(), &Interp::dispatch, box, &Interp::freeCallback);
    return name;
}

bool Interp::onTkThread() { return g_interp && Tcl_GetCurrentThread() == g_tkThread; }

// Runs fn on the Tk thread and returns once it has finished. On the Tk thread itself it is called
// directly, since waiting there for its own queue would never end.
void Interp::runOnTkThread(const std::function<void()>& fn) {
    if (!g_interp) throw Error("Tcl interpreter not initialised");
    if (onTkThread()) {
        fn();
        return;
    }
    TkJob job;
    job.fn = &fn;
    {
        // The Tk thread may need the lock before it reaches the job, so waiting with the lock held
        // would block both threads.
        Unlocked unlocked;
        queueToTkThread(&job);
        std::unique_lock<std::mutex> lk(job.m);
        // The condition covers a job that finished before the wait began, as well as a wake-up
        // without cause.
        job.cv.wait(lk, [&job] { return job.done; });
    }
    // Rethrown outside the block, when the lock is held again.
    if (job.error) std::rethrow_exception(job.error);
}

void Interp::wakeTkThread() {
    if (!g_interp) return;
    // The empty event makes a waiting loop finish its step and test its conditions again.
    queueToTkThread(nullptr);
}

std::string Interp::createCommand(Callback fn, const std::string& owner) {
    std::string name = "::zerav::cb" + std::to_string(++counter_);
    createNamedCommand(name, std::move(fn));
    if (!owner.empty() && withTk_) {
        // Forget the command once its owner is gone (after the current event,
        // since the command may be the one that destroys the owner).
        std::string cleanup = "::zerav::cbgone" + std::to_string(counter_);
        createNamedCommand(cleanup, [this, name, owner, cleanup](const Args& a) -> std::string {
            // A binding on a toplevel window also fires for the widgets inside it, so the window
            // in %W is compared with the owner.
            if (!a.empty() && a[0].str() == owner) {
                // Renaming a command to an empty name deletes it. The inner vector becomes one Tcl
                // list, which keeps that empty word intact.
                tryCall({"after", "idle", std::vector<std::string>{"rename", name, ""}});
                tryCall({"after", "idle", std::vector<std::string>{"rename", cleanup, ""}});
            }
            return {};
        });
        // The leading + adds to the owner's existing bindings instead of replacing them. With the
        // counter at 7 the pair is ::zerav::cb7 and ::zerav::cbgone7.
        tryCall({"bind", owner, "<Destroy>", "+" + cleanup + " %W"});
    }
    return name;
}

void Interp::deleteCommand(const std::string& name) { Tcl_DeleteCommand(interp_, name.c_str()); }

void Interp::mainloop() {
    while (!ended_ && Tk_GetNumMainWindows() > 0) doOneEvent(TCL_ALL_EVENTS);
    // Also set when the user closed the last window, so that a later waitWindow returns at once.
    ended_ = true;
}

// A failing call counts as "no": once the main window is destroyed, winfo itself reports an error.
bool Interp::windowExists(const std::string& path) {
    std::string r;
    return tryCall({"winfo", "exists", path}, &r) && r == "1";
}

// A nested event loop: other windows keep working meanwhile. It also returns when the program ends
// before the window does.
void Interp::waitWindow(const std::string& path) {
    while (!ended_ && Tk_GetNumMainWindows() > 0 && windowExists(path)) doOneEvent(TCL_ALL_EVENTS);
}

void Interp::update() {
    // Handles what is pending and never waits, so the lock isn't given up here.
    while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
    }
}

void Interp::updateIdle() {
    // Runs idle work such as redrawing and layout, but no keyboard or mouse events.
    while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
    }
}

void Interp::setVar(const std::string& name, const Arg& value) {
    Tcl_Obj* v = value.make();
    // The reference keeps the value alive through the call, whether the variable takes it or the
    // assignment fails.
    Tcl_IncrRefCount(v);
    Tcl_Obj* r = Tcl_SetVar2Ex(interp_, name.c_str(), nullptr, v, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    Tcl_DecrRefCount(v);
    if (!r) throw Error(Obj(Tcl_GetObjResult(interp_)).str());
}

std::string Interp::getVar(const std::string& name) {
    Tcl_Obj* r = Tcl_GetVar2Ex(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (!r) throw Error(Obj(Tcl_GetObjResult(interp_)).str());
    return Obj(r).str();
}

// The root's path is a bare dot and must not be doubled. With the counter at 4, prefix "f" gives
// ".f5" under "." and ".a.f5" under ".a". The counter is shared with the command names and only
// grows, so a number isn't used for a second path.
std::string Interp::newPath(const std::string& parent, const std::string& prefix) {
    std::string base = parent == "." ? "" : parent;
    return base + "." + prefix + std::to_string(++counter_);
}

}  // namespace tk
