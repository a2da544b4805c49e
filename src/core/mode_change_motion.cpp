/*
 * Arming raises two flags that fall in turn: sameDrain when the drain ends, armed at the first
 * motion elsewhere.
 */
#include "core/mode_change_motion.h"

#include <SDL/SDL.h>

void clearModeChangeMotion(ModeChangeMotion* change) { *change = {false, false, 0, 0}; }

void armModeChangeMotion(ModeChangeMotion* change) {
  *change = {true, true, 0, 0};
  SDL_GetMouseState(&change->x, &change->y);
}

void endModeChangeDrain(ModeChangeMotion* change) { change->sameDrain = false; }

bool isModeChangeMotion(ModeChangeMotion* change, int x, int y) {
  if (change->sameDrain) {
    // Replaces the place read at arming, so later repeats match the latest motion.
    change->x = x;
    change->y = y;
    return true;
  }
  if (change->armed) {
    if (x == change->x && y == change->y) return true;
    change->armed = false;
  }
  return false;
}
