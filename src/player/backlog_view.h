// The open backlog: the last messages and the choices taken, laid out in a box of their own
// over the dimmed picture, newest at the bottom. The wheel and the arrows scroll it a few lines
// at a time, PageUp and PageDown a box at a time; the wheel turned down past the newest line,
// Escape or a right click close it again. It is shown from a reading state of the scenario
// task, to which it returns.
#pragma once

#include "player/scenario_task.h"

struct Backlog;
struct LayerManager;
struct StringList;
struct TextBox;

struct BacklogView {
  Backlog* backlog;   // the messages shown and the choices taken
  TextBox* box;       // shown only while the backlog is open
  StringList* lines;  // the open backlog laid out into lines
  int top;            // the first of them shown
};

// The backlog, its lines and its box (made hidden); false, with nothing kept, when memory is
// short.
bool createBacklogView(BacklogView* view, LayerManager* manager);
// Frees the backlog and its lines; the box is the manager's.
void destroyBacklogView(BacklogView* view);
// What the reader saw: a message shown, a choice taken.
void backlogMessageShown(BacklogView* view, const char* text);
void backlogChoiceTaken(BacklogView* view, const char* text);
// Shows the backlog over the reading state from, when there is anything in it; true when it
// opened, and the task's state is then for the caller to set to one that answers it.
bool openBacklog(BacklogView* view, Task* task, ScenarioState from);
// The open backlog's part of a frame: it scrolls, or closes and goes back to the state it
// was opened from.
void answerBacklog(BacklogView* view, Task* task);
