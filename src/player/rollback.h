// Rollback: the wheel or PageUp steps back through the stops read (a message or a choice list),
// the wheel or PageDown forward again through those already seen. Each stop the reader sees is
// kept as the local save a save at that moment would write, held in memory, and stepping to a
// stop loads it as a load of that save does: the picture, the text, the music and the
// variables are those of that moment, and the globals, which a load leaves alone, stay as they
// are. Reading on from an earlier stop forgets the later ones.
#pragma once

struct ScenarioTask;
struct Task;

// The most stops kept: the one shown and the hundred before it, which the reader can step
// back through; the oldest goes when one more is kept.
constexpr int kRollbackStops = 101;

// One stop kept: the bytes of its save, in a block of the engine's allocator.
struct RollbackStop {
  char* bytes;
  int size;
};

// The stops kept, a ring of count stops whose oldest is stops[first]. position counts the kept
// stops up to the one shown: it is the last of them when shownKept, and comes after them when
// its save could not be kept (memory was short), so that stepping back still reaches the stop
// before it.
struct Rollback {
  RollbackStop stops[kRollbackStops];
  int first;
  int count;
  int position;
  bool shownKept;
  bool stepping;  // a kept stop's block runs: what it shows was seen before
  bool pending;   // a stop was shown and is kept at its first reading frame
};

// The story showed a stop the reader will see.
void rollbackStopShown(Rollback* rollback);
// Keeps the stop shown, once, at its first reading frame: what a save would write then. The
// stops after the one shown are forgotten first, since the story now goes on from it. Short
// memory keeps nothing, and rollback then reaches less far.
void keepStopShown(Rollback* rollback, ScenarioTask* data);
// Loads the stop before the one shown, as a load would, and enters its reading state; nothing
// happens at the first stop kept or when the stop cannot be loaded.
void stepBack(Rollback* rollback, Task* task);
// The same for the stop after the one shown, among those already seen.
void stepForward(Rollback* rollback, Task* task);
// Frees every stop kept.
void clearRollback(Rollback* rollback);
