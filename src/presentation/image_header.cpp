// Reads the width and height out of a picture's header. Each format's reader walks the bytes
// the way its decoder does up to the point where the decoder sizes its surface: the PNG header
// chunk, the JPEG frame header after any number of other segments, the BMP information header,
// the first GIF image descriptor after the colour table and extension blocks. Bytes come
// through a small buffer over the stream, so that a walk over many segments costs no more
// than one pass over the stream; nothing is allocated.
#include "presentation/image_header.h"

namespace {

struct HeaderReader {
  SDL_RWops* stream;
  unsigned char buffer[512];
  int length;    // bytes in buffer
  int position;  // next byte of buffer to deliver
  bool ended;
};

// The next byte of the stream, or -1 at its end.
int nextByte(HeaderReader& reader) {
  if (reader.position == reader.length) {
    if (reader.ended) return -1;
    int got = SDL_RWread(reader.stream, reader.buffer, 1, static_cast<int>(sizeof reader.buffer));
    if (got <= 0) {
      reader.ended = true;
      return -1;
    }
    reader.length = got;
    reader.position = 0;
  }
  return reader.buffer[reader.position++];
}

bool readBytes(HeaderReader& reader, unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    int byte = nextByte(reader);
    if (byte < 0) return false;
    bytes[i] = static_cast<unsigned char>(byte);
  }
  return true;
}

bool skipBytes(HeaderReader& reader, long count) {
  for (long i = 0; i < count; ++i) {
    if (nextByte(reader) < 0) return false;
  }
  return true;
}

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

struct Size {
  uint32_t width, height;
};

// After the 8-byte signature, the first chunk must be IHDR: length, type, width, height.
bool readPng(HeaderReader& reader, Size* size) {
  unsigned char chunk[16];
  if (!readBytes(reader, chunk, 16) || big32(chunk) < 8 || chunk[4] != 'I' || chunk[5] != 'H' ||
      chunk[6] != 'D' || chunk[7] != 'R') {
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

bool readJpeg(HeaderReader& reader, Size* size) {
  for (;;) {
    int byte = nextByte(reader);
    while (byte >= 0 && byte != 0xFF) byte = nextByte(reader);
    while (byte == 0xFF) byte = nextByte(reader);
    if (byte < 0 || byte == 0xD8 || byte == 0xD9 || byte == 0xDA) return false;
    if (byte == 0x00 || standsAlone(byte)) continue;
    unsigned char field[2];
    if (!readBytes(reader, field, 2) || big16(field) < 2) return false;
    if (isFrameMarker(byte)) {
      unsigned char frame[5];  // precision, height, width
      if (!readBytes(reader, frame, 5)) return false;
      *size = {big16(frame + 3), big16(frame + 1)};
      return true;
    }
    if (!skipBytes(reader, static_cast<long>(big16(field)) - 2)) return false;
  }
}

// After "BM": the file header's remaining 12 bytes, then the information header. Its first
// field is its own length: 12 for the old core header with 16-bit sizes, more for the others.
bool readBmp(HeaderReader& reader, Size* size) {
  unsigned char header[24];
  if (!readBytes(reader, header, 20)) return false;
  uint32_t infoLength = little32(header + 12);
  if (infoLength == 12) {
    *size = {little16(header + 16), little16(header + 18)};
    return true;
  }
  if (infoLength < 16 || !readBytes(reader, header + 20, 4)) return false;
  *size = {magnitude(little32(header + 16)), magnitude(little32(header + 20))};
  return true;
}

bool skipSubBlocks(HeaderReader& reader) {
  for (;;) {
    int length = nextByte(reader);
    if (length < 0) return false;
    if (length == 0) return true;
    if (!skipBytes(reader, length)) return false;
  }
}

// After "GIF87a" or "GIF89a": the screen descriptor and its colour table, then blocks up to the
// first image descriptor; bytes that start no block are passed over, as the decoder does.
bool readGif(HeaderReader& reader, Size* size) {
  unsigned char screen[7];
  if (!readBytes(reader, screen, 7)) return false;
  if ((screen[4] & 0x80) && !skipBytes(reader, 3L << ((screen[4] & 0x07) + 1))) return false;
  for (;;) {
    int block = nextByte(reader);
    if (block < 0 || block == ';') return false;
    if (block == '!') {
      if (nextByte(reader) < 0 || !skipSubBlocks(reader)) return false;
    } else if (block == ',') {
      unsigned char image[8];  // left, top, width, height
      if (!readBytes(reader, image, 8)) return false;
      *size = {little16(image + 4), little16(image + 6)};
      return true;
    }
  }
}

bool readSize(HeaderReader& reader, Size* size) {
  unsigned char magic[6];
  if (!readBytes(reader, magic, 2)) return false;
  if (magic[0] == 0xFF && magic[1] == 0xD8) return readJpeg(reader, size);
  if (magic[0] == 'B' && magic[1] == 'M') return readBmp(reader, size);
  if (!readBytes(reader, magic + 2, 4)) return false;
  static const unsigned char png[6] = {0x89, 'P', 'N', 'G', '\r', '\n'};
  if (SDL_memcmp(magic, png, 6) == 0) {
    unsigned char tail[2];
    return readBytes(reader, tail, 2) && tail[0] == 0x1A && tail[1] == '\n' &&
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
bool gifSound(HeaderReader& reader, uint32_t maxSide) {
  unsigned char screen[7];
  if (!readBytes(reader, screen, 7)) return false;
  if ((screen[4] & 0x80) && !skipBytes(reader, 3L << ((screen[4] & 0x07) + 1))) return false;
  for (;;) {
    int block = nextByte(reader);
    if (block < 0 || block == ';') return true;
    if (block == '!') {
      if (nextByte(reader) < 0 || !skipSubBlocks(reader)) return false;
    } else if (block == ',') {
      unsigned char image[9];  // left, top, width, height, flags
      if (!readBytes(reader, image, 9)) return false;
      uint32_t width = little16(image + 4);
      uint32_t height = little16(image + 6);
      if (width == 0 || height == 0 || width > maxSide || height > maxSide) return false;
      if ((image[8] & 0x80) && !skipBytes(reader, 3L << ((image[8] & 0x07) + 1))) return false;
      if (nextByte(reader) < 0 || !skipSubBlocks(reader)) return false;  // code size, data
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
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (SDL_memcmp(magic, png, 8) == 0) {
      sound = pngSound(stream, start);
    } else if (SDL_memcmp(magic, "GIF87a", 6) == 0 || SDL_memcmp(magic, "GIF89a", 6) == 0) {
      SDL_RWseek(stream, start + 6, RW_SEEK_SET);
      HeaderReader reader{stream, {}, 0, 0, false};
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
  HeaderReader reader{stream, {}, 0, 0, false};
  Size size{};
  bool read = readSize(reader, &size);
  if (SDL_RWseek(stream, start, RW_SEEK_SET) < 0 || !read) return ImageHeaderUnknown;
  *width = size.width;
  *height = size.height;
  return ImageHeaderRead;
}
