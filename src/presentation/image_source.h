// What a layer shows: a still image, or an animation described by an ImageTransition document
// (frames with weighted waiting times and weighted successors), both from archive "ga".
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

// What pictures may cost, counted at four bytes a pixel (the 32-bit display's converted
// surface, and as much as SDL_image makes of any format). A picture beyond a bound is not
// decoded at all when its header tells its size, and is dropped after decoding otherwise; it
// then counts as an image that cannot be loaded.
struct ImageBounds {
  uint32_t maxSide;          // pixels on either side of one picture
  long long stillBytes;      // one picture
  long long animationBytes;  // all the pictures of one animation, each distinct name once
};

// 16384 pixels a side and 256 MiB for one picture (an 8192 x 8192 one fits exactly); 64 MiB
// for one animation, some 54 frames of the full 640 x 480 screen.
constexpr ImageBounds kDefaultImageBounds = {16384, 256LL << 20, 64LL << 20};

struct WaitEntry {
  int rate;
  uint32_t wait;
};

struct NextEntry {
  int rate;
  char id[32];
};

struct ImageFrame {
  char id[32];
  SDL_Surface* surface;  // owned; may be null
  int offsetX, offsetY;
  NextEntry* nextEntries;
  int nextCapacity, nextCount;
  WaitEntry* waitEntries;
  int waitCapacity, waitCount;
};

struct PictureCache;

struct ImageSource {
  int kind;  // 1 still image, 0 animation
  SDL_Surface* surface;
  uint32_t pausedAt;
  uint32_t dueTime;
  int currentFrame;
  int updatesLowerLayer;
  int paused;
  ImageFrame* frames;
  int frameCapacity, frameCount;
};

// A still picture, which its caller lets go of with releasePicture (presentation/picture_cache.h)
// so that the budget of decoded media is refunded.
SDL_Surface* loadImage(const char* name);
ImageSource* loadImageSource(const char* name);
// The same, taking the pictures decoded earlier in the frame from the cache and leaving the
// ones it decodes there (a null cache: every picture is decoded anew).
ImageSource* loadImageSourceCached(PictureCache* cache, const char* name);

// What loading a name would come to, found without decoding a picture wherever the entry's
// header can tell: whether a source would be made, and how many numbers the load would draw
// from the engine's random generator (an animation draws the waiting time of its first frame).
// A picture of a known format whose header fits the bounds counts as one that loads, so its
// pixels are never read for this; an animation's document is read, but none of its pictures.
struct ImageSourceOutlook {
  int loads;        // 1: a source would be made
  int randomDraws;  // 0 or 1
};
ImageSourceOutlook foreseeImageSource(PictureCache* cache, const char* name);
// Does to the engine what the load foreseen would have done beyond making the source: draws
// its numbers from the random generator, so that later draws stay as they would have been.
void passOverImageSource(const ImageSourceOutlook& outlook);
void destroyImageSource(ImageSource* source);  // null is ignored
int advanceImageSource(ImageSource* source);
int pauseImageSource(ImageSource* source);
int resumeImageSource(ImageSource* source);
SDL_Surface* imageSurface(const ImageSource* source);
int frameOffsetX(const ImageSource* source);
int frameOffsetY(const ImageSource* source);
int updatesLowerLayer(const ImageSource* source);

// Test seam: other bounds for every later load; null brings back kDefaultImageBounds.
void setImageBounds(const ImageBounds* bounds);
// Test seam: how many pictures SDL_image has decoded since the program started.
long decodedPictureCount();
