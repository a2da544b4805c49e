// The comfort keys and buttons: each gives its code only while its group is switched on, and
// otherwise leaves the code and the pointer exactly as they were.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include "player/comfort_keys.h"

namespace {

class ComfortInput : public ::testing::Test {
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

// The code an earlier event of the same drain left (Space).
constexpr int kEarlier = InputAdvance;

struct ComfortKeyCase {
  int sym;
  int group;
  int code;
};

const ComfortKeyCase kKeys[] = {
    {SDLK_PAGEUP, ComfortKeysBacklog, InputPageUp},
    {SDLK_PAGEDOWN, ComfortKeysBacklog, InputPageDown},
    {SDLK_F5, ComfortKeysQuickSave, InputQuickSave},
    {SDLK_F9, ComfortKeysQuickSave, InputQuickLoad},
    {SDLK_F10, ComfortKeysScale, InputWindowScale},
    {SDLK_KP_MINUS, ComfortKeysSpeed, InputSlower},
    {SDLK_KP_PLUS, ComfortKeysSpeed, InputFaster},
};

TEST_F(ComfortInput, AComfortKeyGivesItsCodeOnlyWhileItsGroupIsOn) {
  const int all = ComfortKeysBacklog | ComfortKeysHide | ComfortKeysQuickSave | ComfortKeysScale |
                  ComfortKeysSpeed;
  for (const ComfortKeyCase& key : kKeys) {
    for (int groups : {int{ComfortKeysNone}, all & ~key.group, key.group}) {
      setComfortKeys(groups);
      translateKey(SDLK_SPACE);
      translateKey(key.sym);
      EXPECT_EQ(currentInput(), groups == key.group ? key.code : kEarlier)
          << "key " << key.sym << " with groups " << groups;
    }
  }
}

TEST_F(ComfortInput, TheOtherButtonsGiveTheirCodesAndPositionOnlyWhileTheirGroupIsOn) {
  struct Case {
    int button;
    int group;
    int code;
  };
  const Case cases[] = {
      {SDL_BUTTON_MIDDLE, ComfortKeysHide, InputMiddleClick},
      {SDL_BUTTON_WHEELUP, ComfortKeysBacklog, InputWheelUp},
      {SDL_BUTTON_WHEELDOWN, ComfortKeysBacklog, InputWheelDown},
  };
  for (const Case& c : cases) {
    resetInput();
    translatePointer(InputPointerMove, 7, 9);
    translateKey(SDLK_SPACE);
    translateButton(c.button, 300, 200);
    EXPECT_EQ(currentInput(), kEarlier) << c.button;
    EXPECT_EQ(pointerX(), 7);
    EXPECT_EQ(pointerY(), 9);
    setComfortKeys(c.group);
    translateButton(c.button, 300, 200);
    EXPECT_EQ(currentInput(), c.code) << c.button;
    EXPECT_EQ(pointerX(), 300);
    EXPECT_EQ(pointerY(), 200);
  }
  // Buttons beyond the wheel give nothing even with every group on.
  setComfortKeys(~0);
  translateKey(SDLK_SPACE);
  translateButton(6, 1, 1);
  EXPECT_EQ(currentInput(), kEarlier);
}

// The letters and signs the comforts answer keep their character codes, with or without a group.
TEST_F(ComfortInput, TheComfortLettersAreTheirCharacterCodes) {
  for (int groups : {int{ComfortKeysNone}, ~0}) {
    setComfortKeys(groups);
    for (int sym : {'a', 'h', '-', '='}) {
      translateKey(sym);
      EXPECT_EQ(currentInput(), sym);
    }
  }
  EXPECT_EQ(InputAuto, 'a');
  EXPECT_EQ(InputHide, 'h');
}

TEST_F(ComfortInput, ControlHeldReadsEitherCtrlKey) {
  EXPECT_FALSE(controlHeld());
  SDL_SetModState(KMOD_LCTRL);
  EXPECT_TRUE(controlHeld());
  SDL_SetModState(KMOD_RCTRL);
  EXPECT_TRUE(controlHeld());
  SDL_SetModState(KMOD_LSHIFT);
  EXPECT_FALSE(controlHeld());
}

}  // namespace
