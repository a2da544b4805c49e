// The engine context: the resident services, made once before the first frame and released by
// the head task's finish operation after every other task has ended. Every member is reached
// by slot number; a missing archive or layer manager simply reads as null, and the callers do
// without it.
#include "core/engine_context.h"

#include "core/engine_alloc.h"
#include "core/scheduler.h"

namespace {

const EngineServices* services = nullptr;

EngineContext* context() {
  Task* head = headTask();
  return head ? static_cast<EngineContext*>(head->userData) : nullptr;
}

}  // namespace

void createEngineContext() {
  Task* head = headTask();
  if (!head) return;
  auto* made = static_cast<EngineContext*>(engineCalloc(1, sizeof(EngineContext)));
  // Stored at once: the archives and the layer manager made below may already look for it.
  head->userData = made;
  if (!made || !services) return;
  made->imageArchive = services->openArchive("ga");
  made->musicArchive = services->openArchive("ma");
  made->soundArchive = services->openArchive("sa");
  made->soundChunk = nullptr;
  made->music = nullptr;
  made->layerManager = services->createLayerManager();
}

void destroyEngineContext(Task* head) {
  auto* made = static_cast<EngineContext*>(head->userData);
  if (!made) return;
  if (services) {
    // The audio code finds what it plays through the slots, so it is stopped while they
    // exist.
    services->stopAudio();
    services->destroyArchive(made->imageArchive);
    services->destroyArchive(made->musicArchive);
    services->destroyArchive(made->soundArchive);
    services->destroyLayerManager(made->layerManager);
  }
  head->userData = nullptr;
  engineFree(made);
}

void* engineGet(int slot) {
  EngineContext* made = context();
  if (!made) return nullptr;
  switch (slot) {
    case EngineSlotLayerManager:
      return made->layerManager;
    case EngineSlotScreen:
      return made->layerManager && services ? services->screenOf(made->layerManager) : nullptr;
    case EngineSlotImageArchive:
      return made->imageArchive;
    case EngineSlotMusicArchive:
      return made->musicArchive;
    case EngineSlotSoundArchive:
      return made->soundArchive;
    case EngineSlotSoundChunk:
      return made->soundChunk;
    case EngineSlotMusic:
      return made->music;
    default:
      return nullptr;
  }
}

void engineSet(void* value, int slot) {
  EngineContext* made = context();
  if (!made) return;
  switch (slot) {
    case EngineSlotLayerManager:
      made->layerManager = static_cast<LayerManager*>(value);
      break;
    case EngineSlotImageArchive:
      made->imageArchive = static_cast<Archive*>(value);
      break;
    case EngineSlotMusicArchive:
      made->musicArchive = static_cast<Archive*>(value);
      break;
    case EngineSlotSoundArchive:
      made->soundArchive = static_cast<Archive*>(value);
      break;
    case EngineSlotSoundChunk:
      made->soundChunk = static_cast<Mix_Chunk*>(value);
      break;
    case EngineSlotMusic:
      made->music = static_cast<Mix_Music*>(value);
      break;
    default:
      // The screen is the layer manager's own, and other numbers name nothing.
      break;
  }
}

bool engineAbsent() { return context() == nullptr; }

void noteSdlStarted() {
  if (services && services->sdlStarted) services->sdlStarted();
}

bool takeChangedScreenArea(SDL_Rect* area) {
  EngineContext* made = context();
  if (!made || !made->layerManager || !services || !services->takeChangedArea) return false;
  return services->takeChangedArea(made->layerManager, area);
}

void setEngineServices(const EngineServices* registered) { services = registered; }
