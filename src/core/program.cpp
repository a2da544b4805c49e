// The program: start-up, the main loop (main_loop.h) and shutdown.
//
// Start-up is silent unless TIRNEL_LOG asks for the reasons (see startup_log.h). The libraries
// the services need beside SDL (the font library, the audio device) are the player's; the
// program only brings them up and closes them at their places in the order, through the
// operations the wiring registers (engine_context.h).
//
// The program holds the working folder's lock (folder_lock.h) from before start-up to the
// end, and a second play in the same folder ends at once with status 1. When the X server goes
// away, Xlib ends the process from inside a call; the program is told first and writes what
// the play keeps (lasting_writes.h), within a bound, before it ends with status 1.
#include "core/program.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/engine_context.h"
#include "core/engine_random.h"
#include "core/folder_lock.h"
#include "core/lasting_writes.h"
#include "core/process_end.h"
#include "core/rendering_path.h"
#include "core/scheduler.h"
#include "core/startup_log.h"
#include "core/stop_signals.h"
#include "core/wake_signal.h"
#include "core/window_scale.h"
#include "core/window_system.h"

namespace {

// The seed is the product of two readings of the clock in seconds, wrapped to 32 bits.
unsigned clockSeed() {
  auto first = static_cast<uint32_t>(time(nullptr));
  auto second = static_cast<uint32_t>(time(nullptr));
  return first * second;
}

SeedFunction seedFunction = clockSeed;

void seedRandom() { seedEngineRandom(seedFunction()); }

// The library the services bring up with SDL, and the one with the window; null for none.
const MediaLibrary* libraryWithSdl() {
  const EngineServices* services = engineServices();
  return services ? services->startedWithSdl : nullptr;
}

const MediaLibrary* libraryWithWindow() {
  const EngineServices* services = engineServices();
  return services ? services->startedWithWindow : nullptr;
}

void stopLibrary(const MediaLibrary* library) {
  if (library) library->stop();
}

// Ends a start-up that failed at the named step: the reason goes to the log, and the
// libraries brought up so far are closed again.
int failStartup(const char* step, const char* reason, bool sdlLibraryUp) {
  logStartupFailure(step, reason);
  closeWakeSignal();
  mainLoop()->sleep.displayDescriptor = -1;
  if (sdlLibraryUp) stopLibrary(libraryWithSdl());
  SDL_Quit();
  return 1;
}

// Brings up a library of the services; 0, or 1 after failStartup.
int startLibrary(const MediaLibrary* library, bool sdlLibraryUp) {
  if (!library || library->start() == 0) return 0;
  return failStartup(library->failure, library->reason(), sdlLibraryUp);
}

// What the loop can wait on once the window is open: its X connection and the wake pipe. When
// the pipe cannot be made, the connection alone still serves (a finished sound then waits for
// the next event or due time, at most a second).
void findWhatToWaitOn() {
  int descriptor = displayConnection();
  mainLoop()->sleep.displayDescriptor = descriptor;
  if (descriptor >= 0) (void)openWakeSignal();
}

// How long the end after a lost display may take to write what the play keeps; a disk that
// hangs must not keep a play without a window running on.
constexpr unsigned kLostDisplayEndSeconds = 10;

// The window system went away: nothing of SDL can be closed any more, since every step of
// that talks to the lost server. What the play keeps is written, within the bound, and the
// process ends with status 1.
void endWithoutDisplay() {
  endProcessWithin(kLostDisplayEndSeconds);
  tellReader("the display was lost", "the connection to the X server ended");
  writeWhatOutlivesThePlay();
  unlockWorkingFolder();
  endProcessNow(1);
}

// SDL with video and audio. When the log asks for reasons, the two are brought up one after
// the other, so that a missing sound driver is reported as the audio step rather than as SDL
// as a whole; otherwise in the one call the engine has always made.
int startSdl() {
  if (!startupLogOn()) return SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) == 0 ? 0 : 1;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return failStartup("cannot open the display", SDL_GetError(), false);
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return failStartup("cannot open the audio device", SDL_GetError(), false);
  }
  return 0;
}

}  // namespace

int startEngine() {
  MainLoop* loop = mainLoop();
  chooseRenderingPath();
  if (startSdl() != 0) return 1;
  if (startLibrary(libraryWithSdl(), false) != 0) return 1;
  noteSdlStarted();
  SDL_EnableKeyRepeat(200, 200);
  resetMainLoop(loop);
  resetWindowScale();
  noteDesktopSize();
  loop->display = setWindowMode(loop, 0);
  if (!loop->display) return failStartup("cannot open the 640x480 window", SDL_GetError(), true);
  SDL_WM_SetCaption(" - Tirnel", nullptr);
  findWhatToWaitOn();
  catchLostDisplay(endWithoutDisplay);
  if (startLibrary(libraryWithWindow(), true) != 0) return 1;
  initScheduler();
  seedRandom();
  return 0;
}

void shutdownEngine() {
  MainLoop* loop = mainLoop();
  endAllTasks();
  // The window surface belongs to SDL; freeing it is a no-op that SDL 1.2 allows.
  SDL_FreeSurface(loop->display);
  loop->display = nullptr;
  loop->sleep.displayDescriptor = -1;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  stopLibrary(libraryWithWindow());
  // Only now can no callback write to the pipe any more.
  closeWakeSignal();
  stopLibrary(libraryWithSdl());
  SDL_Quit();
}

int runProgram() {
  // A second play in the folder would lose the first one's globals; it starts nothing.
  if (lockWorkingFolder() == FolderLockHeld) {
    char detail[96];
    std::snprintf(detail, sizeof detail, "another play holds %s; quit that one first",
                  kFolderLockName);
    tellReader("the game is already running in this folder", detail);
    return 1;
  }
  catchStopSignals();
  int status = 1;
  if (startEngine() == 0) {
    while (mainLoopStep() == 0) {
    }
    shutdownEngine();
    status = 0;
  }
  restoreStopSignals();
  unlockWorkingFolder();
  return status;
}

void setSeedFunction(SeedFunction seed) { seedFunction = seed ? seed : clockSeed; }
