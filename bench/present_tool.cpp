// Presents a test picture through the engine's own window and its own expose path, so the ways
// of presenting can be compared from outside (bench/measure_rendering.sh): it draws a pattern
// of fine lines, checkers and colour ramps into the layer manager's finished picture, shows it
// a number of times, prints the CPU and wall time per showing, and then runs the engine's main
// loop, showing the picture again every 100 ms, until the window is closed, so that a
// screenshot can be taken after the window has been resized.
// Usage: present_tool [fullscreen] [COPIES]
#include <SDL/SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine_context.h"
#include "core/program.h"

namespace {

double cpuSeconds() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void fillRect(SDL_Surface* surface, int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
  SDL_Rect rect = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                   static_cast<Uint16>(h)};
  SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, r, g, b));
}

// One-pixel lines and checkers show how scaling treats fine detail; the ramps show banding.
void drawPattern(SDL_Surface* surface) {
  fillRect(surface, 0, 0, 640, 480, 255, 255, 255);
  for (int x = 0; x < 320; x += 2) fillRect(surface, x, 0, 1, 160, 0, 0, 0);
  for (int y = 0; y < 160; y += 2) fillRect(surface, 320, y, 320, 1, 0, 0, 0);
  for (int y = 160; y < 320; ++y) {
    for (int x = (y % 2); x < 320; x += 2) fillRect(surface, x, y, 1, 1, 0, 0, 0);
  }
  for (int x = 320; x < 640; ++x) {
    auto level = static_cast<Uint8>((x - 320) * 255 / 319);
    fillRect(surface, x, 160, 1, 80, level, 0, 255 - level);
    fillRect(surface, x, 240, 1, 80, level, level, level);
  }
  for (int i = 0; i < 16; ++i) fillRect(surface, 20 + i * 38, 340, 30, 120, 16 * i, 128, 255);
}

void toggleFullScreenLikeTheReader() {
  SDL_SetModState(KMOD_LALT);
  SDL_Event key = {};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_RETURN;
  dispatchEvent(key);
  SDL_SetModState(KMOD_NONE);
}

}  // namespace

int main(int argc, char** argv) {
  bool full = false;
  int copies = 200;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "fullscreen") == 0) {
      full = true;
    } else {
      copies = std::atoi(argv[i]);
    }
  }
  if (startEngine() != 0) return 1;
  if (full) toggleFullScreenLikeTheReader();
  auto* picture = static_cast<SDL_Surface*>(engineGet(EngineSlotScreen));
  SDL_Surface* window = displaySurface();
  if (!picture || !window) return 1;
  drawPattern(picture);

  SDL_Event expose = {};
  expose.type = SDL_VIDEOEXPOSE;
  double cpuStart = cpuSeconds();
  auto wallStart = std::chrono::steady_clock::now();
  for (int i = 0; i < copies; ++i) {
    fillRect(picture, 639, 479, 1, 1, static_cast<Uint8>(i), 255, 255);
    dispatchEvent(expose);
  }
  double cpu = cpuSeconds() - cpuStart;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  if (copies > 0) {
    std::printf("%s: %.2f ms CPU, %.2f ms wall per picture shown (%d shown)\n",
                full ? "full screen" : "window", 1000 * cpu / copies, 1000 * wall / copies, copies);
    std::fflush(stdout);
  }
  for (int step = 0; mainLoopStep() == 0; ++step) {
    if (step % 20 == 0) SDL_PushEvent(&expose);
  }
  shutdownEngine();
  return 0;
}
