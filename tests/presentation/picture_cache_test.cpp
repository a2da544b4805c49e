// The picture cache on its own (its budget, its references, the display it was made for) and
// as the layer manager uses it: layers and animation frames that name one picture in a frame
// decode it once and share it, and each still shows and runs as it would with a copy of its
// own.
#include "presentation/picture_cache.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine_clock.h"
#include "core/media_budget.h"
#include "presentation/image_source.h"
#include "presentation/layer_manager.h"
#include "presentation_fixture.h"

namespace {

// A 32-bit surface of side x side pixels: side * side * 4 bytes for the budget.
SDL_Surface* square(int side) {
  return SDL_CreateRGBSurface(0, side, side, 32, 0xFF0000, 0xFF00, 0xFF, 0);
}

class PictureCacheAlone : public VideoTest {};

TEST_F(PictureCacheAlone, StaysWithinItsBudgetDroppingTheOldestPictures) {
  // Room for two pictures of 16 x 16 (1 KiB each), not for three.
  PictureCache* cache = createPictureCache(2500);
  ASSERT_NE(cache, nullptr);
  SDL_Surface* a = square(16);
  SDL_Surface* b = square(16);
  SDL_Surface* c = square(16);
  SDL_Surface* huge = square(32);
  EXPECT_TRUE(keepCachedPicture(cache, "a", a));
  EXPECT_TRUE(keepCachedPicture(cache, "b", b));
  EXPECT_EQ(cache->bytes, 2048);
  EXPECT_EQ(a->refcount, 2);  // ours and the cache's
  EXPECT_TRUE(keepCachedPicture(cache, "c", c));
  EXPECT_LE(cache->bytes, cache->budget);
  EXPECT_FALSE(holdsPicture(cache, "a"));
  EXPECT_EQ(a->refcount, 1);  // the cache let go of the oldest
  EXPECT_TRUE(holdsPicture(cache, "b"));
  EXPECT_TRUE(holdsPicture(cache, "c"));
  // A picture larger than the whole budget is not kept, and nothing else is dropped for it.
  EXPECT_FALSE(keepCachedPicture(cache, "huge", huge));
  EXPECT_EQ(huge->refcount, 1);
  EXPECT_TRUE(holdsPicture(cache, "b"));

  SDL_Surface* taken = takeCachedPicture(cache, "c");
  EXPECT_EQ(taken, c);
  EXPECT_EQ(c->refcount, 3);
  SDL_FreeSurface(taken);
  EXPECT_EQ(takeCachedPicture(cache, "a"), nullptr);

  emptyPictureCache(cache);
  EXPECT_EQ(cache->bytes, 0);
  EXPECT_EQ(b->refcount, 1);
  EXPECT_EQ(c->refcount, 1);
  destroyPictureCache(cache);
  for (SDL_Surface* s : {a, b, c, huge}) SDL_FreeSurface(s);
}

TEST_F(PictureCacheAlone, AChangeOfTheDisplaysFormatEmptiesIt) {
  PictureCache* cache = createPictureCache(kPictureCacheBudget);
  ASSERT_NE(cache, nullptr);
  SDL_Surface* a = square(4);
  ASSERT_TRUE(keepCachedPicture(cache, "a", a));
  ASSERT_TRUE(holdsPicture(cache, "a"));
  const SDL_Surface* display = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 16, 0);
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->format->BitsPerPixel, 16);
  EXPECT_FALSE(holdsPicture(cache, "a"));
  EXPECT_EQ(a->refcount, 1);
  destroyPictureCache(cache);
  SDL_FreeSurface(a);
}

class PictureSharing : public EngineTest {
 protected:
  Layer* layerAt(int priority, int16_t x, int16_t y, uint16_t side) {
    Layer* layer = createLayer(manager, false, false, x, y, side, side, priority);
    EXPECT_NE(layer, nullptr);
    return layer;
  }
};

// A keyed picture (its magenta is transparent) on a red background: a green square with a
// transparent border.
void writeSharedGame() {
  writeFile("ga/back.bmp", solidBmp(640, 480, kRed));
  Rgb key = kMagenta;
  writeFile("ga/keyed.png", keyedBoxPng(40, 40, key, 10, 10, 20, 20, kGreen));
  writeFile("ga/blue.png", solidPng(40, 40, kBlue));
  // Shows keyed.png for 100 ms, then blue.png for good.
  writeFile("ga/anim.xml",
            "<ImageTransition>"
            "<Frame id='a'><image>keyed.png</image><wait>100</wait><next>b</next></Frame>"
            "<Frame id='b'><image>blue.png</image></Frame>"
            "<Frame id='c'><image>keyed.png</image></Frame></ImageTransition>");
}

TEST_F(PictureSharing, APictureNamedTwiceInAFrameIsDecodedOnce) {
  writeSharedGame();
  start();
  Layer* first = layerAt(1, 0, 0, 40);
  Layer* second = layerAt(2, 100, 0, 40);
  Layer* animated = layerAt(3, 200, 0, 40);
  long before = decodedPictureCount();
  ASSERT_EQ(setLayerImage(manager, first, "keyed.png"), 1);
  ASSERT_EQ(setLayerImage(manager, second, "keyed.png"), 1);
  ASSERT_EQ(setLayerImage(manager, animated, "anim.xml"), 1);
  // keyed.png once for both layers and two frames of the animation, blue.png once.
  EXPECT_EQ(decodedPictureCount() - before, 2);
  EXPECT_EQ(imageSurface(first->image), imageSurface(second->image));
  EXPECT_EQ(animated->image->frames[0].surface, imageSurface(first->image));
  EXPECT_EQ(animated->image->frames[2].surface, imageSurface(first->image));
  EXPECT_LE(manager->pictureCache->bytes, manager->pictureCache->budget);

  // The frame ends with the cache empty: a picture lives on only in the layers that show it.
  composeFrame(manager);
  EXPECT_EQ(manager->pictureCache->count, 0);
  EXPECT_EQ(imageSurface(first->image)->refcount, 4);
  before = decodedPictureCount();
  ASSERT_EQ(setLayerImage(manager, first, "keyed.png"), 1);
  EXPECT_EQ(decodedPictureCount() - before, 1);
}

TEST_F(PictureSharing, AStillAndAnAnimationSharingAPictureEachShowAndRunAsAlone) {
  useFakeClock(0);
  writeSharedGame();
  start();
  Layer* back = createLayer(manager, false, false, 0, 0, 640, 480, 0);
  ASSERT_EQ(setLayerImage(manager, back, "back.bmp"), 1);
  Layer* still = layerAt(1, 0, 0, 40);
  Layer* animated = layerAt(2, 100, 0, 40);
  ASSERT_EQ(setLayerImage(manager, still, "keyed.png"), 1);
  ASSERT_EQ(setLayerImage(manager, animated, "anim.xml"), 1);
  ASSERT_EQ(animated->image->frames[0].surface, imageSurface(still->image));
  composeFrame(manager);
  // Both keep the picture's colour key: the border shows the red background.
  for (int x : {0, 100}) {
    EXPECT_EQ(screen(x + 2, 2), kRed) << x;
    EXPECT_EQ(screen(x + 20, 20), kGreen) << x;
  }

  // A crossfade pauses the animation and the still alike; afterwards the animation goes on
  // with the 100 ms it had left, and the still stays.
  setFakeTicks(50);
  ASSERT_EQ(startTransition(manager, 0), 1);
  for (int i = 0; i < 10; ++i) {
    advanceFakeTicks(90);
    composeFrame(manager);
  }
  ASSERT_EQ(isTransitionActive(manager), 0);
  composeFrame(manager);
  EXPECT_EQ(screen(120, 20), kGreen);
  setFakeTicks(50 + 900 + 49);
  composeFrame(manager);
  EXPECT_EQ(screen(120, 20), kGreen);
  setFakeTicks(50 + 900 + 50);
  composeFrame(manager);
  EXPECT_EQ(screen(102, 2), kBlue);
  EXPECT_EQ(screen(20, 20), kGreen);
  EXPECT_EQ(screen(2, 2), kRed);

  // Letting the still go leaves the animation its frames.
  SDL_Surface* shared = animated->image->frames[0].surface;
  ASSERT_EQ(setLayerImage(manager, still, ""), 0);
  composeFrame(manager);
  EXPECT_EQ(shared->refcount, 2);  // frames a and c
  EXPECT_EQ(screen(20, 20), kRed);
  EXPECT_EQ(screen(120, 20), kBlue);
}

long long bytesOf(const SDL_Surface* picture) {
  return static_cast<long long>(picture->pitch) * picture->h;
}

// The budget of decoded media counts a picture that layers and frames share once, keeps it
// while any of them shows it, and gets it back with the last. When a load would pass the
// budget, the cache first lets go of a picture only it still holds.
TEST_F(PictureSharing, ASharedPictureIsChargedOnceAndTheCacheGivesWayToTheBudget) {
  writeSharedGame();
  writeFile("ga/green.png", solidPng(40, 40, kGreen));
  start();
  Layer* first = layerAt(1, 0, 0, 40);
  Layer* second = layerAt(2, 100, 0, 40);
  Layer* animated = layerAt(3, 200, 0, 40);
  ASSERT_EQ(setLayerImage(manager, first, "keyed.png"), 1);
  ASSERT_EQ(setLayerImage(manager, second, "keyed.png"), 1);
  ASSERT_EQ(setLayerImage(manager, animated, "anim.xml"), 1);
  const long long one = bytesOf(imageSurface(first->image));
  EXPECT_EQ(mediaBytesHeld(), 2 * one);  // keyed.png and blue.png
  composeFrame(manager);
  EXPECT_EQ(mediaBytesHeld(), 2 * one);
  ASSERT_EQ(setLayerImage(manager, first, ""), 0);
  ASSERT_EQ(setLayerImage(manager, animated, ""), 0);
  EXPECT_EQ(mediaBytesHeld(), one);
  ASSERT_EQ(setLayerImage(manager, second, ""), 0);
  EXPECT_EQ(mediaBytesHeld(), 0);
  composeFrame(manager);

  // Room for two pictures: within one frame the cache still holds keyed.png, which no layer
  // shows once blue.png replaces it; green.png takes its place rather than being refused.
  setMediaBudget(2 * one);
  ASSERT_EQ(setLayerImage(manager, first, "keyed.png"), 1);
  ASSERT_EQ(setLayerImage(manager, first, "blue.png"), 1);
  EXPECT_EQ(mediaBytesHeld(), 2 * one);
  ASSERT_EQ(setLayerImage(manager, second, "green.png"), 1);
  EXPECT_FALSE(holdsPicture(manager->pictureCache, "keyed.png"));
  EXPECT_EQ(mediaBytesHeld(), 2 * one);
  // A third shown picture passes the budget: that layer stays empty.
  ASSERT_EQ(setLayerImage(manager, animated, "keyed.png"), 0);
  EXPECT_EQ(animated->image, nullptr);
  setMediaBudget(0);
}

}  // namespace
