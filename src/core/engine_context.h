// The engine context: the resident services that outlive every scenario (the layer manager,
// the three media archives and what the audio code plays). It hangs in the head task's
// userData; code anywhere reaches its members by slot number.
#pragma once

#include <SDL/SDL_mixer.h>

struct Archive;
struct LayerManager;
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

void createEngineContext();
// The head task's finish operation.
void destroyEngineContext(Task* head);
void* engineGet(int slot);
void engineSet(void* value, int slot);
bool engineAbsent();
