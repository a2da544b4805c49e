// The hidden message window: H or the middle button hides the message box so the reader sees
// the whole picture; any key or click shows it again.
#pragma once

#include "player/scenario_task.h"

// Hides the message box over the reading state from, to which stateWindowHidden goes back.
void hideWindow(Task* task, ScenarioState from);
// The state in which the message window is hidden: any key or click shows it again and goes
// back to the task's returnState.
void stateWindowHidden(Task* task);
