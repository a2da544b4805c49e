// A box average: each pixel of the small picture sums the factor x factor pixels it covers and
// divides by their count, rounding to nearest, channel by channel. It reads the source through
// its own pixel format, so the screen picture of any display depth shrinks alike.
#include "presentation/slot_picture.h"

#include <SDL/SDL_image.h>

#include <cstddef>
#include <cstdio>
#include <memory>

#include "core/engine_alloc.h"
#include "presentation/image_header.h"
#include "resources/regular_file.h"

namespace {

Uint32 pixelAt(const SDL_Surface* surface, int x, int y) {
  const auto* row =
      static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
  const uint8_t* p = row + static_cast<ptrdiff_t>(x) * surface->format->BytesPerPixel;
  switch (surface->format->BytesPerPixel) {
    case 1:
      return *p;
    case 2:
      return *reinterpret_cast<const Uint16*>(p);
    case 3:
      return SDL_BYTEORDER == SDL_BIG_ENDIAN ? p[0] << 16 | p[1] << 8 | p[2]
                                             : p[0] | p[1] << 8 | p[2] << 16;
    default:
      return *reinterpret_cast<const Uint32*>(p);
  }
}

// The red, green and blue of a pixel of the source; a 32-bit format that loses no bits is read
// straight from its masks, which gives what SDL_GetRGB gives at a fraction of the cost.
void channelsOf(const SDL_Surface* source, int x, int y, unsigned rgb[3]) {
  const SDL_PixelFormat* f = source->format;
  Uint32 value = pixelAt(source, x, y);
  if (f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0) {
    rgb[0] = (value & f->Rmask) >> f->Rshift;
    rgb[1] = (value & f->Gmask) >> f->Gshift;
    rgb[2] = (value & f->Bmask) >> f->Bshift;
    return;
  }
  Uint8 r, g, b;
  SDL_GetRGB(value, const_cast<SDL_PixelFormat*>(f), &r, &g, &b);
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
}

// The average of the square of side factor whose top-left pixel is (x, y), as a pixel of out.
Uint32 averageOf(SDL_Surface* source, int x, int y, int factor, const SDL_PixelFormat* out) {
  unsigned sum[3] = {0, 0, 0};
  for (int dy = 0; dy < factor; ++dy) {
    for (int dx = 0; dx < factor; ++dx) {
      unsigned rgb[3];
      channelsOf(source, x + dx, y + dy, rgb);
      sum[0] += rgb[0];
      sum[1] += rgb[1];
      sum[2] += rgb[2];
    }
  }
  unsigned count = static_cast<unsigned>(factor * factor);
  auto mean = [count](unsigned total) { return static_cast<Uint8>((total + count / 2) / count); };
  return SDL_MapRGB(const_cast<SDL_PixelFormat*>(out), mean(sum[0]), mean(sum[1]), mean(sum[2]));
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

SDL_Surface* shrinkPicture(SDL_Surface* source, int factor) {
  if (!source || factor < 1) return nullptr;
  int width = source->w / factor;
  int height = source->h / factor;
  if (width <= 0 || height <= 0) return nullptr;
  SDL_Surface* small =
      SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  if (!small) return nullptr;
  if (SDL_LockSurface(source) != 0) {
    SDL_FreeSurface(small);
    return nullptr;
  }
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(small->pixels) +
                                          static_cast<ptrdiff_t>(y) * small->pitch);
    for (int x = 0; x < width; ++x) {
      row[x] = averageOf(source, x * factor, y * factor, factor, small->format);
    }
  }
  SDL_UnlockSurface(source);
  return small;
}

uint8_t* pictureRgb(SDL_Surface* picture) {
  if (!picture) return nullptr;
  size_t size = 3 * static_cast<size_t>(picture->w) * static_cast<size_t>(picture->h);
  auto* rgb = static_cast<uint8_t*>(engineMalloc(size > 0 ? size : 1));
  if (!rgb) return nullptr;
  if (SDL_LockSurface(picture) != 0) {
    engineFree(rgb);
    return nullptr;
  }
  uint8_t* at = rgb;
  for (int y = 0; y < picture->h; ++y) {
    for (int x = 0; x < picture->w; ++x) {
      SDL_GetRGB(pixelAt(picture, x, y), picture->format, at, at + 1, at + 2);
      at += 3;
    }
  }
  SDL_UnlockSurface(picture);
  return rgb;
}

SDL_Surface* loadSlotPicture(const char* path, long cap, int width, int height) {
  if (!path || cap <= 0) return nullptr;
  long long size = 0;
  std::unique_ptr<FILE, FileCloser> file(openRegularFile(path, &size));
  if (!file || size <= 0 || size > cap) return nullptr;
  auto* bytes = static_cast<uint8_t*>(engineMalloc(static_cast<size_t>(size)));
  if (!bytes) return nullptr;
  SDL_Surface* picture = nullptr;
  if (readFileAt(file.get(), 0, bytes, static_cast<size_t>(size)) == static_cast<size_t>(size)) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    uint32_t w = 0, h = 0;
    // The header says the size before anything is decoded: a picture too large is not made.
    bool fits = stream && readImageHeader(stream, &w, &h) == ImageHeaderRead &&
                w <= static_cast<uint32_t>(width) && h <= static_cast<uint32_t>(height);
    if (fits) picture = IMG_Load_RW(stream, 0);
    // A stream of SDL's own is released by its close, which frees it.
    if (stream) SDL_RWclose(stream);
  }
  engineFree(bytes);
  if (picture && (picture->w > width || picture->h > height)) {
    SDL_FreeSurface(picture);
    picture = nullptr;
  }
  return picture;
}
