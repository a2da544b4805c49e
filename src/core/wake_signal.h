// What ends the main loop's sleep early when nothing of the window system's happens: the audio
// callbacks and the stop signals raise it. They run on the mixer's thread or in a signal
// handler, where nothing else may be touched. Where there are pipes (posix/wake_signal.cpp) the
// signal is a pipe of the loop's own that they write one byte to, which is what such code can
// safely leave, and the loop's wait (display_wait.h) watches its read end.
#pragma once

// Opens the pipe (non-blocking, closed on exec). 0, or 1 when it cannot be made; the loop then
// has only the window's connection to wait on.
int openWakeSignal();
// Closes the pipe; once the audio device is closed, nothing writes to it any more.
void closeWakeSignal();
// Ends the loop's current or next wait. Safe from any thread and from a signal handler; does
// nothing while the pipe is closed. A full pipe already holds a wake, so a lost byte is none.
void wakeMainLoop();
// The descriptor a wait watches for a wake (the pipe's read end); -1 while the pipe is closed.
int wakeSignalDescriptor();
// Takes every wake raised so far, so that the next wait sleeps until a new one.
void drainWakeSignal();
