// The engine's whole vocabulary of player input: the main loop turns each key and mouse event
// into one small integer, the current input code, which the next frame reads.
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

// sym: the SDL 1.2 key symbol of a key-down event. Reads the Ctrl state from SDL_GetModState.
void translateKey(int sym);
// code: 8 left button down, 9 right button down, 16 motion.
void translatePointer(int code, int x, int y);
int currentInput();
int pointerX();
int pointerY();
void clearInput();
// Test seam: back to the state at start (code 0, pointer at 0, 0).
void resetInput();
