// The size a picture claims in its file's header, read without decoding the picture, so that
// a loader can refuse a picture that would not fit in memory before SDL_image allocates it.
// SDL_image makes the whole surface from the header's width and height first and decodes into
// it after, so a small file can claim gigabytes. Read here: PNG, JPEG, BMP and GIF.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

enum ImageHeaderResult {
  ImageHeaderRead = 0,     // the width and height were read
  ImageHeaderUnknown = 1,  // another format, or a header too damaged to be decoded at all
};

// Reads the claimed width and height of the picture that starts at the stream's position, and
// leaves the stream at that position again. For a GIF the size is that of its first image, the
// one SDL_image decodes.
int readImageHeader(SDL_RWops* stream, uint32_t* width, uint32_t* height);
// Reads the colour type of the PNG picture that starts at the stream's position (the byte
// after the bit depth in its header chunk: 4 and 6 carry alpha), and leaves the stream at that
// position again; ImageHeaderUnknown for any other format or a header cut short.
int readPngColourType(SDL_RWops* stream, int* colourType);

// Whether the decoder can read the picture's structure to its end in bounded work: SDL_image
// 1.2 spins for ever on a GIF whose blocks run past the end of the file, writes through a null
// pointer for a GIF image of no pixels, makes the surface of every later GIF image whatever its
// claimed size once the first fails, and checksums for seconds a PNG chunk that claims more
// bytes than the file holds. False for such a PNG or GIF, or a GIF with an image wider or
// higher than maxSide (they are refused unread); true for a sound one and for every other
// format. Leaves the stream at its position.
bool imageStructureSound(SDL_RWops* stream, uint32_t maxSide);
