// The open backlog: the last messages and the choices taken, laid out in a box of their own
// over the dimmed picture, newest at the bottom. The wheel and the arrows scroll it a few lines
// at a time, PageUp and PageDown a box at a time; the wheel turned down past the newest line,
// Escape or a right click close it again. It is a state of the scenario task, opened from a
// reading state, to which it returns.
#pragma once

#include "player/scenario_task.h"

struct LayerManager;
struct TextBox;

// The backlog's box, made hidden; null when memory is short.
TextBox* createBacklogBox(LayerManager* manager);
// Opens the backlog over the reading state from (when there is anything in it).
void openBacklog(Task* task, ScenarioState from);
void stateBacklog(Task* task);
