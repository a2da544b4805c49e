// Start-up, the main loop and shutdown of the engine. runProgram is the whole program; the
// pieces it runs are public so that tests can drive the loop one pass at a time with events
// of their own (main_loop.h).
#pragma once

#include "core/main_loop.h"

// The whole program: 0 after a normal shutdown, 1 when start-up fails. SIGTERM, SIGINT and
// SIGHUP end it as the window's close button does, within a frame (unless the signal was
// ignored when the program started); a second signal of the same kind ends the process at once.
int runProgram();

// Start-up up to the first frame: SDL, the font library, the window, the audio device, the
// scheduler with the engine context, and the random seed; the two libraries are the ones the
// engine services register (engine_context.h). 0, or 1 when something could not be brought up
// (what was brought up is closed again).
int startEngine();
// Ends every task (the global save is written first), then closes the window, so that it is
// gone at once, the audio device, which waits for the mixer's last buffers, the font library
// and SDL.
void shutdownEngine();

// Seam for tools that replay a game: the function that gives the random generator's seed at
// start-up (by default the product of two clock readings; null restores it), so that numbers
// drawn before the first picture repeat too.
using SeedFunction = unsigned (*)();
void setSeedFunction(SeedFunction seed);
