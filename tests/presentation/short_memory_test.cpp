// The presentation's constructors with each of their allocations and guarded SDL and libxml2
// calls failing in turn, once and from then on: each gives nothing, or something whole that
// draws, and never aborts. The sanitizer build checks that no run leaks.
#include <gtest/gtest.h>

#include <string>

#include "core/engine_clock.h"
#include "presentation/image_source.h"
#include "presentation/layer_manager.h"
#include "presentation_fixture.h"
#include "support/fault_sweep.h"

namespace {

std::string trace(FaultSource source, FaultMode mode) {
  return std::string(faultSourceName(source)) + ", " + faultModeName(mode);
}

int layerCountOf(const LayerManager* manager) {
  int count = 0;
  for (const Layer* layer = manager->layerList->next; layer && layer->next; layer = layer->next) {
    ++count;
  }
  return count;
}

class PresentationShortMemory : public EngineTest {
 protected:
  FaultsOff off;
};

TEST_F(PresentationShortMemory, ALayerManagerIsWholeOrNone) {
  start();
  forEachFault([](FaultSource source, FaultMode mode) {
    SCOPED_TRACE(trace(source, mode));
    LayerManager* made = nullptr;
    SweepResult sweep = sweepFaults(
        source, mode, [&](long) { made = createLayerManager(); },
        [&](long nth, bool failed) {
          if (made) {
            EXPECT_TRUE(made->layerSurface && made->transitionSurface && made->screenSurface &&
                        made->shadeSurface)
                << nth;
            // A manager without its font (which is optional) composes too.
            (void)composeFrame(made);
          }
          if (!failed) {
            EXPECT_NE(made, nullptr);
          }
          destroyLayerManager(made);
          made = nullptr;
        });
    EXPECT_TRUE(sweep.finished);
    EXPECT_GT(sweep.failedRuns, 0);
  });
}

TEST_F(PresentationShortMemory, ALayerIsMadeAndLinkedOrNotMadeAtAll) {
  writeFile("ga/red.png", solidPng(8, 8, kRed));
  start();
  forEachFault([&](FaultSource source, FaultMode mode) {
    SCOPED_TRACE(trace(source, mode));
    Layer* made = nullptr;
    int before = 0;
    SweepResult sweep = sweepFaults(
        source, mode, [&](long) { made = createLayer(manager, false, false, 0, 0, 640, 480, 7); },
        [&](long nth, bool failed) {
          EXPECT_EQ(layerCountOf(manager), before + (made ? 1 : 0)) << nth;
          if (!failed) {
            EXPECT_NE(made, nullptr);
          }
        },
        [&] { before = layerCountOf(manager); });
    EXPECT_TRUE(sweep.finished);
    if (source == FaultSource::Allocation) {
      EXPECT_GT(sweep.failedRuns, 0);
    }
  });
  // Every layer that was made draws.
  Layer* top = createLayer(manager, false, false, 0, 0, 640, 480, 8);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(setLayerImage(manager, top, "red.png"), 1);
  composeFrame(manager);
  EXPECT_EQ(screen(5, 5), kRed);
}

// A still picture and an animation of three frames, two of them sharing a picture: each load
// gives no source, or one that shows its first frame and runs.
TEST_F(PresentationShortMemory, AnImageSourceIsNoneOrOneThatShowsAndRuns) {
  useFakeClock(0);
  writeFile("ga/red.png", solidPng(8, 8, kRed));
  writeFile("ga/blue.png", solidPng(8, 8, kBlue));
  writeFile("ga/anim.xml",
            "<ImageTransition><UpdateLowerLayer>true</UpdateLowerLayer>"
            "<Frame id='a'><image x='1' y='2'>red.png</image><wait>10</wait><wait rate='2'>20"
            "</wait><next>b</next><next>c</next><next rate='3'>a</next></Frame>"
            "<Frame id='b'><image>blue.png</image><wait>5</wait><next>a</next></Frame>"
            "<Frame id='c'><image>red.png</image></Frame></ImageTransition>");
  start();
  for (const char* name : {"red.png", "anim.xml"}) {
    const bool animated = std::string(name) == "anim.xml";
    forEachFault([&](FaultSource source, FaultMode mode) {
      SCOPED_TRACE(trace(source, mode) + ", " + name);
      ImageSource* made = nullptr;
      SweepResult sweep = sweepFaults(
          source, mode, [&](long) { made = loadImageSource(name); },
          [&](long nth, bool failed) {
            if (made) {
              EXPECT_EQ(made->kind, animated ? 0 : 1) << nth;
              if (animated) {
                ASSERT_GE(made->frameCount, 1) << nth;
                EXPECT_EQ(made->currentFrame, 0) << nth;
                EXPECT_EQ(made->surface, made->frames[0].surface) << nth;
                // It runs through its frames without touching anything it does not hold.
                for (uint32_t now = 0; now < 200; now += 5) {
                  setFakeTicks(now);
                  (void)advanceImageSource(made);
                  ASSERT_LT(made->currentFrame, made->frameCount) << nth;
                }
                setFakeTicks(0);
              } else {
                EXPECT_NE(imageSurface(made), nullptr) << nth;
              }
            }
            if (!failed) {
              ASSERT_NE(made, nullptr);
              EXPECT_EQ(made->kind == 0 ? made->frameCount : 1, animated ? 3 : 1);
            }
            destroyImageSource(made);
            made = nullptr;
          });
      EXPECT_TRUE(sweep.finished);
      EXPECT_GT(sweep.failedRuns, 0);
    });
  }
}

// Two layers that share one picture through the frame's cache, a still and an animation: each
// gets it or stays empty, and each draws what it got.
TEST_F(PresentationShortMemory, LayersSharingAPictureGetItOrStayEmpty) {
  writeFile("ga/red.png", solidPng(8, 8, kRed));
  writeFile("ga/anim.xml",
            "<ImageTransition><Frame id='a'><image>red.png</image><wait>5</wait><next>a</next>"
            "</Frame></ImageTransition>");
  start();
  Layer* still = createLayer(manager, false, false, 0, 0, 8, 8, 1);
  Layer* animated = createLayer(manager, false, false, 10, 0, 8, 8, 2);
  ASSERT_TRUE(still && animated);
  forEachFault([&](FaultSource source, FaultMode mode) {
    SCOPED_TRACE(trace(source, mode));
    int results[2] = {};
    SweepResult sweep = sweepFaults(
        source, mode,
        [&](long) {
          results[0] = setLayerImage(manager, still, "red.png");
          results[1] = setLayerImage(manager, animated, "anim.xml");
        },
        [&](long nth, bool failed) {
          composeFrame(manager);
          EXPECT_EQ(screen(2, 2), results[0] ? kRed : kBlack) << nth;
          bool framed = results[1] && animated->image->frames[0].surface;
          EXPECT_EQ(screen(12, 2), framed ? kRed : kBlack) << nth;
          if (!failed) {
            EXPECT_EQ(results[0], 1);
            EXPECT_TRUE(framed);
          }
        },
        [&] {
          (void)setLayerImage(manager, still, "");
          (void)setLayerImage(manager, animated, "");
          composeFrame(manager);
        });
    EXPECT_TRUE(sweep.finished);
    EXPECT_GT(sweep.failedRuns, 0);
  });
}

}  // namespace
