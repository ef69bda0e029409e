/*
 * Hands control to runProgram, whose return value becomes the exit status.
 */
#include "mainprogram/startup.h"

int main() { return runProgram(); }
