// The program: start-up, the main loop and shutdown. The main loop is the only reader of the
// SDL event queue. It drains the queue completely, turning keys and mouse events into the
// current input code, and only when the queue is empty runs one scheduler frame; the code set
// by one drain is therefore seen by exactly the one frame that follows it and is cleared
// after that frame. The picture reaches the window only when the tail task posts an expose
// event, so an unchanged screen costs no copy.
//
// Start-up is silent unless TIRNEL_LOG asks for the reasons (see startup_log.h). Full screen
// is sdl12-compat's: the 640x480 picture scaled to the desktop with its aspect kept. Changing
// the mode leaves the new window black and, on a real X server, queues pointer motions of its
// own; so after a change the picture is shown again at once, and those motions are not taken
// as the reader's.
//
// A game with the window scale comfort shows the picture at 2 or 3 times its size in a
// window of that size, each pixel a block (window_scale.h); pointer positions are mapped back
// to the picture before they are translated, and a scale asked for during a frame is set
// right after it, as a mode change like the full-screen toggle, with the window kept round its
// centre and on the screen.
//
// Between passes the loop sleeps. Where it can wait on the window system's connection it
// sleeps only as long as no frame has work: an idle reader costs a pass a second, not 200.
// A stop signal only raises a flag and writes to the wake pipe; the loop looks at the flag
// before and after every frame and ends as for the close button, global save and all.
//
// The program holds the working folder's lock (folder_lock.h) from before start-up to the
// end, and a second play in the same folder ends at once with status 1. When the X server goes
// away, Xlib ends the process from inside a call; the program is told first and writes what
// the play keeps (lasting_writes.h), within a bound, before it ends with status 1.
#include "core/program.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>

#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/engine_random.h"
#include "core/folder_lock.h"
#include "core/input.h"
#include "core/lasting_writes.h"
#include "core/scheduler.h"
#include "core/startup_log.h"
#include "core/wake_signal.h"
#include "core/window_scale.h"
#include "core/x11_window.h"

namespace {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr Uint32 kAltMask = KMOD_LALT | KMOD_RALT;
constexpr int kFrameDelayMs = 5;
// The longest sleep even when nothing is due: SDL does some of its own work only when the
// queue is pumped (keeping the screen saver off, for one), and a pass a second costs nothing.
constexpr int kLongestWaitMs = 1000;

SDL_Surface* display = nullptr;
int fullScreenOn = 0;
VideoModeFunction setVideoMode = SDL_SetVideoMode;
// The window system's connection, when the loop can wait on it; else -1.
int displayDescriptor = -1;
IdleWaitFunction idleWait = nullptr;
// For a while after a mode change the loop keeps its step instead of sleeping on the window's
// connection: the window manager and SDL bring the new window up in several rounds, and the
// expose that shows the picture again may follow one of them without a byte on the
// connection to wake the loop.
constexpr uint32_t kAwakeAfterModeChangeMs = 1000;
uint32_t awakeUntil = 0;
// The frames run since start-up, counted up to two.
int framesRun = 0;
// sdl12-compat shows a part of the window given to it within 15 ms of the last showing only
// at a later pump of the queue (the whole window at once); the loop then pumps once more by
// this time, so that the part is not left waiting for the next event. 0: nothing waits.
constexpr uint32_t kPartShownWithinMs = 16;
uint32_t partShownBy = 0;

volatile sig_atomic_t stopRequested = 0;
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previousActions[std::size(kStopSignals)];

// The pointer motions a mode change makes itself. SDL puts the pointer back at its place in
// the window, which has moved, and reports that place again at the picture's new scale, all
// before SDL_SetVideoMode returns; so every motion event in the rest of the drain that
// changed the mode is the change's own, not the reader's, and sets no code. The place of the
// last of them is kept, and later motion events that still report it (the window system
// telling of the new window late) set none either; the first motion elsewhere ends this.
struct ModeChangeMotion {
  bool armed;      // motion events at (x, y) set no code
  bool sameDrain;  // every motion event sets no code, until the drain ends
  int x;
  int y;
};
ModeChangeMotion modeChangeMotion = {false, false, 0, 0};

// How sdl12-compat presents the window, unless the user chose otherwise: SDL's software
// renderer on a plain X framebuffer. SDL's own default, the OpenGL renderer, and even the
// software renderer's check whether OpenGL is fast both load an OpenGL driver; where that
// driver is itself software (llvmpipe) it costs about 70 MB and a thread per core, for a
// window that shows 640x480 and changes only when the story moves on. The scaled full-screen
// picture is the same either way (see the README for the figures).
void chooseRenderingPath() {
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}

// Full screen keeps 640x480, which the display scales; a window has the scale asked for.
SDL_Surface* setWindowMode(int full) {
  int scale = full ? 1 : requestedWindowScale();
  SDL_Surface* surface =
      setVideoMode(kWindowWidth * scale, kWindowHeight * scale, 0, full ? SDL_FULLSCREEN : 0);
  if (surface) noteWindowScale(scale);
  return surface;
}

// Copies the layer manager's finished picture to the window: at an expose the tail posted
// for a change of one part of the picture (a blinking click mark, text appearing), that part
// alone, which spares copying and uploading the rest; else all of it.
void presentPicture(bool atExpose) {
  SDL_Rect area = {0, 0, 0, 0};
  bool partial = takeChangedScreenArea(&area) && atExpose && windowScale() == 1;
  auto* picture = static_cast<SDL_Surface*>(engineGet(EngineSlotScreen));
  if (!picture || !display) return;
  if (partial) {
    SDL_Rect to = area;
    SDL_UpperBlit(picture, &area, display, &to);
    SDL_UpdateRect(display, area.x, area.y, area.w, area.h);
    partShownBy = engineTicks() + kPartShownWithinMs;
    if (partShownBy == 0) partShownBy = 1;
    return;
  }
  if (windowScale() == 1 || copyScaled(picture, display, windowScale()) != 0) {
    SDL_UpperBlit(picture, nullptr, display, nullptr);
  }
  SDL_UpdateRect(display, 0, 0, 0, 0);
}

// What a successful mode change owes the reader. Without a window manager nobody makes the
// full-screen window cover the screen, so the engine does. sdl12-compat grabs the pointer in
// full screen, as SDL 1.2 did, but keeps the grab when the window comes back, which would
// trap the pointer inside it; a window never holds it. The new window starts black and the
// tail posts an expose event only when the picture changes, so the picture is shown at once.
void afterModeChange() {
  if (fullScreenOn) {
    coverScreenWithoutWindowManager();
  } else {
    SDL_WM_GrabInput(SDL_GRAB_OFF);
  }
  presentPicture(false);
  awakeUntil = engineTicks() + kAwakeAfterModeChangeMs;
  modeChangeMotion = {true, true, 0, 0};
  SDL_GetMouseState(&modeChangeMotion.x, &modeChangeMotion.y);
}

// Switches between window and full screen. When the new mode cannot be set, the old one is
// set again; when even that fails there is no window surface until a later toggle succeeds,
// and expose events show nothing meanwhile.
void toggleFullScreen() {
  int old = fullScreenOn;
  fullScreenOn = !old;
  // The window surface belongs to SDL; freeing it is a no-op that SDL 1.2 allows.
  SDL_FreeSurface(display);
  display = setWindowMode(fullScreenOn);
  if (!display) {
    fullScreenOn = old;
    display = setWindowMode(fullScreenOn);
  }
  if (display) afterModeChange();
}

// Sets the window to the scale the scenario asked for; when that mode cannot be set, the old
// scale is asked for and set again. SDL grows or shrinks the window from its top-left corner;
// it is moved back round its old centre and inside the screen's usable area.
void applyWindowScale() {
  int old = windowScale();
  WindowPlace place = currentWindowPlace();
  SDL_FreeSurface(display);
  display = setWindowMode(0);
  if (!display) {
    requestWindowScale(old);
    display = setWindowMode(0);
  }
  if (!display) return;
  keepWindowPlace(place, display->w, display->h);
  afterModeChange();
}

// Alt counts as held when it is held now or was held when the key went down. The events one
// pump reads are all handled with the modifiers as the last of them left them, so a quick
// Alt+Return whose four key events come in one batch (a slow mode change queues several)
// would otherwise find Alt released already, and be taken for a plain Return.
//
// The two chords are the window's own business, never a reading step: they give no input
// code, so a reader who switches to full screen neither reads on nor takes the highlighted
// choice, and the code of an earlier event of the same drain stays as it was.
void handleKeyDown(const SDL_keysym& key) {
  int sym = key.sym;
  bool alt = ((SDL_GetModState() | key.mod) & kAltMask) != 0;
  if (!alt || (sym != SDLK_F4 && sym != SDLK_RETURN)) translateKey(sym);
  if (!alt) return;
  if (sym == SDLK_F4) {
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  } else if (sym == SDLK_RETURN) {
    toggleFullScreen();
  }
}

void handleButtonDown(const SDL_MouseButtonEvent& button) {
  int x = pictureCoordinate(button.x);
  int y = pictureCoordinate(button.y);
  if (button.button == SDL_BUTTON_LEFT) {
    translatePointer(InputClick, x, y);
  } else if (button.button == SDL_BUTTON_RIGHT) {
    translatePointer(InputRightClick, x, y);
  } else {
    translateButton(button.button, x, y);
  }
}

void handleMotion(const SDL_MouseMotionEvent& motion) {
  ModeChangeMotion& change = modeChangeMotion;
  if (change.sameDrain) {
    change.x = motion.x;
    change.y = motion.y;
    return;
  }
  if (change.armed) {
    if (motion.x == change.x && motion.y == change.y) return;
    change.armed = false;
  }
  translatePointer(InputPointerMove, pictureCoordinate(motion.x), pictureCoordinate(motion.y));
}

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
  displayDescriptor = -1;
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
  displayDescriptor = displayConnection();
  if (displayDescriptor >= 0) (void)openWakeSignal();
}

void noteStopSignal(int) {
  stopRequested = 1;
  wakeMainLoop();
}

// SA_RESTART keeps the reads of other threads going; the wake pipe ends the loop's wait.
// SA_RESETHAND lets a second signal end the process the default way, should shutdown hang.
// A signal ignored when the program starts (SIGHUP under nohup, SIGINT in a shell's background
// job) stays ignored, as whoever started the program asked.
void catchStopSignals() {
  stopRequested = 0;
  struct sigaction action = {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], nullptr, &previousActions[i]);
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
}

void restoreStopSignals() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], &previousActions[i], nullptr);
  }
}

bool eventsWaiting() {
  SDL_Event event;
  return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0;
}

// SDL makes the repeats of a held key only as the queue is pumped, and a held Shift reads on
// frame by frame, so while a key is held the loop keeps its step. The lock keys stay down
// while their lock is on and do not count.
bool keyHeld() {
  if (SDL_GetModState() & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_META)) return true;
  int count = 0;
  const Uint8* keys = SDL_GetKeyState(&count);
  for (int key = 0; keys && key < count; ++key) {
    if (keys[key] && key != SDLK_NUMLOCK && key != SDLK_CAPSLOCK && key != SDLK_SCROLLOCK) {
      return true;
    }
  }
  return false;
}

// How long the loop may sleep before its next pass, in milliseconds: 0 when something is due
// (the loop then keeps its 5 ms step), else until the next due time, at most kLongestWaitMs.
int idleMilliseconds() {
  if (keyHeld()) return 0;
  uint32_t now = engineTicks();
  if (awakeUntil != 0 && static_cast<int32_t>(awakeUntil - now) > 0) return 0;
  uint32_t due = nextFrameDue();
  uint32_t longest = kLongestWaitMs;
  if (partShownBy != 0) {
    int32_t left = static_cast<int32_t>(partShownBy - now);
    if (left > 0) {
      longest = std::min<uint32_t>(longest, static_cast<uint32_t>(left));
    } else {
      partShownBy = 0;  // this pass's pump has shown it
    }
  }
  if (due == kNeverTicks) return static_cast<int>(longest);
  if (due <= now) return 0;
  return static_cast<int>(std::min<uint32_t>(due - now, longest));
}

// The fixed step: 5 ms, or the test's stand-in for it.
void sleepOneStep() {
  if (idleWait) {
    idleWait(kFrameDelayMs);
  } else {
    SDL_Delay(kFrameDelayMs);
  }
}

// The sleep between two passes (see mainLoopStep in program.h). Events SDL has already read
// from the connection do not show on it, so the queue is pumped and looked at first; the
// expose event the tail just posted is one of them. While a frame is due the loop keeps its
// step even then: the dimmed menu posts an expose every frame, and would otherwise never let
// the loop sleep.
void sleepBeforeNextPass() {
  if (!idleWait && (displayDescriptor < 0 || fakeClockOn())) {
    SDL_Delay(kFrameDelayMs);
    return;
  }
  // The first frame shows nothing (the tail only installs its presenter; the scenario's first
  // picture is composed by the second frame), so a sleep after it would only keep the reader
  // waiting for that picture.
  if (framesRun == 1) return;
  int idle = idleMilliseconds();
  if (idle == 0) {
    sleepOneStep();
    return;
  }
  SDL_PumpEvents();
  if (eventsWaiting()) return;
  if (idleWait) {
    idleWait(idle);
  } else {
    waitForWake(displayDescriptor, idle);
  }
}

// How long the end after a lost display may take to write what the play keeps; a disk that
// hangs must not keep a play without a window running on.
constexpr unsigned kLostDisplayEndSeconds = 10;

void endAtOnce(int) { _exit(1); }

// The window system went away: nothing of SDL can be closed any more, since every step of
// that talks to the lost server. What the play keeps is written, within the bound, and the
// process ends with status 1.
void endWithoutDisplay() {
  struct sigaction action = {};
  action.sa_handler = endAtOnce;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(kLostDisplayEndSeconds);
  tellReader("the display was lost", "the connection to the X server ended");
  writeWhatOutlivesThePlay();
  unlockWorkingFolder();
  std::fflush(nullptr);
  _exit(1);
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
  chooseRenderingPath();
  if (startSdl() != 0) return 1;
  if (startLibrary(libraryWithSdl(), false) != 0) return 1;
  noteSdlStarted();
  SDL_EnableKeyRepeat(200, 200);
  fullScreenOn = 0;
  awakeUntil = 0;
  framesRun = 0;
  partShownBy = 0;
  modeChangeMotion = {false, false, 0, 0};
  resetWindowScale();
  noteDesktopSize();
  display = setWindowMode(0);
  if (!display) return failStartup("cannot open the 640x480 window", SDL_GetError(), true);
  SDL_WM_SetCaption(" - Tirnel", nullptr);
  findWhatToWaitOn();
  catchLostDisplay(endWithoutDisplay);
  if (startLibrary(libraryWithWindow(), true) != 0) return 1;
  initScheduler();
  seedRandom();
  return 0;
}

int mainLoopStep() {
  bool eventsSeen = false;
  SDL_Event event;
  while (!stopRequested && SDL_PollEvent(&event)) {
    if (dispatchEvent(event)) return 1;
    eventsSeen = true;
  }
  if (stopRequested) return 1;
  modeChangeMotion.sameDrain = false;
  runFrame();
  if (framesRun < 2) ++framesRun;
  if (!fullScreenOn && requestedWindowScale() != windowScale()) applyWindowScale();
  if (eventsSeen) clearInput();
  if (engineAbsent() || stopRequested) return 1;
  sleepBeforeNextPass();
  return 0;
}

void shutdownEngine() {
  endAllTasks();
  // The window surface belongs to SDL; freeing it is a no-op that SDL 1.2 allows.
  SDL_FreeSurface(display);
  display = nullptr;
  displayDescriptor = -1;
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

int dispatchEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      handleKeyDown(event.key.keysym);
      break;
    case SDL_MOUSEMOTION:
      handleMotion(event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
      handleButtonDown(event.button);
      break;
    case SDL_QUIT:
      return 1;
    case SDL_VIDEOEXPOSE:
      presentPicture(true);
      break;
    default:
      break;
  }
  return 0;
}

SDL_Surface* displaySurface() { return display; }
int fullScreen() { return fullScreenOn; }

void setVideoModeFunction(VideoModeFunction setMode) {
  setVideoMode = setMode ? setMode : SDL_SetVideoMode;
}

void setSeedFunction(SeedFunction seed) { seedFunction = seed ? seed : clockSeed; }

void setIdleWaitFunction(IdleWaitFunction wait) { idleWait = wait; }
