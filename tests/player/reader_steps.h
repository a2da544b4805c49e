// What a reader does in the system menu, as key presses through the scripted driver: open it,
// save into a slot, load a slot, close it. Each step waits for the fades as a reader would and
// says whether the menu was where the step expects it, so that a game that cannot open its
// menu is told apart from one that can.
#pragma once

#include <SDL/SDL.h>

#include "play/play_driver.h"
#include "player/system_menu.h"

// Opens the menu with Escape and lets the fade end; true when the top menu shows.
inline bool openMenu(PlayDriver& play) {
  play.press(SDLK_ESCAPE);
  play.wait(1000);
  return play.scenarioState() == stateTopMenu;
}

// From the top menu, takes entry (0 save, 1 load) and then the slot, with Down and Return.
inline bool takeSlot(PlayDriver& play, int entry, int slot) {
  if (play.scenarioState() != stateTopMenu) return false;
  for (int i = 0; i <= entry; ++i) play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  play.frames(1);
  if (play.scenarioState() != (entry == 0 ? stateSaveList : stateLoadList)) return false;
  for (int i = 0; i <= slot; ++i) play.press(SDLK_DOWN);
  play.press(SDLK_RETURN);
  play.frames(1);
  return true;
}

// Back to the top menu from a slot list, then closed, and the fade let end; true when the
// story is read again.
inline bool closeMenu(PlayDriver& play) {
  if (play.scenarioState() != stateTopMenu) {
    play.press(SDLK_ESCAPE);
    play.frames(1);
  }
  if (play.scenarioState() != stateTopMenu) return false;
  play.press(SDLK_ESCAPE);
  play.wait(1000);
  return play.scenarioState() != stateMenuFadeOut && play.scenarioState() != stateTopMenu;
}

// The whole visit: opens the menu, saves into or loads the slot, closes it again.
inline bool useSlot(PlayDriver& play, int entry, int slot) {
  return openMenu(play) && takeSlot(play, entry, slot) && closeMenu(play);
}
