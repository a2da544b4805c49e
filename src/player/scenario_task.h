// The scenario task plays the scenario: a state machine whose states are per-frame operations
// of one task, swapped with setTaskFrame. It owns the script context, the table of layers by
// name and two text boxes of the layer manager, the message box and the menu box.
//
// What extends the reading (what a game switches on in its settings) registers a table of
// hooks; the task calls them at its moments and knows nothing else of what they do. This
// header is what the task's other states (the menu, the extensions) include.
#pragma once

#include <cstdint>

struct Dictionary;
struct LayerManager;
struct ScenarioHooks;
struct ScriptContext;
struct Task;
struct TextBox;
struct TextBuffer;

using ScenarioState = void (*)(Task* task);

// The slot whose save failed last, and until when the menu's line of it says so (the engine's
// ticks); slot -1 when no line does.
struct FailedSave {
  int slot;
  uint32_t until;
};

struct ScenarioTask {
  int choiceCursor;
  int menuCursor;
  ScriptContext* script;
  Dictionary* layers;  // layer name -> Layer*
  TextBuffer* slotName;
  TextBox* messageBox;
  TextBox* menuBox;
  ScenarioState returnState;
  FailedSave failedSave;
  const ScenarioHooks* hooks;  // what extends the reading; null when nothing does
  void* extras;                // the record the hooks made for this play; null: no hook runs
};

// The acts a reader might regret, which the extensions may ask about before they happen.
enum ScenarioAct {
  ActOverwrite = 0,  // a save replaces the one in its slot
  ActLoad = 1,       // a save is loaded: what was read since the last save is lost
  ActQuit = 2,       // the play ends
  ActStartOver = 3,  // the story begins again from its first file
};

// The moments of the play at which the extensions act, and the frames they may take. Every
// slot may be null. A play whose attach made no record calls none of the others, so it plays
// exactly as a game without extensions always has.
struct ScenarioHooks {
  // Makes the record of a play once its boxes exist; null when there is nothing to extend.
  void* (*attach)(ScenarioTask* data, LayerManager* manager);
  // Writes what must outlive the play and frees the record.
  void (*detach)(ScenarioTask* data);
  // A "*t" entry (index entry of the block) has set the message box's text.
  void (*messageShown)(ScenarioTask* data, int entry);
  // A "*ss" entry has put the choices into the message box.
  void (*choicesShown)(ScenarioTask* data);
  // The scenario is about to move on from the stop shown.
  void (*leaveStop)(ScenarioTask* data);
  // The reader took choice index of the list shown.
  void (*choiceTaken)(ScenarioTask* data, int index);
  // A save is about to be loaded and its block run.
  void (*loading)(ScenarioTask* data);
  // The reader saved, or the play must end abruptly: what the extensions keep goes to disk.
  void (*saved)(ScenarioTask* data);
  // A reading state is shown again after something covered it (the menu, say).
  void (*resume)(ScenarioTask* data);
  // A crossfade of the story runs: the extensions may let it step sooner.
  void (*fading)(ScenarioTask* data);
  // The extensions' part of a reading state's frame; true when they took the frame.
  bool (*answerReading)(Task* task);
  bool (*answerChoosing)(Task* task);
  // The system menu is about to dim the picture the reader sees.
  void (*menuOpening)(ScenarioTask* data);
  // The state that shows the slots to save into (saving) or to load from in place of the
  // menu's own lists; null keeps the menu's lists.
  ScenarioState (*slotScreen)(ScenarioTask* data, bool saving);
  // An act (ScenarioAct) is about to happen: true when the extensions ask the reader first,
  // and then carry it out with yes on a yes, or on a no put the task back in the state it is
  // in now, with nothing changed. False: the caller acts at once.
  bool (*askFirst)(Task* task, int act, ScenarioState yes);
  // The text of the top menu's entry that begins the story again; null: the menu has none.
  const char* (*startOverEntry)(ScenarioTask* data);
  // True when a slot list must answer only input that arrives once it is on the screen.
  bool (*ignoreTypeAhead)(ScenarioTask* data);
  // The entries the extensions add after the top menu's own, from index 0: the text of one, or
  // null past the last; and the state that taking it enters.
  const char* (*topEntryText)(ScenarioTask* data, int index);
  ScenarioState (*topEntryState)(ScenarioTask* data, int index);
};

// Registers the hooks of the scenarios started from now on (null: none). The table must
// outlive them.
void setScenarioHooks(const ScenarioHooks* hooks);

// The head task's first-frame operation calls it with the head.
void startScenario(Task* parent);
// The head task's first-frame operation: starts the scenario, whose task is added behind the
// head and so runs in this same frame, then leaves the head idle.
void startScenarioOnFirstFrame(Task* head);
void finishScenario(Task* task);
void continueScenario(Task* task);

// The record of a scenario task, and the layer manager of the engine (null when absent).
ScenarioTask* scenarioData(Task* task);
LayerManager* scenarioLayers();
// True while the message box shows a message (not choices, not nothing).
bool messageShowing(const ScenarioTask* data);

// The state that shows the stop a block of commands ended at (runCommandBlock's result): the
// choice list, a crossfade to wait for, or the message.
void enterStateFor(Task* task, int result);
// The reading state for a block that rebuilt a loaded screen: the choice list or the message.
// A loaded screen is a stop to read, so no crossfade of it is waited for to move on.
ScenarioState readingStateFor(ScenarioTask* data, int result);
// Runs the block of a save just loaded, with the extensions told first, and gives its reading
// state.
ScenarioState runLoadedBlock(ScenarioTask* data);

// The task's moments, told to the extensions when there are any.
void noteMessageShown(ScenarioTask* data, int entry);
void noteChoicesShown(ScenarioTask* data);
void noteSaved(ScenarioTask* data);
void noteResume(ScenarioTask* data);
void noteMenuOpening(ScenarioTask* data);
// The extensions' state for the slots to save into or load from, or null for the menu's lists.
ScenarioState slotScreenFor(ScenarioTask* data, bool saving);
// What the extensions make of an act about to happen (askFirst); false when there are none.
bool askFirst(Task* task, int act, ScenarioState yes);
// The extensions' entry of the top menu that begins the story again, or null.
const char* startOverEntry(ScenarioTask* data);
// Whether the extensions keep input typed ahead from the slot lists; false when there are none.
bool typeAheadIgnored(ScenarioTask* data);
// The text of the extensions' top menu entry index, or null past the last of them; and the
// state taking it enters (null: none).
const char* extraTopEntry(ScenarioTask* data, int index);
ScenarioState extraTopEntryState(ScenarioTask* data, int index);

void stateRunBlock(Task* task);
void stateWaitReader(Task* task);
void stateFadeThenAdvance(Task* task);
// The story is in a long stretch without a stop: each frame goes on with it, and the stop it
// reaches is shown as any other.
void stateAdvanceOn(Task* task);
void stateChoice(Task* task);
// Begins the story again from its first file, as a "reset" statement does, and shows its
// first stop as any other.
void stateStartOver(Task* task);
