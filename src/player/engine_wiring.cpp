/*
 * Hands the lower layers plain function pointers, most of them gathered in one constant table,
 * through which they later call up into the player and presentation code.
 */
#include "player/engine_wiring.h"

#include "core/engine_context.h"
#include "core/scheduler.h"
#include "persistence/global_save.h"
#include "player/audio.h"
#include "player/scenario_task.h"
#include "presentation/font_path.h"
#include "presentation/frame_due.h"
#include "presentation/layer_manager.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "script/script_context.h"

namespace {

// Joins both stops because the services table has a single entry for audio.
void stopAudio() {
  stopMusic();
  stopSound();
}

// The text face is looked for while the window comes up.
const EngineServices kEngineServices = {
    openGameArchive, archiveDestroy, createLayerManager, destroyLayerManager,
    screenSurface,   stopAudio,      takeChangedArea,    startFontSearch,
};

}  // namespace

void wireEngine() {
  // Passed by address; the table has static storage, so the pointer outlives this call.
  setEngineServices(&kEngineServices);
  setBuiltInOperations(startScenarioOnFirstFrame, startPresenting);
  setDueTimeSource(presentationDueTime);
  setGlobalSaveReader(loadGlobalSave);
}
