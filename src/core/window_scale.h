// The window as a whole multiple of the 640x480 picture, for games that switch the window
// scale comfort on: 1, 2 or 3 times the size, each picture pixel shown as a block of scale by
// scale window pixels, so nothing is blurred. The scenario asks for a scale; the main loop sets
// the window to it between frames and notes what it set; pointer positions in the window are
// mapped back to the picture's 640x480 coordinates, which is all the engine above ever sees.
// Full screen keeps the 640x480 mode (the display scales it), so the scale is 1 there.
//
// A scale is offered only when its window, with the frame the window manager draws round it,
// fits the usable area of the screen: the desktop less what the window manager keeps for
// itself (panels, docks). Scale 1 always is. Where the window can be placed (X11), a change of
// scale keeps the window's centre where it was and then moves it as little as needed for all of
// it to lie inside that area, so growing never pushes the close button off the screen.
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

// Where windows may lie on the screen, in screen pixels, and the frame the window manager
// draws round a window (0 on each side without one, or when it does not say).
struct UsableArea {
  int x, y, width, height;
  int left, right, top, bottom;
};

// Notes the size of the desktop, the usable area where the platform tells no better. SDL tells
// the desktop's size only until the first video mode is set, so the program calls this before.
void noteDesktopSize();
// The usable area as the platform tells it now; false when nothing is known.
bool findUsableArea(UsableArea* area);
// The largest scale whose window fits the usable area; 1 when none larger does or nothing is
// known.
int largestFittingWindowScale();
// The scale, or the largest that fits when it does not.
int fittingWindowScale(int scale);
// Where the frame's top-left corner goes for a framed window of width by height (frame
// included) whose centre was at (centreX, centreY): there, moved as little as needed to lie
// whole inside the area; against the top-left edges when it is larger than the area.
void placeInside(const UsableArea& area, int width, int height, int centreX, int centreY, int* x,
                 int* y);

// The window's place before a change of scale: its centre, frame included, on the screen.
struct WindowPlace {
  bool known;
  int centreX, centreY;
};
// Where the window is now; known is false where the platform cannot say.
WindowPlace currentWindowPlace();
// After the window was given its new size, width by height without the frame: moves it round
// its old centre, whole inside the usable area. Does nothing where the platform cannot place
// windows.
void keepWindowPlace(const WindowPlace& place, int width, int height);

// Test seam: what tells the usable area (null restores the platform's own), so that a test can
// play on a screen of any size.
using UsableAreaFunction = bool (*)(UsableArea* area);
void setUsableAreaFunction(UsableAreaFunction find);
