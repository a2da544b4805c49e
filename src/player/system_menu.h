// The system menu: save into a numbered slot, load one, read the credit text, or (when what
// extends the play offers it) begin the story again. It opens over the story when the reader
// cancels while a message or a choice list is shown, dims the picture and shows its entries in
// the menu box. Its states are states of the scenario task.
#pragma once

struct Task;
using ScenarioState = void (*)(Task* task);

// Entered from a reading state on cancel, with the task's returnState set to that state.
void stateOpenMenu(Task* task);
// The same opening, straight at the list of slots to save into or to load from; cancel there
// leads to the top menu, as ever.
void stateOpenMenuAtSave(Task* task);
void stateOpenMenuAtLoad(Task* task);
// Opens the menu as stateOpenMenu does, its fade then waited for in fadeIn (which may leave
// for a screen of its own once menuFading is false), for an opening straight at such a screen.
void openMenuWith(Task* task, ScenarioState fadeIn);
bool menuFading();
void stateMenuFadeIn(Task* task);
void stateBuildTopMenu(Task* task);
void stateTopMenu(Task* task);
void stateBuildSaveList(Task* task);
void stateSaveList(Task* task);
void stateBuildLoadList(Task* task);
void stateLoadList(Task* task);
void stateCredit(Task* task);
void stateMenuFadeOut(Task* task);
