// The main loop: the only reader of the SDL event queue. It drains the queue completely,
// turning keys and mouse events into the current input code, and only when the queue is empty
// runs one scheduler frame; the code set by one drain is therefore seen by exactly the one frame
// that follows it and is cleared after that frame. The picture reaches the window only when the
// tail task posts an expose event, so an unchanged screen costs no copy. Between passes the loop
// sleeps (loop_sleep.h).
//
// Everything the loop keeps from pass to pass is one record, MainLoop; the program has one.
//
// A request to quit (the window's close button, Alt+F4) ends the loop at once unless what runs
// above registered a handler that takes it: the play may then ask the reader first, and ends
// itself with requestProgramEnd, through the same shutdown. A stop signal asks no one.
#pragma once

#include <SDL/SDL.h>

#include "core/display_mode.h"
#include "core/loop_sleep.h"
#include "core/mode_change_motion.h"

// Told of a request to quit, with the data registered beside it: true when it takes the
// request (and ends the play itself later, or not at all), false to quit at once.
using QuitRequestHandler = bool (*)(void* data);

struct MainLoop {
  SDL_Surface* display;  // the result of the last SDL_SetVideoMode (null when that failed)
  int fullScreenOn;
  VideoModeFunction setVideoMode;
  LoopSleep sleep;
  ModeChangeMotion modeChangeMotion;
  QuitRequestHandler quitHandler;  // null: a request to quit ends the loop at once
  void* quitData;
  bool endRequested;    // the play asked for the end (requestProgramEnd)
  int fullScreenAsked;  // the mode asked for during a frame (1 full screen, 0 a window); -1 none
};

// The program's loop.
MainLoop* mainLoop();
// Back to the state of start-up, before the window opens; the seams and the quit handler stay.
void resetMainLoop(MainLoop* loop);

// Registers who is told of a request to quit (null: nobody, and the loop ends at once, as it
// always has). The data is handed to the handler as it is.
void setQuitRequestHandler(QuitRequestHandler handler, void* data);
// The play wants to end: the loop ends after the frame under way, and the program shuts down
// as after the close button.
void requestProgramEnd();

// Handles one SDL event; 1 for SDL_QUIT that no handler took (leave the loop), else 0.
int dispatchEvent(const SDL_Event& event);
// One pass of the main loop: handles every waiting event, then runs one frame, clears the
// input code when events were handled, and sleeps until the next pass (loop_sleep.h). 1 when
// the loop must end (an SDL_QUIT event no handler took, a stop signal, the play's own end or no
// engine context), else 0.
int mainLoopStep();

// The surface of the window: the result of the last SDL_SetVideoMode (null when that failed).
SDL_Surface* displaySurface();
// 1 while the window is in full-screen mode.
int fullScreen();
// Asks for full screen (or a window) from the next pass of the main loop on, which sets it
// after the frame as Alt+Return would; asking for the mode the window is in changes nothing.
void requestFullScreen(bool on);
