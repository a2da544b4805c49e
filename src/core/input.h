// The engine's whole vocabulary of player input: the main loop turns each key and mouse event
// into one small integer, the current input code, which the next frame reads.
//
// What runs above may answer a few keys and buttons more, which give no code of their own
// here: it hands the input a table of them (setExtraKeys), and each then gives the code the
// table names. A key or button of no table leaves the code as it was, so without a table every
// key and button translates as it always has.
#pragma once

enum InputCode {
  InputNone = 0,
  InputAdvance = 1,
  InputDecide = 2,
  InputUp = 3,
  InputDown = 4,
  InputRight = 5,
  InputLeft = 6,
  InputCancel = 7,
  InputClick = 8,
  InputRightClick = 9,
  InputPointerMove = 16,
};

// The codes a table of extra keys may give start here, above every character code.
constexpr int kFirstExtraInput = 128;

// A key (an SDL 1.2 key symbol) or a button (SDL 1.2's button number: 2 middle, 4 wheel up,
// 5 wheel down) and the code it gives.
struct ExtraKey {
  int sym;
  int code;
};
struct ExtraButton {
  int button;
  int code;
};
// The most of each a table may hold; the rest of a longer one is left out.
constexpr int kMaxExtraKeys = 16;

// sym: the SDL 1.2 key symbol of a key-down event. Reads the Ctrl state from SDL_GetModState.
void translateKey(int sym);
// code: 8 left button down, 9 right button down, 16 motion.
void translatePointer(int code, int x, int y);
// Any other button's press: its code and position when the table of extra buttons names it;
// otherwise nothing at all.
void translateButton(int button, int x, int y);
// The extra keys and buttons from now on, copied (null or 0: none); none at start. A key looks
// in the table only once every key of the input's own has had its say.
void setExtraKeys(const ExtraKey* keys, int keyCount, const ExtraButton* buttons, int buttonCount);
// True while either Ctrl key is held (what skipping reads every frame).
bool controlHeld();
int currentInput();
int pointerX();
int pointerY();
void clearInput();
// Test seam: back to the state at start (code 0, pointer at 0, 0, no extra keys).
void resetInput();
