// The main loop's sleep when no frame has work, and what ends it early. The loop blocks on the
// window system's connection (an input event, an expose) and on a pipe of its own, which the
// audio callbacks and the stop signals write one byte to: they run on the mixer's thread or in
// a signal handler, where nothing else may be touched, and a byte in a pipe is what such code
// can safely leave. POSIX only; elsewhere the loop keeps its fixed step.
#pragma once

// Opens the pipe (non-blocking, closed on exec). 0, or 1 when it cannot be made; the loop then
// has only the window's connection to wait on.
int openWakeSignal();
// Closes the pipe; once the audio device is closed, nothing writes to it any more.
void closeWakeSignal();
// Ends the loop's current or next wait. Safe from any thread and from a signal handler; does
// nothing while the pipe is closed. A full pipe already holds a wake, so a lost byte is none.
void wakeMainLoop();
// Blocks until displayDescriptor (-1: none) has input, the pipe has been written to, a signal
// arrives, or timeoutMs milliseconds pass; then empties the pipe.
void waitForWake(int displayDescriptor, int timeoutMs);
