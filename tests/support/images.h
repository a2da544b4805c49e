// Image files made by a test: uncompressed 24-bit BMP bytes, which SDL_image decodes without
// any further library.
#pragma once

#include <string>

#include "play/pixels.h"

// A width x height picture filled with one colour.
std::string solidBmp(int width, int height, Rgb colour);
// A picture of the background colour with a filled rectangle of another colour on it.
std::string boxBmp(int width, int height, Rgb background, int x, int y, int boxWidth, int boxHeight,
                   Rgb box);
