// The program: start-up, the main loop and shutdown. The main loop is the only reader of the
// SDL event queue. It drains the queue completely, turning keys and mouse events into the
// current input code, and only when the queue is empty runs one scheduler frame; the code set
// by one drain is therefore seen by exactly the one frame that follows it and is cleared
// after that frame. The picture reaches the window only when the tail task posts an expose
// event, so an unchanged screen costs no copy.
//
// Start-up is silent unless TIRNEL_LOG asks for the reasons (see startup_log.h).
#include "core/program.h"

#include <SDL/SDL_mixer.h>
#include <SDL/SDL_ttf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/engine_context.h"
#include "core/engine_random.h"
#include "core/input.h"
#include "core/scheduler.h"
#include "core/startup_log.h"
#include "presentation/font_path.h"
#include "presentation/layer_manager.h"

namespace {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr Uint32 kAltMask = KMOD_LALT | KMOD_RALT;
constexpr int kFrameDelayMs = 5;

SDL_Surface* display = nullptr;
int fullScreenOn = 0;
VideoModeFunction setVideoMode = SDL_SetVideoMode;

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

SDL_Surface* setWindowMode(int full) {
  return setVideoMode(kWindowWidth, kWindowHeight, 0, full ? SDL_FULLSCREEN : 0);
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
  if (display) return;
  fullScreenOn = old;
  display = setWindowMode(fullScreenOn);
}

void handleKeyDown(int sym) {
  translateKey(sym);
  if (!(SDL_GetModState() & kAltMask)) return;
  if (sym == SDLK_F4) {
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  } else if (sym == SDLK_RETURN) {
    toggleFullScreen();
  }
}

void handleButtonDown(const SDL_MouseButtonEvent& button) {
  if (button.button == SDL_BUTTON_LEFT) {
    translatePointer(InputClick, button.x, button.y);
  } else if (button.button == SDL_BUTTON_RIGHT) {
    translatePointer(InputRightClick, button.x, button.y);
  }
}

// Copies the layer manager's finished picture to the window.
void presentPicture() {
  auto* picture = static_cast<SDL_Surface*>(engineGet(EngineSlotScreen));
  if (!picture || !display) return;
  SDL_UpperBlit(picture, nullptr, display, nullptr);
  SDL_UpdateRect(display, 0, 0, 0, 0);
}

// The seed is the product of two readings of the clock in seconds, wrapped to 32 bits.
void seedRandom() {
  auto first = static_cast<uint32_t>(time(nullptr));
  auto second = static_cast<uint32_t>(time(nullptr));
  seedEngineRandom(first * second);
}

// Without a face the engine still runs, but shows no text at all; the log says why. The
// layer manager opened the font last while it was made, so SDL's error text is still that of
// the failed open.
void reportMissingFont() {
  auto* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  if (!startupLogOn() || !manager || manager->font) return;
  char reason[512];
  std::snprintf(reason, sizeof reason, "%s", TTF_GetError());
  char path[4096];
  int faceIndex = 0;
  if (!findFontPath(path, sizeof path, &faceIndex)) {
    logStartupFailure("no font for the text, which stays hidden",
                      "TIRNEL_FONT names no readable file and fontconfig finds no serif face");
    return;
  }
  char step[4200];
  std::snprintf(step, sizeof step, "cannot open the font %s, so the text stays hidden", path);
  logStartupFailure(step, reason);
}

// Ends a start-up that failed at the named step: the reason goes to the log, and the
// libraries brought up so far are closed again.
int failStartup(const char* step, const char* reason, bool fontsUp) {
  logStartupFailure(step, reason);
  if (fontsUp) TTF_Quit();
  SDL_Quit();
  return 1;
}

}  // namespace

// Video and audio are brought up one after the other rather than in one SDL_Init call, so
// that a missing sound driver is reported as the audio step, not as SDL as a whole.
int startEngine() {
  chooseRenderingPath();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return failStartup("cannot open the display", SDL_GetError(), false);
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return failStartup("cannot open the audio device", SDL_GetError(), false);
  }
  if (TTF_Init() != 0) return failStartup("cannot start the font library", TTF_GetError(), false);
  SDL_EnableKeyRepeat(200, 200);
  fullScreenOn = 0;
  display = setWindowMode(0);
  if (!display) return failStartup("cannot open the 640x480 window", SDL_GetError(), true);
  SDL_WM_SetCaption(" - Tirnel", nullptr);
  if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096) != 0) {
    return failStartup("cannot open the audio device", Mix_GetError(), true);
  }
  initScheduler();
  reportMissingFont();
  seedRandom();
  return 0;
}

int mainLoopStep() {
  bool eventsSeen = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (dispatchEvent(event)) return 1;
    eventsSeen = true;
  }
  runFrame();
  if (eventsSeen) clearInput();
  if (engineAbsent()) return 1;
  SDL_Delay(kFrameDelayMs);
  return 0;
}

void shutdownEngine() {
  endAllTasks();
  Mix_CloseAudio();
  SDL_FreeSurface(display);
  display = nullptr;
  TTF_Quit();
  SDL_Quit();
}

int runProgram() {
  if (startEngine() != 0) return 1;
  while (mainLoopStep() == 0) {
  }
  shutdownEngine();
  return 0;
}

int dispatchEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      handleKeyDown(event.key.keysym.sym);
      break;
    case SDL_MOUSEMOTION:
      translatePointer(InputPointerMove, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      handleButtonDown(event.button);
      break;
    case SDL_QUIT:
      return 1;
    case SDL_VIDEOEXPOSE:
      presentPicture();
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
