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

SDL_Surface* loadImage(const char* name);
ImageSource* loadImageSource(const char* name);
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
