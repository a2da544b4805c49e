// The quick menu: a row of small words along the bottom edge of the screen while a message or
// a choice list is shown, each a click away from what a comfort's key does (step back, the
// backlog, skip, auto, the slots, the quick slot). A word shows only when its comfort is on;
// the game may give each word in its own language, by the attribute of <quickMenu/> the word's
// row names.
//
// The row is one line of the layer manager's font high and lies at the screen's very bottom.
// It keeps out of the message: while the quick menu is on the message box shows no line (and
// no click mark) whose bottom would lie below the row's top, and the row is drawn over the
// box, so a box that reaches the bottom edge has the row over its bottom margin alone. Each
// word is a text box of its own, so that a word whose mode runs (skip, auto) is drawn lit,
// inverted as a highlighted choice is.
#pragma once

#include "player/scenario_task.h"
#include "script/comforts.h"

struct LayerManager;
struct Task;
struct TextBox;

constexpr int kQuickMenuWords = 12;

// One word of the row: the attribute of <quickMenu/> that gives the game's word, the English
// word, the comfort it needs, what a click on it does from the reading state from, and whether
// it is lit now (null: never).
struct QuickMenuWord {
  const char* attribute;
  const char* word;
  bool Comforts::*needs;
  void (*act)(Task* task, ScenarioState from);
  bool (*lit)(Task* task);
};

struct QuickMenu {
  const QuickMenuWord* words[kQuickMenuWords];  // the words shown, left to right
  TextBox* boxes[kQuickMenuWords];              // each word's box; the manager's
  bool lit[kQuickMenuWords];
  int count;
  int top;  // the row's top on the screen
  bool shown;
};

// Lays out the words of the table whose comfort is on, in boxes of their own, hidden, over
// every box, and keeps the message box's lines above the row. False when no word shows, there
// is no font or memory is short: the quick menu is then off, and the message box as ever.
bool createQuickMenu(QuickMenu* menu, const QuickMenuWord* table, int count, const Comforts& on,
                     LayerManager* manager, TextBox* messageBox);
// Hides the row; its boxes stay the manager's, which frees them with itself.
void destroyQuickMenu(QuickMenu* menu, LayerManager* manager);
// Shows or hides the row; a row that goes takes its pixels with it.
void showQuickMenu(QuickMenu* menu, LayerManager* manager, bool shown);
// Draws each word lit or not as its lit says, touching only the words that change.
void lightQuickMenu(QuickMenu* menu, LayerManager* manager, Task* task);
// A click on a shown word does what the word does; true when it did. Any other input, and a
// click beside the words, is left to the reading state.
bool answerQuickMenu(QuickMenu* menu, Task* task, int code, ScenarioState from);
