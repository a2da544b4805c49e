// The quick slot: F5 saves the stop shown into a file of its own, F9 loads it as the menu's
// load does, and a short line under what the window shows says what happened.
#pragma once

struct ScenarioTask;
struct Task;
struct TextBuffer;

struct QuickSlot {
  TextBuffer* note;  // the line that confirms a quick save or load
};

// False when the note cannot be made, and the quick slot is then off.
bool createQuickSlot(QuickSlot* quick);
void destroyQuickSlot(QuickSlot* quick);
// Saves into the quick slot; a failed save keeps the old one and says so in the game's words.
void quickSave(QuickSlot* quick, ScenarioTask* data);
// Loads the quick slot: the saved screen comes back, and reading goes on from the saved stop.
void quickLoad(QuickSlot* quick, Task* task);
