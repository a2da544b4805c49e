// Scaling by whole numbers needs no filtering: every window pixel takes the colour of the one
// picture pixel it lies in. Each picture row is widened once into the window, and that window
// row is copied into the rows below it that belong to the same picture row.
//
// Whether a scale fits is asked of the platform each time (the reader may have moved the window
// to another desktop or the window manager changed its panels): on X11 of the window system
// (window_system.h), elsewhere of the desktop size SDL told at start-up.
#include "core/window_scale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/window_system.h"

namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

int requested = 1;
int shown = 1;
// The desktop as SDL told it before the first video mode; 0 by 0 when it did not.
int desktopWidth = 0;
int desktopHeight = 0;

// The window system's area where it tells one, else the whole desktop without a frame.
bool platformUsableArea(UsableArea* area) {
  if (windowSystemUsableArea(area)) return true;
  if (desktopWidth <= 0 || desktopHeight <= 0) return false;
  *area = {0, 0, desktopWidth, desktopHeight, 0, 0, 0, 0};
  return true;
}

UsableAreaFunction usableAreaFunction = platformUsableArea;

bool fits(const UsableArea& area, int scale) {
  return kPictureWidth * scale + area.left + area.right <= area.width &&
         kPictureHeight * scale + area.top + area.bottom <= area.height;
}

// The start of a span of length size centred at centre, moved into [low, low + room).
int placeSpan(int centre, int size, int low, int room) {
  int start = centre - size / 2;
  start = std::min(start, low + room - size);
  return std::max(start, low);
}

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

void noteDesktopSize() {
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  desktopWidth = info ? info->current_w : 0;
  desktopHeight = info ? info->current_h : 0;
}

bool findUsableArea(UsableArea* area) { return area && usableAreaFunction(area); }

int largestFittingWindowScale() {
  UsableArea area;
  if (!findUsableArea(&area)) return 1;
  int scale = kLargestWindowScale;
  while (scale > 1 && !fits(area, scale)) --scale;
  return scale;
}

int fittingWindowScale(int scale) { return std::min(scale, largestFittingWindowScale()); }

void placeInside(const UsableArea& area, int width, int height, int centreX, int centreY, int* x,
                 int* y) {
  *x = placeSpan(centreX, width, area.x, area.width);
  *y = placeSpan(centreY, height, area.y, area.height);
}

WindowPlace currentWindowPlace() {
  int x, y, width, height;
  if (!framedWindowRect(&x, &y, &width, &height)) return {false, 0, 0};
  return {true, x + width / 2, y + height / 2};
}

void keepWindowPlace(const WindowPlace& place, int width, int height) {
  UsableArea area;
  if (!place.known || !findUsableArea(&area)) return;
  int x = 0;
  int y = 0;
  placeInside(area, width + area.left + area.right, height + area.top + area.bottom, place.centreX,
              place.centreY, &x, &y);
  moveFramedWindow(x, y);
}

void setUsableAreaFunction(UsableAreaFunction find) {
  usableAreaFunction = find ? find : platformUsableArea;
}
