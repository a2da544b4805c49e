// The window's modes: a window at the window scale (window_scale.h) or full screen, and showing
// the picture in it. Full screen is sdl12-compat's: the 640x480 picture scaled to the desktop
// with its aspect kept. Changing the mode leaves the new window black and, on a real X server,
// queues pointer motions of its own; so after a change the picture is shown again at once, and
// those motions are not taken as the reader's (mode_change_motion.h).
//
// A scale asked for during a frame is set right after it, as a mode change like the full-screen
// toggle, with the window kept round its centre and on the screen.
#pragma once

#include <SDL/SDL.h>

struct MainLoop;

// Test seam: the function that sets the video mode (SDL_SetVideoMode by default; null restores
// it), so that a test can make a mode change fail.
using VideoModeFunction = SDL_Surface* (*)(int width, int height, int depth, Uint32 flags);
void setVideoModeFunction(VideoModeFunction setMode);

// Sets the mode (full screen, or a window at the scale asked for) and notes the scale set; the
// window surface, or null when the mode cannot be set.
SDL_Surface* setWindowMode(MainLoop* loop, int full);
// Copies the layer manager's finished picture to the window: at an expose the tail posted for a
// change of one part of the picture, that part alone; else all of it.
void presentPicture(MainLoop* loop, bool atExpose);
// Switches between window and full screen. When the new mode cannot be set, the old one is set
// again; when even that fails there is no window surface until a later toggle succeeds, and
// expose events show nothing meanwhile.
void toggleFullScreen(MainLoop* loop);
// Sets the window to the scale the scenario asked for; when that mode cannot be set, the old
// scale is asked for and set again.
void applyWindowScale(MainLoop* loop);
