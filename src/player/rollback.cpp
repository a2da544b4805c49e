// The stops are the bytes of local saves, made and loaded by persistence exactly as a save
// file's are, so a stop stepped to is a load of that save and nothing more: the loaded block
// rebuilds the screen and runLoadedBlock enters the stop's reading state. The loaded block
// shows its message or choices again, which tells the hub of a stop shown like any other; that
// one is no new stop, and is not kept again.
#include "player/rollback.h"

#include "core/engine_alloc.h"
#include "core/scheduler.h"
#include "persistence/local_save.h"
#include "player/scenario_task.h"

namespace {

RollbackStop* stopAt(Rollback* rollback, int index) {
  return &rollback->stops[(rollback->first + index) % kRollbackStops];
}

void freeStop(RollbackStop* stop) {
  engineFree(stop->bytes);
  *stop = {nullptr, 0};
}

// Frees the kept stops from index on.
void forgetFrom(Rollback* rollback, int index) {
  while (rollback->count > index) freeStop(stopAt(rollback, --rollback->count));
}

void dropOldest(Rollback* rollback) {
  freeStop(stopAt(rollback, 0));
  rollback->first = (rollback->first + 1) % kRollbackStops;
  --rollback->count;
  --rollback->position;
}

// Loads the kept stop and enters its reading state; false when it could not be loaded.
bool loadStop(Rollback* rollback, Task* task, int index) {
  ScenarioTask* data = scenarioData(task);
  const RollbackStop* stop = stopAt(rollback, index);
  if (loadLocalSaveFromMemory(data->script, stop->bytes, stop->size) != 0) return false;
  rollback->stepping = true;
  ScenarioState reading = runLoadedBlock(data);
  rollback->stepping = false;
  rollback->pending = false;
  rollback->position = index + 1;
  rollback->shownKept = true;
  setTaskFrame(task, reading);
  noteResume(data);
  return true;
}

}  // namespace

void rollbackStopShown(Rollback* rollback) { rollback->pending = true; }

void keepStopShown(Rollback* rollback, ScenarioTask* data) {
  if (!rollback->pending) return;
  rollback->pending = false;
  forgetFrom(rollback, rollback->position);
  rollback->shownKept = false;
  RollbackStop stop = {nullptr, 0};
  if (saveLocalSaveToMemory(data->script, &stop.bytes, &stop.size) != 0) return;
  if (rollback->count == kRollbackStops) dropOldest(rollback);
  *stopAt(rollback, rollback->count++) = stop;
  rollback->position = rollback->count;
  rollback->shownKept = true;
}

void stepBack(Rollback* rollback, Task* task) {
  int shown = rollback->shownKept ? rollback->position - 1 : rollback->position;
  if (shown > 0) (void)loadStop(rollback, task, shown - 1);
}

void stepForward(Rollback* rollback, Task* task) {
  if (rollback->shownKept && rollback->position < rollback->count) {
    (void)loadStop(rollback, task, rollback->position);
  }
}

void clearRollback(Rollback* rollback) {
  forgetFrom(rollback, 0);
  *rollback = {};
}
