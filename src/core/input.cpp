// Input codes. The main loop hands every key press and mouse event to one of the two
// translators below; each either sets the current code or leaves the code of an earlier event
// of the same drain in place. Ctrl turns five letters and the left bracket into Emacs-style
// movement keys and a left click into cancel; it changes no other key. The pointer position
// is never cleared: it always holds the position of the last mouse event.
//
// The extra keys are looked at only after every key of the table has had its say, and only
// those of the table registered now, so a game that registers none translates every key and
// button as it always has. The state is one record: what the loop's events leave for the next
// frame to read.
#include "core/input.h"

#include <SDL/SDL.h>

namespace {

struct InputState {
  int code;
  int lastX;
  int lastY;
  ExtraKey keys[kMaxExtraKeys];
  int keyCount;
  ExtraButton buttons[kMaxExtraKeys];
  int buttonCount;
};

InputState input = {};

// Either Ctrl key (KMOD_LCTRL | KMOD_RCTRL).
constexpr int kCtrlMask = 0xC0;

bool ctrlHeld() { return (SDL_GetModState() & kCtrlMask) != 0; }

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

// The code the table of extra keys gives the key, or -1. The table holds none of the keys
// above.
int extraKeyCode(int sym) {
  for (int i = 0; i < input.keyCount; ++i) {
    if (input.keys[i].sym == sym) return input.keys[i].code;
  }
  return -1;
}

int extraButtonCode(int button) {
  for (int i = 0; i < input.buttonCount; ++i) {
    if (input.buttons[i].button == button) return input.buttons[i].code;
  }
  return -1;
}

int tableLength(int count) {
  if (count < 0) return 0;
  return count < kMaxExtraKeys ? count : kMaxExtraKeys;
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
  if (result < 0) result = extraKeyCode(sym);
  if (result >= 0) input.code = result;
}

void translatePointer(int pointerCode, int x, int y) {
  switch (pointerCode) {
    case InputClick:
      input.code = ctrlHeld() ? InputCancel : InputClick;
      break;
    case InputRightClick:
    case InputPointerMove:
      input.code = pointerCode;
      break;
    default:
      input.code = InputNone;
      return;
  }
  input.lastX = x;
  input.lastY = y;
}

void translateButton(int button, int x, int y) {
  int result = extraButtonCode(button);
  if (result < 0) return;
  input.code = result;
  input.lastX = x;
  input.lastY = y;
}

void setExtraKeys(const ExtraKey* keys, int keyCount, const ExtraButton* buttons, int buttonCount) {
  input.keyCount = keys ? tableLength(keyCount) : 0;
  for (int i = 0; i < input.keyCount; ++i) input.keys[i] = keys[i];
  input.buttonCount = buttons ? tableLength(buttonCount) : 0;
  for (int i = 0; i < input.buttonCount; ++i) input.buttons[i] = buttons[i];
}

bool controlHeld() { return ctrlHeld(); }

int currentInput() { return input.code; }
int pointerX() { return input.lastX; }
int pointerY() { return input.lastY; }
void clearInput() { input.code = InputNone; }

void resetInput() { input = {}; }
