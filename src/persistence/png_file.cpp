// A PNG is the signature and a list of chunks (length, type, data, the CRC of type and data):
// IHDR with the size and the kind of pixels, an optional tRNS, one IDAT holding the whole
// zlib stream, and an empty IEND. Every row starts with its filter byte, here always 1 (Sub):
// each byte is stored less the same byte of the pixel to its left, which turns the smooth
// stretches of a screen picture into runs of small numbers that deflate packs several times
// tighter, and in a third of the time, than the plain bytes.
#include "persistence/png_file.h"

#include <zlib.h>

#include <cstring>

#include "core/engine_alloc.h"
#include "persistence/save_file.h"

namespace {

// Larger than any picture the engine shows or keeps, small enough that no size below overflows.
constexpr int kMaxSide = 8192;

struct Writer {
  uint8_t* at;
};

void putBig32(Writer* w, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) *w->at++ = static_cast<uint8_t>(value >> shift);
}

// One chunk: its length, then type and data under one CRC.
void putChunk(Writer* w, const char* type, const uint8_t* data, uint32_t length) {
  putBig32(w, length);
  uint8_t* body = w->at;
  std::memcpy(w->at, type, 4);
  w->at += 4;
  if (length > 0) std::memcpy(w->at, data, length);
  w->at += length;
  putBig32(w, static_cast<uint32_t>(crc32(0, body, 4 + length)));
}

// The rows filtered by Sub, each after its filter byte, in one engineMalloc'd block; null when
// memory is short.
uint8_t* filteredRows(const uint8_t* rgb, int width, int height, size_t* size) {
  size_t row = 3 * static_cast<size_t>(width);
  *size = (row + 1) * static_cast<size_t>(height);
  auto* raw = static_cast<uint8_t*>(engineMalloc(*size));
  if (!raw) return nullptr;
  for (int y = 0; y < height; ++y) {
    uint8_t* line = raw + (row + 1) * static_cast<size_t>(y);
    const uint8_t* source = rgb + row * static_cast<size_t>(y);
    line[0] = 1;
    for (size_t i = 0; i < row; ++i) {
      line[1 + i] = static_cast<uint8_t>(source[i] - (i >= 3 ? source[i - 3] : 0));
    }
  }
  return raw;
}

}  // namespace

int encodePng(const uint8_t* rgb, int width, int height, const uint8_t* key, char** out,
              int* size) {
  *out = nullptr;
  *size = 0;
  if (!rgb || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 1;
  size_t rawSize = 0;
  uint8_t* raw = filteredRows(rgb, width, height, &rawSize);
  if (!raw) return 1;
  uLongf packedSize = compressBound(rawSize);
  auto* packed = static_cast<uint8_t*>(engineMalloc(packedSize));
  if (!packed || compress2(packed, &packedSize, raw, rawSize, 6) != Z_OK) {
    engineFree(packed);
    engineFree(raw);
    return 1;
  }
  engineFree(raw);
  // Signature, IHDR, tRNS, IDAT and IEND: 8 + 25 + 18 + (12 + data) + 12 bytes.
  size_t total = 8 + 25 + (key ? 18 : 0) + 12 + packedSize + 12;
  auto* file = static_cast<uint8_t*>(engineMalloc(total));
  if (!file) {
    engineFree(packed);
    return 1;
  }
  Writer w = {file};
  std::memcpy(w.at, "\x89PNG\r\n\x1a\n", 8);
  w.at += 8;
  uint8_t header[13];
  Writer h = {header};
  putBig32(&h, static_cast<uint32_t>(width));
  putBig32(&h, static_cast<uint32_t>(height));
  const uint8_t kind[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, no filter set, no interlace
  std::memcpy(h.at, kind, 5);
  putChunk(&w, "IHDR", header, 13);
  if (key) {
    const uint8_t transparent[6] = {0, key[0], 0, key[1], 0, key[2]};
    putChunk(&w, "tRNS", transparent, 6);
  }
  putChunk(&w, "IDAT", packed, static_cast<uint32_t>(packedSize));
  putChunk(&w, "IEND", nullptr, 0);
  engineFree(packed);
  *out = reinterpret_cast<char*>(file);
  *size = static_cast<int>(w.at - file);
  return 0;
}

int savePngFile(const char* path, const uint8_t* rgb, int width, int height) {
  char* bytes = nullptr;
  int size = 0;
  if (encodePng(rgb, width, height, nullptr, &bytes, &size) != 0) return 1;
  int failed = saveBytesAtomically(bytes, size, path);
  engineFree(bytes);
  return failed;
}
