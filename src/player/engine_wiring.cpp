#include "player/engine_wiring.h"

#include "core/engine_context.h"
#include "core/lasting_writes.h"
#include "core/scheduler.h"
#include "persistence/global_save.h"
#include "player/audio.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "presentation/font_path.h"
#include "presentation/frame_due.h"
#include "presentation/layer_manager.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "script/script_context.h"

namespace {

void stopAudio() {
  stopMusic();
  stopSound();
}

// The text face is looked for while the window comes up.
const EngineServices kEngineServices = {
    openGameArchive, archiveDestroy, createLayerManager, destroyLayerManager,
    screenSurface,   stopAudio,      takeChangedArea,    startFontSearch,
};

// What a play keeps when it cannot end normally: the globals and the read marks of the
// scenario being played, written as a normal end writes them.
void writeScenarioKeeps() {
  for (Task* task = headTask(); task; task = task->next) {
    if (task->state != TaskActive || task->onFinish != finishScenario || !task->userData) continue;
    auto* data = static_cast<ScenarioTask*>(task->userData);
    if (data->script) (void)saveGlobalSave(data->script);
    noteSaved(data);
  }
}

}  // namespace

void wireEngine() {
  setEngineServices(&kEngineServices);
  setBuiltInOperations(startScenarioOnFirstFrame, startPresenting);
  setDueTimeSource(presentationDueTime);
  setGlobalSaveReader(loadGlobalSave);
  setScenarioHooks(readerComfortHooks());
  setLastingWrite(writeScenarioKeeps);
}
