// The main loop: the only reader of the SDL event queue. It drains the queue completely,
// turning keys and mouse events into the current input code, and only when the queue is empty
// runs one scheduler frame; the code set by one drain is therefore seen by exactly the one frame
// that follows it and is cleared after that frame. The picture reaches the window only when the
// tail task posts an expose event, so an unchanged screen costs no copy. Between passes the loop
// sleeps (loop_sleep.h).
//
// Everything the loop keeps from pass to pass is one record, MainLoop; the program has one.
#pragma once

#include <SDL/SDL.h>

#include "core/display_mode.h"
#include "core/loop_sleep.h"
#include "core/mode_change_motion.h"

struct MainLoop {
  SDL_Surface* display;  // the result of the last SDL_SetVideoMode (null when that failed)
  int fullScreenOn;
  VideoModeFunction setVideoMode;
  LoopSleep sleep;
  ModeChangeMotion modeChangeMotion;
  int fullScreenAsked;  // the mode asked for during a frame (1 full screen, 0 a window); -1 none
};

// The program's loop.
MainLoop* mainLoop();
// Back to the state of start-up, before the window opens; the seams stay.
void resetMainLoop(MainLoop* loop);

// Handles one SDL event; 1 for SDL_QUIT (leave the loop), else 0.
int dispatchEvent(const SDL_Event& event);
// One pass of the main loop: handles every waiting event, then runs one frame, clears the
// input code when events were handled, and sleeps until the next pass (loop_sleep.h). 1 when
// the loop must end (an SDL_QUIT event, a stop signal, or no engine context), else 0.
int mainLoopStep();

// The surface of the window: the result of the last SDL_SetVideoMode (null when that failed).
SDL_Surface* displaySurface();
// 1 while the window is in full-screen mode.
int fullScreen();
// Asks for full screen (or a window) from the next pass of the main loop on, which sets it
// after the frame as Alt+Return would; asking for the mode the window is in changes nothing.
void requestFullScreen(bool on);
