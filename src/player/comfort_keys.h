// The keys and buttons of the reader comforts. Four comforts answer keys that already give
// their character code (a, h, l, - and =), which no state of a game without comforts reacts to;
// the others give codes of their own (above every character code) only while the scenario has
// switched their group on, and otherwise leave the code as it was, exactly as before.
#pragma once

#include "core/input.h"

enum ComfortInput {
  // Character codes the comforts answer.
  InputSlower = '-',   // text speed down
  InputFaster = '=',   // text speed up (the key that also bears +)
  InputAuto = 'a',     // auto mode on or off
  InputHide = 'h',     // hide the message window
  InputBacklog = 'l',  // the backlog, while rollback has the wheel and PageUp
  // Codes of the comfort keys and buttons, given only while their group is on.
  InputWheelUp = kFirstExtraInput,
  InputWheelDown = kFirstExtraInput + 1,
  InputPageUp = kFirstExtraInput + 2,
  InputPageDown = kFirstExtraInput + 3,
  InputMiddleClick = kFirstExtraInput + 4,  // at (pointerX, pointerY)
  InputQuickSave = kFirstExtraInput + 5,    // F5
  InputQuickLoad = kFirstExtraInput + 6,    // F9
  InputWindowScale = kFirstExtraInput + 7,  // F10
};

// The groups of comfort keys, as a mask for setComfortKeys.
enum ComfortKeys {
  ComfortKeysNone = 0,
  ComfortKeysBacklog = 1,    // the wheel, PageUp and PageDown
  ComfortKeysHide = 2,       // the middle button
  ComfortKeysQuickSave = 4,  // F5 and F9
  ComfortKeysScale = 8,      // F10
  ComfortKeysSpeed = 16,     // keypad minus and plus, as - and =
  ComfortKeysRollback = 32,  // the wheel, PageUp and PageDown, as for the backlog
  ComfortKeysSlots = 64,     // the wheel, which turns the pages of the screen of the slots
};

// Hands the input the keys and buttons of the groups (a ComfortKeys mask) as its extra keys;
// none gives a code of its own any more once no group is on.
void setComfortKeys(int groups);
