// The small picture a save keeps of the screen: the screen shrunk by a whole factor, each pixel
// the average of the square of pixels it stands for; its pixels as plain RGB rows for the PNG
// file beside the save; and that file read back, within bounds, for the screen of the slots.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

// The picture shrunk factor times on each side (the remainder of a side left out), as a 32-bit
// surface of its own; null when factor is below 1, the result would be empty or memory is short.
SDL_Surface* shrinkPicture(SDL_Surface* source, int factor);
// The pixels of the picture as rows of red, green and blue bytes from the top, in one
// engineMalloc'd block; null when memory is short.
uint8_t* pictureRgb(SDL_Surface* picture);
// The picture in the file at path of the working folder, when it is a regular file of at most
// cap bytes and a picture of at most width x height; null otherwise (no file, an older save
// that kept none, a broken one).
SDL_Surface* loadSlotPicture(const char* path, long cap, int width, int height);
