#pragma once

#include <ctime>
#include <string>

// Runs the whole program; answers the process's exit code (0 after a normal
// end, 1 when start-up failed, the error and its trace on standard error).
int runProgram();

class myGUI;
// Makes the window manager's close button of the main window lead to the
// support window (support features shown) or the exit question; the button
// itself closes nothing.
void on_closing(myGUI& gui);

// The local time given as text in the build settings' format.
std::time_t parseLocalTime(const std::string& text, const char* format);
