// The picture cache is a short list, oldest entry first, of names with the surfaces decoded
// for them. It stays short because it is emptied every frame and holds at most a few hundred
// pictures within a budget of a few whole screens, so a lookup compares hashes along the list
// and no table is needed.
// Keeping a picture adds one to the surface's reference count, and dropping it takes one
// away: a picture a layer still shows lives on with the layer, and one that nothing else
// holds is freed when the cache lets it go.
#include "presentation/picture_cache.h"

#include <cstring>

#include "core/array_growth.h"
#include "core/engine_alloc.h"
#include "core/media_budget.h"
#include "script/containers.h"

namespace {

constexpr int kFirstCapacity = 8;
// Beyond this many pictures (tiny ones, which the budget alone would let pile up) the oldest
// goes, so that a lookup stays a short walk.
constexpr int kMaxPictures = 256;

PictureFormat displayFormat() {
  const SDL_Surface* display = SDL_GetVideoSurface();
  if (!display || !display->format) return PictureFormat{};
  const SDL_PixelFormat* format = display->format;
  return PictureFormat{format->BitsPerPixel, format->Rmask, format->Gmask, format->Bmask,
                       format->Amask};
}

bool sameFormat(const PictureFormat& a, const PictureFormat& b) {
  return a.bitsPerPixel == b.bitsPerPixel && a.redMask == b.redMask && a.greenMask == b.greenMask &&
         a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

void release(CachedPicture& entry) {
  releasePicture(entry.picture);
  engineFree(entry.name);
}

// Drops the oldest entry.
void dropOldest(PictureCache* cache) {
  release(cache->entries[0]);
  cache->bytes -= cache->entries[0].bytes;
  --cache->count;
  std::memmove(cache->entries, cache->entries + 1,
               static_cast<size_t>(cache->count) * sizeof(CachedPicture));
}

// The entry of that name, or null; a cache made for another display is emptied first.
CachedPicture* findEntry(PictureCache* cache, const char* name) {
  if (!cache || !name || cache->count == 0) return nullptr;
  if (!sameFormat(cache->format, displayFormat())) {
    emptyPictureCache(cache);
    return nullptr;
  }
  unsigned hash = dictionaryHash(name);
  for (int i = 0; i < cache->count; ++i) {
    CachedPicture& entry = cache->entries[i];
    if (entry.hash == hash && std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

void releasePicture(SDL_Surface* picture) {
  if (!picture) return;
  if (picture->refcount <= 1) (void)refundMedia(picture);
  SDL_FreeSurface(picture);
}

PictureCache* createPictureCache(long long budget) {
  auto* cache = static_cast<PictureCache*>(engineCalloc(1, sizeof(PictureCache)));
  if (cache) cache->budget = budget;
  return cache;
}

void destroyPictureCache(PictureCache* cache) {
  if (!cache) return;
  emptyPictureCache(cache);
  engineFree(cache->entries);
  engineFree(cache);
}

void emptyPictureCache(PictureCache* cache) {
  if (!cache) return;
  for (int i = 0; i < cache->count; ++i) release(cache->entries[i]);
  cache->count = 0;
  cache->bytes = 0;
}

SDL_Surface* takeCachedPicture(PictureCache* cache, const char* name) {
  CachedPicture* entry = findEntry(cache, name);
  if (!entry) return nullptr;
  ++entry->picture->refcount;
  return entry->picture;
}

bool holdsPicture(PictureCache* cache, const char* name) { return findEntry(cache, name); }

bool keepCachedPicture(PictureCache* cache, const char* name, SDL_Surface* picture) {
  if (!cache || !name || !picture) return false;
  if (findEntry(cache, name)) return true;
  long long bytes = static_cast<long long>(picture->pitch) * picture->h;
  if (bytes > cache->budget) return false;
  char* copy = engineStrdup(name);
  if (!copy) return false;
  if (!growArrayOf(&cache->entries, &cache->capacity, cache->count + 1, kFirstCapacity)) {
    engineFree(copy);
    return false;
  }
  while (cache->count > 0 &&
         (cache->bytes + bytes > cache->budget || cache->count >= kMaxPictures)) {
    dropOldest(cache);
  }
  if (cache->count == 0) cache->format = displayFormat();
  ++picture->refcount;
  cache->entries[cache->count++] = CachedPicture{copy, dictionaryHash(name), picture, bytes};
  cache->bytes += bytes;
  return true;
}
