// The main loop's sleep when no frame has work: it blocks on the window system's connection (an
// input event, an expose) and on the wake signal (wake_signal.h). On X11 the connection is a
// descriptor (window_system.h's displayConnection); where the window system gives nothing to
// wait on, the loop keeps its fixed step and never calls this.
#pragma once

// Blocks until displayDescriptor (-1: none) has input, the wake signal is raised, a signal
// arrives, or timeoutMs milliseconds pass; then takes the wakes raised meanwhile.
void waitForDisplay(int displayDescriptor, int timeoutMs);
