// Alt+Return and Alt+F4 as the main loop handles them when the events of one pump come in a
// batch: by the time a key's event is handled the modifiers may have been released already,
// and the key still counts with the Alt it was pressed with. A chord is the window's own
// business and gives no input code, so it never reads on or takes a choice.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include "core/input.h"
#include "core/program.h"
#include "core/scheduler.h"

namespace {

SDL_Event keyDown(int sym, int mod) {
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = static_cast<SDLKey>(sym);
  event.key.keysym.mod = static_cast<SDLMod>(mod);
  return event;
}

bool quitQueued() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) return true;
  }
  return false;
}

TEST(ProgramKeys, AltCountsAsTheKeyWasPressedWithItOrAsItIsHeldNow) {
  const struct {
    const char* what;
    int sym;
    int pressedWith;  // the event's own modifiers
    int heldNow;      // the modifiers when the event is handled
    bool acts;
  } cases[] = {
      {"Alt+Return, Alt released since", SDLK_RETURN, KMOD_LALT, KMOD_NONE, true},
      {"Alt+Return, Alt still held", SDLK_RETURN, KMOD_RALT, KMOD_RALT, true},
      {"Return, Alt pressed since", SDLK_RETURN, KMOD_NONE, KMOD_LALT, true},
      {"Return alone", SDLK_RETURN, KMOD_NONE, KMOD_NONE, false},
      {"Ctrl+Return", SDLK_RETURN, KMOD_LCTRL, KMOD_NONE, false},
      {"Alt+F4, Alt released since", SDLK_F4, KMOD_LALT, KMOD_NONE, true},
      {"F4 alone", SDLK_F4, KMOD_NONE, KMOD_NONE, false},
  };
  setBuiltInOperations(nullptr, nullptr);
  ASSERT_EQ(startEngine(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int fullBefore = fullScreen();
    // A motion earlier in the same drain: a chord leaves its code, a plain Return replaces it.
    translatePointer(InputPointerMove, 1, 1);
    SDL_SetModState(static_cast<SDLMod>(c.heldNow));
    EXPECT_EQ(dispatchEvent(keyDown(c.sym, c.pressedWith)), 0);
    SDL_SetModState(KMOD_NONE);
    int expectedCode = c.acts ? InputPointerMove : (c.sym == SDLK_RETURN ? InputDecide
                                                                            : InputPointerMove);
    EXPECT_EQ(currentInput(), expectedCode);
    clearInput();
    bool toggled = fullScreen() != fullBefore;
    EXPECT_EQ(toggled, c.sym == SDLK_RETURN && c.acts);
    EXPECT_EQ(quitQueued(), c.sym == SDLK_F4 && c.acts);
  }
  shutdownEngine();
}

}  // namespace
