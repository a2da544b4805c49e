// One pass of the main loop and the events it hands on. A stop signal (stop_signals.h) is looked
// at before every event and after the frame, so that the loop ends within a frame of it.
#include "core/main_loop.h"

#include "core/engine_context.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "core/stop_signals.h"
#include "core/window_scale.h"

namespace {

constexpr Uint32 kAltMask = KMOD_LALT | KMOD_RALT;

MainLoop loop = {
    nullptr, 0, SDL_SetVideoMode, {-1, 0, 0, 0, nullptr}, {false, false, 0, 0}, nullptr, nullptr,
    false,   -1};

// A request to quit: the registered handler may take it, otherwise the loop ends.
int quitRequested() {
  if (loop.quitHandler && loop.quitHandler(loop.quitData)) return 0;
  return 1;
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
    toggleFullScreen(&loop);
  }
}

// Pointer positions are mapped back to the picture before they are translated.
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
  if (isModeChangeMotion(&loop.modeChangeMotion, motion.x, motion.y)) return;
  translatePointer(InputPointerMove, pictureCoordinate(motion.x), pictureCoordinate(motion.y));
}

// A mode asked for during the frame is set after it, as the toggle would set it.
void applyFullScreenAsked() {
  int asked = loop.fullScreenAsked;
  loop.fullScreenAsked = -1;
  if (asked >= 0 && asked != loop.fullScreenOn) toggleFullScreen(&loop);
}

}  // namespace

MainLoop* mainLoop() { return &loop; }

void resetMainLoop(MainLoop* reset) {
  reset->fullScreenOn = 0;
  reset->fullScreenAsked = -1;
  resetLoopSleep(&reset->sleep);
  clearModeChangeMotion(&reset->modeChangeMotion);
  reset->endRequested = false;
}

void setQuitRequestHandler(QuitRequestHandler handler, void* data) {
  loop.quitHandler = handler;
  loop.quitData = handler ? data : nullptr;
}

void requestProgramEnd() { loop.endRequested = true; }

int mainLoopStep() {
  bool eventsSeen = false;
  SDL_Event event;
  while (!stopRequested() && SDL_PollEvent(&event)) {
    if (dispatchEvent(event)) return 1;
    eventsSeen = true;
  }
  if (stopRequested()) return 1;
  endModeChangeDrain(&loop.modeChangeMotion);
  runFrame();
  noteFrameRun(&loop.sleep);
  applyFullScreenAsked();
  if (!loop.fullScreenOn && requestedWindowScale() != windowScale()) applyWindowScale(&loop);
  if (eventsSeen) clearInput();
  if (engineAbsent() || stopRequested() || loop.endRequested) return 1;
  sleepBeforeNextPass(&loop.sleep);
  return 0;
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
      return quitRequested();
    case SDL_VIDEOEXPOSE:
      presentPicture(&loop, true);
      break;
    default:
      break;
  }
  return 0;
}

SDL_Surface* displaySurface() { return loop.display; }
int fullScreen() { return loop.fullScreenOn; }

void requestFullScreen(bool on) { loop.fullScreenAsked = on ? 1 : 0; }
