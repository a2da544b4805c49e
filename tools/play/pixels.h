// Reading the pixels of SDL surfaces, for the replay tool's pictures and for the tests and
// benchmarks that check what is drawn.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The pixel at (x, y) as stored in the surface's own format; 0 outside the surface.
Uint32 rawPixel(SDL_Surface* surface, int x, int y);
// The colour of the pixel at (x, y); black outside the surface or for a null surface.
Rgb pixelAt(SDL_Surface* surface, int x, int y);
