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

// The member an opaque slot is kept in; null for the layer manager, the screen and numbers that
// name nothing.
void** opaqueMember(EngineContext* made, int slot) {
  switch (slot) {
    case EngineSlotImageArchive:
      return &made->imageArchive;
    case EngineSlotMusicArchive:
      return &made->musicArchive;
    case EngineSlotSoundArchive:
      return &made->soundArchive;
    case EngineSlotSoundChunk:
      return &made->soundChunk;
    case EngineSlotMusic:
      return &made->music;
    default:
      return nullptr;
  }
}

}  // namespace

void createEngineContext() {
  Task* head = headTask();
  if (!head) return;
  auto* made = static_cast<EngineContext*>(engineCalloc(1, sizeof(EngineContext)));
  // Stored at once: the archives and the layer manager made below may already look for it.
  head->userData = made;
  if (!made || !services) return;
  for (int i = 0; i < services->archiveCount; ++i) {
    void** member = opaqueMember(made, services->archives[i].slot);
    if (member) *member = services->openArchive(services->archives[i].name);
  }
  made->layerManager = services->createLayerManager();
}

void destroyEngineContext(Task* head) {
  auto* made = static_cast<EngineContext*>(head->userData);
  if (!made) return;
  if (services) {
    // The audio code finds what it plays through the slots, so it is stopped while they
    // exist.
    services->stopAudio();
    for (int i = 0; i < services->archiveCount; ++i) {
      void** member = opaqueMember(made, services->archives[i].slot);
      if (member) services->destroyArchive(static_cast<Archive*>(*member));
    }
    services->destroyLayerManager(made->layerManager);
  }
  head->userData = nullptr;
  engineFree(made);
}

void* engineGet(int slot) {
  EngineContext* made = context();
  if (!made) return nullptr;
  if (slot == EngineSlotLayerManager) return made->layerManager;
  if (slot == EngineSlotScreen) {
    return made->layerManager && services ? services->screenOf(made->layerManager) : nullptr;
  }
  void** member = opaqueMember(made, slot);
  return member ? *member : nullptr;
}

void engineSet(void* value, int slot) {
  EngineContext* made = context();
  if (!made) return;
  if (slot == EngineSlotLayerManager) {
    made->layerManager = static_cast<LayerManager*>(value);
    return;
  }
  // The screen is the layer manager's own, and other numbers name nothing.
  void** member = opaqueMember(made, slot);
  if (member) *member = value;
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

const EngineServices* engineServices() { return services; }
