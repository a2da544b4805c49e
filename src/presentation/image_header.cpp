// Reads the width and height out of a picture's header. Each format's reader walks the bytes
// the way its decoder does up to the point where the decoder sizes its surface: the PNG header
// chunk, the JPEG frame header after any number of other segments, the BMP information header,
// the first GIF image descriptor after the colour table and extension blocks. Bytes come
// through the small buffer of stream_bytes, so a walk over many segments costs one pass over
// the stream; nothing is allocated.
#include "presentation/image_header.h"

#include "resources/stream_bytes.h"

namespace {

uint32_t big16(const unsigned char* b) { return static_cast<uint32_t>(b[0] << 8 | b[1]); }
uint32_t little16(const unsigned char* b) { return static_cast<uint32_t>(b[1] << 8 | b[0]); }

uint32_t big32(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
         static_cast<uint32_t>(b[2]) << 8 | b[3];
}

uint32_t little32(const unsigned char* b) {
  return static_cast<uint32_t>(b[3]) << 24 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[1]) << 8 | b[0];
}

// The magnitude of a signed 32-bit field: BMP heights are negative for top-down pictures.
uint32_t magnitude(uint32_t field) { return field & 0x80000000u ? ~field + 1 : field; }

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Size {
  uint32_t width, height;
};

// After the 8-byte signature, the first chunk must be IHDR: length, type, width, height.
bool readPng(StreamBytes& reader, Size* size) {
  unsigned char chunk[16];
  if (!readStreamBytes(reader, chunk, 16) || big32(chunk) < 8 || chunk[4] != 'I' ||
      chunk[5] != 'H' || chunk[6] != 'D' || chunk[7] != 'R') {
    return false;
  }
  *size = {big32(chunk + 8), big32(chunk + 12)};
  return true;
}

// The frame header (SOFn) gives the size; markers without a length stand alone, and bytes
// between segments that are no marker are skipped, as the decoder skips them.
bool isFrameMarker(int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool standsAlone(int marker) { return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

bool readJpeg(StreamBytes& reader, Size* size) {
  for (;;) {
    int byte = nextStreamByte(reader);
    while (byte >= 0 && byte != 0xFF) byte = nextStreamByte(reader);
    while (byte == 0xFF) byte = nextStreamByte(reader);
    if (byte < 0 || byte == 0xD8 || byte == 0xD9 || byte == 0xDA) return false;
    if (byte == 0x00 || standsAlone(byte)) continue;
    unsigned char field[2];
    if (!readStreamBytes(reader, field, 2) || big16(field) < 2) return false;
    if (isFrameMarker(byte)) {
      unsigned char frame[5];  // precision, height, width
      if (!readStreamBytes(reader, frame, 5)) return false;
      *size = {big16(frame + 3), big16(frame + 1)};
      return true;
    }
    if (!skipStreamBytes(reader, static_cast<long>(big16(field)) - 2)) return false;
  }
}

// After "BM": the file header's remaining 12 bytes, then the information header. Its first
// field is its own length: 12 for the old core header with 16-bit sizes, more for the others.
bool readBmp(StreamBytes& reader, Size* size) {
  unsigned char header[24];
  if (!readStreamBytes(reader, header, 20)) return false;
  uint32_t infoLength = little32(header + 12);
  if (infoLength == 12) {
    *size = {little16(header + 16), little16(header + 18)};
    return true;
  }
  if (infoLength < 16 || !readStreamBytes(reader, header + 20, 4)) return false;
  *size = {magnitude(little32(header + 16)), magnitude(little32(header + 20))};
  return true;
}

bool skipSubBlocks(StreamBytes& reader) {
  for (;;) {
    int length = nextStreamByte(reader);
    if (length < 0) return false;
    if (length == 0) return true;
    if (!skipStreamBytes(reader, length)) return false;
  }
}

// After "GIF87a" or "GIF89a": the screen descriptor and its colour table, then blocks up to the
// first image descriptor; bytes that start no block are passed over, as the decoder does.
bool readGif(StreamBytes& reader, Size* size) {
  unsigned char screen[7];
  if (!readStreamBytes(reader, screen, 7)) return false;
  if ((screen[4] & 0x80) && !skipStreamBytes(reader, 3L << ((screen[4] & 0x07) + 1))) return false;
  for (;;) {
    int block = nextStreamByte(reader);
    if (block < 0 || block == ';') return false;
    if (block == '!') {
      if (nextStreamByte(reader) < 0 || !skipSubBlocks(reader)) return false;
    } else if (block == ',') {
      unsigned char image[8];  // left, top, width, height
      if (!readStreamBytes(reader, image, 8)) return false;
      *size = {little16(image + 4), little16(image + 6)};
      return true;
    }
  }
}

bool readSize(StreamBytes& reader, Size* size) {
  unsigned char magic[6];
  if (!readStreamBytes(reader, magic, 2)) return false;
  if (magic[0] == 0xFF && magic[1] == 0xD8) return readJpeg(reader, size);
  if (magic[0] == 'B' && magic[1] == 'M') return readBmp(reader, size);
  if (!readStreamBytes(reader, magic + 2, 4)) return false;
  if (SDL_memcmp(magic, kPngSignature, 6) == 0) {
    unsigned char tail[2];
    return readStreamBytes(reader, tail, 2) && SDL_memcmp(tail, kPngSignature + 6, 2) == 0 &&
           readPng(reader, size);
  }
  if (SDL_memcmp(magic, "GIF87a", 6) == 0 || SDL_memcmp(magic, "GIF89a", 6) == 0) {
    return readGif(reader, size);
  }
  return false;
}

// Walks every block up to the trailer or the end of the file, as the decoder may: when an
// image fails it goes on to the next one. Every extension's and image's chain of sub-blocks
// must end inside the file (the decoder reads on at the end for ever otherwise), and every
// image must have pixels and keep within the side bound (the decoder makes its surface first).
bool gifSound(StreamBytes& reader, uint32_t maxSide) {
  unsigned char screen[7];
  if (!readStreamBytes(reader, screen, 7)) return false;
  if ((screen[4] & 0x80) && !skipStreamBytes(reader, 3L << ((screen[4] & 0x07) + 1))) return false;
  for (;;) {
    int block = nextStreamByte(reader);
    if (block < 0 || block == ';') return true;
    if (block == '!') {
      if (nextStreamByte(reader) < 0 || !skipSubBlocks(reader)) return false;
    } else if (block == ',') {
      unsigned char image[9];  // left, top, width, height, flags
      if (!readStreamBytes(reader, image, 9)) return false;
      uint32_t width = little16(image + 4);
      uint32_t height = little16(image + 6);
      if (width == 0 || height == 0 || width > maxSide || height > maxSide) return false;
      if ((image[8] & 0x80) && !skipStreamBytes(reader, 3L << ((image[8] & 0x07) + 1)))
        return false;
      if (nextStreamByte(reader) < 0 || !skipSubBlocks(reader)) return false;  // code size, data
    }
  }
}

// Every chunk up to IEND must lie inside the file: its length, type, data and checksum.
bool pngSound(SDL_RWops* stream, int start) {
  int end = SDL_RWseek(stream, 0, RW_SEEK_END);
  if (end < 0) return true;  // no size to hold the chunks against: leave it to the decoder
  long long at = start + 8LL;
  for (;;) {
    if (at + 8 > end) return false;
    if (SDL_RWseek(stream, static_cast<int>(at), RW_SEEK_SET) < 0) return false;
    unsigned char chunk[8];
    if (SDL_RWread(stream, chunk, 1, 8) != 8) return false;
    long long length = big32(chunk);
    if (at + 12 + length > end) return false;
    if (SDL_memcmp(chunk + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
}

}  // namespace

bool imageStructureSound(SDL_RWops* stream, uint32_t maxSide) {
  if (!stream) return true;
  int start = SDL_RWtell(stream);
  if (start < 0) return true;
  unsigned char magic[8];
  bool sound = true;
  if (SDL_RWread(stream, magic, 1, 8) == 8) {
    if (SDL_memcmp(magic, kPngSignature, 8) == 0) {
      sound = pngSound(stream, start);
    } else if (SDL_memcmp(magic, "GIF87a", 6) == 0 || SDL_memcmp(magic, "GIF89a", 6) == 0) {
      SDL_RWseek(stream, start + 6, RW_SEEK_SET);
      StreamBytes reader = streamBytesOf(stream);
      sound = gifSound(reader, maxSide);
    }
  }
  if (SDL_RWseek(stream, start, RW_SEEK_SET) < 0) return false;
  return sound;
}

int readImageHeader(SDL_RWops* stream, uint32_t* width, uint32_t* height) {
  if (!stream) return ImageHeaderUnknown;
  int start = SDL_RWtell(stream);
  if (start < 0) return ImageHeaderUnknown;
  StreamBytes reader = streamBytesOf(stream);
  Size size{};
  bool read = readSize(reader, &size);
  if (SDL_RWseek(stream, start, RW_SEEK_SET) < 0 || !read) return ImageHeaderUnknown;
  *width = size.width;
  *height = size.height;
  return ImageHeaderRead;
}

int readPngColourType(SDL_RWops* stream, int* colourType) {
  if (!stream) return ImageHeaderUnknown;
  int start = SDL_RWtell(stream);
  if (start < 0) return ImageHeaderUnknown;
  StreamBytes reader = streamBytesOf(stream);
  unsigned char signature[8];
  Size size{};
  unsigned char depthAndColour[2];
  bool read = readStreamBytes(reader, signature, 8) &&
              SDL_memcmp(signature, kPngSignature, 8) == 0 && readPng(reader, &size) &&
              readStreamBytes(reader, depthAndColour, 2);
  if (SDL_RWseek(stream, start, RW_SEEK_SET) < 0 || !read) return ImageHeaderUnknown;
  *colourType = depthAndColour[1];
  return ImageHeaderRead;
}
