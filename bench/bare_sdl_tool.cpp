// The reference for the engine's start-up, idling and exit: a bare SDL 1.2 program that brings
// up the same libraries (video and audio, the font library opening the same face, the 640x480
// window and the audio device) and shows one frame.
//   bare_sdl_tool [LAUNCHED-MS]: prints the milliseconds from LAUNCHED-MS (the clock when the
//     process was started, CLOCK_REALTIME) to the first frame shown, and ends.
//   bare_sdl_tool idle [MUSIC-FILE]: plays the music in a loop, if given, and then waits for
//     the window to be closed (or Alt+F4) the way a plain SDL program does: poll the queue, then
//     SDL_Delay(10); closes the audio device before the window, as SDL programs usually do.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <SDL/SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "presentation/font_path.h"

namespace {

double processMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

bool closeAsked(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return true;
  return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F4 &&
         (SDL_GetModState() & (KMOD_LALT | KMOD_RALT)) != 0;
}

void idleUntilClosed() {
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (closeAsked(event)) return;
    }
    SDL_Delay(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool idle = argc > 1 && std::strcmp(argv[1], "idle") == 0;
  double launched = !idle && argc > 1 ? std::atof(argv[1]) : processMilliseconds();
  // The same presentation path as the engine's default.
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return 1;
  SDL_Surface* window = SDL_SetVideoMode(640, 480, 0, 0);
  if (!window || Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096) != 0) return 1;
  SDL_WM_SetCaption("bare SDL - Tirnel", nullptr);
  char path[1024];
  int face = 0;
  TTF_Font* font =
      findFontPath(path, sizeof path, &face) ? TTF_OpenFontIndex(path, 20, face) : nullptr;
  Mix_Music* music = idle && argc > 2 ? Mix_LoadMUS(argv[2]) : nullptr;
  if (music) Mix_PlayMusic(music, -1);
  SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 40, 40, 90));
  SDL_UpdateRect(window, 0, 0, 0, 0);
  if (idle) {
    idleUntilClosed();
  } else {
    std::printf("%.1f\n", processMilliseconds() - launched);
  }
  if (music) {
    Mix_HaltMusic();
    Mix_FreeMusic(music);
  }
  if (font) TTF_CloseFont(font);
  Mix_CloseAudio();
  TTF_Quit();
  SDL_Quit();
  return 0;
}
