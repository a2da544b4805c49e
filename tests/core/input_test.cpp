#include "core/input.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

namespace {

// The modifier state lives in SDL's keyboard, which needs the video subsystem.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    resetInput();
  }
  void TearDown() override {
    SDL_SetModState(KMOD_NONE);
    resetInput();
    SDL_Quit();
  }
};

// A code no key gives, so that "unchanged" is visible.
constexpr int kEarlier = 42;

struct KeyCase {
  int sym;
  int mod;
  int expected;  // kEarlier: the code of the earlier event stays
};

const KeyCase kKeyCases[] = {
    {SDLK_RETURN, KMOD_NONE, InputDecide},
    {SDLK_RETURN, KMOD_LCTRL, InputDecide},
    {SDLK_KP_ENTER, KMOD_NONE, InputDecide},
    {SDLK_KP_ENTER, KMOD_RCTRL, InputDecide},
    {SDLK_ESCAPE, KMOD_NONE, InputCancel},
    {SDLK_ESCAPE, KMOD_LCTRL, InputCancel},
    {SDLK_SPACE, KMOD_NONE, InputAdvance},
    {SDLK_SPACE, KMOD_LCTRL, InputAdvance},
    {SDLK_UP, KMOD_NONE, InputUp},
    {SDLK_DOWN, KMOD_NONE, InputDown},
    {SDLK_RIGHT, KMOD_NONE, InputRight},
    {SDLK_LEFT, KMOD_NONE, InputLeft},
    {SDLK_LEFT, KMOD_RCTRL, InputLeft},
    // The Emacs keys: nothing without Ctrl, movement with either Ctrl key, either case.
    {'p', KMOD_NONE, kEarlier},
    {'P', KMOD_NONE, kEarlier},
    {'p', KMOD_LCTRL, InputUp},
    {'P', KMOD_RCTRL, InputUp},
    {'n', KMOD_NONE, kEarlier},
    {'n', KMOD_LCTRL, InputDown},
    {'N', KMOD_LCTRL, InputDown},
    {'f', KMOD_NONE, kEarlier},
    {'f', KMOD_LCTRL, InputRight},
    {'F', KMOD_RCTRL, InputRight},
    {'b', KMOD_NONE, kEarlier},
    {'B', KMOD_NONE, kEarlier},
    {'b', KMOD_LCTRL, InputLeft},
    {'B', KMOD_LCTRL, InputLeft},
    {'m', KMOD_NONE, kEarlier},
    {'m', KMOD_RCTRL, InputDecide},
    {'M', KMOD_LCTRL, InputDecide},
    {'[', KMOD_NONE, kEarlier},
    {'[', KMOD_LCTRL, InputCancel},
    // Characters: upper-case symbols fold to lower case; Ctrl and Shift change nothing.
    {'a', KMOD_NONE, 'a'},
    {'a', KMOD_LSHIFT, 'a'},
    {'A', KMOD_NONE, 'a'},
    {'a', KMOD_LCTRL, 'a'},
    {'Z', KMOD_NONE, 'z'},
    {'z', KMOD_NONE, 'z'},
    {'!', KMOD_NONE, '!'},
    {'0', KMOD_NONE, '0'},
    {'@', KMOD_NONE, '@'},
    {'\\', KMOD_NONE, '\\'},
    {']', KMOD_LCTRL, ']'},
    {'~', KMOD_NONE, '~'},
    // Every other symbol leaves the code alone.
    {SDLK_F1, KMOD_NONE, kEarlier},
    {SDLK_F4, KMOD_LALT, kEarlier},
    {SDLK_LSHIFT, KMOD_LSHIFT, kEarlier},
    {SDLK_LCTRL, KMOD_LCTRL, kEarlier},
    {SDLK_BACKSPACE, KMOD_NONE, kEarlier},
    {SDLK_TAB, KMOD_NONE, kEarlier},
    {0, KMOD_NONE, kEarlier},
    {SDLK_DELETE, KMOD_NONE, kEarlier},
    {SDLK_KP0, KMOD_NONE, kEarlier},
    {SDLK_WORLD_0, KMOD_NONE, kEarlier},
};

TEST_F(InputTest, KeyTable) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(::testing::Message() << "sym " << c.sym << " mod " << c.mod);
    SDL_SetModState(static_cast<SDLMod>(c.mod));
    // Any earlier event of the drain stands for kEarlier; a character key sets it directly.
    translateKey(kEarlier);
    ASSERT_EQ(currentInput(), kEarlier);
    translateKey(c.sym);
    EXPECT_EQ(currentInput(), c.expected);
  }
}

struct PointerCase {
  int code;
  int mod;
  int expected;
  bool moves;
};

const PointerCase kPointerCases[] = {
    {InputClick, KMOD_NONE, InputClick, true},
    {InputClick, KMOD_LCTRL, InputCancel, true},  // Ctrl+click cancels yet moves the pointer
    {InputClick, KMOD_RCTRL, InputCancel, true},
    {InputClick, KMOD_LSHIFT | KMOD_LALT, InputClick, true},
    {InputRightClick, KMOD_NONE, InputRightClick, true},
    {InputRightClick, KMOD_LCTRL | KMOD_LSHIFT, InputRightClick, true},
    {InputPointerMove, KMOD_NONE, InputPointerMove, true},
    {InputPointerMove, KMOD_RCTRL, InputPointerMove, true},
    {0, KMOD_NONE, InputNone, false},
    {1, KMOD_NONE, InputNone, false},
    {7, KMOD_LCTRL, InputNone, false},
    {10, KMOD_NONE, InputNone, false},
};

TEST_F(InputTest, PointerTable) {
  for (const PointerCase& c : kPointerCases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " mod " << c.mod);
    SDL_SetModState(KMOD_NONE);
    translatePointer(InputPointerMove, 5, 6);
    translateKey(SDLK_SPACE);
    SDL_SetModState(static_cast<SDLMod>(c.mod));
    translatePointer(c.code, 300, 200);
    EXPECT_EQ(currentInput(), c.expected);
    EXPECT_EQ(pointerX(), c.moves ? 300 : 5);
    EXPECT_EQ(pointerY(), c.moves ? 200 : 6);
  }
}

TEST_F(InputTest, ClearingKeepsThePointerPosition) {
  translatePointer(InputClick, 17, 23);
  clearInput();
  EXPECT_EQ(currentInput(), InputNone);
  EXPECT_EQ(pointerX(), 17);
  EXPECT_EQ(pointerY(), 23);
  // A key after a motion replaces the motion's code; the position stays.
  translatePointer(InputPointerMove, 1, 2);
  translateKey(SDLK_ESCAPE);
  EXPECT_EQ(currentInput(), InputCancel);
  EXPECT_EQ(pointerX(), 1);
}

}  // namespace
