// Scaling by whole numbers needs no filtering: every window pixel takes the colour of the one
// picture pixel it lies in. Each picture row is widened once into the window, and that window
// row is copied into the rows below it that belong to the same picture row.
#include "core/window_scale.h"

#include <cstddef>
#include <cstring>

namespace {

int requested = 1;
int shown = 1;

// Widens one row of width pixels of size bytes each, every pixel repeated scale times.
void widenRow(const Uint8* from, Uint8* to, int width, int bytes, int scale) {
  for (int x = 0; x < width; ++x) {
    for (int i = 0; i < scale; ++i) {
      std::memcpy(to, from, static_cast<size_t>(bytes));
      to += bytes;
    }
    from += bytes;
  }
}

void copyBlocks(const SDL_Surface* picture, SDL_Surface* window, int scale) {
  int bytes = picture->format->BytesPerPixel;
  size_t rowBytes = static_cast<size_t>(picture->w) * static_cast<size_t>(bytes * scale);
  for (int y = 0; y < picture->h; ++y) {
    const Uint8* from =
        static_cast<const Uint8*>(picture->pixels) + static_cast<ptrdiff_t>(y) * picture->pitch;
    Uint8* first =
        static_cast<Uint8*>(window->pixels) + static_cast<ptrdiff_t>(y) * scale * window->pitch;
    widenRow(from, first, picture->w, bytes, scale);
    for (int i = 1; i < scale; ++i) {
      std::memcpy(first + static_cast<ptrdiff_t>(i) * window->pitch, first, rowBytes);
    }
  }
}

}  // namespace

void requestWindowScale(int scale) {
  if (scale >= 1 && scale <= kLargestWindowScale) requested = scale;
}

int requestedWindowScale() { return requested; }

void noteWindowScale(int scale) { shown = scale >= 1 && scale <= kLargestWindowScale ? scale : 1; }

int windowScale() { return shown; }

int pictureCoordinate(int windowCoordinate) { return windowCoordinate / shown; }

int copyScaled(SDL_Surface* picture, SDL_Surface* window, int scale) {
  if (!picture || !window || scale < 1) return 1;
  const SDL_PixelFormat* from = picture->format;
  const SDL_PixelFormat* to = window->format;
  if (from->BytesPerPixel != to->BytesPerPixel || from->Rmask != to->Rmask ||
      from->Gmask != to->Gmask || from->Bmask != to->Bmask || window->w < picture->w * scale ||
      window->h < picture->h * scale) {
    return 1;
  }
  if (SDL_LockSurface(picture) < 0) return 1;
  if (SDL_LockSurface(window) < 0) {
    SDL_UnlockSurface(picture);
    return 1;
  }
  copyBlocks(picture, window, scale);
  SDL_UnlockSurface(window);
  SDL_UnlockSurface(picture);
  return 0;
}

void resetWindowScale() {
  requested = 1;
  shown = 1;
}
