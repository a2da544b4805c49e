// The engine context: the resident services that outlive every scenario (the layer manager,
// the three media archives and what the audio code plays). It hangs in the head task's
// userData; code anywhere reaches its members by slot number.
#pragma once

#include <SDL/SDL_mixer.h>

struct Archive;
struct LayerManager;
struct SDL_Rect;
struct SDL_Surface;
struct Task;

struct EngineContext {
  LayerManager* layerManager;
  Archive* imageArchive;  // "ga"
  Archive* musicArchive;  // "ma"
  Archive* soundArchive;  // "sa"
  Mix_Chunk* soundChunk;  // the sound effect started last
  Mix_Music* music;       // the music now loaded
};

enum EngineSlot {
  EngineSlotLayerManager = 0,
  EngineSlotScreen = 1,  // read only: the layer manager's screenSurface
  EngineSlotImageArchive = 2,
  EngineSlotMusicArchive = 3,
  EngineSlotSoundArchive = 4,
  EngineSlotSoundChunk = 5,
  EngineSlotMusic = 6,
};

// How the context makes and releases its services. Core knows them only through these
// operations, which the program's entry registers before start-up; without them the context
// holds no services and every slot reads as null.
struct EngineServices {
  Archive* (*openArchive)(const char* name);
  void (*destroyArchive)(Archive* archive);
  LayerManager* (*createLayerManager)();
  void (*destroyLayerManager)(LayerManager* manager);
  SDL_Surface* (*screenOf)(LayerManager* manager);
  // Runs before the services go, since the audio finds what it plays through the slots.
  void (*stopAudio)();
  // What the window needs of the screen since it was last asked: true with the area when only
  // that part changed, false for the whole picture.
  bool (*takeChangedArea)(LayerManager* manager, SDL_Rect* area);
  // Runs once SDL is up, before the window opens (null: nothing): work that may overlap the
  // window's making. SDL and the program no longer change the environment by then, which a
  // thread reading it needs.
  void (*sdlStarted)();
};

// Registers the services (null: none); takes effect at the next createEngineContext. The
// record must outlive the context.
void setEngineServices(const EngineServices* services);

void createEngineContext();
// The head task's finish operation.
void destroyEngineContext(Task* head);
void* engineGet(int slot);
void engineSet(void* value, int slot);
bool engineAbsent();
// The part of the screen the window must be given at an expose, by the layer manager's rule;
// false (the whole picture) when there is no layer manager.
bool takeChangedScreenArea(SDL_Rect* area);
// Runs the services' sdlStarted, when there is one.
void noteSdlStarted();
