// The reference for the engine's start-up: a bare SDL 1.2 program that brings up the same
// libraries (video and audio, the font library opening the same face, the 640x480 window and
// the audio device) and shows one frame, printing the milliseconds from process start.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <SDL/SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "presentation/font_path.h"

namespace {

double processMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  double launched = argc > 1 ? std::atof(argv[1]) : processMilliseconds();
  // The same presentation path as the engine's default.
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return 1;
  SDL_Surface* window = SDL_SetVideoMode(640, 480, 0, 0);
  if (!window || Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096) != 0) return 1;
  char path[1024];
  int face = 0;
  TTF_Font* font =
      findFontPath(path, sizeof path, &face) ? TTF_OpenFontIndex(path, 20, face) : nullptr;
  SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 40, 40, 90));
  SDL_UpdateRect(window, 0, 0, 0, 0);
  std::printf("%.1f\n", processMilliseconds() - launched);
  if (font) TTF_CloseFont(font);
  Mix_CloseAudio();
  TTF_Quit();
  SDL_Quit();
  return 0;
}
