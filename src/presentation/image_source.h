// What a layer shows: a still image, or an animation described by an ImageTransition document
// (frames with weighted waiting times and weighted successors), both from archive "ga".
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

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
