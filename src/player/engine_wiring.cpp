#include "player/engine_wiring.h"

#include <SDL/SDL_mixer.h>
#include <SDL/SDL_ttf.h>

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

// Joins both stops because the services table has a single entry for audio.
void stopAudio() {
  stopMusic();
  stopSound();
}

const MediaLibrary kFontLibrary = {
    "cannot start the font library",
    TTF_Init,
    []() -> const char* { return TTF_GetError(); },
    TTF_Quit,
};

// The device as the engine has always opened it: 44.1 kHz, 16 bits, stereo, 4096-sample buffers.
const MediaLibrary kAudioDevice = {
    "cannot open the audio device",
    [] { return Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096); },
    []() -> const char* { return Mix_GetError(); },
    Mix_CloseAudio,
};

// The text face is looked for while the window comes up.
const EngineServices kEngineServices = {
    kGameArchives,      kGameArchiveCount,   openGameArchive, archiveDestroy,
    createLayerManager, destroyLayerManager, screenSurface,   stopAudio,
    takeChangedArea,    startFontSearch,     &kFontLibrary,   &kAudioDevice,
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
