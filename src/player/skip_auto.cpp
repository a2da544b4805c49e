// The read set keys a message by the file and statement number that made its block entry, so
// that the same line counts as read in every later play, whatever the path to it.
#include "player/skip_auto.h"

#include "core/engine_clock.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "persistence/read_set.h"
#include "player/scenario_task.h"
#include "player/text_pacing.h"
#include "presentation/layer_manager.h"
#include "script/comforts.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"

namespace {

// The statement that made block entry i, as the read set keys it; false when none did.
bool entryStatement(const ScriptContext* script, int i, const char** file, int* statement) {
  const OriginList& origins = script->blockOrigins;
  if (i < 0 || i >= origins.count) return false;
  const EntryOrigin& origin = origins.origins[i];
  if (origin.statement < 0 || origin.file < 0) return false;
  *file = stringListGet(script->originFiles, origin.file);
  *statement = origin.statement;
  return *file != nullptr;
}

}  // namespace

bool startSkipAuto(SkipAuto* skip, const Comforts& on) {
  *skip = {};
  skip->skip = on.skip;
  skip->autoPause = on.autoPause;
  if (!on.skip) return true;
  skip->readSet = createReadSet();
  // A missing or broken file leaves the set empty: nothing counts as read.
  if (skip->readSet) (void)loadReadSet(skip->readSet, kReadSetPath);
  if (!skip->readSet) skip->skip = false;
  return skip->skip;
}

void finishSkipAuto(SkipAuto* skip) {
  saveReadSetIfChanged(skip);
  destroyReadSet(skip->readSet);
  skip->readSet = nullptr;
}

void saveReadSetIfChanged(SkipAuto* skip) {
  if (!skip->readSet || !skip->readSetChanged) return;
  if (saveReadSet(skip->readSet, kReadSetPath) == 0) skip->readSetChanged = false;
}

void noteRead(SkipAuto* skip, const ScenarioTask* data, int entry) {
  skip->messageWasRead = false;
  // The skip mode stops where a held Ctrl would, and the reader reads on by hand from there.
  bool skipMode = skip->skipMode;
  skip->skipMode = false;
  const char* file = nullptr;
  int statement = 0;
  if (!skip->readSet || !entryStatement(data->script, entry, &file, &statement)) return;
  skip->messageWasRead = readSetContains(skip->readSet, file, statement);
  skip->skipMode = skipMode && skip->messageWasRead;
  if (!skip->messageWasRead && readSetAdd(skip->readSet, file, statement) == 0) {
    skip->readSetChanged = true;
  }
}

bool skipping(const SkipAuto* skip) { return skip->skip && (controlHeld() || skip->skipMode); }

bool autoAdvance(SkipAuto* skip, Task* task, uint32_t restedAt, uint32_t now) {
  ScenarioTask* data = scenarioData(task);
  if (!skip->autoOn || !messageShowing(data)) return false;
  uint32_t due = restedAt + autoAdvanceDelay(messageText(data->script), skip->autoPause);
  if (static_cast<int32_t>(now - due) >= 0) {
    continueScenario(task);
    return true;
  }
  wakeFrameAt(due);
  return false;
}

void hurryCrossfade(LayerManager* manager) {
  // The crossfade's steps keep their number and their blending; only their times come closer.
  if (manager && manager->transitionActive) manager->nextStepTime = engineTicks();
}
