// Which window scales fit a screen, and where a window that changed its scale goes: the rules
// of window_scale.h on usable areas made up by the test, with and without a window manager's
// frame and panels.
#include "core/window_scale.h"

#include <gtest/gtest.h>

namespace {

UsableArea fakeArea;
bool findFakeArea(UsableArea* area) {
  *area = fakeArea;
  return true;
}
bool findNothing(UsableArea*) { return false; }

struct FakeScreen {
  explicit FakeScreen(UsableArea area) {
    fakeArea = area;
    setUsableAreaFunction(findFakeArea);
  }
  ~FakeScreen() { setUsableAreaFunction(nullptr); }
};

// A scale fits when its window and the frame round it lie inside the area; an area that fits
// exactly counts, one pixel less does not.
TEST(WindowScaleFit, TheLargestScaleIsTheLargestWhoseFramedWindowFits) {
  struct Case {
    const char* what;
    UsableArea area;
    int largest;
  };
  const Case cases[] = {
      {"2048x1536", {0, 0, 2048, 1536, 0, 0, 0, 0}, 3},
      {"exactly 1920x1440", {0, 0, 1920, 1440, 0, 0, 0, 0}, 3},
      {"1919x1440", {0, 0, 1919, 1440, 0, 0, 0, 0}, 2},
      {"1280x1024", {0, 0, 1280, 1024, 0, 0, 0, 0}, 2},
      {"800x600", {0, 0, 800, 600, 0, 0, 0, 0}, 1},
      {"smaller than the picture", {0, 0, 320, 240, 0, 0, 0, 0}, 1},
      {"1280x1024 with a frame", {0, 0, 1280, 1024, 1, 1, 20, 1}, 1},
      {"1920x1080 less a panel", {0, 40, 1920, 1040, 1, 1, 20, 1}, 2},
      {"2560x1440 less a panel", {0, 0, 2560, 1410, 4, 4, 30, 4}, 2},
  };
  for (const Case& c : cases) {
    FakeScreen screen(c.area);
    EXPECT_EQ(largestFittingWindowScale(), c.largest) << c.what;
    for (int scale = 1; scale <= kLargestWindowScale; ++scale) {
      EXPECT_EQ(fittingWindowScale(scale), scale <= c.largest ? scale : c.largest)
          << c.what << ", scale " << scale;
    }
  }
}

TEST(WindowScaleFit, NothingKnownOffersScaleOneAlone) {
  setUsableAreaFunction(findNothing);
  EXPECT_EQ(largestFittingWindowScale(), 1);
  EXPECT_EQ(fittingWindowScale(3), 1);
  setUsableAreaFunction(nullptr);
}

// The window keeps its centre where there is room, and moves as little as needed where there is
// not; a window larger than the area keeps its top-left corner (the title bar and close button
// of common frames) inside.
TEST(WindowScaleFit, AChangedWindowKeepsItsCentreAsFarAsItStaysInside) {
  struct Pair {
    int a, b;
  };
  struct Case {
    const char* what;
    UsableArea area;
    Pair size, centre, corner;
  };
  const UsableArea large = {0, 0, 2048, 1536, 0, 0, 0, 0};
  const UsableArea screen = {0, 0, 1280, 1024, 0, 0, 0, 0};
  const UsableArea panels = {60, 30, 1220, 994, 0, 0, 0, 0};
  const UsableArea offset = {10, 20, 1280, 1024, 0, 0, 0, 0};
  const Case cases[] = {
      {"room round the centre", large, {1280, 960}, {1024, 768}, {384, 288}},
      {"grown from the bottom-right", screen, {1280, 960}, {960, 784}, {0, 64}},
      {"grown from the top-left", screen, {1280, 960}, {320, 240}, {0, 0}},
      {"shrunk keeps its centre", screen, {642, 501}, {641, 490}, {320, 240}},
      {"a panel on top and a dock on the left", panels, {640, 480}, {100, 100}, {60, 30}},
      {"against the far edges of an offset area", panels, {640, 480}, {1270, 1020}, {640, 544}},
      {"larger than the area", offset, {1920, 1440}, {640, 512}, {10, 20}},
  };
  for (const Case& c : cases) {
    int x = -1;
    int y = -1;
    placeInside(c.area, c.size.a, c.size.b, c.centre.a, c.centre.b, &x, &y);
    EXPECT_EQ(x, c.corner.a) << c.what;
    EXPECT_EQ(y, c.corner.b) << c.what;
  }
}

}  // namespace
