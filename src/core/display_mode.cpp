// The modes of the window and the copy of the picture into it. A change of one part of the
// picture (a blinking click mark, text appearing) is copied alone, which spares copying and
// uploading the rest.
#include "core/display_mode.h"

#include "core/engine_context.h"
#include "core/main_loop.h"
#include "core/window_scale.h"
#include "core/window_system.h"

namespace {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;

// What a successful mode change owes the reader. Without a window manager nobody makes the
// full-screen window cover the screen, so the engine does. sdl12-compat grabs the pointer in
// full screen, as SDL 1.2 did, but keeps the grab when the window comes back, which would
// trap the pointer inside it; a window never holds it. The new window starts black and the
// tail posts an expose event only when the picture changes, so the picture is shown at once.
void afterModeChange(MainLoop* loop) {
  if (loop->fullScreenOn) {
    coverScreenWithoutWindowManager();
  } else {
    SDL_WM_GrabInput(SDL_GRAB_OFF);
  }
  presentPicture(loop, false);
  keepAwakeAfterModeChange(&loop->sleep);
  armModeChangeMotion(&loop->modeChangeMotion);
}

}  // namespace

void setVideoModeFunction(VideoModeFunction setMode) {
  mainLoop()->setVideoMode = setMode ? setMode : SDL_SetVideoMode;
}

// Full screen keeps 640x480, which the display scales; a window has the scale asked for.
SDL_Surface* setWindowMode(MainLoop* loop, int full) {
  int scale = full ? 1 : requestedWindowScale();
  SDL_Surface* surface =
      loop->setVideoMode(kWindowWidth * scale, kWindowHeight * scale, 0, full ? SDL_FULLSCREEN : 0);
  if (surface) noteWindowScale(scale);
  return surface;
}

void presentPicture(MainLoop* loop, bool atExpose) {
  SDL_Rect area = {0, 0, 0, 0};
  bool partial = takeChangedScreenArea(&area) && atExpose && windowScale() == 1;
  auto* picture = static_cast<SDL_Surface*>(engineGet(EngineSlotScreen));
  SDL_Surface* display = loop->display;
  if (!picture || !display) return;
  if (partial) {
    SDL_Rect to = area;
    SDL_UpperBlit(picture, &area, display, &to);
    SDL_UpdateRect(display, area.x, area.y, area.w, area.h);
    notePartShown(&loop->sleep);
    return;
  }
  if (windowScale() == 1 || copyScaled(picture, display, windowScale()) != 0) {
    SDL_UpperBlit(picture, nullptr, display, nullptr);
  }
  SDL_UpdateRect(display, 0, 0, 0, 0);
}

void toggleFullScreen(MainLoop* loop) {
  int old = loop->fullScreenOn;
  loop->fullScreenOn = !old;
  // The window surface belongs to SDL; freeing it is a no-op that SDL 1.2 allows.
  SDL_FreeSurface(loop->display);
  loop->display = setWindowMode(loop, loop->fullScreenOn);
  if (!loop->display) {
    loop->fullScreenOn = old;
    loop->display = setWindowMode(loop, loop->fullScreenOn);
  }
  if (loop->display) afterModeChange(loop);
}

// SDL grows or shrinks the window from its top-left corner; it is moved back round its old
// centre and inside the screen's usable area.
void applyWindowScale(MainLoop* loop) {
  int old = windowScale();
  WindowPlace place = currentWindowPlace();
  SDL_FreeSurface(loop->display);
  loop->display = setWindowMode(loop, 0);
  if (!loop->display) {
    requestWindowScale(old);
    loop->display = setWindowMode(loop, 0);
  }
  if (!loop->display) return;
  keepWindowPlace(place, loop->display->w, loop->display->h);
  afterModeChange(loop);
}
