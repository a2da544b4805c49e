// A few decoded pictures by name, so that the layers and the animation frames that name the
// same picture in one frame share one surface instead of decoding it again. The cache holds a
// reference of its own to each picture (SDL's reference count), counts what it holds against
// a budget in bytes and drops its oldest pictures to stay within it; the layer manager empties
// it at the end of every frame, so between frames it keeps nothing alive that no layer shows.
//
// Every decoded picture is charged to the budget of decoded media (core/media_budget.h) once,
// whoever holds it; releasePicture is how any holder lets go of one, so that the last
// reference refunds it.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

// Four pictures of the full 640 x 480 screen at four bytes a pixel.
constexpr long long kPictureCacheBudget = 4LL * 640 * 480 * 4;

// The display's pixel format that the cached pictures were converted to: a picture made for
// another display would be drawn with the wrong colours, so a change empties the cache.
struct PictureFormat {
  uint8_t bitsPerPixel;
  uint32_t redMask, greenMask, blueMask, alphaMask;
};

struct CachedPicture {
  char* name;  // owned
  unsigned hash;
  SDL_Surface* picture;  // one reference, the cache's own
  long long bytes;
};

struct PictureCache {
  long long budget;
  long long bytes;         // what the pictures held take, never above budget
  CachedPicture* entries;  // oldest first
  int capacity, count;
  PictureFormat format;  // valid while count is not 0
};

// Frees one reference to a picture; the last one refunds what the budget of decoded media was
// charged for it (a picture never charged is freed alone). Null is ignored.
void releasePicture(SDL_Surface* picture);

// Null when memory is short; a null cache holds nothing and every operation on it is a no-op.
PictureCache* createPictureCache(long long budget);
void destroyPictureCache(PictureCache* cache);  // null is ignored
// Lets go of every picture held.
void emptyPictureCache(PictureCache* cache);
// A new reference to the picture held under that name (the caller frees it with
// SDL_FreeSurface), or null when none is.
SDL_Surface* takeCachedPicture(PictureCache* cache, const char* name);
bool holdsPicture(PictureCache* cache, const char* name);
// Keeps a reference to a picture just converted to the display's format under that name,
// dropping the oldest pictures as long as the budget would be exceeded. A picture larger than
// the whole budget, or one that finds no memory for its entry, is not kept: false.
bool keepCachedPicture(PictureCache* cache, const char* name, SDL_Surface* picture);
