// The engine's whole vocabulary of player input: the main loop turns each key and mouse event
// into one small integer, the current input code, which the next frame reads.
//
// The reader comforts a game may switch on (script/comforts.h) answer a few keys and buttons
// more. Those that give no code today give theirs only while the scenario has switched their
// group on with setComfortKeys; otherwise they leave the code as it was, exactly as before.
// Three comforts answer keys that already give their character code (a, h, - and =), which no
// state of a game without comforts reacts to.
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
  // Character codes the comforts answer.
  InputSlower = '-',  // text speed down
  InputFaster = '=',  // text speed up (the key that also bears +)
  InputAuto = 'a',    // auto mode on or off
  InputHide = 'h',    // hide the message window
  // Codes of the comfort keys and buttons, given only while their group is on. Above every
  // character code.
  InputWheelUp = 128,
  InputWheelDown = 129,
  InputPageUp = 130,
  InputPageDown = 131,
  InputMiddleClick = 132,  // at (pointerX, pointerY)
  InputQuickSave = 133,    // F5
  InputQuickLoad = 134,    // F9
  InputWindowScale = 135,  // F10
};

// The groups of comfort keys, as a mask for setComfortKeys.
enum ComfortKeys {
  ComfortKeysNone = 0,
  ComfortKeysBacklog = 1,    // the wheel, PageUp and PageDown
  ComfortKeysHide = 2,       // the middle button
  ComfortKeysQuickSave = 4,  // F5 and F9
  ComfortKeysScale = 8,      // F10
  ComfortKeysSpeed = 16,     // keypad minus and plus, as - and =
};

// sym: the SDL 1.2 key symbol of a key-down event. Reads the Ctrl state from SDL_GetModState.
void translateKey(int sym);
// code: 8 left button down, 9 right button down, 16 motion.
void translatePointer(int code, int x, int y);
// Any other button's press (SDL 1.2's button number: 2 middle, 4 wheel up, 5 wheel down): its
// comfort code and position while its group is on; otherwise nothing at all, as before.
void translateButton(int button, int x, int y);
// The groups of comfort keys that give their codes (a ComfortKeys mask); none at start.
void setComfortKeys(int groups);
// True while either Ctrl key is held (what skipping reads every frame).
bool controlHeld();
int currentInput();
int pointerX();
int pointerY();
void clearInput();
// Test seam: back to the state at start (code 0, pointer at 0, 0, no comfort keys).
void resetInput();
