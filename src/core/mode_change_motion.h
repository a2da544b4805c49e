// The pointer motions a mode change makes itself. SDL puts the pointer back at its place in the
// window, which has moved, and reports that place again at the picture's new scale, all before
// SDL_SetVideoMode returns; so every motion event in the rest of the drain that changed the mode
// is the change's own, not the reader's, and sets no code. The place of the last of them is
// kept, and later motion events that still report it (the window system telling of the new
// window late) set none either; the first motion elsewhere ends this.
#pragma once

struct ModeChangeMotion {
  bool armed;      // motion events at (x, y) set no code
  bool sameDrain;  // every motion event sets no code, until the drain ends
  int x;
  int y;
};

// Nothing to filter: the state at start-up.
void clearModeChangeMotion(ModeChangeMotion* change);
// Right after a mode change: filters the rest of this drain and, after it, the pointer's place
// now.
void armModeChangeMotion(ModeChangeMotion* change);
// The drain that changed the mode has ended.
void endModeChangeDrain(ModeChangeMotion* change);
// True when a motion event to the window position (x, y) is the mode change's own and must set
// no code.
bool isModeChangeMotion(ModeChangeMotion* change, int x, int y);
