// The signals that ask the program to stop: SIGTERM, SIGINT and SIGHUP, where the platform has
// them (posix/stop_signals.cpp). Caught, a signal only raises a flag and wakes the main loop
// (wake_signal.h); the loop looks at the flag before and after every frame and ends as for the
// window's close button, global save and all.
#pragma once

// Catches the stop signals and lowers the flag. A signal ignored when the program starts (SIGHUP
// under nohup, SIGINT in a shell's background job) stays ignored, as whoever started the program
// asked; a second signal of a kind ends the process the default way, should shutdown hang.
void catchStopSignals();
// Gives the stop signals back the handling they had before catchStopSignals.
void restoreStopSignals();
// True once a stop signal came since catchStopSignals.
bool stopRequested();
