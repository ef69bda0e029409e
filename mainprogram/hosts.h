// The program's hosts (the window system through Tk, the embedded
// interpreter) know nothing of each other: they are connected here, once, at
// start-up. The Tk host gets the interpreter's lock to give up while it waits,
// and the engines get the window system's clipboard.
#pragma once

namespace hosts {

// Connects them. Safe to call again; needs neither host running yet.
void connect();

}  // namespace hosts
