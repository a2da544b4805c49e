// One table of every comfort key and button with its groups; switching groups on hands the
// input just the rows of those groups, so a key of a group that is off stays unknown to it.
// The wheel and the paging keys serve two comforts, and come with either.
#include "player/comfort_keys.h"

#include <SDL/SDL.h>

namespace {

struct ComfortKey {
  int sym;
  int groups;  // a ComfortKeys mask: the key comes with any of them
  int code;
};

constexpr int kPaging = ComfortKeysBacklog | ComfortKeysRollback;

const ComfortKey kKeys[] = {
    {SDLK_PAGEUP, kPaging, InputPageUp},
    {SDLK_PAGEDOWN, kPaging, InputPageDown},
    {SDLK_F5, ComfortKeysQuickSave, InputQuickSave},
    {SDLK_F9, ComfortKeysQuickSave, InputQuickLoad},
    {SDLK_F10, ComfortKeysScale, InputWindowScale},
    {SDLK_KP_MINUS, ComfortKeysSpeed, InputSlower},
    {SDLK_KP_PLUS, ComfortKeysSpeed, InputFaster},
};

const ComfortKey kButtons[] = {
    {SDL_BUTTON_MIDDLE, ComfortKeysHide, InputMiddleClick},
    {SDL_BUTTON_WHEELUP, kPaging | ComfortKeysSlots, InputWheelUp},
    {SDL_BUTTON_WHEELDOWN, kPaging | ComfortKeysSlots, InputWheelDown},
};

static_assert(sizeof kKeys / sizeof kKeys[0] <= kMaxExtraKeys, "the input holds every key");

}  // namespace

void setComfortKeys(int groups) {
  ExtraKey keys[kMaxExtraKeys];
  ExtraButton buttons[kMaxExtraKeys];
  int keyCount = 0;
  int buttonCount = 0;
  for (const ComfortKey& key : kKeys) {
    if (groups & key.groups) keys[keyCount++] = {key.sym, key.code};
  }
  for (const ComfortKey& button : kButtons) {
    if (groups & button.groups) buttons[buttonCount++] = {button.sym, button.code};
  }
  setExtraKeys(keys, keyCount, buttons, buttonCount);
}
