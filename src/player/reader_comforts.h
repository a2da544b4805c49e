// The reader comforts at play: what the scenario task does for the comforts the game switched
// on in Settings.xml (script/comforts.h). They extend the task through its table of hooks; a
// game that switches none on gets no record at all, and no hook then runs, so it plays exactly
// as a game always has.
//
// Each comfort, or each pair that belongs together, is a unit with a record of its own; this
// one holds them, answers the comfort keys and tells each unit of the task's moments. The
// reading states hand each frame to the comforts first; a comfort that acts on the frame's
// input (or on time: text appearing, auto mode, skipping) says so, and the state does nothing
// more that frame. Everything else goes on to the reading states' own table.
#pragma once

#include "player/backlog_view.h"
#include "player/confirm_box.h"
#include "player/message_reveal.h"
#include "player/preferences_screen.h"
#include "player/quick_menu.h"
#include "player/quick_slot.h"
#include "player/rollback.h"
#include "player/save_screen.h"
#include "player/skip_auto.h"
#include "script/comforts.h"

struct LayerManager;
struct ScenarioHooks;
struct ScenarioTask;
struct Task;

struct ReaderComforts {
  Comforts on;                    // what the game switched on, and its settings
  MessageReveal pace;             // text speed and the click marker
  SkipAuto readOn;                // skip and auto mode
  BacklogView backlog;            // the backlog
  QuickSlot quick;                // the quick slot
  Rollback rollback;              // the stops read, to step back and forth through
  SaveScreen slots;               // the screen of the slots with their pictures
  ConfirmBox confirm;             // the question before an act that loses something
  QuickMenu row;                  // the quick menu's words along the bottom edge
  PreferencesScreen preferences;  // the reader's own settings, from the top menu
};

// The hooks by which the comforts extend the scenario task, for setScenarioHooks.
const ScenarioHooks* readerComfortHooks();
// The comforts of the task's play; null when it has none.
ReaderComforts* readerComforts(const ScenarioTask* data);

// The comforts of the scenario's Settings.xml, set up against the manager (smooth text, the
// backlog's box, the comfort keys, the window scale); null when the game switches none on or
// memory is short, and the game then plays without any.
ReaderComforts* createReaderComforts(ScenarioTask* data, LayerManager* manager);
// Writes what must outlive the play (the read set) and frees the record; null is ignored.
void destroyReaderComforts(ReaderComforts* comforts);

// The state of the task while the backlog is open.
void stateBacklog(Task* task);
// The states that open the screen of the slots to save into or load from, and its state while
// it shows.
void stateOpenSaveScreen(Task* task);
void stateOpenLoadScreen(Task* task);
void stateSlotScreen(Task* task);
// The screen's first frame when keys typed ahead are kept out, and the state that takes the slot
// the reader said yes to.
void stateSlotScreenShown(Task* task);
void stateSlotScreenTake(Task* task);
// The state of the task while a question of the confirm comfort is open.
void stateConfirm(Task* task);
// The state the task is put in when the reader asks to quit: once no crossfade runs, the
// question shows over whatever the screen holds.
void stateQuitAsked(Task* task);
// The state that opens the preferences screen from the top menu, and its state while it shows.
void stateOpenPreferences(Task* task);
void statePreferences(Task* task);
