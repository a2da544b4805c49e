#include "presentation/image_source.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine_alloc.h"
#include "core/engine_clock.h"
#include "core/engine_random.h"
#include "core/media_budget.h"
#include "presentation/picture_cache.h"
#include "presentation_fixture.h"
#include "support/diagnostic_log.h"
#include "support/gzip_builder.h"
#include "support/solid_png.h"
#include "support/tar_builder.h"

namespace {

// Lets a source be freed when an ASSERT leaves the test early, as well as at the normal end of
// scope.
struct SourceDeleter {
  void operator()(ImageSource* source) const { destroyImageSource(source); }
};
using SourcePtr = std::unique_ptr<ImageSource, SourceDeleter>;

class ImageSourceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    writeFile("ga/red.bmp", solidBmp(8, 8, kRed));
    writeFile("ga/blue.bmp", solidBmp(8, 8, kBlue));
    writeFile("ga/green.bmp", solidBmp(8, 8, kGreen));
  }
  void TearDown() override {
    setImageBounds(nullptr);
    EngineTest::TearDown();
    setMediaBudget(0);
    // Every picture a test loaded has been let go of, and refunded.
    EXPECT_EQ(mediaBytesHeld(), 0);
  }
  SourcePtr load(const char* name) { return SourcePtr(loadImageSource(name)); }
  // Starts the engine over a "ga" that also holds the document, and loads it. The archive
  // lists its files when it opens, so every file is written before.
  SourcePtr loadDocument(const std::string& document) {
    writeFile("ga/anim.xml", document);
    start();
    return load("anim.xml");
  }
  // Moves the clock to the source's due time and advances it.
  int advanceWhenDue(ImageSource* source) {
    setFakeTicks(source->dueTime);
    return advanceImageSource(source);
  }
};

TEST_F(ImageSourceTest, StillImageComesInTheDisplayFormatWithItsColourKey) {
  // The green box fills the top left corner of a magenta picture, so (2, 2) lies inside it and
  // (10, 5) outside, where the colour key is expected.
  writeFile("ga/sprite.png", keyedBoxPng(20, 10, kMagenta, 0, 0, 5, 5, kGreen));
  start();
  SourcePtr still = load("red.bmp");
  ASSERT_TRUE(still);
  EXPECT_EQ(still->kind, 1);
  EXPECT_EQ(updatesLowerLayer(still.get()), 0);
  EXPECT_EQ(frameOffsetX(still.get()), 0);
  // A still picture has no next frame, so advancing it reports no change.
  EXPECT_EQ(advanceImageSource(still.get()), 1);
  SDL_Surface* display = SDL_GetVideoSurface();
  EXPECT_EQ(imageSurface(still.get())->format->BitsPerPixel, display->format->BitsPerPixel);
  SourcePtr keyed = load("sprite.png");
  ASSERT_TRUE(keyed);
  SDL_Surface* surface = imageSurface(keyed.get());
  EXPECT_EQ(surface->w, 20);
  EXPECT_TRUE(surface->flags & SDL_SRCCOLORKEY);
  // Compares raw pixel values because a surface keeps its colour key in its own pixel format, not
  // as the RGB colour the file was made with.
  EXPECT_EQ(surface->format->colorkey, rawPixel(surface, 10, 5));
  EXPECT_EQ(pixelAt(surface, 2, 2), kGreen);
}

TEST_F(ImageSourceTest, TwoFrameDocumentAlternatesOnSchedule) {
  useFakeClock(1000);
  SourcePtr source = loadDocument(
      "<?xml version='1.0'?><ImageTransition>"
      "<Frame id='a'><image x='3' y='-4'>red.bmp</image><wait>100</wait><next>b</next></Frame>"
      "<Frame id='b'><image>blue.bmp</image><wait>250</wait><next>a</next></Frame>"
      "</ImageTransition>");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->kind, 0);
  EXPECT_EQ(source->frameCount, 2);
  EXPECT_EQ(frameOffsetX(source.get()), 3);
  EXPECT_EQ(frameOffsetY(source.get()), -4);
  EXPECT_EQ(pixelAt(imageSurface(source.get()), 0, 0), kRed);
  // The due times run 1100, 1350, 1450, 1700. At 1600 the step due at 1450 is taken late, and
  // frame b's 250 ms count from 1450, giving 1700; counted from the call they would give 1850 and
  // the last row would fail. The repeated 1600 shows that nothing more is due at that moment.
  const struct {
    uint32_t at;
    int result;
    int frame;
  } steps[] = {{1099, 1, 0},
               {1100, 0, 1},
               {1349, 1, 1},
               {1350, 0, 0},
               {1400, 1, 0},
               // late: the next due time still counts from the previous one
               {1600, 0, 1},
               {1600, 1, 1},
               {1700, 0, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.at);
    setFakeTicks(step.at);
    EXPECT_EQ(advanceImageSource(source.get()), step.result);
    EXPECT_EQ(source->currentFrame, step.frame);
  }
  EXPECT_EQ(frameOffsetX(source.get()), 3);
  EXPECT_EQ(pixelAt(imageSurface(source.get()), 0, 0), kRed);
}

TEST_F(ImageSourceTest, FrameWithoutWaitsOrSuccessorsStays) {
  writeFile("ga/no-wait.xml",
            "<ImageTransition><Frame id='a'><image>red.bmp</image><next>a</next></Frame>"
            "</ImageTransition>");
  writeFile("ga/no-next.xml",
            "<ImageTransition><Frame id='a'><image>red.bmp</image><wait>50</wait></Frame>"
            "</ImageTransition>");
  useFakeClock(0);
  start();
  SourcePtr noWait = load("no-wait.xml");
  ASSERT_TRUE(noWait);
  EXPECT_EQ(noWait->dueTime, kNeverTicks);
  // The latest moment before kNeverTicks, to show that a frame without waits does not come due
  // even then.
  setFakeTicks(kNeverTicks - 1);
  EXPECT_EQ(advanceImageSource(noWait.get()), 1);

  // Back to 0 before loading, since the first wait counts from the time of the load; the frame is
  // then due at 50.
  setFakeTicks(0);
  SourcePtr noNext = load("no-next.xml");
  ASSERT_TRUE(noNext);
  setFakeTicks(50);
  // The wait has run out but there is no frame to go to, so nothing is drawn again and the frame
  // is finished for good.
  EXPECT_EQ(advanceImageSource(noNext.get()), 1);
  EXPECT_EQ(noNext->dueTime, kNeverTicks);
  EXPECT_EQ(noNext->currentFrame, 0);
}

TEST_F(ImageSourceTest, WaitsAreChosenByTheirRates) {
  useFakeClock(0);
  // A fixed seed makes the 10000 draws the same on each run, so the check on their ratio cannot
  // fail by chance now and then.
  seedEngineRandom(20240601);
  SourcePtr source = loadDocument(
      "<ImageTransition><Frame id='a'><image>red.bmp</image>"
      "<wait rate='3'>100</wait><wait rate='1'>1000</wait><next>a</next></Frame>"
      "</ImageTransition>");
  ASSERT_TRUE(source);
  int shortWaits = 0, longWaits = 0;
  for (int i = 0; i < 10000; ++i) {
    // The frame is its own successor, so every advance draws a new wait. As due times count from
    // the previous due time, their difference is exactly the wait that was drawn.
    uint32_t before = source->dueTime;
    ASSERT_EQ(advanceWhenDue(source.get()), 0);
    uint32_t wait = source->dueTime - before;
    ASSERT_TRUE(wait == 100 || wait == 1000) << wait;
    (wait == 100 ? shortWaits : longWaits) += 1;
  }
  // Rates are weights: 3 of 3 + 1 gives 0.75. The standard deviation over 10000 draws is about
  // 0.0043, so 0.02 leaves more than four of them.
  EXPECT_NEAR(shortWaits / 10000.0, 0.75, 0.02);
  EXPECT_EQ(shortWaits + longWaits, 10000);
}

TEST_F(ImageSourceTest, UnknownSuccessorKeepsTheFrameButDrawsANewWait) {
  useFakeClock(0);
  SourcePtr source = loadDocument(
      "<ImageTransition><Frame id='a'><image>red.bmp</image><wait>100</wait>"
      "<next>nowhere</next></Frame></ImageTransition>");
  ASSERT_TRUE(source);
  EXPECT_EQ(advanceWhenDue(source.get()), 0);  // the layer is drawn again all the same
  EXPECT_EQ(source->currentFrame, 0);
  // The first wait ended at 100 and the new one adds another 100.
  EXPECT_EQ(source->dueTime, 200u);
}

TEST_F(ImageSourceTest, PauseKeepsTheRemainingWait) {
  useFakeClock(0);
  SourcePtr source = loadDocument(
      "<ImageTransition><Frame id='a'><image>red.bmp</image><wait>500</wait><next>b</next>"
      "</Frame><Frame id='b'><image>blue.bmp</image></Frame></ImageTransition>");
  ASSERT_TRUE(source);
  setFakeTicks(200);
  // At 200, 300 of the 500 ms are left. Pausing answers 0 when it takes effect and 1 when the
  // source is already paused; resuming follows the same pattern.
  EXPECT_EQ(pauseImageSource(source.get()), 0);
  EXPECT_EQ(pauseImageSource(source.get()), 1);
  setFakeTicks(1100);  // a crossfade of 900 ms
  // The original due time of 500 is long past, yet a paused source does not move on.
  EXPECT_EQ(advanceImageSource(source.get()), 1);
  EXPECT_EQ(resumeImageSource(source.get()), 0);
  EXPECT_EQ(resumeImageSource(source.get()), 1);
  // Resumed at 1100 with 300 ms left, the frame is due at 1400, so one millisecond earlier nothing
  // may happen.
  setFakeTicks(1399);
  EXPECT_EQ(advanceImageSource(source.get()), 1);
  setFakeTicks(1400);
  EXPECT_EQ(advanceImageSource(source.get()), 0);
  EXPECT_EQ(source->currentFrame, 1);
  // A finished animation stays finished through a pause.
  pauseImageSource(source.get());
  // kNeverTicks marks an animation with nothing to come. Shifting it by the length of the pause,
  // as an ordinary due time is, would turn it into a different time, so it has to be left alone.
  setFakeTicks(5000);
  resumeImageSource(source.get());
  EXPECT_EQ(source->dueTime, kNeverTicks);
}

TEST_F(ImageSourceTest, SuccessorsReachTheFirstFrameOfAnId) {
  useFakeClock(0);
  SourcePtr source = loadDocument(
      "<ImageTransition><Frame id='start'><image>red.bmp</image><wait>10</wait>"
      "<next>twin</next></Frame>"
      "<Frame id='twin'><image>blue.bmp</image><wait>10</wait><next>twin</next></Frame>"
      "<Frame id='twin'><image>green.bmp</image></Frame></ImageTransition>");
  ASSERT_TRUE(source);
  // The first step comes from "start" and the later two from "twin" itself. Both must find index
  // 1, the blue frame; the green one with the same id is loaded but not reached.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(advanceWhenDue(source.get()), 0);
    EXPECT_EQ(source->currentFrame, 1);
    EXPECT_EQ(pixelAt(imageSurface(source.get()), 0, 0), kBlue);
  }
}

TEST_F(ImageSourceTest, ReadsTheDocumentLeniently) {
  useFakeClock(0);
  SourcePtr source = loadDocument(
      "<ImageTransition><UpdateLowerLayer>true</UpdateLowerLayer>"
      "<Frame><image>red.bmp</image></Frame>"  // no id: skipped
      "<Frame id='empty'/>"                    // no children: skipped
      "<Frame id='first-frame-id-longer-than-thirty-one-bytes'>"
      "<image>red.bmp</image><image x=' +12px' y='-3'>blue.bmp</image>"  // the last counts
      "<wait></wait><wait rate='0'>5</wait><wait rate='-1'>6</wait><wait rate='2x'>70</wait>"
      "<next rate='0'>b</next><next>second</next><other>ignored</other></Frame>"
      "<Frame id='second'><image>missing.bmp</image><wait>30</wait></Frame>"
      "</ImageTransition>");
  ASSERT_TRUE(source);
  EXPECT_EQ(updatesLowerLayer(source.get()), 1);
  // Of four Frame elements, the one without an id and the one without children are dropped.
  // "second" stays although its picture is missing.
  ASSERT_EQ(source->frameCount, 2);
  const ImageFrame& first = source->frames[0];
  // Ids are cut to 31 characters.
  EXPECT_STREQ(first.id, "first-frame-id-longer-than-thir");
  // The number is read from " +12px": leading space and plus sign are accepted, and the text after
  // the digits is ignored.
  EXPECT_EQ(first.offsetX, 12);
  EXPECT_EQ(first.offsetY, -3);
  EXPECT_EQ(pixelAt(first.surface, 0, 0), kBlue);
  // Only the 70 ms wait survives: the empty one and those with rate 0 or -1 are dropped, while
  // "2x" reads as 2.
  ASSERT_EQ(first.waitCount, 1);
  EXPECT_EQ(first.waitEntries[0].rate, 2);
  EXPECT_EQ(first.waitEntries[0].wait, 70u);
  ASSERT_EQ(first.nextCount, 1);
  EXPECT_STREQ(first.nextEntries[0].id, "second");
  EXPECT_EQ(first.nextEntries[0].rate, 1);  // the weight without a "rate"
  EXPECT_EQ(source->dueTime, 70u);
  EXPECT_EQ(advanceWhenDue(source.get()), 0);
  EXPECT_EQ(imageSurface(source.get()), nullptr);  // its image failed to load
}

TEST_F(ImageSourceTest, DocumentsThatAreNoAnimationGiveNoSource) {
  // In order: a wrong root element, a document with no frame, one whose only frame is skipped for
  // want of an id, and one that breaks off. The third shows that a document left with no usable
  // frame counts as having none.
  const char* documents[] = {
      "<Animation><Frame id='a'><image>red.bmp</image></Frame></Animation>",
      "<ImageTransition><UpdateLowerLayer>true</UpdateLowerLayer></ImageTransition>",
      "<ImageTransition><Frame><image>red.bmp</image></Frame></ImageTransition>",
      "<ImageTransition><Frame id='a'>",  // not well formed
  };
  for (int i = 0; i < 4; ++i) writeFile("ga/doc" + std::to_string(i) + ".xml", documents[i]);
  start();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(documents[i]);
    EXPECT_FALSE(load(("doc" + std::to_string(i) + ".xml").c_str()));
  }
  EXPECT_FALSE(load("missing"));
  EXPECT_EQ(loadImage("missing"), nullptr);
}

TEST_F(ImageSourceTest, RunningOutOfMemoryAnywhereLeavesNoSourceOrAPartialOne) {
  useFakeClock(0);
  writeFile("ga/anim.xml",
            "<ImageTransition><Frame id='a'><image>red.bmp</image><wait>1</wait><wait>2</wait>"
            "<wait>3</wait><next>b</next><next>a</next><next>c</next></Frame>"
            "<Frame id='b'><image>blue.bmp</image></Frame><Frame id='c'/></ImageTransition>");
  start();
  bool succeeded = false;
  // Fails the first allocation, then the second and so on, loading afresh each time, until a load
  // gets through complete. Every earlier round must end without a crash, whether it gave no source
  // or a partial one, which SourcePtr then destroys.
  for (long nth = 1; nth < 200 && !succeeded; ++nth) {
    failAllocation(nth);
    SourcePtr source = load("anim.xml");
    // Switched off before the checks, so that the failure cannot strike outside the load.
    failAllocation(0);
    // A source alone is no proof of success, since a partial one may lack frames, waits or
    // successors, so the counts are compared. Frame c has no children and is skipped, hence two
    // frames, but the successor entry naming it is still kept.
    succeeded = source && source->frameCount == 2 && source->frames[0].waitCount == 3 &&
                source->frames[0].nextCount == 3;
  }
  EXPECT_TRUE(succeeded);
}

// Pictures beyond the bounds are refused from their headers: had any of these been decoded,
// it would have taken SDL_image a few hundred megabytes, and the test would see a surface.
TEST_F(ImageSourceTest, PicturesBeyondTheBoundsAreRefusedUnread) {
  writeFile("ga/tall.png", solidPngOfAnySize(1, 16385, {1, 2, 3}));
  writeFile("ga/tallest.png", solidPngOfAnySize(1, 16384, {1, 2, 3}));
  writeFile("ga/large.png", solidPngOfAnySize(8193, 8192, {1, 2, 3}));
  writeFile("ga/large.gz", gzipBytes(solidPngOfAnySize(8193, 8192, {1, 2, 3})));
  writeFile("ga/frames.xml",
            "<ImageTransition><Frame id='a'><image>large.png</image><wait>10</wait></Frame>"
            "<Frame id='b'><image>red.bmp</image></Frame></ImageTransition>");
  start();
  for (const char* name : {"tall.png", "large.png", "large.gz"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(loadImage(name), nullptr);
    EXPECT_FALSE(load(name));
  }
  SDL_Surface* tallest = loadImage("tallest.png");
  ASSERT_NE(tallest, nullptr);
  EXPECT_EQ(tallest->h, 16384);
  releasePicture(tallest);
  // A picture beyond an animation's bound leaves its frame empty; the others still load.
  SourcePtr frames = load("frames.xml");
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->frameCount, 2);
  EXPECT_EQ(frames->frames[0].surface, nullptr);
  EXPECT_NE(frames->frames[1].surface, nullptr);
}

long long bytesOf(const SDL_Surface* picture) {
  return static_cast<long long>(picture->pitch) * picture->h;
}

// A binary PPM, a format whose size is not read from its header: it is measured once decoded.
std::string grayPpm(int side) {
  return "P6 " + std::to_string(side) + " " + std::to_string(side) + " 255\n" +
         std::string(static_cast<size_t>(side) * side * 3, '\x40');
}

// Every decoded picture is charged to the one budget until the last holder lets it go. Here the
// budget holds two 32 x 32 pictures: a third is refused, before decoding when its header tells
// its size, and the log names it; an animation frame that names it shows nothing; and once a
// picture is let go of, the third loads.
TEST_F(ImageSourceTest, PicturesPastTheBudgetOfDecodedMediaWaitUntilOthersAreLetGo) {
  setMediaBudget(2LL * 32 * 32 * 4);
  writeFile("ga/a.png", solidPng(32, 32, kRed));
  writeFile("ga/b.png", solidPng(32, 32, kGreen));
  writeFile("ga/c.png", solidPng(32, 32, kBlue));
  writeFile("ga/d.ppm", grayPpm(32));
  writeFile("ga/frames.xml",
            "<ImageTransition><Frame id='a'><image>a.png</image><wait>10</wait></Frame>"
            "<Frame id='b'><image>c.png</image></Frame></ImageTransition>");
  start();
  // Through the layer manager's cache, as layers load, so that the animation shares a.png.
  auto load = [this](const char* name) {
    return SourcePtr(loadImageSourceCached(manager->pictureCache, name));
  };
  SourcePtr a = load("a.png");
  SourcePtr b = load("b.png");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(mediaBytesHeld(), bytesOf(imageSurface(a.get())) + bytesOf(imageSurface(b.get())));

  long before = decodedPictureCount();
  SourcePtr c, d, frames;
  std::string log = logWrittenDuring(true, [&] {
    frames = load("frames.xml");
    c = load("c.png");
    d = load("d.ppm");
  });
  EXPECT_FALSE(c);
  EXPECT_FALSE(d);
  // Only the PPM was decoded (its size is known only then), and it was let go of at once.
  EXPECT_EQ(decodedPictureCount() - before, 1);
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->frames[0].surface, imageSurface(a.get()));
  EXPECT_EQ(frames->frames[1].surface, nullptr);
  EXPECT_NE(log.find("error R506: image \"c.png\" in ga is not decoded"), std::string::npos) << log;
  EXPECT_NE(log.find("R506: image \"d.ppm\""), std::string::npos) << log;
  EXPECT_EQ(mediaBytesHeld(), bytesOf(imageSurface(a.get())) + bytesOf(imageSurface(b.get())));

  // The animation still shares a.png, so letting the still go of it refunds nothing yet.
  emptyPictureCache(manager->pictureCache);
  a.reset();
  EXPECT_EQ(mediaBytesHeld(), 2 * bytesOf(imageSurface(b.get())));
  frames.reset();
  EXPECT_EQ(mediaBytesHeld(), bytesOf(imageSurface(b.get())));
  c = load("c.png");
  ASSERT_TRUE(c);
  EXPECT_EQ(pixelAt(imageSurface(c.get()), 1, 1), kBlue);
}

// An animation pays once for each distinct picture, and a frame whose picture would take it
// past its bound shows nothing, as a frame whose picture is missing does. The bound here is
// three 32 x 32 pictures, so the fixture stays small.
TEST_F(ImageSourceTest, AnAnimationHoldsItsDistinctPicturesUpToItsBound) {
  // The last value is the animation's bound, 12288 bytes, where each 32 x 32 picture takes 4096.
  // The other two stay wide enough that they refuse none of these pictures.
  const ImageBounds small = {16384, 256LL << 20, 3LL * 32 * 32 * 4};
  setImageBounds(&small);
  writeFile("ga/a.png", solidPng(32, 32, kRed));
  writeFile("ga/b.png", solidPng(32, 32, kGreen));
  writeFile("ga/c.png", solidPng(32, 32, kBlue));
  writeFile("ga/d.png", solidPng(32, 32, kWhite));
  writeFile("ga/big.png", solidPng(64, 64, kWhite));
  // The order matters: a takes 4096, big would need 16384 and is refused without using up
  // anything, the second a is shared, b and c bring the total to 12288, d no longer fits, and the
  // second b is shared again.
  const char* names[] = {"a.png", "big.png", "a.png", "b.png", "c.png", "d.png", "b.png"};
  std::string document = "<ImageTransition>";
  for (const char* name : names) {
    document += std::string("<Frame id='f'><image>") + name + "</image></Frame>";
  }
  SourcePtr source = loadDocument(document + "</ImageTransition>");
  ASSERT_TRUE(source);
  ASSERT_EQ(source->frameCount, 7);
  const ImageFrame* frames = source->frames;
  ASSERT_NE(frames[0].surface, nullptr);
  EXPECT_EQ(frames[1].surface, nullptr);  // beyond what is left on its own
  EXPECT_EQ(frames[2].surface, frames[0].surface);
  ASSERT_NE(frames[3].surface, nullptr);
  ASSERT_NE(frames[4].surface, nullptr);
  EXPECT_EQ(frames[5].surface, nullptr);            // the bound is spent
  EXPECT_EQ(frames[6].surface, frames[3].surface);  // shared, so it costs nothing more
  // One reference for each of the two frames that show a.png, so the surface goes only when the
  // last of them lets go.
  EXPECT_EQ(frames[0].surface->refcount, 2);
  EXPECT_EQ(pixelAt(frames[4].surface, 0, 0), kBlue);
}

// Sixty-four frames of one picture hold one surface, freed once with the source. Over a
// picture beyond the bound, no frame holds anything and nothing was decoded.
TEST_F(ImageSourceTest, FramesOfOnePictureShareItsSurface) {
  // The animation may hold 1 MiB. The 1024 x 1024 picture needs 4 MiB and is refused, while even
  // 64 separate copies of the 16 x 16 one would fit in 64 KiB, so sharing has to be checked by
  // pointer and reference count.
  const ImageBounds small = {16384, 256LL << 20, 1LL << 20};
  setImageBounds(&small);
  writeFile("ga/one.png", solidPng(16, 16, kGreen));
  writeFile("ga/huge.png", solidPngOfAnySize(1024, 1024, {1, 2, 3}));
  // Builds a ring of 64 frames that all name the same picture; the remainder sends f63 back to f0.
  auto animation = [](const char* name) {
    std::string document = "<ImageTransition>";
    for (int i = 0; i < 64; ++i) {
      document += "<Frame id='f" + std::to_string(i) + "'><image>" + name +
                  "</image><wait>10</wait><next>f" + std::to_string((i + 1) % 64) +
                  "</next></Frame>";
    }
    return document + "</ImageTransition>";
  };
  // Has to be written before loadDocument, which starts the engine and so opens the archive.
  writeFile("ga/huge.xml", animation("huge.png"));
  useFakeClock(0);
  SourcePtr source = loadDocument(animation("one.png"));
  SourcePtr huge = load("huge.xml");
  ASSERT_TRUE(source);
  ASSERT_EQ(source->frameCount, 64);
  SDL_Surface* shared = source->frames[0].surface;
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->refcount, 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(source->frames[i].surface, shared) << i;
  EXPECT_EQ(advanceWhenDue(source.get()), 0);
  EXPECT_EQ(pixelAt(imageSurface(source.get()), 3, 3), kGreen);
  ASSERT_TRUE(huge);
  // Frames whose picture was refused are still counted; only their surfaces are null.
  ASSERT_EQ(huge->frameCount, 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(huge->frames[i].surface, nullptr) << i;
}

// Foreseeing a load agrees with the load itself on whether a source comes of the name and on
// the random numbers it draws, and decodes no picture to find out.
TEST_F(ImageSourceTest, ForeseeingALoadTellsWhatItGivesWithoutDecoding) {
  writeFile("ga/sprite.png", keyedBoxPng(20, 10, kMagenta, 0, 0, 5, 5, kGreen));
  writeFile("ga/large.png", solidPngOfAnySize(8193, 8192, {1, 2, 3}));
  writeFile("ga/waits.xml",
            "<ImageTransition><Frame id='a'><image>red.bmp</image><wait>10</wait>"
            "<wait rate='3'>20</wait><next>a</next></Frame></ImageTransition>");
  writeFile("ga/still.xml",
            "<ImageTransition><Frame id='a'><image>red.bmp</image><next>b</next></Frame>"
            "<Frame id='b'><image>blue.bmp</image><wait>5</wait></Frame></ImageTransition>");
  writeFile("ga/empty.xml",
            "<ImageTransition><Frame><image>red.bmp</image></Frame>"
            "</ImageTransition>");
  writeFile("ga/other.xml", "<Animation><Frame id='a'><wait>5</wait></Frame></Animation>");
  start();
  for (const char* name : {"red.bmp", "sprite.png", "large.png", "waits.xml", "still.xml",
                           "empty.xml", "other.xml", "missing.png", ""}) {
    SCOPED_TRACE(name);
    seedEngineRandom(99);
    long before = decodedPictureCount();
    ImageSourceOutlook outlook = foreseeImageSource(nullptr, name);
    EXPECT_EQ(decodedPictureCount(), before);
    passOverImageSource(outlook);
    int afterForesight = engineRandom();
    seedEngineRandom(99);
    SourcePtr source = load(name);
    EXPECT_EQ(outlook.loads, source ? 1 : 0);
    EXPECT_EQ(engineRandom(), afterForesight);
  }
}

TEST_F(VideoTest, PicturesAndDocumentsLoadFromATarArchiveAndCompressedEntries) {
  std::string sprite = keyedBoxPng(16, 16, kMagenta, 4, 4, 8, 8, kGreen);
  // Here "ga" is itself a tar file, not a directory. The compressed document names a compressed
  // picture, so the last entry goes through unpacking twice, once for the document and once for
  // its frame.
  writeFile("ga", makeTar({{"plain.png", sprite},
                           {"packed.png", gzipBytes(sprite)},
                           {"anim.xml", gzipBytes("<ImageTransition><Frame id='a'>"
                                                  "<image>packed.png</image></Frame>"
                                                  "</ImageTransition>")}}));
  usePictureServices();
  initScheduler();
  for (const char* name : {"plain.png", "packed.png", "anim.xml"}) {
    SCOPED_TRACE(name);
    // Declared inside the loop, so each source is destroyed before endAllTasks runs.
    SourcePtr source(loadImageSource(name));
    ASSERT_TRUE(source);
    SDL_Surface* surface = imageSurface(source.get());
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(pixelAt(surface, 8, 8), kGreen);
  }
  endAllTasks();
}

// A plain TEST without the fixture, so no engine is started. Loading has to answer null here, and
// the functions that take a source have to accept a null one, with advancing reported as no
// change.
TEST(ImageSourceWithoutContext, NothingLoads) {
  EXPECT_EQ(loadImageSource("red.bmp"), nullptr);
  EXPECT_EQ(loadImage("red.bmp"), nullptr);
  destroyImageSource(nullptr);
  EXPECT_EQ(advanceImageSource(nullptr), 1);
  EXPECT_EQ(imageSurface(nullptr), nullptr);
}

}  // namespace
