#include "presentation/layer_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "core/engine_alloc.h"
#include "core/engine_clock.h"
#include "presentation/image_source.h"
#include "presentation/text_box.h"
#include "presentation_fixture.h"

namespace {

class LayerManagerTest : public EngineTest {
 protected:
  Layer* fullLayer(int priority, bool updateLower = false, bool clearUpper = false) {
    return createLayer(manager, updateLower, clearUpper, 0, 0, kScreenWidth, kScreenHeight,
                       priority);
  }
  Layer* imageLayer(const char* image, int priority) {
    Layer* layer = fullLayer(priority);
    EXPECT_NE(layer, nullptr);
    EXPECT_EQ(setLayerImage(manager, layer, image), 1);
    return layer;
  }
  // Pixels of the screen picture inside the rectangle that are white (a glyph's pixels).
  int whitePixels(int x = 0, int y = 0, int width = kScreenWidth, int height = kScreenHeight) {
    int count = 0;
    for (int j = y; j < y + height; ++j) {
      for (int i = x; i < x + width; ++i) count += screen(i, j) == kWhite;
    }
    return count;
  }
  // Runs compositions until the fade ends.
  void finishFade() {
    for (int i = 0; i < 10; ++i) {
      advanceFakeTicks(90);
      EXPECT_EQ(composeFrame(manager), 0);
    }
    EXPECT_EQ(isTransitionActive(manager), 0);
    composeFrame(manager);
  }
};

// A document of two frames that alternate every 100 ms.
const char* kBlinkDocument =
    "<ImageTransition>"
    "<Frame id='a'><image>red.bmp</image><wait>100</wait><next>b</next></Frame>"
    "<Frame id='b'><image>blue.bmp</image><wait>100</wait><next>a</next></Frame>"
    "</ImageTransition>";

TEST_F(LayerManagerTest, LaterLayerOfEqualPriorityLiesOnTopAndLowerPrioritiesBelow) {
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ga/green.bmp", solidBmp(100, 100, kGreen));
  writeFile("ga/blue.bmp", solidBmp(50, 50, kBlue));
  start();
  imageLayer("red.bmp", 5);
  imageLayer("green.bmp", 5);
  imageLayer("blue.bmp", 4);  // created last, but of lower priority: under green
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(screen(10, 10), kGreen);
  EXPECT_EQ(screen(150, 10), kRed);
}

TEST_F(LayerManagerTest, PrioritiesRunFromZeroTo254) {
  start();
  EXPECT_EQ(createLayer(manager, false, false, 0, 0, 1, 1, -1), nullptr);
  EXPECT_EQ(createLayer(manager, false, false, 0, 0, 1, 1, 255), nullptr);
  Layer* top = createLayer(manager, false, false, 0, 0, 1, 1, 254);
  Layer* bottom = createLayer(manager, false, false, 0, 0, 1, 1, 0);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bottom, nullptr);
  // The list runs between its two sentinels in ascending priority.
  EXPECT_EQ(manager->layerList->priority, -1);
  EXPECT_EQ(manager->layerList->next, bottom);
  EXPECT_EQ(bottom->next, top);
  EXPECT_EQ(top->next->priority, 255);
  EXPECT_EQ(top->next->next, nullptr);
}

TEST_F(LayerManagerTest, ColourKeyShowsTheLayerBelow) {
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ga/sprite.png", keyedBoxPng(100, 100, kMagenta, 40, 40, 20, 20, kGreen));
  start();
  imageLayer("red.bmp", 0);
  Layer* sprite = createLayer(manager, false, false, 10, 10, 100, 100, 1);
  ASSERT_EQ(setLayerImage(manager, sprite, "sprite.png"), 1);
  composeFrame(manager);
  EXPECT_EQ(screen(15, 15), kRed);
  EXPECT_EQ(screen(55, 55), kGreen);
}

TEST_F(LayerManagerTest, LayerShowsOnlyItsSizeOfTheImageAtItsPosition) {
  writeFile("ga/green.bmp", solidBmp(200, 200, kGreen));
  start();
  Layer* layer = createLayer(manager, false, false, -20, 30, 50, 40, 0);
  ASSERT_EQ(setLayerImage(manager, layer, "green.bmp"), 1);
  composeFrame(manager);
  EXPECT_EQ(screen(0, 30), kGreen);
  EXPECT_EQ(screen(29, 69), kGreen);
  EXPECT_EQ(screen(30, 30), kBlack);  // only 50 columns, starting 20 left of the screen
  EXPECT_EQ(screen(0, 70), kBlack);
  EXPECT_EQ(screen(0, 29), kBlack);
}

TEST_F(LayerManagerTest, FrameOffsetMovesTheImageAndFarOffsetsDrawNothing) {
  struct Case {
    int16_t x, y;
    const char* offsetX;
    const char* offsetY;
  };
  const Case cases[] = {
      {100, 50, "-100", "30"},                   // drawn at (0, 80)
      {10, 0, "2147483647", "0"},                // far right: nothing
      {-10, -10, "-2147483648", "-2147483648"},  // far up and left: nothing
      {639, 479, "0", "0"},                      // one pixel in the bottom-right corner
      {-7, -7, "0", "0"},                        // one pixel in the top-left corner
  };
  const int count = static_cast<int>(std::size(cases));
  writeFile("ga/green.bmp", solidBmp(8, 8, kGreen));
  for (int i = 0; i < count; ++i) {
    writeFile("ga/anim" + std::to_string(i) + ".xml",
              std::string("<ImageTransition><Frame id='a'><image x='") + cases[i].offsetX +
                  "' y='" + cases[i].offsetY + "'>green.bmp</image></Frame></ImageTransition>");
  }
  start();
  for (int i = 0; i < count; ++i) {
    Layer* layer = createLayer(manager, false, false, cases[i].x, cases[i].y, 8, 8, i);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(setLayerImage(manager, layer, ("anim" + std::to_string(i) + ".xml").c_str()), 1);
  }
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(screen(0, 80), kGreen);
  EXPECT_EQ(screen(7, 87), kGreen);
  EXPECT_EQ(screen(639, 479), kGreen);
  EXPECT_EQ(screen(0, 0), kGreen);
  int green = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) green += screen(x, y) == kGreen;
  }
  EXPECT_EQ(green, 64 + 2);
}

TEST_F(LayerManagerTest, ClearingLayerEmptiesEveryLayerAbove) {
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ga/green.bmp", solidBmp(100, 100, kGreen));
  writeFile("ga/blue.bmp", solidBmp(50, 50, kBlue));
  start();
  Layer* clearing = fullLayer(3, false, true);
  Layer* below = imageLayer("blue.bmp", 1);
  Layer* same = imageLayer("green.bmp", 3);  // same priority, created later: above
  Layer* high = imageLayer("blue.bmp", 200);
  composeFrame(manager);
  ASSERT_EQ(setLayerImage(manager, clearing, "red.bmp"), 1);
  EXPECT_EQ(same->image, nullptr);
  EXPECT_EQ(high->image, nullptr);
  EXPECT_NE(below->image, nullptr);
  EXPECT_EQ(manager->redrawAll, 1);
  composeFrame(manager);
  EXPECT_EQ(screen(10, 10), kRed);
  EXPECT_EQ(screen(300, 300), kRed);
}

TEST_F(LayerManagerTest, FailedOrEmptyImageEmptiesTheLayer) {
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ga/notes.txt", "neither a picture nor a document");
  start();
  Layer* layer = imageLayer("red.bmp", 0);
  composeFrame(manager);
  ASSERT_EQ(screen(5, 5), kRed);
  for (const char* name : {"missing.bmp", "notes.txt", ""}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(setLayerImage(manager, layer, "red.bmp"), 1);
    composeFrame(manager);
    EXPECT_EQ(setLayerImage(manager, layer, name), 0);
    EXPECT_EQ(layer->image, nullptr);
    EXPECT_EQ(manager->redrawAll, 1);
    EXPECT_EQ(composeFrame(manager), 0);
    EXPECT_EQ(screen(5, 5), kBlack);
  }
}

TEST_F(LayerManagerTest, UnchangedFrameDrawsNothing) {
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ga/blink.xml", kBlinkDocument);
  writeFile("ga/blue.bmp", solidBmp(640, 480, kBlue));
  useFakeClock(1000);
  start();
  imageLayer("red.bmp", 0);
  Layer* animated = createLayer(manager, false, false, 0, 0, 10, 10, 1);
  ASSERT_EQ(setLayerImage(manager, animated, "blink.xml"), 1);
  EXPECT_EQ(composeFrame(manager), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(composeFrame(manager), 1);
  TextBox* box = createTextBox(manager, 0, 0, 640, 480);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(composeFrame(manager), 0);  // only the text boxes are drawn
  EXPECT_EQ(composeFrame(manager), 1);
  advanceFakeTicks(100);  // the animation's next frame is due
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(screen(5, 5), kBlue);
  EXPECT_EQ(composeFrame(manager), 1);
}

// Which part of the layer picture a frame redraws. After a first full composition the layer
// picture is overwritten with white, so that every pixel the next composition leaves alone
// stays white. The bottom layer covers only the top-left 200x200 pixels.
struct RedrawCase {
  const char* name;
  int updateFromPriority;  // of the changed top layer
  bool updateLower;        // the top layer's flag
  const char* newImage;    // given to the top layer
  Rgb outsideAll;          // (400, 400): no layer there
  Rgb bottomOnly;          // (150, 150): only the bottom layer
  Rgb middle;              // (60, 10): the middle layer
  Rgb top;                 // (110, 10): the top layer
  // The top layer shows newImage from the start, and what the frame redraws for is that
  // animation's next frame coming due, not a new image.
  bool byAnimation = false;
};

void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }

class RedrawStartTest : public LayerManagerTest,
                        public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(RedrawStartTest, RedrawStartsWhereTheChangeRequires) {
  const RedrawCase& c = GetParam();
  writeFile("ga/red.bmp", solidBmp(200, 200, kRed));
  writeFile("ga/green.bmp", solidBmp(50, 50, kGreen));
  writeFile("ga/blue.bmp", solidBmp(50, 50, kBlue));
  writeFile("ga/blue.xml",
            "<ImageTransition><UpdateLowerLayer>true</UpdateLowerLayer>"
            "<Frame id='only'><image>blue.bmp</image></Frame></ImageTransition>");
  const char* cycle = "<Frame id='a'><image>blue.bmp</image><wait>100</wait><next>a</next></Frame>";
  writeFile("ga/cycle.xml", std::string("<ImageTransition>") + cycle + "</ImageTransition>");
  writeFile("ga/cycle-lower.xml",
            std::string("<ImageTransition><UpdateLowerLayer>true</UpdateLowerLayer>") + cycle +
                "</ImageTransition>");
  useFakeClock(0);
  start();
  Layer* bottom = createLayer(manager, false, false, 0, 0, 200, 200, 0);
  Layer* middle = createLayer(manager, false, false, 50, 0, 50, 50, 1);
  Layer* top = createLayer(manager, c.updateLower, false, 100, 0, 50, 50, 2);
  ASSERT_EQ(setLayerImage(manager, bottom, "red.bmp"), 1);
  ASSERT_EQ(setLayerImage(manager, middle, "green.bmp"), 1);
  ASSERT_EQ(setLayerImage(manager, top, c.byAnimation ? c.newImage : "green.bmp"), 1);
  setUpdateFromPriority(manager, top, c.updateFromPriority);
  composeFrame(manager);
  SDL_FillRect(manager->layerSurface, nullptr,
               SDL_MapRGB(manager->layerSurface->format, 255, 255, 255));
  if (c.byAnimation) {
    setFakeTicks(100);
  } else {
    ASSERT_EQ(setLayerImage(manager, top, c.newImage), 1);
  }
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(layers(400, 400), c.outsideAll);
  EXPECT_EQ(layers(150, 150), c.bottomOnly);
  EXPECT_EQ(layers(60, 10), c.middle);
  EXPECT_EQ(layers(110, 10), c.top);
  EXPECT_EQ(screen(110, 10), c.top);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedrawStartTest,
    ::testing::Values(
        RedrawCase{"ChangedLayerOnly", -1, false, "blue.bmp", kWhite, kWhite, kWhite, kBlue},
        RedrawCase{"FromTheMiddle", 1, false, "blue.bmp", kWhite, kWhite, kGreen, kBlue},
        // Redrawn from the lowest real layer, painted over the old picture without clearing.
        RedrawCase{"FromTheBottom", 0, false, "blue.bmp", kWhite, kRed, kGreen, kBlue},
        RedrawCase{"AboveEveryLayer", 100, false, "blue.bmp", kWhite, kWhite, kWhite, kBlue},
        // The layer's own flag rebuilds the whole picture from black.
        RedrawCase{"LayerUpdatesLower", -1, true, "blue.bmp", kBlack, kRed, kGreen, kBlue},
        // An animation that updates the lower layers starts at the bottom, but without the
        // clearing of a full rebuild.
        RedrawCase{"AnimationUpdatesLower", -1, false, "blue.xml", kWhite, kRed, kGreen, kBlue},
        // A new frame redraws its own layer only: the update-from link is not consulted.
        RedrawCase{"AnimationFrameIgnoresUpdateFrom", 0, false, "cycle.xml", kWhite, kWhite, kWhite,
                   kBlue, true},
        // Either flag makes a new frame redraw from the bottom, without clearing.
        RedrawCase{"AnimationFrameUpdatesLower", -1, false, "cycle-lower.xml", kWhite, kRed, kGreen,
                   kBlue, true},
        RedrawCase{"LayerFlagOnAnimationFrame", -1, true, "cycle.xml", kWhite, kRed, kGreen, kBlue,
                   true}),
    [](const ::testing::TestParamInfo<RedrawCase>& info) { return info.param.name; });

TEST_F(LayerManagerTest, AnimationShowingANewFrameStopsTheWalk) {
  writeFile("ga/red.bmp", solidBmp(10, 10, kRed));
  writeFile("ga/blue.bmp", solidBmp(10, 10, kBlue));
  writeFile("ga/blink.xml", kBlinkDocument);
  useFakeClock(0);
  start();
  Layer* lower = createLayer(manager, false, false, 0, 0, 10, 10, 0);
  Layer* upper = createLayer(manager, false, false, 20, 0, 10, 10, 1);
  composeFrame(manager);  // the full rebuild that new layers ask for
  ASSERT_EQ(setLayerImage(manager, lower, "blink.xml"), 1);
  ASSERT_EQ(setLayerImage(manager, upper, "blink.xml"), 1);
  advanceFakeTicks(100);  // both are due, but a changed layer is drawn without advancing
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(screen(5, 5), kRed);
  EXPECT_EQ(screen(25, 5), kRed);
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(screen(5, 5), kBlue);
  EXPECT_EQ(screen(25, 5), kRed);  // not advanced in this frame
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(screen(25, 5), kBlue);
}

TEST_F(LayerManagerTest, MaskFadesToBlackAndBack) {
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  useFakeClock(0);
  start();
  imageLayer("red.bmp", 0);
  composeFrame(manager);
  setMask(manager, 1);
  ASSERT_EQ(startTransition(manager, 0), 1);
  finishFade();
  EXPECT_EQ(screen(100, 100), kBlack);
  // The masked picture is made once after the fade, then kept.
  EXPECT_EQ(composeFrame(manager), 1);
  EXPECT_EQ(screen(100, 100), kBlack);
  setMask(manager, 0);
  ASSERT_EQ(startTransition(manager, 0), 1);
  finishFade();
  EXPECT_EQ(screen(100, 100), kRed);
}

// A window expose shows the screen picture as it is: under the mask it must still hold the
// text, however many frames have passed since the text was drawn.
TEST_F(LayerManagerTest, MaskedPictureKeepsItsText) {
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  start();
  imageLayer("red.bmp", 0);
  TextBox* box = createTextBox(manager, 0, 0, 640, 480);
  ASSERT_NE(box, nullptr);
  setText(manager, box, "MMMM");
  setMask(manager, 1);
  EXPECT_EQ(composeFrame(manager), 0);
  const int glyphs = whitePixels();
  ASSERT_GT(glyphs, 0);
  EXPECT_EQ(screen(600, 400), kBlack);
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(composeFrame(manager), 1);
  EXPECT_EQ(whitePixels(), glyphs);
  // Moving the box repaints its old place black and draws the text at the new one.
  setTextBoxRect(manager, box, 0, 200, 640, 280);
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(whitePixels(), glyphs);
  EXPECT_EQ(whitePixels(0, 0, 640, 200), 0);
}

TEST_F(LayerManagerTest, DimmingShadesEveryFrameAndHoldsAnimations) {
  writeFile("ga/white.bmp", solidBmp(640, 480, kWhite));
  writeFile("ga/red.bmp", solidBmp(10, 10, kRed));
  writeFile("ga/blue.bmp", solidBmp(10, 10, kBlue));
  writeFile("ga/blink.xml", kBlinkDocument);
  useFakeClock(0);
  start();
  imageLayer("white.bmp", 0);
  Layer* animated = createLayer(manager, false, false, 0, 0, 10, 10, 1);
  ASSERT_EQ(setLayerImage(manager, animated, "blink.xml"), 1);
  composeFrame(manager);
  setDimmed(manager, 1);
  for (int i = 0; i < 10; ++i) {
    advanceFakeTicks(100);
    EXPECT_EQ(composeFrame(manager), 0);  // every frame is rebuilt and presented
    Rgb shaded = screen(300, 300);
    EXPECT_NEAR(shaded.r, 155, 2);  // 255 * (1 - 100/255), the same every frame
    EXPECT_EQ(shaded.r, shaded.g);
    EXPECT_EQ(animated->image->currentFrame, 0);
  }
  setDimmed(manager, 0);
  EXPECT_EQ(composeFrame(manager), 0);  // the full rebuild advances nothing
  EXPECT_EQ(screen(300, 300), kWhite);
  // Ten frames came due meanwhile; each composition catches up by one.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(composeFrame(manager), 0);
    EXPECT_EQ(animated->image->currentFrame, (i + 1) % 2);
  }
  EXPECT_EQ(composeFrame(manager), 1);
}

// The blend of one step: the remaining distance moves by alpha / 255.
int blend(int from, int to, int alpha) { return from + (to - from) * alpha / 255; }

TEST_F(LayerManagerTest, CrossfadeBlendsInTenTimedSteps) {
  writeFile("ga/red.bmp", solidBmp(640, 480, Rgb{250, 0, 0}));
  writeFile("ga/blue.bmp", solidBmp(640, 480, Rgb{0, 0, 250}));
  useFakeClock(5000);
  start();
  Layer* layer = imageLayer("red.bmp", 0);
  TextBox* box = createTextBox(manager, 100, 100, 200, 100);
  ASSERT_EQ(setTranslucent(manager, box, 1), 1);
  composeFrame(manager);
  ASSERT_EQ(setLayerImage(manager, layer, "blue.bmp"), 1);
  EXPECT_EQ(startTransition(manager, 1), 0);
  EXPECT_EQ(isTransitionActive(manager), 0);
  EXPECT_EQ(manager->textVisible, 1);
  ASSERT_EQ(startTransition(manager, 0), 1);
  EXPECT_EQ(isTransitionActive(manager), 1);
  const int alphas[] = {25, 28, 31, 36, 42, 51, 63, 85, 127, 255};
  Rgb open = screen(10, 10);
  Rgb inBox = screen(150, 150);  // shaded before the fade
  ASSERT_LT(inBox.r, open.r);
  for (int step = 0; step < 10; ++step) {
    SCOPED_TRACE(step);
    advanceFakeTicks(89);
    EXPECT_EQ(composeFrame(manager), 1);
    advanceFakeTicks(1);
    EXPECT_EQ(composeFrame(manager), 0);
    Rgb now = screen(10, 10);
    EXPECT_NEAR(now.r, blend(open.r, 0, alphas[step]), 2);
    EXPECT_NEAR(now.b, blend(open.b, 250, alphas[step]), 2);
    open = now;
    // The box is not drawn during the fade: its area blends from where it was, unshaded.
    Rgb nowInBox = screen(150, 150);
    EXPECT_NEAR(nowInBox.r, blend(inBox.r, 0, alphas[step]), 2);
    EXPECT_NEAR(nowInBox.b, blend(inBox.b, 250, alphas[step]), 2);
    inBox = nowInBox;
  }
  EXPECT_EQ(isTransitionActive(manager), 0);
  EXPECT_EQ(screen(10, 10), (Rgb{0, 0, 250}));
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_NEAR(screen(150, 150).b, 250 - 250 * 100 / 255, 2);  // the shaded box is back
}

TEST_F(LayerManagerTest, LateStepsFollowOnePerComposition) {
  writeFile("ga/blue.bmp", solidBmp(640, 480, kBlue));
  useFakeClock(0);
  start();
  Layer* layer = fullLayer(0);
  composeFrame(manager);
  ASSERT_EQ(setLayerImage(manager, layer, "blue.bmp"), 1);
  ASSERT_EQ(startTransition(manager, 0), 1);
  advanceFakeTicks(450);  // five steps are due
  for (int i = 0; i < 5; ++i) EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(manager->transitionStep, 5);
  EXPECT_EQ(composeFrame(manager), 1);
  advanceFakeTicks(450);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(isTransitionActive(manager), 0);
  EXPECT_EQ(screen(1, 1), kBlue);
}

TEST_F(LayerManagerTest, FadeWithNothingPendingLeadsToTheCurrentPicture) {
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  useFakeClock(0);
  start();
  imageLayer("red.bmp", 0);
  composeFrame(manager);
  ASSERT_EQ(startTransition(manager, 0), 1);
  for (int i = 0; i < 10; ++i) {
    advanceFakeTicks(90);
    composeFrame(manager);
    EXPECT_EQ(screen(320, 240), kRed);  // never towards the black of an unused surface
  }
}

TEST_F(LayerManagerTest, FadePausesAnimationsAndResumesThemWithTheirRemainingWait) {
  writeFile("ga/red.bmp", solidBmp(10, 10, kRed));
  writeFile("ga/blue.bmp", solidBmp(10, 10, kBlue));
  writeFile("ga/slow.xml",
            "<ImageTransition>"
            "<Frame id='a'><image>red.bmp</image><wait>500</wait><next>b</next></Frame>"
            "<Frame id='b'><image>blue.bmp</image></Frame></ImageTransition>");
  useFakeClock(0);
  start();
  Layer* layer = createLayer(manager, false, false, 0, 0, 10, 10, 0);
  ASSERT_EQ(setLayerImage(manager, layer, "slow.xml"), 1);
  composeFrame(manager);
  advanceFakeTicks(200);
  ASSERT_EQ(startTransition(manager, 0), 1);
  EXPECT_EQ(layer->image->paused, 1);
  for (int i = 0; i < 10; ++i) {
    advanceFakeTicks(90);
    composeFrame(manager);
  }
  EXPECT_EQ(layer->image->paused, 0);
  EXPECT_EQ(layer->image->dueTime, 1400u);  // 300 ms were left when the fade began at 200
  composeFrame(manager);
  setFakeTicks(1399);
  EXPECT_EQ(composeFrame(manager), 1);
  setFakeTicks(1400);
  EXPECT_EQ(composeFrame(manager), 0);
  EXPECT_EQ(screen(5, 5), kBlue);
}

TEST_F(LayerManagerTest, RunningOutOfMemoryMakesNoManagerAndNoLayer) {
  start();
  for (long nth = 1; nth <= 3; ++nth) {  // the record and the two sentinels
    failAllocation(nth);
    EXPECT_EQ(createLayerManager(), nullptr) << nth;
  }
  failAllocation(0);
  failAllocation(1);
  EXPECT_EQ(fullLayer(0), nullptr);
  EXPECT_EQ(manager->layerList->next->priority, 255);
}

TEST_F(LayerManagerTest, DestroyingANullManagerIsHarmless) {
  destroyLayerManager(nullptr);
  EXPECT_EQ(composeFrame(nullptr), 1);
  EXPECT_EQ(isTransitionActive(nullptr), 0);
}

}  // namespace
