// The main loop asleep between due times, with the real layer manager and scenario under the
// fake clock: a stand-in for the loop's sleeps lets exactly the time pass that the loop asks
// for, so the ticks of the frames show that crossfade steps, animation frames and the
// scenario's wait for the end of a fade come at exactly their times, as with the fixed step.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_clock.h"
#include "core/engine_context.h"
#include "core/program.h"
#include "play/play_driver.h"
#include "player/scenario_task.h"
#include "presentation/image_source.h"
#include "presentation/layer_manager.h"
#include "script/execution.h"
#include "support/files.h"
#include "support/images.h"

namespace {

// The sleeps the loop asked for, in milliseconds: 5 for its fixed step.
std::vector<int> sleeps;
void fakeWait(int timeoutMs) {
  sleeps.push_back(timeoutMs);
  advanceFakeTicks(static_cast<uint32_t>(timeoutMs));
}

void pass() { ASSERT_EQ(mainLoopStep(), 0); }

bool onlySteps() {
  for (int ms : sleeps) {
    if (ms != 5) return false;
  }
  return true;
}

LayerManager* manager() { return static_cast<LayerManager*>(engineGet(EngineSlotLayerManager)); }

Layer* layerOfPriority(int priority) {
  for (Layer* layer = manager()->layerList; layer; layer = layer->next) {
    if (layer->priority == priority) return layer;
  }
  return nullptr;
}

void writeGame(const std::string& start) {
  writeFile("ta/Layers.xml", R"(<?xml version="1.0"?>
<LayerList>
  <Layer><name>bg</name><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
  <Layer><name>spark</name><priority>5</priority>
    <x>0</x><y>0</y><width>40</width><height>40</height></Layer>
</LayerList>
)");
  writeFile("ta/start", start);
  writeFile("ga/red.bmp", solidBmp(640, 480, {255, 0, 0}));
  writeFile("ga/blue.bmp", solidBmp(640, 480, {0, 0, 255}));
  writeFile("ga/green.bmp", solidBmp(40, 40, {0, 255, 0}));
  writeFile("ga/white.bmp", solidBmp(40, 40, {255, 255, 255}));
  writeFile("ga/spark.xml",
            "<ImageTransition>"
            "<Frame id='a'><image>green.bmp</image><wait>100</wait><next>b</next></Frame>"
            "<Frame id='b'><image>white.bmp</image><wait>250</wait><next>a</next></Frame>"
            "</ImageTransition>");
  writeFile("ma/placeholder", "not music");
  writeFile("sa/placeholder", "not a sound");
}

class IdleWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { sleeps.clear(); }
  void TearDown() override {
    play.quit();
    setIdleWaitFunction(nullptr);
  }
  // Starts the game with the fixed step, then lets the loop sleep through the stand-in.
  void start(const std::string& game) {
    writeGame(game);
    ASSERT_TRUE(play.start());
    setIdleWaitFunction(fakeWait);
  }
  PlayDriver play;
};

TEST_F(IdleWaitTest, FadeStepsAnimationFramesAndTheWaitForTheFadeComeOnTime) {
  start("#bg red.bmp\n@First.\n#bg blue.bmp\n#spark spark.xml\n#mix\n@After the fade.\n");
  // Waiting for the reader, the loop sleeps a second at a time.
  for (int i = 0; i < 3; ++i) pass();
  EXPECT_EQ(sleeps, (std::vector<int>{1000, 1000, 1000}));

  // The block with the fade runs in this pass's frame; the driver lets 5 ms pass after it.
  play.press(SDLK_SPACE);
  uint32_t fadeStart = engineTicks() - 5 - static_cast<uint32_t>(sleeps.back());
  ASSERT_TRUE(isTransitionActive(manager()));
  std::vector<uint32_t> stepTicks, frameTicks;
  uint32_t messageTick = 0;
  int step = 0;
  int frame = 0;
  int passes = 0;
  while (engineTicks() < fadeStart + 1700 && passes < 400) {
    uint32_t now = engineTicks();
    pass();
    ++passes;
    if (manager()->transitionStep != step && isTransitionActive(manager())) {
      step = manager()->transitionStep;
      stepTicks.push_back(now);
    } else if (!isTransitionActive(manager()) && step != 10) {
      step = 10;
      stepTicks.push_back(now);
    }
    if (!messageTick && std::string(messageText(play.scenario()->script)) == "After the fade") {
      messageTick = now;
    }
    int shown = layerOfPriority(5)->image->currentFrame;
    if (shown != frame) {
      frame = shown;
      frameTicks.push_back(now);
    }
  }
  std::vector<uint32_t> expectedSteps;
  for (uint32_t k = 1; k <= 10; ++k) expectedSteps.push_back(fadeStart + 90 * k);
  EXPECT_EQ(stepTicks, expectedSteps);
  // The scenario goes on in the frame after the last step, one fixed step later as ever.
  EXPECT_EQ(messageTick, fadeStart + 905);
  // The animation was held during the fade: its first wait of 100 ms ends 900 ms late.
  EXPECT_EQ(frameTicks, (std::vector<uint32_t>{fadeStart + 1000, fadeStart + 1250, fadeStart + 1350,
                                               fadeStart + 1600}));
  // The fixed step would have made 340 passes.
  EXPECT_LT(passes, 60);
}

// Start-up: the first pass starts the scenario, which shows nothing before the second frame
// composes it, so it does not sleep; the second finds its own expose waiting and goes on to
// it; the third shows the picture and sleeps until something is due. A fixed step after the
// first frame would keep the first picture from the reader for 5 ms.
TEST_F(IdleWaitTest, NoSleepKeepsTheFirstPictureWaiting) {
  writeGame("#bg red.bmp\n@First.\n");
  setIdleWaitFunction(fakeWait);
  ASSERT_TRUE(play.start());
  EXPECT_EQ(sleeps, (std::vector<int>{1000}));
}

// A blinking click mark changes a few pixels of the window, which the window system's side
// shows at a later pump of the queue when the window was last shown less than 15 ms before;
// so after each such part the loop pumps once more 16 ms later, then sleeps to the next blink.
TEST_F(IdleWaitTest, APartShownIsPumpedOnceMoreThenTheLoopSleepsToTheNextBlink) {
  writeFile("ta/Settings.xml",
            "<Settings><Comforts><clickMarker>800</clickMarker></Comforts></Settings>");
  start("@Hello.\n");
  play.wait(1000);
  sleeps.clear();
  uint32_t until = engineTicks() + 2000;
  while (engineTicks() < until) pass();
  // Five blinks in 2 s, each followed by its one extra pass; nothing else wakes the loop.
  int extra = 0;
  for (size_t i = 0; i < sleeps.size(); ++i) {
    if (sleeps[i] == 16) ++extra;
  }
  EXPECT_GE(extra, 4);
  EXPECT_LE(sleeps.size(), 3u * 5 + 2);
}

// The menu's dimmed backdrop is shaded again in every frame, so every frame is due while it
// is open; the mask takes precedence and leaves the picture alone, menu or not.
TEST(IdleWait, TheDimmedMenuKeepsTheStepAndTheMaskSleeps) {
  const struct {
    const char* start;
    bool menu;
    bool stepping;  // every pass sleeps the fixed step, neither longer nor not at all
  } cases[] = {
      {"@Hello.\n", false, false},
      {"@Hello.\n", true, true},
      {"#mask on\n@Behind the mask.\n", false, false},
      {"#mask on\n@Behind the mask.\n", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + (c.menu ? " with the menu" : ""));
    writeGame(c.start);
    PlayDriver play;
    ASSERT_TRUE(play.start());
    if (c.menu) {
      play.press(SDLK_ESCAPE);
      play.wait(1500);  // the fade into the menu
      ASSERT_EQ(manager()->dimmed, 1);
    }
    sleeps.clear();
    setIdleWaitFunction(fakeWait);
    for (int i = 0; i < 20; ++i) pass();
    EXPECT_EQ(sleeps.size() == 20 && onlySteps(), c.stepping);
    play.quit();
    setIdleWaitFunction(nullptr);
  }
}

}  // namespace
