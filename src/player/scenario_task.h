// The scenario task plays the scenario: a state machine whose states are per-frame operations
// of one task, swapped with setTaskFrame. It owns the script context, the table of layers by
// name and two text boxes of the layer manager, the message box and the menu box.
#pragma once

struct Dictionary;
struct ReaderComforts;
struct ScriptContext;
struct Task;
struct TextBox;
struct TextBuffer;

using ScenarioState = void (*)(Task* task);

struct ScenarioTask {
  int choiceCursor;
  int menuCursor;
  ScriptContext* script;
  Dictionary* layers;  // layer name -> Layer*
  TextBuffer* slotName;
  TextBox* messageBox;
  TextBox* menuBox;
  ScenarioState returnState;
  ReaderComforts* comforts;  // the reader comforts at play; null when the game asks for none
};

// The head task's first-frame operation calls it with the head.
void startScenario(Task* parent);
// The head task's first-frame operation: starts the scenario, whose task is added behind the
// head and so runs in this same frame, then leaves the head idle.
void startScenarioOnFirstFrame(Task* head);
void finishScenario(Task* task);
void enterStateFor(Task* task, int result);
void continueScenario(Task* task);

void stateRunBlock(Task* task);
void stateWaitReader(Task* task);
void stateFadeThenAdvance(Task* task);
// The story is in a long stretch without a stop: each frame goes on with it, and the stop it
// reaches is shown as any other.
void stateAdvanceOn(Task* task);
void stateChoice(Task* task);
