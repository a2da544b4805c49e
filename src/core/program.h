// Start-up, the main loop and shutdown of the engine. runProgram is the whole program; the
// pieces it runs are public so that tests can drive the loop one pass at a time with events
// of their own.
#pragma once

#include <SDL/SDL.h>

// The whole program: 0 after a normal shutdown, 1 when start-up fails. SIGTERM, SIGINT and
// SIGHUP end it as the window's close button does, within a frame (unless the signal was
// ignored when the program started); a second signal of the same kind ends the process at once.
int runProgram();
// Handles one SDL event; 1 for SDL_QUIT (leave the loop), else 0.
int dispatchEvent(const SDL_Event& event);

// Start-up up to the first frame: SDL, the font library, the window, the audio device, the
// scheduler with the engine context, and the random seed. 0, or 1 when something could not
// be brought up (what was brought up is closed again).
int startEngine();
// One pass of the main loop: handles every waiting event, then runs one frame, clears the
// input code when events were handled, and sleeps until the next pass. 1 when the loop must
// end (an SDL_QUIT event, a stop signal, or no engine context), else 0.
//
// The sleep: 5 ms after every frame on a platform that gives the loop nothing to wait on (SDL's
// dummy driver, say) and under the fake clock. On X11 the loop keeps that step while a frame
// is due (scheduler's nextFrameDue) or a key is held; otherwise it does not sleep at all when
// events are already waiting, and else waits on the window's connection and the wake signal
// (wake_signal.h) until the next due time, at most a second; after showing a part of the
// picture, at most 16 ms, since sdl12-compat shows such a part only at a pump of the queue 15
// ms after it last showed the window. There, too, the first frame after start-up is followed
// by no sleep, since it never shows anything.
int mainLoopStep();
// Ends every task (the global save is written first), then closes the window, so that it is
// gone at once, the audio device, which waits for the mixer's last buffers, the font library
// and SDL.
void shutdownEngine();

// The surface of the window: the result of the last SDL_SetVideoMode (null when that failed).
SDL_Surface* displaySurface();
// 1 while the window is in full-screen mode.
int fullScreen();

// Test seam: the function that sets the video mode (SDL_SetVideoMode by default; null restores
// it), so that a test can make a mode change fail.
using VideoModeFunction = SDL_Surface* (*)(int width, int height, int depth, Uint32 flags);
void setVideoModeFunction(VideoModeFunction setMode);

// Seam for tools that replay a game: the function that gives the random generator's seed at
// start-up (by default the product of two clock readings; null restores it), so that numbers
// drawn before the first picture repeat too.
using SeedFunction = unsigned (*)();
void setSeedFunction(SeedFunction seed);

// Test seam: what the loop calls to sleep for timeoutMs milliseconds, its 5 ms step or the
// time until the next due frame (null restores SDL_Delay and the platform's wait). Installed,
// it is used on every platform and under the fake clock, so that a test can let exactly that
// much fake time pass; a pass that does not call it went on at once to waiting events.
using IdleWaitFunction = void (*)(int timeoutMs);
void setIdleWaitFunction(IdleWaitFunction wait);
