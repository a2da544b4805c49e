// The window as a whole multiple of the 640x480 picture, for games that switch the window
// scale comfort on: 1, 2 or 3 times the size, each picture pixel shown as a block of scale by
// scale window pixels, so nothing is blurred. The scenario asks for a scale; the main loop sets
// the window to it between frames and notes what it set; pointer positions in the window are
// mapped back to the picture's 640x480 coordinates, which is all the engine above ever sees.
// Full screen keeps the 640x480 mode (the display scales it), so the scale is 1 there.
#pragma once

#include <SDL/SDL.h>

constexpr int kLargestWindowScale = 3;

// Asks for the window at that scale from the next pass of the main loop on; a scale outside 1
// to 3 is ignored.
void requestWindowScale(int scale);
// The scale last asked for; 1 at start.
int requestedWindowScale();
// The main loop notes the scale of the mode it set.
void noteWindowScale(int scale);
// The scale the window shows the picture at now.
int windowScale();
// A window position (x or y) as the picture's coordinate.
int pictureCoordinate(int windowCoordinate);
// Copies the picture into the window, each pixel as a block of scale by scale pixels; both
// surfaces must have the same pixel format and the window room for the blocks. 0 when copied, 1
// when not (nothing is drawn then).
int copyScaled(SDL_Surface* picture, SDL_Surface* window, int scale);
// Test seam: back to scale 1, asked and shown.
void resetWindowScale();
