// PNG files of plain 8-bit RGB pictures: the picture each save keeps beside its slot, and the
// screenshots and test pictures of the tools. Pixels come as rows of three bytes (red, green,
// blue) from the top; the rows go unfiltered into one zlib stream. A colour key becomes a tRNS
// chunk, which SDL_image reads back as the picture's transparent colour.
#pragma once

#include <cstdint>

// The PNG of a width x height picture in an engineMalloc'd block (*out, *size); key, when not
// null, names the transparent colour (three bytes). 0 when made, 1 when the size is not one a
// PNG holds or memory is short (*out null then).
int encodePng(const uint8_t* rgb, int width, int height, const uint8_t* key, char** out, int* size);
// Encodes the picture and puts it in place of path atomically, as a save is written; 0 when the
// file now holds it, 1 when it could not be made or written (the previous file stays).
int savePngFile(const char* path, const uint8_t* rgb, int width, int height);
