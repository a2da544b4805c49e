// Starts the engine in the working directory exactly as the program does and stops as soon
// as the first picture has been copied to the window, printing the milliseconds from process
// start. Measured beside bare_sdl_tool, which brings up the same libraries and shows one frame.
#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/program.h"
#include "player/engine_wiring.h"

namespace {

double processMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

bool exposePending() {
  SDL_Event event;
  return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_VIDEOEXPOSEMASK) > 0;
}

// Handles the waiting events as the loop's drain does, up to the first expose, which copies
// the picture to the window. The loop's pass would go on to a frame and a sleep, which are no
// part of showing the first picture.
bool presentWaiting() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    dispatchEvent(event);
    if (event.type == SDL_VIDEOEXPOSE) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  double launched = argc > 1 ? std::atof(argv[1]) : processMilliseconds();
  wireEngine();
  if (startEngine() != 0) return 1;
  // The tail task posts an expose event for a new picture; the pass after it copies the
  // picture to the window.
  bool presented = false;
  for (int pass = 0; pass < 1000 && !presented; ++pass) {
    presented = exposePending() && presentWaiting();
    if (!presented && mainLoopStep() != 0) break;
  }
  double shown = processMilliseconds();
  shutdownEngine();
  double closed = processMilliseconds();
  // The first figure is compared with the bare program's; the second is the shutdown alone.
  std::printf("%.1f %.1f\n", shown - launched, closed - shown);
  return presented ? 0 : 1;
}
