// The window itself changes in the main loop, between frames; this only asks for a scale and
// keeps the reader's choice in a file of its own.
#include "player/scale_choice.h"

#include "core/window_scale.h"
#include "persistence/window_choice.h"

void startWindowScale(int firstScale) {
  int saved = loadWindowScale(kWindowScalePath);
  requestWindowScale(fittingWindowScale(saved ? saved : firstScale));
}

void nextWindowScale() {
  int scale = requestedWindowScale() % largestFittingWindowScale() + 1;
  requestWindowScale(scale);
  (void)saveWindowScale(scale, kWindowScalePath);
}

int keptWindowScale() { return loadWindowScale(kWindowScalePath); }

void chooseWindowScale(int scale) { requestWindowScale(fittingWindowScale(scale)); }
