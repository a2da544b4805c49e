/*
 * Reads one pixel of an SDL surface, raw or converted to red, green and blue.
 */
#include "play/pixels.h"

#include <cstddef>
#include <cstdint>

Uint32 rawPixel(SDL_Surface* surface, int x, int y) {
  if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
  SDL_LockSurface(surface);
  // Rows may be padded, so the row offset uses the pitch, in bytes.
  const auto* at = static_cast<const uint8_t*>(surface->pixels) +
                   static_cast<ptrdiff_t>(y) * surface->pitch +
                   static_cast<ptrdiff_t>(x) * surface->format->BytesPerPixel;
  Uint32 value = 0;
  switch (surface->format->BytesPerPixel) {
    case 1:
      value = *at;
      break;
    case 2:
      value = *reinterpret_cast<const uint16_t*>(at);
      break;
    case 3:
      // Joined lowest byte first: 0x11, 0x22, 0x33 give 0x332211.
      value = at[0] | (at[1] << 8) | (at[2] << 16);
      break;
    default:
      value = *reinterpret_cast<const uint32_t*>(at);
      break;
  }
  SDL_UnlockSurface(surface);
  return value;
}

Rgb pixelAt(SDL_Surface* surface, int x, int y) {
  Rgb colour{};
  // Tested here too, since a raw 0 can be a palette index with a colour of its own.
  if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return colour;
  SDL_GetRGB(rawPixel(surface, x, y), surface->format, &colour.r, &colour.g, &colour.b);
  return colour;
}
