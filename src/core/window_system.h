// What the engine asks of the window system itself, past what SDL offers: full screen without a
// window manager, the connection to wait on for input, the screen's usable area and the
// window's place on it. On X11 (x11/window_system.cpp) it is the X server; a platform whose
// window system needs none of it gives the answers for "not known" (false, -1, nothing done).
//
// On X11, SDL asks the window manager to make a full-screen window cover the screen and from
// then on draws the picture scaled to the screen's size; when no window manager runs, nobody
// answers, the window keeps its 640x480 and shows only the top-left part of the scaled picture.
//
// A window that changes its scale must stay on the screen; the usable area and the window's
// frame come from the properties a window manager keeps for its clients (_NET_WORKAREA,
// _NET_FRAME_EXTENTS), and the window is moved by asking for the move as any client would.
//
// A lost X server ends the process from inside Xlib; the engine asks to be told first.
#pragma once

#include "core/window_scale.h"

// After the window went full screen: when the window is on an X server that has no window
// manager, moves it to the top-left corner and sizes it to the whole screen. Does nothing on
// other video drivers or when a window manager runs (it answers SDL's request on its own).
void coverScreenWithoutWindowManager();
// What runs when the connection to the X server is lost: Xlib then calls its IO error handler
// and ends the process when that returns (SDL's handler, where it sets one, ends it as well).
// Installs a handler that calls lost and then ends the process with status 1 at once, without
// the exit handlers, which would only talk to the lost server. Installed once SDL has opened
// its window, so that it replaces whatever SDL set while starting. Does nothing on other video
// drivers.
using DisplayLost = void (*)();
void catchLostDisplay(DisplayLost lost);
// The descriptor of the X server connection SDL's window uses, for the main loop to wait on
// for input; -1 on other video drivers (or without Xlib).
int displayConnection();
// The usable area of the screen SDL's X window is on, and that window's frame: the current
// desktop's _NET_WORKAREA and the window's _NET_FRAME_EXTENTS where a window manager gives them,
// else the whole screen and no frame. False on other video drivers (or without Xlib).
bool windowSystemUsableArea(UsableArea* area);
// Where SDL's X window is on the screen with its frame; false on other video drivers.
bool framedWindowRect(int* x, int* y, int* width, int* height);
// Moves SDL's X window so that the top-left corner of its frame is at (x, y). Under a window
// manager the move is a request, which the manager grants by the window's gravity.
void moveFramedWindow(int x, int y);
