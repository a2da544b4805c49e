// The reader comforts at play: what the scenario task does for the comforts the game switched
// on in Settings.xml (script/comforts.h). A game that switches none on gets no record at all,
// and every hook below is then never called, so it plays exactly as a game always has.
//
// The reading states hand each frame to the comforts first; a comfort that acts on the frame's
// input (or on time: text appearing, auto mode, skipping) says so, and the state does nothing
// more that frame. Everything else goes on to the reading states' own table.
#pragma once

#include <cstdint>

#include "script/comforts.h"

struct Backlog;
struct LayerManager;
struct ReadSet;
struct ScenarioTask;
struct StringList;
struct Task;
struct TextBox;
struct TextBuffer;

struct ReaderComforts {
  Comforts on;               // what the game switched on, and its settings
  Backlog* backlog;          // the messages shown and the choices taken (backlog)
  TextBox* backlogBox;       // shown only while the backlog is open (backlog)
  StringList* backlogLines;  // the open backlog laid out into lines (backlog)
  int backlogTop;            // the first of them shown
  ReadSet* readSet;          // the statements read in any play (skip)
  bool readSetChanged;       // not yet written since a statement was added
  TextBuffer* note;          // the line that confirms a quick save or load
  int charactersPerSecond;   // the reader's text speed (text speed)
  uint32_t shownAt;          // when the message was set
  uint32_t restedAt;         // when it showed whole, or reading resumed (auto mode)
  int revealed;              // bytes of the message showing; -1 when it shows whole
  bool messageWasRead;       // read before this showing (skip)
  bool wholeNext;            // the next message shows whole at once (a loaded one)
  bool autoOn;               // auto mode (auto)
  int markerVisible;         // what the click marker shows now (click marker)
};

// The comforts of the scenario's Settings.xml, set up against the manager (smooth text, the
// backlog's box, the comfort keys, the window scale); null when the game switches none on or
// memory is short, and the game then plays without any.
ReaderComforts* createReaderComforts(ScenarioTask* data, LayerManager* manager);
// Writes what must outlive the play (the read set) and frees the record; null is ignored.
void destroyReaderComforts(ReaderComforts* comforts);

// Hooks of the scenario task and the command block, called only when the task has comforts.
// A "*t" entry (index entry of the block) has set the message box's text.
void comfortsMessageShown(ScenarioTask* data, int entry);
// A "*ss" entry has put the choices into the message box.
void comfortsChoicesShown(ScenarioTask* data);
// The scenario is about to move on from the stop shown.
void comfortsLeaveStop(ScenarioTask* data);
// The reader took choice index of the list shown.
void comfortsChoiceTaken(ScenarioTask* data, int index);
// A save is about to be loaded and its block run: its message shows whole at once.
void comfortsLoading(ScenarioTask* data);
// The reader saved into a slot: what the comforts keep goes to disk as well.
void comfortsSaved(ScenarioTask* data);
// A reading state is shown again (the menu, the backlog or the hidden window closed): auto mode
// waits its whole pause anew.
void comfortsResume(ScenarioTask* data);

// The comforts' part of a reading state's frame; true when they took the frame.
bool answerComfortsReading(Task* task);
bool answerComfortsChoosing(Task* task);
// True while Ctrl skips read messages (crossfades then run at a frame a step).
bool comfortsSkipping(const ScenarioTask* data);
// Lets the running crossfade take its next step in this frame rather than at its time.
void hurryCrossfade(LayerManager* manager);

// The state in which the message window is hidden: any key or click shows it again and goes
// back to the task's returnState.
void stateWindowHidden(Task* task);
