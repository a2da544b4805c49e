// Input codes. The main loop hands every key press and mouse event to one of the two
// translators below; each either sets the current code or leaves the code of an earlier event
// of the same drain in place. Ctrl turns five letters and the left bracket into Emacs-style
// movement keys and a left click into cancel; it changes no other key. The pointer position
// is never cleared: it always holds the position of the last mouse event.
//
// The comfort keys are looked at only after every key of the table has had its say, and only
// for the groups the scenario switched on, so a game without comforts translates every key and
// button as it always has.
#include "core/input.h"

#include <SDL/SDL.h>

namespace {

int code = InputNone;
int lastX = 0;
int lastY = 0;
int comfortGroups = ComfortKeysNone;

// Either Ctrl key (KMOD_LCTRL | KMOD_RCTRL).
constexpr int kCtrlMask = 0xC0;

bool ctrlHeld() { return (SDL_GetModState() & kCtrlMask) != 0; }

bool groupOn(int group) { return (comfortGroups & group) != 0; }

// The code of a key that means the same with or without Ctrl, or -1.
int fixedKeyCode(int sym) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return InputDecide;
    case SDLK_ESCAPE:
      return InputCancel;
    case SDLK_SPACE:
      return InputAdvance;
    case SDLK_UP:
      return InputUp;
    case SDLK_DOWN:
      return InputDown;
    case SDLK_RIGHT:
      return InputRight;
    case SDLK_LEFT:
      return InputLeft;
    default:
      return -1;
  }
}

// The movement code of an Emacs-style key (p, n, f, b, m, left bracket, either case), or -1.
int emacsKeyCode(int sym) {
  switch (sym) {
    case 'p':
    case 'P':
      return InputUp;
    case 'n':
    case 'N':
      return InputDown;
    case 'f':
    case 'F':
      return InputRight;
    case 'b':
    case 'B':
      return InputLeft;
    case 'm':
    case 'M':
      return InputDecide;
    case '[':
      return InputCancel;
    default:
      return -1;
  }
}

// The character code of a printable symbol (upper-case letters folded to lower case), or -1.
int characterCode(int sym) {
  if (sym >= 'A' && sym <= 'Z') return sym + 32;
  if ((sym >= 33 && sym <= 64) || (sym >= 92 && sym <= 126)) return sym;
  return -1;
}

// The code of a comfort key whose group is on, or -1. None of these keys gives a code of the
// table above.
int comfortKeyCode(int sym) {
  struct ComfortKey {
    int sym;
    int group;
    int code;
  };
  static const ComfortKey keys[] = {
      {SDLK_PAGEUP, ComfortKeysBacklog, InputPageUp},
      {SDLK_PAGEDOWN, ComfortKeysBacklog, InputPageDown},
      {SDLK_F5, ComfortKeysQuickSave, InputQuickSave},
      {SDLK_F9, ComfortKeysQuickSave, InputQuickLoad},
      {SDLK_F10, ComfortKeysScale, InputWindowScale},
      {SDLK_KP_MINUS, ComfortKeysSpeed, InputSlower},
      {SDLK_KP_PLUS, ComfortKeysSpeed, InputFaster},
  };
  for (const ComfortKey& key : keys) {
    if (key.sym == sym) return groupOn(key.group) ? key.code : -1;
  }
  return -1;
}

}  // namespace

void translateKey(int sym) {
  int result = fixedKeyCode(sym);
  if (result < 0) {
    result = emacsKeyCode(sym);
    // Without Ctrl the Emacs keys are no character either: the code stays as it was.
    if (result >= 0 && !ctrlHeld()) return;
  }
  if (result < 0) result = characterCode(sym);
  if (result < 0) result = comfortKeyCode(sym);
  if (result >= 0) code = result;
}

void translatePointer(int pointerCode, int x, int y) {
  switch (pointerCode) {
    case InputClick:
      code = ctrlHeld() ? InputCancel : InputClick;
      break;
    case InputRightClick:
    case InputPointerMove:
      code = pointerCode;
      break;
    default:
      code = InputNone;
      return;
  }
  lastX = x;
  lastY = y;
}

void translateButton(int button, int x, int y) {
  int result = -1;
  if (button == SDL_BUTTON_MIDDLE && groupOn(ComfortKeysHide)) result = InputMiddleClick;
  if (button == SDL_BUTTON_WHEELUP && groupOn(ComfortKeysBacklog)) result = InputWheelUp;
  if (button == SDL_BUTTON_WHEELDOWN && groupOn(ComfortKeysBacklog)) result = InputWheelDown;
  if (result < 0) return;
  code = result;
  lastX = x;
  lastY = y;
}

void setComfortKeys(int groups) { comfortGroups = groups; }

bool controlHeld() { return ctrlHeld(); }

int currentInput() { return code; }
int pointerX() { return lastX; }
int pointerY() { return lastY; }
void clearInput() { code = InputNone; }

void resetInput() {
  code = InputNone;
  comfortGroups = ComfortKeysNone;
  lastX = 0;
  lastY = 0;
}
