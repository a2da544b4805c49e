// Reading on without a key. Skip: while Ctrl is held, a message moves on at once when its
// statement was read in an earlier play (the read set), so skipping stops at the first unread
// text and, since choices are no message, at every choice; crossfades then run at a frame a
// step. The skip mode (the quick menu's Skip) skips as a held Ctrl does, and ends where it
// stops. Auto: A toggles moving on by itself once a message has shown whole for its pause.
//
// The read set is written when the choices of a stop appear, when the reader saves and when
// the play ends: often enough that a crash loses little, rarely enough that skipping through
// a hundred messages costs no hundred syncs of the disk.
#pragma once

#include <cstdint>

struct Comforts;
struct LayerManager;
struct ReadSet;
struct ScenarioTask;
struct Task;

struct SkipAuto {
  bool skip;            // the skip comfort is on
  int autoPause;        // milliseconds auto mode waits, before 50 a character
  ReadSet* readSet;     // the statements read in any play (skip)
  bool readSetChanged;  // not yet written since a statement was added
  bool messageWasRead;  // read before this showing (skip)
  bool autoOn;          // auto mode (auto)
  bool skipMode;        // skipping as if Ctrl were held, until an unread message or a choice
};

// The record of the comforts switched on, with the read set of earlier plays when skip is on;
// false (and skip off) when the set cannot be made.
bool startSkipAuto(SkipAuto* skip, const Comforts& on);
// Writes the read set when it changed, and frees it.
void finishSkipAuto(SkipAuto* skip);
void saveReadSetIfChanged(SkipAuto* skip);
// Block entry entry showed a message: whether it was read before is noted, and it is read now.
void noteRead(SkipAuto* skip, const ScenarioTask* data, int entry);
// True while Ctrl, or the skip mode, skips read messages.
bool skipping(const SkipAuto* skip);
// Auto mode moves on once the message has shown whole (at restedAt) for its pause; true when
// it did.
bool autoAdvance(SkipAuto* skip, Task* task, uint32_t restedAt, uint32_t now);
// Lets the running crossfade take its next step in this frame rather than at its time.
void hurryCrossfade(LayerManager* manager);
