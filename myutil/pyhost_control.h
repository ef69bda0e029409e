// Control of the embedded interpreter for the parts of the program that hold
// no interpreter values (the window, the dialogs, start-up): starting and
// stopping it, its lock, and the messages of its failures. Nothing here needs
// the interpreter's headers; myutil/pyhost.h has the rest.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace pyhost {

// Starts the interpreter once per process: isolated, UTF-8 mode, no signal
// handlers, Debian's interpreter as sys.executable, nothing of the program's or
// the working folder on sys.path. Imports pandas and numpy and prepares the
// readers (the .xls reader's version entry). Safe to call again: it does nothing.
void start();

// True between start() and stop().
bool running();

// Runs the registered clean-ups (in reverse order), then finalizes the
// interpreter. Objects that hold Python values must be released through
// atShutdown, since they cannot outlive the interpreter.
void stop();
void atShutdown(std::function<void()> fn);

// The interpreter's lock, for another host that waits (the window's event
// loop) or calls back into the program. releaseLock gives it up when this
// thread holds it and answers the token reacquireLock takes back (nullptr,
// doing nothing, otherwise). runLocked runs fn holding it: a Python failure is
// answered as false with its trace in *trace, any other failure passes through.
// Without a running interpreter there is no lock and fn simply runs.
void* releaseLock();
void reacquireLock(void* token);
bool runLocked(const std::function<void()>& fn, std::string* trace);

// Writes an exception of any kind and its trace to standard error (never
// through PyErr_Print, which would end the process on SystemExit).
void reportToStderr(const std::exception& e, const char* where);

// The message a user sees for a failure: for the interpreter's exceptions
// str() of the exception value (its type name when that is blank), for any
// other its what().
std::string messageOf(const std::exception& e);

// Runs fn holding the interpreter's lock (taken when this thread lacks it);
// without a running interpreter fn simply runs. Failures pass through.
void withLock(const std::function<void()>& fn);

// Code run by the interpreter (typed commands, the readers) logs through
// Python's root log: this gives that log one handler with the program's line
// format "asctime::LEVEL::message" and the level given (the logging module's
// numbers), writing to the standard error stream the process started with, or
// appending to filename (UTF-8) when one is given. The handler keeps that
// stream, so an output capture never takes the lines. Needs a running
// interpreter; takes its lock.
void routeLogging(int level, const std::string& filename);

// Gives up the interpreter's lock for its lifetime when this thread holds it
// (releaseLock), and takes it back at the end.
class Unlocked {
public:
    Unlocked() : token_(releaseLock()) {}
    ~Unlocked() { reacquireLock(token_); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

private:
    void* token_;
};

}  // namespace pyhost
