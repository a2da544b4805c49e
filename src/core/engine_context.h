// The engine context: the resident services that outlive every scenario. It hangs in the head
// task's userData; code anywhere reaches its members by slot number. Core holds every member but
// the layer manager as an opaque pointer, as SQLite's VFS carries a pAppData it never reads: the
// player registers what goes where (which archive in which slot, what the audio code plays) and
// alone knows the types.
#pragma once

struct Archive;
struct LayerManager;
struct SDL_Rect;
struct SDL_Surface;
struct Task;

struct EngineContext {
  LayerManager* layerManager;
  void* imageArchive;
  void* musicArchive;
  void* soundArchive;
  void* soundChunk;  // the sound effect started last
  void* music;       // the music now loaded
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

// An archive the context opens by name into a slot (any slot but the layer manager and the
// screen).
struct EngineArchive {
  const char* name;
  int slot;
};

// A library that the services need running while the program runs (the font library, the
// audio device): brought up at its step of start-up and closed at shutdown.
struct MediaLibrary {
  const char* failure;      // the start-up log's words for a failed start
  int (*start)();           // 0 when it is up
  const char* (*reason)();  // why the start failed, as the library says it
  void (*stop)();
};

// How the context makes and releases its services. Core knows them only through these
// operations, which the program's entry registers before start-up; without them the context
// holds no services and every slot reads as null.
struct EngineServices {
  // The archives to open, in this order, each into its slot; released in the same order.
  const EngineArchive* archives;
  int archiveCount;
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
  // The libraries the program brings up with the engine (null: none): one right after SDL,
  // before sdlStarted, and one once the window is open. Shutdown closes the second after the
  // window and the first last before SDL; a failed start-up closes those already up.
  const MediaLibrary* startedWithSdl;
  const MediaLibrary* startedWithWindow;
};

// Registers the services (null: none); the archives and the layer manager take effect at the
// next createEngineContext, the libraries at the next start-up. The record must outlive the
// context.
void setEngineServices(const EngineServices* services);
// The registered services, null when there are none.
const EngineServices* engineServices();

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
