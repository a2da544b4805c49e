// One table of every comfort key and button with its group; switching groups on hands the
// input just the rows of those groups, so a key of a group that is off stays unknown to it.
#include "player/comfort_keys.h"

#include <SDL/SDL.h>

namespace {

struct ComfortKey {
  int sym;
  int group;  // the groups (a mask) that give the key or button
  int code;
};

const ComfortKey kKeys[] = {
    {SDLK_PAGEUP, ComfortKeysBacklog, InputPageUp},
    {SDLK_PAGEDOWN, ComfortKeysBacklog, InputPageDown},
    {SDLK_F5, ComfortKeysQuickSave, InputQuickSave},
    {SDLK_F9, ComfortKeysQuickSave, InputQuickLoad},
    {SDLK_F10, ComfortKeysScale, InputWindowScale},
    {SDLK_KP_MINUS, ComfortKeysSpeed, InputSlower},
    {SDLK_KP_PLUS, ComfortKeysSpeed, InputFaster},
};

const ComfortKey kButtons[] = {
    {SDL_BUTTON_MIDDLE, ComfortKeysHide, InputMiddleClick},
    {SDL_BUTTON_WHEELUP, ComfortKeysBacklog | ComfortKeysSlots, InputWheelUp},
    {SDL_BUTTON_WHEELDOWN, ComfortKeysBacklog | ComfortKeysSlots, InputWheelDown},
};

static_assert(sizeof kKeys / sizeof kKeys[0] <= kMaxExtraKeys, "the input holds every key");

}  // namespace

void setComfortKeys(int groups) {
  ExtraKey keys[kMaxExtraKeys];
  ExtraButton buttons[kMaxExtraKeys];
  int keyCount = 0;
  int buttonCount = 0;
  for (const ComfortKey& key : kKeys) {
    if (groups & key.group) keys[keyCount++] = {key.sym, key.code};
  }
  for (const ComfortKey& button : kButtons) {
    if (groups & button.group) buttons[buttonCount++] = {button.sym, button.code};
  }
  setExtraKeys(keys, keyCount, buttons, buttonCount);
}
